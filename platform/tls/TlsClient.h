// TlsClient: the client side of one TLS session on OpenSSL, over a TCP
// descriptor its caller connected and keeps. The peer is always verified:
// the system's trusted certificates (SSL_CERT_FILE and SSL_CERT_DIR name
// others), the certificate's name against the host the caller asked for
// (and the host sent as the server name when the caller asks: never for an
// address literal, which the caller tells by the sockets' one parser),
// TLS 1.2 at least. The handshake ends inside `handshake`; afterwards the
// descriptor is non-blocking.
//
// Invariant: one thread at a time calls the session's operations (the
// owner's lock serialises them); only the descriptor's shutdown, which the
// owner may do from any thread, reaches it from outside, and it makes a
// waiting write fail rather than hang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::tls {

class TlsClient {
 public:
  // What read answers besides a count.
  static constexpr int kNothingYet = 0;
  static constexpr int kEnded = -1;

  ~TlsClient();
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  // A verified session on fd with host, or null; the reason (OpenSSL's or
  // the verification's text) goes to failure when one is given, and the
  // certificate verification's result (X509_V_OK when the handshake failed
  // for another reason) to verification. Gives up after
  // timeoutMilliseconds without progress.
  static std::unique_ptr<TlsClient> handshake(int fd, const char* host, bool sendServerName,
                                              int timeoutMilliseconds, std::string* failure = nullptr,
                                              long* verification = nullptr);

  // Bytes read (at most capacity), kNothingYet when none has arrived, or
  // kEnded once the peer closed (with or without its close notice) or the
  // session failed.
  int read(uint8_t* buffer, size_t capacity);
  // Bytes written (all of them), or -1 on failure or when the peer took
  // nothing for timeoutMilliseconds.
  int write(const uint8_t* bytes, size_t length, int timeoutMilliseconds);

 private:
  struct Session;
  explicit TlsClient(std::unique_ptr<Session> session);
  std::unique_ptr<Session> m_session;
};

}  // namespace platform::tls
