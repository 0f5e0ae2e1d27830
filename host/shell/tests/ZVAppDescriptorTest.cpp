// The application descriptor: every key's default from empty, partial and
// full dictionaries, the text rules of the boolean and integer settings,
// and where the info dictionary comes from.
#include "host/shell/ZVAppDescriptor.h"

#include <gtest/gtest.h>

#include "host/shell/tests/ShellTestSupport.h"

namespace shell::test {
namespace {

// Feeds property lists to the descriptor and to boolValue and intValue, then checks which
// dictionary loadInfoDictionary picks. dictionaryOf parses a literal; when that fails it records a
// test failure and goes on with an empty value, so the remaining checks still run. The last two
// tests depend on environment variables, which the whole process shares, so their fixture points
// XDG_CONFIG_HOME at a temporary folder before each test and clears it afterwards.
PlistValue dictionaryOf(const char* document) {
  const std::optional<PlistValue> value = readPropertyList(document);
  EXPECT_TRUE(value.has_value()) << document;
  return value.value_or(PlistValue());
}

// Mixes absent keys with values of an unusable type: the array for ZVMaxSWFMajorVersion leaves the
// default 10, and the integer renderMode leaves "auto". LandscapeLeft does not count as wanting
// landscape; the full document's LandscapeRight does. UIStatusBarHidden is a real false here,
// which turns full screen off, while its absence leaves it on.
constexpr char kPartial[] = R"(<plist><dict>
  <key>ZVInitialWindowTitle</key><string>Partial</string>
  <key>UIInterfaceOrientation</key><string>UIInterfaceOrientationLandscapeLeft</string>
  <key>UIStatusBarHidden</key><false/>
  <key>ZVMaxSWFMajorVersion</key><array/>
  <key>renderMode</key><integer>3</integer>
</dict></plist>)";

// Each boolean and the version limit come out different from the empty row's, so a key that is not
// read shows up as a failure. Most settings are given as text to pass through the conversions:
// "no" and "0" become false, "YES" true, and " 13rc" becomes 13.
constexpr char kFull[] = R"(<plist><dict>
  <key>ZVInitialWindowContent</key><string>http://example.test/app.swf</string>
  <key>ZVInitialWindowTitle</key><string>Full</string>
  <key>CFBundleShortVersionString</key><string>2.5</string>
  <key>ZVNamespaceURI</key><string>urn:test:ns</string>
  <key>CFBundleIdentifier</key><string>org.test.full</string>
  <key>ZVInitialWindowVisible</key><string>no</string>
  <key>ZVAutoOrients</key><string>YES</string>
  <key>UIInterfaceOrientation</key><string>UIInterfaceOrientationLandscapeRight</string>
  <key>UIStatusBarHidden</key><string>0</string>
  <key>renderMode</key><string>gpu</string>
  <key>ZVResolveURLAgainstRootSWF</key><integer>1</integer>
  <key>ZVMaxSWFMajorVersion</key><string> 13rc</string>
</dict></plist>)";

TEST(ZVAppDescriptorTest, KeysAndDefaults) {
  // The empty row passes a default-constructed value instead of a dictionary, so it pins the
  // defaults themselves.
  const struct {
    const char* name;
    PlistValue info;
    const char* content;
    const char* title;
    const char* version;
    const char* ns;
    const char* appID;
    const char* renderMode;
    bool visible, autoOrients, landscape, fullScreen, resolve;
    int32_t maxVersion;
  } cases[] = {
      {"empty", PlistValue(), "Demo.app/initialContent", "TestApp", "1.0", kDefaultNamespaceURI,
       kDefaultAppID, "auto", true, false, false, true, false, 10},
      {"partial", dictionaryOf(kPartial), "Demo.app/initialContent", "Partial", "1.0", kDefaultNamespaceURI,
       kDefaultAppID, "auto", true, false, false, false, false, 10},
      {"full", dictionaryOf(kFull), "http://example.test/app.swf", "Full", "2.5", "urn:test:ns",
       "org.test.full", "gpu", false, true, true, false, true, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder ends in a slash, yet the expected content starts with Demo.app: the last real
    // path component is used. The check after the loop passes the same folder without the slash
    // and expects the same.
    const ZVAppDescriptor d(c.info, "/opt/apps/Demo.app/");
    EXPECT_EQ(d.initialWindowContent(), c.content);
    EXPECT_EQ(d.initialWindowTitle(), c.title);
    EXPECT_EQ(d.version(), c.version);
    EXPECT_EQ(d.namespaceURI(), c.ns);
    EXPECT_EQ(d.appID(), c.appID);
    EXPECT_EQ(d.renderMode(), c.renderMode);
    EXPECT_EQ(d.initialWindowVisible(), c.visible);
    EXPECT_EQ(d.autoOrients(), c.autoOrients);
    EXPECT_EQ(d.wantsLandscape(), c.landscape);
    EXPECT_EQ(d.wantsFullScreen(), c.fullScreen);
    EXPECT_EQ(d.resolveURLAgainstRootSWF(), c.resolve);
    EXPECT_EQ(d.maxSWFMajorVersion(), c.maxVersion);
    EXPECT_TRUE(d.args().empty());
    EXPECT_FALSE(d.urlToOpen().has_value());
  }
  EXPECT_EQ(ZVAppDescriptor::defaultDescriptor("/opt/apps/Demo.app").initialWindowContent(),
            "Demo.app/initialContent");
}

// The window's title names the application, never the title's default:
// the initial window title, the bundle's display name, its name, the movie's.
TEST(ZVAppDescriptorTest, TheWindowTitleNamesTheApplication) {
  // Each row isolates one step of the order. The third has an empty display name, which counts as
  // absent, so the bundle name is used; the fourth has only an identifier, which is no title, so
  // the caller's "Movie" comes back.
  const struct {
    const char* keys;
    const char* title;
  } cases[] = {
      {"<key>ZVInitialWindowTitle</key><string>Given</string><key>CFBundleName</key><string>N</string>",
       "Given"},
      {"<key>CFBundleName</key><string>Name</string><key>CFBundleDisplayName</key><string>Shown</string>",
       "Shown"},
      {"<key>CFBundleName</key><string>Name</string><key>CFBundleDisplayName</key><string></string>", "Name"},
      {"<key>CFBundleIdentifier</key><string>org.test.x</string>", "Movie"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string document = std::string("<plist><dict>") + c.keys + "</dict></plist>";
    EXPECT_EQ(ZVAppDescriptor(dictionaryOf(document.c_str()), "/opt/Demo.app").windowTitle("Movie"), c.title);
  }
  EXPECT_EQ(ZVAppDescriptor(builtInInfoDictionary(), "/opt/Demo.app").windowTitle("Movie"), "Tidewell");
}

TEST(ZVAppDescriptorTest, TextRulesOfBooleanAndIntegerSettings) {
  // A text is true when it starts with Y or T in either case, or when a nonzero digit follows the
  // blanks, sign and zeros: "  \t+007" is true, "000" is not. The integer reads an optional sign
  // and digits up to the first other character, so " 42abc" gives 42 and "+-1" gives 0. Numbers
  // too large for 32 bits stop at the nearest limit.
  const struct {
    const char* text;
    bool flag;
    int32_t number;
  } texts[] = {
      {"YES", true, 0},
      {"yes", true, 0},
      {"true", true, 0},
      {"Tomorrow", true, 0},
      {"NO", false, 0},
      {"false", false, 0},
      {"", false, 0},
      {"  \t+007", true, 7},
      {"-0009", true, -9},
      {"000", false, 0},
      {" 42abc", true, 42},
      {"abc42", false, 0},
      {"+-1", false, 0},
      {"99999999999", true, INT32_MAX},
      {"-99999999999", true, INT32_MIN},
  };
  for (const auto& t : texts) {
    // Both functions return optionals, and an empty one never equals a plain value, so these lines
    // also require that every text converts, even the empty one.
    EXPECT_EQ(boolValue(PlistValue::string(t.text)), t.flag) << t.text;
    EXPECT_EQ(intValue(PlistValue::string(t.text)), t.number) << t.text;
  }
  // Reals lose their fraction towards zero, so -3.9 gives -3 and not -4; values outside the 32-bit
  // range are held at its ends.
  EXPECT_EQ(intValue(PlistValue::real(-3.9)), -3);
  EXPECT_EQ(intValue(PlistValue::real(1e20)), INT32_MAX);
  EXPECT_EQ(intValue(PlistValue::integer(INT64_MIN)), INT32_MIN);
  EXPECT_EQ(intValue(PlistValue::boolean(true)), 1);
  // The boolean looks at the real itself: 0.5 is true although its integer part is 0.
  EXPECT_EQ(boolValue(PlistValue::real(0.5)), true);
  EXPECT_EQ(boolValue(PlistValue::integer(0)), false);
  // Data has no boolean reading even when its byte spells 1. The result is no value, which a
  // caller can tell from false.
  EXPECT_FALSE(boolValue(PlistValue::data("1")).has_value());
  EXPECT_FALSE(intValue(PlistValue::dictionary()).has_value());
}

class InfoDictionaryTest : public ::testing::Test {
 protected:
  // The last argument overwrites a value inherited from the environment. The fixture object is new
  // for each test, so each starts with an empty folder.
  void SetUp() override { setenv("XDG_CONFIG_HOME", folder.path.c_str(), 1); }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
  TempFolder folder;
};

TEST_F(InfoDictionaryTest, TheConfigurationFolderReplacesTheBuiltInDictionary) {
  // The configuration folder is named after the built-in dictionary's identifier, so the test
  // reads it from there instead of repeating it.
  const std::string bundleId = builtInInfoDictionary().find("CFBundleIdentifier")->text();
  EXPECT_EQ(loadInfoDictionary().find("CFBundleIdentifier")->text(), bundleId) << "no file: built in";
  // The XML is well formed, but the dictionary holds a value without a key, so the file is
  // rejected as a whole.
  folder.write(bundleId + "/Info.plist", "<plist><dict><string>broken</string></dict></plist>");
  EXPECT_TRUE(loadInfoDictionary() == builtInInfoDictionary()) << "malformed file: built in";
  folder.write(bundleId + "/Info.plist",
               "<plist><dict><key>ZVInitialWindowTitle</key><string>Local</string></dict></plist>");
  // A valid file is not merged with the built-in dictionary: this one has no identifier, so the
  // descriptor's own default is expected.
  const ZVAppDescriptor d(loadInfoDictionary(), "/a/B.app");
  EXPECT_EQ(d.initialWindowTitle(), "Local");
  EXPECT_EQ(d.appID(), kDefaultAppID);
}

TEST_F(InfoDictionaryTest, OnlyPlainBundleIdsNameAFolder) {
  EXPECT_EQ(configurationFolder("org.test.app"), folder.path + "/org.test.app");
  // An identifier becomes a path component, so those that are empty, start with a dot, or contain
  // a slash or a space give an empty path; "../etc" would otherwise climb out of the configuration
  // folder.
  for (const char* id : {"", "..", ".hidden", "a/b", "../etc", "a b"})
    EXPECT_EQ(configurationFolder(id), "") << id;
  const char* home = getenv("HOME");
  // HOME is copied before setenv, which may invalidate the pointer getenv returned; afterwards
  // that pointer only tells whether HOME was set.
  const std::string savedHome = home ? home : "";
  // A relative XDG_CONFIG_HOME is ignored, and the folder falls back to .config under HOME.
  setenv("XDG_CONFIG_HOME", "relative", 1);
  setenv("HOME", "/home/tester", 1);
  EXPECT_EQ(configurationFolder("org.test.app"), "/home/tester/.config/org.test.app");
  // HOME is put back, or removed if it was absent, because later tests in the same process would
  // see the change.
  if (home) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
}  // namespace shell::test
