// The native peer group: its place on the connection's list, its status
// deliveries, joining and closing, and the group operations on the
// connection's peer-to-peer interface.
#include "net/media/connection/NetGroup.h"

#include <algorithm>
#include <utility>

#include "net/p2p/groups/api/GroupSpecifier.h"
#include "net/p2p/transport/util/SHA256Context.h"
#include "player/util/TextHelpers.h"

namespace net {

namespace {

// One object, created on first use, serves every group that has no m_policy of its own, so state
// added to it would be shared between those groups.
PeerGroupPolicy& defaultPolicy() {
  static PeerGroupPolicy policy;  // stateless: every answer is the default
  return policy;
}

// The size test comes first so that an empty or one-character text is refused without reading past
// its end. "G:ab" and "g:ab" pass, "G" and "ab:" don't.
bool startsWithGroupMarker(std::string_view text) {
  return text.size() >= 2 && (text[0] == 'G' || text[0] == 'g') && text[1] == ':';
}

// The comparison is exact, so a name in another letter case is not found.
template <size_t N>
bool isOneOf(std::string_view text, const std::string_view (&texts)[N]) {
  return std::find(std::begin(texts), std::end(texts), text) != std::end(texts);
}

}  // namespace

// The callers in this class treat the result 1 as a restricted group and handle every other value
// alike.
int32_t PeerGroupPolicy::checkGroupSpecifier(std::string_view groupspec) {
  return RTMFP::checkGroupSpecifier(groupspec);
}

std::string sha256Hex(std::span<const uint8_t> bytes) {
  RTMFPUtil::SHA256Context context;
  uint8_t digest[RTMFPUtil::SHA256Context::kDigestSize] = {};
  context.update(bytes.data(), uint32_t(bytes.size()));
  context.finish(digest);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * sizeof digest);
  for (uint8_t byte : digest) {
    // High half first, so the byte 0x3A becomes "3a" and the 32-byte digest becomes 64 lowercase
    // characters.
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xF]);
  }
  return text;
}

NetGroup::NetGroup(CorePlayer* player, NetConnection* connection)
    : m_pNetConnection(connection), m_pCorePlayer(player) {}

NetGroup::~NetGroup() { detach(); }

// Without a script object the event is dropped, errors included. The connection pointer is tested
// only after the handler has run, because a handler may have detached the group. The forwarded
// copy carries code, level and description but neither the extra field nor this group as target.
void NetGroup::deliverStatus(const StatusEvent& event) {
  if (!m_pScriptObject) return;
  bool handled;
  {
    DeliveryScope delivering(*this);
    handled = m_pScriptObject->deliverStatus(event);
  }
  // An error no handler took reaches the connection's own "onStatus".
  if (!handled && m_pNetConnection && player::equalsIgnoreCase(std::string(event.level).c_str(), "error"))
    m_pNetConnection->sendStatus({event.code, event.level, event.description});
  // Must stay outside the DeliveryScope block: finishRequestedClose does nothing while
  // m_bInStatusDelivery is set.
  finishRequestedClose();
}

void NetGroup::finishRequestedClose() {
  if (!m_bCloseRequested || m_bInStatusDelivery) return;
  // Cleared before the notification, so that if the closing event comes back through
  // deliverStatus, the nested call finds no pending request and doesn't close again.
  m_bCloseRequested = false;
  notifyConnectClosed();
}

// The event goes out while m_groupHandle is still set, and also for a group that never got a
// handle. The interface is looked up after the send, so a connection lost meanwhile just skips
// leaveGroup. The handle is forgotten even when the interface no longer runs.
void NetGroup::notifyConnectClosed() {
  if (!m_pNetConnection) return;
  m_pNetConnection->sendStatus({"NetGroup.Connect.Closed", "status", {}, "group", this});
  PeerGroupInterface* peer = runningInterface();
  if (peer && m_groupHandle) peer->leaveGroup(m_groupHandle);
  m_groupHandle = nullptr;
}

// A second call returns at once, since the first one clears m_pNetConnection. That pointer has to
// last until the closing event is sent and the queued records are dropped.
void NetGroup::detach() {
  if (!m_pNetConnection) return;
  notifyConnectClosed();
  // No queued record reaches the group once it is gone.
  m_pNetConnection->forgetStatusTarget(this);
  m_pNetConnection = nullptr;
  if (GroupScriptObject* object = std::exchange(m_pScriptObject, nullptr)) object->clearNativeData();
}

// The script object is taken out before the delete, so the destructor's detach can't clear it too;
// its native data is cleared once the group is gone. The group must come from new, and the
// caller's pointer is invalid afterwards.
void NetGroup::removeFromConnection(NetGroup* group) {
  if (!group) return;
  if (NetConnection* connection = group->m_pNetConnection) connection->detachGroup(group);
  GroupScriptObject* object = std::exchange(group->m_pScriptObject, nullptr);
  delete group;
  if (object) object->clearNativeData();
}

// During a delivery the close is only noted, and deliverStatus carries it out when the handler
// returns. Several requests within one delivery collapse into one.
void NetGroup::close() {
  if (m_bInStatusDelivery) {
    m_bCloseRequested = true;
    return;
  }
  notifyConnectClosed();
}

// A missing groupspec, a missing connection or a policy that suppresses joins ends the call
// without any event. A text without the marker queues the Failed event and leaves the stored
// groupspec unchanged.
void NetGroup::join(const std::optional<std::string>& groupspec) {
  if (!groupspec || !m_pNetConnection) return;
  PeerGroupPolicy& policy = m_policy ? *m_policy : defaultPolicy();
  if (policy.joinsSuppressed()) return;
  if (!startsWithGroupMarker(*groupspec)) {
    m_pNetConnection->queueStatusEvent("NetGroup.Connect.Failed", "error", this);
    return;
  }
  // Stored before the policy is asked, so restricted and operationRefused judge this text even if
  // the join is then vetoed.
  m_groupspec.text = *groupspec;
  if (policy.checkGroupSpecifier(*groupspec) == 1) {
    const PeerGroupPolicy::Approval approval = policy.approveRestrictedGroup(*groupspec);
    // The two answers act separately: allowed decides whether the Rejected event is queued, vetoed
    // alone stops the join.
    if (!approval.allowed) m_pNetConnection->queueStatusEvent("NetGroup.Connect.Rejected", "error", this);
    if (approval.vetoed) return;
  }
  if (PeerGroupInterface* peer = runningInterface())
    m_groupHandle = peer->joinGroupFor(*groupspec, static_cast<StatusTarget*>(this));
}

bool NetGroup::restricted() {
  PeerGroupPolicy& policy = m_policy ? *m_policy : defaultPolicy();
  return policy.checkGroupSpecifier(m_groupspec.text) == 1;
}

// The policy is asked anew on each call, so the answer can change after the join. An unrestricted
// group is never refused.
bool NetGroup::operationRefused() {
  if (!restricted()) return false;
  PeerGroupPolicy& policy = m_policy ? *m_policy : defaultPolicy();
  return !policy.approveRestrictedGroup(m_groupspec.text).allowed;
}

PeerGroupInterface* NetGroup::runningInterface() const {
  PeerGroupInterface* peer = m_pNetConnection ? m_pNetConnection->peerGroupInterface() : nullptr;
  return peer && peer->isRunning() ? peer : nullptr;
}

// Guards the operations that need a handle: a non-null result means that m_groupHandle is set and
// the interface was running when asked.
PeerGroupInterface* NetGroup::joinedInterface() const { return m_groupHandle ? runningInterface() : nullptr; }

// The returned id is the message's own SHA-256 in hex, so equal messages get equal ids. No id is
// made when the group isn't joined or the interface refuses the post.
std::optional<std::string> NetGroup::post(std::span<const uint8_t> message) {
  PeerGroupInterface* peer = joinedInterface();
  if (!peer || !peer->post(m_groupHandle, message)) return std::nullopt;
  return sha256Hex(message);
}

std::string NetGroup::sendToNearest(std::span<const uint8_t> message, std::string_view groupAddress,
                                    std::string_view second, std::string_view third) {
  PeerGroupInterface* peer = joinedInterface();
  return peer ? peer->sendToNearest(m_groupHandle, message, groupAddress, second, third) : std::string();
}

// The join is tested before the mode, so an unjoined group gets an empty string even for an
// unknown mode; "error" means joined but with a mode outside the list.
std::string NetGroup::sendToNeighbor(std::span<const uint8_t> message, std::string_view sendMode) {
  PeerGroupInterface* peer = joinedInterface();
  if (!peer) return {};
  if (!isOneOf(sendMode, kPeerSendModes)) return "error";
  return peer->sendToNeighbor(m_groupHandle, message, sendMode);
}

std::string NetGroup::receiveMode() {
  PeerGroupInterface* peer = joinedInterface();
  return peer ? peer->receiveMode(m_groupHandle) : std::string();
}

void NetGroup::setReceiveMode(std::string_view mode) {
  if (PeerGroupInterface* peer = joinedInterface()) peer->setReceiveMode(m_groupHandle, mode);
}

double NetGroup::estimatedMemberCount() {
  PeerGroupInterface* peer = joinedInterface();
  return peer ? peer->estimatedMemberCount(m_groupHandle) : 0;
}

double NetGroup::neighborCount() {
  PeerGroupInterface* peer = joinedInterface();
  return peer ? peer->neighborCount(m_groupHandle) : 0;
}

std::string NetGroup::localCoverageFrom() {
  PeerGroupInterface* peer = joinedInterface();
  return peer ? peer->localCoverageFrom(m_groupHandle) : std::string();
}

std::string NetGroup::localCoverageTo() {
  PeerGroupInterface* peer = joinedInterface();
  return peer ? peer->localCoverageTo(m_groupHandle) : std::string();
}

// Needs a running interface but no handle, so it also works before a join.
std::string NetGroup::convertPeerIdToGroupAddress(std::string_view peerId) {
  PeerGroupInterface* peer = runningInterface();
  return peer ? peer->groupAddressOfPeer(peerId) : std::string();
}

PeerGroupRates NetGroup::rates() {
  PeerGroupInterface* peer = joinedInterface();
  return peer ? peer->rates(m_groupHandle) : PeerGroupRates{};
}

// "error" stands both for an unjoined group and for a strategy name outside the known list.
std::string NetGroup::replicationStrategy() {
  PeerGroupInterface* peer = joinedInterface();
  if (!peer) return "error";
  std::string strategy = peer->replicationStrategy(m_groupHandle);
  return isOneOf(strategy, kPeerReplicationStrategies) ? strategy : "error";
}

// An unknown name is ignored silently, as is any call before a join; the value isn't kept for a
// later one.
void NetGroup::setReplicationStrategy(std::string_view strategy) {
  if (!isOneOf(strategy, kPeerReplicationStrategies)) return;
  if (PeerGroupInterface* peer = joinedInterface()) peer->setReplicationStrategy(m_groupHandle, strategy);
}

void NetGroup::updateHaveBlocks(bool add, uint64_t first, uint64_t last) {
  if (PeerGroupInterface* peer = joinedInterface()) peer->updateHaveBlocks(m_groupHandle, add, first, last);
}

void NetGroup::updateWantBlocks(bool add, uint64_t first, uint64_t last) {
  if (PeerGroupInterface* peer = joinedInterface()) peer->updateWantBlocks(m_groupHandle, add, first, last);
}

void NetGroup::writeRequestedBlock(int32_t requestId, std::span<const uint8_t> object) {
  if (PeerGroupInterface* peer = joinedInterface())
    peer->writeRequestedBlock(m_groupHandle, requestId, object);
}

void NetGroup::denyRequestedBlock(int32_t requestId) {
  if (PeerGroupInterface* peer = joinedInterface()) peer->denyRequestedBlock(m_groupHandle, requestId);
}

// False covers both an unjoined group and a refusal by the interface.
bool NetGroup::addNeighbor(std::string_view peerId) {
  PeerGroupInterface* peer = joinedInterface();
  return peer && peer->addNeighbor(m_groupHandle, peerId);
}

bool NetGroup::addMemberHint(std::string_view peerId) {
  PeerGroupInterface* peer = joinedInterface();
  return peer && peer->addMemberHint(m_groupHandle, peerId);
}

}  // namespace net

namespace velmora {

NetGroupPlus* NetGroupPlus::create(CorePlayer* player, net::NetConnection* connection,
                                   ScriptGroup* scriptGroup) {
  if (!scriptGroup) return nullptr;
  return new NetGroupPlus(player, connection, scriptGroup);
}

// Detaching here, not just in the base destructor, lets the closing event still reach this class's
// deliverStatus while m_pScriptGroup is set. The base destructor's own detach then finds no
// connection and does nothing.
NetGroupPlus::~NetGroupPlus() {
  detach();
  if (ScriptGroup* group = std::exchange(m_pScriptGroup, nullptr)) group->groupGone();
}

// Unlike the base version, an error isn't passed on to the connection here.
void NetGroupPlus::deliverStatus(const net::StatusEvent& event) {
  if (!m_pScriptGroup) return;
  {
    DeliveryScope delivering(*this);
    m_pScriptGroup->dispatchGroupStatus(event);
  }
  finishRequestedClose();
}

}  // namespace velmora
