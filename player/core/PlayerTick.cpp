// The tick: playTick enters the core, canPlayNow gates, checkFrameDue runs
// the between-frame services in their fixed order and decides whether a
// frame is due, playFrames steps the due frames and the after-frame work.
//
// Times are the clock's integer milliseconds; the due time is a double that
// lrint turns into an integer before every comparison with the tick time,
// and 4294967295.0 stands for never. Divisions truncate toward zero.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/Check.h"
#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "gc/heap/HeapEntry.h"
#include "player/core/CorePlayer.h"
#include "player/core/SampleFrame.h"
#include "player/movie/MovieDrawHost.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/util/SavedFlag.h"

using namespace player;

namespace {

// Keeps other drains off the message queue while the tick runs.
class QueueSuspension {
 public:
  // A null queue is allowed: both ends of the scope then do nothing. Copying is deleted because a
  // copy would resume the queue a second time.
  explicit QueueSuspension(ASyncManager* queue) : m_queue(queue) {
    if (m_queue) m_queue->suspend();
  }
  ~QueueSuspension() {
    if (m_queue) m_queue->resume();
  }
  QueueSuspension(const QueueSuspension&) = delete;
  QueueSuspension& operator=(const QueueSuspension&) = delete;

 private:
  ASyncManager* m_queue;
};

// A streaming sound that runs by itself: its channel started and neither
// stopped nor held, and its movie not a streaming sound load.
bool soundRuns(const StreamSoundState& sound) {
  // A held sound still counts as running here. checkFrameDue tests that flag itself, and
  // stepTimelines looks at the ended flag separately.
  return sound.hasChannel && sound.started && !sound.stopped && !sound.streamingSoundLoad;
}

}  // namespace

// One tick: gate, services, due frames, then rendering. An untimed tick does not wait for the
// clock, but a quit request, busy profiler actions or a streaming sound can still keep it from
// playing a frame.
void CorePlayer::playTick(bool timed) {
  // This test comes before the heap entry and the collector scope, and nothing of the player is
  // touched after the destroy call.
  if (m_runControl.isMemoryAborted()) {
    m_runControl.destroyAfterMemoryAbort();
    return;
  }
  // Ticks must not nest. broadcastClipEvent with refresh can also start one, so code that runs
  // inside a tick must not ask it for a refresh.
  PLUMO_CHECK(!m_inTick);
  gc::heapEnter([&] {
    gc::GCScope scope(m_gc);
    QueueSuspension suspension(m_glob->messageQueue());
    {
      // The flag covers only this inner block. tickDone runs after it, but still inside the
      // collector scope and with the queue suspended.
      SavedFlag inTick(m_inTick, true);
      if (canPlayNow()) {
        if (checkFrameDue(timed) && playFrames()) {
          m_frameClock.renderAndTime();
          m_frameClock.adjustAutoQuality();
        }
      } else if (!m_state.paused) {
        checkFrameDue(timed);  // the services run while no frame can play
      }
    }
    m_frameClock.tickDone();
  });
}

bool CorePlayer::canPlayNow() {
  { SampleFrame mark(m_scriptCore, "[enter-frame]"); }
  if (m_state.paused || m_frameClock.held() || !m_state.rootStarted || m_callDepth != 0) return false;
  // The purge waits for a tick that may play, so the request stays pending through a pause or a
  // running call. The flag is cleared before the pressure check, so a request raised by that check
  // would survive.
  if (m_freeMemoryPending) {
    if (m_state.displayList) m_displays.purgeCaches(m_state.displayList);
    m_render.purgeBitmapCache();
    m_freeMemoryPending = false;
    m_glob->checkMemoryPressure();
  }
  return true;
}

// Returns whether playFrames should run. The order matters: messages and prompts come first and
// the clock is read after them, so the time they took counts in the decision.
bool CorePlayer::checkFrameDue(bool timed) {
  if (checkQuitRequest()) return false;
  DebuggerCheckpointScope checkpoint(this);
  if (m_network.hasSockets()) m_network.serviceSockets();
  const double interval = m_frameClock.frameInterval();
  if (!m_frameClock.held()) {
    if (ASyncManager* queue = m_glob->messageQueue()) {
      if (m_awaitsWorkers) queue->awaitHandOvers();
      // The drain gets about a third of the frame interval, truncated: an interval of 40 gives 13.
      queue->processMessages(static_cast<int32_t>(interval * 0.33),
                             m_awaitsWorkers ? PostsDuringDrain::HeldBack : PostsDuringDrain::Delivered);
      queue->reapClosedTargets(this);
    }
  }
  if (m_glob->platformReady) {
    if (m_pendingSettingsRequest) {
      // Cleared before the call, so a request made while the interface is being shown is kept for
      // a later tick.
      m_pendingSettingsRequest = false;
      m_platform.showSettingsInterface(m_state.displayList ? m_displays.view(m_state.displayList) : nullptr);
    }
    if (m_pendingSecurityPrompt) {
      m_pendingSecurityPrompt = false;
      // An answer of 2 asks for the local security settings of the path.
      if (m_platform.showSecurityPrompt(m_promptText, m_promptDetail, m_promptFlag) == 2) {
        m_securityContexts.openLocalSecuritySettings(m_promptText);
      }
      // The player owns both texts. They are freed only after the settings call has used the path,
      // and nulled because the destructor frees them again.
      free(m_promptText);
      free(m_promptDetail);
      m_promptText = m_promptDetail = nullptr;
      m_promptFlag = false;
    }
    if (m_profiler.actionsBusy()) return false;
  }
  if (m_frameClock.profilesFrames()) m_profiler.writeRecord(39, m_clock.microseconds());

  m_pointer.expireLastClick();
  const int32_t now = m_clock.milliseconds();
  m_frameClock.beginFrameCheck(now, m_state.paused);

  m_settings.frameCheck();
  m_media.serviceTransports();
  if (m_media.hasConnections()) {
    bool redraw;
    {
      SampleFrame tincan(m_scriptCore, "[tincan]");
      redraw = m_media.serviceConnections();
    }
    // No frame renders soon: the windows show the change now.
    if (redraw && timed && !m_frameClock.frameDue()) {
      forEachDisplayList([&](DisplayList* list) { m_renderSettings.updateScreen(list); });
    }
  }
  m_media.serviceLocalConnections();
  m_media.serviceFileReferences();

  if (m_soundMix.exists() && !m_state.paused && m_soundMix.outputOpen()) {
    m_soundMix.serviceChannels();
    m_soundMix.serviceBuffer();
    ScriptThreadListIterator it(&m_soundLists.streamTimelines());
    while (ListedScriptThread* timeline = it.next()) {
      StreamSoundState sound = m_soundMix.streamState(timeline);
      // Sounds that cannot set the pace are passed over. The first one that can decides the result
      // alone, since both paths below return.
      if (!soundRuns(sound) || sound.held || sound.samplesPerFrame == 0) continue;
      StreamPosition position = m_soundMix.streamPosition(timeline);
      // With the sound at frame 12 and the timeline on 10, two frames are due. With both on 10
      // none is, and the tick ends without playing, even an untimed one.
      m_frameClock.setFramesDue(position.frame - m_movies.currentFrame(timeline));
      if (m_displayProperties.effectiveMovieVersion() > 5) m_frameClock.correctStreamLag(interval, sound);
      m_frameClock.setSoundSyncTimeline(timeline);
      if (m_frameClock.framesDue() > 0) return true;
      // The clock wakes when the sound reaches the next frame.
      m_frameClock.wakeForSound(position.delayMs);
      return false;
    }
  }

  // No streaming sound sets the pace, so the clock decides. Without a due frame, short intervals
  // and sound completions run here; otherwise playFrames serves intervals and completions itself.
  if (!timed || m_frameClock.frameDue()) return true;
  m_intervals.doShortIntervals();
  deliverSoundCompletions();
  if (m_frameClock.profilesFrames()) m_profiler.writeRecord(40, m_clock.microseconds());
  return false;
}

bool CorePlayer::playFrames() {
  m_frameClock.scheduleDueFrames();
  m_render.countBitmapCacheFrame();
  const int32_t tickTime = m_frameClock.tickTime();
  // The lower bound keeps the cutoff from going negative early on: tick time 45000 gives 15000,
  // while 12000 gives 0.
  m_render.purgeGlyphCaches(tickTime, std::max(tickTime - 30000, 0));
  if (m_glob->marigelExists()) m_glob->getMarigel(m_displayProperties.rootMovieVersion())->evictStale();
  m_frameClock.countDueFrames();

  // Several due frames each run the whole sequence, while the after-frame work and the rendering
  // happen once per tick.
  while (m_frameClock.takeDueFrame()) {
    stepTimelines();
    if (m_scriptRun.handlerFlagsStale()) {
      // Cleared before the pass, so flags that go stale during it are recomputed on the next
      // frame.
      m_scriptRun.setHandlerFlagsStale(false);
      NewScriptThreadListIterator it(&m_timelines);
      while (ListedScriptThread* timeline = it.next()) m_movies.recomputeHandlerFlags(timeline);
    }
    if (m_scriptCore.exists()) {
      forEachDisplayList([&](DisplayList* list) { m_scriptCore.dispatchEnterFrame(list); });
    }
    frameHook();
    m_intervals.doIntervals();
    deliverSoundCompletions();
    m_classic.moveDeferredActions();
    m_classic.runDeferredCalls();
    auto profileStep = [&](int32_t kind) {
      if (m_frameClock.profilesFrames() && !m_scriptRun.buildingGlobals())
        m_profiler.writeRecord(kind, m_clock.microseconds());
    };
    profileStep(41);
    // Queued scripts run before the load inits, so a load init called in this frame finds them
    // already executed.
    if (m_scriptCore.exists()) m_scriptCore.executeQueuedScripts();
    callLoadInits();
    profileStep(42);
  }
  afterFrames();
  recheckMouse();
  return true;
}

void CorePlayer::stepTimelines() {
  NewScriptThreadListIterator it(&m_timelines);
  while (ListedScriptThread* timeline = it.next()) {
    // The timeline that paces the clock is always stepped, because its due frames were already
    // counted from its own sound.
    if (timeline != m_frameClock.soundSyncTimeline()) {
      // A timeline never runs ahead of its own streaming sound.
      StreamSoundState sound = m_soundMix.streamState(timeline);
      if (soundRuns(sound)) {
        if (sound.samplesPerFrame == 0) continue;
        // With the sound at frame 7, a timeline on 8 waits and one on 7 plays. Once the sound has
        // ended it no longer holds the timeline back.
        if (!sound.ended && m_soundMix.streamPosition(timeline).frame < m_movies.currentFrame(timeline))
          continue;
      }
    }
    m_timelineFrames.playFrame({m_movies, m_scriptCore, m_requests}, timeline);
  }
}

bool CorePlayer::inputRefusedTo(player::SecurityContext* context) const {
  // While input is restricted, a missing context is refused just like an unprivileged one.
  return m_inputRestricted && (!context || !context->isPrivileged());
}

void CorePlayer::broadcastClipEvent(uint32_t events, bool refresh) {
  // Mouse move, down, up, key down and key up.
  constexpr uint32_t kInputEvents = 0x8 | 0x10 | 0x20 | 0x40 | 0x80;
  bool work = false;
  NewScriptThreadListIterator it(&m_timelines);
  while (ListedScriptThread* timeline = it.next()) {
    // The mask starts afresh for each timeline, so one refusal does not affect the next. If only
    // input events were asked for, nothing is left and the dispatch is skipped.
    uint32_t sent = events;
    if (m_inputRestricted && inputRefusedTo(m_movies.scriptObjectContext(timeline))) sent &= ~kInputEvents;
    if (sent && m_movies.dispatchClipEvent(timeline, sent)) work = true;
  }
  if (!refresh || !work) return;
  m_profiler.debuggerHook();
  playTick(true);
  // If the tick has already cleared the pending refresh there is nothing to do; otherwise the
  // screens are updated here.
  if (!m_viewRefreshPending) return;
  forEachDisplayList([&](player::DisplayList* list) { m_renderSettings.updateScreen(list); });
  m_viewRefreshPending = false;
}

void CorePlayer::callLoadInits() {
  ScriptThreadList& loadInits = m_requests.loadInitList();
  ScriptThreadListIterator it(&loadInits);
  while (ListedScriptThread* timeline = it.next()) {
    if (!m_movies.loadInitReady(timeline)) continue;
    // Removed before the call, so a handler that gets back here cannot run it twice. Timelines
    // that are not ready stay listed for a later frame.
    loadInits.remove(timeline);
    m_movies.callLoadInit(timeline);
  }
}

void CorePlayer::afterFrames() {
  if (m_scriptCore.exists()) m_scriptCore.serviceBackgroundJobs();
  m_classic.flushSharedObjects();
  m_media.serviceCallQueues();
  m_requests.startPendingStreams(false);
  m_network.startPendingStreams();
  // The false marks the ordinary pass; shutdown makes the same call with true.
  m_network.processPendingUrlRequests(*this, false);
  m_network.servicePolicyFiles();
  m_policyFileManager.process();
  m_classic.flushBoundTextFields();
}

// Objects that moved under a still pointer get their over and out events.
void CorePlayer::recheckMouse() {
  forEachDisplayList([&](DisplayList* list) {
    if (!m_displays.view(list) || m_displays.windowSkips(list)) return;
    // Each return leaves only this list's pass, and the loop goes on with the next. With the mouse
    // button down or a button holding state, nothing is rechecked.
    if (m_displays.buttonFocusState(list) != 0 || m_mouseButtonDown || m_mouseState != 1) return;
    if (list != m_mouseDisplayList) return;
    // The button states are brought up to date before the event goes out, both from the same last
    // known position.
    m_displays.recheckButtonStates(list, m_lastMousePos);
    m_pointer.dispatchMouseEvent(list, MouseEventKind::kRecheck, m_lastMousePos.x, m_lastMousePos.y, 0,
                                 nullptr);
  });
}
