// The connection's thread: commands in, one multi handle, transfers out.
// Headers are collected per response; a response is handed to the client
// when its header block ends, except 401 and 407, which wait for the end of
// the transfer (curl may answer the challenge once and get a new response).
#include "platform/curl/HostURLConnection.h"

#include <strings.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/curl/CurlLibrary.h"

namespace platform::curl {

int32_t platformCodeOfCurlResult(int curlCode) {
  // One table from curl's results onto the platform's codes.
  static const struct {
    CURLcode result;
    int32_t code;
  } kCodes[] = {
      {CURLE_OK, kTransferDone},
      {CURLE_OPERATION_TIMEDOUT, kTimedOut},
      {CURLE_COULDNT_RESOLVE_HOST, kCannotFindHost},
      {CURLE_COULDNT_RESOLVE_PROXY, kCannotFindHost},
      {CURLE_COULDNT_CONNECT, kCannotConnectToHost},
      {CURLE_GOT_NOTHING, kConnectionLost},
      {CURLE_SEND_ERROR, kConnectionLost},
      {CURLE_RECV_ERROR, kConnectionLost},
      {CURLE_PARTIAL_FILE, kConnectionLost},
      {CURLE_HTTP2, kConnectionLost},
      {CURLE_PEER_FAILED_VERIFICATION, kCertificateUntrusted},
      {CURLE_SSL_CONNECT_ERROR, kCertificateUntrusted},
      {CURLE_SSL_CACERT_BADFILE, kCertificateUntrusted},
      {CURLE_URL_MALFORMAT, kBadUrl},
      {CURLE_UNSUPPORTED_PROTOCOL, kBadUrl},
  };
  for (const auto& entry : kCodes)
    if (entry.result == curlCode) return entry.code;
  return kCannotMakeRequest;
}

namespace {

// The most header text one response may carry.
constexpr size_t kHeaderBlockLimit = 256 * 1024;

bool isAuthenticationStatus(long status) { return status == 401 || status == 407; }

struct Transfer {
  const CurlLibrary* curl = nullptr;  // the connection's, loaded
  uint64_t id = 0;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  HostURLClient* client = nullptr;
  HostURLRequest request;
  std::string headers;  // of the response being read
  long status = 0;
  bool responseSent = false;
  HostURLResponse response;

  ~Transfer() {
    if (easy) curl->easy_cleanup(easy);
    if (headerList) curl->slist_free_all(headerList);
  }

  void takeResponse() {
    curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = int32_t(status);
    response.headers = headers;
    char* url = nullptr;
    curl->easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
    response.url = url ? url : request.url;
    // curl knows the redirect target only once the transfer ended; the
    // field is taken as sent (the caller resolves it against the URL).
    response.location = fieldValue("location");
    curl_off_t length = -1;
    curl->easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    response.expectedLength = length;
  }
  std::string fieldValue(const char* name) const {
    const size_t length = strlen(name);
    for (size_t start = 0; start < headers.size();) {
      size_t end = headers.find("\r\n", start);
      if (end == std::string::npos) end = headers.size();
      if (end - start > length && headers[start + length] == ':' &&
          strncasecmp(headers.c_str() + start, name, length) == 0) {
        size_t value = start + length + 1;
        while (value < end && (headers[value] == ' ' || headers[value] == '\t')) ++value;
        return headers.substr(value, end - value);
      }
      start = end + 2;
    }
    return {};
  }
  void sendResponse() {
    if (responseSent) return;
    responseSent = true;
    client->onResponse(response);
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* argument) {
    auto* self = static_cast<Transfer*>(argument);
    const size_t length = size * count;
    std::string line(data, length);
    if (line.rfind("HTTP/", 0) == 0) {
      self->headers.clear();  // a new response (after 100, or a challenge answered)
      return length;
    }
    if (line != "\r\n" && line != "\n") {
      // A header block past the limit ends the transfer (curl reports a
      // write error): a server cannot make the text grow without bound.
      if (self->headers.size() + length > kHeaderBlockLimit) return 0;
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      self->headers += line + "\r\n";
      return length;
    }
    self->takeResponse();
    if (self->status >= 100 && self->status < 200) return length;
    if (!isAuthenticationStatus(self->status)) self->sendResponse();
    return length;
  }

  static size_t onBody(char* data, size_t size, size_t count, void* argument) {
    auto* self = static_cast<Transfer*>(argument);
    const size_t length = size * count;
    // The body of a challenge is never the answer.
    if (isAuthenticationStatus(self->status)) return length;
    self->sendResponse();
    if (length == 0) return 0;
    if (!self->client->onData(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data), length)))
      return CURL_WRITEFUNC_PAUSE;
    return length;
  }

  static int onProgress(void* argument, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    static_cast<Transfer*>(argument)->client->onUploadProgress(int64_t(uploaded));
    return 0;
  }
  void reportUpload() {
    if (!request.reportsUpload) return;
    curl_off_t uploaded = 0;
    curl->easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    client->onUploadProgress(int64_t(uploaded));
  }
};

}  // namespace

struct HostURLConnection::State {
  enum class Command { kStart, kResume, kCancel };
  struct Order {
    Command command;
    uint64_t id;
    std::unique_ptr<Transfer> transfer;
  };

  CurlLibrary curl;
  bool loaded = false;  // without libcurl no transfer starts and no thread runs
  CURLM* multi = nullptr;
  CURLSH* share = nullptr;  // the cookie store; used on the thread only
  std::thread thread;
  mutable std::mutex lock;
  std::condition_variable ended;
  std::deque<Order> orders;
  std::set<uint64_t> live;  // started and not yet ended
  uint64_t lastId = 0;
  bool stopping = false;
  std::map<uint64_t, std::unique_ptr<Transfer>> transfers;  // the thread's own

  void post(Order order) {
    if (!loaded) return;  // nothing was started
    {
      std::lock_guard<std::mutex> hold(lock);
      orders.push_back(std::move(order));
    }
    curl.multi_wakeup(multi);
  }

  void finish(uint64_t id, int32_t code) {
    auto found = transfers.find(id);
    if (found == transfers.end()) return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    transfers.erase(found);
    curl.multi_remove_handle(multi, transfer->easy);
    if (code == kTransferDone && isAuthenticationStatus(transfer->status)) {
      // A challenge not answered, or answered once without success.
      transfer->sendResponse();
      code = kAuthenticationCancelled;
    } else if (code == kTransferDone) {
      transfer->sendResponse();
    }
    transfer->reportUpload();
    transfer->client->onEnd(code);
    std::lock_guard<std::mutex> hold(lock);
    live.erase(id);
    ended.notify_all();
  }

  bool configure(Transfer& transfer) {
    CURL* easy = curl.easy_init();
    if (!easy) return false;
    transfer.easy = easy;
    const HostURLRequest& request = transfer.request;
    curl.easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl.easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl.easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Body blocks of up to 64 KB: a client's few waiting blocks hold more.
    curl.easy_setopt(easy, CURLOPT_BUFFERSIZE, 65536L);
    if (request.method == "HEAD") curl.easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else if (request.method != "GET") curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.hasBody) {
      const std::span<const uint8_t> body =
          request.sharedBody.empty() ? std::span<const uint8_t>(request.body) : request.sharedBody;
      // Never a null pointer: curl would read the body from standard input.
      curl.easy_setopt(easy, CURLOPT_POSTFIELDS,
                       body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
      curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    }
    if (request.hasProxy) curl.easy_setopt(easy, CURLOPT_PROXY, request.proxy.c_str());
    if (request.reportsUpload) {
      curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
      curl.easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
      curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    }
    for (const auto& [name, value] : request.headers) {
      // "Name:" with an empty value would remove curl's own field; "Name;" sends it empty.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      transfer.headerList = curl.slist_append(transfer.headerList, line.c_str());
    }
    // No "Expect: 100-continue" round trip before a body.
    transfer.headerList = curl.slist_append(transfer.headerList, "Expect:");
    for (const std::string& name : request.omittedFields)
      transfer.headerList = curl.slist_append(transfer.headerList, (name + ":").c_str());
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
    if (request.handleCookies) {
      curl.easy_setopt(easy, CURLOPT_COOKIEFILE, "");
      curl.easy_setopt(easy, CURLOPT_SHARE, share);
    }
    if (request.idleTimeoutSeconds) {
      curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(request.idleTimeoutSeconds));
      curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(request.idleTimeoutSeconds));
    }
    if (request.hasCredentials) {
      // Asked for only by a challenge; redirects are never followed here,
      // so the credentials reach only this URL's server.
      curl.easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
      curl.easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
      curl.easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
    }
    return true;
  }

  void takeOrders() {
    std::deque<Order> taken;
    {
      std::lock_guard<std::mutex> hold(lock);
      taken.swap(orders);
    }
    for (Order& order : taken) {
      switch (order.command) {
        case Command::kStart: {
          Transfer* transfer = order.transfer.get();
          transfers[order.id] = std::move(order.transfer);
          if (curl.multi_add_handle(multi, transfer->easy) != CURLM_OK) finish(order.id, kCannotMakeRequest);
          break;
        }
        case Command::kResume: {
          auto found = transfers.find(order.id);
          if (found != transfers.end()) curl.easy_pause(found->second->easy, CURLPAUSE_CONT);
          break;
        }
        case Command::kCancel:
          finish(order.id, kTransferCancelled);
          break;
      }
    }
  }

  void run() {
    for (;;) {
      takeOrders();
      int running = 0;
      curl.multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* message = curl.multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* transfer = nullptr;
        curl.easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        finish(transfer->id, platformCodeOfCurlResult(message->data.result));
      }
      {
        std::lock_guard<std::mutex> hold(lock);
        if (stopping && orders.empty()) break;
      }
      curl.multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    while (!transfers.empty()) finish(transfers.begin()->first, kTransferCancelled);
  }
};

HostURLConnection::HostURLConnection() : m_state(std::make_unique<State>()) {
  // Without libcurl every start fails as a transfer that could not be
  // made, which the callers report as they report any other.
  std::string why;
  m_state->loaded = m_state->curl.open(&why);
  if (!m_state->loaded) return;
  m_state->curl.global_init(CURL_GLOBAL_DEFAULT);
  m_state->multi = m_state->curl.multi_init();
  m_state->share = m_state->curl.share_init();
  m_state->curl.share_setopt(m_state->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  m_state->thread = std::thread([state = m_state.get()] { state->run(); });
}

HostURLConnection::~HostURLConnection() {
  if (!m_state->loaded) return;
  {
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->stopping = true;
  }
  m_state->curl.multi_wakeup(m_state->multi);
  m_state->thread.join();
  m_state->curl.multi_cleanup(m_state->multi);
  m_state->curl.share_cleanup(m_state->share);
}

uint64_t HostURLConnection::start(HostURLRequest request, HostURLClient* client) {
  if (!m_state->loaded) return 0;
  auto transfer = std::make_unique<Transfer>();
  transfer->curl = &m_state->curl;
  transfer->client = client;
  transfer->request = std::move(request);
  if (!m_state->configure(*transfer)) return 0;
  uint64_t id = 0;
  {
    std::lock_guard<std::mutex> hold(m_state->lock);
    if (m_state->stopping) return 0;
    id = ++m_state->lastId;
    m_state->live.insert(id);
  }
  transfer->id = id;
  m_state->post({State::Command::kStart, id, std::move(transfer)});
  return id;
}

void HostURLConnection::resume(uint64_t id) { m_state->post({State::Command::kResume, id, nullptr}); }

void HostURLConnection::cancel(uint64_t id) { m_state->post({State::Command::kCancel, id, nullptr}); }

void HostURLConnection::cancelAndWait(uint64_t id) {
  cancel(id);
  std::unique_lock<std::mutex> hold(m_state->lock);
  m_state->ended.wait(hold, [&] { return !m_state->live.count(id); });
}

bool HostURLConnection::running() const { return m_state->thread.joinable(); }

}  // namespace platform::curl
