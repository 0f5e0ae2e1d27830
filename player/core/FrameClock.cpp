// The frame clock (see FrameClock.h): the render pass with its running
// averages, the adaptive render rate, automatic quality and the quality
// names, the tick's frame schedule, the wake-up computation and the
// frame-clock thread.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "player/core/FrameClock.h"
#include "player/core/View.h"

#include "player/core/Capabilities.h"
#include "player/core/PlayerDebugger.h"
#include "player/security/SecurityContext.h"
#include "player/runtime/ZVGlobals.h"

namespace player {

namespace {

// The longest wait of the clock thread, in milliseconds.
constexpr double kLongestClockWait = 100.0;
// One frame at 60 frames per second: the nearest a wake-up is set.
constexpr double kShortestWake = 16.6666;

// The quality names: bits 0-1 the level, bit 3 automatic, bit 4 best. No
// name gives level 2.
struct QualityName {
  const char* name;
  uint8_t flags;
};
constexpr QualityName kQualityNames[] = {
    {"LOW", 0x00},        {"MEDIUM", 0x01},   {"HIGH", 0x01}, {"AUTOLOW", 0x08},
    {"AUTOMEDIUM", 0x09}, {"AUTOHIGH", 0x09}, {"BEST", 0x01},
};

// The process's resident size in bytes (0 when /proc cannot tell).
uint32_t residentBytes() {
  FILE* file = fopen("/proc/self/statm", "r");
  if (!file) return 0;
  unsigned long size = 0, resident = 0;
  const bool read = fscanf(file, "%lu %lu", &size, &resident) == 2;
  fclose(file);
  return read ? static_cast<uint32_t>(resident * static_cast<unsigned long>(sysconf(_SC_PAGESIZE))) : 0;
}

}  // namespace

FrameClock::FrameClock(const FrameClockSeams& seams, PlayerState& state, FrameClockPlatform& platform,
                       ZVGlobals* globals, gc::GC* gc, PlayerDebugger& debugger)
    : m_clock(seams.clock),
      m_movies(seams.movies),
      m_displays(seams.displays),
      m_intervals(seams.intervals),
      m_media(seams.media),
      m_scriptCore(seams.scriptCore),
      m_profiler(seams.profiler),
      m_state(state),
      m_platform(platform),
      m_glob(globals),
      m_gc(gc),
      m_debugger(debugger) {}

void RunningAverage::add(uint32_t sample) {
  if (sample > kMaxSample) return;
  if (qt == 8) {
    for (uint32_t& slot : q) slot = sample;
    sum += 8 * sample;
    qt = 0;
    return;
  }
  sum = sum - q[qt] + sample;
  q[qt] = sample;
  qt = (qt + 1) & 7;
}

void FrameClock::renderAndTime() {
  const int32_t t0 = m_clock.milliseconds();
  m_renderStartTime = t0;
  if (t0 - m_lastRenderTime < m_minRenderInterval) {
    ++m_droppedFrames;
  } else {
    m_lastRenderTime = t0;
    m_state.forEachDisplayList([&](DisplayList* list) {
      coreplayer::View* view = m_displays.view(list);
      if (view && !m_displays.windowSkips(list)) view->updateScreen();
    });
    m_renderTimeAverage.add(static_cast<uint32_t>(m_clock.milliseconds() - t0));
  }
  m_scriptTimeAverage.add(static_cast<uint32_t>(t0 - m_tickTime));
  if (m_glob->diagnosticCategoryEnabled(kPlayerStats)) updatePerformanceCounters();
}

void FrameClock::updatePerformanceCounters() {
  const int32_t now = m_clock.milliseconds();
  if (!m_perfStarted) {
    m_perfStarted = true;
    m_perfStartTime = now;
  }
  m_totalRenderTime += now - m_renderStartTime;
  m_totalScriptTime += m_renderStartTime - m_tickTime;
  if (static_cast<uint32_t>(m_tickTime - m_lastPerfSample) > 1000u) {
    if (gc::GCHeap* heap = m_gc->heap()) {
      m_peakHeapBytes = std::max(m_peakHeapBytes, heap->committedPages() * 4096u);
    }
    m_peakSystemMemory = std::max(m_peakSystemMemory, residentBytes());
    m_lastPerfSample = m_tickTime;
  }
}

void FrameClock::adaptFrameRate() {
  const OemConfig& config = m_glob->config;
  if (!config.adaptRateEnable) {
    m_minRenderInterval = 0;
    return;
  }
  m_frameTimeAverage.add(static_cast<uint32_t>(m_tickTime - m_frameStartTime));
  if (m_framesDue > 1) {
    m_adaptStep = 8;
    m_minRenderInterval = 0;
    return;
  }
  if (m_tickTime <= m_nextAdaptTime) return;
  m_nextAdaptTime = m_tickTime + 500;
  const int64_t frameTime = m_frameTimeAverage.average();
  const int64_t target = std::max<int64_t>(std::lrint(frameInterval()), config.adaptRateMax);
  // Adaptation starts only once frames take longer than the trigger.
  if (m_minRenderInterval == 0 && frameTime <= config.adaptRateTrigger) return;
  const int64_t render = m_renderTimeAverage.average();
  int64_t script = m_scriptTimeAverage.average();
  if (script == 0) script = 1;
  // The modelled time of 8 frames with n renders.
  auto total = [&](int64_t n) { return 8 * script + n * render; };
  int64_t n = 8;
  while (total(n) / n < config.adaptRateMinRender) {
    if (n - 1 <= 0 || total(n - 1) / 8 < target) break;
    --n;
  }
  // The rate goes up freely but down only when the measured frame time
  // exceeds the modelled one by more than a third.
  const int64_t measured = 8 * frameTime;
  if (n < 8 && measured - total(n) > measured / 4) {
    m_minRenderInterval = static_cast<int32_t>(total(n) / n);
  } else if (n > m_adaptStep) {
    m_minRenderInterval = n == 8 ? 0 : static_cast<int32_t>(total(n) / n);
  }
  m_adaptStep = static_cast<int16_t>(n);
}

void FrameClock::adjustAutoQuality() {
  if (m_autoQuality) {
    const int32_t elapsed = m_clock.milliseconds() - m_tickTime;
    const double interval = frameInterval();
    if (static_cast<double>(elapsed) > interval) {
      ++m_lateFrames;
    } else if (elapsed < std::lrint(interval * 0.25)) {
      ++m_earlyFrames;
    }
    ++m_qualitySamples;
    // Automatic quality only ever raises the level to 1; at level 1 the
    // "change" still restarts the age and updates the layouts.
    if (m_qualitySamples > 4 && m_qualityAge > 10 && 3 * m_earlyFrames > m_qualitySamples) {
      m_quality = 1;
      m_qualityAge = 0;
      updateStageLayouts();
    }
    ++m_qualityAge;
  }
  m_debugger.onQualityChange();
  if (profilesFrames()) m_profiler.writeRecord(40, m_clock.microseconds());
}

void FrameClock::setClassicQuality(int32_t quality, bool best, DisplayList* list) {
  if (quality != m_quality || best != m_bestQuality) {
    m_quality = quality;
    m_bestQuality = best;
    if (list) m_displays.updateStageLayout(list, PlayerDisplayLists::kLayoutSettingChanged);
  }
  m_autoQuality = false;
}

void FrameClock::updateStageLayouts() {
  m_state.forEachDisplayList([&](DisplayList* list) {
    m_displays.updateStageLayout(list, PlayerDisplayLists::kLayoutSettingChanged);
  });
}

void FrameClock::setQualityByName(const char* name) {
  if (!name) return;
  for (const QualityName& row : kQualityNames) {
    if (strcasecmp(row.name, name) != 0) continue;
    m_quality = row.flags & 3;
    m_autoQuality = (row.flags & 0x08) != 0;
    m_bestQuality = (row.flags & 0x10) != 0;
    if (m_state.displayList) m_displays.updateStageLayout(m_state.displayList, 2);
    return;
  }
}

const char* FrameClock::qualityName() const {
  switch (m_quality) {
    case 0:
      return "LOW";
    case 1:
      return "MEDIUM";
    case 2:
      return m_bestQuality ? "BEST" : "HIGH";
    default:
      return nullptr;
  }
}

void FrameClock::setStageRect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  const SRECT before = m_stageRect;
  m_stageRect = {xmin, xmax, ymin, ymax};
  if (!m_state.displayList || !m_displays.viewTakesStageRect(m_state.displayList)) return;
  constexpr int32_t kLargestStage = 2880;
  if (xmax - xmin >= kLargestStage) m_stageRect.xmax = xmin + kLargestStage;
  if (ymax - ymin >= kLargestStage) m_stageRect.ymax = ymin + kLargestStage;
  if (before.xmin != xmin || before.xmax != xmax || before.ymin != ymin || before.ymax != ymax) {
    m_displays.updateStageLayout(m_state.displayList, 2);
  }
}

bool FrameClock::profilesFrames() const {
  return m_profiler.frameProfilingOn() &&
         (!m_state.currentContext || !m_state.currentContext->isPrivileged());
}

void FrameClock::restartSchedule() {
  const int32_t now = m_clock.milliseconds();
  m_nextFrameTime = double(now);
  m_frameStartTime = now;
  m_adaptStep = 8;
  m_minRenderInterval = 0;
  m_nextAdaptTime = now + 500;
}

void FrameClock::fillStatistics(PlaybackStatistics& s) const {
  s.elapsedMs = m_perfStarted ? m_clock.milliseconds() - m_perfStartTime : 0;
  s.frames = m_framesPlayed;
  s.skips = m_droppedFrames;
  s.peakHeapBytes = m_peakHeapBytes;
  s.peakPrivateBytes = m_peakSystemMemory;
  s.scriptTime = m_totalScriptTime;
  s.renderTime = m_totalRenderTime;
}

void FrameClock::clearCounters() {
  m_perfStarted = false;
  m_perfStartTime = 0;
  m_framesPlayed = 0;
  m_droppedFrames = 0;
  m_peakHeapBytes = 0;
  m_peakSystemMemory = 0;
  m_totalScriptTime = 0;
  m_totalRenderTime = 0;
}

void FrameClock::beginFrameCheck(int32_t now, bool paused) {
  m_soundSyncTimeline = nullptr;
  m_framesDue = paused ? 0 : 1;
  m_tickTime = now;
}

void FrameClock::wakeForSound(int32_t delayMs) {
  if (m_clockThreadMode) m_nextFrameTime = static_cast<double>(m_tickTime) + delayMs;
}

void FrameClock::correctStreamLag(double interval, const StreamSoundState& sound) {
  const int64_t lag = int64_t(m_tickTime) - std::lrint(m_nextFrameTime);
  m_streamLag[m_streamLagIndex] = static_cast<int32_t>(lag);
  m_streamLagIndex = (m_streamLagIndex + 1) % 5;
  int32_t largest = 0;
  int64_t sum = 0;
  for (int32_t entry : m_streamLag) {
    largest = std::max(largest, entry);
    sum += entry;
  }
  // The largest lag is left out of the average.
  const int64_t average = (sum - largest) / 4;
  if (average >= 11 && average <= 999) {
    const int32_t rateShift = 3 - (sound.rateCode & 3);
    const int64_t blockMs = (int64_t(sound.blockSamples) << rateShift) * 10 / 441;
    if (blockMs != 0) {
      const int64_t ahead = int64_t(static_cast<int32_t>(interval)) + std::lrint(interval * 0.5) + average;
      m_framesDue += static_cast<int32_t>(ahead / blockMs);
    }
  } else if (largest != 0) {
    for (int32_t& entry : m_streamLag) entry = 0;
  }
}

void FrameClock::scheduleDueFrames() {
  adaptFrameRate();
  m_frameStartTime = m_tickTime;
  const double interval = frameInterval();
  m_nextFrameTime += m_framesDue * interval;
  // A stall of more than two frames, or a schedule more than two frames
  // ahead after a change of rate, restarts the schedule from now.
  const double tick = static_cast<double>(m_tickTime);
  if (tick > m_nextFrameTime + 2 * interval || tick < m_nextFrameTime - 2 * interval) m_nextFrameTime = tick;
}

void FrameClock::countDueFrames() {
  if (m_framesDue > 1) m_droppedFrames += m_framesDue - 1;
  m_framesPlayed += m_framesDue;
}

bool FrameClock::takeDueFrame() {
  if (m_framesDue <= 0) return false;
  --m_framesDue;
  return true;
}

void FrameClock::tickDone() {
  if (!m_clockThreadMode) return;
  computeNextWakeup();
  m_tickDoneTime = static_cast<double>(m_clock.milliseconds());
  if (m_tickDoneEvent) platform::signalPlatformEvent(m_tickDoneEvent);
}

void FrameClock::createThread() {
  m_clockThread = new platform::PlatformThread;
  platform::initPlatformThread(m_clockThread, 0);
  m_wakeEvent = new platform::PlatformEvent;
  m_tickDoneEvent = new platform::PlatformEvent;
  platform::initPlatformEvent(m_wakeEvent, m_clockThread);
  platform::initPlatformEvent(m_tickDoneEvent, m_clockThread);
  platform::startPlatformThread(m_clockThread, &FrameClock::threadEntry, this, 0);
}

void FrameClock::endThread() {
  if (!m_clockThread) return;
  m_clockThreadQuit = true;
  platform::signalPlatformEvent(m_wakeEvent);
  platform::signalPlatformEvent(m_tickDoneEvent);
  // A thread that does not stop in time keeps its record and events: freeing
  // them under it would be worse than the leak.
  if (platform::stopPlatformThread(m_clockThread, kClockThreadStopMilliseconds)) {
    platform::destroyPlatformThread(m_clockThread);
    delete m_clockThread;
    platform::destroyPlatformEvent(m_wakeEvent);
    platform::destroyPlatformEvent(m_tickDoneEvent);
    delete m_wakeEvent;
    delete m_tickDoneEvent;
  }
  m_clockThread = nullptr;
  m_wakeEvent = m_tickDoneEvent = nullptr;
}

void FrameClock::computeNextWakeup() {
  double wake = kNever;
  m_wakeTime = wake;
  m_mediaNeedsService = m_platform.mediaNeedsService();
  if (!m_mediaNeedsService) return;
  {
    platform::CriticalSectionScope media(m_mediaLock);
    wake = std::min(wake, m_media.nextServiceTime());
  }
  if (m_wakeRequest > 0) {
    wake = std::min(wake, m_wakeRequest);
    // A request already in the past stays and keeps pulling the wake-up in
    // until a later tick finds it ahead.
    if (m_wakeRequest >= m_clock.milliseconds()) m_wakeRequest = -1.0;
  }
  const double now = m_clock.milliseconds();
  const double tick = m_tickTime;
  if (m_intervals.clampsWakeups()) {
    platform::CriticalSectionScope media(m_mediaLock);
    const double t = m_intervals.nextWakeup();
    if (t != kNever) wake = std::min(wake, t - tick < kShortestWake ? tick + kShortestWake : t);
  } else {
    wake = std::min(wake, m_intervals.nextWakeup());
  }
  if (m_media.hasPrimaryLocalConnections()) {
    const double x = std::min<double>(m_nextFrameTime, wake);
    if (now - x > kShortestWake) wake = std::min(wake, now + kShortestWake);
  }
  // A wake-up is never set in the past.
  if (wake <= tick) wake = m_clock.milliseconds() + kShortestWake;
  m_wakeTime = wake;
  if (wake < m_nextFrameTime && m_wakeEvent) platform::signalPlatformEvent(m_wakeEvent);
}

void FrameClock::requestWakeAt(double time) {
  m_wakeRequest = m_wakeRequest < 0 ? time : std::min(m_wakeRequest, time);
}

void FrameClock::requestWakeNow() {
  m_wakeTime = static_cast<double>(m_clock.milliseconds());
  if (m_wakeEvent) platform::signalPlatformEvent(m_wakeEvent);
}

// Makes sure the event is signalled, without a second signal when it is.
static void ensureSignalled(platform::PlatformEvent* event) {
  if (platform::waitPlatformEvent(event, 0)) platform::signalPlatformEvent(event);
}

void FrameClock::setRootFrameRate(double rate, double intervalMs) {
  const bool timing = m_state.playing;
  if (timing) stop();
  m_movies.setFrameRate(m_state.rootMovie, rate, intervalMs);
  if (timing) start();
}

bool FrameClock::start() {
  if (!m_state.rootStarted) return false;
  m_frameIntervalMs = std::max<int32_t>(static_cast<int32_t>(std::lrint(frameInterval())), 1);
  m_nextFrameTime = 0.0;
  if (m_platform.clockThreadSupported() && m_clockThread) {
    m_clockThreadMode = true;
    m_nextFrameTime = static_cast<double>(m_clock.milliseconds());
    computeNextWakeup();
    ensureSignalled(m_tickDoneEvent);
    ensureSignalled(m_wakeEvent);
    m_state.playing = true;
    return true;
  }
  m_state.playing = m_platform.startPlatformTimer(m_frameIntervalMs, 400);
  return m_state.playing;
}

void FrameClock::stop() {
  if (m_platform.clockThreadSupported() && m_clockThread) {
    const bool timedOut = platform::waitPlatformEvent(m_tickDoneEvent, 0);
    m_clockThreadMode = false;
    // A clock thread waiting for the end of a tick returns at once.
    if (timedOut) platform::signalPlatformEvent(m_tickDoneEvent);
    return;
  }
  m_platform.stopPlatformTimer();
}

void FrameClock::hold() {
  if (m_holdCount == 0 && m_scriptCore.exists()) {
    m_scriptCore.suspend();
    stop();
  }
  ++m_holdCount;
}

void FrameClock::release() {
  if (--m_holdCount == 0 && m_scriptCore.exists()) {
    start();
    m_scriptCore.resume();
  }
}

void FrameClock::threadEntry(void* argument) { static_cast<FrameClock*>(argument)->runThread(); }

void FrameClock::runThread() {
  platform::PlatformThread* record = m_clockThread;
  platform::PlatformEvent* wake = m_wakeEvent;
  platform::PlatformEvent* tickDone = m_tickDoneEvent;
  auto quitting = [&] { return m_clockThreadQuit.load() || platform::isPlatformThreadStopRequested(record); };
  // The platform's operations are called only once the clock has started
  // (after the platform player is made): until then the thread only polls.
  bool started = false;
  auto start = [&] {
    if (started || !m_clockThreadMode) return;
    started = true;
    m_platform.clockThreadStarted(m_frameIntervalMs.load());
  };
  if (m_clockThreadMode) {
    m_platform.requestTick();
    platform::resetPlatformEvent(wake);
  }
  start();
  while (!quitting()) {
    // Until the clock starts the thread only polls, reading no clock.
    if (!m_clockThreadMode) {
      platform::waitPlatformEvent(wake, static_cast<int32_t>(kLongestClockWait));
      continue;
    }
    const double now = m_clock.milliseconds();
    const double next = m_nextFrameTime;
    const double wakeTime = m_wakeTime;
    // One millisecond past the due time, so that the tick finds the frame due.
    double delay = next - now + 1.0;
    if (next > wakeTime) delay = wakeTime - now;
    if (wakeTime > static_cast<double>(m_tickTime)) m_wakeTime = kNever;  // used
    delay = std::min(delay, kLongestClockWait);
    if (delay > 0) {
      if (started) m_platform.beforeClockWait(delay);
      if (!platform::waitPlatformEvent(wake, static_cast<int32_t>(std::lrint(delay)))) continue;
    }
    if (!m_clockThreadMode) continue;
    start();
    m_tickRequestTime = static_cast<double>(m_clock.milliseconds());
    m_platform.requestTick();
    // A tick that never comes is given up every 100 ms to look at the flags.
    while (!quitting() && m_clockThreadMode) {
      const bool timedOut = platform::waitPlatformEvent(tickDone, static_cast<int32_t>(kLongestClockWait));
      if (!timedOut || m_tickDoneTime >= m_tickRequestTime) break;
    }
    platform::resetPlatformEvent(wake);
  }
  if (started) m_platform.clockThreadExiting();
}

}  // namespace player
