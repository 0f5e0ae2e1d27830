// The headless host of the plumo program: it loads one movie into the
// headless host player (the application movie embedded in the program when
// no file is named), plays it and writes every rendered frame as
// DIR/frame-0001.png onward. A
// frame is what the render pass draws of the display list into the headless
// display context: the dirty rectangles redrawn over the last frame.
// The virtual clock steps one frame interval per tick; with realtime the
// player's frame-clock thread asks for the ticks, which the host's main loop
// runs (the clock thread never runs player code).
//
// Invariant: frames are numbered in the order the player renders them, and
// the same movie and options always give the same bytes.
#pragma once

#include <cstdint>
#include <string>

#include "host/CommandLine.h"

namespace player {
class DrawHost;
}

namespace plumohost {

// Checks the movie and the folder, then plays; the exit code with the
// reason in *error when it is not kExitDone.
// The display list's objects are built by draw (none: the builders that
// read the movie's shapes, morphs and static text).
ExitCode runHeadless(const HeadlessOptions& options, player::DrawHost* draw, std::string* error);

}  // namespace plumohost
