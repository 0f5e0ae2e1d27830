// ScriptRunState: what the running script and the player's tick share
// beside the player's state (PlayerState.h): the active movie, whose rules
// the running code follows, and the executing movie, whose code runs (the
// active-movie scopes, StrictModeManager, set both and put them back); the
// quit request; the mark that the clip-event handler flags are stale, which
// the tick takes; the flag set while the classic globals are built; the
// script limits; and the code-page switch. It
// answers what the classic layer asks of them: the version-7 name rules and
// a context's level restriction. The player owns the one part.
//
// Invariant: the movies are plain pointers that only the scopes and the
// player's reset write; a scope that notices its saved movie died puts the
// root movie back instead.
#pragma once

#include <cstdint>

#include "player/core/PlayerMovies.h"
#include "player/core/PlayerState.h"

namespace player {

class ScriptRunState {
 public:
  ScriptRunState(PlayerMovies& movies, const PlayerState& state) : m_movies(movies), m_state(state) {}
  ScriptRunState(const ScriptRunState&) = delete;
  ScriptRunState& operator=(const ScriptRunState&) = delete;

  // The player's state and movies' service, which the answers read.
  const PlayerState& state() const { return m_state; }
  PlayerMovies& movies() const { return m_movies; }

  ScriptPlayer* activeMovie() const { return m_activeMovie; }
  ScriptPlayer* executingMovie() const { return m_executingMovie; }
  void setActiveMovie(ScriptPlayer* movie) { m_activeMovie = movie; }
  void setExecutingMovie(ScriptPlayer* movie) { m_executingMovie = movie; }

  bool quitRequested() const { return m_quitRequested; }
  void setQuitRequested(bool requested) { m_quitRequested = requested; }
  void requestQuit() { m_quitRequested = true; }
  // The player is in its teardown or has its quit request.
  bool closing() const { return m_state.shuttingDown || m_quitRequested; }

  bool handlerFlagsStale() const { return m_handlerFlagsStale; }
  void setHandlerFlagsStale(bool stale) { m_handlerFlagsStale = stale; }
  void markHandlerFlagsStale() { m_handlerFlagsStale = true; }

  bool buildingGlobals() const { return m_buildingGlobals; }
  void setBuildingGlobals(bool building) { m_buildingGlobals = building; }

  // The script limits a movie's script-limits tag sets: the maximum
  // recursion depth (16-bit, 256 until then; the event flow refuses deeper
  // nesting through one dispatcher) and the script time limit in
  // milliseconds (15,000 until then).
  uint16_t maxRecursionDepth() const { return m_callDepthLimit; }
  void setMaxRecursionDepth(int32_t depth) { m_callDepthLimit = static_cast<uint16_t>(depth); }
  uint32_t scriptTimeout() const { return m_scriptTimeout; }
  void setScriptTimeout(uint32_t milliseconds) { m_scriptTimeout = milliseconds; }
  // System.useCodePage: classic text of the movies is taken in the
  // system's code page, not UTF-8.
  bool useCodePage() const { return m_useCodePage; }
  void setUseCodePage(bool value) { m_useCodePage = value; }

  // The active movie follows the version-7 rules (names compare exactly).
  bool usesVersion7Rules() const { return m_movies.movieVersion(m_activeMovie) >= 7; }
  // The level-restriction byte of the context, else of the effective
  // context, else of the active movie's script object; false without one.
  bool levelAccessRestricted(SecurityContext* context) const;

 private:
  PlayerMovies& m_movies;
  const PlayerState& m_state;
  ScriptPlayer* m_activeMovie = nullptr;
  ScriptPlayer* m_executingMovie = nullptr;
  bool m_quitRequested = false;
  bool m_handlerFlagsStale = false;
  bool m_buildingGlobals = false;
  uint16_t m_callDepthLimit = 256;
  uint32_t m_scriptTimeout = 15000;
  bool m_useCodePage = false;
};

}  // namespace player
