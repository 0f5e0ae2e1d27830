// The assembled player's platform globals: the start makes the host's
// virtual globals (no sensors, the user's accelerometer default), reads
// "oem.cfg" and the user-interface strings from the application directory
// and takes the timer base once; the teardown leaves nothing behind.
#include "host/assembly/HostPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/shell/tests/ShellTestSupport.h"
#include "platform/threads/TimeServices.h"
#include "player/runtime/ASyncManager.h"

namespace host::test {
namespace {

using shell::test::TempFolder;

class PlatformGlobalsTest : public ::testing::Test {
 protected:
  PlatformGlobalsTest()
      : container(services::FileContainer::at(folder.path + "/home", folder.path + "/bundle")),
        host(clock, nullptr, container, proxies),
        files(container),
        globals(host, wake, files) {}

  TempFolder folder;
  services::FileContainer container;
  player::PlayerClock clock;
  net::SystemProxySettings proxies;
  HostPlatform host;
  services::ZVFileManagerFactory files;
  player::EventFdWakeUp wake;
  player::ZVGlobals globals;
};

TEST_F(PlatformGlobalsTest, StartReadsTheApplicationDirectoryAndTeardownLeavesNothing) {
  folder.write("bundle/oem.cfg", "ScreenDPI = 160\n");
  globals.acquire();
  EXPECT_EQ(host.globals(), &globals);
  EXPECT_TRUE(globals.platformReady);
  EXPECT_EQ(globals.config.screenDpi, 160u) << "the configuration readers ran on the application directory";
  EXPECT_STREQ(globals.configurationDirectory().utf8(), (folder.path + "/bundle").c_str());
  ASSERT_NE(dynamic_cast<shell::ZVVirtualGlobals*>(globals.virtualGlobals()), nullptr);
  EXPECT_FALSE(globals.virtualGlobals()->accelerometerSupported());
  EXPECT_FALSE(globals.virtualGlobals()->geolocationSupported());
  EXPECT_EQ(globals.virtualGlobals()->accelerometerSource(), nullptr);
  EXPECT_EQ(globals.virtualGlobals()->geolocationSource(), nullptr);
  EXPECT_FALSE(globals.virtualGlobals()->accelerometerMutedByUser);
  globals.release();
  EXPECT_EQ(host.globals(), nullptr);
  EXPECT_EQ(globals.virtualGlobals(), nullptr);
  // A second start makes everything afresh (the leak check of a sanitizer
  // build sees anything either pass left behind), with the user's
  // accelerometer default.
  host.setAccelerometerMutedByUser(true);
  globals.acquire();
  ASSERT_NE(globals.virtualGlobals(), nullptr);
  EXPECT_TRUE(globals.virtualGlobals()->accelerometerMutedByUser);
  globals.release();
}

// The user-interface strings are the file "ContentUIText.xml" in the
// application directory's bundle ("Resources"), read through the globals'
// file manager; a key the file lacks answers "", and the table goes with
// the globals.
TEST_F(PlatformGlobalsTest, UserInterfaceStringsComeFromTheApplicationDirectory) {
  folder.write("bundle/Resources/ContentUIText.xml",
               "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<asf>\n"
               "  <str name=\"EDIT__CUT\"><val>Cut</val></str>\n</asf>\n");
  EXPECT_EQ(globals.runtimeResourceManager(), nullptr) << "nothing before set-up";
  globals.acquire();
  rsc::ResourceManager* strings = globals.runtimeResourceManager();
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(globals.runtimeResourceManager(), strings) << "one table for the runtime";
  EXPECT_EQ(strings->getString("EDIT__CUT"), "Cut");
  EXPECT_EQ(strings->getString("EDIT__PASTE"), "");
  globals.release();
  EXPECT_EQ(globals.runtimeResourceManager(), nullptr);
}

TEST_F(PlatformGlobalsTest, TheTimerBaseIsTakenOnce) {
  globals.acquire();
  const int32_t first = platform::getTimerMilliseconds();
  globals.release();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  globals.acquire();
  EXPECT_GE(platform::timerMillisecondsSince(first), 30u);
  EXPECT_GE(platform::getTimerMilliseconds(), first + 30) << "a second start moved the base";
  globals.release();
}

}  // namespace
}  // namespace host::test
