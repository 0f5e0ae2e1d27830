// The multicast information of a stream as a NetStream reads it: nineteen
// 8-byte values in a fixed order (rates in bytes per second as doubles, the
// rest unsigned 64-bit counts), which the player hands to the script's
// NetStreamMulticastInfo under the property names below.
//
// Invariant: the layout is the nineteen values in order with no padding;
// `fillMulticastInfo` clears the record first, then fills the server values
// (12 to 15) only with a fill-in state and the IP multicast values (16 to
// 18) only with IP multicast statistics.
#pragma once

#include <cstdint>

namespace RTMFP {

class GroupFillinState;
class MulticastStream;
class NativeMulticastStats;

struct MulticastInfoRecord {
  double sendDataBytesPerSecond;
  double sendControlBytesPerSecond;
  double receiveDataBytesPerSecond;
  double receiveControlBytesPerSecond;
  uint64_t bytesPushedToPeers;
  uint64_t fragmentsPushedToPeers;
  uint64_t bytesRequestedByPeers;
  uint64_t fragmentsRequestedByPeers;
  uint64_t bytesPushedFromPeers;
  uint64_t fragmentsPushedFromPeers;
  uint64_t bytesRequestedFromPeers;
  uint64_t fragmentsRequestedFromPeers;
  double sendControlBytesPerSecondToServer;
  double receiveDataBytesPerSecondFromServer;
  uint64_t bytesReceivedFromServer;
  uint64_t fragmentsReceivedFromServer;
  double receiveDataBytesPerSecondFromIPMulticast;
  uint64_t bytesReceivedFromIPMulticast;
  uint64_t fragmentsReceivedFromIPMulticast;
};
static_assert(sizeof(MulticastInfoRecord) == 19 * 8);

// The stream's values at now, with its fill-in state and IP multicast
// statistics when it has them.
void fillMulticastInfo(const MulticastStream& stream, const GroupFillinState* fillin,
                       const NativeMulticastStats* native, uint32_t now, MulticastInfoRecord* out);

}  // namespace RTMFP
