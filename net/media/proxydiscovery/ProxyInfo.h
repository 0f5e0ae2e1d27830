// A proxy found on the local network by discovery (PPADClient.h): its host
// and port, the server's timestamp, wait and affinity, and the further
// name-value pairs of its description in the order they came. A plain
// value: the transport keeps its own copy of the one it connects through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace net {

struct ProxyUserData {
  std::string key;
  std::string value;
  bool operator==(const ProxyUserData&) const = default;
};

struct ProxyInfo {
  std::string host;
  int32_t port = 0;
  int32_t timestamp = 0;
  int32_t wait = 0;
  int32_t affinity = 0;
  std::vector<ProxyUserData> userData;
};

}  // namespace net
