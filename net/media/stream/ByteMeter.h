// ByteMeter: counts the bytes of one kind of a stream's messages, in a ring
// of timed samples, for the statistics figures. The stream keeps seven
// (NetStream::Meter names them).
//
// The meter takes no lock: its guard (the stream's meter lock) is named at
// init and checked in debug builds on every operation. Sample times are
// unsigned 32-bit milliseconds; the window rate spans the earliest to the
// latest time of slots 0 to 63, compared as distances from the newest
// sample so the span stays right across the clock's wrap.
#pragma once

#include <cstdint>

#include "base/Check.h"
#include "platform/threads/PlatformCriticalSection.h"

namespace net {

class NetConnection;

class ByteMeter {
 public:
  static constexpr int kSlots = 128;
  // The slots the window rate reads (the statistics read all of them).
  static constexpr int kWindowSlots = 64;
  // Every this many samples a rate is sampled into the diagnostic average.
  static constexpr uint32_t kRateSampleInterval = 63;

  struct Slot {
    uint32_t time = 0;  // 0: empty
    double bytes = 0;
    uint16_t event = 0;
  };

  // Stores the owner and the lock its callers hold, then clears. With
  // sampleRates (the player's diagnostic rate log) the meter keeps the
  // average of sampled window rates that averageRate gives.
  void init(NetConnection* owner, const platform::PlatformCriticalSection* guard, bool sampleRates = false);
  void clear();
  // One sample into slot count mod 64.
  void addSample(uint32_t bytes, uint32_t time, uint8_t flag);
  // Bytes per second over slots 0 to 63; 0 until 64 samples were taken.
  double windowRate() const;
  // The sampled rates' average, else the window rate.
  uint32_t averageRate() const;
  double byteTotal() const;
  void addToTotal(double bytes);
  uint32_t count() const;
  uint8_t lastFlag() const;
  const Slot& slot(int index) const { return m_slots[index & (kSlots - 1)]; }
  NetConnection* owner() const { return m_owner; }

  // --- The statistics' samples, in slot count mod 128 (StreamStatistics.cpp) ---
  static constexpr uint16_t kPauseStart = 31;
  static constexpr uint16_t kPauseEnd = 32;
  // A data sample, and a pause mark (a pause start never lands in slot
  // 127: an empty sample goes there first).
  void addReceived(uint32_t bytes, uint8_t flag, uint32_t now);
  void markEvent(uint16_t event, uint32_t now);
  // Bytes per second of the samples at most 1,999 ms old, over a window
  // of at least one second.
  double recentRate(uint32_t now) const;
  // Bytes per second over all slots, paused time left out.
  double historyRate(uint32_t now) const;

 private:
  void checkGuard() const { PLUMO_DCHECK(!m_guard || m_guard->heldByCurrentThread()); }

  uint32_t m_header[2] = {};
  uint32_t m_count = 0;
  double m_byteTotal = 0;
  uint32_t m_rateSum = 0;
  uint32_t m_rateSamples = 0;
  Slot m_slots[kSlots];
  uint8_t m_lastFlag = 0;
  NetConnection* m_owner = nullptr;
  const platform::PlatformCriticalSection* m_guard = nullptr;
  bool m_sampleRates = false;
};

}  // namespace net
