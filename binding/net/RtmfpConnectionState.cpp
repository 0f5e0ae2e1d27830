// The links of the peer-to-peer connection test over the shipped objects:
// the core connection, its transport and the transport's peer-to-peer
// interface, each link made for one test and gone after it.
#include "binding/net/RtmfpConnectionState.h"

#include <optional>

#include "net/media/connection/NetConnection.h"

namespace velmora {

namespace {

class ShippedTransportLink final : public NetConnectionTransportLink {
 public:
  explicit ShippedTransportLink(net::NetConnectionTransport& transport) : m_transport(transport) {}
  const RtmfpInterfaceStatus* rtmfpInterface() const override { return m_transport.peer().rtmfpStatus(); }

 private:
  net::NetConnectionTransport& m_transport;
};

class ShippedCoreLink final : public CoreNetConnectionLink {
 public:
  explicit ShippedCoreLink(const net::NetConnection& connection) {
    if (net::NetConnectionTransport* transport = connection.transport()) m_transport.emplace(*transport);
  }
  const NetConnectionTransportLink* transport() const override {
    return m_transport ? &*m_transport : nullptr;
  }

 private:
  std::optional<ShippedTransportLink> m_transport;
};

class ShippedScriptLink final : public ScriptNetConnectionLink {
 public:
  explicit ShippedScriptLink(const net::NetConnection* connection) {
    if (connection) m_core.emplace(*connection);
  }
  const CoreNetConnectionLink* coreConnection() const override { return m_core ? &*m_core : nullptr; }

 private:
  std::optional<ShippedCoreLink> m_core;
};

}  // namespace

bool isRtmfpConnected(const net::NetConnection* connection) {
  return isRtmfpConnected(ShippedScriptLink(connection));
}

}  // namespace velmora
