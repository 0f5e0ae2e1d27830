// TimelineRole: the display's timeline role answered by the timelines
// themselves: a timeline's movie version and language (once its movie's
// header is read), its labels, its frame moves and its clip events.
#pragma once

#include "player/display/TimelineHost.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

namespace player {

class TimelineRole final : public TimelineHost {
 public:
  int32_t timelineMovieVersion(ScriptThread* timeline) override {
    const int32_t version = timeline && timeline->movie() ? timeline->movie()->version : 0;
    return version > 0 ? version : 10;
  }
  bool timelineRunsActionScript3(ScriptThread* timeline) override {
    return timeline && timeline->movie() && timeline->movie()->isActionScript3;
  }
  int32_t findLabelFrame(ScriptThread* timeline, const char* label) override {
    return timeline->findLabelFrame(label, 0, true);
  }
  void gotoFrameAndStop(ScriptThread* timeline, int32_t frame) override { timeline->gotoFrameAndStop(frame); }
  void dispatchClipEvent(ScriptThread* timeline, uint32_t event, bool) override {
    timeline->dispatchClipEvent(event);
  }
};

}  // namespace player
