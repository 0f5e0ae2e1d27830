// SecureSocketClass and SecureSocketObject: plumo.net.SecureSocket, the TLS
// client socket, which this platform does not offer: isSupported answers
// false and script construction throws IllegalOperationError #2014, so no
// instance is ever made by script. The instance keeps the certificate
// result pair that the compiled serverCertificateStatus reads: each connect
// clears it, and the connect's outcome records the result of the
// connection kind, which has no TLS layer here and so always reports
// kConnectionResultNotAvailable (SSL_NOT_AVAILABLE of the script class).
#pragma once

#include <cstdint>

#include "binding/net/SocketClasses.h"

namespace velmora {

class SecureSocketClass final : public PlayerClassClosure {
 public:
  explicit SecureSocketClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  // IllegalOperationError #2014; no instance is made.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
  AotBool isSupported() const { return false; }
};

class SecureSocketObject final : public SocketObject {
 public:
  static constexpr int32_t kConnectionResultNotAvailable = 1;

  using SocketObject::SocketObject;

  AotBool getConnectionResultSet() const { return m_connectionResultSet; }
  uint32_t getConnectionResult() const { return uint32_t(m_connectionResult); }

  void internalConnect(String* host, int32_t port) override;
  // The connect's outcome, either way (and the time-out's error path,
  // which ends the attempt), records the result before the plain socket's
  // events.
  void onConnectEvent() override;
  void onError() override;

 private:
  void recordConnectionResult();

  bool m_connectionResultSet = false;
  int32_t m_connectionResult = 0;
};

}  // namespace velmora
