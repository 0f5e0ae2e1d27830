// The join message, the first message on a neighbour's group control flow:
//
//   01  { VLU L, L bytes: VLU option type, value }...  [VLU 0]
//
// Option 0 is the group ID, 1 the proof (an HMAC-SHA-256, 32 bytes), 3 the
// target peer ID; other types are skipped; the options end at a zero length
// or with the message.
//
// Invariant: the reader never reads at or past the message's end; a length
// or type cut short makes the whole message invalid, and the values it
// answers point into the message's own bytes.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Data.h"

namespace RTMFP {

struct JoinMessage {
  static constexpr uint8_t kType = 0x01;
  enum Field : uint64_t { kGroupId = 0, kProof = 1, kTarget = 3 };

  struct Value {
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    bool present = false;
  };

  // The last value of each type is kept. False for a message that is not a
  // join or whose options are malformed, and for one without a group ID.
  bool read(const uint8_t* bytes, uint32_t length);
  // The message into the buffer (proof and target when not null); false
  // leaves the buffer as it was.
  static bool append(const RTMFPUtil::Data* groupId, const RTMFPUtil::Data* proof,
                     const RTMFPUtil::Data* target, RTMFPUtil::Data* buffer);

  Value groupId;
  Value proof;
  Value target;
};

}  // namespace RTMFP
