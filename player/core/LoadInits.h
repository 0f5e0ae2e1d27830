// LoadInits: the movie-clip loads whose "onLoadInit" waits for the loaded
// movie's first frame. A completed load's record (net::MovieClipLoader) is
// handed to its movie here and listed in the player's load-init list; the
// frame step asks whether the entry is ready (the movie ran its first frame
// and its content was not refused, or the movie is gone) and then calls it:
// the target clip found again by the record's path (else the movie itself)
// is the one argument of the listener's "onLoadInit".
//
// Invariant: an entry is in the player's list exactly while it is owned
// here and its call is still to come; a movie holds at most one entry (a newer record
// replaces the older); an entry holds a counted handle of its movie, so a
// movie that went meanwhile is seen as gone, never reached.
#pragma once

#include <memory>
#include <vector>

#include "player/display/TimelineLists.h"
#include "player/url/MovieClipLoader.h"

namespace player {

class PlayerRequests;
class ScriptPlayer;
struct ScriptPlayerHandle;

class LoadInits {
 public:
  LoadInits() = default;
  ~LoadInits();
  LoadInits(const LoadInits&) = delete;
  LoadInits& operator=(const LoadInits&) = delete;

  // The entry joins the requests' load-init list.
  void hand(PlayerRequests& requests, ScriptPlayer* movie, std::unique_ptr<net::MovieClipLoader> loader);
  // Entries not made here are never ready.
  bool ready(ListedScriptThread* entry) const;
  // The entry, already out of the player's list, is called and goes.
  void call(ListedScriptThread* entry);
  // Every entry leaves the player's list and goes (the player resets or
  // shuts down).
  void clear();

 private:
  struct Entry : ListedScriptThread {
    PlayerRequests* requests = nullptr;
    ScriptPlayerHandle* movie = nullptr;  // counted
    std::unique_ptr<net::MovieClipLoader> loader;
    ~Entry();
  };
  Entry* find(const ListedScriptThread* entry) const;

  std::vector<std::unique_ptr<Entry>> m_entries;
};

}  // namespace player
