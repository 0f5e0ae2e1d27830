// DisplayProperties: the player's answers about its display objects that
// need no more of the player than its state and seams: the movie-version
// rules (which version applies now, and whether the matrices take the float
// form), the coordinate conversions between a display object's space and
// the stage (twips) or the device, and the classic display properties by
// index ("_x" 0 to "_ymouse" 21), read and written. The player owns the one
// part; the classic natives and text fields are handed it in place of the
// player.
//
// Invariant: it reads the player's state, the pointer's last point, the
// API version setting and the quit request through the references it was
// made with, and writes nothing of the player but the frame clock's
// quality; of its own it keeps the sound buffer time and the inverse of
// the chain globalToLocal walked last. One per player, on its thread.
#pragma once

#include <cstdint>

#include "player/core/PlayerState.h"
#include "player/core/StageCoordinates.h"
#include "render/geometry/Geometry.h"

namespace player {

class PlayerMovies;
class PlayerClassicNames;

class FrameClock;
class ScriptRunState;
class SObject;
class ScriptThread;

// What the part reads beside the state: the movies and classic names (the
// versions), the frame clock (the quality property), the pointer's last
// stage point (twips), the API version setting and the running script's
// state (the quit request).
struct DisplayPropertiesSeams {
  PlayerMovies& movies;
  PlayerClassicNames& classic;
  FrameClock& clock;
  const SPOINT& lastMousePosition;
  const ScriptRunState& run;
};

class DisplayProperties final : public PlayerVersion {
 public:
  DisplayProperties(const DisplayPropertiesSeams& seams, const PlayerState& state)
      : m_seams(seams), m_state(state) {}
  DisplayProperties(const DisplayProperties&) = delete;
  DisplayProperties& operator=(const DisplayProperties&) = delete;

  // --- the movie-version rules ---
  // The running classic action context's version, else the root movie's.
  int32_t effectiveMovieVersion() const {
    return player::effectiveMovieVersion(m_state, m_seams.movies, m_seams.classic);
  }
  // The root movie's format version (0 before there is one).
  int32_t rootMovieVersion() const;
  // The current classic action context's movie version, 0 without one.
  int32_t actionContextVersion() const;
  // The running context is of version 8 or later, else the root movie is.
  bool isVersion8OrLater() const override;
  // The API version setting: a version from 660 to 670 chooses it; other
  // values leave the choice to the root movie's version.
  int32_t apiVersionSetting() const { return m_apiVersion; }
  void setApiVersionSetting(int32_t version) { m_apiVersion = version; }

  // --- coordinates (StageCoordinates.h) ---
  void localToGlobal(SObject* object, SPOINT* point, bool toDevice) const {
    player::localToGlobal(this, object, point, toDevice);
  }
  void globalToLocal(SObject* object, SPOINT* point, bool fromDevice) {
    m_chainInverse.globalToLocal(this, object, point, fromDevice);
  }
  MATRIX matrixToStage(SObject* object) const { return player::matrixToStage(this, object); }
  // The object's bounds on the stage (or the device); empty stays empty.
  void localRectToGlobal(SObject* object, SRECT* rect, bool toDevice);

  // --- the classic display properties ---
  // The property of an index as a number (0 for every index without an
  // object).
  double getDisplayProperty(SObject* object, int32_t index);
  // A property by its number ("_x" 0 to "_soundbuftime" 18); other numbers
  // and a null object change nothing.
  void setDisplayProperty(SObject* object, int32_t property, double value);
  // The same on a timeline's display object; nothing for NaN.
  void setTimelineProperty(ScriptThread* timeline, int32_t property, double value);
  int32_t soundBufferTime() const { return m_soundBufferTime; }
  void setSoundBufferTime(int32_t value) { m_soundBufferTime = value; }

 private:
  // The setter's steps.
  void setClassicScale(SObject* object, bool yAxis, double value);
  void setClassicRotation(SObject* object, double value);
  void setVisibility(SObject* object, double value);
  void afterGeometryChange(SObject* object);

  DisplayPropertiesSeams m_seams;
  const PlayerState& m_state;
  int32_t m_soundBufferTime = 5;
  int32_t m_apiVersion = 670;
  ChainInverseCache m_chainInverse;
};

}  // namespace player
