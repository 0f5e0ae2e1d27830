// The connection object of a script socket and its descriptor side. A
// velmora::Socket is made for each connect of a script socket: it is the
// DataInput and DataOutput the socket's reads and writes go through (reads
// from the received bytes it has not handed out, writes into the send queue of
// its PlatformSocketImpl, which drops them while closed and sends nothing
// before a flush), and it turns the descriptor's notices and the security
// decision into calls on its SocketOwner, the script object.
//
// Invariants: the PlatformSocketImpl owns its connection object and
// deletes it in its own destructor, which the message queue runs when it
// reaps the closed socket; release is the only way an owner lets go (the
// owner keeps the failure flag, the impl closes and is forgotten), and no
// notice reaches an owner after it. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "binding/data/DataIO.h"
#include "net/sockets/PlatformSocket.h"
#include "platform/sockets/ChainedByteBuffer.h"
#include "platform/sockets/PlatformSocketAddress.h"

namespace velmora {

class PlatformSocketImpl;

// What a connection object calls on the script object that made it.
class SocketOwner {
 public:
  virtual ~SocketOwner() = default;
  virtual Toplevel* socketToplevel() const = 0;
  // The connect succeeded ("connect").
  virtual void onConnectEvent() = 0;
  // count more bytes can be read ("socketData").
  virtual void onSocketData(uint32_t count) = 0;
  // The peer closed ("close", then release).
  virtual void onCloseEvent() = 0;
  // The connection failed ("ioError", then release).
  virtual void onError() = 0;
  // Connects again to the host and port by a new connection object (the
  // one retry of a connect whose address came from the host's domain).
  virtual void retryConnect(const std::string& hostText, int port) = 0;
  // The connection object lets go: the owner keeps its failure flag and
  // forgets it.
  virtual void forgetConnection(bool failureOccurred) = 0;
};

class Socket final : public DataInput, public DataOutput {
 public:
  // How the address of a connect was decided: the first attempt, the
  // retry, the host's security domain, or no address (connect by name).
  enum Attempt : int32_t { kFirstAttempt = 0, kRetry = 1, kDomainAddress = 2, kByName = 3 };

  // A connection of owner to the host text and port (empty and 0 around
  // an accepted descriptor).
  Socket(SocketOwner* owner, std::string hostText, int port)
      : m_owner(owner), m_hostText(std::move(hostText)), m_port(port) {}
  ~Socket() override;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // DataInput over the received bytes; EOFError #2030 past them.
  uint32_t available() override { return m_receiveBuffer.bytesAvailable(); }
  void read(void* destination, uint32_t count) override;
  // DataOutput into the impl's send queue; held here until the connect
  // starts, lost once the impl is closed.
  void write(const void* bytes, uint32_t count) override;
  Toplevel* toplevel() const override { return m_owner ? m_owner->socketToplevel() : nullptr; }
  CharsetCodePages& charsetCodePages() override { return m_codePages; }

  // The owner lets go: it keeps failureOccurred, the impl closes (with its
  // close notice) and is forgotten.
  void release();
  // The script's time-out asks: the connection is abandoned, and whether
  // a failure occurred is answered.
  bool didFailureOccur() {
    m_abandoned = true;
    return m_failureOccurred;
  }
  // The verdict of the connect's security decision, with the address it
  // decided (null: none, connect by the host's name) and the address state
  // of the request (kFirstAttempt, kRetry or kDomainAddress).
  void onSecurityDecision(bool allowed, const net::PlatformSocketAddress* decided, int32_t addressState);

  // The impl's notices.
  void onConnectResult(bool failed);
  void onData(bool error, const uint8_t* bytes, int length);
  void onClosed();

  void attach(PlatformSocketImpl* impl) { m_impl = impl; }
  PlatformSocketImpl* impl() const { return m_impl; }
  SocketOwner* owner() const { return m_owner; }
  const std::string& hostText() const { return m_hostText; }
  int port() const { return m_port; }
  bool failureOccurred() const { return m_failureOccurred; }
  int32_t attempt() const { return m_attempt; }
  // The impl exists and is connected.
  bool connected() const;

 private:
  // The impl is gone or closed: nothing more happens on this connection.
  bool implClosed() const;
  // Hands the writes made before the connect started to the impl.
  void handPendingSend();

  PlatformSocketImpl* m_impl = nullptr;
  SocketOwner* m_owner;
  std::string m_hostText;
  int m_port;
  net::ChainedByteBuffer m_receiveBuffer;
  net::ChainedByteBuffer m_pendingSend;
  CharsetCodePages m_codePages;
  int32_t m_attempt = kFirstAttempt;
  net::PlatformSocketAddress m_lastAddress;
  bool m_abandoned = false;
  bool m_failureOccurred = false;
};

// The descriptor side: a PlatformSocket that forwards its notices to its
// connection object, which it owns.
class PlatformSocketImpl final : public net::PlatformSocket {
 public:
  // A closed socket for a new connection.
  PlatformSocketImpl(player::ASyncManager& manager, player::ListedPlayer* player, net::SocketHost& host,
                     Socket* owner, net::HostResolver* resolver = nullptr)
      : PlatformSocket(manager, player, host, resolver), m_owner(owner) {}
  // A connected socket around an accepted descriptor.
  PlatformSocketImpl(player::ASyncManager& manager, player::ListedPlayer* player, net::SocketHost& host,
                     Socket* owner, int descriptor)
      : PlatformSocket(manager, player, host, descriptor), m_owner(owner) {}
  ~PlatformSocketImpl() override;

  void onConnect(bool failed) override {
    if (m_owner) m_owner->onConnectResult(failed);
  }
  void onClose() override {
    if (m_owner) m_owner->onClosed();
  }
  void onData(bool error, const uint8_t* bytes, int length) override {
    if (m_owner) m_owner->onData(error, bytes, length);
  }
  Socket* owner() const { return m_owner; }

 private:
  Socket* m_owner;
};

// Makes a connection object for owner to the host text and port, with its
// closed impl on the manager, for the player.
Socket* makeSocketConnection(SocketOwner* owner, player::ASyncManager& manager, player::ListedPlayer* player,
                             net::SocketHost& host, const std::string& hostText, int port,
                             net::HostResolver* resolver = nullptr);
// The same around an accepted descriptor: connected, data flows at once.
Socket* adoptSocketConnection(SocketOwner* owner, player::ASyncManager& manager, player::ListedPlayer* player,
                              net::SocketHost& host, int descriptor);

}  // namespace velmora
