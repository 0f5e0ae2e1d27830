// The editor's and the orientation's window events. See TextEditEvents.h.
#include "host/sdl/TextEditEvents.h"

#include <cmath>
#include <cstring>

namespace plumosdl {

// True tells runWindowed to stop routing the event; on false it goes on to the player's keys and
// then the stage view.
bool deliverToTextEditor(const SDL_Event& event, host::TextEditController& editor) {
  if (!editor.editor().bound) return false;
  switch (event.type) {
    case SDL_TEXTINPUT:
      // The length is bounded by the array's size, so text that fills it without a terminator is
      // not read past its end. The view points into the event and lasts no longer than it.
      editor.textInput(std::string_view(event.text.text, strnlen(event.text.text, sizeof event.text.text)));
      return true;
    case SDL_TEXTEDITING:
      editor.textEditing(std::string_view(event.edit.text, strnlen(event.edit.text, sizeof event.edit.text)));
      return true;
    case SDL_KEYDOWN:
      switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
          editor.backspace();
          return true;
        case SDLK_LEFT:
          editor.moveCaret(-1);
          return true;
        case SDLK_RIGHT:
          editor.moveCaret(1);
          return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          editor.returnKey();
          return true;
        // A letter's press is refused here although its text arrives separately as SDL_TEXTINPUT;
        // runWindowed then drops the press while the editor takes text input, so nothing is typed
        // twice.
        default:
          return false;
      }
    default:
      return false;
  }
}

void followTextEditor(const platform::sdl::SdlLibrary& sdl, const host::TextEditController& editor,
                      float windowScale) {
  const bool on = editor.editor().takesTextInput();
  // This runs on each pass of the loop, so SDL's own state is compared first and input is started
  // or stopped only on a change.
  if (on != bool(sdl.SDL_IsTextInputActive())) {
    if (on) sdl.SDL_StartTextInput();
    else sdl.SDL_StopTextInput();
  }
  if (!on) return;
  // A scale of zero or less counts as 1, which keeps the divisions below defined. At scale 2, a
  // frame x of 30 points becomes 15 window units.
  const float scale = windowScale > 0 ? windowScale : 1.0f;
  const host::ViewRect& frame = editor.editor().frame.frame;
  SDL_Rect rect{int(std::lround(frame.x / scale)), int(std::lround(frame.y / scale)),
                int(std::lround(frame.width / scale)), int(std::lround(frame.height / scale))};
  sdl.SDL_SetTextInputRect(&rect);
}

int32_t deviceOrientationOfKey(const SDL_KeyboardEvent& key) {
  // Auto-repeat is ignored, so holding the keys down asks for one turn only.
  if (key.type != SDL_KEYDOWN || key.repeat) return 0;
  const Uint16 mods = key.keysym.mod;
  // KMOD_CTRL and KMOD_ALT each cover the left and right key, so each needs its own test; one test
  // of the joined mask would pass with either modifier alone.
  if (!(mods & KMOD_CTRL) || !(mods & KMOD_ALT)) return 0;
  const SDL_Keycode sym = key.keysym.sym;
  return sym >= SDLK_1 && sym <= SDLK_6 ? int32_t(sym - SDLK_1) + 1 : 0;
}

namespace {

// The key codes of the keys that type no text or whose code is not their
// character, with the character they type (0: none).
struct KeyCode {
  SDL_Keycode sym;
  uint32_t code, character;
};
// No code here may be 0, since playerKeyOfKey reads 0 as "not found".
constexpr KeyCode kKeyCodes[] = {
    {SDLK_BACKSPACE, 8, 8},      {SDLK_TAB, 9, 9},
    {SDLK_RETURN, 13, 13},       {SDLK_KP_ENTER, 13, 13},
    {SDLK_ESCAPE, 27, 27},       {SDLK_SPACE, 32, 32},
    {SDLK_PAGEUP, 33, 0},        {SDLK_PAGEDOWN, 34, 0},
    {SDLK_END, 35, 0},           {SDLK_HOME, 36, 0},
    {SDLK_LEFT, 37, 0},          {SDLK_UP, 38, 0},
    {SDLK_RIGHT, 39, 0},         {SDLK_DOWN, 40, 0},
    {SDLK_INSERT, 45, 0},        {SDLK_DELETE, 46, 127},
    {SDLK_SEMICOLON, 186, ';'},  {SDLK_EQUALS, 187, '='},
    {SDLK_COMMA, 188, ','},      {SDLK_MINUS, 189, '-'},
    {SDLK_PERIOD, 190, '.'},     {SDLK_SLASH, 191, '/'},
    {SDLK_BACKQUOTE, 192, '`'},  {SDLK_LEFTBRACKET, 219, '['},
    {SDLK_BACKSLASH, 220, '\\'}, {SDLK_RIGHTBRACKET, 221, ']'},
    {SDLK_QUOTE, 222, '\''},
};

// A digit's or a punctuation key's character with Shift held, on a US
// layout.
uint32_t shifted(uint32_t character) {
  // The two strings pair up by position and must stay equally long: '2' at index 1 gives '@'.
  static constexpr char kPlain[] = "1234567890;=,-./`[\\]'";
  static constexpr char kShifted[] = "!@#$%^&*():+<_>?~{|}\"";
  for (size_t i = 0; kPlain[i]; ++i)
    if (character == uint32_t(kPlain[i])) return uint32_t(kShifted[i]);
  return character;
}

}  // namespace

bool playerKeyOfKey(const SDL_KeyboardEvent& key, host::KeyRecord* record) {
  if (key.type != SDL_KEYDOWN) return false;
  const SDL_Keycode sym = key.keysym.sym;
  const bool shift = key.keysym.mod & KMOD_SHIFT;
  uint32_t code = 0, character = 0;
  if (sym >= SDLK_a && sym <= SDLK_z) {
    // Capitals with Shift or Caps Lock, not both.
    const bool capital = shift != bool(key.keysym.mod & KMOD_CAPS);
    // The code is the capital's whatever the case typed: C gives 67, with character 99 or 67.
    code = uint32_t(sym - SDLK_a) + 65;
    character = capital ? code : uint32_t(sym);
  } else if (sym >= SDLK_0 && sym <= SDLK_9) {
    code = uint32_t(sym - SDLK_0) + 48;
    character = uint32_t(sym);
  } else if (sym >= SDLK_KP_1 && sym <= SDLK_KP_0) {
    // SDL numbers the keypad's digits from 1, with 0 after 9.
    const uint32_t digit = sym == SDLK_KP_0 ? 0 : uint32_t(sym - SDLK_KP_1) + 1;
    // Keypad 5 gives code 101 and character '5'.
    code = 96 + digit;
    character = '0' + digit;
  } else if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    // F5 gives 116; the character stays 0, as the key types nothing.
    code = uint32_t(sym - SDLK_F1) + 112;
  } else {
    for (const KeyCode& known : kKeyCodes) {
      if (known.sym != sym) continue;
      code = known.code;
      character = known.character;
      break;
    }
  }
  // The caller's record is left untouched on this path.
  if (code == 0) return false;
  // Letters are left out because Shift and Caps Lock already settled their case. The bounds keep
  // Space and Delete's 127 as they are. Shift with the semicolon key changes the character to ':'
  // while the code stays 186.
  if (shift && character > 32 && character < 127 && !(sym >= SDLK_a && sym <= SDLK_z))
    character = shifted(character);
  *record = {};
  record->keyCode = code;
  record->charCode = character;
  return true;
}

}  // namespace plumosdl
