// The network change detector and the device's address lists.
//
// The addresses come from getifaddrs (interfaces that are up, loopback
// excluded: the addresses other hosts can reach); changes arrive as netlink
// address notices (RTM_NEWADDR / RTM_DELADDR) on a socket that the main
// thread's loop watches through fd() and serves with service(). Invariant:
// the owner is told once per batch of notices, on the thread that serves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sockets/PlatformSocketAddress.h"

namespace net {

class PlatformPrimitiveSocketUDP;

// Where the device's addresses are read; a test gives its own list.
class InterfaceAddressSource {
 public:
  virtual ~InterfaceAddressSource() = default;
  // The text forms of the device's addresses of the family; false when the
  // list cannot be read.
  virtual bool addresses(int family, std::vector<std::string>& out) = 0;
};

class SystemInterfaceAddresses : public InterfaceAddressSource {
 public:
  bool addresses(int family, std::vector<std::string>& out) override;
};

// The player side of the detector.
class NetworkChangeListener {
 public:
  virtual ~NetworkChangeListener() = default;
  virtual void onNetworkAddressChange() = 0;
};

class NetworkDetector {
 public:
  explicit NetworkDetector(NetworkChangeListener& owner) : m_owner(owner) {}
  virtual ~NetworkDetector() = default;
  NetworkDetector(const NetworkDetector&) = delete;
  NetworkDetector& operator=(const NetworkDetector&) = delete;

  // Whether the address (null: none given) is one of this device's.
  virtual bool isLocalAddress(const PlatformSocketAddress* address) = 0;
  // Starts listening for address changes; 0 or an error code.
  virtual int start() = 0;
  NetworkChangeListener& owner() const { return m_owner; }

 private:
  NetworkChangeListener& m_owner;
};

class PlatformNetworkDetector : public NetworkDetector {
 public:
  // The placeholder address some links report before they have one.
  static constexpr const char* kPlaceholderIPv4 = "10.64.64.64";
  // The code of a failure that left no error number.
  static constexpr int kUnknownFailure = 1001;

  // A null source is the system's.
  explicit PlatformNetworkDetector(NetworkChangeListener& owner, InterfaceAddressSource* source = nullptr);
  ~PlatformNetworkDetector() override;

  bool isLocalAddress(const PlatformSocketAddress* address) override;
  int start() override;
  int countIPv4Addresses();

  // The notice socket for the loop to watch, -1 before start.
  int fd() const { return m_fd; }
  // Reads the pending notices; tells the owner once when an address
  // appeared or went. Whether it did.
  bool service();
  InterfaceAddressSource& addressSource() { return *m_source; }

 private:
  InterfaceAddressSource* m_source;
  int m_fd = -1;
};

// The device's addresses as records with the primitive's local port, IPv4
// first (family 2, 30 or 0 for both). False, with no records, when the
// primitive is not open or there is no address; entries that do not
// resolve stay empty records.
bool getLocalAddresses(InterfaceAddressSource& source, PlatformPrimitiveSocketUDP& socket, int family,
                       std::vector<PlatformSocketAddress>& records);

}  // namespace net
