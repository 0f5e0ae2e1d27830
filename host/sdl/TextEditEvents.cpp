// The editor's and the orientation's window events. See TextEditEvents.h.
#include "host/sdl/TextEditEvents.h"

#include <cmath>
#include <cstring>

namespace plumosdl {

bool deliverToTextEditor(const SDL_Event& event, host::TextEditController& editor) {
  if (!editor.editor().bound) return false;
  switch (event.type) {
    case SDL_TEXTINPUT:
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
        default:
          return false;
      }
    default:
      return false;
  }
}

void followTextEditor(const host::TextEditController& editor, float windowScale) {
  const bool on = editor.editor().takesTextInput();
  if (on != bool(SDL_IsTextInputActive())) {
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
  }
  if (!on) return;
  const float scale = windowScale > 0 ? windowScale : 1.0f;
  const host::ViewRect& frame = editor.editor().frame.frame;
  SDL_Rect rect{int(std::lround(frame.x / scale)), int(std::lround(frame.y / scale)),
                int(std::lround(frame.width / scale)), int(std::lround(frame.height / scale))};
  SDL_SetTextInputRect(&rect);
}

int32_t deviceOrientationOfKey(const SDL_KeyboardEvent& key) {
  if (key.type != SDL_KEYDOWN || key.repeat) return 0;
  const Uint16 mods = key.keysym.mod;
  if (!(mods & KMOD_CTRL) || !(mods & KMOD_ALT)) return 0;
  const SDL_Keycode sym = key.keysym.sym;
  return sym >= SDLK_1 && sym <= SDLK_6 ? int32_t(sym - SDLK_1) + 1 : 0;
}

}  // namespace plumosdl
