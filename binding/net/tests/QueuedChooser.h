// The file dialogs' answers a test queues: each dialog takes the next one
// when it opens; none queued ends it as a cancel.
#pragma once

#include <deque>

#include "player/core/FileDialogs.h"

namespace velmora::test {

struct QueuedChooser final : player::FileChooser {
  bool nextAnswer(player::FileChoice& answer) override {
    if (answers.empty()) return false;
    answer = answers.front();
    answers.pop_front();
    return true;
  }
  std::deque<player::FileChoice> answers;
};

}  // namespace velmora::test
