// A NetStream's group stream operations on the network thread.
#include "net/p2p/player/RTMFPGroupStreamCalls.h"

#include <cstring>
#include <string>

#include "net/p2p/groups/api/PlumoGroup.h"
#include "net/p2p/player/RTMFPInterface.h"
#include "net/p2p/player/RTMFPMulticastProperties.h"

namespace net {

namespace {

// Network thread: the stream's group stream, made on first use through
// the stream's data channel; null for a stream that has none.
RTMFP::PlumoGroup* groupStreamOf(RTMFPInterface& rtmfp, uint32_t streamId) {
  RTMFPStreamRecord* record = rtmfp.host()->streamRecordFor(streamId);
  // An id the host has no record for ends here, before any channel is opened for it.
  if (!record) return nullptr;
  RTMFP::SendFlow* flow = nullptr;
  RTMFP::PlumoGroup* group = nullptr;
  // The group starts as null, so a channel that opens without setting one also answers null.
  if (rtmfp.flows().openFlow(streamId, RTMFPFlowSet::kData, record, nullptr, &flow, &group) != 0)
    return nullptr;
  return group;
}

// substr limits the count itself: a 10-byte name passes whole, a 70-byte name keeps its first 64
// bytes. The copy also supplies the terminated text that play and publish take.
std::string cutName(std::string_view name) {
  return std::string(name.substr(0, RTMFPGroupStreamCalls::kMaxNameLength));
}

using GroupSetter = void (RTMFP::PlumoGroup::*)(uint32_t);
using GroupGetter = uint32_t (RTMFP::PlumoGroup::*)() const;
// The setter and getter of one property. The selector is the row number in the table below, so
// rows cannot be reordered without changing what a selector means.
struct PropertyAccess {
  GroupSetter set;
  GroupGetter get;
};
// Selectors 0 to 4; selector 5 is a flag of its own.
constexpr PropertyAccess kGroupStreamProperties[] = {
    {&RTMFP::PlumoGroup::setMulticastPushNeighborLimit, &RTMFP::PlumoGroup::multicastPushNeighborLimit},
    {&RTMFP::PlumoGroup::setMulticastWindowDuration, &RTMFP::PlumoGroup::multicastWindowDuration},
    {&RTMFP::PlumoGroup::setMulticastRelayMarginDuration, &RTMFP::PlumoGroup::multicastRelayMarginDuration},
    {&RTMFP::PlumoGroup::setMulticastAvailabilityUpdatePeriod,
     &RTMFP::PlumoGroup::multicastAvailabilityUpdatePeriod},
    {&RTMFP::PlumoGroup::setMulticastFetchPeriod, &RTMFP::PlumoGroup::multicastFetchPeriod},
};

void storeGroupStreamProperty(RTMFP::PlumoGroup& group, int32_t selector, double value) {
  const uint32_t stored = rtmfpMulticastStoredValue(selector, value);
  if (selector == kMulticastAvailabilitySendToAll) {
    group.setMulticastAvailabilitySendToAll(stored != 0);
    return;
  }
  // The table has rows 0 to 4 only, so a selector such as -1 or 6 must be dropped before it is
  // used as an index.
  if (selector < 0 || selector >= kMulticastAvailabilitySendToAll) return;
  (group.*kGroupStreamProperties[selector].set)(stored);
}

double readGroupStreamProperty(const RTMFP::PlumoGroup& group, int32_t selector) {
  if (selector == kMulticastAvailabilitySendToAll)
    return rtmfpMulticastScriptValue(selector, group.multicastAvailabilitySendToAll() ? 1 : 0);
  // The same bound as for storing; here an unknown selector reads as 0.
  if (selector < 0 || selector >= kMulticastAvailabilitySendToAll) return 0;
  return rtmfpMulticastScriptValue(selector, (group.*kGroupStreamProperties[selector].get)());
}

// A posted operation on the stream's group stream.
struct GroupStreamWork : RTMFPInterface::WorkRecord {
  // The record holds copies of the arguments, because the poster does not wait and its locals may
  // be gone when the work runs.
  RTMFPInterface* rtmfp = nullptr;
  uint32_t streamId = 0;
  int32_t selector = 0;
  double value = 0;
};

// Ownership passes on with the post: runRecord deletes the record once the function returns, so
// the functions given here must not delete it.
void postGroupStreamWork(RTMFPInterface& rtmfp, uint32_t streamId, int32_t selector, double value,
                         void (*run)(RTMFPInterface::WorkRecord*)) {
  auto* work = new GroupStreamWork;
  work->rtmfp = &rtmfp;
  work->streamId = streamId;
  work->selector = selector;
  work->value = value;
  rtmfp.postPlayerFunction(run, work);
}

}  // namespace

void RTMFPGroupStreamCalls::setMulticastProperty(uint32_t streamId, int32_t selector, double value) {
  // This has to stay without captures, since it is passed as a plain function pointer; what it
  // needs travels in the record.
  postGroupStreamWork(m_rtmfp, streamId, selector, value, [](RTMFPInterface::WorkRecord* record) {
    auto* work = static_cast<GroupStreamWork*>(record);
    if (RTMFP::PlumoGroup* group = groupStreamOf(*work->rtmfp, work->streamId))
      storeGroupStreamProperty(*group, work->selector, work->value);
  });
}

double RTMFPGroupStreamCalls::multicastProperty(uint32_t streamId, int32_t selector) {
  double value = 0;
  // Capturing locals by reference works because the caller is held until the work has run or been
  // taken back. If it never runs, the value stays 0.
  m_rtmfp.runOnNetworkThread([&] {
    if (RTMFP::PlumoGroup* group = groupStreamOf(m_rtmfp, streamId))
      value = readGroupStreamProperty(*group, selector);
  });
  return value;
}

bool RTMFPGroupStreamCalls::nameGroupStream(uint32_t streamId, std::string_view name) {
  const std::string cut = cutName(name);
  // Starts as true so that a call that never reaches the network thread also counts as refused.
  bool refused = true;
  m_rtmfp.runOnNetworkThread([&] {
    RTMFP::PlumoGroup* group = groupStreamOf(m_rtmfp, streamId);
    if (!group) return;
    // An empty name becomes null, the same argument stopPlaying passes, and is not reported as
    // refused.
    group->play(cut.empty() ? nullptr : cut.c_str());
    refused = false;
  });
  return refused;
}

bool RTMFPGroupStreamCalls::openMulticastStream(uint32_t streamId, std::string_view name) {
  const std::string cut = cutName(name);
  bool refused = true;
  m_rtmfp.runOnNetworkThread([&] {
    RTMFP::PlumoGroup* group = groupStreamOf(m_rtmfp, streamId);
    // Here an empty name goes through as an empty text, not as null; an answer of 0 from publish
    // means refused.
    refused = !group || group->publish(cut.c_str()) == 0;
  });
  return refused;
}

void RTMFPGroupStreamCalls::stopPlaying(uint32_t streamId) {
  m_rtmfp.runOnNetworkThread([&] {
    // The lookup is the one that makes a group stream on first use, so even a stop can create it.
    if (RTMFP::PlumoGroup* group = groupStreamOf(m_rtmfp, streamId)) group->play(nullptr);
  });
}

void RTMFPGroupStreamCalls::stopPublishing(uint32_t streamId) {
  m_rtmfp.runOnNetworkThread([&] {
    if (RTMFP::PlumoGroup* group = groupStreamOf(m_rtmfp, streamId)) group->stopPublishing();
  });
}

bool RTMFPGroupStreamCalls::multicastStatistics(uint32_t streamId, RTMFP::MulticastInfoRecord& out) {
  bool filled = false;
  m_rtmfp.runOnNetworkThread([&] {
    // The caller's record is filled directly on the network thread while the caller waits.
    if (RTMFP::PlumoGroup* group = groupStreamOf(m_rtmfp, streamId)) filled = group->multicastInfo(&out) != 0;
  });
  return filled;
}

void RTMFPGroupStreamCalls::destroyGroupStream(uint32_t streamId) {
  postGroupStreamWork(m_rtmfp, streamId, 0, 0, [](RTMFPInterface::WorkRecord* record) {
    auto* work = static_cast<GroupStreamWork*>(record);
    // Looks up the stream itself instead of calling groupStreamOf, which could make a group stream
    // just to close it.
    if (RTMFPStreamRecord* stream = work->rtmfp->host()->findStream(work->streamId))
      RTMFPFlowSet::closeGroupStream(stream);
  });
}

}  // namespace net
