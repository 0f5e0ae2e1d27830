// Flow synchronisation: a peer that sends several streams on separate flows
// asks that they start together by announcing, on each flow, a sync ID and
// the number of flows in the group. Every flow that announces is held until
// that many announcements arrived; then all of them flow again at once.
//
// Invariant: a set lives under its sync ID from its first announcement until
// the one that completes it; a member holds its receive flow, and a flow
// goes back to the mode it had only while it is still held.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/SparseArray.h"

namespace RTMFP {

class RecvFlow;

class FlowSyncController : public RTMFPUtil::Object {
 public:
  FlowSyncController() = default;
  ~FlowSyncController() override;

  // Records one announcement; false when the set or its member cannot be
  // made (a member that cannot be added lets the set's flows go).
  bool synchronize(RecvFlow* flow, uint32_t syncIdLow, uint32_t syncIdHigh, uint32_t count);
  // Sets waiting for more announcements.
  int32_t pendingSets() const { return m_sets.count(); }

 private:
  RTMFPUtil::SparseArray m_sets;
};

}  // namespace RTMFP
