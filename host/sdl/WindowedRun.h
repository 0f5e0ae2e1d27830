// The windowed program (plumo without --headless): the application shell
// on SDL2. The loop's clock is CLOCK_MONOTONIC and its wait
// SDL_WaitEventTimeout to the next deadline, woken by SDL_PushEvent; the
// window shows the project's launch image (drawn here, no file) and then
// each frame the player presents, through the window's renderer; losing
// and gaining the focus, minimising and restoring reach the player's
// activation; SDL_QUIT (which SDL also makes of SIGTERM and SIGINT) and the
// window's close end the application once. The window is resizable and is
// the root view's screen; key presses reach the player as key records.
// Each further window a script opens has an SDL window of its own, with
// its own frames, pointer and close.
//
// Invariant: SDL is used from the loop's thread only, but for the wake-up
// (SDL_PushEvent, which any thread may call).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/shell/ZVAppDescriptor.h"
#include "services/files/ZVFileManager.h"

namespace host {
class HeadlessHostPlayer;
}

namespace plumosdl {

// What a windowed run reports besides its status.
struct WindowedReport {
  int32_t status = 0;
  int32_t terminations = 0;         // the terminations that ran (once at most)
  int32_t activations = 0;          // focus gained or restored
  int32_t deactivations = 0;        // focus lost or minimised
  int32_t touchEvents = 0;          // pointer events the stage view took as touches
  int32_t hoverEvents = 0;          // and as hovers (no button held, the window left)
  int32_t textEditEvents = 0;       // text and editing-key events the native editor took
  int32_t keyEvents = 0;            // key presses posted to the player
  int32_t framesDrawn = 0;          // frames that changed the window's pixels
  int32_t repaints = 0;             // the last frame shown again when the window lost its pixels
  int32_t launchImageRemovals = 0;  // the launch image taken away once the stage loaded
  int32_t furtherWindows = 0;       // further windows a script opened, shown now
  int32_t furtherFramesDrawn = 0;   // frames that changed their pixels
  // The player the window shows, while the run goes on (none before the
  // movie's load and after the run).
  host::HeadlessHostPlayer* shown = nullptr;
};

// Runs until the application ends; onPass (none: nothing) is called after
// each pass of the loop with its number. The status: the application's
// code when it exited, 0 when the host ended it, 1 (with the reason in
// *error) when the window or the movie is refused.
int32_t runWindowed(const plumohost::WindowedOptions& options, const std::vector<std::string>& arguments,
                    const shell::ZVAppDescriptor& descriptor,
                    std::optional<services::FileContainer> container, const std::string& applicationDirectory,
                    std::string* error, const std::function<void(int64_t pass)>& onPass = {},
                    WindowedReport* report = nullptr);

}  // namespace plumosdl
