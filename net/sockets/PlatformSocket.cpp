// The TCP socket base: the connect worker, the state machine and the
// main-thread poll.
#include "net/sockets/PlatformSocket.h"

#include <cstring>
#include <memory>

#include "base/Check.h"

namespace net {

PlatformSocket::PlatformSocket(player::ASyncManager& manager, player::ListedPlayer* player, SocketHost& host,
                               HostResolver* resolver)
    : NetSocket(manager, player), m_host(host), m_tcp(resolver) {
  platform::initPlatformThread(&m_thread, kConnectThreadKind);
  platform::initPlatformEvent(&m_stopEvent, &m_thread);
}

PlatformSocket::PlatformSocket(player::ASyncManager& manager, player::ListedPlayer* player, SocketHost& host,
                               int descriptor)
    : PlatformSocket(manager, player, host) {
  m_state = kSocketConnected;
  m_tcp.adoptDescriptor(descriptor);
}

PlatformSocket::~PlatformSocket() {
  closeSocket();
  platform::signalPlatformEvent(&m_stopEvent);
  // The queue deletes a socket only after its worker reported its end, so
  // this join does not wait.
  PLUMO_DCHECK(workerFinished());
  platform::destroyPlatformThread(&m_thread);
  platform::destroyPlatformEvent(&m_stopEvent);
}

bool PlatformSocket::connect(const char* hostText, int port) {
  if (m_state != kSocketClosed) return false;
  m_byAddress = false;
  return startConnect(kSocketConnectingByName, hostText, port);
}

bool PlatformSocket::connectAddress(const PlatformSocketAddress& address, const char* hostText, int port) {
  if (!workerFinished() || closed()) return false;  // as in startConnect, before the store
  m_targetAddress = address;
  m_byAddress = true;
  return startConnect(kSocketConnectingToAddress, hostText, port);
}

bool PlatformSocket::startConnect(int32_t state, const char* hostText, int port) {
  // A closed target belongs to the queue's reap, and a worker that still
  // runs (a give-up during a stalled lookup) keeps the thread record.
  if (!workerFinished() || closed()) return false;
  m_hostText = hostText ? hostText : "";
  m_port = port;
  setConnectionState(state, 0);
  m_tcp.setClosing(false);
  m_pendingStatus.store(-1);
  markWorkerStarted();
  if (platform::startPlatformThread(&m_thread, connectWorker, this, 0) != 0) {
    m_pendingStatus.store(0, std::memory_order_release);
    markWorkerFinished();
  }
  return true;
}

void PlatformSocket::connectWorker(void* argument) {
  auto* socket = static_cast<PlatformSocket*>(argument);
  socket->m_connectStart.store(socket->m_host.timerMilliseconds());
  PlatformPrimitiveSocketTCP& tcp = socket->m_tcp;
  bool connected;
  if (socket->m_byAddress) {
    connected = tcp.connectAddress(socket->m_targetAddress);
  } else {
    connected = tcp.connect(socket->m_hostText.c_str(), socket->m_port, false);
    if (connected) socket->m_resolvedAddress = tcp.remoteAddress();
  }
  const int32_t status = connected && tcp.setNonBlocking() ? kSocketConnected : kSocketClosed;
  socket->m_pendingStatus.store(status, std::memory_order_release);
  // The last touch of the socket: the queue may delete it from here on.
  socket->markWorkerFinished();
}

void PlatformSocket::setConnectionState(int32_t state, int32_t silent) {
  if (state == m_state) return;
  switch (state) {
    case kSocketConnectingByName:
    case kSocketConnectingToAddress:
      m_state = state;
      return;
    case kSocketConnected:
      m_state = state;
      onConnect(false);
      return;
    case kSocketClosed:
      break;
    default:
      return;
  }
  const int32_t previous = m_state;
  m_state = kSocketClosed;
  if (previous == kSocketConnected) {
    if (!silent) onClose();
  } else {
    onConnect(true);
  }
  closeSocket();
  close();
}

void PlatformSocket::closeSocket() {
  m_tcp.setClosing(true);
  m_tcp.close();
}

void PlatformSocket::poll() {
  const int32_t pending = m_pendingStatus.exchange(-1, std::memory_order_acquire);
  // A result that arrives after a give-up or a close is stale: a closed
  // socket is never connected again.
  if (pending != -1 && !closed()) {
    if (pending == kSocketConnected && !m_byAddress) m_targetAddress = m_resolvedAddress;
    setConnectionState(pending, 0);
  }
  if (m_state == kSocketConnectingByName || m_state == kSocketConnectingToAddress) {
    if (platform::isPlatformThreadRunning(&m_thread)) {
      const int32_t start = m_connectStart.load();
      if (start != 0 && m_host.timerMilliseconds() - start > kConnectGiveUpMilliseconds) {
        setConnectionState(kSocketClosed, 0);
      }
    } else if (!workerFinished() && m_pendingStatus.load(std::memory_order_acquire) == -1) {
      // The thread ended without running the worker (the heap was in its
      // abort state): nothing will report, so the connect fails here.
      markWorkerFinished();
      setConnectionState(kSocketClosed, 0);
    }
    return;
  }
  if (m_state != kSocketConnected) return;
  if (m_tcp.pendingError() == -1) {
    m_tcp.close();
    setConnectionState(kSocketClosed, 0);
    return;
  }
  flushSend();
  switch (m_tcp.pollReadable()) {
    case 1:
      receiveOnce();
      return;
    case -1:
      onData(true, nullptr, 0);
      return;
    default:
      return;
  }
}

void PlatformSocket::receiveOnce() {
  const uint32_t size = m_host.effectiveMovieVersion() <= 8 ? kOldMovieReceiveBytes : kReceiveBytes;
  // One buffer for the socket's life rather than one per poll.
  if (!m_receiveBuffer) m_receiveBuffer.reset(new uint8_t[kReceiveBytes]);
  const int count = m_tcp.receive(m_receiveBuffer.get(), size);
  if (count >= 1) {
    onData(false, m_receiveBuffer.get(), count);
    return;
  }
  m_tcp.close();
  setConnectionState(kSocketClosed, 0);
}

void PlatformSocket::flushSend() {
  const uint32_t queued = m_sendBuffer.bytesAvailable();
  if (m_state != kSocketConnected || queued == 0) return;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[queued]);
  m_sendBuffer.read(bytes.get(), queued, true);
  const int sent = sendRaw(bytes.get(), queued);
  if (sent > 0) m_sendBuffer.consume(static_cast<size_t>(sent));
}

void PlatformSocket::writeBytes(const void* bytes, size_t length) {
  if (m_state == kSocketClosed || length == 0) return;
  m_sendBuffer.append(bytes, length);
}

void PlatformSocket::writeText(const char* text) {
  if (text) writeBytes(text, std::strlen(text));
}

void PlatformSocket::writeByte(uint8_t value) { writeBytes(&value, 1); }

void pollSockets(player::ASyncManager& manager) {
  for (player::NetworkASync* target = manager.firstTarget(); target; target = target->nextTarget()) {
    player::NetSocket* socket = target->asNetSocket();
    PlatformSocket* platformSocket = socket ? socket->asPlatformSocket() : nullptr;
    if (platformSocket && !platformSocket->socketHost().isPlayerBusy()) platformSocket->poll();
  }
}

}  // namespace net
