// One multicast stream's view of one group neighbour: the control and
// fragment flows both ways, what the neighbour holds (its last availability
// message), the push partitions it asked of us and those we asked of it. It
// encodes and decodes the four control messages (availability, push request,
// low mark, fetch request) and the fragment message; the stream decides when
// they are sent.
//
// Invariant: every number and length read from the neighbour is checked
// before anything is stored: an availability message names at most
// `kAvailabilitySpan` numbers below its highest, a push request at most
// `kMaxPartitionBytes` bytes of bits; a malformed message changes nothing.
// The stream and the group neighbour are retained; `close` (once) closes the
// flows and takes the neighbour out of the stream. The transport operations
// are virtual so that tests can carry the messages themselves.
#pragma once

#include <cstdint>

#include "net/p2p/groups/core/GroupFlowKinds.h"
#include "net/p2p/transport/util/BitVector.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/IndexSet.h"

namespace RTMFP {

class MulticastData;
class MulticastStream;
class Neighbor;
class RecvFlow;
class SendFlow;

// The four flows of a multicast neighbour whose byte rates the stream sums.
enum MulticastFlowRate : int32_t {
  kMulticastDataSend = 0,
  kMulticastControlSend,
  kMulticastDataReceive,
  kMulticastControlReceive,
  kMulticastFlowRateCount,
};

class MulticastNeighbor : public RTMFPUtil::Object, public IGroupFlowOwner {
 public:
  enum ControlMessage : uint8_t {
    kAnnouncement = 0x21,
    kAvailability = 0x22,
    kPushRequest = 0x23,
    kLowMark = 0x2a,
    kFetchRequest = 0x2b,
  };
  enum FragmentFlag : uint8_t {
    kFragmentEnd = 0x01,
    kFragmentKeepAlive = 0x02,
    kFragmentMore = 0x10,
    kFragmentFirst = 0x20,
  };
  static constexpr uint32_t kNoControlRtt = 131072;
  static constexpr uint32_t kAvailabilitySpan = 8192;
  static constexpr uint32_t kRequestPartitions = 8;
  // The longest push request read: 64 bytes, 512 partitions.
  static constexpr uint32_t kMaxPartitionBytes = 64;
  static constexpr uint32_t kFlowBuffer = 65536;
  static constexpr uint32_t kDataReceiveBuffer = 130048;
  static constexpr uint32_t kFragmentQueueLifetime = 1000;

  // A decoded fragment message; the payload points into the message.
  struct Fragment {
    uint8_t flags = 0;
    uint64_t index = 0;
    uint32_t remaining = 0;
    const uint8_t* payload = nullptr;
    uint32_t length = 0;
  };

  MulticastNeighbor(MulticastStream* stream, Neighbor* groupNeighbor);
  ~MulticastNeighbor() override;

  MulticastStream* stream() const { return m_stream; }
  Neighbor* groupNeighbor() const { return m_groupNeighbor; }
  bool isClosed() const { return m_closed; }
  const RTMFPUtil::IndexSet& available() const { return m_available; }
  uint64_t lowMark() const { return m_lowMark; }
  uint64_t advertisedVersion() const { return m_advertisedVersion; }
  const RTMFPUtil::BitVector& wantedPartitions() const { return m_wanted; }
  const RTMFPUtil::BitVector& askedPartitions() const { return m_asked; }
  // The neighbour's wanted partitions become none (a publisher ignoring a
  // neighbour that is ahead of it).
  void clearWantedPartitions() { m_wanted.setBitCount(0); }

  // --- The codec (also what the tests and the fuzzer read).
  // The availability of the set to a neighbour with the low mark.
  static bool encodeAvailability(const RTMFPUtil::IndexSet& have, uint64_t lowMark, RTMFPUtil::Data* message);
  // The numbers an availability message names (after its type byte); false
  // for a malformed one. Bits that would name numbers below 1 are not read,
  // unless the reader's delivery cursor (reference) lies before H across the
  // wrap: then they name the numbers before the wrap.
  static bool decodeAvailability(const uint8_t* bytes, uint32_t length, RTMFPUtil::IndexSet* numbers,
                                 uint64_t reference = 0);
  static bool encodeFragment(const MulticastData& record, RTMFPUtil::Data* message);
  static bool decodeFragment(const uint8_t* bytes, uint32_t length, Fragment* fragment);

  // --- Flows.
  // Opens the control flow (once) and sends the announcement first; false
  // without a flow or an announcement.
  virtual bool openControlFlow();
  bool attachControlFlow(RecvFlow* flow);
  bool attachDataFlow(RecvFlow* flow);
  void onControlMessage(const uint8_t* bytes, uint32_t length);
  void onDataMessage(const uint8_t* bytes, uint32_t length);

  // --- What the stream sends.
  bool sendAvailability();
  // Asks the neighbour to push partition n mod 8.
  bool requestPartition(uint64_t n);
  // Cancels the partition of the index, when asked.
  bool cancelPartition(uint64_t index);
  // A fetch request waiting at most timeout ms; starts the record's request.
  bool sendFetchRequest(MulticastData* record, uint32_t timeout);
  bool sendFragment(const MulticastData* record);
  // The neighbour asked for the fragment's partition and does not hold it.
  bool wants(uint64_t index) const;
  virtual uint32_t smoothedRtt() const;
  virtual uint32_t retransmissionTimeout() const;
  virtual double flowRate(MulticastFlowRate which) const;
  virtual void close();

  // --- IGroupFlowOwner.
  bool acceptGroupFlow(uint32_t kind, RecvFlow* flow) override;
  void onGroupFlowMessage(uint32_t kind, RecvFlow* flow, const uint8_t* bytes, uint32_t length) override;
  void onGroupRecvFlowEnded(uint32_t kind, RecvFlow* flow) override;
  bool onGroupFlowWritable(uint32_t, SendFlow*) override { return false; }
  void onGroupSendFlowFailed(uint32_t kind, SendFlow* flow, uint32_t code) override;

 protected:
  // The transport: a control message or a fragment message with the
  // lifetime pair (null: none). True when queued.
  virtual bool canSendControl() const { return m_controlOut != nullptr; }
  virtual bool writeControl(const uint8_t* bytes, uint32_t length, const int32_t* lifetime);
  virtual bool writeFragment(const uint8_t* bytes, uint32_t length, const int32_t* lifetime);
  virtual void closeFlows();

 private:
  // Whether a control message can be sent, opening the control flow first
  // when there is none (the neighbour refused the last one, or the stream
  // had no announcement when the neighbour came).
  bool controlReady();
  bool writeControlByte(uint8_t type, const RTMFPUtil::Data* rest);
  bool sendPartitionRequest();
  void receiveAvailability(const uint8_t* bytes, uint32_t length);
  void receiveFetchRequest(const uint8_t* bytes, uint32_t length);
  SendFlow* openFlow(uint32_t metadataType, uint32_t kind);

  MulticastStream* m_stream;  // retained
  Neighbor* m_groupNeighbor;  // retained
  SendFlow* m_controlOut = nullptr;
  RecvFlow* m_controlIn = nullptr;
  SendFlow* m_dataOut = nullptr;
  RecvFlow* m_dataIn = nullptr;
  RTMFPUtil::BitVector m_wanted{0};
  RTMFPUtil::BitVector m_asked{kRequestPartitions};
  uint64_t m_lowMark = 0;
  RTMFPUtil::IndexSet m_available;
  uint64_t m_advertisedVersion = 0;
  bool m_closed = false;
};

}  // namespace RTMFP
