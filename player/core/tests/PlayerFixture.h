// The player tests' world: a fresh heap and collector, the platform
// globals, a fake clock that the message queue shares, recording services
// that write one journal, fake movies and timelines, and a test player that
// stands in for the platform player. The services' overrides and the test
// player's and platform's are defined once, in the player's test support
// (player/testsupport/PlayerFixture.cpp), not in every batch that includes this.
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
#include "player/core/View.h"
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
  int32_t timerMilliseconds() override;
  void wakeMainThreadForMessages(NetworkASync*) override;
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
  bool loadedFromCache = false;              // what its stream gave it
  int32_t streamTargetId = 0;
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
        render(journal),
        frames(journal) {}

  struct Recorder {
    explicit Recorder(Journal& journal) : journal(journal) {}
    void note(std::string entry) { journal.push_back(std::move(entry)); }
    Journal& journal;
  };
  struct Movies : PlayerMovies, Recorder {
    using Recorder::Recorder;
    ScriptPlayer* createRootMovie(CorePlayer&) override;
    double frameInterval(const ScriptPlayer*) override;
    double frameRate(const ScriptPlayer*) override;
    void setFrameRate(ScriptPlayer*, double newRate, double intervalMs) override;
    int32_t movieVersion(const ScriptPlayer* movie) override;
    bool isVersion8OrLater(const ScriptPlayer* movie) override;
    const char* url(const ScriptPlayer* movie) override;
    MovieBytes bytes(const ScriptPlayer* movie) override;
    ScriptPlayer* nextLevel(const ScriptPlayer* movie) override;
    int32_t levelNumber(const ScriptPlayer* movie) override;
    SecurityContext* movieScriptContext(const ScriptPlayer* movie) override;
    bool asksOwnSecurityDomain(const ScriptPlayer* movie) override;
    ScriptPlayer* movieOfOwner(const void* owner) override;
    ScriptPlayerHandle* acquireHandle(ScriptPlayer* movie) override;
    ScriptPlayer* handleMovie(ScriptPlayerHandle* handle) override;
    void releaseHandle(ScriptPlayerHandle* handle) override;
    void unloadAllLevels(ScriptPlayer*) override;
    bool preloadMovie(CorePlayer&, const char* url, const uint8_t* bytes, size_t length) override;
    int32_t currentFrame(ListedScriptThread* timeline) override;
    void recomputeHandlerFlags(ListedScriptThread* timeline) override;
    bool loadInitReady(ListedScriptThread* timeline) override;
    void callLoadInit(ListedScriptThread* timeline) override;
    bool dispatchClipEvent(ListedScriptThread* timeline, uint32_t events) override;
    SecurityContext* scriptObjectContext(ListedScriptThread* timeline) override;

    // Levels and loads: made movies are named by their kind's number and
    // their place among the made ones ("new3#1").
    ScriptPlayer* newMovie(PlayerRequests&, LoaderKind kind) override;
    void destroyMovie(ScriptPlayer* movie) override;
    bool hasContent(const ScriptPlayer* movie) override;
    void resetContent(ScriptPlayer* movie) override;
    void setNextLevel(ScriptPlayer* movie, ScriptPlayer* next) override;
    void setLevelNumber(ScriptPlayer* movie, int32_t level) override;
    void attachToWindow(ScriptPlayer* movie, coreplayer::Window* window) override;
    void setMovieScriptContext(ScriptPlayer* movie, SecurityContext* context) override;
    void setStreamOrigin(ScriptPlayer* movie, bool loadedFromCache, int32_t streamTargetId) override;
    void setDataTarget(ScriptPlayer* movie, uintptr_t atom) override;
    uintptr_t dataTarget(const ScriptPlayer* movie) override;
    void setOwnerHandle(ScriptPlayer* movie, ScriptPlayerHandle* handle) override;
    void setLoaderWord(ScriptPlayer* movie, uintptr_t word) override;
    void deliverContent(ScriptPlayer* movie, const uint8_t* data, int32_t length) override;
    void contentDone(ScriptPlayer* movie) override;
    void streamDone(ScriptPlayer* movie, bool success, int32_t version) override;
    void openMovie(ScriptPlayer* movie, ScriptPlayer* requester) override;
    int32_t bytesTotal(const ScriptPlayer* movie) override;
    int32_t ownLength(const ScriptPlayer* movie) override;
    void setExpectedLength(ScriptPlayer* movie, int32_t n) override;
    void setBytesTotal(ScriptPlayer* movie, int32_t n) override;
    void setRequestFlags(ScriptPlayer* movie, uint32_t flags) override;
    void setSoundRecordWord(ScriptPlayer* movie, uintptr_t word) override;
    bool hasResponseHeaders(const ScriptPlayer* movie) override;
    void setResponseHeaders(ScriptPlayer* movie, const char* headers) override;
    int32_t timelineDepth(ScriptThread*) override;
    // The display objects of timelines, as a test records them.
    SObject* timelineObject(ScriptThread* timeline) override;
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
    DisplayList* createDisplayList(CorePlayer&) override;
    void release(DisplayList*) override;
    coreplayer::View* view(DisplayList*) override;
    StageView* stageView(DisplayList*) override;
    int32_t buttonFocusState(DisplayList*) override;
    void purgeCaches(DisplayList*) override;
    void updateStageLayout(DisplayList*, int32_t reason) override;
    bool viewTakesStageRect(DisplayList*) override { return takesStageRect; }
    bool takesStageRect = false;
    void recheckButtonStates(DisplayList*, SPOINT) override;
    void resetRootTransform(DisplayList*) override;
    void removeAllChildren(DisplayList*) override;
    void resetListState(DisplayList*) override;
    void clearListeners(DisplayList*) override;
    void bindStage(DisplayList*, ScriptPlayer*) override;
    void invalidateStage(DisplayList*) override;
    DisplayList main{nullptr};
    // The list the player makes its main one: main unless a test gives its own.
    DisplayList* made = &main;
    std::function<void()> onRemoveChildren;
    std::function<void()> onUpdateScreen;
    // The main list's view, while hasView: its updates are noted, then
    // suppressed (nothing is drawn).
    struct ScreenPlayer : coreplayer::ViewPlayer {
      explicit ScreenPlayer(Displays& displays) : displays(displays) {}
      uint32_t renderSuppressionCount() override;
      Displays& displays;
    };
    ScreenPlayer screenPlayer{*this};
    coreplayer::View screen{&screenPlayer, &main};
    bool hasView = false;
    int32_t focus = 0;
    StageView* stage = nullptr;  // the stage operations' view, if any
  };
  struct Intervals : PlayerIntervals, Recorder {
    using Recorder::Recorder;
    void release() override;
    void clearAll() override;
    void doShortIntervals() override;
    void doIntervals() override;
    double nextWakeup() override;
    bool clampsWakeups() override;
    void removeOwner(ScriptPlayer*) override;
    IntervalMgr* intervalManager() override;
    IntervalPlayer* intervalPlayer() override;
    std::function<void()> onIntervals;
    // A test's own manager and its clock, for script timers (none by default).
    IntervalMgr* manager = nullptr;
    IntervalPlayer* managerClock = nullptr;
    double wakeAt = 4294967295.0;
    bool clamp = false;
  };
  struct Sound : PlayerSoundMix, Recorder {
    using Recorder::Recorder;
    bool exists() override;
    bool outputOpen() override;
    void serviceChannels() override;
    void serviceBuffer() override;
    StreamSoundState streamState(ListedScriptThread* timeline) override;
    StreamPosition streamPosition(ListedScriptThread* timeline) override;
    void passFinishedChannels(PlayerSoundLists&) override;
    void resumeChannels() override;
    void stopPlayerSounds() override;
    void stopMovieSounds(ScriptPlayer*) override;
    bool present = false;
  };
  struct Media : PlayerMediaConnections, Recorder {
    using Recorder::Recorder;
    void serviceTransports() override;
    bool hasConnections() override;
    bool serviceConnections() override;
    void serviceLocalConnections() override;
    void serviceFileReferences() override;
    void serviceCallQueues() override;
    void closeAll() override;
    void closeNetConnections() override;
    void destroyLocalConnections() override;
    void resetConnectionIo() override;
    bool deliverCallData(uintptr_t target, const uint8_t* data, int32_t length) override;
    bool receiveCallResponse(uintptr_t target, URLStream&) override;
    void closeMovieConnections(ScriptPlayer*) override;
    void reportCallFailed(uintptr_t target, const char* description) override;
    void reportCallProhibited(uintptr_t target, const char* requester, const char* url) override;
    bool reportConnectionStatus(uintptr_t target, const char* level, const char* code) override;
    bool present = false;
    bool redraw = false;
  };
  struct Network : PlayerNetwork, Recorder {
    using Recorder::Recorder;
    bool hasSockets() override;
    void serviceSockets() override;
    void startPendingStreams() override;
    void processPendingUrlRequests(CorePlayer& player, bool discard) override;
    bool drainsQueue = false;  // the player's own drain runs behind the note
    void servicePolicyFiles() override;
    bool present = false;
  };
  struct Script : PlayerScriptCore, Recorder {
    using Recorder::Recorder;
    bool exists() override;
    bool hasSampler() override;
    void enterSampleFrame(const char* label) override;
    void leaveSampleFrame() override;
    void dispatchEnterFrame(DisplayList*) override;
    void executeQueuedScripts() override;
    // A destroyed node (kept in `forgotten`) and the background jobs'
    // service reach the real script core a test made, if any.
    void forgetNode(SObject* node) override;
    std::vector<SObject*> forgotten;
    void serviceBackgroundJobs() override;
    bool present = false;
    PlayerScriptCore* core = nullptr;
  };
  struct Classic : PlayerClassicNames, Recorder {
    using Recorder::Recorder;
    // Atoms are the texts' places in `texts` (times 8, tag 5); a timeline's
    // value is its movie's address with tag 3.
    NameAtom makeNameAtomForVersion(const char* text, int32_t) override;
    NameAtom wideName(const std::u16string& text) {
      auto found = std::find(texts.begin(), texts.end(), text);
      if (found == texts.end()) found = texts.insert(texts.end(), text);
      return NameAtom(found - texts.begin()) * 8 + 5;
    }
    const char16_t* nameText(NameAtom name) override;
    uintptr_t movieTimelineValue(ScriptPlayer* movie) override;
    void makeDefaultObject() override;
    int32_t actionContextVersion(ActionContext*) override;
    void beforeSweep() override;
    void moveDeferredActions() override;
    void runDeferredCalls() override;
    void flushSharedObjects() override;
    void deleteSharedObjects() override;
    void flushBoundTextFields() override;
    void setMovieVariable(ScriptPlayer* movie, NameAtom name, const char* text) override;
    ScriptPlayer* atomMovie(uintptr_t atom) override;
    std::vector<std::string> interned;
    std::deque<std::u16string> texts;
    int32_t contextVersion = 0;
  };
  struct Settings : PlayerSettings, Recorder {
    using Recorder::Recorder;
    void frameCheck() override;
  };
  struct Profiler : PlayerProfiler, Recorder {
    using Recorder::Recorder;
    bool frameProfilingOn() override;
    void writeRecord(int32_t kind, uint64_t) override;
    void debuggerHook() override;
    bool on = false;
  };
  struct Frames : TimelineFrames, Recorder {
    using Recorder::Recorder;
    void playFrame(const TimelineFrameStep&, ListedScriptThread* timeline) override;
  };
  struct Render : PlayerRender, Recorder {
    using Recorder::Recorder;
    void countBitmapCacheFrame() override;
    void purgeBitmapCache() override;
    void purgeGlyphCaches(int32_t, int32_t cutoff) override;
  };

  PlayerSeams seams(PlayerClock* clock) {
    PlayerSeams made{clock,   &movies,  &displays, &intervals, &sound,  &media, &network,
                     &script, &classic, &settings, &profiler,  &render, nullptr};
    made.windows = windows;
    made.digests = digests;
    made.timelineFrames = &frames;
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
  Frames frames;
  coreplayer::WindowPlatform* windows = nullptr;  // a test's window platform, set before the player is made
  PlayerDigests* digests = nullptr;               // a test's digests, set before the player is made
};

// Stands in for the platform player: the player is made with this object
// as its platform (the platform base made first), and the test reaches the
// members the platform player would set.
class TestPlayer : public PlayerPlatform, public CorePlayer {
 public:
  TestPlayer(ZVGlobals* globals, gc::GC* gc, const Seams& seams, Journal& journal, int* destroyed)
      : CorePlayer(*this, globals, gc, seams), m_journal(journal), m_destroyed(destroyed) {}
  ~TestPlayer() override;
  void handleFSCommand(const char* command, const char* argument) override;
  void requestTick() override;
  bool startPlatformTimer(int32_t, int32_t) override;
  void stopPlatformTimer() override;
  void navigateToUrl(const URLRequest& request) override;
  void setPlatformCursor(int32_t cursor) override;
  int32_t inputModeFlags(int32_t) override;
  // The input kinds the platform reports (this platform's by default) and
  // the cursor codes it was handed.
  int32_t inputKinds = kTouchInput | kGestureInput;
  std::vector<int32_t> platformCursors;
  void setContentSize(int32_t, int32_t) override;
  int32_t queryColorProfile(void** profile) override;
  // The test's maker of the file-reference manager (none: the player has none).
  std::function<player::FileReferenceService*(CorePlayer&)> fileReferenceManagers;
  player::FileReferenceService* makeFileReferenceManager() override;
  int32_t showSecurityPrompt(const char* text, const char* detail, bool flag) override;
  int32_t promptAnswer = 1;  // what the platform's security prompt answers
  int32_t showSettingsInterface(coreplayer::View*) override;
  void abortHook() override { m_journal.push_back("abortHook"); }
  // The platform's own shutdown marks the player before the core's runs.
  void platformShutdown() {
    m_state.shuttingDown = true;
    CorePlayer::shutdown();
  }

  using CorePlayer::m_callDepth;
  using CorePlayer::m_freeMemoryPending;
  using CorePlayer::m_lastMousePos;
  using CorePlayer::m_mouseButtonDown;
  using CorePlayer::m_mouseDisplayList;
  using CorePlayer::m_mouseState;
  using CorePlayer::m_pendingSettingsRequest;
  using CorePlayer::m_resetting;
  using CorePlayer::m_scriptRun;
  using CorePlayer::m_state;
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
  decltype(FrameClock::m_stageRect)& m_stageRect = m_frameClock.m_stageRect;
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
  void platformSetUp(ZVGlobals& globals) override;
  void platformTearDown(ZVGlobals&) override;
  CoreFileManager* createTemporaryFileManager() override;
  // The globals' file managers (the process one, the background worker's):
  // in memory unless a test hands the factory of real ones.
  CoreFileManager* createFileManager() override;
  void destroyFileManager(CoreFileManager* manager) override;
  platform::FileManagerFactory* files = nullptr;
  CorePlayer* constructPlayer(ZVGlobals&, gc::GC*, bool) override;
  // The glyph renderer the globals hold (none unless a test makes one).
  marigel::Marigel* makeMarigel(ZVGlobals&, int32_t movieVersion) override;
  std::function<marigel::Marigel*(int32_t)> makeGlyphRenderer;
};

class PlayerTest : public gc::test::GCTest {
 protected:
  PlayerTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override;
  void TearDown() override;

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
