// TimelineFrames: the seam that plays one frame step of each of the
// player's listed timelines, with what the step reads of the player.
//
// Invariant: called on the player's main thread, inside the player's heap
// entry and collector scope (PlayerSeams.h); the base class is the null
// service.
#pragma once

#include "player/display/TimelineLists.h"

namespace player {

class PlayerMovies;
class PlayerScriptCore;
class PlayerRequests;

// What one frame step of the timelines reads of the player: its movies,
// its script core and its requests (the private level movies they made).
struct TimelineFrameStep {
  PlayerMovies& movies;
  PlayerScriptCore& scripts;
  PlayerRequests& requests;
};

// The play of the frames of the player's listed timelines: the tick asks
// for one frame step of each (SpriteTimelines plays the assembled player's).
class TimelineFrames {
 public:
  virtual ~TimelineFrames() = default;
  virtual void playFrame(const TimelineFrameStep&, ListedScriptThread*) {}
};

}  // namespace player
