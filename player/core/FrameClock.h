// FrameClock: the player's frame schedule and render timing. It owns the
// times the tick reads and writes (the tick time, the next frame's due
// time, the frames due, the streaming-sound lag ring, the hold count), the
// render pass with its running averages, the adaptive render rate,
// automatic quality and the quality names, the playback counters, and the
// frame-clock thread with its events.
//
// Invariants: only the frame-clock thread runs the thread's loop and it
// runs no player code: it reads the shared times (atomics), asks the
// platform for a tick through FrameClockPlatform::requestTick and waits on
// the two events. Everything else runs on the main thread inside a tick.
// No wait of the clock thread is longer than 100 ms, so a changed rate or a
// quit is seen within 100 ms. The clock reads the player only through the
// PlayerState it is given; the platform's operations it calls are the
// FrameClockPlatform's.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "platform/threads/PlatformCriticalSection.h"
#include "platform/threads/PlatformThread.h"
#include "player/core/PlayerClock.h"
#include "player/core/PlayerMovies.h"
#include "player/core/PlayerSoundMix.h"
#include "player/core/PlayerDisplayLists.h"
#include "player/core/PlayerIntervals.h"
#include "player/core/PlayerMediaConnections.h"
#include "player/core/PlayerScriptCore.h"
#include "player/core/PlayerProfiler.h"
#include "player/core/PlayerState.h"
#include "render/geometry/Geometry.h"

namespace gc {
class GC;
}

namespace player {

class PlayerDebugger;
class ZVGlobals;
struct PlaybackStatistics;
namespace test {
class TestPlayer;
}

// An eight-sample running average of millisecond durations. The first
// sample fills every slot, so one sample is already the average; samples
// above 30000 ms (a stall, a stop in a debugger, or a negative difference
// taken unsigned) are left out.
struct RunningAverage {
  static constexpr uint32_t kMaxSample = 30000;

  void add(uint32_t sample);
  uint32_t average() const { return sum >> 3; }

  uint32_t sum = 0;
  int32_t qt = 8;  // next slot to overwrite; 8: no sample yet
  uint32_t q[8] = {};
};

// The platform's side of the frame clock: the tick it posts to its main
// loop, the notices of the clock thread, and the platform timer that stands
// in where the platform runs no clock thread. The platform player
// implements it; the base answers are a platform with a clock thread.
class FrameClockPlatform {
 public:
  virtual ~FrameClockPlatform() = default;
  virtual void requestTick() = 0;
  virtual void clockThreadStarted(double) {}
  virtual int32_t beforeClockWait(double) { return 1; }
  virtual void clockThreadExiting() {}
  virtual bool clockThreadSupported() { return true; }
  virtual bool mediaNeedsService() { return true; }
  // True when the platform timer runs.
  virtual bool startPlatformTimer(int32_t intervalMs, int32_t) = 0;
  virtual void stopPlatformTimer() = 0;
};

// The services the frame clock calls, the player's seams.
struct FrameClockSeams {
  PlayerClock& clock;
  PlayerMovies& movies;
  PlayerDisplayLists& displays;
  PlayerIntervals& intervals;
  PlayerMediaConnections& media;
  PlayerScriptCore& scriptCore;
  PlayerProfiler& profiler;
};

class FrameClock {
 public:
  static constexpr double kNever = 4294967295.0;
  // The wait for the frame-clock thread at shutdown.
  static constexpr uint32_t kClockThreadStopMilliseconds = 2000;

  FrameClock(const FrameClockSeams& seams, PlayerState& state, FrameClockPlatform& platform,
             ZVGlobals* globals, gc::GC* gc, PlayerDebugger& debugger);
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;

  // The time of the player's clock.
  int32_t milliseconds() const { return m_clock.milliseconds(); }
  uint64_t microseconds() const { return m_clock.microseconds(); }
  // The clock seam itself, for the parts that keep it.
  PlayerClock& timeSource() { return m_clock; }
  // The root movie's frame interval in milliseconds.
  double frameInterval() const { return m_movies.frameInterval(m_state.rootMovie); }
  // The root movie's frame rate. Setting it stops the frame timing,
  // replaces the root movie's rate and interval (ms) and starts it again.
  double rootFrameRate() const { return m_movies.frameRate(m_state.rootMovie); }
  void setRootFrameRate(double rate, double intervalMs);

  // Render timing, the adaptive render rate and automatic quality.
  void renderAndTime();
  void adaptFrameRate();
  void adjustAutoQuality();
  // Looks the name up without regard to case; an unknown name changes nothing.
  void setQualityByName(const char* name);
  const char* qualityName() const;
  int32_t quality() const { return m_quality; }
  bool autoQuality() const { return m_autoQuality; }
  bool bestQuality() const { return m_bestQuality; }
  // The classic quality property: a changed level or best flag lays the
  // list's stage out again; automatic quality ends either way.
  void setClassicQuality(int32_t quality, bool best, DisplayList* list);
  void setStageRect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
  void clearStageRect() { m_stageRect = SRECT{0, 0, 0, 0}; }
  // The frames are profiled (and the current context is not privileged).
  bool profilesFrames() const;

  // The frame clock. computeNextWakeup runs at the end of a tick; the wake
  // requests let other parts of the player get a tick before the next frame.
  void computeNextWakeup();
  void requestWakeAt(double time);
  void requestWakeNow();
  // Starts the clock thread's timing (or the platform timer) and sets the
  // state's playing flag to the outcome; false at once before the root
  // movie has started.
  bool start();
  void stop();
  // Holds nest: the first suspends the script core and stops the clock, the
  // last starts both again.
  void hold();
  void release();
  bool held() const { return m_holdCount > 0; }
  // The playback starts now: the schedule and the adaptive rate restart.
  void restartSchedule();
  // The playback counters, and their reset.
  void fillStatistics(PlaybackStatistics& statistics) const;
  void clearCounters();

  // The tick's schedule. beginFrameCheck starts the check of a tick at now
  // (one frame due unless paused); a sound-synchronised timeline sets the
  // frames due from its sound's position; scheduleDueFrames moves the due
  // time on by the frames due and counts them; takeDueFrame counts one down.
  void beginFrameCheck(int32_t now, bool paused);
  int32_t tickTime() const { return m_tickTime; }
  double nextFrameTime() const { return m_nextFrameTime; }
  bool frameDue() const { return m_tickTime >= std::lrint(m_nextFrameTime); }
  void setFramesDue(int32_t frames) { m_framesDue = frames; }
  int32_t framesDue() const { return m_framesDue; }
  // Applies the lag of a sound-synchronised tick to the frames due.
  void correctStreamLag(double interval, const StreamSoundState& sound);
  void setSoundSyncTimeline(ListedScriptThread* timeline) { m_soundSyncTimeline = timeline; }
  ListedScriptThread* soundSyncTimeline() const { return m_soundSyncTimeline; }
  // The clock wakes when the sound reaches the next frame (clock thread only).
  void wakeForSound(int32_t delayMs);
  void scheduleDueFrames();
  // The frames due counted as played (all but one as dropped).
  void countDueFrames();
  bool takeDueFrame();

  // The clock thread: made by the player's construction, ended within
  // 2000 ms (later calls do nothing). A thread that does not stop in time
  // keeps its record and events. tickDone ends a tick of the clock thread.
  // The clock thread calls the platform's operations once the clock has
  // started, so a platform ends it before its own part is gone.
  void createThread();
  void endThread();
  bool threadMode() const { return m_clockThreadMode; }
  void tickDone();
  // Held while the intervals or the media connections are looked at from
  // the clock's wake-up computation.
  platform::PlatformCriticalSection& mediaLock() { return m_mediaLock; }

 private:
  friend class test::TestPlayer;

  static void threadEntry(void* clock);
  void runThread();
  void updatePerformanceCounters();
  void updateStageLayouts();

  PlayerClock& m_clock;
  PlayerMovies& m_movies;
  PlayerDisplayLists& m_displays;
  PlayerIntervals& m_intervals;
  PlayerMediaConnections& m_media;
  PlayerScriptCore& m_scriptCore;
  PlayerProfiler& m_profiler;
  PlayerState& m_state;
  FrameClockPlatform& m_platform;
  ZVGlobals* m_glob;
  gc::GC* m_gc;
  PlayerDebugger& m_debugger;

  // The frame schedule and the streaming-sound lag ring.
  int32_t m_streamLag[5] = {};
  int32_t m_streamLagIndex = 0;
  int32_t m_holdCount = 0;
  // Read by the frame-clock thread while the tick writes them.
  std::atomic<double> m_nextFrameTime{0.0};
  std::atomic<int32_t> m_tickTime{0};
  int32_t m_framesDue = 0;
  int32_t m_frameStartTime = 0;
  int32_t m_framesPlayed = 0;
  int32_t m_droppedFrames = 0;
  ListedScriptThread* m_soundSyncTimeline = nullptr;

  // Render timing, the adaptive rate and the quality.
  RunningAverage m_frameTimeAverage;
  RunningAverage m_scriptTimeAverage;
  RunningAverage m_renderTimeAverage;
  int32_t m_renderStartTime = 0;
  int32_t m_lastRenderTime = 0;
  int32_t m_minRenderInterval = 0;
  int16_t m_adaptStep = 8;
  int32_t m_nextAdaptTime = 0;
  int32_t m_quality = 1;  // 0 LOW, 1 MEDIUM, 2 HIGH
  bool m_bestQuality = false;
  bool m_autoQuality = false;
  int32_t m_qualityAge = 1000;
  int32_t m_lateFrames = 0;
  int32_t m_earlyFrames = 0;
  int32_t m_qualitySamples = 0;
  SRECT m_stageRect{0, 0, 0, 0};
  // Kept while diagnostic category 0 is enabled.
  bool m_perfStarted = false;
  int32_t m_perfStartTime = 0;
  int32_t m_totalRenderTime = 0;
  int32_t m_totalScriptTime = 0;
  uint32_t m_peakHeapBytes = 0;
  uint32_t m_peakSystemMemory = 0;
  int32_t m_lastPerfSample = 0;

  // The clock thread and its events, and the times it shares with the tick
  // (atomics: the clock thread reads them without a lock).
  std::atomic<double> m_wakeTime{0.0};
  std::atomic<double> m_tickDoneTime{0.0};
  std::atomic<double> m_tickRequestTime{0.0};
  std::atomic<int32_t> m_frameIntervalMs{0};
  platform::PlatformThread* m_clockThread = nullptr;
  platform::PlatformEvent* m_wakeEvent = nullptr;
  platform::PlatformEvent* m_tickDoneEvent = nullptr;
  std::atomic<bool> m_clockThreadQuit{false};
  std::atomic<bool> m_clockThreadMode{false};
  bool m_mediaNeedsService = true;
  platform::PlatformCriticalSection m_mediaLock;
  double m_wakeRequest = -1.0;
};

}  // namespace player
