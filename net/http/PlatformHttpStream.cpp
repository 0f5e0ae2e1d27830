// The POST stream. The request is built once (createPostRequest) and
// started on the connection's thread; the transfer record is the one place
// that thread writes. A streamed request collects its response as text;
// a synchronous one hands its body to read through a small queue, and a
// full queue pauses the transfer until read takes bytes, so memory stays
// bounded whatever the server sends.
#include "net/http/PlatformHttpStream.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "gc/alloc/SystemMemory.h"
#include "platform/sockets/SystemProxySettings.h"

namespace net {

using platform::curl::HostURLConnection;
using platform::curl::HostURLRequest;
using platform::curl::HostURLResponse;

namespace {

// Bytes of a synchronous response that wait for read before the transfer pauses.
constexpr size_t kWaitingBodyLimit = 65536;

// curl's own fields that the request leaves out ("Expect" goes always).
const std::vector<std::string> kOmittedFields = {"Accept", "Accept-Encoding"};

bool hasLineBreak(const char* text) { return strpbrk(text, "\r\n") != nullptr; }

// "http://" or "https://", a host, and nothing but printable ASCII.
bool isRequestUrl(const char* text) {
  for (const char* at = text; *at; ++at)
    if (static_cast<unsigned char>(*at) <= 0x20 || static_cast<unsigned char>(*at) >= 0x7f) return false;
  const char* rest = nullptr;
  if (strncmp(text, "http://", 7) == 0) rest = text + 7;
  else if (strncmp(text, "https://", 8) == 0) rest = text + 8;
  if (!rest) return false;
  const size_t authority = strcspn(rest, "/?#");
  const char* at = static_cast<const char*>(memchr(rest, '@', authority));
  const char* host = at ? at + 1 : rest;
  return host < rest + authority && *host != ':';
}

}  // namespace

class PlatformHttpStream::Transfer : public platform::curl::HostURLClient {
 public:
  explicit Transfer(bool streamed) : m_streamed(streamed) {}

  void onResponse(const HostURLResponse& response) override {
    std::lock_guard<std::mutex> hold(lock);
    this->response = response;
    responded = true;
    status.store(response.status);
    changed.notify_all();
  }
  bool onData(std::span<const uint8_t> bytes) override {
    std::lock_guard<std::mutex> hold(lock);
    if (m_streamed) {
      // The response is kept as text: a block's text ends at its first NUL.
      const char* data = reinterpret_cast<const char*>(bytes.data());
      const size_t length = strnlen(data, bytes.size());
      if (text.size() + length > size_t(kResponseTextLimit)) textOverflow = true;
      else text.append(data, length);
      return true;
    }
    if (waiting.size() >= kWaitingBodyLimit) {
      paused = true;
      return false;
    }
    waiting.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    changed.notify_all();
    return true;
  }
  void onEnd(int32_t code) override {
    std::lock_guard<std::mutex> hold(lock);
    ended = true;
    endCode = code;
    if (m_streamed &&
        ((code != platform::curl::kTransferDone && code != platform::curl::kTransferCancelled) ||
         textOverflow))
      status.store(-1);
    changed.notify_all();
  }
  void onUploadProgress(int64_t bytesSent) override {
    std::lock_guard<std::mutex> hold(lock);
    uploaded.store(bytesSent);
    changed.notify_all();
  }

  // Waits until done() holds, the time passes or the cancel flag is set;
  // whether it holds. A set flag is seen within a slice of the wait.
  template <class Done>
  bool waitFor(std::unique_lock<std::mutex>& hold, Done done, const std::atomic<bool>* cancel,
               int32_t milliseconds) {
    constexpr auto kSlice = std::chrono::milliseconds(50);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      if (done()) return true;
      if (cancel && cancel->load()) return false;
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return false;
      changed.wait_for(hold,
                       cancel ? std::min<std::chrono::steady_clock::duration>(end - now, kSlice) : end - now);
    }
  }

  uint64_t id = 0;
  std::atomic<int32_t> status{0};
  std::atomic<int64_t> uploaded{0};
  std::mutex lock;
  std::condition_variable changed;
  // Under the lock.
  HostURLResponse response;
  bool responded = false;
  bool ended = false;
  int32_t endCode = 0;
  std::string waiting;  // body bytes of a synchronous response not yet read
  bool paused = false;
  std::string text;  // a streamed response
  bool textOverflow = false;

 private:
  const bool m_streamed;
};

PlatformHttpStream::PlatformHttpStream(HostURLConnection& connection, SystemProxySettings* proxies)
    : m_connection(connection), m_proxies(proxies) {}

PlatformHttpStream::~PlatformHttpStream() { close(); }

bool PlatformHttpStream::setHost(const char* host, int32_t port, bool secure) {
  m_host.assignText(host ? host : "");
  m_port = port;
  m_secure = secure;
  freeBody();
  m_statusCode = 0;
  return true;
}

void PlatformHttpStream::buildUrl(PlumoString& url, const char* host, int32_t port, const char* path,
                                  bool secure) const {
  url.assignText(secure ? "https://" : "http://");
  url.append(host ? host : "");
  url.appendChar(':');
  url.appendInt(port, 10);
  url.append(path ? path : "");
}

bool PlatformHttpStream::preparePost(const char* path, const char* contentType, int32_t /*ignored*/,
                                     int32_t contentLength) {
  if (contentLength < 0) return false;
  freeBody();
  if (contentLength != 0) {
    m_body = static_cast<uint8_t*>(gc::systemNew(size_t(contentLength) + 1, gc::kSystemMayFail));
    if (!m_body) return false;
    m_bodyCapacity = contentLength;
  }
  PlumoString url;
  buildUrl(url, m_host.c_str(), m_port, path, m_secure);
  return createPostRequest(url.c_str(), contentType, contentLength);
}

bool PlatformHttpStream::createPostRequest(const char* urlText, const char* contentType,
                                           int32_t contentLength) {
  m_hasRequest = false;
  if (!urlText || !*urlText || !isRequestUrl(urlText)) return false;
  // A line break would end the field and let the rest become fields of its own.
  if (!contentType || !*contentType || hasLineBreak(contentType)) return false;
  if (contentLength < 0) return false;
  m_request = HostURLRequest();
  m_request.url = urlText;
  m_request.method = "POST";
  m_request.headers = {{"Connection", "Close"},       {"User-Agent", kUserAgent},
                       {kVersionField, kVersion},     {"Accept-Types", "text/*"},
                       {"Content-Type", contentType}, {"Content-Length", std::to_string(contentLength)}};
  m_request.omittedFields = kOmittedFields;
  m_request.handleCookies = false;
  m_request.hasBody = true;
  m_url = urlText;
  m_hasRequest = true;
  return true;
}

bool PlatformHttpStream::appendBody(const uint8_t* bytes, int32_t length) {
  if (length == 0) return true;
  if (length < 0 || !bytes) return false;
  if (!m_body) return true;  // no buffer: the bytes are dropped
  if (length > m_bodyCapacity - m_bodyLength) return false;
  memcpy(m_body + m_bodyLength, bytes, size_t(length));
  m_bodyLength += length;
  return true;
}

void PlatformHttpStream::applyProxy(HostURLRequest& request) const {
  request.hasProxy = true;  // never the environment's
  std::string host;
  int port = 0;
  if (m_proxies && m_proxies->getSystemProxy(m_host.c_str() ? m_host.c_str() : "", m_secure, host, port))
    request.proxy = host + ":" + std::to_string(port);
}

bool PlatformHttpStream::start(bool streamed) {
  applyProxy(m_request);
  m_transfer = std::make_unique<Transfer>(streamed);
  m_transfer->id = m_connection.start(std::move(m_request), m_transfer.get());
  return m_transfer->id != 0;
}

int32_t PlatformHttpStream::openStreamed() {
  if (!m_hasRequest || m_transfer) {
    close();
    return 1;
  }
  // The Content-Length field says the declared length; a body that is not
  // complete would leave the server waiting for the rest.
  if (m_bodyLength != m_bodyCapacity) {
    close();
    return 1;
  }
  m_request.sharedBody = std::span<const uint8_t>(m_body, size_t(m_bodyLength));
  m_request.reportsUpload = true;
  if (!start(true)) {
    close();
    return 1;
  }
  return 0;
}

bool PlatformHttpStream::postSimple(const char* host, const char* path, int32_t port, const uint8_t* body,
                                    int32_t bodyLength, bool secure, const char* contentType) {
  close();
  m_responseHeaders.assignText("");
  m_host.assignText(host ? host : "");
  m_port = port;
  m_secure = secure;
  if (bodyLength < 0 || (bodyLength > 0 && !body)) return false;
  PlumoString url;
  buildUrl(url, host, port, path, secure);
  if (!url.c_str() || !isRequestUrl(url.c_str())) return false;
  if (contentType && hasLineBreak(contentType)) return false;
  m_request = HostURLRequest();
  m_request.url = url.c_str();
  m_request.method = "POST";
  if (contentType) m_request.headers.push_back({"Content-Type", contentType});
  m_request.omittedFields = kOmittedFields;
  m_request.handleCookies = false;
  m_request.hasBody = true;
  if (bodyLength > 0) m_request.body.assign(body, body + bodyLength);
  m_request.idleTimeoutSeconds = kTimeoutMilliseconds / 1000;
  m_request.reportsUpload = m_sentIsEnough;
  m_url = m_request.url;
  m_hasRequest = true;
  if (!start(false)) {
    close();
    return false;
  }
  // Open once the response has begun (or, when that is enough, the whole
  // request is sent); a transfer that ends first failed unless it ended
  // well (a response then came with it).
  Transfer& transfer = *m_transfer;
  std::unique_lock<std::mutex> hold(transfer.lock);
  const auto sent = [&] {
    return m_sentIsEnough && bodyLength > 0 && transfer.uploaded.load() >= bodyLength;
  };
  const bool settled = transfer.waitFor(
      hold, [&] { return transfer.responded || transfer.ended || sent(); }, m_cancel, m_waitMilliseconds);
  const bool opened = settled && (transfer.responded || sent());
  hold.unlock();
  if (!opened) {
    close();
    return false;
  }
  m_unreadAfterOpen = true;
  return true;
}

int32_t PlatformHttpStream::read(uint8_t* buffer, int32_t capacity) {
  m_unreadAfterOpen = false;
  if (!m_transfer || capacity <= 0) return -1;
  Transfer& transfer = *m_transfer;
  std::unique_lock<std::mutex> hold(transfer.lock);
  if (m_responseHeaders.length() == 0 && transfer.responded) {
    m_statusCode = transfer.response.status;
    m_responseHeaders.assignText(transfer.response.headers.c_str());
    m_location.assignText(transfer.response.location.c_str());
  }
  if (!transfer.waitFor(
          hold, [&] { return !transfer.waiting.empty() || transfer.ended; }, m_cancel, m_waitMilliseconds))
    return -1;
  if (transfer.waiting.empty()) return -1;  // the end, or the error that ended it
  const size_t count = std::min(transfer.waiting.size(), size_t(capacity));
  memcpy(buffer, transfer.waiting.data(), count);
  transfer.waiting.erase(0, count);
  const bool resume = transfer.paused;
  transfer.paused = false;
  hold.unlock();
  if (resume) m_connection.resume(transfer.id);
  return int32_t(count);
}

bool PlatformHttpStream::transferEnded() const {
  if (!m_transfer) return true;
  std::lock_guard<std::mutex> hold(m_transfer->lock);
  return m_transfer->ended;
}

int32_t PlatformHttpStream::statusCode() const {
  return m_transfer ? m_transfer->status.load() : m_statusCode;
}

int32_t PlatformHttpStream::bytesWritten() const {
  if (!m_transfer) return 0;
  const int64_t count = m_transfer->uploaded.load();
  return count > INT32_MAX ? INT32_MAX : int32_t(count);
}

PlumoString PlatformHttpStream::location() const {
  if (!m_transfer) return m_location;
  PlumoString text;
  std::lock_guard<std::mutex> hold(m_transfer->lock);
  text.assignText(m_transfer->response.location.c_str());
  return text;
}

PlumoString PlatformHttpStream::responseText() const {
  PlumoString text;
  if (!m_transfer) return text;
  std::lock_guard<std::mutex> hold(m_transfer->lock);
  text.assignText(m_transfer->text.c_str());
  return text;
}

void PlatformHttpStream::close() {
  m_unreadAfterOpen = false;
  if (m_transfer) {
    if (m_transfer->id) m_connection.cancelAndWait(m_transfer->id);
    m_statusCode = m_transfer->status.load();
    m_location.assignText(m_transfer->response.location.c_str());
    m_transfer.reset();
  }
  m_request = HostURLRequest();
  m_hasRequest = false;
  freeBody();
}

void PlatformHttpStream::freeBody() {
  if (m_body) gc::systemDelete(m_body);
  m_body = nullptr;
  m_bodyCapacity = 0;
  m_bodyLength = 0;
}

}  // namespace net
