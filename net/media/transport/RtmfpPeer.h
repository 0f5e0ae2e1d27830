// The peer-to-peer interface a transport of an "rtmfp:" connection runs:
// it makes the connection's `RTMFPInterface`, connects it and runs its
// network loop on the transport's send thread, and posts what it reports
// as the connection's status codes.
//
// Invariant: the interface is made with the peer (when the transport
// attaches it), so its state words can be read from any thread at any
// time; a close that comes before the loop starts is kept and ends the
// loop as soon as it starts.
#pragma once

#include <atomic>
#include <memory>

#include "net/media/transport/TransportSeams.h"
#include "net/p2p/player/RTMFPInterface.h"

namespace net {

class RtmfpPeer : public PeerInterface, private RTMFPConnectionHost {
 public:
  explicit RtmfpPeer(RTMFPSettings settings) : m_settings(std::move(settings)) {}
  ~RtmfpPeer() override;

  void attach(TransportConnection* connection) override;
  bool connect(const char* host, int32_t port, const std::string& uri) override;
  int32_t run() override;
  bool connected() override { return m_rtmfp && m_rtmfp->status().connected(); }
  const RtmfpInterfaceStatus* rtmfpStatus() const override { return m_rtmfp ? &m_rtmfp->status() : nullptr; }
  void addressesChanged() override;
  void wake() override;
  void close() override;

  RTMFPInterface* rtmfpInterface() const { return m_rtmfp.get(); }

 private:
  // RTMFPConnectionHost.
  void queueStatusEvent(const char* code, const char* level) override;

  RTMFPSettings m_settings;
  TransportConnection* m_connection = nullptr;
  std::unique_ptr<RTMFPInterface> m_rtmfp;
  std::atomic<bool> m_closeRequested{false};
};

}  // namespace net
