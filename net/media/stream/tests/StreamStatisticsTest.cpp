// The stream's statistics on a clock of the test's own: the meters' recent
// and history rates with paused time, the pause mark that never lands in
// the last slot, the kinds the rate figures read, the peer-to-peer loss and
// round trip, the frame-rate counter with its stall, the stream-time update
// and the summary line.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "media/video/tests/RecordingVideoDecoders.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/stream/NetStream.h"

namespace net::statisticstest {

constexpr uint32_t kNow = 100000;

struct Sample {
  uint32_t age;
  uint32_t bytes;
  uint16_t event;  // 0: a data sample
};

TEST(StreamStatisticsTest, RecentAndHistoryRates) {
  struct Row {
    const char* name;
    std::vector<Sample> samples;  // oldest first
    double recent, history;
  } rows[] = {
      {"none", {}, 0, 0},
      // The window is stretched to one second; one time only: the history
      // is the recent rate.
      {"one sample 200 ms old", {{200, 3000, 0}}, 3000, 3000},
      {"1,500 and 100 ms old", {{1500, 1000, 0}, {100, 1000, 0}}, 2000 * 1000.0 / 1500, 2000 * 1000.0 / 1400},
      // Older than 1,999 ms: only in the history.
      {"2,500 ms old", {{2500, 1000, 0}, {100, 1000, 0}}, 1000, 2000 * 1000.0 / 2400},
      {"2,000 ms old", {{2000, 1000, 0}}, 0, 0},
      // A second paused inside the history is left out; the marks are
      // not bytes for the recent rate.
      {"paused", {{3000, 1000, 0}, {2500, 0, 31}, {1500, 0, 32}, {100, 1000, 0}}, 1000, 2000 * 1000.0 / 1900},
      // An end before its start is a pair in the wrong order: dropped.
      {"wrong order",
       {{3000, 1000, 0}, {2500, 0, 32}, {1500, 0, 31}, {100, 1000, 0}},
       1000,
       2000 * 1000.0 / 2900},
      // Paused all along: the recent rate.
      {"paused throughout", {{900, 0, 31}, {500, 1000, 0}, {100, 0, 32}}, 1000, 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ByteMeter meter;
    meter.init(nullptr, nullptr);
    for (const Sample& sample : row.samples) {
      if (sample.event != 0) {
        meter.markEvent(sample.event, kNow - sample.age);
      } else {
        meter.addReceived(sample.bytes, 0, kNow - sample.age);
      }
    }
    EXPECT_DOUBLE_EQ(meter.recentRate(kNow), row.recent);
    EXPECT_DOUBLE_EQ(meter.historyRate(kNow), row.history);
  }
}

TEST(StreamStatisticsTest, APauseStartNeverLandsInTheLastSlot) {
  ByteMeter meter;
  meter.init(nullptr, nullptr);
  for (int i = 0; i < 126; ++i) meter.addReceived(10, 3, kNow);
  EXPECT_EQ(meter.byteTotal(), 1260.0);
  EXPECT_EQ(meter.lastFlag(), 3);
  meter.markEvent(ByteMeter::kPauseStart, kNow + 5);
  EXPECT_EQ(meter.count(), 128u);
  EXPECT_EQ(meter.slot(127).event, 0);
  EXPECT_EQ(meter.slot(127).time, kNow + 5);
  EXPECT_EQ(meter.slot(127).bytes, 0.0);
  EXPECT_EQ(meter.slot(0).event, ByteMeter::kPauseStart);
  // A pause end may go there.
  for (int i = 0; i < 126; ++i) meter.addReceived(10, 0, kNow);
  meter.markEvent(ByteMeter::kPauseEnd, kNow + 9);
  EXPECT_EQ(meter.slot(127).event, ByteMeter::kPauseEnd);
}

uint32_t testClock(void* context) { return *static_cast<uint32_t*>(context); }

TransportEnvironment clockedBy(uint32_t* now) {
  TransportEnvironment environment;
  environment.clock = testClock;
  environment.clockContext = now;
  return environment;
}

struct Flow : StreamPeerFlow {
  double ratio;
  uint32_t roundTrip;
  Flow(double r, uint32_t t) : ratio(r), roundTrip(t) {}
  bool canTakeData() override { return true; }
  double deliveryRatio() override { return ratio; }
  uint32_t smoothedRoundTrip() override { return roundTrip; }
};

struct Player : media::VideoPlayer {};

// A stream on a connection whose clock the test sets.
struct Rig {
  uint32_t now = kNow;
  ClosingTransportList closing;
  NetConnection connection{closing, clockedBy(&now)};
  media::VideoDecompressorFactory factory{media::test::recordingMakers()};
  Player player;
  std::unique_ptr<NetStream> stream;
  Rig() {
    StreamEnvironment environment;
    environment.videoDecoders = &factory;
    environment.videoPlayer = &player;
    stream.reset(NetStream::create(&connection, environment));
  }
  void frames(int count, uint32_t interval) {
    for (int i = 0; i < count; ++i) {
      now += interval;
      stream->statistics().countFrame(true);
    }
  }
};

TEST(StreamStatisticsTest, RateFiguresReadTheMeterOfTheirKind) {
  Rig rig;
  struct Row {
    StreamStatistics::Meter meter;
    uint32_t bytes;
  } fills[] = {{StreamStatistics::kMeterAllReceived, 1000},
               {StreamStatistics::kMeterAudioReceived, 2000},
               {StreamStatistics::kMeterVideoReceived, 3000},
               {StreamStatistics::kMeterDataReceived, 4000},
               {StreamStatistics::kMeterKind51, 5000}};
  {
    platform::CriticalSectionScope hold(rig.stream->statistics().meterLock());
    for (const Row& fill : fills)
      rig.stream->statistics().meter(fill.meter).addReceived(fill.bytes, 0, kNow - 200);
    rig.stream->statistics().meter(StreamStatistics::kMeterAllReceived).addReceived(1000, 0, kNow - 2500);
  }
  struct Kind {
    uint8_t kind;
    double rate;
  } kinds[] = {{0, 1000},    {8, 2000},  {0x28, 2000}, {9, 3000}, {0x29, 3000}, {18, 4000},
               {0x32, 4000}, {51, 5000}, {15, 0},      {20, 0},   {1, 0}};
  for (const Kind& kind : kinds)
    EXPECT_EQ(rig.stream->statistics().bytesPerSecond(kind.kind), kind.rate) << int(kind.kind);
  EXPECT_DOUBLE_EQ(rig.stream->statistics().maxBytesPerSecond(), 2000 * 1000.0 / 2300);

  // Loss: the stored figures without flows, a channel flow's losses with.
  rig.stream->statistics().setLossFigure(kMessageAudio, 0.5);
  rig.stream->statistics().setLossFigure(kMessageVideo, 0.125);
  EXPECT_EQ(rig.stream->statistics().lossRate(8), 0.5);
  EXPECT_EQ(rig.stream->statistics().lossRate(9), 0.125);
  EXPECT_EQ(rig.stream->statistics().lossRate(18), 0.0);
  EXPECT_EQ(rig.stream->statistics().smoothedRoundTrip(), 0u);
  Flow video(0.75, 80), data(0.5, 42);
  rig.stream->statistics().setChannelFlow(kMediaVideo, &video);
  rig.stream->statistics().setChannelFlow(kMediaData, &data);
  EXPECT_EQ(rig.stream->statistics().lossRate(8), 0.5);
  EXPECT_EQ(rig.stream->statistics().lossRate(9), 0.25);
  // The first channel with a flow.
  EXPECT_EQ(rig.stream->statistics().smoothedRoundTrip(), 80u);
}

TEST(StreamStatisticsTest, TheFrameRateCountsSixteenFramesAndRestartsAfterAStall) {
  Rig rig;
  rig.frames(15, 40);
  EXPECT_EQ(rig.stream->statistics().currentFrameRate(), 0.0);
  EXPECT_EQ(rig.stream->statistics().summaryLine(), "");  // no sample yet
  rig.frames(1, 40);
  EXPECT_EQ(rig.stream->statistics().currentFrameRate(), 25.0);  // 15,000 / 600
  // Not shown: sixteen frames over the time since the oldest.
  rig.now += 1000;
  rig.stream->statistics().countFrame(false);
  EXPECT_EQ(rig.stream->statistics().currentFrameRate(), 16000.0 / 1600);
  // Five seconds without a frame: 0, and the count starts again.
  rig.now += 4001;
  rig.stream->statistics().countFrame(false);
  EXPECT_EQ(rig.stream->statistics().currentFrameRate(), 0.0);
  EXPECT_EQ(rig.stream->statistics().frameCounter(), 0u);
  rig.frames(15, 20);
  rig.stream->statistics().countFrame(false);
  EXPECT_EQ(rig.stream->statistics().currentFrameRate(), 0.0);
  rig.frames(1, 20);
  EXPECT_EQ(rig.stream->statistics().currentFrameRate(), 50.0);
  // The summary averages the samples: 25 and 50.
  EXPECT_EQ(rig.stream->statistics().summaryLine(), "avgfps=37.500000,\r\n");

  // The stream time follows the clock from the time origin; a shown frame
  // may be counted with it.
  rig.stream->fields().timeOrigin = 2;
  rig.now = 5500;
  rig.stream->time().updateTime(false);
  EXPECT_EQ(rig.stream->time().seconds(), 3.5);
  EXPECT_EQ(rig.stream->statistics().frameCounter(), 16u);
  rig.stream->time().updateTime(true);
  EXPECT_EQ(rig.stream->statistics().frameCounter(), 17u);
}

TEST(StreamStatisticsTest, TheSummaryLine) {
  struct Average {
    double value;
    const char* text;
  } averages[] = {{29.9749, "avgfps=29.970000,"}, {12.346, "avgfps=12.350000,"}, {25, "avgfps=25.000000,"}};
  for (const Average& average : averages)
    EXPECT_EQ(StreamStatistics::averageFrameRateText(average.value), average.text) << average.value;

  struct Row {
    uint8_t firstVideoByte;  // 0: no decompressor
    const char* connectionUrl;
    const char* peerStreamUrl;
    const char* line;
  } rows[] = {
      {0, "", "", "avgfps=25.000000,\r\n"},
      {0, "rtmp://host/app", "", "avgfps=25.000000,,url=rtmp://host/app\r\n"},
      {0, "rtmp://host/app", "rtmfp://peer/x", "avgfps=25.000000,,url=rtmfp://peer/x\r\n"},
      {0x12, "", "", "avgfps=25.000000,codec=sorenson,bitrate=0\r\n"},
      {0x13, "", "", "avgfps=25.000000,codec=homebrew,bitrate=0\r\n"},
      {0x14, "rtmp://h/a", "", "avgfps=25.000000,codec=vp6,bitrate=0,url=rtmp://h/a\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Rig rig;
    rig.frames(16, 40);
    rig.connection.setUrl(row.connectionUrl, {});
    rig.stream->statistics().setPeerStreamUrl(row.peerStreamUrl);
    if (row.firstVideoByte != 0) {
      TCMessage message(2);
      const uint8_t bytes[2] = {row.firstVideoByte, 0};
      message.setType(kMessageVideo);
      message.appendPayload(bytes, 2);
      rig.stream->selectVideoDecompressor(nullptr, message);
      ASSERT_NE(rig.stream->videoDecompressor(), nullptr);
    }
    EXPECT_EQ(rig.stream->statistics().summaryLine(), row.line);
  }
  {
    // Releasing the video views destroys the peer-stream object: the
    // connection's URL is named from then on.
    Rig rig;
    rig.frames(16, 40);
    rig.connection.setUrl("rtmp://host/app", {});
    rig.stream->statistics().setPeerStreamUrl("rtmfp://peer/x");
    rig.stream->releaseVideoViews();
    EXPECT_EQ(rig.stream->statistics().summaryLine(), "avgfps=25.000000,,url=rtmp://host/app\r\n");
  }

  // Without a connection (the monotonic clock): the average and the line
  // end only.
  std::unique_ptr<NetStream> bare(NetStream::create(nullptr, {}));
  for (int i = 0; i < 16; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    bare->statistics().countFrame(true);
  }
  const std::string line = bare->statistics().summaryLine();
  EXPECT_TRUE(std::regex_match(line, std::regex("avgfps=[0-9]+\\.[0-9]{2}0000,\r\n"))) << line;
}

}  // namespace net::statisticstest
