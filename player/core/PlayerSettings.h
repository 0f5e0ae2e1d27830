// PlayerSettings: the seam over the player's settings record.
//
// Invariant: called on the player's main thread, inside the player's heap
// entry and collector scope (PlayerSeams.h); the base class is the null
// service.
#pragma once

class CorePlayer;

namespace player {

class PlayerSettings {
 public:
  virtual ~PlayerSettings() = default;
  virtual void create(CorePlayer&) {}
  virtual void release() {}
  virtual void frameCheck() {}
};

}  // namespace player
