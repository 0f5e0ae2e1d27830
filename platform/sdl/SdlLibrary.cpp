// SDL2 found by its run-time name and its functions by theirs.
#include "platform/sdl/SdlLibrary.h"

#include <dlfcn.h>

namespace platform::sdl {

namespace {

constexpr char kLibraryName[] = "libSDL2-2.0.so.0";

std::string loaderError() {
  const char* why = dlerror();
  return why ? why : "unknown reason";
}

}  // namespace

bool SdlLibrary::open(std::string* error) {
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    *error = "cannot load SDL2: " + loaderError();
    return false;
  }
  bool found = true;
  const auto find = [&](auto& member, const char* name) {
    if (!found) return;
    member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(dlsym(library, name));
    if (member) return;
    *error = std::string("SDL2 lacks ") + name + ": " + loaderError();
    found = false;
  };
#define PLUMO_SDL_FIND(name) find(name, #name);
  PLUMO_SDL_FUNCTIONS(PLUMO_SDL_FIND)
#undef PLUMO_SDL_FIND
  return found;
}

}  // namespace platform::sdl
