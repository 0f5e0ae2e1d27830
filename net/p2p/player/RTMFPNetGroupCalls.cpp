// The NetGroup operations as synchronous calls on the network thread.
#include "net/p2p/player/RTMFPNetGroupCalls.h"

#include <string>

#include "net/p2p/groups/api/PlumoGroup.h"
#include "net/p2p/groups/api/PlumoGroupManager.h"
#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/core/SwarmRequest.h"
#include "net/p2p/player/GroupspecInfo.h"
#include "net/p2p/player/RTMFPGroupTexts.h"
#include "net/p2p/player/RTMFPInterface.h"
#include "net/p2p/transport/util/MemoryHooks.h"

namespace net {

namespace {

// The RTMFP group under a handle (network thread), or null once the
// handle or its manager closed.
RTMFP::Group* coreGroupOf(RTMFP::PlumoGroup* group) {
  // The order of the tests matters, since each guards the call after it: the handle before it is
  // asked whether it is open, the manager before it is asked whether it closed. Callers look the
  // group up anew inside each network-thread call and don't keep the result, as no reference is
  // taken here.
  if (!group || !group->isOpen() || !group->manager() || group->manager()->isClosed()) return nullptr;
  return group->manager()->group();
}

// The 64 hexadecimal digits of a 32-byte group address.
std::string groupAddressText(const uint8_t (&address)[32]) {
  // The parameter is a reference to an array, so sizeof gives the full 32 bytes; a plain pointer
  // parameter would give the size of a pointer.
  const player::PlumoString text = hexTextOfBytes(address, sizeof address);
  // A null text becomes an empty string, because building a std::string from a null pointer is
  // undefined.
  return text.c_str() ? std::string(text.c_str(), text.length()) : std::string();
}

}  // namespace

// Needs both the running state and the connected flag. It reads the status on the calling thread,
// without a synchronous call.
bool RTMFPNetGroupCalls::isRunning() const {
  return m_rtmfp.status().state() == RtmfpInterfaceStatus::kRunning && m_rtmfp.status().connected();
}

RTMFP::PlumoGroup* RTMFPNetGroupCalls::join(std::string_view groupspec, void* userObject) {
  RTMFP::PlumoGroup* group = nullptr;
  // The lambda may capture locals by reference because the caller waits until it has run. When the
  // interface is not open the lambda doesn't run, so the result is null and no connect result is
  // reported from here.
  m_rtmfp.runOnNetworkThread([&] {
    if (RTMFP::PlumoGroupsController* controller = m_rtmfp.groupsController())
      group = controller->joinGroup(groupspec, userObject, m_rtmfp.netGroupAdapter());
    // Reported for failure as well as success, including when there is no groups controller, and
    // before join returns to its caller.
    m_rtmfp.groupEvents().connectResult(userObject, group != nullptr);
  });
  return group;
}

// Gives up the caller's reference, so the handle must not be used afterwards. Closing comes first
// because the release may drop the last reference.
void RTMFPNetGroupCalls::close(RTMFP::PlumoGroup* group) {
  if (!group) return;
  m_rtmfp.runOnNetworkThread([&] {
    group->close();
    group->release();
  });
}

// False stands for a null handle, an interface that is not open, or a post the group answered with
// 0.
bool RTMFPNetGroupCalls::post(RTMFP::PlumoGroup* group, std::span<const uint8_t> message) {
  bool posted = false;
  if (!group) return false;
  m_rtmfp.runOnNetworkThread(
      [&] { posted = group->post(message.data(), uint32_t(message.size()), false) != 0; });
  return posted;
}

std::optional<std::string> RTMFPNetGroupCalls::sendToNearest(RTMFP::PlumoGroup* group,
                                                             std::span<const uint8_t> message,
                                                             std::string_view address, std::string_view from,
                                                             std::string_view to) {
  if (!group) return std::nullopt;
  // The views need not end in a null character, while the group takes C strings, so owned copies
  // are made.
  const std::string target(address), low(from), high(to);
  std::optional<std::string> result;
  m_rtmfp.runOnNetworkThread([&] {
    const int32_t answer =
        group->sendToNearest(message.data(), uint32_t(message.size()), target.c_str(),
                             low.empty() ? nullptr : low.c_str(), high.empty() ? nullptr : high.c_str());
    // Once the group was asked, the caller gets a text even for a failed send; no value means a
    // null handle or an interface that was not open.
    result = std::string(rtmfpSendResultText(answer));
  });
  return result;
}

std::optional<std::string> RTMFPNetGroupCalls::sendToNeighbor(RTMFP::PlumoGroup* group,
                                                              std::span<const uint8_t> message,
                                                              std::string_view mode) {
  if (!group) return std::nullopt;
  const std::optional<int32_t> value = rtmfpGroupValue(kRTMFPRoutingModes, mode);
  // An unknown mode is answered here without reaching the network thread, so it gives "error" even
  // while the interface is not open. A null handle is tested earlier and gives no value whatever
  // the mode.
  if (!value) return std::string("error");
  std::optional<std::string> result;
  m_rtmfp.runOnNetworkThread([&] {
    result = std::string(
        rtmfpSendResultText(group->sendToNeighbor(message.data(), uint32_t(message.size()), *value)));
  });
  return result;
}

std::optional<std::string> RTMFPNetGroupCalls::receiveMode(RTMFP::PlumoGroup* group) {
  std::optional<std::string> mode;
  m_rtmfp.runOnNetworkThread([&] {
    // Only 0 reads as "exact"; any other value reads as "nearest". A closed handle leaves the
    // result without a value.
    if (RTMFP::Group* core = coreGroupOf(group)) mode = core->receiveMode() != 0 ? "nearest" : "exact";
  });
  return mode;
}

void RTMFPNetGroupCalls::setReceiveMode(RTMFP::PlumoGroup* group, std::string_view mode) {
  const std::optional<int32_t> value = rtmfpGroupValue(kRTMFPReceiveModes, mode);
  // An unknown text is ignored and the group keeps its mode.
  if (!value) return;
  m_rtmfp.runOnNetworkThread([&] {
    if (RTMFP::Group* core = coreGroupOf(group)) core->setReceiveMode(*value);
  });
}

double RTMFPNetGroupCalls::estimatedMemberCount(RTMFP::PlumoGroup* group) {
  double count = 0;
  m_rtmfp.runOnNetworkThread([&] {
    if (RTMFP::Group* core = coreGroupOf(group)) count = core->estimatedMemberCount();
  });
  return count;
}

double RTMFPNetGroupCalls::neighborCount(RTMFP::PlumoGroup* group) {
  double count = 0;
  m_rtmfp.runOnNetworkThread([&] {
    // Going through an unsigned 32-bit value keeps the script from seeing a negative count: -1
    // would read as 4294967295.
    if (RTMFP::Group* core = coreGroupOf(group)) count = double(uint32_t(core->neighborCount()));
  });
  return count;
}

std::string RTMFPNetGroupCalls::localCoverageFrom(RTMFP::PlumoGroup* group) {
  std::string text;
  m_rtmfp.runOnNetworkThread([&] {
    // Asks the handle itself and not the core group, so only null is ruled out here; the text
    // stays empty if nothing ran.
    if (group) text = group->localCoverageFrom();
  });
  return text;
}

std::string RTMFPNetGroupCalls::localCoverageTo(RTMFP::PlumoGroup* group) {
  std::string text;
  m_rtmfp.runOnNetworkThread([&] {
    if (group) text = group->localCoverageTo();
  });
  return text;
}

std::string RTMFPNetGroupCalls::replicationStrategy(RTMFP::PlumoGroup* group) {
  // This starting value is what the caller gets when the interface is not open or the handle has
  // closed, the same text as for a strategy missing from the table.
  std::string text = "error";
  m_rtmfp.runOnNetworkThread([&] {
    if (RTMFP::Group* core = coreGroupOf(group))
      text = std::string(rtmfpGroupText(kRTMFPReplicationStrategies, core->replicationStrategy(), "error"));
  });
  return text;
}

void RTMFPNetGroupCalls::setReplicationStrategy(RTMFP::PlumoGroup* group, std::string_view strategy) {
  const std::optional<int32_t> value = rtmfpGroupValue(kRTMFPReplicationStrategies, strategy);
  if (!value) return;
  m_rtmfp.runOnNetworkThread([&] {
    if (RTMFP::Group* core = coreGroupOf(group)) core->setReplicationStrategy(*value);
  });
}

void RTMFPNetGroupCalls::changeHaveObjects(RTMFP::PlumoGroup* group, uint64_t first, uint64_t last,
                                           bool add) {
  m_rtmfp.runOnNetworkThread([&] {
    // The range goes on as given; the order of first and last is not checked here.
    if (RTMFP::Group* core = coreGroupOf(group)) core->setHave(first, last, add);
  });
}

void RTMFPNetGroupCalls::changeWantObjects(RTMFP::PlumoGroup* group, uint64_t first, uint64_t last,
                                           bool add) {
  m_rtmfp.runOnNetworkThread([&] {
    if (RTMFP::Group* core = coreGroupOf(group)) core->setWant(first, last, add);
  });
}

void RTMFPNetGroupCalls::writeRequestedObject(RTMFP::PlumoGroup* group, int32_t requestId,
                                              std::span<const uint8_t> object) {
  m_rtmfp.runOnNetworkThread([&] {
    // The request is taken before the group is looked up, so its id is used up even if the group
    // has closed. The reference comes with it and is released below on either path. If request 7
    // is written and then denied, the denial finds null and does nothing.
    RTMFP::SwarmRequest* request = m_rtmfp.takeObjectRequest(requestId);
    if (!request) return;
    if (RTMFP::Group* core = coreGroupOf(group))
      core->writeRequest(request, object.data(), uint32_t(object.size()));
    request->release();
  });
}

void RTMFPNetGroupCalls::denyRequestedObject(RTMFP::PlumoGroup* group, int32_t requestId) {
  m_rtmfp.runOnNetworkThread([&] {
    // Follows the same ownership rule as writing: an unknown id ends here, and a taken request is
    // released whether or not the group could be told.
    RTMFP::SwarmRequest* request = m_rtmfp.takeObjectRequest(requestId);
    if (!request) return;
    if (RTMFP::Group* core = coreGroupOf(group)) core->denyRequest(request);
    request->release();
  });
}

bool RTMFPNetGroupCalls::addNeighbor(RTMFP::PlumoGroup* group, std::string_view peerId) {
  if (!group) return false;
  const std::string text(peerId);
  bool added = false;
  m_rtmfp.runOnNetworkThread(
      [&] { added = group->addNeighbor(text.c_str(), RTMFP::Group::kAddNeighbor) != 0; });
  return added;
}

bool RTMFPNetGroupCalls::addMemberHint(RTMFP::PlumoGroup* group, std::string_view peerId) {
  // The same operation, the peer only recorded as a member of the group.
  if (!group) return false;
  const std::string text(peerId);
  bool added = false;
  m_rtmfp.runOnNetworkThread([&] { added = group->addNeighbor(text.c_str(), RTMFP::Group::kAddHint) != 0; });
  return added;
}

void RTMFPNetGroupCalls::rates(RTMFP::PlumoGroup* group, double (&values)[8]) {
  // Cleared first so that the caller reads eight zeros when the call doesn't run or the group has
  // closed.
  for (double& value : values) value = 0;
  m_rtmfp.runOnNetworkThread([&] {
    if (RTMFP::Group* core = coreGroupOf(group)) core->statistics(values);
  });
}

// Needs no group, only the endpoint's crypto adapter: the peer ID text becomes identity bytes,
// these are hashed to a group address, and its 32 bytes are written as 64 hexadecimal digits. A
// failure at any step gives an empty text.
std::string RTMFPNetGroupCalls::groupAddressOfPeer(std::string_view peerId) {
  const std::string text(peerId);
  std::string address;
  m_rtmfp.runOnNetworkThread([&] {
    RTMFP::Instance* endpoint = m_rtmfp.endpoint();
    RTMFP::ICryptoAdapter* crypto = endpoint ? endpoint->cryptoAdapter() : nullptr;
    uint8_t* identity = nullptr;
    uint32_t length = 0;
    if (!crypto || !crypto->encodePeerIdText(text.c_str(), &identity, &length) || !identity) return;
    RTMFPUtil::UINT256 value;
    const bool hashed = crypto->hashToGroupAddress(identity, length, &value);
    // The identity buffer belongs to this call once it is filled in. Freeing it before the hash
    // result is tested covers both outcomes.
    rtmfpFree(identity);
    if (!hashed) return;
    uint8_t bytes[32];
    value.getBytes(bytes);
    address = groupAddressText(bytes);
  });
  return address;
}

}  // namespace net
