// PlayerNetwork: the seam over sockets, URL streams and requests, and the
// policy files.
//
// Invariant: called on the player's main thread, inside the player's heap
// entry and collector scope (PlayerSeams.h); the base class is the null
// service.
#pragma once

class CorePlayer;

namespace player {

// Sockets, URL streams and requests, policy files.
class PlayerNetwork {
 public:
  virtual ~PlayerNetwork() = default;
  virtual bool hasSockets() { return false; }
  virtual void serviceSockets() {}
  virtual void startPendingStreams() {}
  // Drains the player's request queue once (discard: drops it unserved).
  virtual void processPendingUrlRequests(CorePlayer& player, bool discard);
  virtual void servicePolicyFiles() {}
};

}  // namespace player
