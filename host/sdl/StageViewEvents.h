// The window's pointer events on the stage view: the desktop pointer is a
// mouse, its left button the touch of kMouseTouchSource (pressed,
// dragged and released as it happens), its motion with no button held a
// hover and its leaving the window a move off the stage, so buttons roll
// over and out and show their over looks; each finger of a touch screen
// (SDL_FINGER*) is a touch of its own id; the mouse events SDL makes of
// fingers are skipped, so a finger is one touch. On a desktop a left press
// with Ctrl held brings a second finger: a touch mirrored around the press
// point, moving opposite the pointer while it drags and lifted with it, so
// that two-finger gestures can be made with a mouse. The stage view's window scale is the drawable's pixels
// per window unit; its bounds are the root view's (in those pixels), placed and turned on the window as the
// root view is, so a turned stage's points are found by undoing the turn.
//
// Invariant: nothing here reaches the player: the stage view queues what
// the events give, and the player's tick drains it.
#pragma once

#include <SDL.h>

#include "host/display/ZVStageView.h"
#include "host/display/ZVStandaloneView.h"
#include "platform/sdl/SdlLibrary.h"

namespace plumosdl {

// Fits the stage view to the window's drawable (the renderer's output)
// and to the root view's bounds and turn (none: the drawable, unturned).
void fitStageViewToWindow(const platform::sdl::SdlLibrary& sdl, SDL_Window* window, SDL_Renderer* renderer,
                          host::ZVStageView& view, const host::ZVStandaloneView* root = nullptr);

// The touch id of the mirrored finger (no touch screen's finger id).
inline constexpr int64_t kMirroredTouchSource = -2;

// The second finger's state between events: held while the press that
// brought it lasts.
struct MirroredFinger {
  bool held = false;
  float pressX = 0, pressY = 0;
};

// Hands one event to the stage view; false when it is no pointer event.
// mods are the keyboard's modifiers at the event (SDL_GetModState); with
// a mirror the Ctrl press brings the second finger.
bool deliverToStageView(const platform::sdl::SdlLibrary& sdl, const SDL_Event& event, SDL_Window* window,
                        host::ZVStageView& view, MirroredFinger* mirror = nullptr,
                        SDL_Keymod mods = KMOD_NONE);

}  // namespace plumosdl
