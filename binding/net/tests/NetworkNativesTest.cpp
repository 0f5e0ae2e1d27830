// The small network natives through their bindings on a player core, and
// the compiled members of NetworkInfo, its records, the DNS records, the
// inert LocalConnection, the signature validator and the secure socket's
// status names:
// NetworkInfo (one object, also through the core's networkInfo; #2012 for
// script's new; #3205 outside the application sandbox; no interfaces),
// GroupSpecifier's static natives (random digits of 16, 32 and 33 bytes;
// the digest against sha256sum, whatever the array's position) and the
// refused SecureSocket (isSupported false, #2014, no instance).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "base/tests/BodyRef.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/desktop/ApplicationClasses.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/net/GroupSpecifierClasses.h"
#include "binding/net/NetworkInfoClasses.h"
#include "binding/net/SecureSocketClasses.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/net/GroupSpecifier.h"
#include "library/player/playerAbc/net/LocalConnection.h"
#include "library/player/playerAbc/net/Security.h"
#include "library/player/playerAbc/net/dns/DNSResolver.h"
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
  // mkstemp writes the chosen name over the six X characters, so the path has to be a writable
  // array; the calls below then use the real name.
  char path[] = "/tmp/plumo-digest-XXXXXX";
  const int fd = mkstemp(path);
  // An empty digest stands for failure at every step here; the caller's check for 64 characters
  // turns it into a failed test instead of a comparison with nothing.
  if (fd < 0) return "";
  // A short write counts as a failure too: the tool is then not run, so it can't return the digest
  // of a truncated file, while close and unlink still happen.
  const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  std::string digest;
  if (FILE* output = written ? popen(("sha256sum " + std::string(path)).c_str(), "r") : nullptr) {
    // The tool prints the 64 hex digits, a separator and the 24-character path, which fits well
    // within 160. Only the digits are kept.
    char line[160] = {};
    if (fgets(line, sizeof line, output)) digest.assign(line, 64);
    pclose(output);
  }
  unlink(path);
  return digest;
}

// The application object is the real native one, so NetworkInfo's
// constructor can listen to it.
struct NetworkOperations : test::FirstArgumentErrors {
  ScriptObject* constructPlayerObject(PlayerAvmCore& core, PlayerToplevel* toplevel,
                                      ClassClosure* classObject) override {
    return core.constructNative(toplevel, classObject);
  }
};

// Test bodies run through as(), which enters the core, makes a code context current and turns a
// thrown error into text. Inside a body, getPublicProperty and its relatives go the way script
// does, while native() reaches a method by its name id.
class NetworkNativesTest : public test::EventTestWith<NetworkOperations> {
 protected:
  // The application object exists before any script runs, as the player's
  // first stage makes it.
  void SetUp() override {
    // The base fixture comes first, because the core, the toplevel and the domain environment used
    // below are its members.
    test::EventTestWith<NetworkOperations>::SetUp();
    inCore([&] {
      test::RunningCode code(core, nullptr, security().application(), domainEnv);
      core->createNativeApplication(top, str("1.0"), 0);
      // The assertion returns from this lambda only, which is enough to keep the next line from
      // dereferencing null; googletest then skips the test body because SetUp failed fatally.
      ASSERT_NE(core->nativeApplication(), nullptr);
      // A class object's own traits lead to the traits of its instances through itraits, so this
      // demands exactly NativeApplication and not a derived class.
      EXPECT_EQ(core->nativeApplication()->traits(), cls(p::cls::NativeApplication)->traits()->itraits);
    });
  }
  // The body as the code of the context (application by default);
  // "" or the error's "<Class> <id>".
  std::string as(base::test::BodyRef body, player::SecurityContext* context = nullptr) {
    std::string thrown;
    inCore([&] {
      // A null context means application content; a test of the sandbox passes a remote one. The
      // running code lives in this inner scope, so it ends before the core is left.
      test::RunningCode code(core, nullptr, context ? context : security().application(), domainEnv);
      thrown = error(body);
    });
    // "ArgumentError 2012: text" becomes "ArgumentError 2012". Without a colon, find gives npos
    // and substr keeps the whole string, so the empty result for no error stays empty.
    return thrown.substr(0, thrown.find(':'));
  }
  // The native by its binding on the receiver (a class object for statics).
  template <class... Args>
  Atom native(ScriptObject* receiver, uint32_t id, Args... args) {
    Multiname name;
    // The id is resolved in the player's own pool, so the name carries the namespace declared
    // there and need not be public.
    core->playerPool()->parseMultiname(id, name);
    // The receiver takes slot 0 and the arguments follow, but the count passed below leaves the
    // receiver out: one argument means two slots and a count of 1.
    Atom argv[] = {receiver->asAtom(), args...};
    // Both the binding and the vtable come from the receiver itself. A class object therefore
    // finds its static methods and an instance finds its own, with the same code.
    return top->callPropertyByBinding(argv[0], &name, int32_t(sizeof...(Args)), argv, receiver->vtable,
                                      top->lookupBinding(receiver->vtable->traits, &name));
  }
  ClassClosure* cls(uint32_t id) { return top->getClassById(id); }
  std::string textOf(Atom value) {
    // Null is answered before the conversion, so tables of expected text can write it as "null". A
    // string holding that word would read the same.
    return atomIsNull(value) ? "null" : test::text(atomToString(core, value));
  }
};

TEST_F(NetworkNativesTest, NetworkInfoIsOneNativeObjectWithoutInterfaces) {
  // Kept outside the bodies so that the object from one run of code can be compared with what a
  // later run gets.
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
    // The core's accessor has to give the same object as the static native, or the two would serve
    // different listeners.
    EXPECT_EQ(core->networkInfo(top), first);
    EXPECT_TRUE(atomIsNull(native(first, p::mn::NetworkInfo_findInterfaces)));
  });
  // Construction by script is refused even though the one object already exists by now.
  EXPECT_EQ(as([&] { top->constructWithSignature(cls(p::cls::NetworkInfo)); }), "ArgumentError 2012");
}

TEST_F(NetworkNativesTest, NetworkInfoIsForApplicationContentOnly) {
  EXPECT_EQ(as([&] { native(cls(p::cls::NetworkInfo), p::mn::NetworkInfo_static_getInstance); },
               security().remote(0)),
            "SecurityError 3205");
  // Asked without a toplevel, the core is expected to have nothing to give, which shows that the
  // refused call left no object behind.
  inCore([&] { EXPECT_EQ(core->networkInfo(nullptr), nullptr); });
}

TEST_F(NetworkNativesTest, CryptoRandomStrings) {
  // Each byte gives two hex digits, so 16 bytes make 32 and 32 make 64. One byte more gives null.
  // Zero bytes give an empty string, not null: textOf would turn null into four characters and the
  // length check for 0 would fail.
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
        // Leaves only this case's body; the loop goes on with the next count.
        return;
      }
      const std::string text = textOf(first);
      EXPECT_EQ(int(text.size()), c.digits) << c.bytes;
      EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
      // Short strings may repeat by chance: one byte has 256 values, so two draws would match
      // about once in 256 runs, and two empty strings match every time.
      if (c.bytes >= 16) {
        EXPECT_NE(text, textOf(second)) << "random";
      }
    });
  }
}

TEST_F(NetworkNativesTest, DigestEqualsSha256sumWhateverThePosition) {
  std::string mixed;
  // The factor 37 is odd, so the low byte runs through all 256 values before it repeats, zero and
  // those above 127 included. It starts at 11, then 48. The 1000 bytes fill 15 blocks of 64 and
  // leave 40 over.
  for (int i = 0; i < 1000; ++i) mixed += char((i * 37 + 11) & 0xff);
  // The positions lie at the start, inside, one byte before the end and at the end. A digest taken
  // from the position would cover only "c" for "abc" at 2, and nothing for the 64 zero bytes,
  // which also fill exactly one SHA-256 block before padding.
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
      // Set after the bytes are in, so the position under test holds whatever the append did to
      // it.
      array->setPosition(c.position);
      EXPECT_EQ(textOf(native(cls(p::cls::GroupSpecifier), p::mn::GroupSpecifier_static_calcSHA256Digest,
                              array->asAtom())),
                expected)
          << c.bytes.size() << " at " << c.position;
      // Taking the digest must not move the position that script sees.
      EXPECT_EQ(array->position(), c.position);
    });
  }
}

TEST_F(NetworkNativesTest, SecureSocketsAreRefused) {
  as([&] {
    // Comparing with the false atom itself accepts only a boolean false; null or undefined would
    // fail.
    EXPECT_EQ(top->getPublicProperty(cls(p::cls::SecureSocket)->asAtom(), "isSupported"), kFalseAtom);
  });
  EXPECT_EQ(as([&] { top->constructWithSignature(cls(p::cls::SecureSocket)); }),
            "IllegalOperationError 2014");
}

// The compiled NetworkInfo: offered, application content only (#3205 from
// the getter before any object is made), one object, and the application's
// "networkChange" events reach its listeners.
TEST_F(NetworkNativesTest, TheNetworkInfoGetterChecksTheSandboxAndPassesNetworkChangesOn) {
  const Atom infoClass = cls(p::cls::NetworkInfo)->asAtom();
  EXPECT_EQ(as([&] { top->getPublicProperty(infoClass, "networkInfo"); }, security().remote(0)),
            "SecurityError 3205");
  inCore([&] { EXPECT_EQ(core->networkInfo(nullptr), nullptr) << "refused before the native was asked"; });
  ScriptObject* info = nullptr;
  int heard = 0;
  ASSERT_EQ(as([&] {
              EXPECT_EQ(top->getPublicProperty(infoClass, "isSupported"), kTrueAtom);
              info = static_cast<ScriptObject*>(atomPtr(top->getPublicProperty(infoClass, "networkInfo")));
              EXPECT_EQ(atomPtr(top->getPublicProperty(infoClass, "networkInfo")), info);
              EXPECT_TRUE(atomIsNull(top->callMethodWithSignature(info->asAtom(), "findInterfaces")));
              static_cast<EventDispatcherObject*>(info)->addEventListener(
                  str("networkChange"), listener([&](EventObject*) { ++heard; })->asAtom(), false, 0, false);
              // The event is dispatched on the application object while the listener sits on the
              // NetworkInfo, so it is heard only if the one passes it to the other.
              ScriptObject* application = core->nativeApplication();
              ScriptObject* change =
                  top->constructWithSignature(top->getClassById(p::cls::Event), "networkChange");
              top->callMethodWithSignature(application->asAtom(), "dispatchEvent", change);
            }),
            "");
  // Exactly one, although the getter was read twice: a second read must not make the event arrive
  // twice.
  EXPECT_EQ(heard, 1);
}

// New records read their declared values through the getters; each setter
// stores what it is given.
TEST_F(NetworkNativesTest, RecordsReadTheirDefaultsAndKeepWhatIsSet) {
  // The id finds the class and the cls text only labels a failure. The initial text does double
  // duty: it is the expected default and also decides which kind of value is set afterwards.
  const struct {
    uint32_t id;
    const char *cls, *property, *initial;
  } rows[] = {
      {p::cls::NetworkInterface, "NetworkInterface", "name", ""},
      {p::cls::NetworkInterface, "NetworkInterface", "displayName", ""},
      {p::cls::NetworkInterface, "NetworkInterface", "addresses", "null"},
      {p::cls::NetworkInterface, "NetworkInterface", "mtu", "-1"},
      {p::cls::NetworkInterface, "NetworkInterface", "hardwareAddress", ""},
      {p::cls::NetworkInterface, "NetworkInterface", "parent", "null"},
      {p::cls::NetworkInterface, "NetworkInterface", "subInterfaces", "null"},
      {p::cls::NetworkInterface, "NetworkInterface", "active", "false"},
      {p::cls::InterfaceAddress, "InterfaceAddress", "address", ""},
      {p::cls::InterfaceAddress, "InterfaceAddress", "broadcast", ""},
      {p::cls::InterfaceAddress, "InterfaceAddress", "prefixLength", "-1"},
      {p::cls::InterfaceAddress, "InterfaceAddress", "ipVersion", "IPv4"},
      {p::cls::ResourceRecord, "ResourceRecord", "name", ""},
      {p::cls::ResourceRecord, "ResourceRecord", "ttl", "0"},
      {p::cls::ARecord, "ARecord", "address", ""},
      {p::cls::ARecord, "ARecord", "ttl", "0"},
      {p::cls::AAAARecord, "AAAARecord", "address", ""},
      {p::cls::MXRecord, "MXRecord", "exchange", ""},
      {p::cls::MXRecord, "MXRecord", "preference", "0"},
      {p::cls::PTRRecord, "PTRRecord", "ptrdName", ""},
      {p::cls::PTRRecord, "PTRRecord", "name", ""},
      {p::cls::SRVRecord, "SRVRecord", "priority", "0"},
      {p::cls::SRVRecord, "SRVRecord", "weight", "0"},
      {p::cls::SRVRecord, "SRVRecord", "port", "0"},
      {p::cls::SRVRecord, "SRVRecord", "target", ""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(as([&] {
                ClassClosure* c = cls(r.id);
                // Each row gets a new record, so a value set by one row can't show up as another's
                // default.
                ScriptObject* record = top->constructWithSignature(c);
                EXPECT_EQ(textOf(top->getPublicProperty(record->asAtom(), r.property)), r.initial)
                    << r.cls << "." << r.property;
                // "-1" and "0" count as numbers. For an empty default the first character is the
                // terminator, so it falls through to the string case.
                const bool numeric = r.initial[0] == '-' || (r.initial[0] >= '0' && r.initial[0] <= '9');
                const bool flag = std::string(r.initial) == "false";
                // Properties that start as null are checked for their default only; the values
                // below are a number, a flag or a string.
                if (std::string(r.initial) == "null") return;
                // The string is stored without any check of its meaning: ipVersion starts as
                // "IPv4" and is expected to read back "set".
                const Atom value = numeric ? makeIntAtom(42) : flag ? kTrueAtom : str("set")->asAtom();
                top->setPublicProperty(record->asAtom(), r.property, value);
                EXPECT_EQ(textOf(top->getPublicProperty(record->asAtom(), r.property)), numeric ? "42"
                                                                                        : flag  ? "true"
                                                                                                : "set")
                    << r.cls << "." << r.property;
              }),
              "");
  }
}

// LocalConnection keeps any client and does nothing else.
TEST_F(NetworkNativesTest, TheLocalConnectionKeepsAnyClientAndDoesNothing) {
  ASSERT_EQ(as([&] {
              ClassClosure* c = cls(p::cls::LocalConnection);
              EXPECT_EQ(top->getPublicProperty(c->asAtom(), "isSupported"), kFalseAtom);
              ScriptObject* connection = top->constructWithSignature(c);
              const Atom self = connection->asAtom();
              EXPECT_TRUE(atomIsNull(top->getPublicProperty(self, "client")));
              EXPECT_TRUE(atomIsNull(top->getPublicProperty(self, "domain")));
              EXPECT_EQ(top->getPublicProperty(self, "isPerUser"), kFalseAtom);
              ScriptObject* client = top->constructWithSignature(top->objectClass());
              top->setPublicProperty(self, "client", client->asAtom());
              EXPECT_EQ(atomPtr(top->getPublicProperty(self, "client")), client);
              // A plain number replaces the object, which shows that the client is held untyped.
              top->setPublicProperty(self, "client", makeIntAtom(7));
              EXPECT_EQ(textOf(top->getPublicProperty(self, "client")), "7");
              // The assignment is accepted without an error, yet the getter goes on answering
              // false.
              top->setPublicProperty(self, "isPerUser", kTrueAtom);
              EXPECT_EQ(top->getPublicProperty(self, "isPerUser"), kFalseAtom);
              top->callMethodWithSignature(self, "close");
              top->callMethodWithSignature(self, "connect", "name");
              top->callMethodWithSignature(self, "send", "name", "method", 1, "two");
              top->callMethodWithSignature(self, "allowDomain", "*");
              top->callMethodWithSignature(self, "allowInsecureDomain");
              // None of the calls above may throw or disturb the client; an error would show in
              // the text that as() returns.
              EXPECT_EQ(textOf(top->getPublicProperty(self, "client")), "7");
            }),
            "");
}

// The signature validator's answers: "unknown" statuses, null, false.
TEST_F(NetworkNativesTest, TheSignatureValidatorAnswersItsNeutralValues) {
  ASSERT_EQ(
      as([&] {
        ClassClosure* c = cls(p::cls::XMLSignatureValidator);
        EXPECT_EQ(top->getPublicProperty(c->asAtom(), "isSupported"), kFalseAtom);
        const Atom self = top->constructWithSignature(c)->asAtom();
        for (const char* status : {"referencesStatus", "digestStatus", "identityStatus", "validityStatus"})
          EXPECT_EQ(textOf(top->getPublicProperty(self, status)), "unknown") << status;
        // Setting the flag raises no error and changes nothing that can be read back.
        top->setPublicProperty(self, "useSystemTrustStore", kTrueAtom);
        EXPECT_EQ(top->getPublicProperty(self, "useSystemTrustStore"), kFalseAtom);
        // Both settings are assigned before the loop below reads them, so their null answers show
        // that the setters drop the value.
        top->setPublicProperty(self, "revocationCheckSetting", str("never")->asAtom());
        top->setPublicProperty(self, "referencesValidationSetting", str("never")->asAtom());
        for (const char* empty : {"uriDereferencer", "revocationCheckSetting", "referencesValidationSetting",
                                  "signerTrustSettings", "signerExtendedKeyUsages", "signerCN", "signerDN"})
          EXPECT_TRUE(atomIsNull(top->getPublicProperty(self, empty))) << empty;
        // The cast gives the null argument an object pointer type, which a bare nullptr would not
        // have. Undefined is the result of a method that returns nothing.
        EXPECT_TRUE(atomIsUndefined(
            top->callMethodWithSignature(self, "addCertificate", static_cast<ScriptObject*>(nullptr), true)));
        top->callMethodWithSignature(self, "verify", static_cast<ScriptObject*>(nullptr));
      }),
      "");
}

// serverCertificateStatus over a secure socket made past its refusing
// class: "unknown" with no result recorded, and the name of every code.
TEST_F(NetworkNativesTest, CertificateStatusNamesOfTheRecordedResult) {
  ASSERT_EQ(as([&] {
              ClassClosure* c = cls(p::cls::SecureSocket);
              // Built directly from the class's instance vtable and prototype, so the constructor
              // that throws 2014 never runs.
              auto* socket = pin(ScriptObject::createSized<SecureSocketObject>(
                  c->instanceVTable(), c->instanceVTable(), c->prototypePtr()));
              // Read before any code is converted. Code 0 is "trusted", so having no result must
              // be told apart from a result of zero.
              EXPECT_EQ(textOf(top->getPublicProperty(socket->asAtom(), "serverCertificateStatus")),
                        "unknown");
              // The index is the code: 0 is "trusted", 5 "expired", 8 "revoked" and 14 the last.
              // Several codes share "invalid", so the name can't be turned back into a code. The
              // loop takes its length from this array.
              const char* const names[] = {"trusted",
                                           "invalid",
                                           "invalid",
                                           "invalid",
                                           "invalid",
                                           "expired",
                                           "principalMismatch",
                                           "untrustedSigners",
                                           "revoked",
                                           "invalid",
                                           "invalidChain",
                                           "notYetValid",
                                           "untrustedCertificate",
                                           "invalid",
                                           "invalid"};
              for (uint32_t code = 0; code < std::size(names); ++code)
                EXPECT_EQ(textOf(native(socket, p::mn::SecureSocket_connectionResultToCertStatus,
                                        core->uintToAtom(code))),
                          names[code])
                    << code;
            }),
            "");
}

}  // namespace
}  // namespace velmora
