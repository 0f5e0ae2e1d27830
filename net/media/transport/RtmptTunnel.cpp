// The tunnel's session exchanges, its posts with their sequence numbers and
// the pipelining wait, the ordered reading of the responses with their
// poll bytes, and the close. Requests are synchronous HTTP streams: a post
// returns once its response has begun, and the receive thread reads each
// response to its end before it takes the next.
#include "net/media/transport/RtmptTunnel.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "net/http/PlatformHttpStream.h"
#include "net/media/transport/NetConnectionTransport.h"
#include "platform/curl/HostURLConnection.h"
#include "platform/sockets/IpAddress.h"
#include "platform/threads/PlatformThread.h"

namespace net {

// A node of the singly linked list between the threads: post appends it at the tail once its
// request has started, and read unlinks the head. Whoever unlinks a node owns it and deletes it,
// which also ends its stream.
struct RtmptTunnel::Request {
  std::unique_ptr<PlatformHttpStream> stream;
  Request* next = nullptr;
  // True until read has taken the poll byte off the response; after that, every byte of the stream
  // is payload.
  bool firstBytePending = true;
};

namespace {

constexpr uint8_t kZeroByte[1] = {0};

// A host name of letters, digits, '-' and '.', or an address literal (in
// its canonical text); empty when the text is neither.
std::string sessionHostOf(const std::string& text) {
  // The address forms are tried first because the name test below refuses ':' and brackets, which
  // address literals may contain.
  IpAddress address;
  if (address.fromText(text.c_str(), IpAddress::kUnbracketed) ||
      address.fromText(text.c_str(), IpAddress::kBracketed))
    return address.toText();
  const bool name = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.';
  });
  return name ? text : std::string();
}

bool isSessionIdCharacter(unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.'; }

}  // namespace

// Both texts are lowered on copies, so the caller's block stays as it is. For "X-Limit: 12" ended
// by a CR, the scan skips the colon and the space, then builds 1 and 12. On false, value is left
// untouched.
bool httpHeaderNumber(std::string_view headers, std::string_view name, int32_t* value) {
  std::string lowered(headers);
  std::string key(name);
  for (std::string* text : {&lowered, &key})
    std::transform(text->begin(), text->end(), text->begin(),
                   [](unsigned char c) { return std::tolower(c); });
  const size_t at = lowered.find(key);
  if (key.empty() || at == std::string::npos) return false;
  size_t i = at + key.size();
  if (i < lowered.size() && lowered[i] == ':') ++i;
  while (i < lowered.size() && lowered[i] == ' ') ++i;
  const size_t end = lowered.find_first_of("\r\n", i);
  if (i >= lowered.size() || end == std::string::npos || end == i) return false;
  int64_t number = 0;
  // Clamping at every digit keeps the sum within 64 bits however long the digit run is;
  // 99999999999 ends as INT32_MAX.
  for (; i < end && std::isdigit(static_cast<unsigned char>(lowered[i])); ++i)
    number = std::min<int64_t>(number * 10 + (lowered[i] - '0'), INT32_MAX);
  *value = int32_t(number);
  return true;
}

RtmptTunnel::RtmptTunnel(SystemProxySettings* proxies) : m_proxies(proxies) {}

// Only frees the queued requests and the one being read; it posts no "/close", so a session is
// ended on the server by close() alone.
RtmptTunnel::~RtmptTunnel() {
  destroyRequests();
  delete std::exchange(m_current, nullptr);
}

// A missing content type leaves the one set earlier in place. Type 2 (CONNECT) does not send the
// requests through the HTTP proxy; only 1 and 3 do.
void RtmptTunnel::configure(const TransportOptions& options) {
  if (options.contentType) setContentType(*options.contentType);
  m_useProxy = options.proxyType == 1 || options.proxyType == 3;
}

void RtmptTunnel::setContentType(std::string_view type) {
  std::lock_guard<std::mutex> hold(m_sessionLock);
  m_contentType = std::string(type);
}

// Steady-clock milliseconds cut to 32 bits. The count wraps, so compare times only by unsigned
// subtraction, as read does.
uint32_t RtmptTunnel::now() const {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// The HostURLConnection is made on first use and shared by every later stream.
std::unique_ptr<PlatformHttpStream> RtmptTunnel::newStream(bool closing) {
  if (!m_connection) m_connection = std::make_unique<platform::curl::HostURLConnection>();
  auto stream = std::make_unique<PlatformHttpStream>(*m_connection, m_useProxy ? m_proxies : nullptr);
  // m_stopping is usually set by the time a close runs, so a closing stream tied to that flag
  // would give up before it was sent; it gets a time limit instead.
  if (closing) {
    stream->setSentIsEnough(true);
    stream->setWaitMilliseconds(kCloseWaitMilliseconds);
  } else stream->setCancelFlag(&m_stopping);
  return stream;
}

// Reads one line of the answer, byte by byte, up to a line feed, the end of the data or a
// cancelled open. Lines of 8 to 39 characters go on to the host check; 40 or more count as cut off
// and are refused.
std::string RtmptTunnel::identHost(PlatformHttpStream& stream, const std::string& host, int32_t port) {
  std::string contentType;
  {
    std::lock_guard<std::mutex> hold(m_sessionLock);
    contentType = m_contentType.value_or("");
  }
  if (!stream.postSimple(host.c_str(), "/zqd/ident2", port, kZeroByte, 1, false,
                         contentType.empty() ? nullptr : contentType.c_str()))
    return {};
  std::string line;
  uint8_t byte = 0;
  while (line.size() < kIdentLimit && !m_openCancelled) {
    if (stream.read(&byte, 1) != 1 || byte == '\n') break;
    line.push_back(char(byte));
  }
  stream.close();
  if (line.size() >= kIdentLimit || line.size() < kIdentMinimum) return {};
  return sessionHostOf(line);
}

std::string RtmptTunnel::openSession(PlatformHttpStream& stream, const std::string& host, int32_t port,
                                     bool useTls) {
  std::string contentType;
  {
    std::lock_guard<std::mutex> hold(m_sessionLock);
    contentType = m_contentType.value_or("");
  }
  if (!stream.postSimple(host.c_str(), "/open/1", port, kZeroByte, 1, useTls,
                         contentType.empty() ? nullptr : contentType.c_str()))
    return {};
  std::string line;
  for (;;) {
    if (m_openCancelled) return {};
    uint8_t byte = 0;
    // A negative count is a failure, 0 means nothing has arrived yet and the loop tries again;
    // only a line feed completes the id.
    const int32_t count = stream.read(&byte, 1);
    if (count < 0) return {};
    if (count == 1 && byte == '\n') break;
    if (count == 1) {
      // A 32nd character fails the whole open rather than being dropped, since a shortened id
      // would name another session.
      if (!isSessionIdCharacter(byte) || line.size() >= size_t(kSessionIdLimit)) return {};
      line.push_back(char(byte));
    }
    platform::sleepMilliseconds(kSleepMilliseconds);
  }
  if (line.empty()) return {};
  int32_t limit = 0;
  if (httpHeaderNumber(stream.responseHeaders().textOrEmpty(), "X-RTMPT-Max-Pipelined-Requests", &limit) &&
      limit > 0) {
    std::lock_guard<std::mutex> hold(m_sessionLock);
    // A header of 40 is stored as 16; a missing header or a 0 leaves the limit as it was, which is
    // 1 after the close that starts every open.
    m_pipeliningLimit = std::min(limit, kPipeliningCap);
  }
  return line;
}

bool RtmptTunnel::open(const char* host, int32_t port, bool useTls) {
  // Ends an earlier session first. The flags are cleared only afterwards, because close() without
  // a session sets m_openCancelled, which would stop this open at once.
  close();
  m_openCancelled = false;
  m_stopping = false;
  const std::string requested = host ? host : "";
  std::unique_ptr<PlatformHttpStream> stream = newStream();
  std::string chosen = requested;
  bool identUsed = false;
  if (!useTls) {
    std::string named = identHost(*stream, requested, port);
    if (!named.empty()) {
      chosen = std::move(named);
      identUsed = true;
    }
  }
  std::string session = openSession(*stream, chosen, port, useTls);
  // The host named by the ident answer may not serve the session, so the requested host gets one
  // more try, unless the open was cancelled.
  if (session.empty() && identUsed && !m_openCancelled) {
    chosen = requested;
    session = openSession(*stream, chosen, port, useTls);
  }
  stream.reset();
  std::lock_guard<std::mutex> hold(m_sessionLock);
  if (session.empty()) {
    m_pipeliningLimit = 1;
    return false;
  }
  m_host = chosen;
  m_port = port;
  m_useTls = useTls;
  m_sequence = 0;
  m_sessionId = session;
  // Changes the generation together with the session id, so a post begun under an earlier session
  // can tell that its request is stale.
  ++m_generation;
  return true;
}

// Waits for room, copies the session record, sends without holding a lock, then queues the request
// for read. The first send of session "ab" goes to "/send/ab/0", the next post to "/idle/ab/1" if
// it is a poll: all paths share one sequence.
int32_t RtmptTunnel::post(std::string_view path, const uint8_t* body, int32_t length) {
  for (;;) {
    int32_t limit;
    {
      std::lock_guard<std::mutex> hold(m_sessionLock);
      limit = m_pipeliningLimit;
    }
    {
      std::lock_guard<std::mutex> hold(m_requestLock);
      // With a limit of 1, a post goes ahead at a count of 0 or 1 and waits at 2. The count falls
      // when read takes a request off the list, not when its response ends.
      if (m_count <= limit) break;
    }
    if (m_stopping) return -1;
    platform::sleepMilliseconds(kSleepMilliseconds);
  }
  std::string host, target, contentType;
  int32_t port;
  bool useTls;
  uint64_t generation;
  {
    std::lock_guard<std::mutex> hold(m_sessionLock);
    if (m_sessionId.empty()) return -1;
    // The number is taken under the same lock as the id, so no two posts of a session carry the
    // same one. It is used up even when the request then fails.
    target = std::string(path) + "/" + m_sessionId + "/" + std::to_string(m_sequence++);
    host = m_host;
    port = m_port;
    useTls = m_useTls;
    contentType = m_contentType.value_or("");
    generation = m_generation;
    // Clearing the id here makes any later post return -1, so nothing follows the closing request.
    if (path == "/close") m_sessionId.clear();
  }
  std::unique_ptr<PlatformHttpStream> stream = newStream(path == "/close");
  if (!stream->postSimple(host.c_str(), target.c_str(), port, body, length, useTls,
                          contentType.empty() ? nullptr : contentType.c_str()))
    return -1;
  // The closing request is never queued; its stream is dropped on return.
  if (path == "/close") return length;
  {
    std::lock_guard<std::mutex> session(m_sessionLock);
    // A close while the request was on its way: its answer has no reader.
    if (generation != m_generation || m_sessionId.empty()) return -1;
  }
  auto* request = new Request{std::move(stream)};
  std::lock_guard<std::mutex> hold(m_requestLock);
  (m_tail ? m_tail->next : m_head) = request;
  m_tail = request;
  ++m_count;
  return length;
}

bool RtmptTunnel::sendIdle() {
  {
    std::lock_guard<std::mutex> hold(m_requestLock);
    // A queued request already gives the server a response to put bytes in, so no poll is needed
    // and that counts as success.
    if (m_count != 0) return true;
  }
  return post("/idle", kZeroByte, 1) >= 0;
}

// Loops until it has bytes to hand over or must end: take the oldest request, strip its poll byte,
// then copy payload until the stream reports a negative count and the next request's turn comes.
int32_t RtmptTunnel::read(uint8_t* buffer, int32_t length) {
  if (!hasSession() && !m_current) return 0;
  for (;;) {
    // The exchange uses the stop up, so one stop ends one read; m_stopping stays set for the
    // posts.
    if (m_stopRequested.exchange(false)) return -1;
    if (!m_current) {
      {
        std::lock_guard<std::mutex> hold(m_requestLock);
        if ((m_current = m_head)) {
          m_head = m_current->next;
          if (!m_head) m_tail = nullptr;
          --m_count;
        }
      }
      if (!m_current) {
        // The interval starts at 0, so the first pass with nothing queued asks for a poll at once.
        // The transport is only asked; the post itself is not made here.
        if (now() - m_lastResponseTime >= m_pollInterval && m_transport) m_transport->requestPoll();
        platform::sleepMilliseconds(kSleepMilliseconds);
        continue;
      }
    }
    if (m_current->firstBytePending) {
      uint8_t first = 0;
      // The lowest bit must be set and the upper seven count steps of 32 ms: a byte of 9 gives 4 *
      // 32 = 128, and 255 gives 4064.
      if (m_current->stream->read(&first, 1) != 1 || (first & 1) == 0) return -1;
      m_current->firstBytePending = false;
      m_pollInterval = uint32_t(first >> 1) * 32;
      m_lastResponseTime = now();
      platform::yieldThread();
      continue;
    }
    const int32_t count = m_current->stream->read(buffer, length);
    if (count < 0) {
      // A negative count finishes this response only, not the connection; the next pass takes the
      // next request.
      delete std::exchange(m_current, nullptr);
      platform::sleepMilliseconds(kSleepMilliseconds);
      continue;
    }
    if (count == 0) {
      platform::sleepMilliseconds(kSleepMilliseconds);
      continue;
    }
    platform::yieldThread();
    return count;
  }
}

void RtmptTunnel::requestStop() {
  m_stopRequested = true;
  m_stopping = true;
}

void RtmptTunnel::destroyRequests() {
  std::lock_guard<std::mutex> hold(m_requestLock);
  while (Request* request = m_head) {
    m_head = request->next;
    delete request;
  }
  m_tail = nullptr;
  m_count = 0;
}

void RtmptTunnel::close() {
  std::lock_guard<std::mutex> closing(m_closeLock);
  if (hasSession()) {
    // Emptying the list brings the count to 0, so the "/close" post finds room at once instead of
    // waiting on responses nobody will read.
    destroyRequests();
    if (m_transport) m_transport->wake();
    post("/close", kZeroByte, 1);
  } else {
    // An open in progress on the send thread stops at its next byte.
    m_openCancelled = true;
  }
  // Repeated because a post on the other thread may have queued its request after the first sweep
  // and before the session id was cleared.
  destroyRequests();
  delete std::exchange(m_current, nullptr);
  std::lock_guard<std::mutex> hold(m_sessionLock);
  m_host.clear();
  m_port = 0;
  m_useTls = false;
  m_sequence = 0;
  m_pipeliningLimit = 1;
  m_sessionId.clear();
  // Also invalidates a post still on its way, even if a new session opens before that post
  // returns.
  ++m_generation;
}

bool RtmptTunnel::hasSession() {
  std::lock_guard<std::mutex> hold(m_sessionLock);
  return !m_sessionId.empty();
}

std::string RtmptTunnel::sessionHost() {
  std::lock_guard<std::mutex> hold(m_sessionLock);
  return m_host;
}

int32_t RtmptTunnel::pipeliningLimit() {
  std::lock_guard<std::mutex> hold(m_sessionLock);
  return m_pipeliningLimit;
}

int32_t RtmptTunnel::outstanding() {
  std::lock_guard<std::mutex> hold(m_requestLock);
  return m_count;
}

}  // namespace net
