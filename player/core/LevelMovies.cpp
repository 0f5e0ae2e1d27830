// The level and load operations of the movies' service over ScriptPlayers.
#include "player/core/LevelMovies.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "player/core/PlayerRequests.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/MovieLoaders.h"
#include "player/movie/ScriptPlayer.h"

namespace player {

namespace {

// Just -1 is rewritten; any other count passes through unchanged, so 0 stays 0 and 1200 stays
// 1200.
int64_t progressCount(int64_t count) { return count == -1 ? 0 : count; }

// ownLength and loadProgress ask this first, because for these kinds they count the received bytes
// in contentByteCount and do not use the header's declaredLength.
bool loadsImageContent(const ScriptPlayer& movie) {
  return movie.contentKind == kContentJpeg || movie.contentKind == kContentPng ||
         movie.contentKind == kContentGif;
}

}  // namespace

// The body runs before the members are destroyed, so the level movies end while m_loaderEnds and
// m_loadInits still exist.
LevelMovies::~LevelMovies() { destroyLevels(); }

// The set is emptied before the first destroy, so ownsMovie already answers false while the movies
// go, and a destroyMovie call made meanwhile cannot disturb the loop. The set holds const pointers
// so that ownsMovie can look up a const movie, hence the cast.
void LevelMovies::destroyLevels() {
  // Each one's reset on the way out closes the streams that still feed it.
  for (const ScriptPlayer* movie : std::exchange(m_levels, {})) const_cast<ScriptPlayer*>(movie)->destroy();
}

// The text is dropped while requests is null, which lasts until the first newMovie call sets it.
void LoaderEnds::deliverVariables(ScriptPlayer*, const char* text) {
  if (requests) requests->deliverLoadedVariables(text);
}

void LoaderEnds::deliverPolicyFile(ScriptPlayer*, const char* text, bool success) {
  if (requests) requests->deliverPolicyText(text, success);
}

// Level and root kinds enter m_levels and are destroyed by this service; every other kind is
// returned without being recorded, so destroyLevels never touches it.
ScriptPlayer* LevelMovies::newMovie(PlayerRequests& requests, LoaderKind kind) {
  ScriptPlayer* movie = nullptr;
  // One LoaderEnds serves every loader made here, so ends are reported to the requests of the
  // latest newMovie call.
  m_loaderEnds.requests = &requests;
  // A copy, so that swapping one seam for a policy or data load leaves m_seams unchanged for later
  // movies.
  MovieSeams loaderSeams = m_seams;
  switch (kind) {
    case LoaderKind::kDebugInfo:
      return new DebugInfoLoader(m_seams);
    case LoaderKind::kNetStreamFile:
      return new NetStreamFileLoader(m_seams);
    case LoaderKind::kApplicationMode0:
      return new ApplicationLoader(m_seams, 0);
    case LoaderKind::kApplicationMode1:
      return new ApplicationLoader(m_seams, 1);
    case LoaderKind::kPolicyFile:
      loaderSeams.stream = &m_loaderEnds;
      return new PolicyFileLoader(loaderSeams);
    case LoaderKind::kDataLoad:
      // Its bytes are collected as the target's text, never played.
      loaderSeams.script = &m_loaderEnds;
      movie = new ScriptPlayer(loaderSeams);
      movie->hasDataTarget = true;
      return movie;
    case LoaderKind::kClipMovie:
      return new ScriptPlayer(m_seams);
    // getLevel asks for kRootMovie whatever level it creates, so this kind does not mean level 0;
    // the number is set afterwards through setLevelNumber.
    case LoaderKind::kRootMovie:
    case LoaderKind::kLevelMovie:
      movie = new ScriptPlayer(m_seams);
      // A pending level movie's own timeline only defines its characters
      // (a streaming sound load's plays its stream).
      movie->levelLoad = kind == LoaderKind::kLevelMovie ? 1 : 0;
      m_levels.insert(movie);
      return movie;
  }
  return nullptr;
}

// Erasing first keeps destroyLevels from destroying the movie a second time, and does nothing for
// a movie that was never in the set. Level links are not touched here, so the caller unlinks the
// movie beforehand, as unloadLevel does.
void LevelMovies::destroyMovie(ScriptPlayer* movie) {
  if (!movie) return;
  m_levels.erase(movie);
  movie->destroy();
}

bool LevelMovies::hasContent(const ScriptPlayer* movie) {
  return movie && (movie->bytesReceived > 0 || movie->headerByteCount > 0 || !movie->rawBytes.empty());
}

void LevelMovies::resetContent(ScriptPlayer* movie) {
  if (movie) movie->resetContent();
}

ScriptPlayer* LevelMovies::nextLevel(const ScriptPlayer* movie) { return movie ? movie->nextLevel : nullptr; }

// Writes one link only, so order matters when inserting: with root linked to A, a new B must first
// take A as its next and then become root's next. The other way round B would read itself as its
// next, and a walk over the levels would not end.
void LevelMovies::setNextLevel(ScriptPlayer* movie, ScriptPlayer* next) {
  if (movie) movie->nextLevel = next;
}

double LevelMovies::frameInterval(const ScriptPlayer* movie) { return movie ? movie->frameInterval : 0.0; }

double LevelMovies::frameRate(const ScriptPlayer* movie) { return movie ? movie->frameRate : 0.0; }

// The two values are stored as given and neither is derived from the other, so the caller passes a
// matching pair, such as 25 and 40.
void LevelMovies::setFrameRate(ScriptPlayer* movie, double rate, double intervalMs) {
  if (!movie) return;
  movie->frameRate = rate;
  movie->frameInterval = intervalMs;
}

int32_t LevelMovies::movieVersion(const ScriptPlayer* movie) { return movie ? movie->version : 0; }

int32_t LevelMovies::currentFrame(ListedScriptThread*) { return rootMovie->currentFrame; }

int32_t LevelMovies::levelNumber(const ScriptPlayer* movie) { return movie ? movie->depth : 0; }

void LevelMovies::setLevelNumber(ScriptPlayer* movie, int32_t level) {
  if (movie) movie->depth = level;
}

void LevelMovies::attachToWindow(ScriptPlayer* movie, coreplayer::Window* window) {
  if (movie) movie->setWindow(window, true);
}

// The pointer refers to text inside the movie's own record, so it must not be kept past a
// setMovieUrls call or the movie's end.
const char* LevelMovies::url(const ScriptPlayer* movie) { return movie ? movie->url.m_url.c_str() : nullptr; }

void LevelMovies::setStreamOrigin(ScriptPlayer* movie, bool loadedFromCache, int32_t streamTargetId) {
  if (!movie) return;
  movie->loadedFromCache = loadedFromCache ? 1 : 0;
  movie->streamTargetId = streamTargetId;
}

void LevelMovies::setMovieUrls(ScriptPlayer* movie, const net::UrlResolution& current,
                               const net::UrlResolution& requested, const net::UrlResolution& base) {
  if (!movie) return;
  movie->url = current;
  movie->urls[0] = requested;
  movie->urls[1] = base;
}

// The waiting load records go first, while their movies still exist, and root's link is cut before
// the levels are destroyed, so a walk from root cannot reach a destroyed movie.
void LevelMovies::unloadAllLevels(ScriptPlayer* root) {
  m_loadInits.clear();
  if (root) root->nextLevel = nullptr;
  destroyLevels();
}

void LevelMovies::handLoaderToMovie(PlayerRequests& requests, ScriptPlayer* movie,
                                    std::unique_ptr<net::MovieClipLoader> loader) {
  m_loadInits.hand(requests, movie, std::move(loader));
}

// The maker's root movie is not in m_levels either, so its timeline gives null too.
ScriptPlayer* LevelMovies::rootTimelineMovie(ScriptThread* timeline) {
  // A clip's movie plays its own timeline too, but names no level.
  if (!timeline || !timeline->isOwnTimeline() || !ownsMovie(timeline->movie())) return nullptr;
  return timeline->movie();
}

int32_t LevelMovies::timelineDepth(ScriptThread* timeline) { return timeline ? timeline->depth : 0; }

// Adds a reference that the caller gives back through releaseHandle.
ScriptPlayerHandle* LevelMovies::acquireHandle(ScriptPlayer* movie) {
  if (!movie) return nullptr;
  ScriptPlayerHandle* handle = movie->getHandle();
  handle->addRef();
  return handle;
}

ScriptPlayer* LevelMovies::handleMovie(ScriptPlayerHandle* handle) {
  return handle ? handle->movie : nullptr;
}

void LevelMovies::releaseHandle(ScriptPlayerHandle* handle) {
  if (handle) handle->release();
}

// Takes over the caller's reference in either case: a debug-information loader stores it,
// otherwise it is released at once, also when the loader is null.
void LevelMovies::setOwnerHandle(ScriptPlayer* loader, ScriptPlayerHandle* handle) {
  auto* debugInfo = dynamic_cast<DebugInfoLoader*>(loader);
  if (!debugInfo) {
    releaseHandle(handle);
    return;
  }
  // The new handle is stored before the old one is released, so the field never names a released
  // handle. Passing the same handle again, with a second reference, drops one and keeps one.
  releaseHandle(std::exchange(debugInfo->ownerHandle, handle));
}

void LevelMovies::deliverContent(ScriptPlayer* movie, const uint8_t* bytes, int32_t length) {
  movie->deliverContent(bytes, length);
}

void LevelMovies::contentDone(ScriptPlayer* movie) { movie->contentDone(); }

void LevelMovies::streamDone(ScriptPlayer* movie, bool success, int32_t callerVersion) {
  movie->streamDone(success, callerVersion);
}

void LevelMovies::openMovie(ScriptPlayer* movie, ScriptPlayer*) { movie->opened = 1; }

void LevelMovies::setExpectedLength(ScriptPlayer* movie, int32_t length) { movie->setExpectedLength(length); }

void LevelMovies::setRequestFlags(ScriptPlayer* movie, uint32_t flags) { movie->requestFlags = flags; }

void LevelMovies::setDataTarget(ScriptPlayer* movie, uintptr_t atom) { movie->dataTarget = atom; }

uintptr_t LevelMovies::dataTarget(const ScriptPlayer* movie) { return movie ? movie->dataTarget : 0; }

void LevelMovies::setScriptSound(ScriptPlayer* movie, ScriptSoundObject* sound) {
  if (movie) movie->classicTarget = sound;
}

// The total a stream told the load (its expected length), and the length
// of the load's own bytes: an image's received bytes, else what the
// movie's header declares.
int32_t LevelMovies::bytesTotal(const ScriptPlayer* movie) {
  return movie && movie->expectedLength > 0 ? movie->expectedLength : 0;
}

int32_t LevelMovies::ownLength(const ScriptPlayer* movie) {
  if (!movie) return 0;
  // Clamped before narrowing: -1 gives 0, and 3000000000 gives 2147483647 instead of wrapping.
  if (loadsImageContent(*movie)) return int32_t(std::clamp<int64_t>(movie->contentByteCount, 0, INT32_MAX));
  return std::max(movie->declaredLength, 0);
}

int32_t LevelMovies::contentKind(const ScriptPlayer* movie) { return movie ? movie->contentKind : 0; }

LoadProgress LevelMovies::loadProgress(ScriptThread* timeline) {
  ScriptPlayer* movie = timeline ? timeline->movie() : nullptr;
  if (!movie) return {};
  if (loadsImageContent(*movie))
    return {progressCount(movie->contentByteCount), progressCount(movie->expectedLength)};
  // An expected length of 0 or less falls back to the header: with -1 expected and 5000 declared,
  // the total is 5000.
  if (timeline->isOwnTimeline()) {
    const int64_t total =
        movie->expectedLength > 0 ? movie->expectedLength : std::max(movie->declaredLength, 0);
    return {progressCount(movie->loadedByteCount()), total};
  }
  // A clip's timeline is measured against its own character and not the whole movie: 1200 bytes
  // available of a 4000-byte character reads as 1200 of 4000.
  const SObject* node = timelineObject(timeline);
  const CharacterDefinition* character = node ? node->character() : nullptr;
  return {progressCount(timeline->availableLength), character ? progressCount(character->dataLength) : 0};
}

}  // namespace player
