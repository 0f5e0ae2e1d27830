// PlayerState: the few facts about the running player that its parts read
// (FrameClock, PlayerRequests, PointerInput, ListenerLists, StageSettings):
// whether it plays, is paused or shuts down, whether the root movie has
// started, the current and effective security contexts, the root movie and
// the display lists. The player owns the one record and writes it; a part
// holds a reference and never the player itself, so no part reaches back
// into CorePlayer.
#pragma once

#include <cstdint>

#include "player/display/TimelineLists.h"

namespace player {

class ActionContext;
class PlayerClassicNames;
class PlayerMovies;
class ScriptPlayer;
class SecurityContext;

struct PlayerState {
  bool playing = false;  // the frame clock was started for the root movie
  bool paused = false;
  bool shuttingDown = false;
  bool rootStarted = false;
  // The collector's sweeps so far (the player's collector callback counts them).
  uint32_t collectionStamp = 0;
  // Changed only by the scopes of player/security.
  SecurityContext* currentContext = nullptr;
  SecurityContext* effectiveContext = nullptr;
  // The classic action context that runs (null: none).
  ActionContext* actionContext = nullptr;
  ScriptPlayer* rootMovie = nullptr;
  // The main display list, and the manager of every list of the player.
  DisplayList* displayList = nullptr;
  DisplayListManager* displayLists = nullptr;

  // Every display list of the player, in the manager's order.
  template <class Fn>
  void forEachDisplayList(Fn&& fn) const {
    if (!displayLists) return;
    DisplayListManager::Cursor* cursor = displayLists->beginIteration();
    while (DisplayList* list = listCursorNext(cursor)) fn(list);
  }
};

// The movie version whose rules apply now: the running classic action
// context's, else the root movie's.
int32_t effectiveMovieVersion(const PlayerState& state, PlayerMovies& movies, PlayerClassicNames& classic);
// The part of the root movie's URL after its last "/", "Unknown" without one.
const char* rootMovieName(const PlayerState& state, PlayerMovies& movies);

}  // namespace player
