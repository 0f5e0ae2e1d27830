// StreamTime: one stream's clock and the time scripts read. The playback
// clock (StreamClock) runs on the stream's milliseconds; the stream time
// (seconds) follows the presented messages, the playback clock or the
// sound, by one rule kept here.
//
// Locks: the stream time is read and written under the stream lock, which
// is taken after the playback buffer's (never around it). The clock-from-
// video flag is read by the receive path and the sound thread's fill too.
#pragma once

#include <atomic>
#include <cstdint>

#include "net/media/stream/LockedField.h"
#include "net/media/stream/StreamClock.h"
#include "platform/threads/PlatformCriticalSection.h"

namespace net {

class NetStream;

class StreamTime {
 public:
  // The clock reads the stream's milliseconds (its nowMs), whatever
  // connection the stream has by then.
  explicit StreamTime(NetStream& stream);
  StreamTime(const StreamTime&) = delete;
  StreamTime& operator=(const StreamTime&) = delete;

  StreamClock& clock() { return m_clock; }
  // The stream time in seconds, under the stream lock.
  double seconds() { return readLocked(m_lock, m_seconds); }
  void setSeconds(double seconds) { writeLocked(m_lock, m_seconds, seconds); }
  // The stream time moves to a message's timestamp (of this type), except
  // while a paused stream that can seek in its buffer holds AVC video at
  // its head; it never goes back while a buffered play keeps the clock
  // off video. The sound output's position takes over once the stream
  // plays through one.
  void updateFromMessage(uint8_t type, uint32_t timestamp);
  // The stream time from the playback clock (kNoStreamTime: no value).
  void updateFromClock(uint32_t milliseconds);
  // The stream time from the stream's milliseconds and its time origin; a
  // shown frame counted when countShown.
  void updateTime(bool countShown);
  // Set while no sound drives the clock.
  bool clockFromVideo() const { return m_clockFromVideo; }
  void setClockFromVideo(bool fromVideo) { m_clockFromVideo = fromVideo; }

 private:
  // The stream time moves to seconds by the rule the clock and the
  // message updates share.
  void moveTo(double seconds);
  // A paused stream that can seek in its buffer holds AVC video at the
  // head of its queue: its time stays.
  bool pausedOnAvcHead();

  NetStream& m_stream;
  StreamClock m_clock;
  platform::CriticalSection m_lock;
  double m_seconds = 0;  // under m_lock
  // Written under the stream's lock by the receive path and under the
  // buffer's by the buffer's resets.
  std::atomic<bool> m_clockFromVideo{true};
};

}  // namespace net
