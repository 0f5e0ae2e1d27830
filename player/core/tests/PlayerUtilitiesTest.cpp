// The player's small rules: the classic number-to-word conversion, the
// window-name, URL and command prefixes, the lenient Boolean text, the
// navigation prefix lists, and the player operations built on them.
#include "player/core/PlayerUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "player/core/SettingsManager.h"
#include "player/core/tests/PlayerFixture.h"

namespace player::test {
namespace {

// The fraction is cut off towards zero, then the value is taken modulo 2^32 and returned as
// unsigned bits. So -1.9 becomes -1 and then 4294967295, and 4294967297 wraps to 1. NaN and the
// infinities have no remainder and give 0.
TEST(PlayerUtilities, ScriptNumberToInt32) {
  const struct {
    double value;
    uint32_t expected;
  } cases[] = {
      {4294967296.5, 0},
      {-1, 4294967295u},
      {-1.9, 4294967295u},
      {1.9, 1},
      {4294967297.0, 1},
      {-4294967297.0, 4294967295u},
      {2147483648.0, 2147483648u},
      {NAN, 0},
      {INFINITY, 0},
      {-INFINITY, 0},
      {1e300, 0},  // a multiple of 2^32
  };
  for (const auto& c : cases) EXPECT_EQ(scriptNumberToInt32(c.value), c.expected) << c.value;
}

// The classic number text in 16-bit characters: the forms scripts see, each
// the 16-bit twin of formatScriptNumber's text.
TEST(PlayerUtilities, NumberToClassicTextIsTheScriptNumberText) {
  // These forms differ from modern ECMAScript text, so a standard conversion can't be swapped in.
  // The exponent form starts at 1e15 and already at 0.000001, and the sum 0.1 + 0.2 reads "0.3"
  // instead of 0.30000000000000004. Negative zero loses its sign.
  const struct {
    double value;
    const char16_t* text;
  } cases[] = {
      {1e15, u"1e+15"},
      {0.00001, u"0.00001"},
      {0.000001, u"1e-6"},
      {123456789012345.0, u"123456789012345"},
      {2147483647.0, u"2147483647"},
      {2147483648.0, u"2147483648"},
      {0.1 + 0.2, u"0.3"},
      {-0.0, u"0"},
      {-1.5, u"-1.5"},
      {std::nan(""), u"NaN"},
      {std::numeric_limits<double>::infinity(), u"Infinity"},
      {-std::numeric_limits<double>::infinity(), u"-Infinity"},
  };
  for (const auto& c : cases) {
    char16_t wide[kScriptNumberTextSize];
    // The returned length leaves out the terminating zero, which is written as well; the buffer
    // must have room for both.
    const size_t length = numberToClassicText(c.value, wide);
    EXPECT_EQ(std::u16string(wide, length), std::u16string(c.text)) << c.value;
    EXPECT_EQ(wide[length], 0);
    char narrow[kScriptNumberTextSize];
    // An assertion that stops the test, because the next line uses this length as the end of the
    // narrow text. Copying char by char into 16-bit units works since the number text is plain
    // ASCII.
    ASSERT_EQ(formatScriptNumberInto(c.value, narrow), length);
    EXPECT_EQ(std::u16string(wide), std::u16string(narrow, narrow + length));
  }
}

// One table drives four rules through a function pointer. The prefixes ignore case, an empty
// window name means the same window but a null one does not, and a network URL needs both slashes
// after the colon. Boolean text accepts words or a leading number, so "2abc" is true and "0.0" is
// false.
TEST(PlayerUtilities, PrefixRules) {
  const struct {
    bool (*rule)(const char*);
    const char* text;
    bool expected;
  } cases[] = {
      {isSameWindowName, "", true},
      {isSameWindowName, "_SELF", true},
      {isSameWindowName, "_Parent", true},
      {isSameWindowName, "_top", true},
      {isSameWindowName, "_blank", false},
      {isSameWindowName, nullptr, false},
      {isNetworkUrl, "HTTP://a", true},
      {isNetworkUrl, "https://a", true},
      {isNetworkUrl, "ftp://a", true},
      {isNetworkUrl, "rtmp://a", true},
      {isNetworkUrl, "file:///a", false},
      {isNetworkUrl, "http:/a", false},
      {isPrintCommand, "print:#bframe", true},
      {isPrintCommand, "PrintAsBitmap:1", true},
      {isPrintCommand, "Prin", false},
      {parseBooleanText, "yes", true},
      {parseBooleanText, "TRUE", true},
      {parseBooleanText, "1", true},
      {parseBooleanText, "0", false},
      {parseBooleanText, "2abc", true},
      {parseBooleanText, "0.0", false},
      {parseBooleanText, "no", false},
      {parseBooleanText, "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rule(c.text), c.expected) << (c.text ? c.text : "(null)");
}

// The kind selects the prefix list, and the flag can widen it: kind 0 refuses http without the
// flag and allows it with the flag. Kinds 1 and 2 accept file URLs, kind 3 refuses them but takes
// mailto, and kind 4 accepts even an unknown scheme. Kinds outside the known range, such as -1,
// are refused.
TEST(PlayerUtilities, NavigationPrefixesBySandboxKind) {
  const struct {
    int32_t kind;
    bool second;
    const char* url;
    bool expected;
  } cases[] = {
      {0, false, "http://a/", false}, {0, true, "HTTP://a/", true},      {0, true, "file:///a", false},
      {1, true, "file:///a", true},   {1, true, "http://a/", false},     {2, true, "file:a", true},
      {3, true, "file:a", false},     {3, true, "mailto:x@y", true},     {4, false, "anything:at all", true},
      {5, false, "tel:123", true},    {5, true, "app-storage:/x", true}, {5, true, "javascript:x", false},
      {6, true, "http://a/", false},  {-1, true, "http://a/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(urlMatchesNavigationPrefixes(c.url, c.kind, c.second), c.expected) << c.kind << " " << c.url;
  }
}

class PlayerOperationsTest : public PlayerTest {};

TEST_F(PlayerOperationsTest, MayNavigateResolvesAgainstTheRootMovie) {
  root.url = "http://example.com/movies/main.swf";
  startedPlayer();
  SecurityContext* remote = security().remote();
  EXPECT_TRUE(player->mayNavigateTo("next.html", remote, true));
  EXPECT_FALSE(player->mayNavigateTo("next.html", remote, false));
  EXPECT_FALSE(player->mayNavigateTo("file:///etc/passwd", remote, true));
  EXPECT_FALSE(player->mayNavigateTo("next.html", nullptr, true));
}

TEST_F(PlayerOperationsTest, ForeignLocalStorageDecision) {
  startedPlayer();
  SecurityContext* remote = security().remote();
  SecurityContext* local = security().make("file:///movies/local.swf");
  player->setCurrentContext(remote);
  EXPECT_TRUE(player->allowsForeignLocalStorage());  // the setting's default
  player->settingsManager().setValue("allowThirdPartyLSOAccess", SettingValue::boolean(false));
  EXPECT_FALSE(player->allowsForeignLocalStorage());
  // This value overrides the user setting in both directions: 1 allows although the setting is
  // false, and 2 refuses although it is true. A local context is allowed even while the value is
  // 2.
  globals.foreignStorage = 1;
  EXPECT_TRUE(player->allowsForeignLocalStorage());
  globals.foreignStorage = 2;
  player->settingsManager().setValue("allowThirdPartyLSOAccess", SettingValue::boolean(true));
  EXPECT_FALSE(player->allowsForeignLocalStorage());  // the decision object says no
  player->setCurrentContext(local);
  EXPECT_TRUE(player->allowsForeignLocalStorage());
  // The context is taken out again so that it isn't still current when the fixture shuts down.
  player->setCurrentContext(nullptr);
}

TEST_F(PlayerOperationsTest, ColourCorrectionAndPause) {
  startedPlayer();
  // A mode of 3 is out of range and ignored: the old mode stays and the platform isn't asked for
  // its profile.
  player->renderSettings().setColorCorrectionMode(3);
  EXPECT_EQ(player->renderSettings().colorCorrectionMode(), 0);
  EXPECT_EQ(player->profileQueries, 0);
  player->renderSettings().setColorCorrectionMode(2);
  EXPECT_EQ(player->renderSettings().colorCorrectionMode(), 2);
  EXPECT_EQ(player->profileQueries, 1);
  player->renderSettings().setColorCorrectionMode(2);
  player->renderSettings().setColorCorrectionMode(1);
  EXPECT_EQ(player->profileQueries, 1);  // the platform is asked once
  // Pausing stops sounds through the platform's mix, so without this the journal would show no
  // stopSounds entry.
  services.sound.present = true;
  journal.clear();
  player->runControl().pause();
  EXPECT_TRUE(player->m_state.paused);
  EXPECT_EQ(count("stopSounds"), 1);
}

// The player's sounds stop through the platform's mix, and only when the
// platform has one.
TEST_F(PlayerOperationsTest, StopAllSoundsNeedsASoundMix) {
  startedPlayer();
  journal.clear();
  player->runControl().stopAllSounds();
  EXPECT_EQ(count("stopSounds"), 0);
  services.sound.present = true;
  player->runControl().stopAllSounds();
  EXPECT_EQ(count("stopSounds"), 1);
}

// The whole name is compared, not a prefix: "onloadinit" gives 25 and not the 0 of "onLoad". An
// empty or unknown name gives -1, which must not be used as an index.
TEST_F(PlayerOperationsTest, ClipEventIndexIgnoresCase) {
  startedPlayer();
  EXPECT_EQ(player->clipEventIndex("onLoad"), 0);
  EXPECT_EQ(player->clipEventIndex("ONENTERFRAME"), 1);
  EXPECT_EQ(player->clipEventIndex("onloadinit"), 25);
  EXPECT_EQ(player->clipEventIndex(""), -1);
  EXPECT_EQ(player->clipEventIndex("onNothing"), -1);
}

}  // namespace
}  // namespace player::test

namespace player::test {
namespace {

// A player whose string table has the message formats the test needs.
class StringsPlayer : public TestPlayer {
 public:
  using TestPlayer::TestPlayer;
  // The format takes a string and then an integer, in the order the log call passes them. Ids not
  // listed here fall through to the base player.
  const char* localizedString(int32_t id) override {
    if (id == 700) return "denied %s (%d)";
    if (id == 701) return "";
    return TestPlayer::localizedString(id);
  }
};

TEST_F(PlayerOperationsTest, PolicyFileLogLines) {
  inHeap([&] { player = new StringsPlayer(&globals, gc, services.seams(&clock), journal, &destroyed); });
  // The cast is unchecked and relies on the fixture's file manager being the in-memory one.
  auto& files = static_cast<MemoryFileManager&>(*globals.fileManager());
  files.dataFolder = "/docs";
  const std::string log = "/docs/Logs/policyfiles.txt";
  // The kind chooses the prefix, the id the format and the third argument the destination. Kind 3
  // gives "Policy file error: ", then the URL and the 5 are filled in and a line end is added.
  // Later lines are appended, so the final check expects both.
  player->logPolicyFileMessage(3, 700, 1, "http://a/crossdomain.xml", 5);
  EXPECT_EQ(files.files[log], "Policy file error: denied http://a/crossdomain.xml (5)\n");
  // An empty format, an unknown kind, or no destination writes nothing.
  player->logPolicyFileMessage(3, 701, 1, "x", 1);
  player->logPolicyFileMessage(1, 700, 1, "x", 1);
  player->logPolicyFileMessage(3, 700, 0, "x", 1);
  player->logPolicyFileMessage(0, 700, 1, "y", 2);
  EXPECT_EQ(files.files[log],
            "Policy file error: denied http://a/crossdomain.xml (5)\nPolicy file: denied y (2)\n");
}

}  // namespace
}  // namespace player::test

namespace player::test {
namespace {

// A platform whose input mode and gesture list the test sets.
class GesturePlayer : public TestPlayer {
 public:
  using TestPlayer::TestPlayer;
  int32_t inputModeFlags(int32_t) override { return mode; }
  // Counts its calls so the test can tell a list kept by the stage from one fetched again.
  void loadGestureList(StageSettings& stage) override {
    ++loads;
    stage.setGestureList({"gestureZoom", "gesturePan"});
  }
  void setInputModeFlag(int32_t bit, bool on) override { mode = on ? (mode | bit) : (mode & ~bit); }
  int32_t mode = 0;
  int loads = 0;
};

TEST_F(PlayerOperationsTest, SupportedGestures) {
  GesturePlayer* gestures = nullptr;
  // The player is also kept under its own type, since the mode and the load counter aren't visible
  // through the base pointer.
  inHeap([&] {
    player = gestures = new GesturePlayer(&globals, gc, services.seams(&clock), journal, &destroyed);
  });
  EXPECT_TRUE(gestures->stage().supportedGestures().empty());  // no gesture bit: nothing loaded
  EXPECT_EQ(gestures->loads, 0);
  gestures->mode = 2;
  EXPECT_EQ(gestures->stage().supportedGestures(), (std::vector<std::string>{"gestureZoom", "gesturePan"}));
  // The first query with the gesture bit set loads the list; this second one must reuse it,
  // leaving the counter at 1.
  gestures->stage().supportedGestures();
  EXPECT_EQ(gestures->loads, 1);
  // An empty list clears the gesture bit, taking the mode from 2 to 0, and a list with entries
  // sets it again. The list given replaces the platform's, even with a name the platform never
  // offered.
  gestures->stage().setSupportedGestures({});
  EXPECT_EQ(gestures->mode, 0);
  gestures->stage().setSupportedGestures({"gestureRotate"});
  EXPECT_EQ(gestures->mode, 2);
  EXPECT_EQ(gestures->stage().supportedGestures(), std::vector<std::string>{"gestureRotate"});
  EXPECT_EQ(gestures->firstViewQuery(21, 0), 1);
  EXPECT_EQ(gestures->secondViewQuery(22, 0), 0);
}

}  // namespace
}  // namespace player::test

namespace player::test {
namespace {

TEST_F(PlayerOperationsTest, PreloadLoadsOnlyTrustedLocalFiles) {
  startedPlayer();
  auto& files = static_cast<MemoryFileManager&>(*globals.fileManager());
  files.files["/trusted/a.swf"] = "FWS-a";
  files.files["/other/b.swf"] = "FWS-b";
  globals.trustedPaths = {"/trusted"};
  // Only the first entry loads, with its query dropped before the file is looked up. The second
  // lies outside the listed folder, the third has no file, and the fourth starts with the listed
  // folder but resolves to /other/b.swf, so the path must be normalised before it is compared.
  player->setPreloadSwfs(
      {"/trusted/a.swf?x=1", "/other/b.swf", "file:///trusted/missing.swf", "/trusted/../other/b.swf"});
  player->runPreloadSwfs();
  EXPECT_EQ(entries("preload"), Journal{"preload file:///trusted/a.swf FWS-a"});
  // Preloading must leave the root movie as it was and clear its own in-progress state.
  EXPECT_EQ(player->rootPlayer(), asMovie(&root));
  EXPECT_FALSE(player->preloadingSwfs());
  // The list is consumed.
  journal.clear();
  player->runPreloadSwfs();
  EXPECT_TRUE(entries("preload").empty());
}

}  // namespace
}  // namespace player::test
