// The requests part: its making, the trust settings, the hand-over of a
// request to the platform, the window names, and the movie objects that URL
// streams load into with the end of their streams (see PlayerRequests.h).
#include "player/core/PlayerRequests.h"

#include "player/core/CurrentWindow.h"
#include "player/core/OwnLoadStreams.h"
#include "player/core/PlayerLoadStreams.h"
#include "player/core/PlayerPlatform.h"
#include "player/core/ScriptRunState.h"
#include "player/display/SObject.h"
#include "player/movie/MovieLoaders.h"
#include "player/runtime/ASyncManager.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/PlayerSecurity.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/url/URLStream.h"
#include "player/util/NumericHelpers.h"
#include "player/util/SavedFlag.h"
#include "player/util/TextHelpers.h"

using namespace player;

namespace {

bool trustedByPlayer(const RequestTrust& trust) { return trust.trustAll || trust.trustLocal; }

}  // namespace

PlayerRequests::PlayerRequests(const PlayerRequestsSeams& seams, PlayerState& state,
                               RequestsPlatform& platform, PlayerDebugger& debugger, ZVGlobals* globals,
                               gc::GC* gc, ListedPlayer* owner)
    : m_movies(seams.movies),
      m_displays(seams.displays),
      m_media(seams.media),
      m_classic(seams.classic),
      m_profiler(seams.profiler),
      m_security(seams.security),
      m_run(seams.run),
      m_playerPlatform(seams.playerPlatform),
      m_ownStreams(seams.ownStreams),
      m_window(seams.window),
      m_state(state),
      m_platform(platform),
      m_debugger(debugger),
      m_glob(globals),
      m_gc(gc),
      m_owner(owner) {}

LoadStreamFactory* PlayerRequests::loadStreams() {
  return m_loadStreams ? m_loadStreams : &m_ownStreams.get();
}

bool PlayerRequests::privilegedForPlayer() const {
  return privilegedFor(m_security.securityContexts().existingPlayerUIContext());
}

bool PlayerRequests::privilegedFor(const SecurityContext* context) const {
  return (context && context->isApplicationOrRuntimeDomain()) || trustedByPlayer(m_requestTrust) ||
         m_requestTrust.privilegedDefault;
}

void PlayerRequests::startPendingStreams(bool discard) {
  m_urlStreamQueue.startPending(m_glob ? m_glob->messageQueue() : nullptr, m_owner, discard);
}

void PlayerRequests::openUrlInPlatform(const char* url, const char* target, const uint8_t* postData,
                                       int32_t postDataLength, const char* headers) {
  // The settings pages' requests: only the trust settings count.
  URLRequest* request =
      new URLRequest(m_gc, trustedByPlayer(m_requestTrust) || m_requestTrust.privilegedDefault);
  request->setUrl(url);
  request->setTarget(target);
  request->setPostData(postData, postDataLength);
  request->setHeaders(headers);
  request->securityContext = m_security.securityContexts().getPlayerUIContext();
  m_playerPlatform.navigateToUrl(*request);
  delete request;
}

PlumoString PlayerRequests::mapWindowName(const char* name) {
  PlumoString mapped;
  if (!name) name = "";
  if (const char* known = m_windowNames.find(name)) {
    mapped.initFromText(known);
    return mapped;
  }
  const uint32_t value = static_cast<uint32_t>(randomNext(m_random));
  char text[] = "_plumo00000000";
  char* digit = text + 6;
  // Byte by byte from the lowest, each byte high digit first.
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t byte = (value >> shift) & 0xff;
    *digit++ = hexDigitChar(static_cast<int>(byte >> 4));
    *digit++ = hexDigitChar(static_cast<int>(byte));
  }
  mapped.initFromText(m_windowNames.add(name, text));
  return mapped;
}

ScriptPlayer* PlayerRequests::newDebugInfoLoader(uintptr_t dataTarget) {
  ScriptPlayer* loader = m_movies.newMovie(*this, LoaderKind::kDebugInfo);
  if (!loader) return nullptr;
  m_movies.setDataTarget(loader, dataTarget);
  m_movies.setOwnerHandle(loader, m_movies.acquireHandle(m_classic.atomMovie(dataTarget)));
  return loader;
}

ScriptPlayer* PlayerRequests::newDataLoadMovie(uintptr_t dataTarget) {
  ScriptPlayer* movie = m_movies.newMovie(*this, LoaderKind::kDataLoad);
  if (movie) m_movies.setDataTarget(movie, dataTarget);
  return movie;
}

ScriptPlayer* PlayerRequests::newNetStreamFileLoader(uintptr_t dataTarget) {
  ScriptPlayer* loader = m_movies.newMovie(*this, LoaderKind::kNetStreamFile);
  if (loader) m_movies.setDataTarget(loader, dataTarget);
  return loader;
}

ScriptPlayer* PlayerRequests::newPolicyFileLoader() {
  return m_movies.newMovie(*this, LoaderKind::kPolicyFile);
}

ScriptPlayer* PlayerRequests::newApplicationLoader(uintptr_t dataWord) {
  // The loader's one data word is its mode, so the word picks the kind too.
  const LoaderKind kind = dataWord == 1 ? LoaderKind::kApplicationMode1 : LoaderKind::kApplicationMode0;
  ScriptPlayer* loader = m_movies.newMovie(*this, kind);
  if (loader) m_movies.setLoaderWord(loader, dataWord);
  return loader;
}

ScriptPlayer* PlayerRequests::newLevelMovie(int32_t level) {
  ScriptPlayer* movie = m_movies.newMovie(*this, LoaderKind::kLevelMovie);
  if (!movie) return nullptr;
  m_movies.setNextLevel(movie, m_pendingLevels);
  m_pendingLevels = movie;
  m_movies.attachToWindow(movie, m_window.window());
  m_movies.setLevelNumber(movie, level);
  return movie;
}

ScriptPlayer* PlayerRequests::findMovieAtLevel(int32_t level) {
  for (ScriptPlayer* movie = m_pendingLevels; movie; movie = m_movies.nextLevel(movie))
    if (m_movies.levelNumber(movie) == level) return movie;
  return nullptr;
}

ScriptPlayer* PlayerRequests::newMovieForClip(ScriptThread* target, URLStream*) {
  SObject* object = target ? m_movies.timelineObject(target) : nullptr;
  if (!object) return nullptr;
  if (object->depth() < 0) {
    // A clip that was moved to a negative depth: the object that now sits
    // at the depth the timeline recorded takes the load.
    const int32_t depth = m_movies.timelineDepth(target);
    SObject* sibling = object->nextSibling();
    while (sibling && sibling->depth() != depth) sibling = sibling->nextSibling();
    if (!sibling) return nullptr;
    object = sibling;
    target = sibling->timeline();
  }
  ScriptPlayer* movie = m_movies.newMovie(*this, LoaderKind::kClipMovie);
  if (!movie) return nullptr;
  if (!m_displays.placeLoadedMovie(target, object, movie)) {
    m_movies.destroyMovie(movie);
    return nullptr;
  }
  return movie;
}

void PlayerRequests::prepareLoaderFromStream(URLStream* stream, int32_t count) {
  ScriptPlayer* loader = stream->streamMovie();
  if (!loader) return;
  m_movies.setExpectedLength(loader, count);
  m_movies.setBytesTotal(loader, count);
  const uint32_t flags = stream->requestFlags();
  m_movies.setRequestFlags(loader, flags);
  uintptr_t word = 0;
  if ((flags & kRequestStreamSound) && stream->soundRecordWord(&word))
    m_movies.setSoundRecordWord(loader, word);
  const char* headers = stream->responseHeaders();
  if (headers && !m_movies.hasResponseHeaders(loader)) m_movies.setResponseHeaders(loader, headers);
}

void PlayerRequests::finishUrlStream(URLStream* stream) {
  if (ScriptPlayer* loader = stream->streamMovie(); loader && m_movies.bytesTotal(loader) <= 0) {
    prepareLoaderFromStream(stream, m_movies.ownLength(loader));
  }
  if (stream->requestFlags() & kRequestMediaCall)
    m_media.receiveCallResponse(stream->targetObject(), *stream);
  urlStreamDone(stream);
}

void PlayerRequests::urlStreamDone(URLStream* stream) {
  if (ScriptPlayer* loader = stream->streamMovie(); loader && !(stream->requestFlags() & kRequestMediaCall)) {
    m_movies.contentDone(loader);
  }
  stream->markDone();
  // The end-of-data notice may have ended the load: ask again.
  if (ScriptPlayer* loader = stream->streamMovie())
    m_movies.streamDone(loader, true, effectiveMovieVersion());
}
