// Test helper: the bounded wait of a test that meets another thread (a
// transfer, a worker, a server, a timer). The wait ends when its condition
// holds, never after a count of turns; its bound is time, and generous, so a
// loaded machine (two cores under a parallel ctest) only makes a test slower,
// while a broken one still ends.
//
// Invariant: the answer is the condition's value at the end of the wait, so
// a condition that came true on the last turn counts.
#pragma once

#include <chrono>
#include <thread>

namespace base::test {

inline constexpr std::chrono::milliseconds kWaitLimit{60000};

// Runs turn (one step of the test's main loop: a queue drain, a socket poll,
// a short sleep) until done holds or the limit has passed; whether it holds.
template <class Done, class Turn>
bool turnUntil(Done&& done, Turn&& turn, std::chrono::milliseconds limit = kWaitLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    turn();
  }
  return true;
}

// A wait with nothing to run meanwhile: the turns are short sleeps.
template <class Done>
bool waitUntil(Done&& done, std::chrono::milliseconds limit = kWaitLimit) {
  return turnUntil(
      done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, limit);
}

}  // namespace base::test
