// PlatformSocket: the player's TCP client socket. A worker thread of the
// socket's own only connects (with the name lookup that implies); sending,
// receiving, noticing the peer's close and the connect time-out run on the
// main thread in poll, which pollSockets calls for every socket on the
// player's timers. Subclasses hear of the connect's outcome, the close and
// received bytes, on the main thread only.
//
// Invariants: `state` changes only in setConnectionState, on the main
// thread. The worker hands its result over through pendingStatus (release,
// read with acquire by poll); it writes nothing else the main thread reads
// before that. A socket that has closed stays closed: the message queue
// deletes a target once it is closed and its worker has finished, and that
// delete is the only one, so the worker never outlives its socket.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sockets/ChainedByteBuffer.h"
#include "platform/sockets/PlatformSocketAddress.h"
#include "platform/sockets/PrimitiveSockets.h"
#include "platform/threads/PlatformThread.h"
#include "player/runtime/ASyncManager.h"

namespace net {

// What a socket asks of the player it works for.
class SocketHost {
 public:
  virtual ~SocketHost() = default;
  // The player clock in milliseconds (31-bit wrap-around); read on the
  // connect worker too.
  virtual int32_t timerMilliseconds() = 0;
  virtual int32_t effectiveMovieVersion() = 0;
  // The player's nesting counters are not both zero: its sockets wait.
  virtual bool isPlayerBusy() = 0;
};

enum SocketState : int32_t {
  kSocketClosed = 0,
  kSocketConnectingByName = 1,
  kSocketConnectingToAddress = 2,
  kSocketConnected = 3,
};

class PlatformSocket : public player::NetSocket {
 public:
  static constexpr uint32_t kConnectThreadKind = 112;
  static constexpr int32_t kConnectGiveUpMilliseconds = 15000;
  static constexpr uint32_t kReceiveBytes = 65536;
  static constexpr uint32_t kOldMovieReceiveBytes = 1024;  // movies of version 8 and below

  // A closed socket. A null resolver is the system's.
  PlatformSocket(player::ASyncManager& manager, player::ListedPlayer* player, SocketHost& host,
                 HostResolver* resolver = nullptr);
  // A connected socket around an accepted descriptor (left blocking).
  PlatformSocket(player::ASyncManager& manager, player::ListedPlayer* player, SocketHost& host,
                 int descriptor);
  ~PlatformSocket() override;

  // Starts a connect by name; false unless the socket is closed and has
  // never been connected before.
  virtual bool connect(const char* hostText, int port);
  // Starts a connect to an IPv4 address; false when a worker still runs or
  // the socket has closed before.
  virtual bool connectAddress(const PlatformSocketAddress& address, const char* hostText, int port);
  // Hands the queued bytes to sendRaw and drops what it took.
  virtual void flushSend();
  virtual void onConnect(bool /*failed*/) {}
  virtual void onClose() {}
  virtual void onData(bool error, const uint8_t* bytes, int length) = 0;
  virtual std::string hostText() const { return m_hostText; }
  virtual int port() const { return m_port; }
  virtual PlatformSocketAddress targetAddress() const { return m_targetAddress; }
  virtual int sendRaw(const void* bytes, size_t length) { return m_tcp.send(bytes, length); }
  virtual void closeSocket();
  // The state machine: 1 and 2 connect, 3 reports the connect, 0 closes
  // (onClose from 3 unless silent, onConnect(true) from 1 or 2), then the
  // descriptor and the target close.
  void setConnectionState(int32_t state, int32_t silent) override;
  PlatformSocket* asPlatformSocket() override { return this; }
  void shutdownWorker() override { closeSocket(); }

  void localAddressText(std::string& text, int& port) { m_tcp.localAddressText(text, port); }
  void remoteAddressText(std::string& text, int& port) { m_tcp.remoteAddressText(text, port); }
  int localPort() { return m_tcp.localPort(); }
  int remotePort() { return m_tcp.remotePort(); }
  // One step on the main thread: the worker's result, the give-up, then for
  // a connected socket the flush and at most one receive.
  virtual void poll();

  // Queue bytes while the socket is connecting or connected; dropped when
  // it is closed. Nothing is sent before the next flush.
  void writeText(const char* text);
  void writeBytes(const void* bytes, size_t length);
  void writeByte(uint8_t value);

  int32_t state() const { return m_state; }
  uint32_t bytesQueued() const { return m_sendBuffer.bytesAvailable(); }
  SocketHost& socketHost() const { return m_host; }
  PlatformPrimitiveSocketTCP& tcp() { return m_tcp; }

 private:
  static void connectWorker(void* argument);
  bool startConnect(int32_t state, const char* hostText, int port);
  void receiveOnce();

  SocketHost& m_host;
  int32_t m_state = kSocketClosed;
  ChainedByteBuffer m_sendBuffer;
  platform::PlatformThread m_thread;
  bool m_byAddress = false;
  PlatformPrimitiveSocketTCP m_tcp;
  std::string m_hostText;
  PlatformSocketAddress m_targetAddress;
  PlatformSocketAddress m_resolvedAddress;  // the worker's, read after its status
  int m_port = -1;
  std::atomic<int32_t> m_pendingStatus{-1};
  std::atomic<int32_t> m_connectStart{0};
  platform::PlatformEvent m_stopEvent;
  std::unique_ptr<uint8_t[]> m_receiveBuffer;  // kReceiveBytes, made by the first receive
};

// Polls every platform socket of the manager whose player is not busy, in
// list order; on the main thread, from the player's timers.
void pollSockets(player::ASyncManager& manager);

}  // namespace net
