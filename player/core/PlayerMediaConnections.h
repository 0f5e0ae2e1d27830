// PlayerMediaConnections: the seam over the media connections, the local
// connections and the file references.
//
// Invariant: called on the player's main thread, inside the player's heap
// entry and collector scope (PlayerSeams.h); the base class is the null
// service.
#pragma once

#include <cstdint>

namespace net {
class NetworkDetector;  // platform/sockets
}  // namespace net

namespace player {

class ScriptPlayer;
class URLStream;

// Media connections, local connections and file references.
class PlayerMediaConnections {
 public:
  virtual ~PlayerMediaConnections() = default;
  virtual void serviceTransports() {}
  virtual bool hasConnections() { return false; }
  // The earliest time a connection needs service (4294967295.0: none).
  virtual double nextServiceTime() { return 4294967295.0; }
  // The local-connection manager exists and its primary list is not empty.
  virtual bool hasPrimaryLocalConnections() { return false; }
  // True when the windows should be redrawn at once.
  virtual bool serviceConnections() { return false; }
  virtual void serviceLocalConnections() {}
  virtual void serviceFileReferences() {}
  virtual void serviceCallQueues() {}
  virtual void closeAll() {}
  // The reset's steps: NetConnections closed and deleted (their network
  // work ended first); the local-connection and file-reference managers
  // destroyed; the connection I/O manager reset.
  virtual void closeNetConnections() {}
  virtual void destroyLocalConnections() {}
  virtual void resetConnectionIo() {}
  // A chunk of a remote call's answer, for the connection whose outstanding
  // calls include the target object (an atom word); false: none has it.
  virtual bool deliverCallData(uintptr_t /*targetObject*/, const uint8_t*, int32_t) { return false; }
  // The answer of a finished stream, for the first connection that accepts
  // its target object; false: none did.
  virtual bool receiveCallResponse(uintptr_t /*targetObject*/, URLStream&) { return false; }
  // A remote call's stream failed: the connection with the call pending
  // reports "NetConnection.Call.Failed" (level "error") with the
  // description and the call's "uri" when that is a string.
  virtual void reportCallFailed(uintptr_t /*targetObject*/, const char* /*description*/) {}
  // A remote call's load was refused across domains: the connection with
  // the call pending gives a call with a script responder the security
  // error event 2048 with the requester's and the target's texts, and
  // otherwise reports "NetConnection.Call.Prohibited" (level "error").
  virtual void reportCallProhibited(uintptr_t /*targetObject*/, const char* /*requester*/,
                                    const char* /*target*/) {}
  // The connection whose remote call the target object is reports the
  // status (level and code); false when none of the player's connections
  // has it.
  virtual bool reportConnectionStatus(uintptr_t /*targetObject*/, const char* /*level*/,
                                      const char* /*code*/) {
    return false;
  }
  // Closes the NetConnections a movie owns (it is unloaded).
  virtual void closeMovieConnections(ScriptPlayer*) {}
  // The device's network changed: each connection with a transport hears
  // it, the detector answering whether its local address is still one of
  // the device's.
  virtual void networkChanged(net::NetworkDetector&) {}
};

}  // namespace player
