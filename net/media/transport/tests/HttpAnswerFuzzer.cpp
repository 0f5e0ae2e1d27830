// libFuzzer entry of HTTP answers (clang builds only): the first byte picks
// the header block's kind and the CONNECT request's port, the rest is both
// a header block (as a response or a script's request carries it) and the
// answer an HTTP proxy gives to the transport's CONNECT request, read
// through the transport's socket a byte at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/media/transport/HttpConnectProxy.h"
#include "net/media/transport/NetConnectionTransport.h"
#include "net/media/transport/tests/TransportFakes.h"
#include "platform/sockets/SystemProxySettings.h"
#include "player/url/HttpHeaders.h"

namespace {

// The proxy's side of the socket: every open succeeds, what is sent is
// dropped, and the reads give the input's bytes, then the end.
class AnswerSocket : public net::ZVSSLSocket {
 public:
  AnswerSocket(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool open(const char*, int, bool) override { return true; }
  void close() override {}
  int32_t send(const uint8_t*, int32_t length) override { return length; }
  int32_t receiveWaiting(uint8_t* buffer, int32_t capacity) override {
    if (m_next >= m_size || capacity <= 0) return -1;
    const size_t n = std::min(m_size - m_next, size_t(capacity));
    std::copy_n(m_data + m_next, n, buffer);
    m_next += n;
    return int32_t(n);
  }
  int32_t receive(uint8_t* buffer, int32_t capacity) override { return receiveWaiting(buffer, capacity); }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_next = 0;
};

class OneProxy : public net::ProxyEnvironment {
 public:
  const char* value(const char* name) override {
    const std::string variable = name;
    return variable == "http_proxy" || variable == "https_proxy" ? "http://127.0.0.1:3128" : nullptr;
  }
};

void readHeaders(const std::string& text, int kind) {
  const net::HttpHeaders headers(text.c_str(), kind);
  net::HttpHeaders copy(headers);
  player::PlumoString value;
  for (const char* name : {"Content-Type", "content-length", "Set-Cookie", "Location", ""})
    copy.getHeader(name, value);
  delete copy.parseFields();
}

void readProxyAnswer(const uint8_t* data, size_t size, uint8_t mode) {
  OneProxy environment;
  net::SystemProxySettings settings;
  settings.startProxyMonitor(&environment);
  net::transporttest::FakeConnection connection;
  net::TransportEnvironment seams;
  seams.socket = std::make_unique<AnswerSocket>(data, size);
  net::NetConnectionTransport transport(&connection, std::move(seams));
  net::HttpConnectProxy proxy(settings, true);
  proxy.connectThroughHttpProxy(transport, "media.test", (mode & 0x10) ? 443 : 1935, (mode & 0x10) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  readHeaders(std::string(reinterpret_cast<const char*>(data + 1), size - 1), mode % 3);
  readProxyAnswer(data + 1, size - 1, mode);
  return 0;
}
