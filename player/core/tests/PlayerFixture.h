// The player tests' world: a fresh heap and collector, the platform
// globals, a fake clock that the message queue shares, recording services
// that write one journal, fake movies and timelines, and a test player that
// stands in for the platform player.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gc/tests/GCFixture.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/movie/IntervalTiming.h"
#include "player/movie/MovieLoaders.h"
#include "player/runtime/ZVGlobals.h"
#include "player/services/tests/MemoryFileManager.h"
#include "player/testsupport/FakeClock.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace player::test {

using Journal = std::vector<std::string>;

// The shared fake clock, also the message queue's host and timer.
struct QueueClock : FakeClock, ASyncHost {
  int32_t timerMilliseconds() override { return now; }
  void wakeMainThreadForMessages(NetworkASync*) override {}
};

struct FakeMovie;
struct FakeHandle {
  FakeMovie* movie;
  int32_t references = 0;
};
struct FakeMovie {
  const char* url = nullptr;
  int32_t version = 10;
  MovieBytes bytes;
  FakeMovie* nextLevel = nullptr;
  int32_t level = 0;
  SecurityContext* scriptContext = nullptr;  // of its classic script object
  bool ownSecurityDomain = false;
  FakeHandle handle{this};
  // Levels and loads: the name the journal uses, the content flag and the
  // load's lengths.
  std::string name = "movie";
  bool hasContent = false;
  int32_t bytesTotal = 0;
  int32_t ownLength = 0;
  bool hasResponseHeaders = false;
  uintptr_t dataTarget = 0;
};
inline ScriptPlayer* asMovie(FakeMovie* movie) { return reinterpret_cast<ScriptPlayer*>(movie); }
inline FakeMovie* fake(const ScriptPlayer* movie) {
  return reinterpret_cast<FakeMovie*>(const_cast<ScriptPlayer*>(movie));
}

struct FakeTimeline : ListedScriptThread {
  explicit FakeTimeline(std::string name) : name(std::move(name)) {}
  std::string name;
  int32_t currentFrame = 1;
  bool loadInitReady = false;
  StreamSoundState sound;
  StreamPosition position;
  SecurityContext* context = nullptr;  // of its classic script object
  bool clipEventWork = false;          // the clip-event dispatch reports work
};
inline FakeTimeline* fake(ListedScriptThread* thread) { return static_cast<FakeTimeline*>(thread); }

// Every service, recording the calls that tell the tick's order.
struct Services {
  explicit Services(Journal& journal)
      : movies(journal),
        displays(journal),
        intervals(journal),
        sound(journal),
        media(journal),
        network(journal),
        script(journal),
        classic(journal),
        settings(journal),
        profiler(journal),
        render(journal) {}

  struct Recorder {
    explicit Recorder(Journal& journal) : journal(journal) {}
    void note(std::string entry) { journal.push_back(std::move(entry)); }
    Journal& journal;
  };
  struct Movies : PlayerMovies, Recorder {
    using Recorder::Recorder;
    ScriptPlayer* createRootMovie(CorePlayer&) override { return asMovie(root); }
    double frameInterval(const ScriptPlayer*) override { return interval; }
    double frameRate(const ScriptPlayer*) override { return rate; }
    void setFrameRate(ScriptPlayer*, double newRate, double intervalMs) override {
      rate = newRate;
      interval = intervalMs;
      note("frameRate");
    }
    int32_t movieVersion(const ScriptPlayer* movie) override { return movie ? fake(movie)->version : 0; }
    bool isVersion8OrLater(const ScriptPlayer* movie) override { return movieVersion(movie) >= 8; }
    const char* url(const ScriptPlayer* movie) override { return fake(movie)->url; }
    MovieBytes bytes(const ScriptPlayer* movie) override { return fake(movie)->bytes; }
    ScriptPlayer* nextLevel(const ScriptPlayer* movie) override { return asMovie(fake(movie)->nextLevel); }
    int32_t levelNumber(const ScriptPlayer* movie) override { return fake(movie)->level; }
    SecurityContext* movieScriptContext(const ScriptPlayer* movie) override {
      return movie ? fake(movie)->scriptContext : nullptr;
    }
    bool asksOwnSecurityDomain(const ScriptPlayer* movie) override {
      return movie && fake(movie)->ownSecurityDomain;
    }
    ScriptPlayer* movieOfOwner(const void* owner) override {
      return asMovie(static_cast<FakeMovie*>(const_cast<void*>(owner)));
    }
    ScriptPlayerHandle* acquireHandle(ScriptPlayer* movie) override {
      if (!movie) return nullptr;
      ++fake(movie)->handle.references;
      return reinterpret_cast<ScriptPlayerHandle*>(&fake(movie)->handle);
    }
    ScriptPlayer* handleMovie(ScriptPlayerHandle* handle) override {
      return asMovie(reinterpret_cast<FakeHandle*>(handle)->movie);
    }
    void releaseHandle(ScriptPlayerHandle* handle) override {
      --reinterpret_cast<FakeHandle*>(handle)->references;
    }
    void unloadAllLevels(CorePlayer&) override {
      note("unloadAllLevels");
      if (onUnloadAllLevels) onUnloadAllLevels();
    }
    bool preloadMovie(CorePlayer&, const char* url, const uint8_t* bytes, size_t length) override {
      note(std::string("preload ") + url + " " + std::string(reinterpret_cast<const char*>(bytes), length));
      return true;
    }
    void doFrame(ListedScriptThread* timeline) override { note("doFrame " + fake(timeline)->name); }
    int32_t currentFrame(ListedScriptThread* timeline) override { return fake(timeline)->currentFrame; }
    void recomputeHandlerFlags(ListedScriptThread* timeline) override {
      note("handlerFlags " + fake(timeline)->name);
    }
    bool loadInitReady(ListedScriptThread* timeline) override { return fake(timeline)->loadInitReady; }
    void callLoadInit(ListedScriptThread* timeline) override { note("onLoadInit " + fake(timeline)->name); }
    bool dispatchClipEvent(ListedScriptThread* timeline, uint32_t events) override {
      note("clipEvent " + fake(timeline)->name + " " + std::to_string(events));
      return fake(timeline)->clipEventWork;
    }
    SecurityContext* scriptObjectContext(ListedScriptThread* timeline) override {
      return fake(timeline)->context;
    }

    // Levels and loads: made movies are named by their kind's number and
    // their place among the made ones ("new3#1").
    ScriptPlayer* newMovie(CorePlayer&, LoaderKind kind) override {
      if (refuseNewMovies) return nullptr;
      FakeMovie& movie = made.emplace_back();
      movie.name = "new" + std::to_string(int(kind)) + "#" + std::to_string(made.size());
      note("newMovie " + movie.name);
      return asMovie(&movie);
    }
    void destroyMovie(ScriptPlayer* movie) override { note("destroy " + fake(movie)->name); }
    bool hasContent(const ScriptPlayer* movie) override { return fake(movie)->hasContent; }
    void resetContent(ScriptPlayer* movie) override { note("resetContent " + fake(movie)->name); }
    void setNextLevel(ScriptPlayer* movie, ScriptPlayer* next) override {
      fake(movie)->nextLevel = fake(next);
    }
    void setLevelNumber(ScriptPlayer* movie, int32_t level) override { fake(movie)->level = level; }
    void attachToWindow(ScriptPlayer* movie, coreplayer::Window* window) override {
      note("attach " + fake(movie)->name + (window ? " window" : ""));
    }
    void setMovieScriptContext(ScriptPlayer* movie, SecurityContext* context) override {
      fake(movie)->scriptContext = context;
    }
    void setDataTarget(ScriptPlayer* movie, uintptr_t atom) override {
      note("dataTarget " + fake(movie)->name + " " + std::to_string(atom));
      fake(movie)->dataTarget = atom;
    }
    uintptr_t dataTarget(const ScriptPlayer* movie) override { return fake(movie)->dataTarget; }
    void setOwnerHandle(ScriptPlayer* movie, ScriptPlayerHandle* handle) override {
      note("ownerHandle " + fake(movie)->name + " " + (handle ? fake(handleMovie(handle))->name : "none"));
    }
    void setLoaderWord(ScriptPlayer* movie, uintptr_t word) override {
      note("loaderWord " + fake(movie)->name + " " + std::to_string(word));
    }
    void deliverContent(ScriptPlayer* movie, const uint8_t* data, int32_t length) override {
      note("content " + fake(movie)->name + " " +
           std::string(reinterpret_cast<const char*>(data), size_t(length)));
    }
    void contentDone(ScriptPlayer* movie) override { note("contentDone " + fake(movie)->name); }
    void streamDone(ScriptPlayer* movie, bool success, int32_t version) override {
      note("streamDone " + fake(movie)->name + (success ? " ok " : " failed ") + std::to_string(version));
    }
    void openMovie(ScriptPlayer* movie, ScriptPlayer* requester) override {
      note("open " + fake(movie)->name + " " + (requester ? fake(requester)->name : "none"));
    }
    int32_t bytesTotal(const ScriptPlayer* movie) override { return fake(movie)->bytesTotal; }
    int32_t ownLength(const ScriptPlayer* movie) override { return fake(movie)->ownLength; }
    void setExpectedLength(ScriptPlayer* movie, int32_t n) override {
      note("expected " + fake(movie)->name + " " + std::to_string(n));
    }
    void setBytesTotal(ScriptPlayer* movie, int32_t n) override {
      fake(movie)->bytesTotal = n;
      note("total " + fake(movie)->name + " " + std::to_string(n));
    }
    void setRequestFlags(ScriptPlayer* movie, uint32_t flags) override {
      note("flags " + fake(movie)->name + " " + std::to_string(flags));
    }
    void setSoundRecordWord(ScriptPlayer* movie, uintptr_t word) override {
      note("soundWord " + fake(movie)->name + " " + std::to_string(word));
    }
    bool hasResponseHeaders(const ScriptPlayer* movie) override { return fake(movie)->hasResponseHeaders; }
    void setResponseHeaders(ScriptPlayer* movie, const char* headers) override {
      note("headers " + fake(movie)->name + " " + headers);
    }
    int32_t timelineDepth(ScriptThread*) override { return 0; }
    // The display objects of timelines, as a test records them.
    SObject* timelineObject(ScriptThread* timeline) override {
      const auto found = timelineObjects.find(timeline);
      return found == timelineObjects.end() ? nullptr : found->second;
    }
    std::unordered_map<ScriptThread*, SObject*> timelineObjects;

    FakeMovie* root = nullptr;
    double interval = 40.0;
    double rate = 25.0;
    std::deque<FakeMovie> made;
    bool refuseNewMovies = false;
    std::function<void()> onUnloadAllLevels;
  };
  struct Displays : PlayerDisplayLists, Recorder {
    using Recorder::Recorder;
    DisplayList* createDisplayList(CorePlayer&) override { return &main; }
    void release(DisplayList*) override { note("releaseDisplayList"); }
    coreplayer::View* view(DisplayList*) override { return reinterpret_cast<coreplayer::View*>(hasView); }
    StageView* stageView(DisplayList*) override { return stage; }
    int32_t buttonFocusState(DisplayList*) override { return focus; }
    void purgeCaches(DisplayList*) override { note("purgeCaches"); }
    void updateScreen(DisplayList*) override {
      note("updateScreen");
      if (onUpdateScreen) onUpdateScreen();
    }
    void updateStageLayout(DisplayList*, int32_t reason) override {
      note("stageLayout " + std::to_string(reason));
    }
    void recheckButtonStates(DisplayList*, SPOINT) override { note("recheckButtonStates"); }
    void dispatchMouseEvent(int32_t kind, SPOINT) override { note("mouseEvent " + std::to_string(kind)); }
    void resetRootTransform(DisplayList*) override { note("rootTransform"); }
    void removeAllChildren(DisplayList*) override {
      note("removeChildren");
      if (onRemoveChildren) onRemoveChildren();
    }
    void resetListState(DisplayList*) override { note("listState"); }
    void clearListeners(DisplayList*) override { note("clearListeners"); }
    void bindStage(DisplayList*, ScriptPlayer*) override { note("bindStage"); }
    void invalidateStage(DisplayList*) override { note("invalidateStage"); }
    DisplayList main{nullptr};
    std::function<void()> onRemoveChildren;
    std::function<void()> onUpdateScreen;
    bool hasView = false;
    int32_t focus = 0;
    StageView* stage = nullptr;  // the stage operations' view, if any
  };
  struct Intervals : PlayerIntervals, Recorder {
    using Recorder::Recorder;
    void release() override { note("releaseIntervals"); }
    void clearAll() override { note("clearIntervals"); }
    void doShortIntervals() override { note("shortIntervals"); }
    void doIntervals() override {
      note("intervals");
      if (onIntervals) onIntervals();
    }
    double nextWakeup() override { return wakeAt; }
    bool clampsWakeups() override { return clamp; }
    void removeOwner(ScriptPlayer*) override { note("removeIntervalsOfMovie"); }
    IntervalMgr* intervalManager() override { return manager; }
    IntervalPlayer* intervalPlayer() override { return managerClock; }
    std::function<void()> onIntervals;
    // A test's own manager and its clock, for script timers (none by default).
    IntervalMgr* manager = nullptr;
    IntervalPlayer* managerClock = nullptr;
    double wakeAt = 4294967295.0;
    bool clamp = false;
  };
  struct Sound : PlayerSoundMix, Recorder {
    using Recorder::Recorder;
    bool exists() override { return present; }
    bool outputOpen() override { return present; }
    void serviceChannels() override { note("soundChannels"); }
    void serviceBuffer() override { note("soundBuffer"); }
    StreamSoundState streamState(ListedScriptThread* timeline) override { return fake(timeline)->sound; }
    StreamPosition streamPosition(ListedScriptThread* timeline) override { return fake(timeline)->position; }
    void passFinishedChannels(CorePlayer&) override { note("soundComplete"); }
    void resumeChannels(CorePlayer&) override { note("resumeChannels"); }
    void stopPlayerSounds() override { note("stopSounds"); }
    void stopMovieSounds(ScriptPlayer*) override { note("stopSoundsOfMovie"); }
    bool present = false;
  };
  struct Media : PlayerMediaConnections, Recorder {
    using Recorder::Recorder;
    void serviceTransports() override { note("transports"); }
    bool hasConnections() override { return present; }
    bool serviceConnections() override {
      note("connections");
      return redraw;
    }
    void serviceLocalConnections() override { note("localConnections"); }
    void serviceFileReferences() override { note("fileReferences"); }
    void serviceCallQueues() override { note("callQueues"); }
    void closeAll() override { note("closeConnections"); }
    void closeNetConnections() override { note("closeNetConnections"); }
    void destroyLocalConnections() override { note("destroyLocalConnections"); }
    void resetConnectionIo() override { note("resetConnectionIo"); }
    bool deliverCallData(uintptr_t target, const uint8_t* data, int32_t length) override {
      note("callData " + std::to_string(target) + " " +
           std::string(reinterpret_cast<const char*>(data), size_t(length)));
      return true;
    }
    bool receiveCallResponse(uintptr_t target, URLStream&) override {
      note("callResponse " + std::to_string(target));
      return true;
    }
    void closeMovieConnections(ScriptPlayer*) override { note("closeConnectionsOfMovie"); }
    void reportCallFailed(uintptr_t target, const char* description) override {
      note("callFailed " + std::to_string(target) + " " + description);
    }
    void reportCallProhibited(uintptr_t target, const char* requester, const char* url) override {
      note("callProhibited " + std::to_string(target) + " " + requester + " " + url);
    }
    bool reportConnectionStatus(uintptr_t target, const char* level, const char* code) override {
      note("connectionStatus " + std::to_string(target) + " " + level + " " + code);
      return present;
    }
    bool present = false;
    bool redraw = false;
  };
  struct Network : PlayerNetwork, Recorder {
    using Recorder::Recorder;
    bool hasSockets() override { return present; }
    void serviceSockets() override { note("sockets"); }
    void startPendingStreams() override { note("urlStreams"); }
    void processPendingUrlRequests(CorePlayer& player, bool discard) override {
      note(discard ? "discardUrlRequests" : "urlRequests");
      if (drainsQueue) PlayerNetwork::processPendingUrlRequests(player, discard);
    }
    bool drainsQueue = false;  // the player's own drain runs behind the note
    void servicePolicyFiles() override { note("policyFiles"); }
    bool present = false;
  };
  struct Script : PlayerScriptCore, Recorder {
    using Recorder::Recorder;
    bool exists() override { return present; }
    bool hasSampler() override { return present; }
    void enterSampleFrame(const char* label) override { note(std::string("enter ") + label); }
    void leaveSampleFrame() override { note("leave"); }
    void dispatchEnterFrame(DisplayList*) override { note("enterFrame"); }
    void executeQueuedScripts() override { note("queuedScripts"); }
    // A destroyed node (kept in `forgotten`) and the background jobs'
    // service reach the real script core a test made, if any.
    void forgetNode(SObject* node) override {
      forgotten.push_back(node);
      if (core) core->forgetNode(node);
    }
    std::vector<SObject*> forgotten;
    void serviceBackgroundJobs() override {
      note("backgroundJobs");
      if (core) core->serviceBackgroundJobs();
    }
    bool present = false;
    PlayerScriptCore* core = nullptr;
  };
  struct Classic : PlayerClassicNames, Recorder {
    using Recorder::Recorder;
    // Atoms are the texts' places in `texts` (times 8, tag 5); a timeline's
    // value is its movie's address with tag 3.
    NameAtom makeNameAtomForVersion(const char* text, int32_t) override {
      interned.push_back(text);
      return wideName(std::u16string(text, text + std::strlen(text)));
    }
    NameAtom wideName(const std::u16string& text) {
      auto found = std::find(texts.begin(), texts.end(), text);
      if (found == texts.end()) found = texts.insert(texts.end(), text);
      return NameAtom(found - texts.begin()) * 8 + 5;
    }
    const char16_t* nameText(NameAtom name) override { return texts.at(name / 8).c_str(); }
    uintptr_t movieTimelineValue(ScriptPlayer* movie) override {
      return reinterpret_cast<uintptr_t>(movie) | 3;
    }
    void makeDefaultObject() override { interned.push_back("<default object>"); }
    int32_t actionContextVersion(ActionContext*) override { return contextVersion; }
    void beforeSweep() override { note("sweepNames"); }
    void moveDeferredActions() override { note("deferredActions"); }
    void runDeferredCalls() override { note("deferredCalls"); }
    void flushSharedObjects() override { note("sharedObjects"); }
    void deleteSharedObjects() override { note("deleteSharedObjects"); }
    void flushBoundTextFields() override { note("boundTextFields"); }
    void setMovieVariable(ScriptPlayer* movie, NameAtom name, const char* text) override {
      note("variable " + fake(movie)->name + " " +
           std::string(texts.at(name / 8).begin(), texts.at(name / 8).end()) + "=" + text);
    }
    ScriptPlayer* atomMovie(uintptr_t atom) override {
      return reinterpret_cast<ScriptPlayer*>(atom & ~uintptr_t(7));
    }
    std::vector<std::string> interned;
    std::deque<std::u16string> texts;
    int32_t contextVersion = 0;
  };
  struct Settings : PlayerSettings, Recorder {
    using Recorder::Recorder;
    void frameCheck() override { note("settings"); }
  };
  struct Profiler : PlayerProfiler, Recorder {
    using Recorder::Recorder;
    bool frameProfilingOn() override { return on; }
    void writeRecord(int32_t kind, uint64_t) override { note("record " + std::to_string(kind)); }
    void debuggerHook() override { note("debuggerHook"); }
    bool on = false;
  };
  struct Render : PlayerRender, Recorder {
    using Recorder::Recorder;
    void countBitmapCacheFrame() override { note("bitmapCacheFrame"); }
    void purgeBitmapCache() override { note("purgeBitmapCache"); }
    void purgeGlyphCaches(int32_t, int32_t cutoff) override { note("glyphs " + std::to_string(cutoff)); }
  };

  PlayerSeams seams(PlayerClock* clock) {
    PlayerSeams made{clock,   &movies,  &displays, &intervals, &sound,  &media, &network,
                     &script, &classic, &settings, &profiler,  &render, nullptr};
    made.windows = windows;
    made.digests = digests;
    return made;
  }

  Movies movies;
  Displays displays;
  Intervals intervals;
  Sound sound;
  Media media;
  Network network;
  Script script;
  Classic classic;
  Settings settings;
  Profiler profiler;
  Render render;
  coreplayer::WindowPlatform* windows = nullptr;  // a test's window platform, set before the player is made
  PlayerDigests* digests = nullptr;               // a test's digests, set before the player is made
};

// Stands in for the platform player; the test reaches the members the
// platform player would set.
class TestPlayer : public CorePlayer {
 public:
  TestPlayer(ZVGlobals* globals, gc::GC* gc, const Seams& seams, Journal& journal, int* destroyed)
      : CorePlayer(globals, gc, seams), m_journal(journal), m_destroyed(destroyed) {}
  ~TestPlayer() override {
    endClockThread();
    ++*m_destroyed;
  }
  void handleFSCommand(const char* command) override { m_journal.push_back(command); }
  void requestTick() override {}
  bool startPlatformTimer(int32_t, int32_t) override { return true; }
  void stopPlatformTimer() override {}
  void navigateToUrl(const URLRequest& request) override {
    m_journal.push_back(std::string("navigate ") + (request.url ? request.url : "") + " " +
                        (request.target ? request.target : "") + (request.privileged ? " privileged" : ""));
  }
  void setPlatformCursor(int32_t cursor) override { platformCursors.push_back(cursor); }
  int32_t inputModeFlags(int32_t) override { return inputKinds; }
  // The input kinds the platform reports (this platform's by default) and
  // the cursor codes it was handed.
  int32_t inputKinds = kTouchInput | kGestureInput;
  std::vector<int32_t> platformCursors;
  void setContentSize(int32_t, int32_t) override {}
  int32_t queryColorProfile(void** profile) override {
    ++profileQueries;
    *profile = nullptr;
    return 1;
  }
  // The test's maker of the file-reference manager (none: the player has none).
  std::function<player::FileReferenceService*(CorePlayer&)> fileReferenceManagers;
  player::FileReferenceService* makeFileReferenceManager() override {
    return fileReferenceManagers ? fileReferenceManagers(*this) : nullptr;
  }
  int32_t showSecurityPrompt(const char* text, const char* detail, bool flag) override {
    m_journal.push_back(std::string("prompt ") + text + " " + detail + (flag ? " 1" : " 0"));
    return 1;
  }
  int32_t showSettingsInterface(coreplayer::View*) override {
    m_journal.push_back("settings interface");
    return 0;
  }
  // The platform's own shutdown marks the player before the core's runs.
  void platformShutdown() {
    m_state.shuttingDown = true;
    CorePlayer::shutdown();
  }

  using CorePlayer::m_apiVersion;
  using CorePlayer::m_buildingGlobals;
  using CorePlayer::m_callDepth;
  using CorePlayer::m_freeMemoryPending;
  using CorePlayer::m_handlerFlagsStale;
  using CorePlayer::m_lastMousePos;
  using CorePlayer::m_loadInitList;
  using CorePlayer::m_mouseButtonDown;
  using CorePlayer::m_mouseDisplayList;
  using CorePlayer::m_mouseState;
  using CorePlayer::m_pendingSettingsRequest;
  using CorePlayer::m_quitRequested;
  using CorePlayer::m_resetting;
  using CorePlayer::m_state;
  using CorePlayer::m_streamTimelines;
  using CorePlayer::m_timelines;
  // The requests' pending levels and window-name generator.
  ScriptPlayer*& m_pendingLevels = m_requests.m_pendingLevels;
  decltype(PlayerRequests::m_random)& m_random = m_requests.m_random;
  // The frame clock's schedule and timing, as the tests set and read them.
  decltype(FrameClock::m_adaptStep)& m_adaptStep = m_frameClock.m_adaptStep;
  decltype(FrameClock::m_autoQuality)& m_autoQuality = m_frameClock.m_autoQuality;
  decltype(FrameClock::m_bestQuality)& m_bestQuality = m_frameClock.m_bestQuality;
  decltype(FrameClock::m_clockThreadMode)& m_clockThreadMode = m_frameClock.m_clockThreadMode;
  decltype(FrameClock::m_droppedFrames)& m_droppedFrames = m_frameClock.m_droppedFrames;
  decltype(FrameClock::m_earlyFrames)& m_earlyFrames = m_frameClock.m_earlyFrames;
  decltype(FrameClock::m_framesDue)& m_framesDue = m_frameClock.m_framesDue;
  decltype(FrameClock::m_framesPlayed)& m_framesPlayed = m_frameClock.m_framesPlayed;
  decltype(FrameClock::m_frameStartTime)& m_frameStartTime = m_frameClock.m_frameStartTime;
  decltype(FrameClock::m_frameTimeAverage)& m_frameTimeAverage = m_frameClock.m_frameTimeAverage;
  decltype(FrameClock::m_holdCount)& m_holdCount = m_frameClock.m_holdCount;
  decltype(FrameClock::m_lateFrames)& m_lateFrames = m_frameClock.m_lateFrames;
  decltype(FrameClock::m_minRenderInterval)& m_minRenderInterval = m_frameClock.m_minRenderInterval;
  decltype(FrameClock::m_nextAdaptTime)& m_nextAdaptTime = m_frameClock.m_nextAdaptTime;
  decltype(FrameClock::m_nextFrameTime)& m_nextFrameTime = m_frameClock.m_nextFrameTime;
  decltype(FrameClock::m_peakHeapBytes)& m_peakHeapBytes = m_frameClock.m_peakHeapBytes;
  decltype(FrameClock::m_perfStarted)& m_perfStarted = m_frameClock.m_perfStarted;
  decltype(FrameClock::m_perfStartTime)& m_perfStartTime = m_frameClock.m_perfStartTime;
  decltype(FrameClock::m_quality)& m_quality = m_frameClock.m_quality;
  decltype(FrameClock::m_qualityAge)& m_qualityAge = m_frameClock.m_qualityAge;
  decltype(FrameClock::m_qualitySamples)& m_qualitySamples = m_frameClock.m_qualitySamples;
  decltype(FrameClock::m_renderTimeAverage)& m_renderTimeAverage = m_frameClock.m_renderTimeAverage;
  decltype(FrameClock::m_scriptTimeAverage)& m_scriptTimeAverage = m_frameClock.m_scriptTimeAverage;
  decltype(FrameClock::m_streamLag)& m_streamLag = m_frameClock.m_streamLag;
  decltype(FrameClock::m_streamLagIndex)& m_streamLagIndex = m_frameClock.m_streamLagIndex;
  decltype(FrameClock::m_tickDoneTime)& m_tickDoneTime = m_frameClock.m_tickDoneTime;
  decltype(FrameClock::m_tickTime)& m_tickTime = m_frameClock.m_tickTime;
  decltype(FrameClock::m_wakeRequest)& m_wakeRequest = m_frameClock.m_wakeRequest;
  decltype(FrameClock::m_wakeTime)& m_wakeTime = m_frameClock.m_wakeTime;
  decltype(StageSettings::m_renderMode)& m_renderMode = m_stage.m_renderMode;
  decltype(PointerInput::m_lastClickTarget)& m_lastClickTarget = m_pointer.m_lastClickTarget;
  decltype(PointerInput::m_lastClickTime)& m_lastClickTime = m_pointer.m_lastClickTime;
  decltype(PointerInput::m_pressTarget)& m_pressTarget = m_pointer.m_pressTarget;
  int profileQueries = 0;

 private:
  Journal& m_journal;
  int* m_destroyed;
};

struct TestPlatform : ZVGlobalsPlatform, platform::FileManagerFactory {
  void platformSetUp(ZVGlobals& globals) override { globals.platformReady = true; }
  void platformTearDown(ZVGlobals&) override {}
  CoreFileManager* createTemporaryFileManager() override { return nullptr; }
  // The globals' file managers (the process one, the background worker's):
  // in memory unless a test hands the factory of real ones.
  CoreFileManager* createFileManager() override {
    return files ? files->createFileManager() : new MemoryFileManager;
  }
  void destroyFileManager(CoreFileManager* manager) override {
    if (files) files->destroyFileManager(manager);
    else delete manager;
  }
  platform::FileManagerFactory* files = nullptr;
  CorePlayer* constructPlayer(ZVGlobals&, gc::GC*, bool) override { return nullptr; }
  // The glyph renderer the globals hold (none unless a test makes one).
  marigel::Marigel* makeMarigel(ZVGlobals&, int32_t movieVersion) override {
    return makeGlyphRenderer ? makeGlyphRenderer(movieVersion) : nullptr;
  }
  std::function<marigel::Marigel*(int32_t)> makeGlyphRenderer;
};

class PlayerTest : public gc::test::GCTest {
 protected:
  void SetUp() override {
    GCTest::SetUp();
    movies.root = &root;
  }
  void TearDown() override {
    contexts.reset();
    if (player && destroyed == 0) inHeap([&] { player->destroy(); });
    GCTest::TearDown();
  }

  template <class Fn>
  void inHeap(Fn&& fn) {
    ASSERT_EQ(gc::heapEnter([&] { fn(); }), gc::HeapEntryResult::Completed);
  }
  template <class Fn>
  void inCore(Fn&& fn) {
    inHeap([&] {
      gc::GCScope scope(gc);
      fn();
    });
  }
  TestPlayer* makePlayer() {
    inHeap([&] { player = new TestPlayer(&globals, gc, services.seams(&clock), journal, &destroyed); });
    return player;
  }
  // A player whose root movie has started, with the journal cleared.
  TestPlayer* startedPlayer() {
    makePlayer();
    player->m_state.rootStarted = true;
    journal.clear();
    return player;
  }
  void tickAt(int32_t now) {
    clock.now = now;
    player->playTick(true);
  }
  // The journal's entries that begin with prefix.
  Journal entries(const std::string& prefix) const {
    Journal found;
    for (const std::string& entry : journal) {
      if (entry.rfind(prefix, 0) == 0) found.push_back(entry);
    }
    return found;
  }
  // Real security contexts of the player's own table (the player is made
  // first when there is none).
  TestSecurityContexts& security() {
    if (!player) makePlayer();
    if (!contexts) contexts = std::make_unique<TestSecurityContexts>(*player);
    return *contexts;
  }
  int32_t count(const std::string& entry) const {
    return int32_t(std::count(journal.begin(), journal.end(), entry));
  }

  QueueClock clock;
  TestPlatform platform;
  ZVGlobals globals{platform, clock, platform};
  Journal journal;
  Services services{journal};
  Services::Movies& movies = services.movies;
  FakeMovie root;
  TestPlayer* player = nullptr;
  int destroyed = 0;
  std::unique_ptr<TestSecurityContexts> contexts;
};

}  // namespace player::test
