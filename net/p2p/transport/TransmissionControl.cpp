// The transmission controller's arithmetic: all divisions truncate, the
// window sums are 32-bit, and a fragment handed back as lost has left the
// flight list before its flow hears of it.
#include "net/p2p/transport/TransmissionControl.h"

#include <algorithm>

#include "net/p2p/transport/PacketFormat.h"

namespace RTMFP {

namespace {

// The cast holds because fragments enter this list through addToFlight alone, which takes an
// InFlightData.
int32_t inFlightWeight(RTMFPUtil::Object* object) { return static_cast<InFlightData*>(object)->weight; }

}  // namespace

TransmissionControl::TransmissionControl()
    : m_flight(inFlightWeight, RTMFPUtil::retainObject, RTMFPUtil::releaseObject) {}

// Fragments may outlive the controller through other references; clearing leaves them at index -1,
// so they no longer claim a place in a list that is gone.
TransmissionControl::~TransmissionControl() { clearFlight(); }

void TransmissionControl::updateTimestamps(uint32_t now, uint8_t flags, uint16_t timestamp, uint16_t echo) {
  if ((flags & kFlagTimestamp) && timestamp != m_peerTimestamp) {
    m_peerTimestamp = timestamp;
    m_peerTimestampArrival = now;
  }
  // The last echo is kept as a signed 32-bit value starting at -1, which no 16-bit echo equals, so
  // even a first echo of 0 counts as new. A repeated echo is skipped, since measuring it against a
  // later clock would inflate the estimate.
  if (!(flags & kFlagTimestampEcho) || int32_t(echo) == m_lastEchoReceived) return;
  m_lastEchoReceived = echo;
  uint32_t units = 0;
  if (echoRoundTrip(now, echo, &units)) takeSample(units * 4);
}

// A first sample of 100 gives an estimate of 100, a variance of 50 and a time-out of 100 + 200 + 1
// = 301. A second of 180 deviates by 80, so the variance becomes 230 / 4 = 57, the estimate 880 /
// 8 = 110 and the time-out 339.
void TransmissionControl::takeSample(uint32_t roundTrip) {
  if (!m_rttMeasured) {
    m_smoothedRtt = roundTrip ? roundTrip : 1;
    m_rttVariance = roundTrip / 2;
    m_rttMeasured = true;
  } else {
    const uint32_t deviation =
        m_smoothedRtt > roundTrip ? m_smoothedRtt - roundTrip : roundTrip - m_smoothedRtt;
    m_rttVariance = (3 * m_rttVariance + deviation) / 4;
    m_smoothedRtt = (7 * m_smoothedRtt + roundTrip) / 8;
    if (m_smoothedRtt == 0) m_smoothedRtt = 1;
  }
  m_measuredRto = m_smoothedRtt + 4 * m_rttVariance + 1;
  // A fresh sample also replaces whatever back-off earlier time-outs had built up.
  m_effectiveRto = std::max(m_measuredRto, kMinimumRto);
}

void TransmissionControl::updateCongestionWindow(uint32_t flightBefore, bool loss, const Traffic& traffic) {
  if (loss) {
    // 20000 bytes in flight give a threshold of 10000, or 17500 while time-critical data is being
    // sent; 80000 bytes give 70000 either way.
    m_slowStartThreshold = (flightBefore <= kHalvingLimit && !traffic.sendingTimeCritical)
                               ? flightBefore / 2
                               : uint32_t(flightBefore * 7u) / 8;
    m_slowStartThreshold = std::max(m_slowStartThreshold, kMinimumWindow);
    m_congestionWindow = m_slowStartThreshold;
    m_accumulator = 0;
    return;
  }
  // A window that was not full did not hold the sender back, so acknowledgements are no reason to
  // widen it.
  if (flightBefore < m_congestionWindow) return;
  const uint32_t flightNow = flightSize();
  const uint32_t acknowledged = flightBefore > flightNow ? flightBefore - flightNow : 0;
  if (traffic.mayGrowQuickly && m_congestionWindow < m_slowStartThreshold) {
    m_congestionWindow += std::min(acknowledged, kMaxGrowth);
  } else {
    m_accumulator += acknowledged;
    // With a window of 32000 the step is 2000: 5000 accumulated bytes make two steps, which add 96
    // bytes (32 without quick growth) and leave 1000 for next time.
    const uint32_t step = std::clamp(m_congestionWindow / 16, 64u, 4800u);
    if (m_accumulator >= step) {
      const uint32_t perStep = traffic.mayGrowQuickly ? 48 : 16;
      m_congestionWindow += std::min((m_accumulator / step) * perStep, kMaxGrowth);
      m_accumulator %= step;
    }
  }
  m_congestionWindow = std::max(m_congestionWindow, kMinimumWindow);
}

bool TransmissionControl::afterAcknowledgements(uint64_t highestAcknowledged, uint32_t flightBefore,
                                                const Traffic& traffic) {
  if (m_flight.count() == 0) {
    updateCongestionWindow(flightBefore, false, traffic);
    return false;
  }
  bool loss = false;
  const int32_t first = m_flight.next(0);
  // The scan relies on the list being in ascending serial order. If even its first fragment is
  // newer than the highest acknowledged packet, nothing older is outstanding and the window may
  // grow.
  const bool firstIsNewer =
      static_cast<InFlightData*>(m_flight.objectAt(first))->packetSerial > highestAcknowledged;
  for (int32_t index = first; index > 0;) {
    auto* fragment = static_cast<InFlightData*>(m_flight.objectAt(index));
    if (fragment->packetSerial > highestAcknowledged) break;
    // The successor is read first because losing the fragment removes this entry.
    const int32_t next = m_flight.next(index);
    if (++fragment->negativeAcknowledgements >= int32_t(kLossThreshold)) {
      loseFragmentAt(index);
      loss = true;
    }
    index = next;
  }
  if (loss) m_loss = true;
  if (loss || firstIsNewer) updateCongestionWindow(flightBefore, loss, traffic);
  return loss;
}

void TransmissionControl::onRetransmitTimeout() {
  // This must precede the cut below, as it reads the old window; it can raise the threshold but
  // not lower it.
  m_slowStartThreshold = std::max(m_slowStartThreshold, 3 * m_congestionWindow / 4);
  m_accumulator = 0;
  m_packetsSinceAck = 0;
  m_congestionWindow = m_flight.count() ? kTimeoutWindow : kMinimumWindow;
  const uint32_t backedOff = uint32_t(double(m_effectiveRto) * 1.414) + 1;
  m_effectiveRto = std::min(backedOff, std::max(m_measuredRto, kMaximumBackoffRto));
  while (m_flight.count()) loseFragmentAt(m_flight.next(0));
}

void TransmissionControl::loseFragmentAt(int32_t index) {
  auto* fragment = static_cast<InFlightData*>(m_flight.objectAt(index));
  // The list's reference goes with the entry, so this one keeps the fragment alive through onLost.
  fragment->retain();
  fragment->flightIndex = -1;
  m_flight.removeAt(index);
  fragment->onLost();
  fragment->release();
}

bool TransmissionControl::addToFlight(InFlightData* fragment) {
  if (!fragment || fragment->flightIndex >= 1) return false;
  fragment->negativeAcknowledgements = 0;
  fragment->flightIndex = m_flight.append(fragment);
  return fragment->flightIndex > 0;
}

void TransmissionControl::removeFromFlight(InFlightData* fragment) {
  if (!fragment || fragment->flightIndex < 0) return;
  const int32_t index = fragment->flightIndex;
  // The index is cleared before the removal, which may drop the last reference to the fragment.
  fragment->flightIndex = -1;
  if (m_flight.objectAt(index) == fragment) m_flight.removeAt(index);
}

void TransmissionControl::clearFlight() {
  for (int32_t index = m_flight.next(0); index > 0; index = m_flight.next(index)) {
    static_cast<InFlightData*>(m_flight.objectAt(index))->flightIndex = -1;
  }
  m_flight.removeAll();
}

bool TransmissionControl::maySendData() const {
  return windowHasRoom() && m_packetsSinceAck <= kMaxPacketsWithoutAck;
}

void TransmissionControl::noteDataPacketSent() {
  ++m_packetSerial;
  ++m_packetsSinceAck;
  // One loss thus lets one data packet past a full window.
  m_loss = false;
}

}  // namespace RTMFP
