// PlayerRequests: the player's part that carries out URL requests and owns
// what they leave behind: the request queue and the queue of streams that
// start at the next frame, the mapped browser window names, the trust
// settings, the classic side of the queue (RequestTargets), the maker of
// load streams, the targets of the variables loads under way, the levels
// and the pending level movies, and the end of a stream the host finishes.
//
// Invariant: the part reads the player only through its seams, the
// PlayerState and RequestsPlatform, the interface it declares for what it
// asks of the player above it (the reset and the quit check and the
// security table's checks); it never holds the player. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/RandomState.h"
#include "player/util/NameAtom.h"
#include "player/core/PlayerMovies.h"
#include "player/core/PlayerDisplayLists.h"
#include "player/core/PlayerMediaConnections.h"
#include "player/core/PlayerClassicNames.h"
#include "player/core/PlayerProfiler.h"
#include "player/core/PlayerState.h"
#include "player/core/UrlRequests.h"
#include "player/util/PlumoString.h"
#include "player/util/SavedFlag.h"

namespace gc {
class GC;
}

namespace coreplayer {
class Window;
}

namespace net {
class HttpHeaders;
class URLStream;
class UrlResolution;
class UrlStreamSecurity;
struct StreamTarget;
}  // namespace net

namespace player {

class ListedPlayer;
class PlayerDebugger;
class CurrentWindow;
class OwnLoadStreams;
class PlayerPlatform;
class PlayerSecurity;
class ScriptRunState;
class SecurityCallbackAttachment;
class SecurityCallbackData;
class ZVGlobals;
namespace test {
class TestPlayer;
}

// The trust settings that make requests privileged.
struct RequestTrust {
  bool trustAll = false;           // the player's setting
  bool trustLocal = false;         // the platform globals' setting
  bool privilegedDefault = false;  // the answer when neither is on
};

// What the requests ask of the player above them. The platform player
// implements it; the base answers are those of requests with no player
// above them: nothing resets or quits, no movie is made, nothing navigates,
// resolves or is granted, and no load stream opens.
class RequestsPlatform {
 public:
  virtual ~RequestsPlatform() = default;
  // Closes everything the content started (a level-0 load or unload).
  virtual void resetPlayer() {}
  virtual bool resetting() const { return false; }
  // The quit request, acted on once; true while it stands.
  virtual bool checkQuitRequest() { return false; }
  // The name of the levels' "$version" variable.
  virtual NameAtom versionVariableName() const { return {}; }
  // The platform forbids loads into level 0 that do not create.
  virtual bool blocksLevelZeroLoads() { return false; }
  // Whether the context's sandbox admits navigating to the URL: see
  // CorePlayer.
  virtual bool mayNavigateTo(const char* /*url*/, SecurityContext*, bool /*secondTable*/) { return false; }
  // The security table's answers: the protocol class of a request's URL (1
  // lets it go on), whether the requester may run a scripting URL, the
  // URL-stream decision of a data load for its receiving context (the
  // record takes the attachment and its completion gets the verdict), and
  // work under a requester's context.
  virtual int32_t classifyRequestUrl(const char*, SecurityContext*, int32_t /*kind*/) { return 0; }
  virtual bool mayRunScriptingUrl(SecurityContext*) { return false; }
  virtual void checkDataLoadSecurity(SecurityContext*, const char* /*targetUrl*/, const char* /*url*/,
                                     std::unique_ptr<SecurityCallbackAttachment>,
                                     std::function<void(SecurityCallbackData*, bool)>) {}
  virtual void runInContext(SecurityContext*, const std::function<void()>& work) { work(); }
};

// The services the requests call, the player's seams: beside the movies'
// and display lists' services, the player's security (URL resolution, the
// user-interface context, the embedding's networking setting), the script
// run state (the quit request, the version-7 rules) and the platform that
// carries out a navigation (a browser window, mail).
struct PlayerRequestsSeams {
  PlayerMovies& movies;
  PlayerDisplayLists& displays;
  PlayerMediaConnections& media;
  PlayerClassicNames& classic;
  PlayerProfiler& profiler;
  PlayerSecurity& security;
  const ScriptRunState& run;
  PlayerPlatform& playerPlatform;
  // The player's own stream roads, which serve unless a test hands a maker.
  OwnLoadStreams& ownStreams;
  // The window the level loads attach to.
  const CurrentWindow& window;
};

class PlayerRequests {
 public:
  // Levels run from 0 to kHighestLevel; larger numbers name no level.
  static constexpr int32_t kHighestLevel = 2130706428;

  // owner is the player's identity on the message queue (its streams'
  // owner).
  PlayerRequests(const PlayerRequestsSeams& seams, PlayerState& state, RequestsPlatform& platform,
                 PlayerDebugger& debugger, ZVGlobals* globals, gc::GC* gc, ListedPlayer* owner);
  PlayerRequests(const PlayerRequests&) = delete;
  PlayerRequests& operator=(const PlayerRequests&) = delete;

  // --- levels and the stream hand-off (Levels.cpp) ---
  // The level's movie, made when missing (null for a level that names none
  // unless create). A load into level 0 resets the player first and one
  // into another level resets that level's content, unless keepContent; a
  // load into level 0 does not start a second reset while one runs.
  ScriptPlayer* getLevel(coreplayer::Window* window, int32_t level, bool keepContent, bool create);
  // Level 0 resets the player; another level is unlinked and destroyed; an
  // absent level changes nothing.
  void unloadLevel(int32_t level);
  // The classic removal of a timeline's clip (leaveEmptySprite: an empty
  // sprite keeps the depth; passObject: the removal is given the object).
  void removeMovieClip(ScriptThread* timeline, bool leaveEmptySprite, bool passObject);
  // Every chunk of a URL stream (dropped once quit is requested): the
  // answer of a media connection's call goes to that connection, any other
  // chunk to streamData.
  void routeStreamData(URLStream* stream, const uint8_t* data, int32_t length);
  void streamData(URLStream* stream, const uint8_t* data, int32_t length);
  // The end of a stream: true when a movie took it.
  bool streamComplete(URLStream* stream);
  // The stream host's end of a stream: streamComplete, then
  // finishUrlStream when a movie took it, with the stream as the one being
  // finished meanwhile.
  void completeStream(net::URLStream& stream);

  // --- the request queue (UrlRequestQueue.cpp) ---
  URLRequestQueue& urlRequests() { return m_urlRequests; }
  URLStreamQueue& urlStreamQueue() { return m_urlStreamQueue; }
  // Starts the streams queued for this frame (none with discard).
  void startPendingStreams(bool discard);
  // queueUrlRequest takes the request: false (destroyed) for header lines
  // above 8191 characters or a file URL of restricted content; a newer
  // request replaces a queued one for the same target. The drain runs once
  // a tick after the frames (the network service's step); discard drops
  // every request unserved.
  bool queueUrlRequest(URLRequest* request);
  void processPendingUrlRequests(bool discard);
  // One screened request: a URL stream security object (mode 1 when the
  // request passed the policy check), then performGetUrl.
  void executeRequest(URLRequest& request, bool policyChecked, SecurityContext* requester);
  // The executor the queue and the player's direct calls share. A stream
  // that opens takes *security (then null).
  GetUrlOutcome performGetUrl(URLRequest& request, uint32_t flags, net::UrlStreamSecurity** security,
                              SecurityContext* requester);
  // A movie or variables load into a level or clip, or an unload.
  GetUrlOutcome loadIntoTarget(const char* url, const net::StreamTarget& target, URLRequest& request,
                               net::UrlStreamSecurity** security, SecurityContext* requester);
  bool openLoadStream(const net::UrlResolution& location, const net::StreamTarget& target,
                      URLRequest& request, net::UrlStreamSecurity** security, SecurityContext* requester);
  // Queues a load of the URL into the next new level ("_level" and the
  // counter of new levels).
  void loadIntoNewLevel(const char* url, SecurityContext* requester);
  // The classic side of the queue (null: the base, which finds nothing)
  // and the maker of load streams (null: the player's own roads; none
  // without them).
  void setRequestTargets(RequestTargets* targets) { m_requestTargets = targets; }
  RequestTargets& requestTargets() { return m_requestTargets ? *m_requestTargets : m_nullRequestTargets; }
  void setLoadStreamFactory(LoadStreamFactory* factory) { m_loadStreams = factory; }
  LoadStreamFactory* loadStreams();
  // The ends of a load stream's loaders, while the stream host finishes
  // that stream: a variables load's text goes to its target through the
  // classic side (null text: it brought nothing), a policy file's to the
  // policy files with the stream's requested and final URLs and its
  // response headers.
  void deliverLoadedVariables(const char* text);
  void deliverPolicyText(const char* text, bool success);
  // The closed streams' variables loads end with them (the reset's step).
  void forgetVariablesLoads() { m_variablesLoads.clear(); }
  // A failed stream, reported once: a media call's connection hears
  // "NetConnection.Call.Failed" ("HTTP: Status n" or "HTTP: Failed"),
  // then the stream's movie ends unsuccessfully; a variables load or a
  // policy file without one still hears its end.
  void reportStreamFailure(net::URLStream& stream);
  // Set while the player handles a user event, and while a user-initiated
  // request calls back into the movie.
  void setHandlingUserEvent(bool value) { m_handlingUserEvent = value; }
  bool handlingUserEvent() const { return m_handlingUserEvent; }
  // The flag raised (when `raise`) for the life of the returned scope: one
  // dispatch of the user's input.
  [[nodiscard]] SavedFlag userEventScope(bool raise) {
    return SavedFlag(m_handlingUserEvent, m_handlingUserEvent || raise);
  }
  bool userRequestRunning() const { return m_userRequestRunning; }
  // The player carries out a user's action: it handles a user event or
  // runs a request made during one.
  bool userActionInProgress() const { return m_handlingUserEvent || m_userRequestRunning; }
  // The loads whose "onLoadInit" waits for their movie's first frame (the
  // movies' LoadInits fills it; the frame step calls the ready ones).
  ScriptThreadList& loadInitList() { return m_loadInitList; }

  // --- requests, window names and loaders (PlayerRequests.cpp) ---
  // Hands one request straight to the platform (navigateToUrl); every text
  // and the data are copied for the call.
  void openUrlInPlatform(const char* url, const char* target, const uint8_t* postData, int32_t postDataLength,
                         const char* headers);
  // "_plumo" and eight hexadecimal digits, the same for a name for the
  // player's life.
  PlumoString mapWindowName(const char* name);
  // The movie objects that URL streams load into (null when allocation fails).
  ScriptPlayer* newDebugInfoLoader(uintptr_t dataTarget);
  ScriptPlayer* newDataLoadMovie(uintptr_t dataTarget);
  ScriptPlayer* newNetStreamFileLoader(uintptr_t dataTarget);
  ScriptPlayer* newPolicyFileLoader();
  ScriptPlayer* newApplicationLoader(uintptr_t dataWord);
  ScriptPlayer* newLevelMovie(int32_t level);
  ScriptPlayer* newMovieForClip(ScriptThread* target, URLStream* stream);
  void prepareLoaderFromStream(URLStream* stream, int32_t count);
  void finishUrlStream(URLStream* stream);
  void urlStreamDone(URLStream* stream);
  // The level movies made by newLevelMovie, newest first, until the reset
  // forgets them: the player's private movies (a sound load's file among
  // them), numbered apart from the ordinary levels.
  ScriptPlayer* pendingLevels() const { return m_pendingLevels; }
  // The private movie of that number, or null.
  ScriptPlayer* findMovieAtLevel(int32_t level);
  void forgetPendingLevels() { m_pendingLevels = nullptr; }
  // The trust settings, and whether a request of the context counts as
  // user-initiated: a context of the application or runtime sandbox, or
  // the trust settings.
  RequestTrust& requestTrust() { return m_requestTrust; }
  bool privilegedFor(const SecurityContext* context) const;
  // Whether the player's own requests (those of its user-interface
  // context, when it was made) are privileged.
  bool privilegedForPlayer() const;
  // The collector the requests are rooted in.
  gc::GC* collector() const { return m_gc; }
  // The compatibility level the host sets at start-up; a URL stream's open
  // keeps a text POST a POST only above 667.
  int32_t compatibilityLevel() const { return m_compatibilityLevel; }
  void setCompatibilityLevel(int32_t level) { m_compatibilityLevel = level; }

 private:
  friend class test::TestPlayer;

  void serveRequest(std::unique_ptr<URLRequest> request);
  void refuseRequest(URLRequest& request);
  void onRequestChecked(SecurityCallbackData* record, bool granted);
  // A policy file's request: loaded through the policy-file loader under
  // the player's own context; a load that cannot open fails the file.
  void loadPolicyFileRequest(URLRequest& request);
  bool navigateHostWindow(URLRequest& request, SecurityContext* requester);
  int32_t requestMovieVersion(SecurityContext* requester) const;
  bool refusesFileUrl(const char* url, SecurityContext* requester);
  int32_t effectiveMovieVersion() const {
    return player::effectiveMovieVersion(m_state, m_movies, m_classic);
  }

  PlayerMovies& m_movies;
  PlayerDisplayLists& m_displays;
  PlayerMediaConnections& m_media;
  PlayerClassicNames& m_classic;
  PlayerProfiler& m_profiler;
  PlayerSecurity& m_security;
  const ScriptRunState& m_run;
  PlayerPlatform& m_playerPlatform;
  OwnLoadStreams& m_ownStreams;
  const CurrentWindow& m_window;
  PlayerState& m_state;
  RequestsPlatform& m_platform;
  PlayerDebugger& m_debugger;
  ZVGlobals* m_glob;
  gc::GC* m_gc;
  ListedPlayer* m_owner;

  URLRequestQueue m_urlRequests;
  URLStreamQueue m_urlStreamQueue;
  WindowNameMap m_windowNames;
  base::RandomState m_random;
  RequestTrust m_requestTrust;
  int32_t m_compatibilityLevel = 0x7fffffff;
  RequestTargets* m_requestTargets = nullptr;
  RequestTargets m_nullRequestTargets;
  LoadStreamFactory* m_loadStreams = nullptr;
  // The targets of the variables loads under way, by stream target id.
  std::unordered_map<int32_t, LoadedVariablesTarget> m_variablesLoads;
  int32_t m_nextNewLevel = 1;
  bool m_handlingUserEvent = false;
  bool m_userRequestRunning = false;
  ScriptPlayer* m_pendingLevels = nullptr;
  ScriptThreadList m_loadInitList;
  // The stream the stream host is finishing (null: none).
  net::URLStream* m_finishingStream = nullptr;
};

}  // namespace player
