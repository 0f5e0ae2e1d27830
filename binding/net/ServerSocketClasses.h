// ServerSocketClass and ServerSocketObject: the native half of
// plumo.net.ServerSocket (a listening TCP socket) for application and
// runtime content. bind takes a numeric address only; listen starts the
// native socket's accept worker, and each accepted connection becomes a
// script Socket of the movie that created the server socket, handed over
// in a "connect" ServerSocketConnectEvent on a later service of the
// message queue.
//
// Invariants: at most one native socket, which points back at this object
// until one of them lets go; once closed the object is never bound again;
// the creation context is the code context current at construction.
// Main thread only.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/net/NativeSocketObject.h"
#include "binding/net/ServerSocket.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

class PlayerCodeContext;

class ServerSocketClass final : public PlayerClassClosure {
 public:
  explicit ServerSocketClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  // SecurityError #3205 outside the application and runtime sandboxes.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class ServerSocketObject final : public NativeSocketObject<ServerSocket> {
 public:
  ServerSocketObject(VTable* ivtable, ScriptObject* prototype);
  ~ServerSocketObject() override;

  // ---- the natives ----
  void internalBind(int32_t localPort, String* localAddress);
  // A second listen keeps the running accept loop.
  void internalListen(int32_t backlog);
  void internalClose();
  AotBool internalListening() const { return m_active; }
  AotBool internalBound() const { return m_bound; }
  String* localAddress();
  int32_t localPort() const { return m_native ? m_native->getLocalPort() : 0; }

  // ---- what the native socket calls (and closeSocket, detachNative) ----
  // A script Socket over the accepted connection, in a "connect" event.
  void onConnect(ServerSocket::SocketMessage& message);

 private:
  PlayerCodeContext* m_creationContext = nullptr;  // through the barrier
};

}  // namespace velmora
