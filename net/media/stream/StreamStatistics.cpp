// The stream's statistics: the meters' recent and whole-history byte rates,
// the peer-to-peer loss and round-trip figures, the frame-rate counter and
// the summary line written when the stream resets; and the byte meters
// themselves.
//
// Meter times are unsigned milliseconds; the recent rate works on ages
// (now minus time), so it keeps counting across the 32-bit wrap. The
// frame-rate figures change only under the frame-rate lock.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "net/media/stream/StreamStatistics.h"

#include "net/media/stream/NetStream.h"
#include "player/runtime/ZVGlobals.h"

namespace net {

namespace {

// Ages of 0 to 1999 ms count, so the recent window spans two seconds.
constexpr uint32_t kRecentAge = 1999;
constexpr uint32_t kRecentSplit = 1000;
// A window this short or shorter is widened to 1000 ms, so a brief burst is never scaled up into a
// higher rate.
constexpr uint32_t kShortestWindow = 999;
constexpr uint32_t kStalledFrames = 4000;
constexpr uint32_t kSummaryCategory = 1;

// Pause marks sit in the same ring as samples but carry no bytes; the recent rate skips them so
// that they do not stretch its window.
bool isPauseMark(uint16_t event) { return event == ByteMeter::kPauseStart || event == ByteMeter::kPauseEnd; }

struct CodecName {
  int32_t id;
  const char* name;
};
constexpr CodecName kCodecNames[] = {{2, "sorenson"}, {3, "homebrew"}, {4, "vp6"}, {7, "h264"}};

const char* codecName(int32_t id) {
  for (const CodecName& codec : kCodecNames)
    if (codec.id == id) return codec.name;
  return "???";
}

}  // namespace

// --- ByteMeter ---

void ByteMeter::addReceived(uint32_t bytes, uint8_t flag, uint32_t now) {
  checkGuard();
  m_lastFlag = flag;
  m_byteTotal += double(bytes);
  ++m_count;
  // The slots form a ring: the count moves on first, so m_count % kSlots is the newest entry and
  // the oldest is overwritten once the ring is full.
  m_slots[m_count % kSlots] = Slot{now, double(bytes), 0};
}

void ByteMeter::markEvent(uint16_t event, uint32_t now) {
  checkGuard();
  // A pause start never takes the last slot. An empty entry fills it and the start goes to slot 0,
  // so an end marked straight after it lands in slot 1, behind its start in scan order.
  if (event == kPauseStart && (m_count + 1) % kSlots == kSlots - 1) {
    ++m_count;
    m_slots[kSlots - 1] = Slot{now, 0, 0};
  }
  ++m_count;
  m_slots[m_count % kSlots] = Slot{now, 0, event};
}

double ByteMeter::recentRate(uint32_t now) const {
  checkGuard();
  double recent = 0;
  double older = 0;
  uint32_t oldestAge = 0;
  uint32_t newestAge = kRecentAge;
  for (const Slot& slot : m_slots) {
    // Time 0 means an unfilled slot, so a sample stamped exactly 0 is left out as well.
    if (isPauseMark(slot.event) || slot.time == 0) continue;
    // Unsigned subtraction survives the wrap: time 0xFFFFFFF0 and now 0x10 give an age of 32. A
    // time later than now gives a huge age and is dropped below.
    const uint32_t age = now - slot.time;
    if (age > kRecentAge) continue;
    oldestAge = std::max(oldestAge, age);
    newestAge = std::min(newestAge, age);
    (age <= kRecentSplit ? recent : older) += slot.bytes;
  }
  const double total = recent + older;
  // At least a second of window.
  if (oldestAge <= kShortestWindow) oldestAge = kRecentSplit;
  if (total == 0) return 0;
  const double span = newestAge > 0 ? double(oldestAge) : double(oldestAge - newestAge);
  // For example, 3000 bytes whose oldest sample is 1500 ms old give 2000 bytes per second; were
  // the oldest 400 ms old, the window would be 1000 ms and the rate 3000.
  return span <= 0 ? total : total * 1000.0 / span;
}

// The history is what the ring still holds, at most kSlots entries. The rate is their bytes over
// the time from earliest to latest, less the pauses paired up on the way.
double ByteMeter::historyRate(uint32_t now) const {
  checkGuard();
  double total = 0;
  double paused = 0;
  bool any = false;
  uint32_t earliest = 0;
  uint32_t latest = 0;
  bool startHeld = false;
  bool endHeld = false;
  uint32_t start = 0;
  uint32_t end = 0;
  auto pair = [&paused](uint32_t from, uint32_t to) {
    if (to > from) paused += double(to - from);
  };
  for (const Slot& slot : m_slots) {
    if (slot.time == 0) continue;
    if (slot.event == kPauseStart) {
      // Slots are scanned in storage order, so after the ring wraps a pause's end can come up
      // before its start. The end is held until a start is met, and pair adds nothing unless the
      // end is the later one.
      if (endHeld) {
        pair(slot.time, end);
        endHeld = false;
      } else if (!startHeld) {
        start = slot.time;
        startHeld = true;
      }
    } else if (slot.event == kPauseEnd) {
      if (startHeld) {
        pair(start, slot.time);
        startHeld = false;
      } else if (!endHeld) {
        end = slot.time;
        endHeld = true;
      }
    }
    // Pause marks widen the span too, which keeps the paused time within it.
    earliest = any ? std::min(earliest, slot.time) : slot.time;
    latest = any ? std::max(latest, slot.time) : slot.time;
    any = true;
    total += slot.bytes;
  }
  if (total == 0) return 0;
  const double span = double(latest - earliest);
  // Either case would divide by zero: all entries at one moment, or a history that is all pause.
  if (latest == earliest || paused == span) return recentRate(now);
  // For example, 6000 bytes over 4000 ms with 1000 ms paused give 2000 bytes per second.
  return total * 1000.0 / (span - paused);
}

// --- StreamStatistics ---

StreamStatistics::StreamStatistics(NetStream& stream, NetConnection* connection) : m_stream(stream) {
  platform::CriticalSectionScope meters(m_meterLock);
  // The meters keep to the one lock they are given here; it is declared before them, so it is
  // constructed first and destroyed last.
  for (ByteMeter& meter : m_meters) meter.init(connection, &m_meterLock);
}

void StreamStatistics::countPlayedAudio(uint32_t bytes, uint32_t timestamp) {
  platform::CriticalSectionScope hold(m_meterLock);
  m_meters[kMeterAudioPlayed].addSample(bytes, timestamp, 8);
}

void StreamStatistics::countPresentedVideo(uint32_t bytes, uint32_t timestamp) {
  platform::CriticalSectionScope meters(m_meterLock);
  m_meters[kMeterVideoPresented].addSample(bytes, timestamp, 9);
}

// The two locks are taken one after the other, never nested. The frame-rate sum and sample count
// stay, so a later summary averages over earlier plays too.
void StreamStatistics::reset() {
  {
    platform::CriticalSectionScope frames(m_frameRateLock);
    m_currentFrameRate = 0;
    m_frameCounter = 0;
    for (uint32_t& time : m_frameTimes) time = 0;
  }
  {
    // The fifth meter is never started.
    platform::CriticalSectionScope meters(m_meterLock);
    for (int which = 0; which < kMeters; ++which)
      if (which != kMeterKind51) m_meters[which].clear();
  }
  for (double& figure : m_lossFigures) figure = 0;
}

double StreamStatistics::byteCountOfKind(uint8_t kind) {
  const std::optional<Meter> which = meterOfKind(kind);
  if (!which) return 0;
  platform::CriticalSectionScope meters(m_meterLock);
  return m_meters[*which].byteTotal();
}

double StreamStatistics::playbackBytesPerSecond() {
  platform::CriticalSectionScope meters(m_meterLock);
  return m_meters[kMeterVideoPresented].windowRate() + m_meters[kMeterAudioPlayed].windowRate();
}

uint32_t StreamStatistics::averagePlaybackRate() {
  platform::CriticalSectionScope meters(m_meterLock);
  return m_meters[kMeterVideoPresented].averageRate() + m_meters[kMeterAudioPlayed].averageRate();
}

void StreamStatistics::setLossFigure(uint8_t type, double loss) {
  if (type == kMessageAudio) m_lossFigures[0] = loss;
  if (type == kMessageVideo) m_lossFigures[1] = loss;
}

void StreamStatistics::countMessageBytes(uint32_t length, uint8_t type) {
  // The time is read before the lock is taken, so the call into the stream happens outside it.
  const uint32_t now = m_stream.nowMs();
  platform::CriticalSectionScope meters(m_meterLock);
  switch (type) {
    case kMessageAudio:
    case kMessageAudioFlagged:
      m_meters[kMeterAudioReceived].addReceived(length, type, now);
      break;
    case kMessageVideo:
    case kMessageVideoFlagged:
      m_meters[kMeterVideoReceived].addReceived(length, type, now);
      // Each video message adds a flat 100 here whatever its length, so this meter follows the
      // number of messages: 25 of them add 2500.
      m_meters[kMeterKind51].addReceived(100, 51, now);
      break;
    default:
      // Any other type counts as data, even one meterOfKind does not know: a type 20 message
      // raises the data total, yet asking for kind 20 gives 0.
      m_meters[kMeterDataReceived].addReceived(length, 18, now);
      break;
  }
  m_meters[kMeterAllReceived].addReceived(length, 0, now);
}

void StreamStatistics::markMeter(uint16_t eventType) {
  platform::CriticalSectionScope meters(m_meterLock);
  m_meters[kMeterAllReceived].markEvent(eventType, m_stream.nowMs());
}

std::optional<StreamStatistics::Meter> StreamStatistics::meterOfKind(uint8_t kind) {
  struct KindMeter {
    uint8_t kind;
    Meter meter;
  };
  static constexpr KindMeter kKindMeters[] = {
      {0, kMeterAllReceived},
      {kMessageAudio, kMeterAudioReceived},
      {kMessageAudioFlagged, kMeterAudioReceived},
      {kMessageVideo, kMeterVideoReceived},
      {kMessageVideoFlagged, kMeterVideoReceived},
      {kMessageDataAmf0, kMeterDataReceived},
      {kMessageDataFlagged, kMeterDataReceived},
      {51, kMeterKind51},
  };
  for (const KindMeter& entry : kKindMeters)
    if (entry.kind == kind) return entry.meter;
  return std::nullopt;
}

double StreamStatistics::bytesPerSecond(uint8_t kind) {
  const std::optional<Meter> which = meterOfKind(kind);
  if (!which) return 0;
  const uint32_t now = m_stream.nowMs();
  platform::CriticalSectionScope meters(m_meterLock);
  return m_meters[*which].recentRate(now);
}

// An average over the held history, not a peak. Pauses are taken out because markMeter marks this
// same meter.
double StreamStatistics::maxBytesPerSecond() {
  const uint32_t now = m_stream.nowMs();
  platform::CriticalSectionScope meters(m_meterLock);
  return m_meters[kMeterAllReceived].historyRate(now);
}

double StreamStatistics::lossRate(uint8_t kind) {
  if (kind != kMessageAudio && kind != kMessageVideo) return 0;
  const int channel = kind == kMessageAudio ? kMediaAudio : kMediaVideo;
  if (StreamPeerFlow* flow = m_channelFlows[channel]) return 1.0 - flow->deliveryRatio();
  // The channel number indexes both the flows and the figures, so it must agree with
  // setLossFigure: 0 audio, 1 video.
  return m_lossFigures[channel];
}

uint32_t StreamStatistics::smoothedRoundTrip() {
  for (StreamPeerFlow* flow : m_channelFlows)
    if (flow) return flow->smoothedRoundTrip();
  return 0;
}

void StreamStatistics::countFrame(bool shown) {
  const uint32_t now = m_stream.nowMs();
  platform::CriticalSectionScope hold(m_frameRateLock);
  uint32_t& counter = m_frameCounter;
  uint32_t* times = m_frameTimes;
  if (shown) {
    ++counter;
    times[counter % 16] = now;
    // The sixteenth shown frame gives the first rate; before it the ring is not yet full.
    if (counter <= 15) return;
    m_smallestFrameTime = m_largestFrameTime = times[0];
    for (int i = 1; i < 16; ++i) {
      m_smallestFrameTime = std::min(m_smallestFrameTime, times[i]);
      m_largestFrameTime = std::max(m_largestFrameTime, times[i]);
    }
    // Fifteen intervals between the last sixteen frames.
    if (m_largestFrameTime == m_smallestFrameTime) return;
    // Frames 40 ms apart span 600 ms, which gives 25 frames per second.
    m_currentFrameRate = 15000.0 / double(m_largestFrameTime - m_smallestFrameTime);
    // Only shown frames add a sample; the estimates made below between frames stay out of the
    // summary's average.
    m_frameRateSum += m_currentFrameRate;
    ++m_frameRateSamples;
    return;
  }
  if (counter <= 15) return;
  if (now - m_largestFrameTime <= kStalledFrames && now != m_smallestFrameTime) {
    // The wait since the last frame counts as a sixteenth interval, so the rate sinks while no
    // frame comes: 400 ms after the 600 ms span above it reads 16.
    m_currentFrameRate = 16000.0 / double(now - m_smallestFrameTime);
    return;
  }
  // Stalled: the measurement starts afresh.
  m_currentFrameRate = 0;
  // This is the member itself, by reference. Sixteen new frames are needed before the next rate,
  // and by then they have replaced every old time.
  counter = 0;
}

std::string StreamStatistics::averageFrameRateText(double average) {
  char text[64];
  // Two decimals, rounded half up.
  std::snprintf(text, sizeof text, "avgfps=%f,", std::floor((average + 0.005) * 100) / 100);
  return text;
}

std::string StreamStatistics::summaryLine() {
  double average;
  {
    // The lock covers only the average; the decoder and connection are asked after it is released.
    platform::CriticalSectionScope hold(m_frameRateLock);
    if (m_frameRateSamples == 0) return {};
    average = m_frameRateSum / m_frameRateSamples;
  }
  char part[128];
  std::string line = averageFrameRateText(average);
  if (media::VideoDecompressor* decoder = m_stream.videoDecompressor()) {
    const uint32_t rate = averagePlaybackRate();
    // Bytes become bits: a rate of 125000 prints as 1000000.
    std::snprintf(part, sizeof part, "codec=%s,bitrate=%d", codecName(decoder->codecAt(0)),
                  int32_t(uint32_t(8) * rate));
    line += part;
  }
  const std::string& url = !m_peerStreamUrl.empty() ? m_peerStreamUrl
                           : m_stream.connection()  ? m_stream.connection()->url()
                                                    : m_peerStreamUrl;
  if (!url.empty()) line += ",url=" + url;
  line += "\r\n";
  return line;
}

void StreamStatistics::logSummary() {
  player::ZVGlobals* globals = m_stream.environment().globals;
  // The category is checked first, so no line is built when nothing would log it.
  if (!globals || !globals->diagnosticCategoryEnabled(kSummaryCategory)) return;
  const std::string line = summaryLine();
  // The line goes in as an argument, not as the format, so a percent sign in the URL prints as it
  // is.
  if (!line.empty()) globals->diagnosticLog(kSummaryCategory, "%s", line.c_str());
}

}  // namespace net
