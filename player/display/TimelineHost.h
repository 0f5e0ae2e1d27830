// TimelineHost: what display objects ask of the timelines and movies that other folders
// own: versions, languages, display lists and frame rectangles of a
// timeline, its labels and jumps, and its clip events.
// Every operation has an inert default (nothing happens, none, false), so a
// host overrides only what it answers.
#pragma once

#include "player/display/DisplayRoleTypes.h"

namespace player {

class TimelineHost {
 public:
  virtual ~TimelineHost() = default;

  // The movie version of the timeline's movie: its stored header version
  // when known, else the movie's own answer.
  virtual int32_t timelineMovieVersion(ScriptThread* /*timeline*/) { return 10; }
  virtual bool timelineRunsActionScript3(ScriptThread* /*timeline*/) { return false; }

  // The display list of the window the timeline belongs to, or none.
  virtual DisplayList* timelineDisplayList(ScriptThread* /*timeline*/) { return nullptr; }

  // The frame rectangle (twips) of the timeline's movie; false when unknown.
  virtual bool timelineFrameRect(ScriptThread* /*timeline*/, SRECT* /*out*/) { return false; }

  // The frame of a label of the timeline (-1: none), and the jump to a
  // frame that stops the timeline there.
  virtual int32_t findLabelFrame(ScriptThread* /*timeline*/, const char* /*label*/) { return -1; }
  virtual void gotoFrameAndStop(ScriptThread* /*timeline*/, int32_t /*frame*/) {}

  // Sends a clip event to the timeline's handlers; menu: a button
  // transition of an object that tracks as a menu raised it.
  virtual void dispatchClipEvent(ScriptThread* /*timeline*/, uint32_t /*event*/, bool /*menu*/) {}
};

}  // namespace player
