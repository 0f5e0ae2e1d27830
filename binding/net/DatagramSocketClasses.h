// DatagramSocketClass and DatagramSocketObject: the native half of
// plumo.net.DatagramSocket (UDP) for application and runtime content. The
// natives bind, connect and send on a velmora::DatagramSocket over numeric
// addresses only (no name is ever looked up, so no native blocks);
// receive starts the socket's worker, whose datagrams arrive as "data"
// events on a later service of the message queue, as does the "ioError"
// #3224 of a datagram too long for the network.
//
// Invariants: at most one native socket, which points back at this object
// until one of them lets go; once closed the object is never bound again.
// Main thread only.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/net/DatagramSocket.h"
#include "binding/net/NativeSocketObject.h"
#include "vm/abc/aot/convention/AotTypes.h"

struct addrinfo;

namespace velmora {

class DatagramSocketClass final : public PlayerClassClosure {
 public:
  explicit DatagramSocketClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  // SecurityError #3205 outside the application and runtime sandboxes.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class DatagramSocketObject final : public NativeSocketObject<DatagramSocket> {
 public:
  using NativeSocketObject::NativeSocketObject;
  ~DatagramSocketObject() override;

  // ---- the natives ----
  void internalBind(int32_t localPort, String* localAddress);
  void internalConnect(String* remoteAddress, int32_t remotePort);
  // Binds 0.0.0.0 first when unbound; a second receive keeps the running loop.
  void internalReceive();
  void internalClose();
  void internalSend(ScriptObject* bytes, uint32_t offset, uint32_t length, String* address, int32_t port);
  AotBool internalGetConnected() const { return m_active; }
  AotBool internalGetBound() const { return m_bound; }
  String* internalGetLocalAddress();
  int32_t internalGetLocalPort() const { return m_native ? m_native->getLocalPort() : 0; }
  String* internalGetRemoteAddress();
  int32_t internalGetRemotePort() const { return m_native ? m_native->getRemotePort() : 0; }

  // ---- what the native socket calls (and closeSocket, detachNative) ----
  void onData(DatagramSocket::DataMessage& message);
  void onError(int32_t errorId);

 private:
  // Binds the wildcard address of the family (an implicit bind).
  void bindWildcard(int family);
};

}  // namespace velmora
