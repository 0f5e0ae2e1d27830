// One session's transmission controller: the round-trip estimate from the
// packet header's time stamps and echoes, the retransmission time-out with
// its back-off, the list of fragments in flight with their running byte sum,
// loss from later acknowledgements, and the congestion window with its
// slow-start threshold. It owns no timers and sends nothing: the session
// feeds it what arrived and asks it whether data may go out.
//
// Invariant: the flight size is the sum of the listed fragments' weights;
// every rule but a time-out keeps the congestion window at 3072 bytes or
// more, and a fragment is in the flight list exactly when its flight index
// is above 0.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/List.h"

namespace RTMFP {

// A fragment of a send flow as the flight list sees it. The send flows'
// fragments (`SendData`) derive from it, and a flow resends what
// `onLost` hands back.
class InFlightData : public RTMFPUtil::Object {
 public:
  // The flight list's weight of a fragment carried by a chunk of this
  // payload length.
  static constexpr int32_t weightOf(uint32_t payloadLength) {
    return payloadLength < 32 ? 64 : int32_t(payloadLength) + 32;
  }

  // The fragment left the flight without an acknowledgement.
  virtual void onLost() {}

  uint64_t packetSerial = 0;
  int32_t weight = 64;
  int32_t flightIndex = 0;  // above 0 while in flight; -1 once taken out
  int32_t negativeAcknowledgements = 0;
};

class TransmissionControl {
 public:
  static constexpr uint32_t kInitialRto = 3000;
  static constexpr uint32_t kMinimumRto = 250;
  static constexpr uint32_t kMaximumBackoffRto = 10000;
  static constexpr uint32_t kInitialSmoothedRtt = 200;
  static constexpr uint32_t kMinimumWindow = 3072;
  static constexpr uint32_t kTimeoutWindow = 1024;
  static constexpr uint32_t kInitialThreshold = 0x3FFFFFFF;
  static constexpr uint32_t kHalvingLimit = 67200;
  static constexpr uint32_t kMaxGrowth = 1500;
  static constexpr uint32_t kLossThreshold = 3;
  static constexpr uint32_t kMaxPacketsWithoutAck = 5;

  // What time-critical traffic around the session allows.
  struct Traffic {
    bool mayGrowQuickly = true;
    bool sendingTimeCritical = false;  // the session's time-critical-sent timer runs
  };

  TransmissionControl();
  ~TransmissionControl();

  // A received packet's header: a new time stamp is kept with its arrival
  // time, a new echo gives a round-trip sample unless it is too old.
  void updateTimestamps(uint32_t now, uint8_t flags, uint16_t timestamp, uint16_t echo);
  // Forgets the estimate, so the next sample starts it afresh (a new
  // address or interface); the time-outs stay until then.
  void clearRttMeasured() { m_rttMeasured = false; }

  void updateCongestionWindow(uint32_t flightBefore, bool loss, const Traffic& traffic);
  // After all chunks of a packet with acknowledgements: every fragment of an
  // older packet than the highest acknowledged one gets a negative
  // acknowledgement, the third takes it out as lost. True on a loss.
  bool afterAcknowledgements(uint64_t highestAcknowledged, uint32_t flightBefore, const Traffic& traffic);
  // The retransmission timer ran out: back off and hand every fragment back.
  void onRetransmitTimeout();

  bool addToFlight(InFlightData* fragment);
  void removeFromFlight(InFlightData* fragment);
  // Hands nothing back: the session is closing.
  void clearFlight();

  // Whether a data packet may go out now: room in the window (or a loss to
  // repair) and at most six data packets between received acknowledgements.
  bool maySendData() const;
  bool windowHasRoom() const { return flightSize() < m_congestionWindow || m_loss; }
  // A data packet went out under the current serial.
  void noteDataPacketSent();
  void noteAcknowledgementsReceived() { m_packetsSinceAck = 0; }

  uint32_t flightSize() const { return uint32_t(m_flight.sum()); }
  int32_t flightCount() const { return m_flight.count(); }
  uint64_t packetSerial() const { return m_packetSerial; }
  uint32_t measuredRto() const { return m_measuredRto; }
  uint32_t effectiveRto() const { return m_effectiveRto; }
  uint32_t smoothedRtt() const { return m_smoothedRtt; }
  uint32_t rttVariance() const { return m_rttVariance; }
  bool rttMeasured() const { return m_rttMeasured; }
  uint32_t congestionWindow() const { return m_congestionWindow; }
  uint32_t slowStartThreshold() const { return m_slowStartThreshold; }
  uint32_t accumulator() const { return m_accumulator; }
  uint32_t packetsSinceAck() const { return m_packetsSinceAck; }
  bool lossFlag() const { return m_loss; }
  uint16_t peerTimestamp() const { return m_peerTimestamp; }
  uint32_t peerTimestampArrival() const { return m_peerTimestampArrival; }

  // Tests and the session set the window state directly.
  void setCongestionWindow(uint32_t window) { m_congestionWindow = window; }
  void setSlowStartThreshold(uint32_t threshold) { m_slowStartThreshold = threshold; }
  void setEffectiveRto(uint32_t rto) { m_effectiveRto = rto; }

 private:
  void takeSample(uint32_t roundTrip);
  void loseFragmentAt(int32_t index);

  uint32_t m_measuredRto = kInitialRto;
  uint32_t m_effectiveRto = kInitialRto;
  uint32_t m_rttVariance = 0;
  uint32_t m_smoothedRtt = kInitialSmoothedRtt;
  uint32_t m_congestionWindow = kMinimumWindow;
  uint32_t m_slowStartThreshold = kInitialThreshold;
  uint32_t m_accumulator = 0;
  uint32_t m_packetsSinceAck = 0;
  uint16_t m_peerTimestamp = 0;
  uint32_t m_peerTimestampArrival = 0;
  int32_t m_lastEchoReceived = -1;
  uint64_t m_packetSerial = 1;
  bool m_rttMeasured = false;
  bool m_loss = false;
  RTMFPUtil::SumList m_flight;
};

}  // namespace RTMFP
