// The session's handshake, reads and writes on a non-blocking descriptor.
// Waiting is poll(2) on the descriptor with the caller's time-out; a write
// to a peer that is gone must not raise SIGPIPE, so the signal is held
// blocked around OpenSSL's writes and a pending one is taken back.
#include "platform/tls/TlsClient.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <ctime>

namespace platform::tls {

namespace {

// Waits for the descriptor to be readable or writable, as OpenSSL asked;
// false after the time-out or a failed poll.
bool waitFor(int fd, int sslError, int timeoutMilliseconds) {
  pollfd entry{fd, short(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
  return poll(&entry, 1, timeoutMilliseconds) > 0;
}

// SIGPIPE blocked on this thread for the scope; one raised meanwhile is
// consumed before the old mask returns.
class QuietPipe {
 public:
  QuietPipe() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
  }
  ~QuietPipe() {
    sigset_t pending;
    sigpending(&pending);
    if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
      timespec none{0, 0};
      sigtimedwait(&m_pipe, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
  }
  QuietPipe(const QuietPipe&) = delete;
  QuietPipe& operator=(const QuietPipe&) = delete;

 private:
  sigset_t m_pipe;
  sigset_t m_old;
  bool m_wasPending = false;
};

std::string lastErrorText() {
  char text[256] = "TLS failure";
  if (unsigned long code = ERR_peek_last_error()) ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return text;
}

}  // namespace

struct TlsClient::Session {
  SSL_CTX* context = nullptr;
  SSL* ssl = nullptr;
  int fd = -1;
  bool ended = false;

  ~Session() {
    if (ssl && !ended) {
      QuietPipe quiet;
      SSL_shutdown(ssl);  // one try at the close notice; the descriptor is non-blocking
    }
    SSL_free(ssl);
    SSL_CTX_free(context);
    ERR_clear_error();
  }
};

TlsClient::TlsClient(std::unique_ptr<Session> session) : m_session(std::move(session)) {}

TlsClient::~TlsClient() = default;

std::unique_ptr<TlsClient> TlsClient::handshake(int fd, const char* host, bool sendServerName,
                                                int timeoutMilliseconds, std::string* failure,
                                                long* verification) {
  if (verification) *verification = X509_V_OK;
  auto fail = [&](std::string reason) -> std::unique_ptr<TlsClient> {
    if (failure) *failure = std::move(reason);
    return nullptr;
  };
  if (fd < 0 || !host || !*host) return fail("no connection or no host");
  auto session = std::make_unique<Session>();
  session->fd = fd;
  session->context = SSL_CTX_new(TLS_client_method());
  if (!session->context) return fail(lastErrorText());
  SSL_CTX_set_min_proto_version(session->context, TLS1_2_VERSION);
  SSL_CTX_set_verify(session->context, SSL_VERIFY_PEER, nullptr);
  if (SSL_CTX_set_default_verify_paths(session->context) != 1) return fail(lastErrorText());
  session->ssl = SSL_new(session->context);
  if (!session->ssl) return fail(lastErrorText());
  SSL_set_mode(session->ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (SSL_set1_host(session->ssl, host) != 1) return fail(lastErrorText());
  if (sendServerName && SSL_set_tlsext_host_name(session->ssl, host) != 1) return fail(lastErrorText());
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
    return fail("cannot make the socket non-blocking");
  if (SSL_set_fd(session->ssl, fd) != 1) return fail(lastErrorText());
  for (;;) {
    int result;
    {
      QuietPipe quiet;
      result = SSL_connect(session->ssl);
    }
    if (result == 1) break;
    const int error = SSL_get_error(session->ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      if (!waitFor(fd, error, timeoutMilliseconds)) return fail("the handshake timed out");
      continue;
    }
    session->ended = true;  // no close notice after a failed handshake
    const long verdict = SSL_get_verify_result(session->ssl);
    if (verdict != X509_V_OK) {
      if (verification) *verification = verdict;
      return fail(X509_verify_cert_error_string(verdict));
    }
    return fail(lastErrorText());
  }
  return std::unique_ptr<TlsClient>(new TlsClient(std::move(session)));
}

int TlsClient::read(uint8_t* buffer, size_t capacity) {
  Session& session = *m_session;
  if (session.ended) return kEnded;
  if (capacity == 0) return kNothingYet;
  size_t count = 0;
  int result;
  {
    QuietPipe quiet;  // a renegotiation or key update may write
    result = SSL_read_ex(session.ssl, buffer, capacity, &count);
  }
  if (result == 1) return int(count);
  const int error = SSL_get_error(session.ssl, result);
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return kNothingYet;
  // A close notice, a close without one, or a broken session: nothing more
  // comes, and OpenSSL's session may not be used again.
  session.ended = true;
  ERR_clear_error();
  return kEnded;
}

int TlsClient::write(const uint8_t* bytes, size_t length, int timeoutMilliseconds) {
  Session& session = *m_session;
  if (session.ended) return -1;
  size_t done = 0;
  while (done < length) {
    size_t count = 0;
    int result;
    {
      QuietPipe quiet;
      result = SSL_write_ex(session.ssl, bytes + done, length - done, &count);
    }
    if (result == 1) {
      done += count;
      continue;
    }
    const int error = SSL_get_error(session.ssl, result);
    if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) &&
        waitFor(session.fd, error, timeoutMilliseconds))
      continue;
    session.ended = true;
    ERR_clear_error();
    return -1;
  }
  return int(length);
}

}  // namespace platform::tls
