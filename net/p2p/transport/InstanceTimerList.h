// The timer list of one endpoint: every timer of the endpoint, its sessions,
// flows and groups runs on it. It reads the endpoint's clock (the platform's
// milliseconds) and tells the endpoint whenever its first timer may have
// changed, so a platform that waits on a reported deadline can wake sooner.
//
// Invariant: the list outlives every timer put on it; the endpoint holds it
// by value and destroys it after everything that owns a timer.
#pragma once

#include "net/p2p/transport/util/TimerList.h"

namespace RTMFP {

class Instance;

class InstanceTimerList : public RTMFPUtil::SimpleTimerList {
 public:
  explicit InstanceTimerList(Instance* instance) : m_instance(instance) {}

  uint32_t now() override;
  void timersChanged() override;

 private:
  Instance* m_instance;  // not retained
};

}  // namespace RTMFP
