// The URL streams' host over the player object.
#include "player/core/PlayerURLStreamHost.h"

#include <strings.h>

#include <string>

#include "player/core/CurrentWindow.h"
#include "player/core/PlayerRequests.h"
#include "player/core/PlayerMovies.h"
#include "player/core/PlayerState.h"
#include "player/core/ScriptRunState.h"
#include "player/core/UrlRequests.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/PlayerSecurity.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityScopes.h"
#include "player/security/SecurityUrl.h"

namespace player {

namespace {

// Carries a URL stream's questions and notices to the player services held in m_seams, turning
// null text into empty text, narrowing lengths to 32 bits and casting words to pointers on the
// way. For a load, makeMovie picks or creates the receiving movie, prepareMovie gives it its URLs
// and security context, and the bytes and the final notice go to the requests service. Target
// objects, timelines and movie handles cross this boundary as uintptr_t words, so each must be
// cast back to the type it was made from.
net::ByteCounts byteCountsOf(const LoadProgress& progress) { return {progress.loaded, progress.total}; }

}  // namespace

bool PlayerURLStreamHost::quitRequested() const { return m_seams.run.quitRequested(); }

bool PlayerURLStreamHost::shuttingDown() const { return m_seams.security.shuttingDown(); }

int32_t PlayerURLStreamHost::compatibilityLevel() const { return m_seams.requests.compatibilityLevel(); }

// The player:: qualifier is needed: inside the class the bare name finds this member and hides the
// free function.
int32_t PlayerURLStreamHost::effectiveMovieVersion() const {
  return player::effectiveMovieVersion(m_seams.state, m_seams.movies, m_seams.classic);
}

void PlayerURLStreamHost::resolveUrl(net::UrlResolution& out, const char* text, SecurityContext* requester) {
  m_seams.security.resolveUrl(out, text ? text : "", requester, false);
}

// The out value is filled whether or not a location exists; the result only tells if its text is
// non-empty. The pointer is tested before the character because c_str() is treated as possibly
// null here.
bool PlayerURLStreamHost::rootLocation(net::UrlResolution& out) {
  m_seams.security.resolveUrlWithBase(out, "");
  return out.m_url.c_str() && *out.m_url.c_str();
}

bool PlayerURLStreamHost::hasBaseUrl() const { return *baseUrlText() != 0; }

// A missing root movie and a root movie without a URL both give "", never null, which is what lets
// hasBaseUrl read the first character unchecked.
const char* PlayerURLStreamHost::baseUrlText() const {
  const char* url = m_seams.state.rootMovie ? m_seams.movies.url(m_seams.state.rootMovie) : nullptr;
  return url ? url : "";
}

// Both URLs must have a network prefix and the new one a non-empty domain. Without the empty test,
// two URLs that yield no domain would compare equal and count as the same.
bool PlayerURLStreamHost::isSameDomainRedirect(const char* newUrl, const char* requestUrl) {
  if (!newUrl || !requestUrl || !hasNetworkPrefix(newUrl) || !hasNetworkPrefix(requestUrl)) return false;
  const std::string domain = reducedDomain(newUrl, true);
  return !domain.empty() && strcasecmp(domain.c_str(), reducedDomain(requestUrl, true).c_str()) == 0;
}

// Without globals the answer is false, so nothing is restricted.
bool PlayerURLStreamHost::restrictsNonApplicationContent(SecurityContext* requester) const {
  return m_seams.globals && m_seams.globals->flagForNonApplicationContent(requester);
}

// A null result means the load has no movie to go to. Most kinds ask the requests service for a
// new loader, while kRootMovie hands back the existing root movie, which may itself be null.
ScriptPlayer* PlayerURLStreamHost::makeMovie(net::URLStream& stream, const net::MovieTargetRequest& request) {
  switch (request.kind) {
    case LoaderKind::kDebugInfo:
      return m_seams.requests.newDebugInfoLoader(request.targetObject);
    case LoaderKind::kRootMovie:
      return m_seams.state.rootMovie;
    case LoaderKind::kNetStreamFile:
      return m_seams.requests.newNetStreamFileLoader(request.targetObject);
    case LoaderKind::kApplicationMode0:
      return m_seams.requests.newApplicationLoader(0);
    case LoaderKind::kApplicationMode1:
      return m_seams.requests.newApplicationLoader(1);
    case LoaderKind::kDataLoad:
      return m_seams.requests.newDataLoadMovie(request.targetObject);
    case LoaderKind::kPolicyFile:
      return m_seams.requests.newPolicyFileLoader();
    case LoaderKind::kLevelMovie: {
      // Without levelFromTargetMovie the request carries its own level number; otherwise the level
      // comes from the sound's record below.
      if (!request.levelFromTargetMovie) return m_seams.requests.newLevelMovie(request.level);
      // A sound load: its Sound's record names the private level, and the
      // Sound hears the movie's tags, stream and end.
      const SoundLoadTarget sound = m_seams.requests.requestTargets().soundLoadTarget(request.targetObject);
      // A negative level means there is no level to load into, so the function leaves before a
      // movie is created.
      if (sound.level < 0) return nullptr;
      ScriptPlayer* movie = m_seams.requests.newLevelMovie(sound.level);
      if (movie) m_seams.movies.setScriptSound(movie, sound.sound);
      return movie;
    }
    case LoaderKind::kClipMovie:
      if (!request.findOrCreateLevel) {
        // The clip the path names from the requester's view takes the movie.
        ScriptThread* clip =
            m_seams.requests.requestTargets().findTargetClip(request.targetPath, request.requester);
        // A path that finds no clip gives null rather than falling back to another movie.
        return clip ? m_seams.requests.newMovieForClip(clip, &stream) : nullptr;
      }
      return m_seams.requests.getLevel(m_seams.window.window(), request.level, false, true);
  }
  return nullptr;
}

// Both preparation.url and preparation.requestUrl are dereferenced unchecked, so the caller must
// set them; baseUrlText and rootSecurityContext may be null.
void PlayerURLStreamHost::prepareMovie(ScriptPlayer* movie, const net::MoviePreparation& preparation) {
  // The movie knows where it came from: its current and requested URLs,
  // and the base of its relative URLs (the requested URL when the
  // player's base names another, else the player's own base).
  net::UrlResolution base;
  m_seams.security.resolveUrl(base, preparation.baseUrlText ? preparation.baseUrlText : "",
                              preparation.requester, false);
  m_seams.movies.setMovieUrls(movie, *preparation.url, *preparation.requestUrl, base);
  m_seams.movies.setStreamOrigin(movie, preparation.fromCache, preparation.streamTargetId);
  // A null context leaves whatever script context the movie already has.
  if (preparation.rootSecurityContext)
    m_seams.movies.setMovieScriptContext(movie, preparation.rootSecurityContext);
}

// The target movie must be ensured first, since streamMovie() is read right after to learn whether
// there is one.
bool PlayerURLStreamHost::attachStreamMovie(net::URLStream& stream) {
  stream.ensureTargetMovie();
  return stream.streamMovie() != nullptr;
}

void PlayerURLStreamHost::onStreamTotalBytes(net::URLStream& stream, uint32_t total) {
  // The total is capped because the callee takes a signed length: 3000000000 is passed as
  // 2147483647 instead of turning negative.
  m_seams.requests.prepareLoaderFromStream(&stream, total > INT32_MAX ? INT32_MAX : int32_t(total));
}

// Empty input makes no call. For example, 5000000000 bytes go out in order as two blocks of
// 2147483647 and one of 705032706.
void PlayerURLStreamHost::deliverStreamData(net::URLStream& stream, std::span<const uint8_t> bytes) {
  // The player takes blocks of 32-bit lengths.
  while (!bytes.empty()) {
    const size_t block = bytes.size() > size_t(INT32_MAX) ? size_t(INT32_MAX) : bytes.size();
    m_seams.requests.routeStreamData(&stream, bytes.data(), int32_t(block));
    bytes = bytes.subspan(block);
  }
}

void PlayerURLStreamHost::onStreamComplete(net::URLStream& stream) {
  m_seams.requests.completeStream(stream);
}

void PlayerURLStreamHost::onStreamFailed(net::URLStream& stream) {
  m_seams.requests.reportStreamFailure(stream);
}

void PlayerURLStreamHost::setMovieResponseHeaders(ScriptPlayer* movie, const net::HttpHeaders& headers) {
  // The first headers stay: a movie that already has some is not given later ones, and null text
  // sets nothing.
  if (headers.text() && !m_seams.movies.hasResponseHeaders(movie))
    m_seams.movies.setResponseHeaders(movie, headers.text());
}

// The word is an acquired handle, not the movie's address. Turn it back with resolveMovieHandle
// and give it up with releaseMovieHandle.
uintptr_t PlayerURLStreamHost::movieHandle(ScriptPlayer* movie) {
  return reinterpret_cast<uintptr_t>(m_seams.movies.acquireHandle(movie));
}

ScriptPlayer* PlayerURLStreamHost::resolveMovieHandle(uintptr_t handle) {
  return m_seams.movies.handleMovie(reinterpret_cast<ScriptPlayerHandle*>(handle));
}

void PlayerURLStreamHost::releaseMovieHandle(uintptr_t handle) {
  m_seams.movies.releaseHandle(reinterpret_cast<ScriptPlayerHandle*>(handle));
}

void PlayerURLStreamHost::discardLoaderMovie(ScriptPlayer* movie) { m_seams.movies.destroyMovie(movie); }

void PlayerURLStreamHost::retainTarget(uintptr_t object, bool) {
  m_seams.requests.requestTargets().holdTargetObject(object);
}

void PlayerURLStreamHost::releaseTarget(uintptr_t object, bool) {
  m_seams.requests.requestTargets().releaseTargetObject(object);
}

uintptr_t PlayerURLStreamHost::findTargetObject(const char* path, SecurityContext* requester) {
  return reinterpret_cast<uintptr_t>(m_seams.requests.requestTargets().findTargetClip(path, requester));
}

uintptr_t PlayerURLStreamHost::movieTimelineObject(ScriptPlayer* movie) {
  // The cast to ScriptThread comes first because a base class pointer may differ from the derived
  // one, and targetByteCounts and callListener read the word back as a ScriptThread pointer.
  return reinterpret_cast<uintptr_t>(static_cast<ScriptThread*>(movie));
}

int32_t PlayerURLStreamHost::movieKindCode(ScriptPlayer* movie) const {
  return m_seams.movies.contentKind(movie);
}

net::ByteCounts PlayerURLStreamHost::movieByteCounts(ScriptPlayer* movie) const {
  return byteCountsOf(m_seams.movies.loadProgress(movie));
}

net::ByteCounts PlayerURLStreamHost::targetByteCounts(uintptr_t timelineObject) const {
  return byteCountsOf(m_seams.movies.loadProgress(reinterpret_cast<ScriptThread*>(timelineObject)));
}

// Ownership of the raw loader passes here into a unique_ptr, so the caller must not delete or
// reuse it afterwards.
void PlayerURLStreamHost::handLoaderToMovie(ScriptPlayer* movie, net::MovieClipLoader* loader, uintptr_t) {
  m_seams.movies.handLoaderToMovie(m_seams.requests, movie, std::unique_ptr<net::MovieClipLoader>(loader));
}

void PlayerURLStreamHost::callListener(uintptr_t listener, const char* method, uintptr_t timelineObject,
                                       std::span<const net::ClassicArgument> arguments) {
  m_seams.requests.requestTargets().callLoaderListener(
      listener, method, reinterpret_cast<ScriptThread*>(timelineObject), arguments);
}

// A null movie, a movie without a data target and a negative kind all give 0, so callers never see
// a negative value.
int32_t PlayerURLStreamHost::movieTargetObjectKind(ScriptPlayer* movie) const {
  const uintptr_t target = movie ? m_seams.movies.dataTarget(movie) : 0;
  const int32_t kind = target ? m_seams.requests.requestTargets().targetObjectKind(target) : 0;
  return kind < 0 ? 0 : kind;
}

void PlayerURLStreamHost::callTargetHandler(ScriptPlayer* movie, const char* name,
                                            const net::ClassicArgument* argument) {
  const uintptr_t target = movie ? m_seams.movies.dataTarget(movie) : 0;
  // Without a target neither the handler nor the debugger checkpoint after it runs.
  if (!target) return;
  m_seams.requests.requestTargets().callTargetHandler(target, name, argument);
  m_seams.profiler.debuggerCheckpoint(1);
}

// False also covers a null movie and one without a data target; the media service is then not
// asked.
bool PlayerURLStreamHost::reportConnectionStatus(ScriptPlayer* movie, const char* level, const char* code) {
  const uintptr_t target = movie ? m_seams.movies.dataTarget(movie) : 0;
  return target && m_seams.media.reportConnectionStatus(target, level, code);
}

// Takes over the decision, which must not be null. The verdict arrives through complete(), either
// at once with false when there is no requester or later from the record's callback.
void PlayerURLStreamHost::checkUrlStreamSecurity(std::unique_ptr<net::StreamDecision> decision) {
  SecurityContext* requester = decision->requester;
  if (!requester) {
    // Nobody to decide for: refused, never followed unchecked.
    decision->complete(false);
    return;
  }
  // The callback's captured copy keeps the decision alive after this function returns, until the
  // callback itself is destroyed.
  std::shared_ptr<net::StreamDecision> shared(decision.release());
  // This points into the decision's own text, or to "" when it has none. The same text fills both
  // URL slots of the record, beside the requester's plain and effective URLs.
  const char* url = shared->url.c_str() ? shared->url.c_str() : "";
  auto* record = new SecurityCallbackData(
      &m_seams.security, requester,
      [shared](SecurityCallbackData*, bool verdict) { shared->complete(verdict); }, requester->urlText(), url,
      requester->effectiveUrlText(), url,
      shared->exactDomain ? SecurityCallbackData::kDomainExact : SecurityCallbackData::kDomainLoose, false,
      false);
  player::checkUrlStreamSecurity(m_seams.security.securityContexts(), record);
}

void PlayerURLStreamHost::runInSecurityContext(SecurityContext* requester,
                                               const std::function<void()>& work) {
  // The scope must be a named local: it then lasts through work() and ends on return, even if
  // work() throws.
  SecurityContextScope scope(&m_seams.security, requester);
  work();
}

}  // namespace player
