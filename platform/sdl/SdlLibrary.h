// SDL2, opened when a run first needs it (the window and its sound) rather
// than by the program's loader at every start: SDL and the display, input
// and sound libraries it links take about a third of a headless start's
// loading and a sixth of its resident memory, and a headless run uses none
// of them. The functions the project calls are found by name into the
// members of one instance, which the code calls as it would call SDL.
//
// Invariant: a member is called only after open() returned true; the
// library stays loaded to the process's end once opened (platform/loader).
#pragma once

#include <SDL.h>

#include <string>

namespace platform::sdl {

// Every SDL function the project calls, once.
#define PLUMO_SDL_FUNCTIONS(X) \
  X(SDL_CloseAudioDevice)      \
  X(SDL_CreateRenderer)        \
  X(SDL_CreateTexture)         \
  X(SDL_CreateWindow)          \
  X(SDL_Delay)                 \
  X(SDL_DestroyRenderer)       \
  X(SDL_DestroyTexture)        \
  X(SDL_DestroyWindow)         \
  X(SDL_GetError)              \
  X(SDL_GetModState)           \
  X(SDL_GetWindowID)           \
  X(SDL_GetRendererOutputSize) \
  X(SDL_GetWindowSize)         \
  X(SDL_Init)                  \
  X(SDL_InitSubSystem)         \
  X(SDL_IsTextInputActive)     \
  X(SDL_OpenAudioDevice)       \
  X(SDL_PauseAudioDevice)      \
  X(SDL_PollEvent)             \
  X(SDL_PushEvent)             \
  X(SDL_Quit)                  \
  X(SDL_QuitSubSystem)         \
  X(SDL_RaiseWindow)           \
  X(SDL_RegisterEvents)        \
  X(SDL_RenderClear)           \
  X(SDL_RenderCopy)            \
  X(SDL_RenderCopyExF)         \
  X(SDL_RenderFillRect)        \
  X(SDL_RenderPresent)         \
  X(SDL_SetHint)               \
  X(SDL_SetRenderDrawColor)    \
  X(SDL_SetTextInputRect)      \
  X(SDL_SetTextureBlendMode)   \
  X(SDL_ShowWindow)            \
  X(SDL_StartTextInput)        \
  X(SDL_StopTextInput)         \
  X(SDL_UpdateTexture)         \
  X(SDL_WaitEvent)             \
  X(SDL_WaitEventTimeout)      \
  X(SDL_WasInit)

class SdlLibrary {
 public:
  SdlLibrary() = default;
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;

  // Loads SDL2 (a second call, or one in a process that links it, finds
  // the library already loaded) and finds every function; false with the
  // loader's reason.
  bool open(std::string* error);

#define PLUMO_SDL_MEMBER(name) decltype(&::name) name = nullptr;
  PLUMO_SDL_FUNCTIONS(PLUMO_SDL_MEMBER)
#undef PLUMO_SDL_MEMBER
};

}  // namespace platform::sdl
