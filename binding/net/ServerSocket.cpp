// The server socket's accept loop and the hand-over of accepted
// connections (see ServerSocket.h).
#include "binding/net/ServerSocket.h"

#include <unistd.h>

#include "binding/net/ServerSocketClasses.h"

namespace velmora {

namespace {

// A failing accept (out of descriptors, say) is tried again after this
// pause rather than at once, so the loop does not spin.
constexpr uint32_t kAcceptRetryMilliseconds = 10;

}  // namespace

ServerSocket::SocketMessage::~SocketMessage() {
  if (descriptor != -1) ::close(descriptor);
}

int ServerSocket::SocketMessage::take() {
  const int taken = descriptor;
  descriptor = -1;
  return taken;
}

ServerSocket::ServerSocket(player::ASyncManager& manager, player::ListedPlayer* player,
                           ServerSocketObject* owner)
    : NetworkASync(manager, player), m_owner(owner) {
  platform::initPlatformThread(&m_acceptThread, 0);
}

ServerSocket::~ServerSocket() {
  if (ServerSocketObject* owner = m_owner) {
    m_owner = nullptr;
    owner->detachNative();
  }
  stopListening();
  platform::destroyPlatformThread(&m_acceptThread);
}

void ServerSocket::closeOwner() {
  if (m_owner) m_owner->closeSocket();
}

bool ServerSocket::startListening(int32_t backlog) {
  if (m_listening) return true;
  m_backlog = backlog;
  // Listening before the worker starts means a close always finds a
  // listening socket whose shutdown ends the accept. A failed listen is
  // not reported: the accepts then fail until close.
  listen(m_backlog);
  markWorkerStarted();
  if (platform::startPlatformThread(&m_acceptThread, &ServerSocket::acceptLoop, this, 2) != 0) {
    markWorkerFinished();
    return false;
  }
  m_listening = true;
  return true;
}

void ServerSocket::stopListening() {
  if (!m_listening) return;
  m_listening = false;
  shutdownListening();
  platform::destroyPlatformThread(&m_acceptThread);
  platform::initPlatformThread(&m_acceptThread, 0);
}

void ServerSocket::closeNative() {
  NetworkASync::close();
  stopListening();
  PlatformServerSocket::close();
  m_owner = nullptr;
}

void ServerSocket::acceptLoop(void* argument) {
  auto* socket = static_cast<ServerSocket*>(argument);
  while (!socket->closed() && !platform::isPlatformThreadStopRequested(&socket->m_acceptThread)) {
    const int accepted = socket->accept();
    if (accepted == -1) {
      if (!socket->closed()) platform::sleepMilliseconds(kAcceptRetryMilliseconds);
      continue;
    }
    // Posted after close, the message is dropped and closes the descriptor.
    socket->post(new SocketMessage(accepted));
  }
  socket->markWorkerFinished();
}

void ServerSocket::handleMessage(SocketMessage& message) {
  if (m_owner) m_owner->onConnect(message);
}

}  // namespace velmora
