// The transport's RTMFP peer: connect, the loop on the send thread, close.
#include "net/media/transport/RtmfpPeer.h"

namespace net {

RtmfpPeer::~RtmfpPeer() = default;

void RtmfpPeer::attach(TransportConnection* connection) {
  m_connection = connection;
  if (!m_rtmfp)
    m_rtmfp = std::make_unique<RTMFPInterface>(static_cast<RTMFPConnectionHost*>(this), m_settings);
}

bool RtmfpPeer::connect(const char* host, int32_t port, const std::string& uri) {
  return m_rtmfp && !m_closeRequested.load(std::memory_order_acquire) &&
         m_rtmfp->connect(host, port, uri.c_str());
}

int32_t RtmfpPeer::run() {
  if (!m_rtmfp) return -1;
  // A close that came while connecting found no loop to wake.
  if (m_closeRequested.load(std::memory_order_acquire)) m_rtmfp->requestClose();
  return m_rtmfp->run();
}

void RtmfpPeer::addressesChanged() {
  if (m_rtmfp && m_rtmfp->status().state() == RtmfpInterfaceStatus::kRunning) m_rtmfp->relayNetworkChange();
}

void RtmfpPeer::wake() {
  if (m_rtmfp) m_rtmfp->kickFlows();
}

void RtmfpPeer::close() {
  m_closeRequested.store(true, std::memory_order_release);
  if (m_rtmfp) m_rtmfp->closeAndWait();
}

void RtmfpPeer::queueStatusEvent(const char* code, const char*) {
  if (m_connection) m_connection->postStatusCode(code);
}

}  // namespace net
