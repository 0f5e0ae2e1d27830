// The refused secure socket (see SecureSocketClasses.h).
#include "binding/net/SecureSocketClasses.h"

#include "binding/core/PlayerErrorIds.h"
#include "binding/data/DataIO.h"
#include "library/player/playerAbc/system/ErrorClasses.h"

namespace velmora {

// Refuses construction by script, while the instance methods wrap the plain socket's connect,
// success and error steps so that a certificate result is on record before the base class handles
// the outcome.
ScriptObject* SecureSocketClass::createInstance(VTable*, ScriptObject*) {
  throwPlayerClassError(toplevel(), abc::player::cls::IllegalOperationError, kFeatureAvailableTimeError);
}

void SecureSocketObject::internalConnect(String* host, int32_t port) {
  // Cleared first, so that an outcome the base call might report at once is not wiped.
  m_connectionResultSet = false;
  SocketObject::internalConnect(host, port);
}

void SecureSocketObject::recordConnectionResult() {
  m_connectionResult = kConnectionResultNotAvailable;
  m_connectionResultSet = true;
}

void SecureSocketObject::onConnectEvent() {
  recordConnectionResult();
  SocketObject::onConnectEvent();
}

void SecureSocketObject::onError() {
  recordConnectionResult();
  SocketObject::onError();
}

}  // namespace velmora
