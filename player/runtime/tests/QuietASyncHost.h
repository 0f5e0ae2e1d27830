// An asynchronous-message host for tests that drain the manager's queue
// themselves: it is never asked to wake a main thread.
#pragma once

#include "player/runtime/ASyncManager.h"

namespace velmora::test {

class QuietHost : public player::ASyncHost {
 public:
  void wakeMainThreadForMessages(player::NetworkASync*) override {}
};

}  // namespace velmora::test
