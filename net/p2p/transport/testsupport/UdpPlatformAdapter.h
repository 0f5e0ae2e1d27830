// A platform adapter over a real UDP socket on the loopback address, for
// tests that run endpoints over 127.0.0.1 or ::1: the monotonic millisecond
// clock, a queue of posted work, and `run`, which polls any number of
// adapters' sockets on the calling thread and drives their endpoints.
//
// Invariant: datagrams go only to loopback addresses (any other destination
// is refused), the socket is closed when the adapter goes, and everything
// runs on the thread that calls `run`.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <span>

#include "net/p2p/transport/IPlatformAdapter.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/testsupport/PostedWork.h"

namespace RTMFP::test {

class UdpPlatformAdapter : public IPlatformAdapter {
 public:
  static constexpr int32_t kInterfaceKind = 1;

  // A socket bound to an ephemeral port of 127.0.0.1 (or ::1 with ipv6);
  // `isOpen` says whether that worked.
  explicit UdpPlatformAdapter(bool ipv6 = false);
  ~UdpPlatformAdapter() override;
  UdpPlatformAdapter(const UdpPlatformAdapter&) = delete;
  UdpPlatformAdapter& operator=(const UdpPlatformAdapter&) = delete;

  bool isOpen() const { return m_socket >= 0; }
  const struct sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&m_address); }
  uint32_t addressLength() const { return m_addressLength; }
  void attach(Instance* instance);
  void detach();
  Instance* instance() const { return m_instance; }

  uint32_t getCurrentTime() override;
  void postWork(int32_t kind, RTMFPUtil::Object* item, void* context) override;
  void notifyWhenWritable(int32_t interfaceKind) override;
  bool sendDatagram(const uint8_t* bytes, uint32_t length, const struct sockaddr* address,
                    uint32_t addressLength, int32_t interfaceKind) override;
  void onShutdownComplete(int32_t kind, RTMFPUtil::Object* item) override;

  int32_t shutdownReports = 0;
  int32_t datagramsSent = 0;
  int32_t datagramsReceived = 0;

  // Drives the adapters' endpoints for about the given time, or until done
  // answers true (checked after every pass). False when a poll failed.
  template <typename Done>
  static bool run(std::span<UdpPlatformAdapter* const> adapters, uint32_t milliseconds, Done done) {
    if (adapters.empty()) return true;
    const uint32_t start = adapters[0]->getCurrentTime();
    while (!done()) {
      const uint32_t elapsed = adapters[0]->getCurrentTime() - start;
      if (elapsed >= milliseconds) return true;
      if (!pollOnce(adapters, milliseconds - elapsed)) return false;
    }
    return true;
  }
  static bool run(std::span<UdpPlatformAdapter* const> adapters, uint32_t milliseconds) {
    return run(adapters, milliseconds, [] { return false; });
  }

 private:
  static bool pollOnce(std::span<UdpPlatformAdapter* const> adapters, uint32_t maximumWait);
  void receive();

  int m_socket = -1;
  struct sockaddr_storage m_address {};
  uint32_t m_addressLength = 0;
  Instance* m_instance = nullptr;
  int32_t m_interfaceId = -1;
  bool m_writable = false;
  PostedWork m_work;
};

}  // namespace RTMFP::test
