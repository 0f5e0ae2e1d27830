// SDL2 found by its run-time name and its functions by theirs.
#include "platform/sdl/SdlLibrary.h"

#include "platform/loader/RuntimeLibrary.h"

namespace platform::sdl {

bool SdlLibrary::open(std::string* error) {
  RuntimeLibrary library;
  if (!library.open("libSDL2-2.0.so.0", error)) return false;
#define PLUMO_SDL_FIND(name) \
  if (!library.find(name, #name, error)) return false;
  PLUMO_SDL_FUNCTIONS(PLUMO_SDL_FIND)
#undef PLUMO_SDL_FIND
  return true;
}

}  // namespace platform::sdl
