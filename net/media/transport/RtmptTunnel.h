// RtmptTunnel: a media connection's RTMP byte stream carried in HTTP POST
// requests (net/http's PlatformHttpStream). A session opens with
// "/open/1" (after "/zqd/ident2" without TLS, which may name the server's
// own host); every batch of outgoing bytes is the body of a
// "/send/<session>/<n>" request, an idle poll a "/idle/<session>/<n>" one,
// and each response brings incoming bytes behind a first byte that gives
// the server's poll interval. The send thread posts; the receive thread
// reads the responses in the order they were posted.
//
// Invariants: at most pipeliningLimit + 1 requests are outstanding; the
// outstanding list is under its own lock and is the only structure both
// threads reach besides the session record (under the session lock, never
// held across a request); the server's texts are untrusted: the ident
// answer becomes the session's host only when it is a host name or an
// address literal, a session id only of letters, digits, '-', '_' and '.',
// and the pipelining header is capped at kPipeliningCap. Whatever the server
// does, a stop ends every request's wait within moments, and the session's
// closing request waits a bounded time: the threads answer a close at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "net/media/transport/TransportSeams.h"

namespace platform::curl {
class HostURLConnection;
}

namespace net {

class PlatformHttpStream;
class SystemProxySettings;

class RtmptTunnel final : public TunnelPath {
 public:
  static constexpr int32_t kSessionIdLimit = 31;
  static constexpr size_t kIdentLimit = 40;
  static constexpr size_t kIdentMinimum = 8;
  static constexpr int32_t kPipeliningCap = 16;
  static constexpr int32_t kSleepMilliseconds = 20;
  // The longest the closing "/close" request waits to be sent (its answer
  // is not waited for).
  static constexpr int32_t kCloseWaitMilliseconds = 500;

  // The proxy settings (null: none) serve requests of connections whose
  // "proxyType" is HTTP or best; they outlive the tunnel.
  explicit RtmptTunnel(SystemProxySettings* proxies = nullptr);
  ~RtmptTunnel() override;
  RtmptTunnel(const RtmptTunnel&) = delete;
  RtmptTunnel& operator=(const RtmptTunnel&) = delete;

  void attach(NetConnectionTransport& transport) override { m_transport = &transport; }
  void configure(const TransportOptions& options) override;
  bool open(const char* host, int32_t port, bool useTls) override;
  int32_t send(const uint8_t* bytes, int32_t length) override { return post("/send", bytes, length); }
  int32_t receive(uint8_t* buffer, int32_t capacity) override { return read(buffer, capacity); }
  bool sendIdle() override;
  void stop() override { requestStop(); }
  void close() override;

  void setContentType(std::string_view type);
  // The length, or -1 when the request could not be started.
  int32_t post(std::string_view path, const uint8_t* body, int32_t length);
  // Bytes copied, 0 without a session, -1 after a stop or a response whose
  // first byte is not valid.
  int32_t read(uint8_t* buffer, int32_t length);
  void requestStop();

  // For tests and the transport's status.
  bool hasSession();
  std::string sessionHost();
  int32_t pipeliningLimit();
  int32_t outstanding();
  uint32_t pollInterval() const { return m_pollInterval; }

 private:
  struct Request;
  // The session's host when the ident answer names one; empty otherwise.
  std::string identHost(PlatformHttpStream& stream, const std::string& host, int32_t port);
  // The "/open/1" exchange: the session id, or empty on failure.
  std::string openSession(PlatformHttpStream& stream, const std::string& host, int32_t port, bool useTls);
  // A request's stream; its waits end once the tunnel is stopping, but for
  // the closing request's, which is done once sent and waits
  // kCloseWaitMilliseconds at most.
  std::unique_ptr<PlatformHttpStream> newStream(bool closing = false);
  void destroyRequests();
  uint32_t now() const;

  SystemProxySettings* m_proxies;
  bool m_useProxy = false;  // set before the send thread starts
  std::unique_ptr<platform::curl::HostURLConnection> m_connection;
  NetConnectionTransport* m_transport = nullptr;

  // Held through a close: the send thread and the closing thread may both
  // close the transport, and with it the tunnel.
  std::mutex m_closeLock;
  std::mutex m_sessionLock;  // the session record and the content type
  std::string m_host;
  int32_t m_port = 0;
  bool m_useTls = false;
  uint32_t m_sequence = 0;
  std::string m_sessionId;
  std::optional<std::string> m_contentType;
  int32_t m_pipeliningLimit = 1;
  uint64_t m_generation = 0;  // counts sessions, so a post that outlived its session is dropped

  std::mutex m_requestLock;
  Request* m_head = nullptr;
  Request* m_tail = nullptr;
  int32_t m_count = 0;

  std::atomic<bool> m_stopRequested{false};  // the next read ends
  std::atomic<bool> m_stopping{false};       // posts waiting for room end; until the next open
  std::atomic<bool> m_openCancelled{false};

  // The receive thread's own.
  Request* m_current = nullptr;
  std::atomic<uint32_t> m_pollInterval{0};
  uint32_t m_lastResponseTime = 0;
};

// The decimal value of the named header field (letter case aside) in a
// block of header lines, after its colon and any spaces, up to the CR or
// LF that ends it; false when the name is missing, no digit follows, or
// no line end closes the value.
bool httpHeaderNumber(std::string_view headers, std::string_view name, int32_t* value);

}  // namespace net
