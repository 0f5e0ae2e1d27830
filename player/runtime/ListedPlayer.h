// ListedPlayer: a player as the runtime knows it. The globals list the
// running players, the platform makes them, and the message queue tags each
// target with the player it works for; all of that needs only a player's
// identity, so the runtime keeps this small type of its own and the player
// object derives from it (the runtime includes nothing of the player core).
//
// Invariant: the runtime never calls through a ListedPlayer; it stores,
// compares and hands the pointer back to the platform (ASyncHost), which
// knows the player it made.
#pragma once

namespace player {

class ListedPlayer {
 protected:
  ListedPlayer() = default;
  ~ListedPlayer() = default;
};

}  // namespace player
