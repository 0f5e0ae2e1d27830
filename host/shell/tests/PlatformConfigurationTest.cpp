// The platform configuration objects: the player configuration's switches
// and engine, the user defaults file and its languages, and the shell
// object's answers.
#include "host/shell/PlatformConfiguration.h"

#include <gtest/gtest.h>

#include "host/shell/tests/ShellTestSupport.h"

namespace shell::test {
namespace {

// Reads platform settings from property-list files and descriptors and checks the answers built on
// them. kDefaults serves two tests: one writes it to disk as a defaults file, the other parses it
// for a language list to store. Each test that touches files works in a TempFolder of its own, and
// ZVUserDefaults objects share state through the file alone.
constexpr char kDefaults[] = R"(<plist><dict>
  <key>PPIsCoreSurfaceEnabled</key><true/>
  <key>PPIsAccelerometerMuted</key><string>NO</string>
  <key>AppleLanguages</key><array><string>fr_CA</string><string>de</string></array>
</dict></plist>)";

TEST(PlayerConfigurationTest, SwitchesFromTheDefaultsFile) {
  TempFolder folder;
  // Anything unusable reads as false: no file, a malformed one, a missing key or a value of the
  // wrong kind. The string "NO" is false as well, while the integer 2 counts as true.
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
    // The row's name is also its file name, so rows can't see each other's data; the row with a
    // null file leaves its path without a file.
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
  // The comparison is case-sensitive, so "GPU" gets engine 1 like "auto", "cpu" and a descriptor
  // without the key.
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
  // The org.test.app folder doesn't exist yet; synchronize has to create it before it can write
  // the file.
  const std::string path = folder.path + "/org.test.app/defaults.plist";
  {
    ZVUserDefaults defaults(path);
    std::vector<std::string> languages;
    EXPECT_FALSE(defaults.userLanguages(languages));
    defaults.setObject("AppleLanguages", *readPropertyList(kDefaults)->find("AppleLanguages"));
    defaults.setObject("PPIsCoreSurfaceEnabled", PlistValue::boolean(true));
    ASSERT_TRUE(defaults.synchronize()) << "the folder is made";
  }
  // A second object on the same path has to get its values from the file, which shows that
  // synchronize really stored them.
  const ZVUserDefaults again(path);
  EXPECT_TRUE(again.boolForKey("PPIsCoreSurfaceEnabled"));
  player::PlumoString list;
  platform::preferredLanguagesList(list, again);
  // The underscore of "fr_CA" becomes a hyphen, and the entries are joined with a semicolon in
  // their stored order.
  EXPECT_STREQ(list.c_str(), "fr-CA;de");

  // An array is not enough: its one element is an integer, not a string, so userLanguages must
  // fail.
  folder.write("mixed.plist",
               "<plist><dict><key>AppleLanguages</key><array><integer>1</integer></array></dict></plist>");
  std::vector<std::string> languages;
  EXPECT_FALSE(ZVUserDefaults(folder.path + "/mixed.plist").userLanguages(languages));
  EXPECT_FALSE(ZVUserDefaults("").synchronize());
}

TEST(ShellTest, ThePlatformShellHasNoMenu) {
  // Any address will do as owner; the shell just has to hand the same pointer back.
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
