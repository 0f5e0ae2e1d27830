// The player's levels and its side of a URL stream. Level 0 is the root
// movie; every other level is a movie linked from the root through the
// movies' level links, a new one directly after the root. A stream hands
// each chunk and its end to the player, which routes them to the stream's
// movie, to a media connection waiting for a call's answer, or, for a data
// load that never made a movie, to a data-load movie made for its target.
//
// Invariant: once quit is requested no chunk and no end reaches anything.
#include <utility>

#include "player/core/PlayerRequests.h"
#include "player/core/PlayerVersionText.h"
#include "player/display/SObject.h"
#include "player/movie/MovieLoaders.h"
#include "player/runtime/ASyncManager.h"
#include "player/url/URLStream.h"
#include "player/util/SavedFlag.h"

using namespace player;

ScriptPlayer* PlayerRequests::getLevel(coreplayer::Window* window, int32_t level, bool keepContent,
                                       bool create) {
  if (!m_state.shuttingDown && level == 0 && !create && m_platform.blocksLevelZeroLoads()) return nullptr;
  // Negative numbers come from names that are no level names.
  if (level < 0 || (level > kHighestLevel && !create)) return nullptr;
  if (level == 0 && m_state.rootMovie && m_movies.hasContent(m_state.rootMovie) && !keepContent &&
      !m_platform.resetting()) {
    m_platform.resetPlayer();
  }
  ScriptPlayer* movie = nullptr;
  for (ScriptPlayer* each = m_state.rootMovie; each; each = m_movies.nextLevel(each)) {
    if (m_movies.levelNumber(each) == level) {
      movie = each;
      break;
    }
  }
  if (movie) {
    if (!keepContent && (level != 0 || m_movies.hasContent(movie))) m_movies.resetContent(movie);
  } else {
    if (!m_state.rootMovie) return nullptr;
    movie = m_movies.newMovie(*this, LoaderKind::kRootMovie);
    if (!movie) return nullptr;
    m_movies.setNextLevel(movie, m_movies.nextLevel(m_state.rootMovie));
    m_movies.setNextLevel(m_state.rootMovie, movie);
    m_movies.attachToWindow(movie, window);
    m_movies.setLevelNumber(movie, level);
  }
  {
    // The variable is the player's own, set outside any script's context.
    SecurityContext* saved = std::exchange(m_state.currentContext, nullptr);
    m_classic.setMovieVariable(movie, m_platform.versionVariableName(), kPlayerVersionText);
    m_state.currentContext = saved;
  }
  if (m_state.currentContext) m_movies.setMovieScriptContext(movie, m_state.currentContext);
  return movie;
}

void PlayerRequests::unloadLevel(int32_t level) {
  if (level == 0) {
    m_platform.resetPlayer();
    return;
  }
  if (!m_state.rootMovie) return;
  ScriptPlayer* previous = m_state.rootMovie;
  for (ScriptPlayer* movie = m_movies.nextLevel(previous); movie; movie = m_movies.nextLevel(movie)) {
    if (m_movies.levelNumber(movie) == level) {
      m_movies.setNextLevel(previous, m_movies.nextLevel(movie));
      m_movies.destroyMovie(movie);
      return;
    }
    previous = movie;
  }
}

void PlayerRequests::removeMovieClip(ScriptThread* timeline, bool leaveEmptySprite, bool passObject) {
  if (!timeline) return;
  SObject* object = m_movies.timelineObject(timeline);
  if (!object || !object->parent()) return;
  if (ScriptPlayer* movie = m_movies.rootTimelineMovie(timeline)) {
    unloadLevel(m_movies.levelNumber(movie));
    return;
  }
  m_displays.removeClip(timeline, object, leaveEmptySprite, passObject);
}

void PlayerRequests::routeStreamData(URLStream* stream, const uint8_t* data, int32_t length) {
  if (m_platform.checkQuitRequest()) return;
  stream->ensureTargetMovie();
  if (stream->requestFlags() & kRequestMediaCall) {
    m_media.deliverCallData(stream->targetObject(), data, length);
    return;
  }
  streamData(stream, data, length);
}

void PlayerRequests::streamData(URLStream* stream, const uint8_t* data, int32_t length) {
  if (ScriptPlayer* movie = stream->streamMovie()) m_movies.deliverContent(movie, data, length);
}

bool PlayerRequests::streamComplete(URLStream* stream) {
  if (m_platform.checkQuitRequest()) return false;
  stream->beginFinishing();
  if (ScriptPlayer* movie = stream->streamMovie()) {
    m_movies.openMovie(movie, stream->requester());
    return true;
  }
  if (stream->requestFlags() & kRequestDataLoad) {
    // No byte came: the target still hears that its load ended, unsuccessfully.
    if (ScriptPlayer* load = newDataLoadMovie(stream->targetObject())) {
      m_movies.streamDone(load, false, effectiveMovieVersion());
    }
  }
  stream->markDone();
  stream->releaseRequest();
  return false;
}

void PlayerRequests::completeStream(net::URLStream& stream) {
  // The loaders' ends (variables, policy texts) ask which stream ends.
  SavedValue<net::URLStream*> finishing(m_finishingStream, &stream);
  if (streamComplete(&stream)) finishUrlStream(&stream);
}
