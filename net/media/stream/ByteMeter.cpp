// The meter's sample ring, its window rate and the diagnostic average.
#include "net/media/stream/ByteMeter.h"

#include <algorithm>

#include "vm/core/values/AtomConversions.h"

namespace net {

void ByteMeter::init(NetConnection* owner, const platform::PlatformCriticalSection* guard, bool sampleRates) {
  m_owner = owner;
  m_guard = guard;
  m_sampleRates = sampleRates;
  clear();
}

void ByteMeter::clear() {
  checkGuard();
  m_header[0] = m_header[1] = 0;
  m_count = 0;
  m_byteTotal = 0;
  m_rateSum = 0;
  m_rateSamples = 0;
  for (Slot& slot : m_slots) {
    slot.time = 0;
    slot.bytes = 0;
  }
}

void ByteMeter::addSample(uint32_t bytes, uint32_t time, uint8_t flag) {
  checkGuard();
  m_lastFlag = flag;
  ++m_count;
  Slot& slot = m_slots[m_count % kWindowSlots];
  slot.time = time;
  slot.bytes = double(bytes);
  if (m_sampleRates && m_count % kRateSampleInterval == 0) {
    ++m_rateSamples;
    m_rateSum += velmora::doubleToUint32(windowRate());
  }
}

double ByteMeter::windowRate() const {
  checkGuard();
  if (m_count < kWindowSlots) return 0;
  // Times are compared as signed distances from the newest sample, so a
  // window across the 32-bit clock's wrap spans the milliseconds it took,
  // not most of the clock's range.
  const uint32_t newest = m_slots[m_count % kWindowSlots].time;
  double sum = 0;
  int32_t latest = 0;
  int32_t earliest = 0;
  for (int i = 0; i < kWindowSlots; ++i) {
    sum += m_slots[i].bytes;
    const auto offset = int32_t(m_slots[i].time - newest);
    latest = std::max(latest, offset);
    earliest = std::min(earliest, offset);
  }
  if (!(sum > 0)) return 0;
  const double span = latest == earliest ? 1000.0 : double(uint32_t(latest) - uint32_t(earliest));
  return sum * 1000.0 / span;
}

uint32_t ByteMeter::averageRate() const {
  checkGuard();
  if (m_rateSamples != 0) return m_rateSum / m_rateSamples;
  return velmora::doubleToUint32(windowRate());
}

double ByteMeter::byteTotal() const {
  checkGuard();
  return m_byteTotal;
}

void ByteMeter::addToTotal(double bytes) {
  checkGuard();
  m_byteTotal += bytes;
}

uint32_t ByteMeter::count() const {
  checkGuard();
  return m_count;
}

uint8_t ByteMeter::lastFlag() const {
  checkGuard();
  return m_lastFlag;
}

}  // namespace net
