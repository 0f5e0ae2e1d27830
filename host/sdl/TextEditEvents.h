// The window's keyboard and text events for the native text editor and the
// device's orientation. While the editor is bound, SDL's text input
// (committed text) and text editing (an input method's composition) go to
// it, with Backspace, the left and right arrows and Return; text input is
// on exactly while the editor takes it (bound, its input method not turned
// off by script), its rectangle the editor's frame.
// Control+Alt with 1 to 6 turns the "device" to that orientation (1
// portrait, 2 upside down, 3 and 4 landscape, 5 and 6 face up and down).
// The other keys go to the player as the input file's key records do: a
// key code (Tab 9, Return 13, Escape 27, Space 32, the arrows 37 to 40,
// ...) with the character it types, posted on the platform player's queue,
// pressed and released at its next tick; a key that types text is the
// editor's while it takes the window's text input.
//
// Invariant: an event the editor does not take is left for the player
// (false), so keys reach the focused object as before.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/assembly/PlayerAssembly.h"
#include "host/display/TextEditController.h"
#include "platform/sdl/SdlLibrary.h"

namespace plumosdl {

// Hands one event to the editor; false when it took none.
bool deliverToTextEditor(const SDL_Event& event, host::TextEditController& editor);

// Starts or stops SDL's text input to follow the editor, placing its
// rectangle over the editor's frame (window units from the view's points
// by the window scale).
void followTextEditor(const platform::sdl::SdlLibrary& sdl, const host::TextEditController& editor,
                      float windowScale);

// The device orientation a key press asks for, 0 for none.
int32_t deviceOrientationOfKey(const SDL_KeyboardEvent& key);

// The player's key record of a key press (its key code and the character
// it types); false for a release and for a key with no code of its own
// (a modifier alone, a key the player has no code for).
bool playerKeyOfKey(const SDL_KeyboardEvent& key, host::KeyRecord* record);

}  // namespace plumosdl
