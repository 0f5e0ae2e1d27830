// The headless host of the plumo program: it loads one movie into a player,
// plays it and writes every rendered frame as DIR/frame-0001.png onward.
// The virtual clock steps one frame interval per tick; with realtime the
// player's frame-clock thread asks for the ticks, which the host's main loop
// runs (the clock thread never runs player code).
//
// Invariant: frames are numbered in the order the player renders them, and
// the same movie and options always give the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/CommandLine.h"

namespace player {
class DisplayList;
}

namespace plumohost {

// Draws one frame of a display list into premultiplied ARGB pixels (rows
// top down, `width` words a row). The host's own fills the background.
class FrameRenderer {
 public:
  virtual ~FrameRenderer() = default;
  virtual void renderFrame(player::DisplayList* list, uint32_t background, uint32_t* pixels, int32_t width,
                           int32_t height);
};

// Checks the movie and the folder, then plays; the exit code with the
// reason in *error when it is not kExitDone.
ExitCode runHeadless(const HeadlessOptions& options, FrameRenderer& renderer, std::string* error);

}  // namespace plumohost
