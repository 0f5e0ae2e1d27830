// SharedObjectConnection: what a remote shared object needs of the media
// connection it synchronises over: its URI and clock, the peer's object
// encoding, sending one shared-object message (type 16 or 19), the
// connection's own status path, and its call dispatcher for the server's
// messages to the object. The media connection implements it; tests script
// it.
//
// Invariant: a connection tells every shared object registered with it
// (SharedObjectStore::onConnectionLost) before it goes away, so no object
// keeps a dead connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace classic {

class ScriptObject;
class SharedObject;

constexpr uint8_t kSharedObjectMessageAmf0 = 19;
constexpr uint8_t kSharedObjectMessageAmf3 = 16;

class SharedObjectConnection {
 public:
  virtual ~SharedObjectConnection() = default;
  virtual bool connected() = 0;
  virtual std::string uri() = 0;
  // Milliseconds of the connection's clock (the messages' time stamps).
  virtual double clock() = 0;
  // The peer's object encoding: 0 (AMF0) or 3 (AMF3).
  virtual int32_t objectEncoding() = 0;
  virtual void sendMessage(uint8_t type, const uint8_t* bytes, size_t length, double timestamp) = 0;
  virtual void registerSharedObject(SharedObject* object) = 0;
  virtual void unregisterSharedObject(SharedObject* object) = 0;
  // An error status that the object's script did not handle.
  virtual void reportStatus(std::string_view code, std::string_view level) = 0;
  // A server call for the object (event 6): the call's AMF bytes.
  virtual void dispatchCall(ScriptObject* target, const uint8_t* bytes, size_t length, int32_t encoding) = 0;
};

}  // namespace classic
