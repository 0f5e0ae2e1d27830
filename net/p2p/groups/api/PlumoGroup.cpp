// The handle's operations, its settings, its play and publish streams, its
// timers and the forwarding operations of the fan-out.
#include "net/p2p/groups/api/PlumoGroup.h"

#include "net/p2p/groups/api/GroupAddressText.h"
#include "net/p2p/groups/api/PlumoGroupManager.h"
#include "net/p2p/groups/api/PlumoGroupsController.h"
#include "net/p2p/groups/multicast/SendCast.h"
#include "net/p2p/transport/util/MemoryHooks.h"

namespace RTMFP {

// Turns one user's calls into work on the manager's group and the manager's events into adapter
// calls, with m_flags deciding what may pass. Publishing and playing exclude each other, as
// starting either ends both first. A played name puts the handle in the manager's waiting set;
// takePlayStream and deliverStreamMessage then bring in a stream's messages, until the idle timer
// or losePlayStream makes the handle wait again. Permission bits are masked here, so a caller
// can't preset ready or stream changed. The manager is retained until the destructor, because
// nearly every operation goes through it.
PlumoGroup::PlumoGroup(PlumoGroupManager* manager, void* context, IPlumoGroupAdapter* adapter,
                       uint8_t permissions)
    : m_manager(manager),
      m_context(context),
      m_adapter(adapter),
      m_flags(uint8_t(kOpen | (permissions & (kPublishAllowed | kPostingAllowed | kRoutingEnabled |
                                              kObjectReplicationEnabled)))) {
  m_manager->retain();
}

PlumoGroup::~PlumoGroup() {
  // Both timers carry this handle as their user pointer, so they are cancelled before anything
  // else goes.
  cancelIdleTimer();
  cancelReadyTimer();
  RTMFPUtil::releaseObject(m_publishStream);
  RTMFPUtil::releaseObject(m_playStream);
  m_manager->release();
}

// --- Sends.

int32_t PlumoGroup::post(const uint8_t* bytes, uint32_t length, bool noRelay) {
  // Refusal is 0 here, meaning not filed; in SendResult, which the two routing sends use, 0 is
  // kSent.
  if (!isOpen() || !hasFlag(kPostingAllowed)) return 0;
  return m_manager->group()->postLocal(bytes, length, noRelay);
}

int32_t PlumoGroup::sendToNeighbor(const uint8_t* bytes, uint32_t length, int32_t mode) {
  if (!isOpen() || !hasFlag(kRoutingEnabled)) return kNotPermitted;
  return m_manager->group()->sendToNeighbor(mode, bytes, length, nullptr);
}

int32_t PlumoGroup::sendToNearest(const uint8_t* bytes, uint32_t length, const char* target, const char* from,
                                  const char* to) {
  RTMFPUtil::UINT256 address, rangeFrom, rangeTo;
  // The second test is true when exactly one range text is given.
  if (!parseGroupAddress(target, &address) || (from == nullptr) != (to == nullptr)) return kNotPermitted;
  if (from) {
    if (!parseGroupAddress(from, &rangeFrom) || !parseGroupAddress(to, &rangeTo)) return kNotPermitted;
  } else {
    // Without range texts the range runs from 0 to the largest 256-bit value, which is the whole
    // ring.
    rangeFrom.setZero();
    rangeTo.setMaximum();
  }
  if (!isOpen() || !hasFlag(kRoutingEnabled)) return kNotPermitted;
  return m_manager->group()->sendToNearest(address, rangeFrom, rangeTo, bytes, length, nullptr);
}

// --- Peers and addresses.

int32_t PlumoGroup::addNeighbor(const char* peerIdText, uint8_t mode) {
  if (!peerIdText) return 0;
  uint8_t* identity = nullptr;
  uint32_t length = 0;
  ICryptoAdapter* crypto = m_manager->group()->instance()->cryptoAdapter();
  if (!crypto->encodePeerIdText(peerIdText, &identity, &length) || !identity) return 0;
  // The manager turns the identity back into text before it returns, so the buffer can be freed
  // right after.
  const int32_t added = m_manager->addPeer(identity, length, mode);
  rtmfpFree(identity);
  return added;
}

int32_t PlumoGroup::convertPeerIDToGroupAddress(const char* peerIdText, uint8_t output[32]) const {
  if (!peerIdText || !output) return 0;
  uint8_t* identity = nullptr;
  uint32_t length = 0;
  ICryptoAdapter* crypto = m_manager->group()->instance()->cryptoAdapter();
  if (!crypto->encodePeerIdText(peerIdText, &identity, &length) || !identity) return 0;
  RTMFPUtil::UINT256 address;
  // The result is kept in a variable so that the identity is freed on success and on failure
  // alike.
  const bool hashed = crypto->hashToGroupAddress(identity, length, &address);
  rtmfpFree(identity);
  if (!hashed) return 0;
  address.getBytes(output);
  return 1;
}

const char* PlumoGroup::localCoverageFrom() const { return m_manager->coverageFrom().c_str(); }
const char* PlumoGroup::localCoverageTo() const { return m_manager->coverageTo().c_str(); }

// --- Publish and play.

int32_t PlumoGroup::publish(const char* name) {
  // Both stops come before the checks, so a call that then fails, for example with a null name,
  // still ends what was published or played.
  stopPublishing();
  play(nullptr);
  if (!isOpen() || !hasFlag(kPublishAllowed) || !name || m_manager->isClosed()) return 0;
  const RTMFPUtil::Data streamName(name, uint32_t(strlen(name)), RTMFPUtil::kDataRefer);
  IGroupStream* made = m_manager->group()->publishStream(&streamName);
  // The group may answer with a stream that is not a sending one; asSendCast then gives null and
  // publish answers 0.
  SendCast* stream = made ? static_cast<MulticastStream*>(made)->asSendCast() : nullptr;
  if (!stream) return 0;
  m_publishStream = static_cast<SendCast*>(stream->retain());
  stream->setIdleTimeout(kPublishIdleTimeout);
  stream->setKeepAlive(kPublishKeepAlive, true);
  // Settings made while there was no stream are only stored in the handle; they reach the stream
  // here, before it starts on the neighbours.
  applySettings(stream);
  stream->startOnNeighbors();
  return 1;
}

bool PlumoGroup::sendStreamMessage(const uint8_t* bytes, uint32_t length) {
  return m_publishStream && m_publishStream->write(bytes, length);
}

void PlumoGroup::stopPublishing() {
  SendCast* stream = m_publishStream;
  if (!stream) return;
  // Cleared before close(), so a call that comes back into the handle meanwhile finds no publish
  // stream.
  m_publishStream = nullptr;
  stream->close();
  stream->release();
}

void PlumoGroup::play(const char* name) {
  stopPublishing();
  cancelIdleTimer();
  dropPlayStream();
  // An empty name also keeps losePlayStream from putting the handle back in the waiting set.
  m_playName.clear();
  if (!isOpen() || !name || !m_manager->hasFlag(PlumoGroupManager::kMulticast)) return;
  m_playName = name;
  if (!m_manager->isClosed()) m_manager->addWaiting(this);
}

void PlumoGroup::dropPlayStream() {
  // After an idle timeout the handle waits while m_playStream is still set, so both the waiting
  // set and the stream's handle set have to be cleared.
  m_manager->removeWaiting(this);
  MulticastStream* stream = m_playStream;
  if (!stream) return;
  m_playStream = nullptr;
  // The next delivered message, from whichever stream, will be preceded by onGroupStreamReset.
  setFlag(kStreamChanged, true);
  if (auto* handles = static_cast<PlumoStreamHandleSet*>(stream->ownerToken())) {
    const int32_t index = handles->handles().indexOf(this);
    if (index > 0) handles->handles().removeAt(index);
  }
  stream->release();
}

void PlumoGroup::takePlayStream(MulticastStream* stream) {
  if (m_playStream != stream) {
    // Only a different stream counts as a change. One that falls idle and then resumes is still
    // m_playStream, so the player gets no reset.
    setFlag(kStreamChanged, true);
    stream->retain();
    RTMFPUtil::releaseObject(m_playStream);
    m_playStream = stream;
  }
  // The reverse of applySettings: the handle's values, including those set before the stream was
  // found, give way to the stream's own.
  m_pushNeighborLimit = stream->pushLimit();
  m_windowDuration = stream->windowDuration();
  m_relayMarginDuration = stream->relayMargin();
  m_availabilityUpdatePeriod = stream->availabilityPeriod();
  m_fetchPeriod = stream->fetchPeriod();
  m_availabilitySendToAll = stream->sendToAll();
}

bool PlumoGroup::deliverStreamMessage(const uint8_t* bytes, uint32_t length, uint64_t firstSequence,
                                      uint32_t fragmentCount) {
  if (!isOpen()) return false;
  RTMFPUtil::ReleasePool pool;
  // The adapter may close the handle inside either callback, which can drop the manager's
  // reference. The pool keeps the object alive for the isOpen checks that follow.
  pool.autorelease(retain());
  if (hasFlag(kStreamChanged)) {
    // Cleared before the callback, so that a change made during it, such as a new play, stays
    // marked for a later message.
    setFlag(kStreamChanged, false);
    m_adapter->onGroupStreamReset(this, m_context);
    if (!isOpen()) return false;
  }
  m_adapter->onGroupStreamData(this, m_context, bytes, length, firstSequence, fragmentCount);
  if (!isOpen()) return false;
  // Reached only while still open, so a handle closed in the callback is not left with a new idle
  // timer.
  restartIdleTimer();
  return true;
}

void PlumoGroup::losePlayStream() {
  cancelIdleTimer();
  MulticastStream* stream = m_playStream;
  // The field is emptied first and the reference given up last, through the local pointer.
  m_playStream = nullptr;
  setFlag(kStreamChanged, true);
  if (isOpen() && !m_playName.empty()) m_manager->addWaiting(this);
  RTMFPUtil::releaseObject(stream);
}

// --- Timers.

bool PlumoGroup::scheduleReady() {
  // One ready timer at a time: a second call while one is pending changes nothing and answers
  // false.
  if (m_readyTimer || !isOpen()) return false;
  m_readyTimer = m_manager->group()->instance()->setTimer(0, 0, onReadyTimer, this, true);
  return m_readyTimer != nullptr;
}

void PlumoGroup::onReadyTimer(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object* user) {
  auto* handle = static_cast<PlumoGroup*>(user);
  // Emptied first, so that cancelReadyTimer inside makeReady doesn't cancel the timer that is just
  // firing.
  handle->m_readyTimer = nullptr;
  handle->makeReady();
}

void PlumoGroup::makeReady() {
  if (!isOpen() || isReady()) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  // Set before the replay, so the handle already counts as ready while replayTo runs.
  setFlag(kReady, true);
  cancelReadyTimer();
  m_manager->replayTo(this);
}

void PlumoGroup::restartIdleTimer() {
  // With the default window of 8000 ms the timer fires after 8000 + 5000 = 13000 ms without a
  // message.
  const uint32_t delay = m_playStream ? m_playStream->windowDuration() + kIdleMargin : 0;
  // A timer that can be moved is reused; otherwise it is dropped and a new one set.
  if (m_idleTimer && m_idleTimer->reschedule(delay)) return;
  cancelIdleTimer();
  if (m_playStream && isOpen())
    m_idleTimer = m_manager->group()->instance()->setTimer(delay, 0, onIdleTimer, this, false);
}

void PlumoGroup::onIdleTimer(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object* user) {
  auto* handle = static_cast<PlumoGroup*>(user);
  // The timer has fired, so the field must not lead a later restart or cancel to it.
  handle->m_idleTimer = nullptr;
  if (!handle->isOpen() || !handle->m_playStream) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(handle->retain());
  // Moves the handle from the stream's set to the waiting set, never leaving it in both.
  // m_playStream stays, so that takePlayStream can recognise the same stream.
  if (auto* handles = static_cast<PlumoStreamHandleSet*>(handle->m_playStream->ownerToken())) {
    const int32_t index = handles->handles().indexOf(handle);
    if (index > 0) handles->handles().removeAt(index);
  }
  handle->m_manager->addWaiting(handle);
}

void PlumoGroup::cancelIdleTimer() {
  RTMFPUtil::CallbackTimer* timer = m_idleTimer;
  // Emptied before cancel(), so the handle no longer refers to the timer while it is being
  // cancelled.
  m_idleTimer = nullptr;
  if (timer) timer->cancel();
}

void PlumoGroup::cancelReadyTimer() {
  RTMFPUtil::CallbackTimer* timer = m_readyTimer;
  m_readyTimer = nullptr;
  if (timer) timer->cancel();
}

void PlumoGroup::close() {
  // Also ends the recursion when the manager closes its handles and each one calls back into
  // removeHandle.
  if (!isOpen()) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  // Cleared first: from here on the forwarding operations stay silent and play can't start waiting
  // again.
  setFlag(kOpen, false);
  stopPublishing();
  play(nullptr);
  setFlag(kReady, false);
  cancelReadyTimer();
  // Last, because this may drop the manager's reference to the handle and, for the last handle,
  // closes the manager.
  m_manager->removeHandle(this);
}

// --- Settings.

MulticastStream* PlumoGroup::settingsStream() const {
  // publish drops the play stream before it makes its own, so the publish stream comes first
  // without hiding a played one.
  return m_publishStream ? static_cast<MulticastStream*>(m_publishStream) : m_playStream;
}

void PlumoGroup::applySettings(MulticastStream* stream) const {
  if (!stream) return;
  stream->setPushLimit(m_pushNeighborLimit);
  stream->setWindowDuration(m_windowDuration);
  stream->setRelayMargin(m_relayMarginDuration);
  stream->setAvailabilityPeriod(m_availabilityUpdatePeriod);
  stream->setFetchPeriod(m_fetchPeriod);
  stream->setSendToAll(m_availabilitySendToAll);
}

void PlumoGroup::setMulticastPushNeighborLimit(uint32_t value) {
  // This setter and the five below store the value first. Without a stream it waits in the handle
  // until publish applies it.
  m_pushNeighborLimit = value;
  if (MulticastStream* stream = settingsStream()) stream->setPushLimit(value);
}

void PlumoGroup::setMulticastWindowDuration(uint32_t milliseconds) {
  m_windowDuration = milliseconds;
  // The idle timer reads the stream's window only when it restarts, so a timer already running
  // keeps its old delay until the next message.
  if (MulticastStream* stream = settingsStream()) stream->setWindowDuration(milliseconds);
}

void PlumoGroup::setMulticastRelayMarginDuration(uint32_t milliseconds) {
  m_relayMarginDuration = milliseconds;
  if (MulticastStream* stream = settingsStream()) stream->setRelayMargin(milliseconds);
}

void PlumoGroup::setMulticastAvailabilityUpdatePeriod(uint32_t milliseconds) {
  m_availabilityUpdatePeriod = milliseconds;
  if (MulticastStream* stream = settingsStream()) stream->setAvailabilityPeriod(milliseconds);
}

void PlumoGroup::setMulticastFetchPeriod(uint32_t milliseconds) {
  m_fetchPeriod = milliseconds;
  if (MulticastStream* stream = settingsStream()) stream->setFetchPeriod(milliseconds);
}

void PlumoGroup::setMulticastAvailabilitySendToAll(bool value) {
  m_availabilitySendToAll = value;
  if (MulticastStream* stream = settingsStream()) stream->setSendToAll(value);
}

// --- Forwarding operations.

void PlumoGroup::notifyNeighborConnected(const char* address, const char* peerId) {
  if (isOpen()) m_adapter->onNeighborConnected(this, m_context, address, peerId);
}

bool PlumoGroup::notifyNeighborDisconnected(const char* address, const char* peerId) {
  // False for a closed handle looks the same to the caller as false from the adapter.
  return isOpen() && m_adapter->onNeighborDisconnected(this, m_context, address, peerId);
}

void PlumoGroup::notifyLocalCoverageChanged() {
  if (isOpen()) m_adapter->onLocalCoverageChanged(this, m_context);
}

void PlumoGroup::notifyStreamPublished(const char* name) {
  if (isOpen()) m_adapter->onMulticastStreamPublished(this, m_context, name);
}

void PlumoGroup::notifyStreamUnpublished(const char* name) {
  if (isOpen()) m_adapter->onMulticastStreamUnpublished(this, m_context, name);
}

bool PlumoGroup::notifyPostingReceived(const uint8_t* bytes, uint32_t length) {
  return isOpen() && m_adapter->onPostingReceived(this, m_context, bytes, length);
}

void PlumoGroup::notifyRoutedMessage(const char* sender, bool fromLocal, const uint8_t* bytes,
                                     uint32_t length) {
  if (isOpen()) m_adapter->onRoutedMessageReceived(this, m_context, sender, fromLocal ? 1 : 0, bytes, length);
}

void PlumoGroup::notifyObjectFetchSent(uint64_t index) {
  if (isOpen()) m_adapter->onObjectFetchSent(this, m_context, index);
}

bool PlumoGroup::notifyObjectFetchFailed(uint64_t index) {
  return isOpen() && m_adapter->onObjectFetchFailed(this, m_context, index);
}

void PlumoGroup::notifyObjectRequested(uint64_t index, SwarmRequest* request) {
  // The request is only passed along; the handle keeps no reference to it.
  if (isOpen()) m_adapter->onObjectRequested(this, m_context, index, request);
}

void PlumoGroup::notifyObjectFetched(uint64_t index, const uint8_t* bytes, uint32_t length) {
  if (isOpen()) m_adapter->onObjectFetched(this, m_context, index, bytes, length);
}

}  // namespace RTMFP
