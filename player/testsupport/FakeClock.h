// FakeClock: a millisecond clock that moves only when a test moves it, for
// code that asks a seam for the time.
//
// Invariant: the time never goes backwards.
#pragma once

#include <cstdint>

namespace playertest {

class FakeClock {
 public:
  explicit FakeClock(uint32_t start = 0) : m_now(start) {}
  uint32_t milliseconds() const { return m_now; }
  void advance(uint32_t ms) { m_now += ms; }

 private:
  uint32_t m_now;
};

}  // namespace playertest
