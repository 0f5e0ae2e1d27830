// The player's proxy paths of a media connection. The CONNECT procedure:
// the transport's socket is led to the server through the system's HTTP
// proxy (SystemProxySettings), the proxy asked with "CONNECT host:port",
// and its answer read up to its blank line before anything of the media
// stream flows. Discovery: a proxy found on the local network.
//
// Invariant: on success the socket has read exactly the proxy's answer and
// nothing after it, so the first byte the chunk reader sees is the
// server's; on failure the socket is closed (unless it was never opened).
#pragma once

#include <cstdint>
#include <optional>

#include "net/media/transport/TransportSeams.h"
#include "platform/sockets/PlatformSocketAddress.h"

namespace net {

class SystemProxySettings;

class HttpConnectProxy : public ProxyPaths {
 public:
  // The longest proxy answer read; a longer one fails the attempt.
  static constexpr int32_t kAnswerLimit = 4096;

  // proxyUse: the player configuration's proxy-use flag; clear, no attempt
  // goes through the proxy. The settings outlive the object. Discovery
  // broadcasts its requests unless a destination is given (tests).
  HttpConnectProxy(SystemProxySettings& settings, bool proxyUse,
                   std::optional<PlatformSocketAddress> discoveryDestination = std::nullopt)
      : m_settings(settings), m_proxyUse(proxyUse), m_discoveryDestination(discoveryDestination) {}

  // Send thread. A 401 answer posts "NetConnection.Connect.ProxyAuthFailed".
  bool connectThroughHttpProxy(NetConnectionTransport& transport, const char* host, int32_t port,
                               bool forTls) override;
  // One discovery (net/media/proxydiscovery's PPADClient) with the
  // options; the proxy it chose.
  bool discoverProxy(NetConnectionTransport& transport, const TransportOptions& options,
                     ProxyInfo* found) override;

 private:
  SystemProxySettings& m_settings;
  bool m_proxyUse;
  std::optional<PlatformSocketAddress> m_discoveryDestination;
};

}  // namespace net
