// The clipboard natives called through their bindings on a player core: a
// script-made clipboard written and read back at any time, the general
// clipboard's single object, its read and write rules for remote and
// application content, during a paste, a user action and a deferred-data
// store, and the null checks that come before the permission.
#include "binding/desktop/ClipboardClasses.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "library/player/playerAbc/desktop/Clipboard.h"
#include "binding/events/tests/EventFixture.h"
#include "player/security/SecurityContextTable.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"

namespace velmora {
namespace {

namespace p = abc::player;

// A back end that keeps one text, as a platform with a real clipboard would.
class TextClipboard final : public ZVClipboard {
 public:
  using ZVClipboard::ZVClipboard;
  void clear() override { text.reset(); }
  String* getString() override {
    // A null pointer stands for "no text", which readString below shows as "(null)"; the new
    // string is made on the owner's core.
    return text ? static_cast<ScriptObject*>(owner())->core()->newStringFromUtf8WithLength(*text) : nullptr;
  }
  void putString(String* value) override { text = test::text(value); }
  bool supportsFilePromise() override { return true; }

  // Unset at the start and after clear(), so an empty string that was stored stays distinct from
  // no text.
  std::optional<std::string> text;
};

class ClipboardClassesTest : public test::EventTest {
 protected:
  // The base set-up comes first, because the host is installed on the player that the base fixture
  // provides.
  void SetUp() override {
    test::EventTest::SetUp();
    player->securityContexts().setHost(&securityHost);
  }
  // Reverse order of SetUp: the player was given the address of securityHost, a member of this
  // fixture, so the host is taken out before the base tears down.
  void TearDown() override {
    player->securityContexts().setHost(nullptr);
    test::EventTest::TearDown();
  }
  ClassClosure* clipboardClass() { return top->getClassById(p::cls::Clipboard); }
  ClipboardObject* scriptMade() {
    return pin(static_cast<ClipboardObject*>(top->constructWithSignature(clipboardClass())));
  }
  // Reads the property from the class anew on each call, so two calls can show whether the same
  // object comes back.
  ClipboardObject* general() {
    return static_cast<ClipboardObject*>(
        atomPtr(top->getPublicProperty(clipboardClass()->asAtom(), "generalClipboard")));
  }
  // The private natives, called by their bindings as the script half calls them.
  Atom call(ClipboardObject* clipboard, uint32_t method, std::initializer_list<Atom> args = {}) {
    // The method id is turned into its multiname through the player's pool, and the binding is
    // then looked up in the receiver's own traits.
    Multiname name;
    core->playerPool()->parseMultiname(method, name);
    // The receiver takes slot 0 but is not counted: for putString with one string, argv holds two
    // atoms and the count passed below is 1.
    std::vector<Atom> argv{clipboard->asAtom()};
    argv.insert(argv.end(), args);
    return top->callPropertyByBinding(argv[0], &name, int32_t(args.size()), argv.data(), clipboard->vtable,
                                      top->lookupBinding(clipboard->vtable->traits, &name));
  }
  Atom s(const char* text) { return str(text)->asAtom(); }
  std::string readString(ClipboardObject* clipboard) {
    const Atom value = call(clipboard, p::mn::Clipboard_getString);
    return atomIsNull(value) ? "(null)" : test::text(static_cast<String*>(atomPtr(value)));
  }

  test::UserActionHost securityHost;
};

TEST_F(ClipboardClassesTest, AScriptMadeClipboardIsWrittenAndReadBackAtAnyTime) {
  run([&] {
    // Remote content with no user action and no paste under way: the very state in which the
    // general clipboard refuses, so the calls below show that a private one needs neither.
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    ClipboardObject* clipboard = scriptMade();
    EXPECT_TRUE(clipboard->backEnd()->isPrivate());
    EXPECT_TRUE(clipboard->alive());
    EXPECT_EQ(readString(clipboard), "(null)") << "this platform's back end holds nothing";
    EXPECT_EQ(top->getPublicProperty(clipboard->asAtom(), "formats"), kNullObjectAtom);
    // The second argument is true to keep the clipboard private; the test of the general clipboard
    // passes false there.
    clipboard->setBackEnd(std::make_unique<TextClipboard>(clipboard, true));
    call(clipboard, p::mn::Clipboard_putString, {s("ketab")});
    EXPECT_EQ(readString(clipboard), "ketab") << "no user interaction needed";
    top->callMethodWithSignature(clipboard->asAtom(), "clear");
    EXPECT_EQ(readString(clipboard), "(null)");
    EXPECT_EQ(top->getPublicProperty(clipboard->asAtom(), "supportsFilePromise"), kTrueAtom);
  });
}

TEST_F(ClipboardClassesTest, TheGeneralClipboardIsOneObjectThatSupportsNoFilePromises) {
  run([&] {
    ClipboardObject* first = general();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(general(), first);
    EXPECT_FALSE(first->backEnd()->isPrivate());
    EXPECT_EQ(top->getPublicProperty(first->asAtom(), "supportsFilePromise"), kFalseAtom);
    EXPECT_EQ(top->getPublicProperty(first->asAtom(), "formats"), kNullObjectAtom);
    EXPECT_EQ(call(first, p::mn::Clipboard_nativeGetFilePromiseList), kNullObjectAtom)
        << "private clipboards only";
  });
}

TEST_F(ClipboardClassesTest, GeneralClipboardReadsAndWritesFollowThePermissionRules) {
  run([&] {
    ClipboardObject* clipboard = general();
    clipboard->setBackEnd(std::make_unique<TextClipboard>(clipboard, false));
    const std::string refusedRead = "SecurityError 2179: 2179:";
    const std::string refusedWrite = "SecurityError 2191: 2191:";
    {
      // From here to the end of the block the caller is remote content, so each permission has to
      // come from a flag the test raises.
      test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
      EXPECT_EQ(error([&] { readString(clipboard); }), refusedRead) << "outside a paste";
      EXPECT_EQ(error([&] { call(clipboard, p::mn::Clipboard_putString, {s("x")}); }), refusedWrite)
          << "outside user interaction";
      EXPECT_EQ(error([&] { top->callMethodWithSignature(clipboard->asAtom(), "clear"); }), refusedWrite);
      // Writing is still refused at this point, so getting 2007 and not 2191 is what proves the
      // order of the checks. The putByteArray call does the same with a valid format and null
      // bytes.
      EXPECT_EQ(error([&] { call(clipboard, p::mn::Clipboard_putString, {kNullStringAtom}); }),
                "TypeError 2007: 2007:string")
          << "the null check comes first";
      EXPECT_EQ(error([&] {
                  call(clipboard, p::mn::Clipboard_putByteArray, {s("f"), kNullObjectAtom});
                }),
                "TypeError 2007: 2007:bytes");

      // The flag is up for this one write and down before the read, so the read that follows
      // depends on the paste flag alone. An empty result from error() means nothing was thrown.
      securityHost.userAction = true;
      EXPECT_EQ(error([&] { call(clipboard, p::mn::Clipboard_putString, {s("from a click")}); }), "");
      securityHost.userAction = false;
      player->keys().setHandlingPaste(true);
      EXPECT_EQ(error([&] { EXPECT_EQ(readString(clipboard), "from a click"); }), "") << "during a paste";
      player->keys().setHandlingPaste(false);

      // No user action or paste is set here, so the storing flag by itself lets the write through;
      // once it is cleared, the same call is refused again.
      call(clipboard, p::mn::Clipboard_setHandlerStoringData, {kTrueAtom});
      EXPECT_EQ(error([&] { call(clipboard, p::mn::Clipboard_putString, {s("deferred")}); }), "")
          << "a handler stores its data";
      call(clipboard, p::mn::Clipboard_setHandlerStoringData, {kFalseAtom});
      EXPECT_EQ(error([&] { call(clipboard, p::mn::Clipboard_putString, {s("again")}); }), refusedWrite);
    }
    // The remote frame ended with the block above. The application context now runs with the user
    // action, paste and storing flags all down, so what passes here passes because of the context.
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    EXPECT_EQ(error([&] { call(clipboard, p::mn::Clipboard_putString, {s("app")}); }), "");
    EXPECT_EQ(error([&] { EXPECT_EQ(readString(clipboard), "app"); }), "") << "application content, any time";
  });
}

}  // namespace
}  // namespace velmora
