// The small network natives through their bindings on a player core:
// NetworkInfo (one object, also through the core's networkInfo; #2012 for
// script's new; #3205 outside the application sandbox; no interfaces),
// GroupSpecifier's static natives (random digits of 16, 32 and 33 bytes;
// the digest against sha256sum, whatever the array's position) and the
// refused SecureSocket (isSupported false, #2014, no instance).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "binding/data/ByteArrayObject.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/net/GroupSpecifierClasses.h"
#include "binding/net/NetworkInfoClasses.h"
#include "binding/net/SecureSocketClasses.h"
#include "library/player/playerAbc/net/GroupSpecifier.h"
#include "library/player/playerAbc/net/NetworkInfo.h"
#include "library/player/playerAbc/net/Sockets.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"

namespace velmora {
namespace {

namespace p = abc::player;

// sha256sum's digest of the bytes.
std::string sha256sumOf(const std::string& bytes) {
  char path[] = "/tmp/plumo-digest-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  std::string digest;
  if (FILE* output = written ? popen(("sha256sum " + std::string(path)).c_str(), "r") : nullptr) {
    char line[160] = {};
    if (fgets(line, sizeof line, output)) digest.assign(line, 64);
    pclose(output);
  }
  unlink(path);
  return digest;
}

class NetworkNativesTest : public test::EventTest {
 protected:
  // The body as the code of the context (application by default);
  // "" or the error's "<Class> <id>".
  std::string as(const std::function<void()>& body, player::SecurityContext* context = nullptr) {
    std::string thrown;
    inCore([&] {
      test::RunningCode code(core, nullptr, context ? context : security().application(), domainEnv);
      thrown = error(body);
    });
    return thrown.substr(0, thrown.find(':'));
  }
  // The native by its binding on the receiver (a class object for statics).
  template <class... Args>
  Atom native(ScriptObject* receiver, uint32_t id, Args... args) {
    Multiname name;
    core->playerPool()->parseMultiname(id, name);
    Atom argv[] = {receiver->asAtom(), args...};
    return top->callPropertyByBinding(argv[0], &name, int32_t(sizeof...(Args)), argv, receiver->vtable,
                                      top->lookupBinding(receiver->vtable->traits, &name));
  }
  ClassClosure* cls(uint32_t id) { return top->getClassById(id); }
  std::string textOf(Atom value) {
    return atomIsNull(value) ? "null" : test::text(atomToString(core, value));
  }
};

TEST_F(NetworkNativesTest, NetworkInfoIsOneNativeObjectWithoutInterfaces) {
  ScriptObject* first = nullptr;
  ASSERT_EQ(as([&] {
              first = static_cast<ScriptObject*>(
                  atomPtr(native(cls(p::cls::NetworkInfo), p::mn::NetworkInfo_static_getInstance)));
            }),
            "");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->traits(), cls(p::cls::NetworkInfo)->traits()->itraits);
  as([&] {
    EXPECT_EQ(static_cast<ScriptObject*>(
                  atomPtr(native(cls(p::cls::NetworkInfo), p::mn::NetworkInfo_static_getInstance))),
              first);
    EXPECT_EQ(core->networkInfo(top), first);
    EXPECT_TRUE(atomIsNull(native(first, p::mn::NetworkInfo_findInterfaces)));
  });
  EXPECT_EQ(as([&] { top->constructWithSignature(cls(p::cls::NetworkInfo)); }), "ArgumentError 2012");
}

TEST_F(NetworkNativesTest, NetworkInfoIsForApplicationContentOnly) {
  EXPECT_EQ(as([&] { native(cls(p::cls::NetworkInfo), p::mn::NetworkInfo_static_getInstance); },
               security().remote(0)),
            "SecurityError 3205");
  inCore([&] { EXPECT_EQ(core->networkInfo(nullptr), nullptr); });
}

TEST_F(NetworkNativesTest, CryptoRandomStrings) {
  struct Case {
    uint32_t bytes;
    int digits;  // -1: null
  } const cases[] = {{16, 32}, {32, 64}, {33, -1}, {1, 2}, {0, 0}};
  for (const Case& c : cases) {
    as([&] {
      const Atom first =
          native(cls(p::cls::GroupSpecifier), p::mn::GroupSpecifier_static_GetCryptoRandomString,
                 core->uintToAtom(c.bytes));
      const Atom second =
          native(cls(p::cls::GroupSpecifier), p::mn::GroupSpecifier_static_GetCryptoRandomString,
                 core->uintToAtom(c.bytes));
      if (c.digits < 0) {
        EXPECT_TRUE(atomIsNull(first)) << c.bytes;
        return;
      }
      const std::string text = textOf(first);
      EXPECT_EQ(int(text.size()), c.digits) << c.bytes;
      EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
      if (c.bytes >= 16) EXPECT_NE(text, textOf(second)) << "random";
    });
  }
}

TEST_F(NetworkNativesTest, DigestEqualsSha256sumWhateverThePosition) {
  std::string mixed;
  for (int i = 0; i < 1000; ++i) mixed += char((i * 37 + 11) & 0xff);
  struct Case {
    std::string bytes;
    uint32_t position;
  } const cases[] = {{"", 0}, {"abc", 0}, {"abc", 2}, {mixed, 999}, {std::string(64, '\0'), 64}};
  for (const Case& c : cases) {
    const std::string expected = sha256sumOf(c.bytes);
    ASSERT_EQ(expected.size(), 64u);
    as([&] {
      auto* array = static_cast<ByteArrayObject*>(top->constructWithSignature(cls(p::cls::ByteArray)));
      array->file().append(c.bytes.data(), uint32_t(c.bytes.size()));
      array->setPosition(c.position);
      EXPECT_EQ(textOf(native(cls(p::cls::GroupSpecifier), p::mn::GroupSpecifier_static_calcSHA256Digest,
                              array->asAtom())),
                expected)
          << c.bytes.size() << " at " << c.position;
      EXPECT_EQ(array->position(), c.position);
    });
  }
}

TEST_F(NetworkNativesTest, SecureSocketsAreRefused) {
  as([&] {
    EXPECT_EQ(top->getPublicProperty(cls(p::cls::SecureSocket)->asAtom(), "isSupported"), kFalseAtom);
  });
  EXPECT_EQ(as([&] { top->constructWithSignature(cls(p::cls::SecureSocket)); }),
            "IllegalOperationError 2014");
}

}  // namespace
}  // namespace velmora
