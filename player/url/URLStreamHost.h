// URLStreamHost: what a URL stream asks of the player, its movies, the
// classic objects that asked for a load and the security layer. The stream
// holds it by reference from its construction; the player core implements it
// over its movies and the classic layer (which sit above this folder), and
// tests hand a recording fake.
//
// Invariant: every call runs on the main thread, and the stream never calls
// it for a movie, target or listener it did not get from the host itself.
// Classic objects, timelines and listeners are opaque words here (0: none).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "player/url/UrlResolution.h"
#include "player/movie/MovieLoaders.h"

namespace player {
class ScriptPlayer;
class SecurityContext;
}  // namespace player

namespace net {

class HttpHeaders;
class MovieClipLoader;
class URLStream;
struct StreamDecision;

// The movie a stream asks for (URLStream::createMovieTarget): the loader
// kind its flags choose (player/movie's chooseLoaderKind); an ordinary load
// is a clip movie for a target path, or the level found or made for a number.
struct MovieTargetRequest {
  player::LoaderKind kind;
  bool findOrCreateLevel = false;     // an ordinary load into a level
  int32_t level = 0;                  // kLevelMovie and ordinary level loads
  bool levelFromTargetMovie = false;  // kLevelMovie with 0x1000 (a sound load): the target Sound names it
  uintptr_t targetObject = 0;         // the stream's target object, 0 none
  const char* targetPath = nullptr;   // kClipMovie
  player::SecurityContext* requester = nullptr;
  void* domainEnv = nullptr;
};

// What a made movie takes from its stream (URLStream::createMovieTarget).
struct MoviePreparation {
  const UrlResolution* url;         // the movie's URL record
  const UrlResolution* requestUrl;  // the URL as first requested
  bool fromCache;
  const char* baseUrlText;  // the text the base-URL record is resolved from ("" for none)
  player::SecurityContext* requester;
  player::SecurityContext* rootSecurityContext;  // non-null with a security record of kind 2
  int32_t streamTargetId;
};

// One argument of a classic call: a number (an integer value when integral
// and in 29 bits, the host's business) or a text.
struct ClassicArgument {
  const char* text = nullptr;  // null: the number
  double number = 0;
};

struct ByteCounts {
  int64_t loaded = 0;
  int64_t total = 0;
};

class URLStreamHost {
 public:
  virtual ~URLStreamHost() = default;

  // --- the player ---
  virtual bool hasPlayer() const { return true; }
  virtual bool quitRequested() const = 0;
  virtual bool shuttingDown() const = 0;
  virtual int32_t compatibilityLevel() const = 0;
  virtual int32_t effectiveMovieVersion() const = 0;
  virtual void resolveUrl(UrlResolution& out, const char* text, player::SecurityContext* requester) = 0;
  // False when the player has no root location.
  virtual bool rootLocation(UrlResolution& out) = 0;
  virtual bool hasBaseUrl() const = 0;
  virtual const char* baseUrlText() const = 0;
  virtual bool localRedirectForbidden() const = 0;
  virtual bool restrictsNonApplicationContent(player::SecurityContext* requester) const = 0;
  virtual void notifyDebuggerOfLoad(const char* url, const char* requesterUrl, int32_t code) = 0;
  // Profiling samples around network notices ("[io]").
  virtual void beginSample(const char* /*label*/) {}
  virtual void endSample() {}

  // --- the stream's movie and the player's stream hand-off ---
  virtual player::ScriptPlayer* makeMovie(URLStream& stream, const MovieTargetRequest& request) = 0;
  virtual void prepareMovie(player::ScriptPlayer* movie, const MoviePreparation& preparation) = 0;
  virtual bool attachStreamMovie(URLStream& stream) = 0;
  virtual void onStreamTotalBytes(URLStream& stream, uint32_t total) = 0;
  virtual void deliverStreamData(URLStream& stream, std::span<const uint8_t> bytes) = 0;
  virtual void onStreamComplete(URLStream& stream) = 0;
  virtual void onStreamFailed(URLStream& stream) = 0;
  virtual bool movieFailed(player::ScriptPlayer* movie) const = 0;
  // The movie waits for a security decision about its data; the completion
  // only marks it pending then.
  virtual bool movieAwaitsDataDecision(player::ScriptPlayer* movie) const = 0;
  virtual void setMovieCompletionPending(player::ScriptPlayer* movie) = 0;
  virtual void setMovieResponseHeaders(player::ScriptPlayer* movie, const HttpHeaders& headers) = 0;
  virtual const char* movieUrlText(player::ScriptPlayer* movie) const = 0;
  virtual void setMovieCurrentUrl(player::ScriptPlayer* movie, const UrlResolution& url) = 0;
  virtual void recomputeMovieSecurity(player::ScriptPlayer* movie, const UrlResolution& url) = 0;
  virtual void movieSecurityDecided(player::ScriptPlayer* movie, bool allowed) = 0;
  // A counted handle of the movie for a pending decision, and the movie it
  // names (null once gone).
  virtual uintptr_t movieHandle(player::ScriptPlayer* movie) = 0;
  virtual player::ScriptPlayer* resolveMovieHandle(uintptr_t handle) = 0;
  virtual void releaseMovieHandle(uintptr_t handle) = 0;
  // A loader movie whose stream went before the movie's end: destroyed
  // without a notice (nobody waits for the load any more).
  virtual void discardLoaderMovie(player::ScriptPlayer* movie) = 0;

  // --- classic targets and listeners ---
  // A counted hold on a target object; whether a held object still lives.
  virtual void retainTarget(uintptr_t object, bool counted) = 0;
  virtual void releaseTarget(uintptr_t object, bool counted) = 0;
  virtual bool targetAlive(uintptr_t object) const = 0;
  // The timeline object at the target path, seen from the requester's timeline.
  virtual uintptr_t findTargetObject(const char* path, player::SecurityContext* requester) = 0;
  virtual uintptr_t movieTimelineObject(player::ScriptPlayer* movie) = 0;
  virtual int32_t movieKindCode(player::ScriptPlayer* movie) const = 0;
  virtual ByteCounts movieByteCounts(player::ScriptPlayer* movie) const = 0;
  virtual ByteCounts targetByteCounts(uintptr_t timelineObject) const = 0;
  // The movie drops any loader record it held and takes this one; the
  // player records the target.
  virtual void handLoaderToMovie(player::ScriptPlayer* movie, MovieClipLoader* loader, uintptr_t target) = 0;
  virtual void callListener(uintptr_t listener, const char* method, uintptr_t timelineObject,
                            std::span<const ClassicArgument> arguments) = 0;
  // The object kind of the classic object the movie's target value holds (0 none).
  virtual int32_t movieTargetObjectKind(player::ScriptPlayer* movie) const = 0;
  // Calls the handler of the movie's target object with one argument (none:
  // undefined), then the debugger checkpoint.
  virtual void callTargetHandler(player::ScriptPlayer* movie, const char* name,
                                 const ClassicArgument* argument) = 0;
  // A movie linked to a script-level loader reports the refusal there
  // (errorId 2170 or 2048); false when it has no such loader.
  virtual bool reportLoaderRefusal(player::ScriptPlayer* movie, int32_t errorId, const char* reason) = 0;
  // The NetConnection the movie's target object holds reports the status;
  // false when it is not among the player's connections.
  virtual bool reportConnectionStatus(player::ScriptPlayer* movie, const char* level, const char* code) = 0;

  // --- security ---
  // Decides the request later or at once and calls its completion
  // (StreamDecision::complete) exactly once; it owns the record from here.
  virtual void checkUrlStreamSecurity(std::unique_ptr<StreamDecision> decision) = 0;
  virtual bool isSameDomainRedirect(const char* newUrl, const char* requestUrl) = 0;
  // Runs the work with the requester as the current security context.
  virtual void runInSecurityContext(player::SecurityContext* requester,
                                    const std::function<void()>& work) = 0;
};

}  // namespace net
