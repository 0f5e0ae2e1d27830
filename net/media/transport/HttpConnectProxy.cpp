// The CONNECT request and the reading of the proxy's answer. The answer is
// read a byte at a time: the proxy may send its status line in pieces, and
// whatever follows the blank line belongs to the media stream.
#include "net/media/transport/HttpConnectProxy.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "net/media/proxydiscovery/PPADClient.h"
#include "net/media/transport/NetConnectionTransport.h"
#include "platform/sockets/SystemProxySettings.h"

namespace net {
namespace {

// The answer up to and with its blank line; false when the peer ends
// first or the answer is longer than the limit.
bool readProxyAnswer(ZVSSLSocket& socket, std::string& answer) {
  uint8_t byte = 0;
  while (answer.size() < size_t(HttpConnectProxy::kAnswerLimit)) {
    if (socket.receiveWaiting(&byte, 1) != 1) return false;
    answer.push_back(char(byte));
    const size_t n = answer.size();
    if (n >= 2 && answer[n - 1] == '\n' &&
        (answer[n - 2] == '\n' || (n >= 4 && answer.compare(n - 4, 4, "\r\n\r\n") == 0)))
      return true;
  }
  return false;
}

}  // namespace

bool HttpConnectProxy::connectThroughHttpProxy(NetConnectionTransport& transport, const char* host,
                                               int32_t port, bool forTls) {
  if (!m_proxyUse || !host) return false;
  // The host goes into the request line: a line break would let it write
  // headers (or a second request) of its own.
  if (strpbrk(host, "\r\n") != nullptr) return false;
  std::string proxyHost;
  int proxyPort = 0;
  if (!m_settings.getSystemProxy(host, forTls, proxyHost, proxyPort)) return false;

  ZVSSLSocket& socket = transport.socket();
  if (!socket.open(proxyHost.c_str(), proxyPort, transport.options().combinePackets)) return false;
  const std::string request =
      "CONNECT " + std::string(host) + ":" + std::to_string(port) + " HTTP/1.1 \r\n\r\n";
  std::string answer;
  if (socket.send(reinterpret_cast<const uint8_t*>(request.data()), int32_t(request.size())) ==
          int32_t(request.size()) &&
      readProxyAnswer(socket, answer) && answer.size() > 11) {
    const std::string code = answer.substr(9, 3);
    if (code == "200") return true;
    if (code == "401") transport.postTransportStatus("NetConnection.Connect.ProxyAuthFailed");
  }
  socket.close();
  return false;
}

bool HttpConnectProxy::discoverProxy(NetConnectionTransport& transport, const TransportOptions& options,
                                     ProxyInfo* found) {
  PPADClient client(m_discoveryDestination);
  client.discover(options.discoveryPort, options.uri, options.discoveryZone, options.discoveryWait,
                  transport.clockMilliseconds(), [&] { return transport.isTransportOpen(); });
  const ProxyInfo* chosen = client.chooseProxy();
  if (!chosen) return false;
  if (found) *found = *chosen;
  return true;
}

}  // namespace net
