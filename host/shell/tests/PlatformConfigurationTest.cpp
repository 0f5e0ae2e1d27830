// The platform configuration objects: the host's start and teardown of the
// platform globals, the player configuration's switches and engine, the
// user defaults file and its languages, and the shell object's answers.
#include "host/shell/PlatformConfiguration.h"

#include <gtest/gtest.h>

#include <thread>

#include "host/shell/tests/ShellTestSupport.h"
#include "platform/threads/TimeServices.h"
#include "player/runtime/ASyncManager.h"

namespace shell::test {
namespace {

class PlatformGlobalsTest : public ::testing::Test {
 protected:
  PlatformGlobalsTest()
      : container(services::FileContainer::at(folder.path + "/home", folder.path + "/bundle")),
        host(container),
        files(container),
        globals(host, wake, files) {}

  TempFolder folder;
  services::FileContainer container;
  ZVPlatformGlobals host;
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
  ASSERT_NE(dynamic_cast<ZVVirtualGlobals*>(globals.virtualGlobals()), nullptr);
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

constexpr char kDefaults[] = R"(<plist><dict>
  <key>PPIsCoreSurfaceEnabled</key><true/>
  <key>PPIsAccelerometerMuted</key><string>NO</string>
  <key>AppleLanguages</key><array><string>fr_CA</string><string>de</string></array>
</dict></plist>)";

TEST(PlayerConfigurationTest, SwitchesFromTheDefaultsFile) {
  TempFolder folder;
  const struct {
    const char* name;
    const char* file;
    bool coreSurface;
    bool accelerometerMuted;
  } cases[] = {
      {"missing file", nullptr, false, false},
      {"malformed file", "<plist><dict><key>x</key></dict></plist>", false, false},
      {"missing keys", "<plist><dict/></plist>", false, false},
      {"set", kDefaults, true, false},
      {"numbers", "<plist><dict><key>PPIsAccelerometerMuted</key><integer>2</integer></dict></plist>", false,
       true},
      {"wrong kind", "<plist><dict><key>PPIsCoreSurfaceEnabled</key><array/></dict></plist>", false, false},
  };
  for (const auto& c : cases) {
    const std::string path = folder.path + "/" + c.name + ".plist";
    if (c.file) folder.write(std::string(c.name) + ".plist", c.file);
    const ZVUserDefaults defaults(path);
    EXPECT_EQ(ZVPlayerConfiguration::isCoreSurfaceEnabled(defaults), c.coreSurface) << c.name;
    EXPECT_EQ(ZVPlayerConfiguration::isAccelerometerMuted(defaults), c.accelerometerMuted) << c.name;
  }
  EXPECT_EQ(ZVPlayerConfiguration::displayQuality(), 1);
  EXPECT_EQ(ZVPlayerConfiguration::pixelFormat(), 8);
}

TEST(PlayerConfigurationTest, OnlyTheExactRenderModeGpuSelectsTheHardwareEngine) {
  const struct {
    const char* mode;
    int32_t engine;
  } cases[] = {{"gpu", 2}, {"GPU", 1}, {"auto", 1}, {"cpu", 1}, {nullptr, 1}};
  for (const auto& c : cases) {
    PlistValue info = PlistValue::dictionary();
    if (c.mode) info.set("renderMode", PlistValue::string(c.mode));
    EXPECT_EQ(ZVPlayerConfiguration::renderingEngineType(ZVAppDescriptor(info, "/a/B.app")), c.engine)
        << (c.mode ? c.mode : "(none)");
  }
}

TEST(UserDefaultsTest, WrittenBackAndReadAgainWithTheirLanguages) {
  TempFolder folder;
  const std::string path = folder.path + "/org.test.app/defaults.plist";
  {
    ZVUserDefaults defaults(path);
    std::vector<std::string> languages;
    EXPECT_FALSE(defaults.userLanguages(languages));
    defaults.setObject("AppleLanguages", *readPropertyList(kDefaults)->find("AppleLanguages"));
    defaults.setObject("PPIsCoreSurfaceEnabled", PlistValue::boolean(true));
    ASSERT_TRUE(defaults.synchronize()) << "the folder is made";
  }
  const ZVUserDefaults again(path);
  EXPECT_TRUE(again.boolForKey("PPIsCoreSurfaceEnabled"));
  player::PlumoString list;
  platform::preferredLanguagesList(list, again);
  EXPECT_STREQ(list.c_str(), "fr-CA;de");

  folder.write("mixed.plist",
               "<plist><dict><key>AppleLanguages</key><array><integer>1</integer></array></dict></plist>");
  std::vector<std::string> languages;
  EXPECT_FALSE(ZVUserDefaults(folder.path + "/mixed.plist").userLanguages(languages));
  EXPECT_FALSE(ZVUserDefaults("").synchronize());
}

TEST(ShellTest, ThePlatformShellHasNoMenu) {
  int application = 0;
  PlatformShell shell(&application);
  Shell& base = shell;
  EXPECT_EQ(base.owner(), &application);
  EXPECT_EQ(base.getMenu(), nullptr);
  base.setMenu(nullptr);
  EXPECT_FALSE(base.performKeyEquivalent({'q', 1}));
}

}  // namespace
}  // namespace shell::test
