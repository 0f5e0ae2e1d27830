// StreamStatistics: what one stream measures of itself for the scripts'
// info object and the summary line: the seven byte meters, the
// peer-to-peer loss and round-trip figures, and the frame-rate counter.
//
// Locks: the meters change and are read under the meter lock (the
// receive thread counts bytes, the sound thread played audio, the main
// thread presented video); the frame-rate figures under the frame-rate
// lock. Neither is held around a call out of the statistics.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "net/media/stream/ByteMeter.h"
#include "net/media/stream/LockedField.h"
#include "net/media/stream/StreamPlaybackBuffer.h"
#include "platform/threads/PlatformCriticalSection.h"

namespace net {

class NetConnection;
class NetStream;
class StreamPeerFlow;

class StreamStatistics {
 public:
  // The seven byte meters, in order.
  enum Meter : int {
    kMeterVideoReceived = 0,
    kMeterAudioReceived,
    kMeterDataReceived,
    kMeterAllReceived,
    kMeterKind51,  // never started
    kMeterVideoPresented,
    kMeterAudioPlayed,
    kMeters,
  };

  // The stream gives the time (its nowMs), its decoder, its connection's
  // URL and its player's diagnostic log; the meters count for the
  // connection.
  StreamStatistics(NetStream& stream, NetConnection* connection);
  StreamStatistics(const StreamStatistics&) = delete;
  StreamStatistics& operator=(const StreamStatistics&) = delete;

  // --- Byte meters (under the meter lock) ---
  platform::CriticalSection& meterLock() { return m_meterLock; }
  ByteMeter& meter(Meter which) { return m_meters[which]; }
  // The meter a message kind's byte figures read (none for other kinds).
  static std::optional<Meter> meterOfKind(uint8_t kind);
  // A received message's bytes on its kind's meter and the all-received
  // one.
  void countMessageBytes(uint32_t length, uint8_t type);
  // Audio played by the sound channel and video presented.
  void countPlayedAudio(uint32_t bytes, uint32_t timestamp);
  void countPresentedVideo(uint32_t bytes, uint32_t timestamp);
  // The user control events 31 (a pause) and 32 (its end) on the
  // all-received meter.
  void markMeter(uint16_t eventType);
  // The byte total of a message kind's meter: 0 all, 8/40 audio, 9/41
  // video, 18/50 data, 51 the fifth; 0 for any other kind.
  double byteCountOfKind(uint8_t kind);
  double playbackBytesPerSecond();
  uint32_t averagePlaybackRate();
  // Bytes per second of the last two seconds of a kind's meter (0 all, 8
  // and 0x28 audio, 9 and 0x29 video, 18 and 0x32 data, 51 the fifth), 0
  // for other kinds; the received total over the whole history.
  double bytesPerSecond(uint8_t kind);
  double maxBytesPerSecond();

  // --- Loss and round trip ---
  // The loss figures (0 audio, 1 video). A message type sets its figure: 8
  // audio, 9 video, others nothing.
  void setLossFigure(uint8_t type, double loss);
  double lossFigure(int which) const { return m_lossFigures[size_t(which) & 3]; }
  // The flows of the stream's channels (null: none; not owned).
  void setChannelFlow(int kind, StreamPeerFlow* flow) { m_channelFlows[size_t(kind) & 3] = flow; }
  // Audio (8) or video (9) loss: 1 - the channel flow's delivery ratio, or
  // the stored figure without a flow; 0 for other kinds.
  double lossRate(uint8_t kind);
  // Of the first channel with a flow; 0 when none has one.
  uint32_t smoothedRoundTrip();

  // --- Frame rate (under the frame-rate lock) ---
  // A frame shown (or, not shown, the check of a stalled count).
  void countFrame(bool shown);
  double currentFrameRate() { return readLocked(m_frameRateLock, m_currentFrameRate); }
  uint32_t frameCounter() { return readLocked(m_frameRateLock, m_frameCounter); }

  // --- Summary ---
  // The statistics summary line ("avgfps=..."); empty before any frame-rate
  // sample. logSummary writes it to the player's diagnostic log.
  std::string summaryLine();
  void logSummary();
  // The summary's first part: "avgfps=" and the average to two decimals.
  static std::string averageFrameRateText(double average);
  // The URL the summary names (the peer-stream object's; empty: the
  // connection's).
  void setPeerStreamUrl(std::string url) { m_peerStreamUrl = std::move(url); }

  // What a stream's reset clears: the frame-rate counter, every meter but
  // the fifth (never started), the loss figures.
  void reset();

 private:
  NetStream& m_stream;
  platform::CriticalSection m_meterLock;
  ByteMeter m_meters[kMeters];
  double m_lossFigures[4] = {};
  StreamPeerFlow* m_channelFlows[kMediaKinds] = {};
  platform::CriticalSection m_frameRateLock;
  // Under m_frameRateLock: the current rate, the frame counter and the
  // times of the last sixteen frames, the samples' sum and count, the
  // smallest and largest of the sixteen frame times.
  double m_currentFrameRate = 0;
  uint32_t m_frameCounter = 0;
  uint32_t m_frameTimes[16] = {};
  double m_frameRateSum = 0;
  uint32_t m_frameRateSamples = 0;
  uint32_t m_smallestFrameTime = 0;
  uint32_t m_largestFrameTime = 0;
  std::string m_peerStreamUrl;
};

}  // namespace net
