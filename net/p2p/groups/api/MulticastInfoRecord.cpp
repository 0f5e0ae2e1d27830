// Filling a stream's multicast information record.
#include "net/p2p/groups/api/MulticastInfoRecord.h"

#include <iterator>

#include "net/p2p/groups/api/GroupFillinState.h"
#include "net/p2p/groups/api/NativeMulticastStats.h"
#include "net/p2p/groups/multicast/MulticastStream.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"

namespace RTMFP {

namespace {

// The record's fields of the stream's counters, in the counters' order.
constexpr uint64_t MulticastInfoRecord::*kCounterFields[] = {
    &MulticastInfoRecord::bytesPushedToPeers,      &MulticastInfoRecord::fragmentsPushedToPeers,
    &MulticastInfoRecord::bytesRequestedByPeers,   &MulticastInfoRecord::fragmentsRequestedByPeers,
    &MulticastInfoRecord::bytesPushedFromPeers,    &MulticastInfoRecord::fragmentsPushedFromPeers,
    &MulticastInfoRecord::bytesRequestedFromPeers, &MulticastInfoRecord::fragmentsRequestedFromPeers,
};
// fillMulticastInfo indexes this table by counter number, so a counter added to the stream without
// a field here stops the build. The check covers the number of entries, not their order.
static_assert(std::size(kCounterFields) == MulticastStream::kCounterCount);

}  // namespace

void fillMulticastInfo(const MulticastStream& stream, const GroupFillinState* fillin,
                       const NativeMulticastStats* native, uint32_t now, MulticastInfoRecord* out) {
  *out = MulticastInfoRecord{};
  // These rates are starting values: the server and IP multicast parts below are added on top. A
  // data receive rate of 2000 here, 500 from the server and 300 from IP multicast ends as 2800.
  // The data send rate gets no addition.
  out->sendDataBytesPerSecond = stream.rateSum(kMulticastDataSend);
  out->sendControlBytesPerSecond = stream.rateSum(kMulticastControlSend);
  out->receiveDataBytesPerSecond = stream.rateSum(kMulticastDataReceive);
  out->receiveControlBytesPerSecond = stream.rateSum(kMulticastControlReceive);
  for (int32_t counter = 0; counter < MulticastStream::kCounterCount; ++counter)
    out->*kCounterFields[counter] = stream.counter(MulticastStream::Counter(counter));
  if (fillin) {
    const SendFlow* sendFlow = fillin->sendFlow();
    // A fill-in state may lack either flow; a missing one counts as 0.0, so the sums below still
    // hold.
    out->sendControlBytesPerSecondToServer = sendFlow ? sendFlow->currentRate() : 0.0;
    out->receiveDataBytesPerSecondFromServer =
        fillin->receiveFlow() ? fillin->receiveFlow()->currentRate() : 0.0;
    out->bytesReceivedFromServer = fillin->fillinBytes();
    out->fragmentsReceivedFromServer = fillin->fillinFragments();
    // This adds to the stream's own rate, so it must run once and after both values have been set.
    out->sendControlBytesPerSecond += out->sendControlBytesPerSecondToServer;
    out->receiveDataBytesPerSecond += out->receiveDataBytesPerSecondFromServer;
  }
  if (native) {
    // This rate is asked for at the caller's time, the one use of now in this function.
    out->receiveDataBytesPerSecondFromIPMulticast = native->rate(now);
    out->bytesReceivedFromIPMulticast = native->bytes();
    out->fragmentsReceivedFromIPMulticast = native->datagrams();
    out->receiveDataBytesPerSecond += out->receiveDataBytesPerSecondFromIPMulticast;
  }
}

}  // namespace RTMFP
