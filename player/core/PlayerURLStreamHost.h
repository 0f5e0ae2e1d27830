// PlayerURLStreamHost: a URL stream's host over the player - its quit and
// shutdown flags, URL resolution, the loader factories that make the movie a
// load goes to, the stream hand-off (routeStreamData, streamComplete,
// finishUrlStream), same-domain redirects and the security table's stream
// decisions.
//
// Invariant: the host answers for one player and lives as long as the
// player's streams; the classic side of a load (target paths, listeners,
// handlers, connections) answers "none" here until the classic services
// reach the player, so a stream's classic notices do nothing rather than
// guess.
#pragma once

#include "net/url/URLStream.h"

class CorePlayer;

namespace player {

class PlayerURLStreamHost : public net::URLStreamHost {
 public:
  // compatibilityLevel: the player's compatibility level (above 667 keeps
  // a text POST a POST).
  explicit PlayerURLStreamHost(CorePlayer& player, int32_t compatibilityLevel = 0x7fffffff)
      : m_player(player), m_compatibilityLevel(compatibilityLevel) {}

  bool quitRequested() const override;
  bool shuttingDown() const override;
  int32_t compatibilityLevel() const override { return m_compatibilityLevel; }
  int32_t effectiveMovieVersion() const override;
  void resolveUrl(net::UrlResolution& out, const char* text, SecurityContext* requester) override;
  bool rootLocation(net::UrlResolution& out) override;
  bool hasBaseUrl() const override { return false; }
  const char* baseUrlText() const override { return ""; }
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

  void retainTarget(uintptr_t, bool) override {}
  void releaseTarget(uintptr_t, bool) override {}
  bool targetAlive(uintptr_t object) const override { return object != 0; }
  uintptr_t findTargetObject(const char*, SecurityContext*) override { return 0; }
  uintptr_t movieTimelineObject(ScriptPlayer*) override { return 0; }
  int32_t movieKindCode(ScriptPlayer*) const override { return 0; }
  net::ByteCounts movieByteCounts(ScriptPlayer*) const override { return {}; }
  net::ByteCounts targetByteCounts(uintptr_t) const override { return {}; }
  void handLoaderToMovie(ScriptPlayer*, net::MovieClipLoader* loader, uintptr_t) override { delete loader; }
  void callListener(uintptr_t, const char*, uintptr_t, std::span<const net::ClassicArgument>) override {}
  int32_t movieTargetObjectKind(ScriptPlayer*) const override { return 0; }
  void callTargetHandler(ScriptPlayer*, const char*, const net::ClassicArgument*) override {}
  bool reportLoaderRefusal(ScriptPlayer*, int32_t, const char*) override { return false; }
  bool reportConnectionStatus(ScriptPlayer*, const char*, const char*) override { return false; }

  void checkUrlStreamSecurity(std::unique_ptr<net::StreamDecision> decision) override;
  // Both network URLs of one exact domain (a redirect to another host of
  // the same loose domain is decided again).
  bool isSameDomainRedirect(const char* newUrl, const char* requestUrl) override;
  void runInSecurityContext(SecurityContext* requester, const std::function<void()>& work) override;

 private:
  CorePlayer& m_player;
  int32_t m_compatibilityLevel;
};

}  // namespace player
