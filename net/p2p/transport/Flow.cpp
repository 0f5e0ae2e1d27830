// The flow base: the rate calculator's window arithmetic, the delivery
// ratio on the same window, and the session values shown to the API layer.
#include "net/p2p/transport/Flow.h"

#include <cstring>

#include "net/p2p/transport/IAPIAdapter.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/Session.h"

namespace RTMFP {

// --- The rate calculator.

double Flow::RateCalculator::rate(uint32_t now) const {
  // Working in double keeps 2 * period from overflowing. With a period of 5000 and 10000 bytes,
  // the rate at 2500 ms after an idle window is 2000 bytes per second. At 6000 ms it has faded to
  // 2000 * 4000 / 5000 = 1600, and past 10000 ms it is 0.
  const double period = m_period;
  const double d = elapsed(now);
  const double bytes = double(m_bytes);
  if (d > 2 * period) return 0.0;
  if (d > period) return bytes / period * 1000.0 * ((2 * period - d) / period);
  return (1.0 - d / period) * m_previousRate + bytes / d * 1000.0 * (d / period);
}

void Flow::RateCalculator::addBytes(uint64_t count, uint32_t now) {
  const uint32_t d = elapsed(now);
  if (d > m_period) {
    if (d > 2 * uint64_t(m_period)) {
      m_windowStart = now;
      m_previousRate = 0.0;
    } else {
      // The rate must be taken before the start moves and the bytes are cleared, because it reads
      // both. Moving the start by exactly one period, not to now, keeps the windows adjacent.
      m_previousRate = rate(now);
      m_windowStart += m_period;
    }
    m_bytes = 0;
  }
  m_bytes += count;
}

// --- The flow.

Flow::Flow(Instance* endpoint)
    : m_endpoint(endpoint), m_api(endpoint->apiAdapter()), m_rate(endpoint->now()) {}

Flow::~Flow() { setSession(nullptr); }

bool Flow::setAPIAdapter(IAPIAdapter* adapter) {
  if (!adapter) return false;
  m_api = adapter;
  return true;
}

// Binding the same session again changes no reference count. The new session is retained before
// the old one is released, so it cannot vanish if the old one held its last other reference.
void Flow::setSession(Session* session) {
  if (session == m_session) return;
  if (session) session->retain();
  if (m_session) m_session->release();
  m_session = session;
}

void Flow::recordTransfer(uint64_t bytes, uint64_t delivered, uint64_t abandoned, uint32_t now) {
  const uint32_t d = m_rate.elapsed(now);
  const uint32_t period = m_rate.period();
  if (d > period) {
    // The ratio has to roll over before addBytes, which moves the shared window start; afterwards
    // the elapsed time would no longer show that the window had ended. After more than two periods
    // the old counts are too stale to use, so the baseline replaces them.
    m_previousRatio = d > 2 * uint64_t(period) ? deliveryIndicator() : deliveryRatio(now);
    m_delivered = 0;
    m_abandoned = 0;
  }
  m_rate.addBytes(bytes, now);
  m_totalBytes += bytes;
  m_delivered += delivered;
  m_abandoned += abandoned;
}

double Flow::currentRate() const { return m_rate.rate(m_endpoint->now()); }

double Flow::deliveryRatio(uint32_t now) const {
  const double period = m_rate.period();
  const double d = m_rate.elapsed(now);
  const double base = deliveryIndicator();
  if (d > 2 * period) return base;
  // A window with nothing abandoned counts as 1.0, which also avoids dividing 0 by 0.
  const double current = m_abandoned == 0 ? 1.0 : double(m_delivered) / double(m_delivered + m_abandoned);
  if (d > period) {
    // A finished window fades back towards the baseline. With 3 delivered, 1 abandoned, a baseline
    // of 1.0 and a period of 5000, at 6000 ms w is 0.8 and the ratio is 0.2 * 1.0 + 0.8 * 0.75 =
    // 0.8.
    const double w = (2 * period - d) / period;
    return (1.0 - w) * base + w * current;
  }
  // While the window fills, its own ratio gains weight over the previous one, so a single early
  // loss moves the result only a little.
  const double w = d / period;
  return (1.0 - w) * m_previousRatio + w * current;
}

double Flow::currentDeliveryRatio() const { return deliveryRatio(m_endpoint->now()); }

// --- The session's values.

CryptoCert* Flow::copyFarCertificate() const {
  if (!m_session || !m_session->farCertificate()) return nullptr;
  return m_endpoint->cryptoAdapter()->copyCertificate(m_session->farCertificate());
}

int32_t Flow::getNearNonce(uint8_t* buffer, uint32_t size) const {
  if (!m_session) return 0;
  return m_endpoint->cryptoAdapter()->getNearNonce(buffer, size, m_session->sessionKey());
}

int32_t Flow::getFarNonce(uint8_t* buffer, uint32_t size) const {
  if (!m_session) return 0;
  return m_endpoint->cryptoAdapter()->getFarNonce(buffer, size, m_session->sessionKey());
}

uint32_t Flow::sessionSmoothedRTT() const { return m_session ? m_session->control().smoothedRtt() : 0; }

uint32_t Flow::sessionRetransmissionTimeout() const {
  return m_session ? m_session->control().measuredRto() : 0;
}

void Flow::setSessionTimeout(uint32_t milliseconds) {
  if (m_session) m_session->setRetransmissionLimit(milliseconds);
}

void Flow::setSessionKeepalivePeriod(uint32_t milliseconds) {
  if (m_session) m_session->setKeepalivePeriod(milliseconds);
}

// The length is the buffer's capacity on entry and the address size on success. It is left as it
// was on every failure.
bool Flow::getPeerAddress(void* buffer, uint32_t* length) const {
  if (!m_session || !length) return false;
  const RTMFPUtil::Sockaddr& address = m_session->peerAddress();
  if (address.family() != AF_INET && address.family() != AF_INET6) return false;
  const uint32_t needed = address.sockaddrLength();
  if (*length < needed) return false;
  if (buffer) std::memcpy(buffer, address.getSockaddr(), needed);
  *length = needed;
  return true;
}

}  // namespace RTMFP
