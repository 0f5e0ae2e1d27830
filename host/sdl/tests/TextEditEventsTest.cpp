// The window's text events reach the native editor while it is bound (and
// are left for the player otherwise): committed text, a composition,
// Backspace and Return; text input follows the editor and its input method
// turned off and on; Control+Alt with a
// digit turns the device; the other key presses give the player's key
// records.
#include "host/sdl/TextEditEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/shell/RunLoop.h"

namespace plumosdl::test {
namespace {

struct OneField final : host::EditFieldAccess {
  Field focusedField() override { return field; }
  host::ViewRect globalRect(const player::SRECT&) override { return field.rect; }
  bool setTextAndDispatchEvents(std::string_view utf8, host::TextRange, bool) override {
    field.text = std::string(utf8);
    return true;
  }
  void setFieldSelection(host::TextRange) override {}
  void setEditorShown(bool) override {}
  void returnKey() override { ++returns; }
  Field field;
  int32_t returns = 0;
};

// SDL keeps committed text and a composition in different members of the event union, so the type
// picks the buffer. The copy stops one byte short of the size, and the zeroed event supplies the
// terminator; longer text would be cut by bytes, possibly inside a UTF-8 character.
SDL_Event textEvent(Uint32 type, const char* text) {
  SDL_Event event{};
  event.type = type;
  char* out = type == SDL_TEXTINPUT ? event.text.text : event.edit.text;
  std::strncpy(out, text, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
  return event;
}

// Some callers pass on only the key member, so the type has to be readable there as well as in the
// event itself.
SDL_Event keyEvent(SDL_Keycode sym, Uint16 mods = 0) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.type = SDL_KEYDOWN;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mods;
  return event;
}

TEST(TextEditEvents, TextEventsReachTheBoundEditor) {
  platform::sdl::SdlLibrary sdl;
  std::string error;
  ASSERT_TRUE(sdl.open(&error)) << error;
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  shell::VirtualRunLoopClock clock;
  shell::RunLoop loop(clock);
  host::ZVStageViewController stageView(loop);
  OneField field;
  field.field.found = true;
  field.field.rect = {20, 100, 200, 24};
  host::TextEditController editor(field, stageView);

  // False hands the event back to the caller, and with no focus given yet even Return, which a
  // bound editor takes, is refused.
  EXPECT_FALSE(deliverToTextEditor(textEvent(SDL_TEXTINPUT, "x"), editor)) << "unbound: the player's";
  EXPECT_FALSE(deliverToTextEditor(keyEvent(SDLK_RETURN), editor));
  followTextEditor(sdl, editor, 1);
  EXPECT_FALSE(SDL_IsTextInputActive());

  editor.onFocusEditText(true);
  followTextEditor(sdl, editor, 2);
  EXPECT_TRUE(SDL_IsTextInputActive());
  EXPECT_TRUE(deliverToTextEditor(textEvent(SDL_TEXTEDITING, "\xE3\x81\xAB"), editor));
  EXPECT_EQ(editor.editor().composition, "\xE3\x81\xAB");
  // The commit replaces the pending composition: the field ends with these five bytes and none of
  // the three composed before.
  EXPECT_TRUE(deliverToTextEditor(textEvent(SDL_TEXTINPUT, "ab\xE6\x97\xA5"), editor));
  EXPECT_EQ(field.field.text, "ab\xE6\x97\xA5") << "the committed composition lands in the field";
  // One Backspace takes off a whole character: the last one is three bytes in UTF-8, and removing
  // a single byte would leave broken text instead of "ab".
  EXPECT_TRUE(deliverToTextEditor(keyEvent(SDLK_BACKSPACE), editor));
  EXPECT_EQ(field.field.text, "ab");
  // SDL reports a typed letter both as a key press and as text input, so taking the press too
  // would enter it twice.
  EXPECT_FALSE(deliverToTextEditor(keyEvent(SDLK_a), editor)) << "plain keys come as text input";
  // The editor stays bound while the input method is off, as the Return below still reaches it;
  // SDL's text input is checked after followTextEditor has carried the change over.
  editor.setInputMethodEnabled(false);
  followTextEditor(sdl, editor, 2);
  EXPECT_FALSE(SDL_IsTextInputActive()) << "script turned the input method off";
  editor.setInputMethodEnabled(true);
  followTextEditor(sdl, editor, 2);
  EXPECT_TRUE(SDL_IsTextInputActive());
  EXPECT_TRUE(deliverToTextEditor(keyEvent(SDLK_RETURN), editor));
  EXPECT_EQ(field.returns, 1);
  followTextEditor(sdl, editor, 1);
  EXPECT_FALSE(SDL_IsTextInputActive()) << "Return ends the editing";
  SDL_Quit();
}

TEST(TextEditEvents, ControlAltDigitsTurnTheDevice) {
  const Uint16 both = KMOD_LCTRL | KMOD_LALT;
  // An orientation of 0 means no turn. It is expected for a digit past the range (7) and when
  // either modifier is missing.
  struct Case {
    SDL_Keycode sym;
    Uint16 mods;
    int32_t orientation;
  } cases[] = {{SDLK_1, both, 1}, {SDLK_3, both, 3},       {SDLK_6, both, 6},
               {SDLK_7, both, 0}, {SDLK_3, KMOD_LCTRL, 0}, {SDLK_3, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(deviceOrientationOfKey(keyEvent(c.sym, c.mods).key), c.orientation);
  // A held key repeats its press; only the first may turn the device.
  SDL_Event repeated = keyEvent(SDLK_2, both);
  repeated.key.repeat = 1;
  EXPECT_EQ(deviceOrientationOfKey(repeated.key), 0);
}

// The player's key records of the window's key presses: the codes and
// characters the input file's key records carry (Tab 9, Return 13, Space
// 32, Escape 27, the arrows), letters by Shift and Caps Lock, shifted
// digits; a modifier alone and a release give none.
TEST(TextEditEvents, KeyPressesGiveThePlayersKeyRecords) {
  // The code names the key and the character what it types, so they can differ: Shift+1 keeps code
  // 49 but gives '!', and keypad 0 has code 96 with '0'. Caps Lock and Shift together cancel out
  // to 'a'.
  struct Case {
    SDL_Keycode sym;
    Uint16 mods;
    bool given;
    uint32_t code, character;
  } cases[] = {{SDLK_TAB, 0, true, 9, 9},
               {SDLK_RETURN, 0, true, 13, 13},
               {SDLK_KP_ENTER, 0, true, 13, 13},
               {SDLK_SPACE, 0, true, 32, 32},
               {SDLK_ESCAPE, 0, true, 27, 27},
               {SDLK_BACKSPACE, 0, true, 8, 8},
               {SDLK_DELETE, 0, true, 46, 127},
               {SDLK_LEFT, 0, true, 37, 0},
               {SDLK_DOWN, 0, true, 40, 0},
               {SDLK_a, 0, true, 65, 'a'},
               {SDLK_a, KMOD_LSHIFT, true, 65, 'A'},
               {SDLK_a, KMOD_CAPS, true, 65, 'A'},
               {SDLK_a, KMOD_CAPS | KMOD_LSHIFT, true, 65, 'a'},
               {SDLK_1, KMOD_LSHIFT, true, 49, '!'},
               {SDLK_KP_0, 0, true, 96, '0'},
               {SDLK_F1, 0, true, 112, 0},
               {SDLK_LSHIFT, KMOD_LSHIFT, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.sym));
    host::KeyRecord key;
    // Starting from 999 shows that both members are really written; the arrows expect character 0,
    // which a zeroed record would match untouched.
    key.keyCode = key.charCode = 999;
    ASSERT_EQ(playerKeyOfKey(keyEvent(c.sym, c.mods).key, &key), c.given);
    if (!c.given) continue;
    EXPECT_EQ(key.keyCode, c.code);
    EXPECT_EQ(key.charCode, c.character);
    EXPECT_TRUE(key.down);
  }
  // Tab gives a record when pressed, so the refusal here comes from the release alone.
  SDL_Event released = keyEvent(SDLK_TAB);
  released.type = released.key.type = SDL_KEYUP;
  host::KeyRecord key;
  EXPECT_FALSE(playerKeyOfKey(released.key, &key));
}

}  // namespace
}  // namespace plumosdl::test
