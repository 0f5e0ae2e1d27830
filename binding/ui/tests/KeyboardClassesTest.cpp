// Keyboard and KeyboardEvent called as script calls them, through their
// bindings on a player core: the 244 constants against the key table, the
// lock-key and keyboard queries, isAccessible before a key, within one
// context and across two, the #2012 refusal; a keyboard event's native
// fields beside the compiled half's slots and the update request.
#include "binding/ui/KeyboardClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/player/playerAbc/events/KeyboardEvents.h"
#include "library/player/playerAbc/ui/Keyboard.h"
#include "binding/events/tests/EventFixture.h"
#include "player/core/CorePlayer.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora {
namespace {

namespace p = abc::player;

// The 72 suffixes of the KEYNAME_ and STRING_ constants in declaration
// order, each with its key name.
std::vector<std::pair<std::string, std::string>> keyNames() {
  std::vector<std::pair<std::string, std::string>> names = {
      {"UPARROW", "Up"}, {"DOWNARROW", "Down"}, {"LEFTARROW", "Left"}, {"RIGHTARROW", "Right"}};
  for (int f = 1; f <= 35; ++f) names.emplace_back("F" + std::to_string(f), "F" + std::to_string(f));
  const std::pair<const char*, const char*> rest[] = {
      {"INSERT", "Insert"},
      {"DELETE", "Delete"},
      {"HOME", "Home"},
      {"BEGIN", "Begin"},
      {"END", "End"},
      {"PAGEUP", "PgUp"},
      {"PAGEDOWN", "PgDn"},
      {"PRINTSCREEN", "PrntScrn"},
      {"SCROLLLOCK", "ScrlLck"},
      {"PAUSE", "Pause"},
      {"SYSREQ", "SysReq"},
      {"BREAK", "Break"},
      {"RESET", "Reset"},
      {"STOP", "Stop"},
      {"MENU", "Menu"},
      {"USER", "User"},
      {"SYSTEM", "Sys"},
      {"PRINT", "Print"},
      {"CLEARLINE", "ClrLn"},
      {"CLEARDISPLAY", "ClrDsp"},
      {"INSERTLINE", "InsLn"},
      {"DELETELINE", "DelLn"},
      {"INSERTCHAR", "InsChr"},
      {"DELETECHAR", "DelChr"},
      {"PREV", "Prev"},
      {"NEXT", "Next"},
      {"SELECT", "Select"},
      {"EXECUTE", "Exec"},
      {"UNDO", "Undo"},
      {"REDO", "Redo"},
      {"FIND", "Find"},
      {"HELP", "Help"},
      {"MODESWITCH", "ModeSw"},
  };
  for (const auto& [suffix, name] : rest) names.emplace_back(suffix, name);
  return names;
}

// The 99 key codes.
std::vector<std::pair<std::string, uint32_t>> keyCodes() {
  std::vector<std::pair<std::string, uint32_t>> codes;
  for (uint32_t d = 0; d <= 9; ++d) codes.emplace_back("NUMBER_" + std::to_string(d), 48 + d);
  for (char c = 'A'; c <= 'Z'; ++c) codes.emplace_back(std::string(1, c), uint32_t(c));
  for (uint32_t f = 1; f <= 15; ++f) codes.emplace_back("F" + std::to_string(f), 111 + f);
  for (uint32_t d = 0; d <= 9; ++d) codes.emplace_back("NUMPAD_" + std::to_string(d), 96 + d);
  const std::pair<const char*, uint32_t> rest[] = {
      {"SEMICOLON", 186},
      {"EQUAL", 187},
      {"COMMA", 188},
      {"MINUS", 189},
      {"PERIOD", 190},
      {"SLASH", 191},
      {"BACKQUOTE", 192},
      {"LEFTBRACKET", 219},
      {"BACKSLASH", 220},
      {"RIGHTBRACKET", 221},
      {"QUOTE", 222},
      {"ALTERNATE", 18},
      {"BACKSPACE", 8},
      {"CAPS_LOCK", 20},
      {"COMMAND", 15},
      {"CONTROL", 17},
      {"DELETE", 46},
      {"DOWN", 40},
      {"END", 35},
      {"ENTER", 13},
      {"ESCAPE", 27},
      {"HOME", 36},
      {"INSERT", 45},
      {"LEFT", 37},
      {"NUMPAD", 21},
      {"NUMPAD_ADD", 107},
      {"NUMPAD_DECIMAL", 110},
      {"NUMPAD_DIVIDE", 111},
      {"NUMPAD_ENTER", 108},
      {"NUMPAD_MULTIPLY", 106},
      {"NUMPAD_SUBTRACT", 109},
      {"PAGE_DOWN", 34},
      {"PAGE_UP", 33},
      {"RIGHT", 39},
      {"SHIFT", 16},
      {"SPACE", 32},
      {"TAB", 9},
      {"UP", 38},
  };
  for (const auto& [name, code] : rest) codes.emplace_back(name, code);
  return codes;
}

class KeyboardClassesTest : public test::EventTest {
 protected:
  Atom keyboard() { return top->getClassById(p::cls::Keyboard)->asAtom(); }
  Atom get(const char* property) { return top->getPublicProperty(keyboard(), property); }
  Atom isAccessible() { return top->callMethodWithSignature(keyboard(), "isAccessible"); }
  std::string textOf(Atom value) { return test::text(atomToString(core, value)); }
  void recordKeyFrom(player::SecurityContext* context) {
    PlumoKey key;
    key.keyValue = 65;
    key.isDown = true;
    key.m_securityContext = context;
    player->keys().recordKey(key);
  }

  // Built as the player's keyboard input builds it, through the compiled
  // constructor.
  KeyboardEventObject* keyboardEvent(const char* type) {
    return static_cast<KeyboardEventObject*>(
        top->constructWithSignature<"Sbb">(top->getClassById(p::cls::KeyboardEvent), str(type), true, false));
  }
};

TEST_F(KeyboardClassesTest, ConstantsMatchTheKeyTable) {
  run([&] {
    const auto names = keyNames();
    ASSERT_EQ(names.size(), 72u);
    Atom list = get("CharCodeStrings");
    ASSERT_TRUE(atomIsObject(list) && !atomIsNull(list));
    auto* strings = static_cast<ArrayObject*>(atomPtr(list));
    EXPECT_EQ(strings->getLength(), 72u);
    for (uint32_t n = 0; n < names.size(); ++n) {
      const auto& [suffix, name] = names[n];
      EXPECT_EQ(textOf(get(("KEYNAME_" + suffix).c_str())), name) << suffix;
      EXPECT_EQ(textOf(strings->getUintProperty(n)), name) << n;
      String* character = atomToString(core, get(("STRING_" + suffix).c_str()));
      ASSERT_EQ(character->length(), 1) << suffix;
      EXPECT_EQ(character->unitAt(0), 0xF700u + n) << suffix;
    }
    const auto codes = keyCodes();
    ASSERT_EQ(codes.size(), 99u);
    for (const auto& [name, code] : codes) EXPECT_EQ(atomToUint32(get(name.c_str())), code) << name;
    // The edge cases the table hides in its rows.
    EXPECT_EQ(atomToString(core, get("STRING_F12"))->unitAt(0), 0xF70Fu);
    EXPECT_EQ(textOf(strings->getUintProperty(15)), "F12");
    EXPECT_EQ(atomToUint32(get("NUMPAD_ENTER")), 108u);
    EXPECT_EQ(atomToUint32(get("ENTER")), 13u);
  });
}

TEST_F(KeyboardClassesTest, QueriesAnswerForADeviceWithoutKeyState) {
  run([&] {
    EXPECT_EQ(get("capsLock"), kFalseAtom);
    EXPECT_EQ(get("numLock"), kFalseAtom);
    EXPECT_EQ(get("hasVirtualKeyboard"), kTrueAtom);
    EXPECT_EQ(textOf(get("physicalKeyboardType")), "none");
  });
}

TEST_F(KeyboardClassesTest, IsAccessibleFollowsTheLastKeysContext) {
  inCore([&] { EXPECT_EQ(error([&] { isAccessible(); }), "SecurityError 2000: 2000:") << "no code runs"; });
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    EXPECT_EQ(isAccessible(), kTrueAtom) << "no key recorded yet";
    recordKeyFrom(security().remote(0));
    EXPECT_EQ(isAccessible(), kTrueAtom) << "the same context";
    recordKeyFrom(security().remote(1));
    EXPECT_EQ(isAccessible(), kFalseAtom) << "another domain's key";
  });
  run([&] {
    test::RunningCode code(core, nullptr, nullptr, domainEnv);
    EXPECT_EQ(isAccessible(), kFalseAtom) << "code without a context";
  });
}

TEST_F(KeyboardClassesTest, KeyboardCannotBeInstantiated) {
  run([&] {
    EXPECT_EQ(error([&] { top->constructWithSignature(top->getClassById(p::cls::Keyboard)); }),
              "ArgumentError 2012: 2012:plumo.ui::Keyboard");
  });
}

TEST_F(KeyboardClassesTest, KeyboardEventNativeFieldsAreTheirOwn) {
  run([&] {
    KeyboardEventObject* e = keyboardEvent("keyDown");
    gc::GCRoot keep(gc, &e, sizeof e);
    const char* flags[] = {"ctrlKey", "altKey", "shiftKey", "commandKey"};
    EXPECT_EQ(atomToUint32(top->getPublicProperty(e->asAtom(), "charCode")), 0u);
    for (const char* flag : flags) EXPECT_EQ(top->getPublicProperty(e->asAtom(), flag), kFalseAtom) << flag;

    top->setPublicProperty(e->asAtom(), "charCode", core->uintToAtom(65));
    top->setPublicProperty(e->asAtom(), "ctrlKey", kTrueAtom);
    gc->collect(true);
    EXPECT_EQ(atomToUint32(top->getPublicProperty(e->asAtom(), "charCode")), 65u);
    EXPECT_EQ(top->getPublicProperty(e->asAtom(), "ctrlKey"), kTrueAtom);
    EXPECT_EQ(top->getPublicProperty(e->asAtom(), "altKey"), kFalseAtom);
    EXPECT_EQ(e->getSlotAtom(p::slot::KeyboardEvent_m_controlKey - 1), kFalseAtom)
        << "controlKey is the compiled half's slot";
    for (const char* flag : flags) {
      top->setPublicProperty(e->asAtom(), flag, kTrueAtom);
      EXPECT_EQ(top->getPublicProperty(e->asAtom(), flag), kTrueAtom) << flag;
    }
    EXPECT_EQ(test::text(atomToString(core, top->getPublicProperty(e->asAtom(), "type"))), "keyDown");
  });
}

TEST_F(KeyboardClassesTest, UpdateAfterEventSetsThePlayersRequestOnce) {
  run([&] {
    KeyboardEventObject* e = keyboardEvent("keyUp");
    EXPECT_FALSE(player->renderSettings().updateAfterEventRequested());
    top->callMethodWithSignature(e->asAtom(), "updateAfterEvent");
    EXPECT_TRUE(player->renderSettings().updateAfterEventRequested());
    player->renderSettings().renderAfterEventIfRequested(nullptr);
    EXPECT_FALSE(player->renderSettings().updateAfterEventRequested()) << "the render clears the request";
  });
}

}  // namespace
}  // namespace velmora
