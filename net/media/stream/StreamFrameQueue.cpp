// The frame queue's lists: push by type, the due test with its dropping of
// superseded disposable frames, and the duration and size figures.
#include "net/media/stream/StreamFrameQueue.h"

#include "base/Check.h"
#include "net/media/stream/MessageLists.h"
#include "net/media/stream/StreamPlaybackBuffer.h"

namespace net {

namespace {

// The indexes name the two lists that push fills. takeDue also compares against the video index,
// because only video frames may be skipped for a later one.
constexpr int kVideoList = 1;
constexpr int kDataList = 2;

bool isDataType(uint8_t type) {
  return type == kMessageDataAmf0 || type == kMessageDataAmf3 || type == kMessageDataFlagged;
}

// A disposable inter frame: frame type 3 in the first byte's high nibble.
bool validList(int kind) { return kind >= 0 && kind < StreamFrameQueue::kLists; }

}  // namespace

StreamFrameQueue::~StreamFrameQueue() {
  // clear asserts that the calling thread holds the lock, so even the destructor has to take it.
  platform::CriticalSectionScope hold(m_lock);
  clear();
}

// The type picks the list and the message goes to its tail, so each list keeps arrival order.
// Nothing is sorted by timestamp, and the due test and the duration figures rely on that order.
void StreamFrameQueue::push(TCMessage* message) {
  const int list = isDataType(message->type()) ? kDataList : kVideoList;
  message->next = nullptr;
  platform::CriticalSectionScope hold(m_lock);
  if (m_tail[list]) {
    m_tail[list]->next = message;
  } else {
    m_head[list] = message;
  }
  m_tail[list] = message;
}

// With disposable frames at 10 and 20 and a key frame at 30, time 25 returns the frame at 20 and
// deletes the one at 10. Time 30 returns the key frame and deletes both others.
TCMessage* StreamFrameQueue::takeDue(int kind, uint32_t time) {
  if (!validList(kind)) return nullptr;
  TCMessage* superseded = nullptr;
  TCMessage* taken = nullptr;
  {
    platform::CriticalSectionScope hold(m_lock);
    while (TCMessage* head = m_head[kind]) {
      if (head->timestamp() > time) break;
      // Another due frame follows the one in hand, so the earlier one is superseded. It is only
      // chained here and is deleted after the lock is left, which keeps the locked section short.
      if (taken) {
        taken->next = superseded;
        superseded = taken;
      }
      m_head[kind] = head->next;
      if (!head->next) m_tail[kind] = nullptr;
      head->next = nullptr;
      taken = head;
      // A data message ends the loop at once, so data is handed out one by one and never skipped.
      // A video frame that is not disposable ends it too, since later frames may depend on it.
      if (kind != kVideoList || !isDisposableFrame(*head)) break;
    }
  }
  TCMessageQueue::deleteAll(&superseded);
  return taken;
}

uint32_t StreamFrameQueue::headTimestamp(int kind) {
  if (!validList(kind)) return 0xFFFFFFFF;
  platform::CriticalSectionScope hold(m_lock);
  return m_head[kind] ? m_head[kind]->timestamp() : 0xFFFFFFFF;
}

TCMessage* StreamFrameQueue::takeHead(int kind) {
  if (!validList(kind)) return nullptr;
  platform::CriticalSectionScope hold(m_lock);
  TCMessage* head = m_head[kind];
  if (!head) return nullptr;
  m_head[kind] = head->next;
  // push looks at the tail to decide whether a list is empty, so taking the last message must
  // clear the tail as well.
  if (!head->next) m_tail[kind] = nullptr;
  head->next = nullptr;
  return head;
}

// The lock is left on return, so the pointer holds only until the message is taken or cleared.
const TCMessage* StreamFrameQueue::messageAt(int kind, int32_t index) {
  if (!validList(kind) || index < 0) return nullptr;
  platform::CriticalSectionScope hold(m_lock);
  const TCMessage* message = m_head[kind];
  for (int32_t i = 0; message && i < index; ++i) message = message->next;
  return message;
}

double StreamFrameQueue::queueDuration(int kind) {
  if (!validList(kind)) return 0;
  platform::CriticalSectionScope hold(m_lock);
  const TCMessage* head = m_head[kind];
  if (!head) return 0;
  const uint32_t start = head->timestamp();
  const uint32_t end = m_tail[kind]->timestamp();
  // A single message is its own head and tail and counts as 1, which lets callers tell it from an
  // empty list's 0.
  if (start == end || start == 0xFFFFFFFF) return 1.0;
  return double(end - start);
}

double StreamFrameQueue::queueBytes(int kind) {
  if (!validList(kind)) return 0;
  platform::CriticalSectionScope hold(m_lock);
  return bytesOfList(m_head[kind]);
}

uint32_t StreamFrameQueue::bufferedTime() {
  platform::CriticalSectionScope hold(m_lock);
  return spanOfLists(m_head, m_tail, kLists, false);
}

int32_t StreamFrameQueue::frameCount() {
  platform::CriticalSectionScope hold(m_lock);
  int32_t changes = 0;
  // Neighbours are compared, so timestamps 0, 0, 40, 80 give 2. An empty list and a single message
  // both give 0.
  for (const TCMessage* message = m_head[kVideoList]; message && message->next; message = message->next)
    if (message->next->timestamp() != message->timestamp()) ++changes;
  return changes;
}

void StreamFrameQueue::clear() {
  PLUMO_DCHECK(m_lock.heldByCurrentThread());
  for (int list = 0; list < kLists; ++list) {
    TCMessageQueue::deleteAll(&m_head[list]);
    // A stale tail would make the next push link its message onto a deleted one.
    m_tail[list] = nullptr;
  }
}

}  // namespace net
