// HostURLConnection: the host's HTTP transfers on libcurl. One multi handle
// runs on a thread of its own; requests are started, resumed and cancelled
// from any thread through commands that wake it (curl_multi_wakeup), and
// each transfer reports to its client on that thread. Only "http" and
// "https" are spoken; redirects are never followed here (the caller decides
// each one), credentials go only to the request's own URL and are never
// written anywhere, and the time-out is an idle one (no byte for the given
// seconds ends the transfer).
//
// Invariant: a started transfer's client hears onEnd exactly once, as its
// last call, also when it was cancelled; cancelAndWait returns only after
// that call has returned.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform::curl {

struct HostURLRequest {
  std::string url;
  std::string method = "GET";
  // In order; a name may repeat only when the caller joined nothing.
  std::vector<std::pair<std::string, std::string>> headers;
  bool hasBody = false;
  std::vector<uint8_t> body;
  // Sent in place of body when not empty; the caller keeps the bytes until
  // the transfer's onEnd.
  std::span<const uint8_t> sharedBody;
  // Fields curl adds by itself that are left out ("Accept").
  std::vector<std::string> omittedFields;
  // Set: the proxy ("host:port", empty for none) in place of the one the
  // environment names.
  bool hasProxy = false;
  std::string proxy;
  // The client hears onUploadProgress.
  bool reportsUpload = false;
  bool handleCookies = true;        // the connection's in-memory cookie store
  uint32_t idleTimeoutSeconds = 0;  // 0: none
  bool hasCredentials = false;
  std::string user;
  std::string password;
};

struct HostURLResponse {
  int32_t status = 0;
  std::string url;              // the absolute URL that answered
  std::string headers;          // "name: value\r\n" lines, the status line left out
  std::string location;         // an absolute redirect target, or empty
  int64_t expectedLength = -1;  // -1: not announced
};

// Platform codes of a transfer's end.
constexpr int32_t kTransferDone = 0;
constexpr int32_t kTransferCancelled = -999;
constexpr int32_t kTimedOut = -1001;
constexpr int32_t kCannotFindHost = -1003;
constexpr int32_t kCannotConnectToHost = -1004;
constexpr int32_t kConnectionLost = -1005;
constexpr int32_t kAuthenticationCancelled = -1012;
constexpr int32_t kCertificateUntrusted = -1202;
constexpr int32_t kCannotMakeRequest = -108;
constexpr int32_t kBadUrl = -2131;

// The platform code of a curl result (kCannotMakeRequest for the rest).
int32_t platformCodeOfCurlResult(int curlCode);

// Called on the connection's thread.
class HostURLClient {
 public:
  virtual ~HostURLClient() = default;
  // The final response of the request (a 401 or 407 arrives just before
  // onEnd(kAuthenticationCancelled), without its body).
  virtual void onResponse(const HostURLResponse& response) = 0;
  // False: nothing was taken; the transfer pauses until resume.
  virtual bool onData(std::span<const uint8_t> bytes) = 0;
  virtual void onEnd(int32_t code) = 0;
  // The body bytes sent so far, for a request that reports its upload;
  // once more with the final count just before onEnd.
  virtual void onUploadProgress(int64_t /*bytesSent*/) {}
};

class HostURLConnection {
 public:
  HostURLConnection();
  ~HostURLConnection();  // cancels what runs, then ends the thread
  HostURLConnection(const HostURLConnection&) = delete;
  HostURLConnection& operator=(const HostURLConnection&) = delete;

  // The transfer's id, or 0 when it could not be started (the client then
  // hears nothing).
  uint64_t start(HostURLRequest request, HostURLClient* client);
  void resume(uint64_t id);
  void cancel(uint64_t id);
  void cancelAndWait(uint64_t id);
  bool running() const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace platform::curl
