// The group adapters' events, copied for the connection's status queue.
#include "net/p2p/player/RTMFPGroupEventQueue.h"

#include "net/p2p/player/RTMFPConnectionHost.h"

namespace net {

namespace {

// The status record kinds the events take (net/media/connection's
// StatusRecord::Kind).
enum GroupEventKind : int32_t {
  kIndexEvent = 0,
  kRequestEvent = 1,
  kObjectEvent = 2,
  kStreamResetEvent = 3,
  kPostingEvent = 4,
  kRoutedEvent = 5,
  // No event made here takes 6, so the values jump from 5 to 7.
  kStreamNameEvent = 7,
  kPlainEvent = 8,
  kNeighborEvent = 9,
  kConnectionEvent = 10,
};

}  // namespace

// Fills what the events share. The level keeps its default "status", and the remaining fields stay
// empty or zero until the caller sets them. The code is copied into a string, so the view may end
// with the call.
std::unique_ptr<RTMFPGroupEvent> RTMFPGroupEventQueue::make(int32_t kind, void* target,
                                                            std::string_view code) {
  auto event = std::make_unique<RTMFPGroupEvent>();
  event->kind = kind;
  event->target = target;
  event->code = code;
  return event;
}

void RTMFPGroupEventQueue::queue(std::unique_ptr<RTMFPGroupEvent> event) {
  // Without a host the event is simply destroyed with the parameter, so the callers need no check
  // of their own.
  if (m_host) m_host->queueGroupEvent(std::move(event));
}

void RTMFPGroupEventQueue::neighbor(void* target, std::string_view code, std::string_view address,
                                    std::string_view peerId) {
  if (!target) return;
  auto event = make(kNeighborEvent, target, code);
  event->neighbor = address;
  event->peer = peerId;
  queue(std::move(event));
}

void RTMFPGroupEventQueue::localCoverageChanged(void* target) {
  if (target) queue(make(kPlainEvent, target, "NetGroup.LocalCoverage.Notify"));
}

void RTMFPGroupEventQueue::streamName(void* target, std::string_view code, std::string_view name) {
  // Publish and unpublish notices both pass through here, so both are dropped, not held back,
  // while the events are off.
  if (!target || !m_eventsOn(m_owner)) return;
  auto event = make(kStreamNameEvent, target, code);
  event->name = name;
  queue(std::move(event));
}

void RTMFPGroupEventQueue::postingReceived(void* target, const uint8_t* bytes, uint32_t length) {
  if (!target) return;
  auto event = make(kPostingEvent, target, "NetGroup.Posting.Notify");
  // A null pointer leaves the bytes empty whatever the length says, and the event is still queued.
  if (bytes) event->bytes.assign(bytes, bytes + length);
  queue(std::move(event));
}

void RTMFPGroupEventQueue::routedMessageReceived(void* target, std::string_view sender, bool fromLocal,
                                                 const uint8_t* bytes, uint32_t length) {
  if (!target) return;
  auto event = make(kRoutedEvent, target, "NetGroup.SendTo.Notify");
  event->peer = sender;
  event->fromLocal = fromLocal;
  if (bytes) event->bytes.assign(bytes, bytes + length);
  queue(std::move(event));
}

// Shared by the fetch's sent and failed notices, which differ only in their code.
void RTMFPGroupEventQueue::indexed(void* target, std::string_view code, uint64_t index) {
  if (!target) return;
  auto event = make(kIndexEvent, target, code);
  event->index = index;
  queue(std::move(event));
}

void RTMFPGroupEventQueue::objectRequested(void* target, uint64_t index, int32_t requestId) {
  if (!target) return;
  auto event = make(kRequestEvent, target, "NetGroup.Replication.Request");
  event->index = index;
  event->requestId = requestId;
  queue(std::move(event));
}

void RTMFPGroupEventQueue::objectFetched(void* target, uint64_t index, const uint8_t* bytes,
                                         uint32_t length) {
  if (!target) return;
  auto event = make(kObjectEvent, target, "NetGroup.Replication.Fetch.Result");
  event->index = index;
  if (bytes) event->bytes.assign(bytes, bytes + length);
  queue(std::move(event));
}

void RTMFPGroupEventQueue::groupStreamReset(uint32_t streamId) {
  if (!m_eventsOn(m_owner)) return;
  // The stream id names the receiver here, so a null target is no reason to drop this event.
  auto event = make(kStreamResetEvent, nullptr, "NetStream.MulticastStream.Reset");
  event->streamId = streamId;
  queue(std::move(event));
}

// Unlike the group events above, the result is queued even for a null target and without asking
// whether events are on.
void RTMFPGroupEventQueue::connectResult(void* target, bool joined) {
  auto event =
      make(kConnectionEvent, target, joined ? "NetGroup.Connect.Success" : "NetGroup.Connect.Failed");
  // A failed join yields "NetGroup.Connect.Failed" with the level "error", the one place here that
  // departs from the default level.
  event->level = joined ? "status" : "error";
  queue(std::move(event));
}

}  // namespace net
