// ClassicRequestTargets: the classic side of the player's request queue
// over the target paths and the classic calls: clips by target text
// (checked against the running code's access), the contexts and kinds of
// target objects, and the handlers a refusal or an "asfunction:" link
// calls. The platform player hands it to the player (setRequestTargets).
//
// Invariant: every object named by a request is reached through the
// access-checked search, and every call into the movie runs inside the
// security context of the object it calls.
#pragma once

#include <memory>
#include <span>
#include <unordered_map>

#include "classic/calls/ScriptConversions.h"
#include "player/core/UrlRequests.h"

class CorePlayer;

namespace player {
class PlayerMovies;
}

namespace classic {

class ScriptObject;
class TargetPaths;

class ClassicRequestTargets : public player::RequestTargets {
 public:
  // The player is the one whose security context the calls set; its movies
  // give the display object of a clip.
  ClassicRequestTargets(CorePlayer& player, player::PlayerMovies& movies, TargetPaths& paths)
      : m_player(player), m_movies(movies), m_paths(paths) {}
  // Holds still standing are released.
  ~ClassicRequestTargets() override;
  ClassicRequestTargets(const ClassicRequestTargets&) = delete;
  ClassicRequestTargets& operator=(const ClassicRequestTargets&) = delete;

  TargetPaths& paths() const { return m_paths; }

  void holdTargetObject(uintptr_t object) override;
  void releaseTargetObject(uintptr_t object) override;

  player::ScriptThread* findTargetClip(const char* path, player::SecurityContext* requester) override;
  player::SecurityContext* targetObjectContext(uintptr_t object) override;
  player::SecurityContext* clipContext(player::ScriptThread* clip) override;
  int32_t targetObjectKind(uintptr_t object) override;
  void callDataHandler(uintptr_t object) override;
  // The listener is the classic loader-listener object.
  void reportLoadError(void* listener, player::ScriptThread* clip) override;
  void callAsFunction(uintptr_t handle, std::string_view name, const char* argument) override;
  // A variables receiver or XML object hears "onData" with the text (its
  // own handlers decode it); any other object, and the clip or level a
  // path names, gets the pairs as its variables.
  void receiveVariables(const player::LoadedVariablesTarget& target, const char* text) override;
  // A loader listener's method with the load's timeline (its handle) and
  // the stream's numbers and texts; a target object's handler with one
  // argument (undefined when none is given). Numbers are classic numbers.
  void callLoaderListener(uintptr_t listener, const char* method, player::ScriptThread* timeline,
                          std::span<const net::ClassicArgument> arguments) override;
  void callTargetHandler(uintptr_t object, const char* name, const net::ClassicArgument* argument) override;
  bool isLoadedMovieRoot(player::ScriptThread* clip) override;
  int32_t clipMovieVersion(player::ScriptThread* clip) override;
  // The object's own handler of that name with no arguments, inside the
  // object's context; false when the object (a classic object word) has
  // no function of that name.
  bool callNamedHandler(uintptr_t object, const char* name);
  // The function the name refers to as a variable seen from the timeline
  // (a path leads to another clip's), called on the object that holds it.
  bool callTimelineHandler(player::ScriptThread* timeline, const char* name);

 private:
  ScriptObject* objectOfWord(uintptr_t word);
  void callDataHandlerWith(ScriptObject* target, const char* text);
  bool callHandler(ScriptObject* target, const char* name, std::span<const ScriptAtom> arguments);
  void initArgument(ScriptAtom& out, const net::ClassicArgument& argument);
  struct Hold {
    HeldAtom object;
    int32_t count = 0;
  };
  CorePlayer& m_player;
  player::PlayerMovies& m_movies;
  TargetPaths& m_paths;
  // The held objects by their words, each with its count of holds.
  std::unordered_map<uintptr_t, std::unique_ptr<Hold>> m_holds;
};

}  // namespace classic
