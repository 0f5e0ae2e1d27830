// One event of a peer-to-peer group for the player thread, as the group
// adapters copy it on the network thread: the status record's kind, its
// target (the user object the group was joined with, or the stream of an
// id) and the values of its information object.
//
// Invariant: the event owns everything it carries; nothing in it points
// into the group layer, whose buffers are gone once the adapter returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace net {

struct RTMFPGroupEvent {
  // The connection's status record kinds (net/media/connection's
  // StatusRecord): 0 to 9 the group and stream events, 10 a status of the
  // connection whose "group" field is the target.
  int32_t kind = 0;
  void* target = nullptr;  // the user object of the group
  uint32_t streamId = 0;   // kind 3: the stream
  std::string code;
  std::string level = "status";
  std::string name;
  std::string peer;
  std::string neighbor;
  uint64_t index = 0;
  int32_t requestId = 0;
  bool fromLocal = false;
  std::vector<uint8_t> bytes;
};

}  // namespace net
