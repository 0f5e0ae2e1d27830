// The capabilities record, the server string and the statistics line,
// alone and through the player (flags from the globals, stopPlayback's
// counters and its line in diagnostic category 0).
#include "player/core/Capabilities.h"

#include <gtest/gtest.h>

#include "player/core/PlayerVersionText.h"
#include "player/core/tests/PlayerFixture.h"
#include "player/util/PlumoString.h"

namespace player::test {
namespace {

// Looks a key up behind an ampersand or at the very start of the query, and answers "(none)" when
// it is absent. The "&" before and the "=" after keep a short key from matching the tail of a
// longer one: asking for V does not stop at SV=t.
std::string valueOf(const std::string& query, const std::string& key) {
  const size_t at = query.find("&" + key + "=") != std::string::npos ? query.find("&" + key + "=") + 1
                    : query.rfind(key + "=", 0) == 0                 ? 0
                                                                     : std::string::npos;
  if (at == std::string::npos) return "(none)";
  const size_t start = at + key.size() + 1;
  // For the last key find gives npos, so the count is a huge number; substr cuts it to what is
  // left, which is how DP at the very end still comes out as 96.
  return query.substr(start, query.find('&', start) - start);
}

TEST(Capabilities, ServerStringFlagsAndVersion) {
  PlumoString out;
  DeviceCapabilities device;
  device.screenWidth = 1024;
  device.screenHeight = 768;
  // The four initialisers reappear below as DEB=t, AVD=f, LFD=t and DP=96.
  buildServerString({true, false, true, 96}, device, out);
  const std::string query = out.c_str();
  EXPECT_EQ(query.rfind("A=t&SA=t&SV=t&EV=t&MP3=t&AE=f&VE=f&ACC=f&PR=f&SP=f&SB=f&DEB=t&V=", 0), 0u) << query;
  // The version with %20 and %2C, directly followed by the device's M key.
  EXPECT_NE(
      query.find("&V=IOS%2010%2C1%2C50%2C459&M=Plumo%20Linux&R=1024x768&COL=color&AR=1.0&OS=Linux&L=en"),
      std::string::npos)
      << query;
  EXPECT_EQ(valueOf(query, "PT"), "Desktop");
  EXPECT_EQ(valueOf(query, "AVD"), "f");
  EXPECT_EQ(valueOf(query, "LFD"), "t");
  EXPECT_EQ(valueOf(query, "WD"), "t");
  EXPECT_EQ(valueOf(query, "TLS"), "t");
  EXPECT_EQ(valueOf(query, "ML"), "5.1");
  EXPECT_EQ(valueOf(query, "DP"), "96");
  EXPECT_EQ(query.substr(query.size() - 6), "&DP=96");
}

TEST(Capabilities, RecordInPropertyOrder) {
  const auto record = capabilityProperties({false, true, false, 72}, "A=t");
  ASSERT_EQ(record.size(), 22u);
  EXPECT_STREQ(record[0].name, "serverString");
  EXPECT_EQ(record[0].text, "A=t");
  EXPECT_STREQ(record[1].name, "version");
  EXPECT_EQ(record[1].text, kPlayerVersionText);
  EXPECT_EQ(std::string(kPlayerVersionText).substr(0, 7), "IOS 10,");
  // Eleven flags sit at indexes 2 to 12, five true and then six false, the same pattern as A to SB
  // in the server string. The debugger flag follows them directly at 13.
  const bool flags[] = {true, true, true, true, true, false, false, false, false, false, false};
  for (size_t i = 0; i < std::size(flags); ++i) {
    EXPECT_EQ(record[2 + i].kind, CapabilityProperty::Kind::Boolean) << record[2 + i].name;
    EXPECT_EQ(record[2 + i].boolean, flags[i]) << record[2 + i].name;
  }
  EXPECT_STREQ(record[13].name, "isDebugger");
  EXPECT_STREQ(record[15].name, "avHardwareDisable");
  EXPECT_TRUE(record[15].boolean);
  EXPECT_STREQ(record[21].name, "screenDPI");
  EXPECT_EQ(record[21].number, 72);
}

TEST(Capabilities, AverageFramesPerSecond) {
  EXPECT_EQ(averageFps(600, 25000), 24);
  // 1 frame in 3 ms is 333.333 a second and 2 frames are 666.667, so the result is rounded to two
  // decimals and not cut off. An elapsed time of 0 gives 0 instead of a division by zero.
  EXPECT_EQ(averageFps(1, 3), 333.33);
  EXPECT_EQ(averageFps(2, 3), 666.67);
  EXPECT_EQ(averageFps(10, 0), 0);
}

TEST(Capabilities, StatisticsLine) {
  PlaybackStatistics s;
  s.version = 9;
  s.actionScript3 = true;
  s.width = 550;
  s.height = 400;
  s.expectedFps = 24;
  s.elapsedMs = 25000;
  s.frames = 600;
  s.skips = 3;
  // Byte counts are printed in units of 1024: 4 << 20 becomes heap=4096 and 2048 becomes priv=2.
  // The average is no field of the record; it is worked out from 600 frames in 25000 ms.
  s.peakHeapBytes = 4 << 20;
  s.peakPrivateBytes = 2048;
  s.scriptTime = 11;
  s.renderTime = 12;
  s.url = "file:///m.swf";
  PlumoString line;
  formatPlaybackStatistics(s, line);
  EXPECT_STREQ(line.c_str(),
               "ver=9,mode=cpu,vm=3,w=550,h=400,expfps=24,avgfps=24,time=25000,frames=600,skips=3,heap=4096,"
               "priv=2,script=11,render=12,url=\"file:///m.swf\"\r\n");
}

class CapabilitiesPlayerTest : public PlayerTest {};

TEST_F(CapabilitiesPlayerTest, PlayerFlagsComeFromTheGlobals) {
  startedPlayer();
  // The globals change only after the player has started, so the checks pass only if the record
  // reads them when asked and not at construction.
  globals.debugger = true;
  globals.restrictions.cameraAndMicrophone = true;
  globals.config.screenDpi = 110;
  const auto record = player->capabilities().properties();
  EXPECT_TRUE(record[13].boolean);  // isDebugger
  EXPECT_TRUE(record[15].boolean);  // avHardwareDisable
  EXPECT_FALSE(record[16].boolean);
  EXPECT_EQ(record[21].number, 110);
  const std::string query = player->capabilities().serverString();
  EXPECT_EQ(record[0].text, query);
  EXPECT_EQ(valueOf(query, "DEB"), "t");
  EXPECT_EQ(valueOf(query, "AVD"), "t");
  EXPECT_EQ(valueOf(query, "DP"), "110");
}

TEST_F(CapabilitiesPlayerTest, StopPlaybackWritesTheLineOnlyWithCategoryZero) {
  for (bool enabled : {false, true}) {
    // Nothing in the loop switches the category off again, so the pass without it has to run
    // first.
    if (enabled) globals.enableDiagnosticCategory(kPlayerStats);
    startedPlayer();
    auto& files = static_cast<MemoryFileManager&>(*globals.fileManager());
    const std::string log = files.dataFolder + "/Logs/playerstats.txt";
    // 26000 less the start time of 1000 gives time=25000 in the line, and 600 frames over that
    // give avgfps=24.
    clock.now = 26000;
    player->m_state.playing = true;
    player->m_perfStarted = true;
    player->m_perfStartTime = 1000;
    player->m_framesPlayed = 600;
    player->m_peakHeapBytes = 1 << 20;
    player->stopPlayback();
    // The counters are cleared in both passes, whether or not a line was written.
    EXPECT_FALSE(player->state().playing);
    EXPECT_FALSE(player->m_perfStarted);
    EXPECT_EQ(player->m_framesPlayed, 0);
    EXPECT_EQ(player->m_peakHeapBytes, 0u);
    EXPECT_EQ(files.files.count(log), enabled ? 1u : 0u);
    if (enabled) {
      EXPECT_NE(files.files[log].find("avgfps=24,time=25000,frames=600,skips=0,heap=1024,"),
                std::string::npos)
          << files.files[log];
    }
    // The next pass starts a player of its own, so this one is destroyed by hand and the
    // destruction count goes back to 0.
    inHeap([&] { player->platform().destroyPlayer(*player); });
    player = nullptr;
    destroyed = 0;
  }
}

}  // namespace
}  // namespace player::test
