// ZVSSLSocket: a blocking client socket to a host and port, plain or over
// TLS (platform/tls's verified client session), for a media connection's
// transport thread. `receive` never waits for data: it answers what has
// arrived, 0 when nothing has, and -1 once the peer closed and everything
// it sent was read, or on an error. `send` writes everything or fails, and
// gives up when the peer takes nothing for 30 s. `receiveWaiting` waits
// until something arrives or the connection ends, for a thread that does
// nothing else.
//
// Invariant: the connection and the session change only under the lock (a
// recursive section that an out-of-memory abort releases), except that
// `close` first shuts the descriptor down without it, so a `send` blocked
// on a stalled peer fails at once and lets the lock go; the descriptor is
// closed only after that, under the descriptor lock the shutdown takes, so
// its number is never reused under the shutdown.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/sockets/PrimitiveSockets.h"
#include "platform/threads/PlatformCriticalSection.h"

namespace platform::tls {
class TlsClient;
}

namespace net {

// What `openSecure` answers: success, or why the secure connection failed.
enum ZVTlsStatus : int32_t {
  kTlsCertificateExpired = 2,  // expired or not yet valid
  kTlsCertificateInvalid = 3,  // any other fault of the certificate or its chain
  kTlsPrincipalMismatch = 4,   // issued for another name or address
  kTlsCertificateRevoked = 5,
  kTlsUntrustedSigner = 6,  // no trusted authority vouches for it
  kTlsHandshakeFailed = 7,  // the TLS handshake itself failed
  kTlsNoConnection = 8,     // no TCP connection to the host
  kTlsSuccess = 10,
};

// The status of a failed handshake from OpenSSL's verification result
// (X509_V_OK: the handshake failed for another reason).
int32_t tlsStatusFromVerification(long verification);

// Virtual, so that a transport's tests can stand in a socket of their own.
class ZVSSLSocket {
 public:
  static constexpr int kSendTimeoutMilliseconds = 30000;
  static constexpr int kHandshakeTimeoutMilliseconds = 30000;

  // A null resolver is the system's.
  explicit ZVSSLSocket(HostResolver* resolver = nullptr);
  virtual ~ZVSSLSocket();
  ZVSSLSocket(const ZVSSLSocket&) = delete;
  ZVSSLSocket& operator=(const ZVSSLSocket&) = delete;

  // Connects to host and port; the flag is not used.
  virtual bool open(const char* host, int port, bool flag);
  // `open`, then the TLS handshake with the host's certificate checked: a
  // ZVTlsStatus, kTlsSuccess only for a verified session. A failed
  // handshake leaves the connection to `close`.
  virtual int32_t openSecure(const char* host, int port, bool flag);
  // The TLS handshake on the connection already open (through a proxy's
  // CONNECT, whose answer has been read), with the host's certificate
  // checked: a ZVTlsStatus, kTlsNoConnection without a plain connection.
  virtual int32_t startSecure(const char* host);
  // May be called from any thread, also on a socket never opened.
  virtual void close();
  virtual int32_t receive(uint8_t* buffer, int32_t capacity);
  // Bytes read, or -1 once the connection ended, failed or was closed
  // (also from another thread, which ends the wait within
  // kReceiveWaitStepMilliseconds at the latest).
  virtual int32_t receiveWaiting(uint8_t* buffer, int32_t capacity);
  // Bytes written, 0 without a connection, -1 on failure.
  virtual int32_t send(const uint8_t* bytes, int32_t length);

  // The connection's own (local) address; false without a connection.
  virtual bool localAddress(PlatformSocketAddress& out);

  static constexpr int kReceiveWaitStepMilliseconds = 250;

 private:
  // The TCP connect of both opens (not virtual: a derived socket sees one
  // open per call).
  bool connectPlain(const char* host, int port);
  int32_t sendPlain(const uint8_t* bytes, int32_t length);
  int32_t receiveLocked(uint8_t* buffer, int32_t capacity);

  platform::PlatformCriticalSection m_lock;
  std::mutex m_descriptorLock;
  PlatformPrimitiveSocketTCP m_connection;
  std::unique_ptr<platform::tls::TlsClient> m_session;  // under m_lock
  bool m_connected = false;                             // under m_lock
};

}  // namespace net
