// The byte meter's window rate over its 64-slot ring, the sampled average
// and the stream's meters by message kind.
#include "net/media/stream/ByteMeter.h"

#include <gtest/gtest.h>

#include "net/media/stream/NetStream.h"

namespace net {
namespace {

// A meter under its own guard, as the stream's meter lock guards its
// seven.
struct GuardedMeter {
  platform::CriticalSection lock;
  ByteMeter meter;
  explicit GuardedMeter(bool sampleRates = false) {
    platform::CriticalSectionScope hold(lock);
    meter.init(nullptr, &lock, sampleRates);
  }
};

TEST(ByteMeterTest, WindowRateTable) {
  struct Row {
    const char* name;
    int samples;
    uint32_t bytes;
    uint32_t firstTime;
    uint32_t step;  // ms between samples
    double rate;
  };
  const Row rows[] = {
      {"63 samples are too few", 63, 1000, 100, 16, 0.0},
      // Times 0..1008 in steps of 16: 64 × 1000 bytes over 1008 ms.
      {"64 samples over 1008 ms", 64, 1000, 0, 16, 64000.0 * 1000.0 / 1008.0},
      {"equal times span a second", 64, 1000, 500, 0, 64000.0},
      {"no bytes", 64, 0, 0, 16, 0.0},
      // The ring keeps the last 64: the oldest 36 samples of 100 are gone.
      {"the ring keeps the newest", 100, 10, 0, 10, 640.0 * 1000.0 / 630.0},
      // Times that cross the 32-bit wrap still span 63 × 16 ms.
      {"across the wrap", 64, 1000, 0xFFFFFE00u, 16, 64000.0 * 1000.0 / 1008.0},
      {"the newest of a ring across the wrap", 100, 10, 0xFFFFFF00u, 10, 640.0 * 1000.0 / 630.0},
      {"ending at the wrap", 64, 1000, 0xFFFFFFFFu - 63u * 16u, 16, 64000.0 * 1000.0 / 1008.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GuardedMeter m;
    platform::CriticalSectionScope hold(m.lock);
    for (int i = 0; i < row.samples; ++i)
      m.meter.addSample(row.bytes, row.firstTime + uint32_t(i) * row.step, 1);
    EXPECT_DOUBLE_EQ(m.meter.windowRate(), row.rate);
  }
}

TEST(ByteMeterTest, ASpanOfExactlyASecondGivesTheByteSum) {
  GuardedMeter m;
  platform::CriticalSectionScope hold(m.lock);
  // 64 samples of 1000 bytes whose times span exactly 1000 ms.
  for (int i = 0; i < 63; ++i) m.meter.addSample(1000, 2000, 0);
  m.meter.addSample(1000, 3000, 7);
  EXPECT_DOUBLE_EQ(m.meter.windowRate(), 64000.0);
  EXPECT_EQ(m.meter.averageRate(), 64000u);  // nothing sampled: the window rate
  EXPECT_EQ(m.meter.lastFlag(), 7);
  EXPECT_EQ(m.meter.count(), 64u);
  m.meter.clear();
  EXPECT_EQ(m.meter.count(), 0u);
  EXPECT_EQ(m.meter.windowRate(), 0.0);
}

TEST(ByteMeterTest, SampledRatesAverageEvery63Samples) {
  GuardedMeter m(true);
  platform::CriticalSectionScope hold(m.lock);
  // Sample 63 comes before the window is full: it samples a rate of 0.
  for (int i = 1; i <= 126; ++i) m.meter.addSample(1000, uint32_t(i) * 1000 / 64, 0);
  const uint32_t second = uint32_t(m.meter.windowRate());
  EXPECT_EQ(m.meter.averageRate(), second / 2);
}

TEST(ByteMeterTest, TheStreamsMetersByMessageKind) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  NetStream* stream = NetStream::create(&connection, {});
  struct Row {
    StreamStatistics::Meter meter;
    double bytes;
  };
  const Row rows[] = {
      {StreamStatistics::kMeterVideoReceived, 9}, {StreamStatistics::kMeterAudioReceived, 8},
      {StreamStatistics::kMeterDataReceived, 18}, {StreamStatistics::kMeterAllReceived, 100},
      {StreamStatistics::kMeterKind51, 51},       {StreamStatistics::kMeterVideoPresented, 6},
      {StreamStatistics::kMeterAudioPlayed, 7},
  };
  {
    platform::CriticalSectionScope hold(stream->statistics().meterLock());
    for (const Row& row : rows) {
      EXPECT_EQ(stream->statistics().meter(row.meter).owner(), &connection);
      stream->statistics().meter(row.meter).addToTotal(row.bytes);
    }
  }
  struct Kind {
    uint8_t kind;
    double bytes;
  };
  const Kind kinds[] = {{0, 100}, {8, 8},   {40, 8}, {9, 9},  {41, 9}, {18, 18},
                        {50, 18}, {51, 51}, {52, 0}, {15, 0}, {20, 0}, {255, 0}};
  for (const Kind& k : kinds) EXPECT_EQ(stream->statistics().byteCountOfKind(k.kind), k.bytes) << int(k.kind);
  // Reset restarts all but the fifth.
  stream->reset();
  EXPECT_EQ(stream->statistics().byteCountOfKind(0), 0.0);
  EXPECT_EQ(stream->statistics().byteCountOfKind(8), 0.0);
  EXPECT_EQ(stream->statistics().byteCountOfKind(51), 51.0);
  delete stream;
}

TEST(ByteMeterTest, PlaybackRateSumsPresentedVideoAndPlayedAudio) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  NetStream* stream = NetStream::create(&connection, {});
  {
    platform::CriticalSectionScope hold(stream->statistics().meterLock());
    for (int i = 0; i < 64; ++i) {
      stream->statistics().meter(StreamStatistics::kMeterVideoPresented).addSample(1000, 5, 0);
      stream->statistics().meter(StreamStatistics::kMeterAudioPlayed).addSample(500, 5, 0);
      stream->statistics().meter(StreamStatistics::kMeterAllReceived).addSample(99999, 5, 0);
    }
  }
  EXPECT_EQ(stream->statistics().playbackBytesPerSecond(), 96000.0);
  EXPECT_EQ(stream->statistics().averagePlaybackRate(), 96000u);
  delete stream;
}

}  // namespace
}  // namespace net
