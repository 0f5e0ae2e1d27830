// The player's API adapter of the RTMFP endpoint: flows a peer or the
// server opens are accepted or left, messages arriving on them become
// `TCMessage`s for the connection or its streams (but for the set
// keepalive and flow sync user controls, which act here), and send flows
// that become writable or end update the connection's flows.
//
// Invariant: every callback runs on the network thread. The adapter holds
// one reference of each flow it accepted or opened, given back when that
// flow ends; a message without a stream ID or shorter than five bytes is
// dropped.
#pragma once

#include <atomic>
#include <cstdint>

#include "net/p2p/player/RTMFPFlowSet.h"
#include "net/p2p/transport/IAPIAdapter.h"

namespace net {

class RTMFPAPIAdapter : public RTMFP::IAPIAdapter {
 public:
  static constexpr uint32_t kReceiveCapacity = 130048;
  static constexpr uint32_t kServerSessionTimeout = 120000;
  static constexpr uint32_t kMinKeepalive = 5000;
  static constexpr uint32_t kMaxKeepalive = 300000;
  // User control events the connection itself reads.
  static constexpr uint8_t kSetKeepalive = 0x29;
  static constexpr uint8_t kFlowSync = 0x22;

  explicit RTMFPAPIAdapter(RTMFPFlowSet* flows) : m_flows(flows) {}

  void onRecvFlowOpened(RTMFP::RecvFlow* flow) override;
  void onMessage(RTMFP::RecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length,
                 uint64_t sequenceNumber, uint32_t fragmentCount) override;
  void onRecvFlowClosed(RTMFP::RecvFlow* flow, void* context, bool abnormal) override;
  bool onWritable(RTMFP::SendFlow* flow, void* context) override;
  void onSendFlowClosed(RTMFP::SendFlow* flow, void* context, uint32_t code) override;

  // Set by the first writable send flow (and a serverless connect).
  bool flowsReady() const { return m_flowsReady.load(std::memory_order_acquire); }
  void setFlowsReady() { m_flowsReady.store(true, std::memory_order_release); }
  const RTMFP::BasicCryptoIdentity& farIdentity() const { return m_farIdentity; }
  RTMFP::BasicCryptoIdentity& farIdentity() { return m_farIdentity; }
  // A flow's near or far nonce as 64 hexadecimal digits; empty without a
  // session.
  static player::PlumoString nonceText(RTMFP::Flow* flow, bool near);
  // The message of the bytes of a stream message (type, big-endian
  // milliseconds, payload) on the stream of the id; null below 5 bytes.
  static TCMessage* makeStreamMessage(const uint8_t* bytes, uint32_t length, uint32_t streamId);

 private:
  // True when the message was a user control this adapter consumed.
  bool handleUserControl(const TCMessage& message, RTMFPBinding* binding, RTMFP::RecvFlow* flow);

  RTMFPFlowSet* m_flows;
  std::atomic<bool> m_flowsReady{false};
  RTMFP::BasicCryptoIdentity m_farIdentity;
};

}  // namespace net
