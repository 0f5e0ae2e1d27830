// The URL streams' host over the player object.
#include "player/core/PlayerURLStreamHost.h"

#include <strings.h>

#include <string>

#include "player/core/CorePlayer.h"
#include "player/core/UrlRequests.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityScopes.h"
#include "player/security/SecurityUrl.h"

namespace player {

namespace {

net::ByteCounts byteCountsOf(const LoadProgress& progress) { return {progress.loaded, progress.total}; }

}  // namespace

bool PlayerURLStreamHost::quitRequested() const { return m_player.quitRequested(); }

bool PlayerURLStreamHost::shuttingDown() const { return m_player.shuttingDown(); }

int32_t PlayerURLStreamHost::compatibilityLevel() const { return m_player.requests().compatibilityLevel(); }

int32_t PlayerURLStreamHost::effectiveMovieVersion() const { return m_player.effectiveMovieVersion(); }

void PlayerURLStreamHost::resolveUrl(net::UrlResolution& out, const char* text, SecurityContext* requester) {
  m_player.resolveUrl(out, text ? text : "", requester, false);
}

bool PlayerURLStreamHost::rootLocation(net::UrlResolution& out) {
  m_player.resolveUrlWithBase(out, "");
  return out.m_url.c_str() && *out.m_url.c_str();
}

bool PlayerURLStreamHost::hasBaseUrl() const { return *baseUrlText() != 0; }

const char* PlayerURLStreamHost::baseUrlText() const {
  const char* url = m_player.rootPlayer() ? m_player.movies().url(m_player.rootPlayer()) : nullptr;
  return url ? url : "";
}

bool PlayerURLStreamHost::isSameDomainRedirect(const char* newUrl, const char* requestUrl) {
  if (!newUrl || !requestUrl || !hasNetworkPrefix(newUrl) || !hasNetworkPrefix(requestUrl)) return false;
  const std::string domain = reducedDomain(newUrl, true);
  return !domain.empty() && strcasecmp(domain.c_str(), reducedDomain(requestUrl, true).c_str()) == 0;
}

bool PlayerURLStreamHost::restrictsNonApplicationContent(SecurityContext* requester) const {
  return m_player.globals() && m_player.globals()->flagForNonApplicationContent(requester);
}

ScriptPlayer* PlayerURLStreamHost::makeMovie(net::URLStream& stream, const net::MovieTargetRequest& request) {
  switch (request.kind) {
    case LoaderKind::kDebugInfo:
      return m_player.requests().newDebugInfoLoader(request.targetObject);
    case LoaderKind::kRootMovie:
      return m_player.rootPlayer();
    case LoaderKind::kNetStreamFile:
      return m_player.requests().newNetStreamFileLoader(request.targetObject);
    case LoaderKind::kApplicationMode0:
      return m_player.requests().newApplicationLoader(0);
    case LoaderKind::kApplicationMode1:
      return m_player.requests().newApplicationLoader(1);
    case LoaderKind::kDataLoad:
      return m_player.requests().newDataLoadMovie(request.targetObject);
    case LoaderKind::kPolicyFile:
      return m_player.requests().newPolicyFileLoader();
    case LoaderKind::kLevelMovie: {
      if (!request.levelFromTargetMovie) return m_player.requests().newLevelMovie(request.level);
      // A sound load: its Sound's record names the private level, and the
      // Sound hears the movie's tags, stream and end.
      const SoundLoadTarget sound =
          m_player.requests().requestTargets().soundLoadTarget(request.targetObject);
      if (sound.level < 0) return nullptr;
      ScriptPlayer* movie = m_player.requests().newLevelMovie(sound.level);
      if (movie) m_player.movies().setScriptSound(movie, sound.sound);
      return movie;
    }
    case LoaderKind::kClipMovie:
      if (!request.findOrCreateLevel) {
        // The clip the path names from the requester's view takes the movie.
        ScriptThread* clip =
            m_player.requests().requestTargets().findTargetClip(request.targetPath, request.requester);
        return clip ? m_player.requests().newMovieForClip(clip, &stream) : nullptr;
      }
      return m_player.requests().getLevel(m_player.currentWindow(), request.level, false, true);
  }
  return nullptr;
}

void PlayerURLStreamHost::prepareMovie(ScriptPlayer* movie, const net::MoviePreparation& preparation) {
  // The movie knows where it came from: its current and requested URLs,
  // and the base of its relative URLs (the requested URL when the
  // player's base names another, else the player's own base).
  net::UrlResolution base;
  m_player.resolveUrl(base, preparation.baseUrlText ? preparation.baseUrlText : "", preparation.requester,
                      false);
  m_player.movies().setMovieUrls(movie, *preparation.url, *preparation.requestUrl, base);
  if (preparation.rootSecurityContext)
    m_player.movies().setMovieScriptContext(movie, preparation.rootSecurityContext);
}

bool PlayerURLStreamHost::attachStreamMovie(net::URLStream& stream) {
  stream.ensureTargetMovie();
  return stream.streamMovie() != nullptr;
}

void PlayerURLStreamHost::onStreamTotalBytes(net::URLStream& stream, uint32_t total) {
  m_player.requests().prepareLoaderFromStream(&stream, total > INT32_MAX ? INT32_MAX : int32_t(total));
}

void PlayerURLStreamHost::deliverStreamData(net::URLStream& stream, std::span<const uint8_t> bytes) {
  // The player takes blocks of 32-bit lengths.
  while (!bytes.empty()) {
    const size_t block = bytes.size() > size_t(INT32_MAX) ? size_t(INT32_MAX) : bytes.size();
    m_player.requests().routeStreamData(&stream, bytes.data(), int32_t(block));
    bytes = bytes.subspan(block);
  }
}

void PlayerURLStreamHost::onStreamComplete(net::URLStream& stream) {
  m_player.requests().completeStream(stream);
}

void PlayerURLStreamHost::onStreamFailed(net::URLStream& stream) {
  m_player.requests().reportStreamFailure(stream);
}

void PlayerURLStreamHost::setMovieResponseHeaders(ScriptPlayer* movie, const net::HttpHeaders& headers) {
  if (headers.text() && !m_player.movies().hasResponseHeaders(movie))
    m_player.movies().setResponseHeaders(movie, headers.text());
}

uintptr_t PlayerURLStreamHost::movieHandle(ScriptPlayer* movie) {
  return reinterpret_cast<uintptr_t>(m_player.movies().acquireHandle(movie));
}

ScriptPlayer* PlayerURLStreamHost::resolveMovieHandle(uintptr_t handle) {
  return m_player.movies().handleMovie(reinterpret_cast<ScriptPlayerHandle*>(handle));
}

void PlayerURLStreamHost::releaseMovieHandle(uintptr_t handle) {
  m_player.movies().releaseHandle(reinterpret_cast<ScriptPlayerHandle*>(handle));
}

void PlayerURLStreamHost::discardLoaderMovie(ScriptPlayer* movie) { m_player.movies().destroyMovie(movie); }

void PlayerURLStreamHost::retainTarget(uintptr_t object, bool) {
  m_player.requests().requestTargets().holdTargetObject(object);
}

void PlayerURLStreamHost::releaseTarget(uintptr_t object, bool) {
  m_player.requests().requestTargets().releaseTargetObject(object);
}

uintptr_t PlayerURLStreamHost::findTargetObject(const char* path, SecurityContext* requester) {
  return reinterpret_cast<uintptr_t>(m_player.requests().requestTargets().findTargetClip(path, requester));
}

uintptr_t PlayerURLStreamHost::movieTimelineObject(ScriptPlayer* movie) {
  return reinterpret_cast<uintptr_t>(static_cast<ScriptThread*>(movie));
}

int32_t PlayerURLStreamHost::movieKindCode(ScriptPlayer* movie) const {
  return m_player.movies().contentKind(movie);
}

net::ByteCounts PlayerURLStreamHost::movieByteCounts(ScriptPlayer* movie) const {
  return byteCountsOf(m_player.movies().loadProgress(movie));
}

net::ByteCounts PlayerURLStreamHost::targetByteCounts(uintptr_t timelineObject) const {
  return byteCountsOf(m_player.movies().loadProgress(reinterpret_cast<ScriptThread*>(timelineObject)));
}

void PlayerURLStreamHost::handLoaderToMovie(ScriptPlayer* movie, net::MovieClipLoader* loader, uintptr_t) {
  m_player.movies().handLoaderToMovie(m_player, movie, std::unique_ptr<net::MovieClipLoader>(loader));
}

void PlayerURLStreamHost::callListener(uintptr_t listener, const char* method, uintptr_t timelineObject,
                                       std::span<const net::ClassicArgument> arguments) {
  m_player.requests().requestTargets().callLoaderListener(
      listener, method, reinterpret_cast<ScriptThread*>(timelineObject), arguments);
}

int32_t PlayerURLStreamHost::movieTargetObjectKind(ScriptPlayer* movie) const {
  const uintptr_t target = movie ? m_player.movies().dataTarget(movie) : 0;
  const int32_t kind = target ? m_player.requests().requestTargets().targetObjectKind(target) : 0;
  return kind < 0 ? 0 : kind;
}

void PlayerURLStreamHost::callTargetHandler(ScriptPlayer* movie, const char* name,
                                            const net::ClassicArgument* argument) {
  const uintptr_t target = movie ? m_player.movies().dataTarget(movie) : 0;
  if (!target) return;
  m_player.requests().requestTargets().callTargetHandler(target, name, argument);
  m_player.debuggerCheckpoint(1);
}

bool PlayerURLStreamHost::reportConnectionStatus(ScriptPlayer* movie, const char* level, const char* code) {
  const uintptr_t target = movie ? m_player.movies().dataTarget(movie) : 0;
  return target && m_player.mediaConnections().reportConnectionStatus(target, level, code);
}

void PlayerURLStreamHost::checkUrlStreamSecurity(std::unique_ptr<net::StreamDecision> decision) {
  SecurityContext* requester = decision->requester;
  if (!requester) {
    // Nobody to decide for: refused, never followed unchecked.
    decision->complete(false);
    return;
  }
  std::shared_ptr<net::StreamDecision> shared(decision.release());
  const char* url = shared->url.c_str() ? shared->url.c_str() : "";
  auto* record = new SecurityCallbackData(
      &m_player, requester, [shared](SecurityCallbackData*, bool verdict) { shared->complete(verdict); },
      requester->urlText(), url, requester->effectiveUrlText(), url,
      shared->exactDomain ? SecurityCallbackData::kDomainExact : SecurityCallbackData::kDomainLoose, false,
      false);
  player::checkUrlStreamSecurity(m_player.securityContexts(), record);
}

void PlayerURLStreamHost::runInSecurityContext(SecurityContext* requester,
                                               const std::function<void()>& work) {
  SecurityContextScope scope(&m_player, requester);
  work();
}

}  // namespace player
