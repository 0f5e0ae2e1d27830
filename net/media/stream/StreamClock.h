// The stream layer's millisecond time source and StreamClock, which turns
// wall time into stream time.
//
// Times are unsigned 32-bit milliseconds of CLOCK_MONOTONIC that wrap every
// 49.7 days; differences are taken in unsigned arithmetic, so a clock that
// runs across the wrap keeps counting. The clock's four words are -1 (all
// ones) while unset; the playback code starts and stops it through start
// and stop.
#pragma once

#include <cstdint>

#include "platform/threads/PlatformCriticalSection.h"

namespace net {

// Milliseconds of the monotonic clock, truncated to 32 bits; the argument
// is ignored (callers pass whatever the time belongs to).
uint32_t streamTimeMilliseconds(const void* context = nullptr);

// A time source: the stream binds its clock to its connection's; tests
// stand in a clock of their own.
using StreamTimeSource = uint32_t (*)(const void* context);

class StreamClock {
 public:
  static constexpr int32_t kUnset = -1;

  explicit StreamClock(StreamTimeSource source = streamTimeMilliseconds, const void* context = nullptr)
      : m_source(source), m_context(context) {}

  // Running: the stream time where it started plus the wall time since
  // (t is not used). Not running: the first t seen becomes both anchors,
  // so the first call returns t itself and later ones follow t.
  uint32_t position(uint32_t wallTime);
  void start(int32_t streamMs, int32_t wallMs);
  void stop();
  bool running();
  uint32_t now() const { return m_source(m_context); }

 private:
  platform::CriticalSection m_lock;
  StreamTimeSource m_source;
  const void* m_context;
  // Under m_lock.
  int32_t m_startStreamMs = kUnset;
  int32_t m_startWallMs = kUnset;
  int32_t m_firstA = kUnset;
  int32_t m_firstB = kUnset;
};

}  // namespace net
