// The window's pointer events as the stage view's touches: the left mouse
// button is the touch of kMouseTouchSource (its motion counts only while
// it is held), each finger of a touch screen (SDL_FINGER*) a touch of its
// own id; the mouse events SDL makes of fingers are skipped, so a finger
// is one touch. The stage view's bounds are the window's drawable and its
// window scale the drawable's pixels per window unit.
//
// Invariant: nothing here reaches the player: the stage view queues what
// the events give, and the player's tick drains it.
#pragma once

#include <SDL.h>

#include "host/display/ZVStageView.h"

namespace plumosdl {

// Fits the stage view to the window's drawable (the renderer's output).
void fitStageViewToWindow(SDL_Window* window, SDL_Renderer* renderer, host::ZVStageView& view);

// Hands one event to the stage view; false when it is no pointer event.
bool deliverToStageView(const SDL_Event& event, SDL_Window* window, host::ZVStageView& view);

}  // namespace plumosdl
