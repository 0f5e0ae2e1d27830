// The datagram socket's receive loop and message delivery (see
// DatagramSocket.h).
#include "binding/net/DatagramSocket.h"

#include "binding/net/DatagramSocketClasses.h"

namespace velmora {

// Carries received datagrams from a worker thread to the owning script object. The worker waits in
// short polls, copies each non-empty datagram into a message and posts it; the handlers pass it on
// while an owner is still set. closeNative relies on its order: the target closes first so that
// the loop can end, the loop is joined, and then the descriptor closes.
DatagramSocket::DatagramSocket(player::ASyncManager& manager, player::ListedPlayer* player,
                               DatagramSocketObject* owner)
    : NetworkASync(manager, player), m_owner(owner) {
  platform::initPlatformThread(&m_receiveThread, 0);
}

DatagramSocket::~DatagramSocket() {
  // The link is cleared before the call, so nothing reached through detachNative still finds an
  // owner here.
  if (DatagramSocketObject* owner = m_owner) {
    m_owner = nullptr;
    owner->detachNative();
  }
  stopReceiving();
  platform::destroyPlatformThread(&m_receiveThread);
}

void DatagramSocket::closeOwner() {
  if (m_owner) m_owner->closeSocket();
}

bool DatagramSocket::startReceiving() {
  if (m_receiving) return true;
  // Announced before the thread exists, because the loop itself calls markWorkerFinished and could
  // get there first. When the start fails no loop will make that call, so it is made here.
  markWorkerStarted();
  if (platform::startPlatformThread(&m_receiveThread, &DatagramSocket::receiveLoop, this, 2) != 0) {
    markWorkerFinished();
    return false;
  }
  m_receiving = true;
  return true;
}

void DatagramSocket::stopReceiving() {
  if (!m_receiving) return;
  m_receiving = false;
  wakeReceiver();
  // Joins the loop, which sees the closed target at its next wake.
  platform::destroyPlatformThread(&m_receiveThread);
  // Sets the thread record up afresh, so that the destructor's destroy or a later start finds an
  // initialised one.
  platform::initPlatformThread(&m_receiveThread, 0);
}

void DatagramSocket::closeNative() {
  NetworkASync::close();
  stopReceiving();
  PlatformDatagramSocket::close();
  m_owner = nullptr;
}

void DatagramSocket::receiveLoop(void* argument) {
  auto* socket = static_cast<DatagramSocket*>(argument);
  std::vector<uint8_t> buffer(kReceiveBufferSize);
  std::string sourceText;
  std::string localText;
  while (!socket->closed() && !platform::isPlatformThreadStopRequested(&socket->m_receiveThread)) {
    size_t size = buffer.size();
    int sourcePort = 0;
    int localPort = 0;
    // A timeout, a failed receive and an empty datagram all go back to the loop condition, so a
    // close is noticed within about 100 ms even without a wake.
    if (!socket->receive(buffer.data(), size, sourceText, sourcePort, localText, localPort,
                         kReceivePollMilliseconds) ||
        size == 0)
      continue;
    auto* message = new DataMessage();
    message->bytes.assign(buffer.begin(), buffer.begin() + ptrdiff_t(size));
    message->sourceAddress = sourceText;
    message->sourcePort = sourcePort;
    message->localAddress = localText;
    message->localPort = localPort;
    socket->post(message);
  }
  socket->markWorkerFinished();
}

void DatagramSocket::handleMessage(DataMessage& message) {
  if (m_owner) m_owner->onData(message);
}

void DatagramSocket::handleMessage(ErrorMessage& message) {
  if (m_owner) m_owner->onError(message.errorId);
}

}  // namespace velmora
