// PlatformHttpStream: one HTTP POST and its response, on platform/curl's
// host URL connection. Two uses: a streamed upload (setHost, preparePost,
// appendBody up to the declared length, openStreamed, then the owner polls
// statusCode and bytesWritten while the connection's thread fills them and
// the response text), and a synchronous exchange (postSimple, then read
// until -1), where the calling thread waits for the connection's thread
// with a time-out.
//
// Invariant: the connection's thread reaches the stream only through its
// transfer record: the status and the byte count are atomics, the texts and
// the waiting body bytes are under the record's lock, and `close` cancels
// the transfer and waits for its end before anything it uses (the body
// buffer among them) is freed. The stream itself belongs to the thread that
// made it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/curl/HostURLConnection.h"
#include "player/util/PlumoString.h"

namespace net {

class SystemProxySettings;

using player::PlumoString;

class PlatformHttpStream {
 public:
  static constexpr const char* kUserAgent = "Vantric Plumo Player 10";
  static constexpr const char* kVersionField = "x-plumo-version";
  static constexpr const char* kVersion = "10,1,50,459";
  // The longest a synchronous exchange waits for the next step.
  static constexpr int32_t kTimeoutMilliseconds = 30000;
  // Response text kept for a streamed request; more fails it.
  static constexpr int32_t kResponseTextLimit = 1 << 24;

  // Null proxies: no proxy (the environment's are never used).
  PlatformHttpStream(platform::curl::HostURLConnection& connection, SystemProxySettings* proxies);
  ~PlatformHttpStream();
  PlatformHttpStream(const PlatformHttpStream&) = delete;
  PlatformHttpStream& operator=(const PlatformHttpStream&) = delete;

  PlatformHttpStream* reservedCallA() { return this; }
  PlatformHttpStream* reservedCallB(int32_t /*value*/) { return this; }

  bool setHost(const char* host, int32_t port, bool secure);
  // A body buffer of contentLength bytes (when not 0) and the request for
  // "http[s]://host:port" + path.
  bool preparePost(const char* path, const char* contentType, int32_t ignored, int32_t contentLength);
  // False for a URL without a host, and for an empty content type or one
  // with CR or LF.
  bool createPostRequest(const char* urlText, const char* contentType, int32_t contentLength);
  // False, writing nothing, past the declared length.
  bool appendBody(const uint8_t* bytes, int32_t length);
  // 0 when the upload started, 1 otherwise.
  int32_t openStreamed();
  bool postSimple(const char* host, const char* path, int32_t port, const uint8_t* body, int32_t bodyLength,
                  bool secure, const char* contentType);
  // Bytes read, or -1 at the end of the response and on any error.
  int32_t read(uint8_t* buffer, int32_t capacity);
  // 0 until a response, -1 after a failed streamed request.
  int32_t statusCode() const;
  int32_t bytesWritten() const;
  // A streamed request's transfer has ended (its response text is whole).
  bool transferEnded() const;
  void close();
  // The waits of a synchronous exchange end as a time-out as soon as the
  // flag (another thread's, which outlives the stream) is set; none: they
  // run their whole time.
  void setCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }
  // The longest a wait of a synchronous exchange lasts (kTimeoutMilliseconds
  // unless set).
  void setWaitMilliseconds(int32_t milliseconds) { m_waitMilliseconds = milliseconds; }
  // A synchronous post is done once its whole request is sent: its answer
  // is not waited for (a closing request the server may never answer).
  void setSentIsEnough(bool sent) { m_sentIsEnough = sent; }

  // The request's URL, the response's header lines ("name: value\r\n",
  // after the first read), the redirect target and a streamed request's
  // response text.
  const std::string& requestUrl() const { return m_url; }
  const PlumoString& responseHeaders() const { return m_responseHeaders; }
  PlumoString location() const;
  PlumoString responseText() const;

 private:
  class Transfer;
  bool start(bool streamed);
  void buildUrl(PlumoString& url, const char* host, int32_t port, const char* path, bool secure) const;
  void applyProxy(platform::curl::HostURLRequest& request) const;
  void freeBody();

  platform::curl::HostURLConnection& m_connection;
  SystemProxySettings* m_proxies;
  int32_t m_statusCode = 0;  // of a synchronous exchange
  bool m_hasRequest = false;
  platform::curl::HostURLRequest m_request;
  std::unique_ptr<Transfer> m_transfer;
  PlumoString m_host;
  PlumoString m_responseHeaders;
  PlumoString m_location;  // of a synchronous exchange
  std::string m_url;
  int32_t m_port = 0;
  bool m_secure = false;
  uint8_t* m_body = nullptr;
  int32_t m_bodyCapacity = 0;  // the declared length
  int32_t m_bodyLength = 0;
  bool m_unreadAfterOpen = false;
  const std::atomic<bool>* m_cancel = nullptr;
  int32_t m_waitMilliseconds = kTimeoutMilliseconds;
  bool m_sentIsEnough = false;
};

}  // namespace net
