// PlayerURLStreamHost: a URL stream's host over the player - its quit and
// shutdown flags, compatibility level, base URL and URL resolution, the
// loader factories that make the movie a load goes to, the stream hand-off
// (routeStreamData, streamComplete, finishUrlStream), same-domain
// redirects, the security table's stream decisions, and the classic side
// of a load through the player's request targets (target paths, loader
// listeners, the handlers of a data load's target object) and its media
// connections (a refused remote call's status).
//
// Invariant: the host answers for one player and lives as long as the
// player's streams; a player without a classic layer finds no target and
// calls nothing, so a stream's classic notices then do nothing rather than
// guess.
#pragma once

#include "player/url/URLStream.h"

namespace player {

class PlayerClassicNames;
class PlayerMediaConnections;
class PlayerMovies;
class PlayerProfiler;
class PlayerRequests;
class PlayerSecurity;
class CurrentWindow;
class ScriptRunState;
class ZVGlobals;
struct PlayerState;

// What the host reads and calls of its player: the security words, URLs
// and table, the requests, the current window, the script run state (the
// quit request), the facts of the PlayerState, and the services the loads
// reach.
struct URLStreamHostSeams {
  PlayerSecurity& security;
  PlayerRequests& requests;
  const CurrentWindow& window;
  const ScriptRunState& run;
  PlayerState& state;
  PlayerMovies& movies;
  PlayerMediaConnections& media;
  PlayerClassicNames& classic;
  PlayerProfiler& profiler;
  ZVGlobals* globals;
};

class PlayerURLStreamHost : public net::URLStreamHost {
 public:
  explicit PlayerURLStreamHost(const URLStreamHostSeams& seams) : m_seams(seams) {}

  bool quitRequested() const override;
  bool shuttingDown() const override;
  int32_t compatibilityLevel() const override;
  int32_t effectiveMovieVersion() const override;
  void resolveUrl(net::UrlResolution& out, const char* text, SecurityContext* requester) override;
  bool rootLocation(net::UrlResolution& out) override;
  // The player's base URL is its root movie's URL.
  bool hasBaseUrl() const override;
  const char* baseUrlText() const override;
  bool localRedirectForbidden() const override { return true; }
  bool restrictsNonApplicationContent(SecurityContext* requester) const override;
  void notifyDebuggerOfLoad(const char*, const char*, int32_t) override {}

  ScriptPlayer* makeMovie(net::URLStream& stream, const net::MovieTargetRequest& request) override;
  void prepareMovie(ScriptPlayer* movie, const net::MoviePreparation& preparation) override;
  bool attachStreamMovie(net::URLStream& stream) override;
  void onStreamTotalBytes(net::URLStream& stream, uint32_t total) override;
  void deliverStreamData(net::URLStream& stream, std::span<const uint8_t> bytes) override;
  void onStreamComplete(net::URLStream& stream) override;
  void onStreamFailed(net::URLStream& stream) override;
  bool movieFailed(ScriptPlayer*) const override { return false; }
  bool movieAwaitsDataDecision(ScriptPlayer*) const override { return false; }
  void setMovieCompletionPending(ScriptPlayer*) override {}
  void setMovieResponseHeaders(ScriptPlayer* movie, const net::HttpHeaders& headers) override;
  const char* movieUrlText(ScriptPlayer*) const override { return nullptr; }
  void setMovieCurrentUrl(ScriptPlayer*, const net::UrlResolution&) override {}
  void recomputeMovieSecurity(ScriptPlayer*, const net::UrlResolution&) override {}
  void movieSecurityDecided(ScriptPlayer*, bool) override {}
  uintptr_t movieHandle(ScriptPlayer* movie) override;
  ScriptPlayer* resolveMovieHandle(uintptr_t handle) override;
  void releaseMovieHandle(uintptr_t handle) override;
  void discardLoaderMovie(ScriptPlayer* movie) override;

  // A target object is a classic object's word, always a counted one.
  void retainTarget(uintptr_t object, bool counted) override;
  void releaseTarget(uintptr_t object, bool counted) override;
  bool targetAlive(uintptr_t object) const override { return object != 0; }
  // Timelines are words of their ScriptThread.
  uintptr_t findTargetObject(const char* path, SecurityContext* requester) override;
  uintptr_t movieTimelineObject(ScriptPlayer* movie) override;
  // The movie's content kind, its own load progress (an image's counts),
  // a timeline's: the movies service's.
  int32_t movieKindCode(ScriptPlayer* movie) const override;
  net::ByteCounts movieByteCounts(ScriptPlayer* movie) const override;
  net::ByteCounts targetByteCounts(uintptr_t timelineObject) const override;
  // The record waits with the movie for its "onLoadInit" (the movies
  // service's).
  void handLoaderToMovie(ScriptPlayer* movie, net::MovieClipLoader* loader, uintptr_t) override;
  void callListener(uintptr_t listener, const char* method, uintptr_t timelineObject,
                    std::span<const net::ClassicArgument> arguments) override;
  int32_t movieTargetObjectKind(ScriptPlayer* movie) const override;
  void callTargetHandler(ScriptPlayer* movie, const char* name,
                         const net::ClassicArgument* argument) override;
  bool reportLoaderRefusal(ScriptPlayer*, int32_t, const char*) override { return false; }
  bool reportConnectionStatus(ScriptPlayer* movie, const char* level, const char* code) override;

  void checkUrlStreamSecurity(std::unique_ptr<net::StreamDecision> decision) override;
  // Both network URLs of one exact domain (a redirect to another host of
  // the same loose domain is decided again).
  bool isSameDomainRedirect(const char* newUrl, const char* requestUrl) override;
  void runInSecurityContext(SecurityContext* requester, const std::function<void()>& work) override;

 private:
  URLStreamHostSeams m_seams;
};

}  // namespace player
