// StreamFrameQueue: the received video and data messages of a stream that
// plays without a buffer time, held until they are due. While its active
// flag is set the video pass and the decoding thread read it instead of
// the playback buffer (NetStream::lockMediaQueues picks the lock).
//
// Four lists by index, linked through TCMessage::next: push fills list 2
// with data messages (types 18, 15, 0x32) and list 1 with every other
// message; lists 0 and 3 stay empty. The queue owns what it holds. Every
// operation takes the queue's lock, except clear, whose callers hold it.
#pragma once

#include <cstdint>

#include "media/messages/TCMessage.h"
#include "net/media/stream/LockedField.h"
#include "platform/threads/PlatformCriticalSection.h"

namespace net {

class StreamFrameQueue {
 public:
  static constexpr int kLists = 4;

  StreamFrameQueue() = default;
  ~StreamFrameQueue();
  StreamFrameQueue(const StreamFrameQueue&) = delete;
  StreamFrameQueue& operator=(const StreamFrameQueue&) = delete;

  platform::CriticalSection& lock() { return m_lock; }
  bool active() { return readLocked(m_lock, m_active); }
  void setActive(bool active) { writeLocked(m_lock, m_active, active); }

  // Ownership passes.
  void push(TCMessage* message);
  // The head of the list when it is due at time (null otherwise); the
  // caller owns it. For video (1), due disposable inter frames that a
  // later due frame supersedes are deleted on the way: the first due frame
  // that is not disposable, or the last due one, is returned.
  TCMessage* takeDue(int kind, uint32_t time);
  // The head of a list whatever its time (the caller owns it), or null.
  TCMessage* takeHead(int kind);
  // The n-th message of a list (still the queue's), null past the end.
  const TCMessage* messageAt(int kind, int32_t index);
  // Tail minus head timestamp; 1 when equal or the head has no time; 0
  // when empty.
  double queueDuration(int kind);
  // The head's timestamp, 0xFFFFFFFF when the list is empty.
  uint32_t headTimestamp(int kind);
  double queueBytes(int kind);
  // Largest tail minus smallest head over all lists: 0 empty, 1 equal.
  uint32_t bufferedTime();
  // Timestamp changes along the video list.
  int32_t frameCount();
  // Deletes everything queued; the caller holds the lock.
  void clear();

 private:
  platform::CriticalSection m_lock;
  // Under m_lock.
  TCMessage* m_head[kLists] = {};
  TCMessage* m_tail[kLists] = {};
  bool m_active = false;
};

}  // namespace net
