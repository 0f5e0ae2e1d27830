// The two words of a peer-to-peer interface that the main thread reads:
// the interface's state and whether its connection came up. The script
// classes' test of a running RTMFP connection reads them
// (binding/net/RtmfpConnectionState.h).
//
// Invariant: only the network thread writes them, so both are atomics and
// a reader takes no lock; the connected flag is set once, never cleared.
#pragma once

#include <atomic>
#include <cstdint>

namespace net {

class RtmfpInterfaceStatus {
 public:
  enum State : uint32_t { kMade = 0, kRunning = 1, kShuttingDown = 2, kClosed = 3 };

  uint32_t state() const { return m_state.load(std::memory_order_acquire); }
  bool connected() const { return m_connected.load(std::memory_order_acquire) != 0; }
  void setState(State state) { m_state.store(state, std::memory_order_release); }
  void markConnected() { m_connected.store(1, std::memory_order_release); }

 private:
  std::atomic<uint32_t> m_state{kMade};
  std::atomic<uint8_t> m_connected{0};
};

}  // namespace net
