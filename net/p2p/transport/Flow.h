// The common base of a flow's two directions, the send flow and the receive
// flow: it ties the flow to its endpoint and session, names the API adapter
// that hears the flow's events with the user context handed back to it, and
// measures what passes through the flow (a byte rate and a delivery ratio
// over one sliding window). It also shows the API layer a few values of the
// flow's session.
//
// Invariant: the API adapter is never null; the flow holds one reference to
// its session while bound, and the rate calculator's window is the window of
// the delivery ratio too, so both roll over together.
#pragma once

#include <cstdint>

#include "net/p2p/transport/ICryptoAdapter.h"
#include "net/p2p/transport/util/Object.h"

namespace RTMFP {

class IAPIAdapter;
class Instance;
class Session;

class Flow : public RTMFPUtil::Object {
 public:
  // A byte rate over a sliding window of `period` milliseconds: the window
  // before blends into the current one as the current one fills, and a
  // finished window fades linearly to nothing over the next period.
  class RateCalculator : public RTMFPUtil::Object {
   public:
    static constexpr uint32_t kDefaultPeriod = 5000;

    explicit RateCalculator(uint32_t startTime) : m_windowStart(startTime) {}

    void setPeriod(uint32_t milliseconds) { m_period = milliseconds ? milliseconds : 1; }
    uint32_t period() const { return m_period; }
    uint32_t windowStart() const { return m_windowStart; }
    void addBytes(uint64_t count, uint32_t now);
    // Bytes per second at now.
    double rate(uint32_t now) const;

    // Time since the window began, never 0 (the clock wraps modulo 2^32).
    uint32_t elapsed(uint32_t now) const {
      const uint32_t d = now - m_windowStart;
      return d ? d : 1;
    }

   private:
    uint32_t m_period = kDefaultPeriod;
    uint32_t m_windowStart;
    uint64_t m_bytes = 0;
    double m_previousRate = 0.0;
  };

  explicit Flow(Instance* endpoint);
  ~Flow() override;

  virtual bool isOpen() const { return false; }
  virtual void close() {}
  // The baseline the delivery ratio returns to when nothing was recorded.
  virtual double deliveryIndicator() const { return 1.0; }
  // The session's peer address changed; the directions tell their adapter.
  virtual void notifyAddressChanged() = 0;

  Instance* endpoint() const { return m_endpoint; }
  Session* session() const { return m_session; }
  IAPIAdapter* owner() const { return m_owner; }
  void setOwner(IAPIAdapter* owner) { m_owner = owner; }
  void* userContext() const { return m_userContext; }
  void setUserContext(void* context) { m_userContext = context; }
  IAPIAdapter* apiAdapter() const { return m_api; }
  // A tag the flow's user keeps on it (the group layer's flow kinds).
  uint32_t kind() const { return m_kind; }
  void setKind(uint32_t kind) { m_kind = kind; }
  // False (and no change) for null.
  bool setAPIAdapter(IAPIAdapter* adapter);

  void setRatePeriod(uint32_t milliseconds) { m_rate.setPeriod(milliseconds); }
  void recordTransfer(uint64_t bytes, uint64_t delivered, uint64_t abandoned, uint32_t now);
  double currentRate() const;
  double deliveryRatio(uint32_t now) const;
  double currentDeliveryRatio() const;
  uint64_t totalBytes() const { return m_totalBytes; }

  // --- The session's values; 0, null or nothing without a session.
  CryptoCert* copyFarCertificate() const;
  int32_t getNearNonce(uint8_t* buffer, uint32_t size) const;
  int32_t getFarNonce(uint8_t* buffer, uint32_t size) const;
  uint32_t sessionSmoothedRTT() const;
  uint32_t sessionRetransmissionTimeout() const;
  void setSessionTimeout(uint32_t milliseconds);
  void setSessionKeepalivePeriod(uint32_t milliseconds);
  // The peer address as a system socket address into the buffer, its length
  // stored; false (nothing written) without a session or an address, or when
  // the length given is too small. A null buffer only asks the length.
  bool getPeerAddress(void* buffer, uint32_t* length) const;

 protected:
  // Binds the flow to a session (retained), or unbinds it with null.
  void setSession(Session* session);

 private:
  Instance* m_endpoint;  // not retained
  Session* m_session = nullptr;
  IAPIAdapter* m_owner = nullptr;
  void* m_userContext = nullptr;
  IAPIAdapter* m_api;
  RateCalculator m_rate;
  uint64_t m_delivered = 0;
  uint64_t m_abandoned = 0;
  double m_previousRatio = 1.0;
  uint64_t m_totalBytes = 0;
  uint32_t m_kind = 0;
};

}  // namespace RTMFP
