// The connection object of a script socket (see the header).
#include "binding/net/SocketConnection.h"

#include <memory>
#include <utility>

namespace velmora {

Socket::~Socket() = default;

PlatformSocketImpl::~PlatformSocketImpl() { delete std::exchange(m_owner, nullptr); }

bool Socket::implClosed() const { return !m_impl || m_impl->closed(); }

bool Socket::connected() const { return m_impl && m_impl->state() == net::kSocketConnected; }

void Socket::read(void* destination, uint32_t count) {
  if (available() < count) throwEOFError();
  m_receiveBuffer.read(destination, count, false);
}

void Socket::write(const void* bytes, uint32_t count) {
  if (implClosed() || count == 0) return;
  // Before the decision starts the connect the impl takes nothing; the
  // bytes wait here and go to it with the connect.
  if (m_impl->state() == net::kSocketClosed) {
    m_pendingSend.append(bytes, count);
    return;
  }
  m_impl->writeBytes(bytes, count);
}

void Socket::release() {
  if (SocketOwner* owner = std::exchange(m_owner, nullptr)) owner->forgetConnection(m_failureOccurred);
  m_pendingSend.reset();
  PlatformSocketImpl* impl = std::exchange(m_impl, nullptr);
  if (!impl) return;
  impl->closeSocket();
  // Silent: no notice reaches anyone; the queue reaps the closed socket,
  // and this object with it.
  impl->setConnectionState(net::kSocketClosed, 1);
  // A socket that never connected has no state to leave: it closes here.
  if (!impl->closed()) impl->close();
}

void Socket::handPendingSend() {
  const uint32_t queued = m_pendingSend.bytesAvailable();
  if (queued == 0) return;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[queued]);
  m_pendingSend.read(bytes.get(), queued, false);
  m_impl->writeBytes(bytes.get(), queued);
}

void Socket::onSecurityDecision(bool allowed, const net::PlatformSocketAddress* decided,
                                int32_t addressState) {
  if (implClosed()) return;
  if (!allowed) {
    m_failureOccurred = true;
    return;
  }
  bool started;
  if (decided && decided->isValid()) {
    // The same address again would only fail the same way.
    if (m_lastAddress.isValid() && net::PlatformSocketAddress::equals(m_lastAddress, *decided)) {
      if (m_owner) m_owner->onError();
      return;
    }
    m_attempt = addressState;
    m_lastAddress = *decided;
    started = m_impl->connectAddress(*decided, m_hostText.c_str(), m_port);
  } else {
    m_attempt = kByName;
    started = m_impl->connect(m_hostText.c_str(), m_port);
  }
  if (started) {
    handPendingSend();
    return;
  }
  if (!implClosed() && m_owner) m_owner->onError();
}

void Socket::onConnectResult(bool failed) {
  if (!m_owner) return;
  if (failed) {
    if (m_attempt == kDomainAddress) {
      m_owner->retryConnect(m_hostText, m_port);
      return;
    }
    m_owner->onError();
    return;
  }
  if (m_abandoned) {
    // The script gave the connect up: a late connection is discarded.
    m_failureOccurred = true;
    release();
    return;
  }
  m_owner->onConnectEvent();
}

void Socket::onData(bool error, const uint8_t* bytes, int length) {
  if (!m_owner) return;
  if (error) {
    m_owner->onError();
    return;
  }
  if (length <= 0) return;
  m_receiveBuffer.append(bytes, static_cast<size_t>(length));
  m_owner->onSocketData(static_cast<uint32_t>(length));
}

void Socket::onClosed() {
  if (m_owner) m_owner->onCloseEvent();
}

Socket* makeSocketConnection(SocketOwner* owner, player::ASyncManager& manager, player::ListedPlayer* player,
                             net::SocketHost& host, const std::string& hostText, int port,
                             net::HostResolver* resolver) {
  auto* connection = new Socket(owner, hostText, port);
  connection->attach(new PlatformSocketImpl(manager, player, host, connection, resolver));
  return connection;
}

Socket* adoptSocketConnection(SocketOwner* owner, player::ASyncManager& manager, player::ListedPlayer* player,
                              net::SocketHost& host, int descriptor) {
  auto* connection = new Socket(owner, std::string(), 0);
  connection->attach(new PlatformSocketImpl(manager, player, host, connection, descriptor));
  return connection;
}

}  // namespace velmora
