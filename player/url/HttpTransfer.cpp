// The network road: the request a stream sends, and the client that turns
// the connection's events into the stream's messages.
#include "player/url/HttpTransfer.h"

#include <strings.h>

#include <cstring>
#include <mutex>

#include "gc/alloc/SystemMemory.h"
#include "player/url/HttpHeaders.h"
#include "player/url/UrlResolution.h"
#include "platform/curl/HostURLConnection.h"
#include "player/core/UrlRequests.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDecisionCallout.h"

namespace net {
namespace {

// Builds a stream's HTTP request and carries its events back. start and resume lead to
// startRequest, which collects the headers with applyHeaders, counts the request as live and hands
// the connection a RequestClient. That client runs on the connection's thread and turns each
// response, block and end into a message stamped with the request's number. The live count, shared
// by both threads under a lock, tells the stream when its worker starts and finishes. Clients stay
// in m_started until the transfer is destroyed, because the connection uses them by plain pointer.
bool sameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Header names whose presence makes the request skip any cached answer.
bool isConditionalHeader(const std::string& name) {
  static const char* const kNames[] = {"If-None-Match", "If-Modified-Since",   "If-Match",
                                       "If-Range",      "If-Unmodified-Since", "Range"};
  for (const char* known : kNames)
    if (sameName(name, known)) return true;
  return false;
}

// The credentials of a request are for the server it was made to: a
// redirect elsewhere goes on without them.
bool sameOrigin(const UrlResolution& a, const UrlResolution& b) {
  UrlResolution rootA;
  UrlResolution rootB;
  // Without a server root on both sides nothing can be compared, and the credentials stay out.
  if (!a.serverRoot(rootA) || !b.serverRoot(rootB)) return false;
  return strcasecmp(rootA.m_url.c_str(), rootB.m_url.c_str()) == 0;
}

}  // namespace

void RequestHeaderFields::set(const std::string& name, const std::string& value) {
  for (auto& field : fields) {
    if (strcasecmp(field.first.c_str(), name.c_str()) == 0) {
      // Only the value changes: the field keeps its place and the spelling of its first name.
      field.second = value;
      return;
    }
  }
  fields.emplace_back(name, value);
}

void RequestHeaderFields::add(const std::string& name, const std::string& value) {
  for (auto& field : fields) {
    if (strcasecmp(field.first.c_str(), name.c_str()) == 0) {
      // Example: "Accept" with "a", then "accept" with "b", leaves one field "Accept" with "a, b".
      field.second += ", " + value;
      return;
    }
  }
  fields.emplace_back(name, value);
}

const std::string* RequestHeaderFields::find(const std::string& name) const {
  // The pointer returned leads into the vector, so a later set or add can make it invalid.
  for (const auto& field : fields)
    if (strcasecmp(field.first.c_str(), name.c_str()) == 0) return &field.second;
  return nullptr;
}

RequestHeaderFields applyHeaders(const PlatformURLStream& stream) {
  // Order matters here: the script's lines go in first, and the later set calls for User-Agent and
  // the version header replace any script field of the same name.
  RequestHeaderFields out;
  out.useCache = stream.usesCache();
  const bool hasBody = stream.postData() != nullptr;
  bool hasScriptReferer = false;
  std::string scriptReferer;
  if (const char* block = stream.headerText()) {
    // Lines end at CR or LF; a run of them is one separator. The first
    // line is the body's content type.
    const char* p = block;
    bool first = true;
    // The first pass runs even on an empty block, so the first line always counts as the content
    // type. A block "\r\nX: 1" has an empty type and then the field X.
    while (first || *p) {
      const char* end = p + strcspn(p, "\r\n");
      const std::string line(p, end);
      p = end + strspn(end, "\r\n");
      if (first) {
        first = false;
        // Without a body the content type is dropped, unless the stream asks for it all the same.
        if (hasBody || stream.sendsContentTypeWithoutBody()) out.set("Content-Type", line);
        continue;
      }
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string name = line.substr(0, colon);
      // Example: "Range: bytes=0-9" splits into "Range" and "bytes=0-9", and turns useCache off
      // below. A line with nothing but spaces after the colon gives an empty value.
      const size_t valueStart = line.find_first_not_of(' ', colon + 1);
      const std::string value = valueStart == std::string::npos ? "" : line.substr(valueStart);
      if (sameName(name, "Referer")) {
        // Held back from the fields, because whether it may be sent is decided only after all
        // lines are read. If several are given, the last one counts.
        hasScriptReferer = true;
        scriptReferer = value;
      } else {
        out.add(name, value);
      }
      if (out.useCache && isConditionalHeader(name)) out.useCache = false;
    }
  } else if (hasBody) {
    out.set("Content-Type", (stream.loadFlags() & player::kRequestMediaCall)
                                ? "application/x-amf"
                                : "application/x-www-form-urlencoded");
  }
  out.set("User-Agent", stream.userAgent() ? stream.userAgent() : kDefaultUserAgent);
  if (UrlStreamSecurity* security = stream.security()) {
    if (player::SecurityContext* requester = security->requester()) {
      player::SecurityDecisionCallout* callout = requester->getDecisionCallout();
      // The script's Referer needs a decision of exactly 1. Otherwise the requester's own URL is
      // tried under refererAllowed, and a stream without security or requester sends no Referer.
      if (hasScriptReferer && callout && callout->scriptRefererDecision() == 1) {
        out.set("Referer", scriptReferer);
      } else if (const char* requesterUrl = requester->urlString().c_str(); requesterUrl && *requesterUrl) {
        if (refererAllowed(stream.location().m_url.c_str(), &requesterUrl)) out.set("Referer", requesterUrl);
      }
    }
  }
  out.set(kVersionHeaderName, kVersionHeaderValue);
  return out;
}

namespace {

using platform::curl::HostURLClient;
using platform::curl::HostURLConnection;
using platform::curl::HostURLRequest;
using platform::curl::HostURLResponse;

class HttpTransfer;

// One request's events, on the connection's thread.
class RequestClient : public HostURLClient {
 public:
  RequestClient(HttpTransfer& owner, PlatformURLStream& stream, uint32_t request, bool synchronous)
      : m_owner(owner), m_stream(stream), m_request(request), m_synchronous(synchronous) {}
  void onResponse(const HostURLResponse& response) override {
    auto* message = new PlatformURLStream::NotifyReceiveResponseMessage();
    message->request = m_request;
    message->status = response.status;
    message->url = response.url;
    message->headers = response.headers;
    message->location = response.location;
    message->expectedLength = response.expectedLength;
    m_stream.deliver(message);
  }
  bool onData(std::span<const uint8_t> bytes) override {
    // The result tells the connection whether the block was taken; queueHasRoom later resumes the
    // request.
    if (!m_synchronous) return m_stream.postDataIfRoom(m_request, bytes);
    // The main thread takes a synchronous load's blocks as they come.
    auto* message = new PlatformURLStream::NotifyDataMessage();
    message->request = m_request;
    // The bytes are copied, since the message is read on another thread and must not depend on the
    // connection's buffer.
    message->bytes.assign(bytes.begin(), bytes.end());
    m_stream.deliver(message);
    return true;
  }
  void onEnd(int32_t code) override;

 private:
  HttpTransfer& m_owner;
  PlatformURLStream& m_stream;
  uint32_t m_request;
  bool m_synchronous;
};

class HttpTransfer : public URLTransfer {
 public:
  explicit HttpTransfer(HostURLConnection& connection) : m_connection(connection) {}
  // The clients are freed only after this body has run, when the members are destroyed, so each
  // outlives the wait for its request.
  ~HttpTransfer() override {
    // The stream goes: no request may reach it any more.
    for (const Started& started : m_started) m_connection.cancelAndWait(started.id);
  }

  void start(PlatformURLStream& stream) override {
    m_stream = &stream;
    m_synchronous = stream.synchronous();
    if (!stream.transferOpened()) return;
    startRequest(stream);
    // m_current is 0 when startRequest failed, and then there is no request to wait for.
    if (m_synchronous && m_current) stream.runSynchronousWait();
  }
  void resume(PlatformURLStream& stream, bool goOn) override {
    if (goOn) startRequest(stream);
  }
  void stop() override {
    endRequest();
    // A synchronous load sits in runSynchronousWait, and this lets it return.
    if (m_synchronous && m_stream) m_stream->endSynchronousWait();
  }
  void endRequest() override {
    // Unlike the destructor this does not wait, so the old client may still be called for a while
    // and must stay in m_started.
    if (m_current) m_connection.cancel(m_current);
    m_current = 0;
  }
  void queueHasRoom() override {
    if (m_current) m_connection.resume(m_current);
  }
  bool runsSynchronously() const override { return m_synchronous; }

  // On the connection's thread, the last a request's client does.
  void requestEnded() {
    // The count and the mark change under one lock. Otherwise the end of one request could mark
    // the worker finished just after the next had marked it started.
    std::lock_guard<std::mutex> hold(m_liveLock);
    if (--m_live == 0) m_stream->markWorkerFinished();
  }

 private:
  struct Started {
    uint64_t id;
    std::unique_ptr<RequestClient> client;
  };

  uint32_t idleTimeoutSeconds(PlatformURLStream& stream) const {
    const int32_t level = stream.host().compatibilityLevel();
    // Levels up to 665 give 0, 666 and 667 give 3600, and from 668 on the stream's own value
    // counts: 2500 becomes 2 seconds.
    if (level <= 665) return 0;
    if (level <= 667) return 3600;
    const double seconds = stream.idleTimeout() / 1000;
    if (seconds <= 0) return 0;
    // A positive value below 1 is raised to 1, so it does not turn into the 0 that stands for no
    // value. The upper limit of 31536000 keeps the conversion to uint32_t in range.
    return seconds >= 86400.0 * 365 ? 86400u * 365 : uint32_t(seconds < 1 ? 1 : seconds);
  }

  void startRequest(PlatformURLStream& stream) {
    const char* text = stream.location().m_url.c_str();
    char* cleaned = trimAndEscapeSpaces(&text);
    const std::string url = cleaned ? cleaned : "";
    gc::systemDelete(cleaned);
    // This failure comes before beginRequest and the live count, so there is nothing to undo.
    if (url.empty()) {
      stream.failWithCode(platform::curl::kBadUrl);
      return;
    }
    HostURLRequest request;
    request.url = url;
    request.method = stream.method() ? stream.method() : "GET";
    // The connection keeps no cache of its own, so the cache choice
    // (fields.useCache) asks nothing of the wire.
    RequestHeaderFields fields = applyHeaders(stream);
    request.headers = std::move(fields.fields);
    if (stream.postData()) {
      request.hasBody = true;
      request.body.assign(stream.postData(), stream.postData() + stream.postDataLength());
    }
    request.handleCookies = stream.handlesCookies();
    request.idleTimeoutSeconds = idleTimeoutSeconds(stream);
    // The location may have moved on through redirects, while requestUrl is what the credentials
    // are matched against. An empty user name sends none.
    if (stream.authenticates() && stream.userName().c_str() && *stream.userName().c_str() &&
        sameOrigin(stream.location(), stream.requestUrl())) {
      request.hasCredentials = true;
      request.user = stream.userName().c_str();
      request.password = stream.password().c_str() ? stream.password().c_str() : "";
    }
    auto client = std::make_unique<RequestClient>(*this, stream, stream.beginRequest(), m_synchronous);
    {
      std::lock_guard<std::mutex> hold(m_liveLock);
      // Counted before the connection starts, because onEnd may run before start returns; the
      // count would then go to -1 and back to 0 without either mark. On a redirect the new request
      // can raise it from 1 to 2, and the worker is finished only after both have ended.
      if (m_live++ == 0) stream.markWorkerStarted();
    }
    const uint64_t id = m_connection.start(std::move(request), client.get());
    if (!id) {
      // No id means no request was started, so the count raised above is taken back here.
      requestEnded();
      stream.failWithCode(platform::curl::kCannotMakeRequest);
      return;
    }
    m_current = id;
    // Moving the unique_ptr leaves the client at its address, which the connection already holds.
    m_started.push_back({id, std::move(client)});
  }

  HostURLConnection& m_connection;
  // Null until start, which is why stop tests it.
  PlatformURLStream* m_stream = nullptr;
  bool m_synchronous = false;
  // The request that cancel and resume act on, or 0 when there is none.
  uint64_t m_current = 0;
  std::vector<Started> m_started;
  std::mutex m_liveLock;
  // Requests whose end is still to come, including cancelled ones.
  int32_t m_live = 0;
};

void RequestClient::onEnd(int32_t code) {
  // A cancelled request sends the stream no message, but it still has to be counted down below.
  if (code != platform::curl::kTransferCancelled) {
    if (code == platform::curl::kTransferDone) {
      auto* message = new PlatformURLStream::NotifyFinishedLoadingMessage();
      message->request = m_request;
      m_stream.deliver(message);
    } else {
      auto* message = new PlatformURLStream::NotifyErrorMessage();
      message->request = m_request;
      message->code = code;
      m_stream.deliver(message);
    }
  }
  // Must stay last: once the count reaches 0 the stream's worker is marked finished, and no
  // message may follow that.
  m_owner.requestEnded();
}

}  // namespace

std::unique_ptr<URLTransfer> makeHttpTransfer(platform::curl::HostURLConnection& connection) {
  // The transfer keeps only a reference, so the connection must outlive it.
  return std::make_unique<HttpTransfer>(connection);
}

}  // namespace net
