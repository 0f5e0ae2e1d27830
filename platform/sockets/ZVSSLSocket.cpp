// The secure socket: a TCP connection from the primitive socket, made
// non-blocking once open, and the TLS session over it.
#include "platform/sockets/ZVSSLSocket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include <openssl/x509_vfy.h>

#include "platform/sockets/IpAddress.h"
#include "platform/tls/TlsClient.h"

namespace net {

using platform::CriticalSectionScope;

ZVSSLSocket::ZVSSLSocket(HostResolver* resolver) : m_connection(resolver) {}

ZVSSLSocket::~ZVSSLSocket() { close(); }

bool ZVSSLSocket::open(const char* host, int port, bool /*flag*/) { return connectPlain(host, port); }

bool ZVSSLSocket::connectPlain(const char* host, int port) {
  if (!host || port <= 0 || port > 65535) return false;
  // The connect waits outside the lock: a close meanwhile shuts it down.
  if (!m_connection.connect(host, port, false)) return false;
  CriticalSectionScope hold(m_lock);
  if (!m_connection.setNonBlocking()) return false;
  m_connected = true;
  return true;
}

int32_t tlsStatusFromVerification(long verification) {
  switch (verification) {
    case X509_V_OK:
      return kTlsHandshakeFailed;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CRL_HAS_EXPIRED:
    case X509_V_ERR_CRL_NOT_YET_VALID:
      return kTlsCertificateExpired;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
    case X509_V_ERR_EMAIL_MISMATCH:
      return kTlsPrincipalMismatch;
    case X509_V_ERR_CERT_REVOKED:
      return kTlsCertificateRevoked;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return kTlsUntrustedSigner;
    default:
      return kTlsCertificateInvalid;
  }
}

int32_t ZVSSLSocket::openSecure(const char* host, int port, bool flag) {
  (void)flag;
  if (!connectPlain(host, port)) return kTlsNoConnection;
  return startSecure(host);
}

int32_t ZVSSLSocket::startSecure(const char* host) {
  CriticalSectionScope hold(m_lock);
  if (!m_connected || m_session || m_connection.fd() == -1) return kTlsNoConnection;
  long verification = 0;
  // An address literal is never sent as the server name.
  net::IpAddress literal;
  const bool named = !literal.fromText(host, net::IpAddress::kUnbracketed);
  m_session = platform::tls::TlsClient::handshake(m_connection.fd(), host, named,
                                                  kHandshakeTimeoutMilliseconds, nullptr, &verification);
  // Without a verified session nothing goes out in the clear.
  m_connected = m_session != nullptr;
  return m_connected ? kTlsSuccess : tlsStatusFromVerification(verification);
}

void ZVSSLSocket::close() {
  {
    std::lock_guard<std::mutex> descriptor(m_descriptorLock);
    if (m_connection.fd() != -1) shutdown(m_connection.fd(), SHUT_RDWR);
  }
  CriticalSectionScope hold(m_lock);
  m_session.reset();
  m_connected = false;
  std::lock_guard<std::mutex> descriptor(m_descriptorLock);
  m_connection.close();
}

int32_t ZVSSLSocket::receive(uint8_t* buffer, int32_t capacity) {
  CriticalSectionScope hold(m_lock);
  if (!m_connected) return 0;
  return receiveLocked(buffer, capacity);
}

int32_t ZVSSLSocket::receiveWaiting(uint8_t* buffer, int32_t capacity) {
  if (capacity <= 0) return -1;
  for (;;) {
    int fd;
    {
      CriticalSectionScope hold(m_lock);
      if (!m_connected) return -1;
      // The session's own buffer first: it may hold records the descriptor
      // no longer shows.
      const int32_t count = receiveLocked(buffer, capacity);
      if (count != 0) return count;
      fd = m_connection.fd();
    }
    // The wait is outside the lock, so `close` is never held up; its
    // shutdown wakes the poll. Should the number be closed and reused in
    // between, the step's time-out bounds the wait and nothing is read from
    // it: every read happens above, under the lock, on a connected socket.
    pollfd entry{fd, POLLIN, 0};
    poll(&entry, 1, kReceiveWaitStepMilliseconds);
  }
}

int32_t ZVSSLSocket::receiveLocked(uint8_t* buffer, int32_t capacity) {
  if (capacity <= 0) return 0;
  if (m_session) return m_session->read(buffer, size_t(capacity));
  const ssize_t count = recv(m_connection.fd(), buffer, size_t(capacity), MSG_DONTWAIT);
  if (count > 0) return int32_t(count);
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;  // the peer's close (everything before it was read) or an error
}

int32_t ZVSSLSocket::send(const uint8_t* bytes, int32_t length) {
  CriticalSectionScope hold(m_lock);
  if (!m_connected) return 0;
  if (length <= 0) return 0;
  if (m_session) return m_session->write(bytes, size_t(length), kSendTimeoutMilliseconds);
  return sendPlain(bytes, length);
}

int32_t ZVSSLSocket::sendPlain(const uint8_t* bytes, int32_t length) {
  const int fd = m_connection.fd();
  int32_t done = 0;
  while (done < length) {
    const ssize_t count = ::send(fd, bytes + done, size_t(length - done), MSG_NOSIGNAL);
    if (count > 0) {
      done += int32_t(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    pollfd entry{fd, POLLOUT, 0};
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        poll(&entry, 1, kSendTimeoutMilliseconds) > 0)
      continue;
    return -1;
  }
  return length;
}

bool ZVSSLSocket::localAddress(PlatformSocketAddress& out) {
  CriticalSectionScope hold(m_lock);
  out = PlatformSocketAddress();
  const int fd = m_connection.fd();
  if (!m_connected || fd == -1) return false;
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return false;
  out.setFromSockaddr(&storage, uint32_t(length));
  return out.isValid();
}

}  // namespace net
