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
  double sum = 0;
  uint32_t largest = m_slots[0].time;
  uint32_t smallest = m_slots[0].time;
  for (int i = 0; i < kWindowSlots; ++i) {
    sum += m_slots[i].bytes;
    largest = std::max(largest, m_slots[i].time);
    smallest = std::min(smallest, m_slots[i].time);
  }
  if (!(sum > 0)) return 0;
  const double span = largest == smallest ? 1000.0 : double(largest - smallest);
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
