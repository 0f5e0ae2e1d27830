// LevelMovies: the movies' operations of levels and loads over real
// ScriptPlayers, for a platform player's movies service to derive from.
// New movies are made with the service's movie seams by loader kind; the
// level links and numbers are the movies' own fields (a movie's level is its
// timeline depth); a stream's bytes and ends go to the movie's loader hooks.
//
// Invariant: the service owns the level movies it made (kRootMovie,
// kLevelMovie) until destroyMovie or unloadAllLevels takes them, and destroys
// the rest when it goes; the root movie stays its maker's. Loaders end
// themselves when their load ends; a clip's movie belongs to the display
// node that shows it. The movie-clip loads waiting for "onLoadInit" are
// the service's too (LoadInits), and leave with the levels.
#pragma once

#include <unordered_set>

#include "player/core/LoadInits.h"
#include "player/core/PlayerServices.h"
#include "player/movie/MovieServices.h"

namespace player {

// The ends of the loads that the player's loaders make: the text of a
// variables load and of a policy file go back to the player (its
// deliverLoadedVariables and deliverPolicyText). A loader made with these
// seams plays nothing, so the script seam's other calls have nothing to do.
class LoaderEnds : public MovieScriptSeam, public MovieStreamSeam {
 public:
  void deliverVariables(ScriptPlayer*, const char* text) override;
  void deliverPolicyFile(ScriptPlayer*, const char* text, bool success) override;
  PlayerRequests* requests = nullptr;
};

class LevelMovies : public PlayerMovies {
 public:
  explicit LevelMovies(const MovieSeams& seams) : m_seams(seams) {}
  ~LevelMovies() override;
  LevelMovies(const LevelMovies&) = delete;
  LevelMovies& operator=(const LevelMovies&) = delete;

  // The maker's root movie, which the player takes as its root.
  ScriptPlayer* createRootMovie(CorePlayer&) override { return rootMovie; }
  // A movie's own frame interval, rate (a script's new rate moves the
  // virtual clock's step with it) and version byte.
  double frameInterval(const ScriptPlayer* movie) override;
  double frameRate(const ScriptPlayer* movie) override;
  void setFrameRate(ScriptPlayer* movie, double rate, double intervalMs) override;
  int32_t movieVersion(const ScriptPlayer* movie) override;
  bool isVersion8OrLater(const ScriptPlayer* movie) override { return movieVersion(movie) >= 8; }
  // The frame a streaming sound's timeline stands at: the root movie's,
  // whose timeline plays the streams.
  int32_t currentFrame(ListedScriptThread*) override;
  ScriptPlayer* newMovie(PlayerRequests& requests, LoaderKind kind) override;
  void destroyMovie(ScriptPlayer* movie) override;
  bool hasContent(const ScriptPlayer* movie) override;
  void resetContent(ScriptPlayer* movie) override;
  ScriptPlayer* nextLevel(const ScriptPlayer* movie) override;
  void setNextLevel(ScriptPlayer* movie, ScriptPlayer* next) override;
  int32_t levelNumber(const ScriptPlayer* movie) override;
  void setLevelNumber(ScriptPlayer* movie, int32_t level) override;
  void attachToWindow(ScriptPlayer* movie, coreplayer::Window* window) override;
  // The movie's current URL record's text (null while it has none), and
  // the records its stream gives it.
  const char* url(const ScriptPlayer* movie) override;
  void setMovieUrls(ScriptPlayer* movie, const net::UrlResolution& current,
                    const net::UrlResolution& requested, const net::UrlResolution& base) override;
  void setStreamOrigin(ScriptPlayer* movie, bool loadedFromCache, int32_t streamTargetId) override;
  // Destroys every level and pending level movie the service made; the root
  // movie stays its maker's, which gives the player its fresh root.
  void unloadAllLevels(ScriptPlayer* root) override;
  // The movie of a level whose own timeline a removal names (null for any
  // other timeline, a clip movie's included).
  ScriptPlayer* rootTimelineMovie(ScriptThread* timeline) override;
  int32_t timelineDepth(ScriptThread* timeline) override;

  // The movie's own counted handle, which outlives it; a debug-information
  // loader keeps its owner's until its load ends (any other movie lets go
  // of one given to it).
  ScriptPlayerHandle* acquireHandle(ScriptPlayer* movie) override;
  ScriptPlayer* handleMovie(ScriptPlayerHandle* handle) override;
  void releaseHandle(ScriptPlayerHandle* handle) override;
  void setOwnerHandle(ScriptPlayer* loader, ScriptPlayerHandle* handle) override;

  void deliverContent(ScriptPlayer* movie, const uint8_t* bytes, int32_t length) override;
  void contentDone(ScriptPlayer* movie) override;
  void streamDone(ScriptPlayer* movie, bool success, int32_t callerVersion) override;
  void openMovie(ScriptPlayer* movie, ScriptPlayer* requester) override;
  void setExpectedLength(ScriptPlayer* movie, int32_t length) override;
  int32_t bytesTotal(const ScriptPlayer* movie) override;
  int32_t ownLength(const ScriptPlayer* movie) override;
  void setRequestFlags(ScriptPlayer* movie, uint32_t flags) override;
  // The classic object a load's movie was made for, kept on the movie
  // while its stream (which holds the object) lasts.
  void setDataTarget(ScriptPlayer* movie, uintptr_t atom) override;
  uintptr_t dataTarget(const ScriptPlayer* movie) override;
  void setScriptSound(ScriptPlayer* movie, ScriptSoundObject* sound) override;

  // A completed movie-clip load's record waits for the movie's first
  // frame; the frame step then calls its listener's "onLoadInit".
  void handLoaderToMovie(PlayerRequests& requests, ScriptPlayer* movie,
                         std::unique_ptr<net::MovieClipLoader> loader) override;
  bool loadInitReady(ListedScriptThread* entry) override { return m_loadInits.ready(entry); }
  void callLoadInit(ListedScriptThread* entry) override { m_loadInits.call(entry); }

  int32_t contentKind(const ScriptPlayer* movie) override;
  // A count of -1 reads as 0: an image movie's received and expected
  // bytes; else the timeline's received bytes and, as the total, its
  // movie's expected length (or the header's) for a movie's own timeline,
  // the tag data of its character for a timeline with a display node, 0
  // without one.
  LoadProgress loadProgress(ScriptThread* timeline) override;

  // Whether the service made the movie and still owns it.
  bool ownsMovie(const ScriptPlayer* movie) const { return m_levels.count(movie) != 0; }

  ScriptPlayer* rootMovie = nullptr;  // the maker's, made before the player

 private:
  void destroyLevels();

  MovieSeams m_seams;
  LoaderEnds m_loaderEnds;
  std::unordered_set<const ScriptPlayer*> m_levels;
  LoadInits m_loadInits;
};

}  // namespace player
