// PlayerRunControl: the player's run state as scripts and hosts change it:
// pause and resume (the frame clock and the player's sounds), a movie's
// stop (its references from outside its display objects go and its sounds
// in the mix stop), and the out-of-memory abort: the guard every core entry
// asks and the player's deletion after the abort. The quit request is the
// running script's (ScriptRunState.h). The player owns the one part.
//
// Invariant: after destroyAfterMemoryAbort the player is gone; the guard
// answers false from the first step of that deletion on, so nothing enters
// the player again while it is torn down.
#pragma once

class CorePlayer;

namespace player {

class FrameClock;
class ListenerLists;
class PlayerIntervals;
class PlayerMediaConnections;
class PlayerMovies;
class PlayerPlatform;
class PlayerSoundMix;
class ScriptPlayer;
class ZVGlobals;
struct PlayerState;

// What the run control stops and restarts; all of them the player's.
struct PlayerRunControlSeams {
  FrameClock& clock;
  PlayerSoundMix& soundMix;
  PlayerMovies& movies;
  PlayerIntervals& intervals;
  ListenerLists& listeners;
  PlayerMediaConnections& media;
};

class PlayerRunControl {
 public:
  PlayerRunControl(const PlayerRunControlSeams& seams, PlayerState& state, ZVGlobals* globals,
                   PlayerPlatform& platform, CorePlayer& player)
      : m_seams(seams), m_state(state), m_globals(globals), m_platform(platform), m_player(player) {}
  PlayerRunControl(const PlayerRunControl&) = delete;
  PlayerRunControl& operator=(const PlayerRunControl&) = delete;

  // Stops the player's sounds, logs the pause and sets the paused flag.
  void pause();
  // Ends a pause: the clock and the player's sounds run again.
  void resume();

  // Stops every sound channel of this player through the platform's sound
  // mix, when the platform has one; and the movie's sounds only.
  void stopAllSounds();
  void stopMovieSounds(ScriptPlayer* movie);
  // A movie is unloaded: its listener entries, intervals and connections go.
  void removeMovieReferences(ScriptPlayer* movie);

  // The heap-abort guard of every core entry of the player.
  bool isMemoryAborted() const;
  // Deletes the player inside a heap entry of its own.
  void destroyAfterMemoryAbort();

 private:
  PlayerRunControlSeams m_seams;
  PlayerState& m_state;
  ZVGlobals* m_globals;
  PlayerPlatform& m_platform;
  CorePlayer& m_player;
  bool m_destroyedAfterAbort = false;
};

}  // namespace player
