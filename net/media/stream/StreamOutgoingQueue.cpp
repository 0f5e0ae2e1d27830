// The outgoing queue's drop rules, its figures, the buffer events and the
// two pulls of the chunk writer. Everything but the pulls runs on the
// player thread; the pulls run on the socket thread. The transport is woken
// and status delivered only after the lock is released.
#include "net/media/stream/StreamOutgoingQueue.h"

#include <algorithm>

#include "net/media/connection/NetConnection.h"
#include "net/media/stream/NetStream.h"
#include "net/media/transport/NetConnectionTransport.h"

namespace net {

namespace {

constexpr int kAudio = 0;
constexpr int kVideo = 1;

bool queuedKind(int kind) { return kind == kAudio || kind == kVideo; }

}  // namespace

StreamOutgoingQueue::StreamOutgoingQueue(NetConnection* connection, StreamTimeSource clock,
                                         const void* clockContext)
    : m_connection(connection), m_clock(clock), m_clockContext(clockContext), m_lastEventCheck(now()) {
  // Indexed by kind, so the order must match kAudio and kVideo.
  const TCChunkPullFunction pulls[2] = {&StreamOutgoingQueue::pullAudio, &StreamOutgoingQueue::pullVideo};
  for (int kind : {kAudio, kVideo}) {
    m_sources[kind] = new TCChunkStream;
    m_sources[kind]->pull = pulls[kind];
    // The sources call back with this raw pointer, so the queue must outlive every pull made
    // through them.
    m_sources[kind]->pullContext = this;
  }
  reset();
}

StreamOutgoingQueue::~StreamOutgoingQueue() {
  reset();
  if (!m_sourcesOwned) return;
  for (TCChunkStream* source : m_sources) delete source;
}

TCChunkStream* StreamOutgoingQueue::pullSource(int index) const {
  return queuedKind(index) ? m_sources[index] : nullptr;
}

// flush takes the lock again while it is held here, so the lock must allow re-entry by its holder.
// pull and pop depend on the same.
void StreamOutgoingQueue::reset() {
  RankedScope hold(m_lock);
  m_emptyTime = kNoTime;
  m_fullTime = kNoTime;
  // With the lists emptied, the next video accepted has to be a key frame, as inter frames would
  // refer to frames that are gone.
  m_dropUntilKeyFrame = true;
  for (int kind : {kAudio, kVideo}) flush(kind);
}

// Zero switches the queue off: push then deletes what it is given and pop returns null. Messages
// already queued stay until a flush or reset. Any other value is raised to the minimum if it is
// below it.
void StreamOutgoingQueue::setBufferTime(uint32_t milliseconds) {
  RankedScope hold(m_lock);
  m_bufferTime = milliseconds == 0 ? 0 : std::max(milliseconds, kMinimumBufferTime);
}

uint32_t StreamOutgoingQueue::bufferTime() {
  RankedScope hold(m_lock);
  return m_bufferTime;
}

bool StreamOutgoingQueue::isOn() {
  RankedScope hold(m_lock);
  return m_bufferTime != 0;
}

// Takes ownership in every case: the message is queued or deleted, so the caller must not touch it
// afterwards. Null is ignored.
void StreamOutgoingQueue::push(TCMessage* message) {
  if (!message) return;
  {
    RankedScope hold(m_lock);
    const int kind = TCMessage::mediaKind(message->type());
    if (m_bufferTime == 0 || m_targetStreamId == 0 || !queuedKind(kind)) {
      delete message;
      return;
    }
    // Measured before the new message is added. With a limit of 1000, a span above 2000 flushes
    // both lists, one from 1501 to 2000 flushes video only, and one from 1001 to 1500 just refuses
    // disposable video frames. Audio is given up last.
    const uint32_t buffered = bufferedTime();
    const uint32_t limit = m_bufferTime;
    bool overBuffer = false;
    if (buffered > 2 * limit) {
      flush(kAudio);
      flush(kVideo);
      // The flush broke the chain of inter frames, so video is refused until a key frame restarts
      // it. The message being pushed still passes through the tests below, so an audio message or
      // a key frame is queued even after a flush.
      m_dropUntilKeyFrame = true;
      m_fullTime = now();
    } else if (buffered > limit + limit / 2) {
      flush(kVideo);
      m_dropUntilKeyFrame = true;
      m_fullTime = now();
    } else if (buffered > limit) {
      m_fullTime = now();
      overBuffer = true;
    }
    if (kind == kVideo) {
      const uint8_t frame = videoFrameType(*message);
      // Other frames do not depend on a disposable one, so it can be dropped without having to
      // wait for a key frame.
      if (overBuffer && frame == kDisposableInterFrame) {
        delete message;
        message = nullptr;
      } else if (m_dropUntilKeyFrame) {
        if (frame == kKeyFrame) {
          m_dropUntilKeyFrame = false;
        } else {
          delete message;
          message = nullptr;
        }
      }
    }
    // Null here means that a drop rule above has already deleted the message.
    if (message) {
      List& list = m_lists[kind];
      message->next = nullptr;
      if (list.tail) {
        list.tail->next = message;
      } else {
        list.head = message;
      }
      list.tail = message;
    }
  }
  // The socket thread may be waiting for work.
  if (m_connection && m_connection->transport()) m_connection->transport()->wake();
}

TCMessage* StreamOutgoingQueue::pop(int kind) {
  RankedScope hold(m_lock);
  if (m_bufferTime == 0 || !queuedKind(kind)) return nullptr;
  List& list = m_lists[kind];
  TCMessage* message = list.head;
  if (!message) return nullptr;
  list.head = message->next;
  if (!list.head) list.tail = nullptr;
  message->next = nullptr;
  // A span of 0 means that both lists are empty, since even a single message counts as 1. Draining
  // audio while video remains therefore records no empty event. flush records none either.
  if (bufferedTime() == 0) m_emptyTime = now();
  return message;
}

void StreamOutgoingQueue::flush(int kind) {
  if (!queuedKind(kind)) return;
  RankedScope hold(m_lock);
  List& list = m_lists[kind];
  TCMessageQueue::deleteAll(&list.head);
  list.tail = nullptr;
}

// Takes no lock itself, so callers must hold it; bufferedTimeLocked is the entry for those that do
// not. Audio from 1000 to 1400 and video from 900 to 1300 give 500, the span across both lists.
uint32_t StreamOutgoingQueue::bufferedTime() const {
  bool any = false;
  uint32_t largestTail = 0;
  uint32_t smallestHead = kNoTime;
  for (const List& list : m_lists) {
    if (!list.head) continue;
    any = true;
    largestTail = std::max(largestTail, list.tail->timestamp());
    smallestHead = std::min(smallestHead, list.head->timestamp());
  }
  if (!any) return 0;
  // Keeps 0 reserved for an empty queue.
  if (largestTail == smallestHead) return 1;
  return largestTail - smallestHead;
}

uint32_t StreamOutgoingQueue::bufferedTimeLocked() {
  RankedScope hold(m_lock);
  return bufferedTime();
}

double StreamOutgoingQueue::queueDuration(int kind) {
  if (!queuedKind(kind)) return 0.0;
  RankedScope hold(m_lock);
  const List& list = m_lists[kind];
  if (!list.head) return 0.0;
  const uint32_t head = list.head->timestamp();
  const uint32_t tail = list.tail->timestamp();
  // As in bufferedTime, a list with no measurable span counts as 1 and not as empty.
  if (head == tail || head == kNoTime) return 1.0;
  return double(tail - head);
}

double StreamOutgoingQueue::queueBytes(int kind) {
  if (!queuedKind(kind)) return 0.0;
  RankedScope hold(m_lock);
  double bytes = 0;
  for (const TCMessage* message = m_lists[kind].head; message; message = message->next)
    bytes += double(message->length());
  return bytes;
}

void StreamOutgoingQueue::setTargetStream(uint32_t streamId) {
  {
    RankedScope hold(m_lock);
    m_targetStreamId = streamId;
  }
  // The stream list's lock ranks below the queue's: the search runs
  // outside it.
  NetStream* found = nullptr;
  if (m_connection) {
    m_connection->forEachStream([&](TransportStream& stream) {
      // The first stream with the id that is a NetStream wins. Without a match the target becomes
      // null, while the id set above stays.
      if (!found && stream.streamId() == streamId) found = dynamic_cast<NetStream*>(&stream);
    });
  }
  RankedScope hold(m_lock);
  m_targetStream = found;
}

uint32_t StreamOutgoingQueue::targetStreamId() {
  RankedScope hold(m_lock);
  return m_targetStreamId;
}

NetStream* StreamOutgoingQueue::targetStream() {
  RankedScope hold(m_lock);
  return m_targetStream;
}

void StreamOutgoingQueue::notifyBufferEvents(NetStream& owner) {
  const uint32_t current = now();
  uint32_t empty;
  uint32_t full;
  {
    RankedScope hold(m_lock);
    // Returning before the exchange keeps the recorded events for a later check. The unsigned
    // difference stays right when the clock wraps.
    if (current - m_lastEventCheck < kEventCheckInterval) return;
    m_lastEventCheck = current;
    // Read and cleared in one step under the lock, so an event is reported once. Only the latest
    // time of each kind is kept, so several fills between two checks give one notice.
    empty = std::exchange(m_emptyTime, kNoTime);
    full = std::exchange(m_fullTime, kNoTime);
  }
  auto report = [&owner](uint32_t time, const char* code) {
    if (time == kNoTime) return;
    owner.deliverStatus(StatusEvent{code, "status"});
  };
  // Both may have happened since the last check: the older goes first.
  if (empty < full) {
    report(empty, "NetStream.Buffer.Empty");
    report(full, "NetStream.Buffer.Full");
  } else {
    report(full, "NetStream.Buffer.Full");
    report(empty, "NetStream.Buffer.Empty");
  }
}

// Holding the lock across the test and the pop keeps the queue from being switched off or losing
// its target in between. The two outputs are written only when a message is returned, and they
// come from the message itself. The message is unlinked by then, so the queue will not delete it.
TCMessage* StreamOutgoingQueue::pull(int kind, uint32_t* streamId, uint32_t* timestamp) {
  RankedScope hold(m_lock);
  if (m_bufferTime == 0 || m_targetStreamId == 0) return nullptr;
  TCMessage* message = pop(kind);
  if (!message) return nullptr;
  *streamId = message->streamId();
  *timestamp = message->timestamp();
  return message;
}

// The context is the queue that the constructor stored in the source.
TCMessage* StreamOutgoingQueue::pullAudio(void* context, uint32_t, uint32_t* streamId, uint32_t* timestamp) {
  return static_cast<StreamOutgoingQueue*>(context)->pull(kAudio, streamId, timestamp);
}

TCMessage* StreamOutgoingQueue::pullVideo(void* context, uint32_t, uint32_t* streamId, uint32_t* timestamp) {
  return static_cast<StreamOutgoingQueue*>(context)->pull(kVideo, streamId, timestamp);
}

// Reads the time without clearing it, so a pending event is still reported by notifyBufferEvents.
uint32_t StreamOutgoingQueue::fullTime() {
  RankedScope hold(m_lock);
  return m_fullTime;
}

uint32_t StreamOutgoingQueue::emptyTime() {
  RankedScope hold(m_lock);
  return m_emptyTime;
}

bool StreamOutgoingQueue::dropsUntilKeyFrame() {
  RankedScope hold(m_lock);
  return m_dropUntilKeyFrame;
}

}  // namespace net
