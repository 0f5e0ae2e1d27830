// The sync sets of flow synchronisation and the flows they hold.
#include "net/p2p/transport/FlowSyncController.h"

#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/util/List.h"

namespace RTMFP {

namespace {

// One announcing flow and the mode it had when it announced.
class FlowState : public RTMFPUtil::Object {
 public:
  // Only an in-order flow is switched to held; any other mode is left alone. The flow is retained
  // so that it outlives its wait in the set.
  explicit FlowState(RecvFlow* flow) : m_flow(flow), m_savedMode(flow->deliveryMode()) {
    flow->retain();
    if (m_savedMode == RecvFlow::kInOrder) flow->setDeliveryMode(RecvFlow::kHeld);
  }
  ~FlowState() override {
    // The saved mode is put back only if the flow is still held, so a mode chosen during the wait
    // is not overwritten.
    if (m_flow->deliveryMode() == RecvFlow::kHeld) m_flow->setDeliveryMode(m_savedMode);
    m_flow->release();
  }

 private:
  RecvFlow* m_flow;
  int32_t m_savedMode;
};

class SyncSet : public RTMFPUtil::Object {
 public:
  explicit SyncSet(uint32_t count)
      : count(count), members(RTMFPUtil::retainObject, RTMFPUtil::releaseObject) {}

  uint32_t count;
  RTMFPUtil::List members;
};

}  // namespace

FlowSyncController::~FlowSyncController() { m_sets.removeAll(); }

bool FlowSyncController::synchronize(RecvFlow* flow, uint32_t syncIdLow, uint32_t syncIdHigh,
                                     uint32_t count) {
  if (!flow) return false;
  // A high half of 1 and a low half of 2 make the id 0x100000002.
  const uint64_t syncId = uint64_t(syncIdHigh) << 32 | syncIdLow;
  auto* set = static_cast<SyncSet*>(m_sets.objectForIndex(syncId));
  if (!set) {
    // The first announcement fixes how many are needed. The count passed by later ones for the
    // same id is ignored.
    set = new SyncSet(count);
    const bool stored = m_sets.setObjectForIndex(set, syncId);
    set->release();
    if (!stored) return false;
  }
  auto* state = new FlowState(flow);
  const bool added = set->members.append(state) > 0;
  // The list keeps its own reference, so this drops only the local one. If the append failed, it
  // is the last one, and the destructor gives the flow its mode back.
  state->release();
  if (!added) {
    set->members.removeAll();
    return false;
  }
  // Emptying the list destroys the states and so lets the held flows go on. The set must not be
  // touched once its index is removed. A count of 0 or 1 is complete with the first flow.
  if (uint32_t(set->members.count()) >= set->count) {
    set->members.removeAll();
    m_sets.removeObjectForIndex(syncId);
  }
  return true;
}

}  // namespace RTMFP
