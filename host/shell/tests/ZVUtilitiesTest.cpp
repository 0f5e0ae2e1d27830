// The shell utilities: the name tables, the rotation notifications around
// the recorded orientation, alerts and the fatal exit, the battery from a
// fake power-supply tree, text lines, the hexadecimal dump, the stack and
// the touch ordering.
#include "host/shell/ZVUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/shell/tests/ShellTestSupport.h"

namespace shell::test {
namespace {

// Checks the shell's helpers, mostly as tables of inputs and results. What acts later is driven
// through fakes: ManualTimers holds scheduled actions until runDue, so a test can look at the
// state before and after they fire, and RecordingBus notes the orientation in force at each post.
// The fatal alert ends its process, so it runs in a child process. Battery and line readers get
// real files in a temporary folder.
TEST(ZVUtilitiesTest, ConsoleIdentifiers) {
  // The rows sit on the edges of the table: 1 and 101 are its ends, 79 is a gap between two named
  // entries, and numbers outside get the placeholder instead of an out-of-range read.
  const struct {
    int32_t n;
    const char* name;
  } cases[] = {
      {1, "IDS_CONSOLE_CASE"},
      {78, "IDS_CONSOLE_META_POLICY_DEFAULT"},
      {79, "IDS_<?>"},
      {80, "IDS_CONSOLE_POLICY_FILE_SOCK_TIMEOUT"},
      {101, "IDS_CONSOLE_USER_ACTION_REQUIRED"},
      {0, "IDS_<?>"},
      {102, "IDS_<?>"},
      {-1, "IDS_<?>"},
      {INT32_MIN, "IDS_<?>"},
  };
  for (const auto& c : cases) EXPECT_STREQ(stringForLocalizedId(c.n), c.name) << c.n;
}

TEST(ZVUtilitiesTest, OrientationNames) {
  // The landscape names cross over: 3 is LandscapeLeft for the device but LandscapeRight for the
  // interface, and 4 the reverse. Unknown, face up and face down exist for the device alone, so 0,
  // 5 and 6 have no interface name.
  const struct {
    int32_t value;
    const char* device;
    const char* interface;
  } cases[] = {
      {0, "UIDeviceOrientationUnknown", "UIInterfaceOrientation<?>"},
      {1, "UIDeviceOrientationPortrait", "UIInterfaceOrientationPortrait"},
      {2, "UIDeviceOrientationPortraitUpsideDown", "UIInterfaceOrientationPortraitUpsideDown"},
      {3, "UIDeviceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"},
      {4, "UIDeviceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"},
      {5, "UIDeviceOrientationFaceUp", "UIInterfaceOrientation<?>"},
      {6, "UIDeviceOrientationFaceDown", "UIInterfaceOrientation<?>"},
      {7, "UIDeviceOrientation<?>", "UIInterfaceOrientation<?>"},
      {-1, "UIDeviceOrientation<?>", "UIInterfaceOrientation<?>"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(stringForDeviceOrientation(c.value), c.device) << c.value;
    EXPECT_STREQ(stringForInterfaceOrientation(c.value), c.interface) << c.value;
  }
}

// One post adds one entry to both lists, so the same index in posted and seen describes the same
// notification.
class RecordingBus final : public NotificationBus {
 public:
  explicit RecordingBus(const RecordedOrientation* orientation = nullptr) : watched(orientation) {}
  void post(std::string_view name) override {
    posted.emplace_back(name);
    seen.push_back(watched ? watched->orientation() : 0);
  }
  // May be null, and is set after construction: the orientation takes the bus in its constructor,
  // so the bus has to exist first. Without it, post records 0.
  const RecordedOrientation* watched;
  std::vector<std::string> posted;
  std::vector<int32_t> seen;  // the recorded orientation at each post
};

TEST(ZVUtilitiesTest, WillAndDidRotateNotificationsInOrder) {
  ManualTimers timers;
  RecordingBus bus;
  RecordedOrientation recorded(bus, timers);
  bus.watched = &recorded;
  EXPECT_EQ(recorded.orientation(), 1);

  // The recorded orientation starts at 1, so a rotation to 1 is no change and schedules no timer.
  recorded.interfaceWillRotateToOrientation(1);
  EXPECT_TRUE(bus.posted.empty()) << "the recorded value posts nothing";
  EXPECT_EQ(timers.pending(), 0u);

  // The will-rotate notice goes out within the call, while the new value is stored only when the
  // timer fires.
  recorded.interfaceWillRotateToOrientation(3);
  EXPECT_EQ(bus.posted, std::vector<std::string>{kInterfaceWillRotateNotification});
  EXPECT_EQ(recorded.orientation(), 1) << "the old orientation until the timer fires";
  EXPECT_FALSE(recorded.orientationIsLandscape());
  // A second call before the timer compares with the old value and posts again.
  recorded.interfaceWillRotateToOrientation(4);
  EXPECT_EQ(bus.posted.size(), 2u);
  EXPECT_EQ(timers.delays, (std::vector<double>{kShellTimerDelaySeconds, kShellTimerDelaySeconds}));

  // The two actions fire in the order they were scheduled. Each stores the orientation it was
  // scheduled with and then posts, so the observer sees 3 and then 4; reading one shared latest
  // value would have shown 4 twice.
  timers.runDue();
  const std::vector<std::string> expected = {
      kInterfaceWillRotateNotification, kInterfaceWillRotateNotification, kInterfaceDidRotateNotification,
      kInterfaceDidRotateNotification};
  EXPECT_EQ(bus.posted, expected);
  EXPECT_EQ(bus.seen, (std::vector<int32_t>{1, 1, 3, 4})) << "each did-rotate sees its own orientation";
  EXPECT_EQ(recorded.orientation(), 4);
  EXPECT_TRUE(recorded.orientationIsLandscape());
}

TEST(ZVUtilitiesTest, AnAlertThatIsNotFatalLeavesTheProcessRunning) {
  ManualTimers timers;
  HeadlessAlertHost host;
  errorWithTitle(host, timers, "Download", "Not here", false);
  ASSERT_EQ(host.alerts().size(), 1u);
  EXPECT_EQ(host.alerts()[0].title, "Download");
  EXPECT_EQ(host.alerts()[0].message, "Not here");
  EXPECT_EQ(host.alerts()[0].button, "Thanks");
  // A pending timer would be the scheduled exit, so none may exist after an alert that is not
  // fatal.
  EXPECT_EQ(timers.pending(), 0u);
}

TEST(ZVUtilitiesTest, TheDownloadRefusalShowsOneAlertThroughTheHost) {
  ManualTimers timers;
  HeadlessAlertHost host;
  // The host and timers are bound here, leaving a callable that takes just the title, the message
  // and whether the error is fatal.
  const auto alert = errorAlertOf(host, timers);
  alert("Download Error", "File downloads not supported.", false);
  ASSERT_EQ(host.alerts().size(), 1u);
  EXPECT_EQ(host.alerts()[0].title, "Download Error");
  EXPECT_EQ(host.alerts()[0].message, "File downloads not supported.");
  EXPECT_EQ(timers.pending(), 0u);
}

TEST(ZVUtilitiesDeathTest, AHeadlessFatalAlertExitsWithOne) {
  // The child's exit code tells the outcomes apart: 3 if the exit was not scheduled with the
  // expected delay, 2 if the timer returned, and the wanted 1 if the timer itself exited. The text
  // after it must appear on the child's standard error.
  EXPECT_EXIT(
      {
        ManualTimers timers;
        HeadlessAlertHost host;
        errorWithTitle(host, timers, "Broken", "Cannot go on", true);
        if (timers.delays != std::vector<double>{kShellTimerDelaySeconds}) std::_Exit(3);
        timers.runDue();
        std::_Exit(2);  // not reached: the timer exits
      },
      ::testing::ExitedWithCode(1), "alert: Broken: Cannot go on");
}

TEST(ZVUtilitiesTest, BatteryFromAPowerSupplyTree) {
  TempFolder folder;
  const std::string root = folder.path + "/power_supply";
  EXPECT_EQ(currentCapacity(root), 0.0f) << "no tree";
  EXPECT_EQ(maxCapacity(root), 0.0f);
  // A mains adapter has an online file but no capacity file, so it does not count as a battery.
  folder.write("power_supply/AC/online", "1\n");
  EXPECT_EQ(currentCapacity(root), 0.0f) << "no supply with a capacity";
  EXPECT_EQ(maxCapacity(root), 0.0f);
  // BAT1 is written before BAT0, so an answer of 87 shows that the name decides, not the order of
  // creation.
  folder.write("power_supply/BAT1/capacity", "12\n");
  folder.write("power_supply/BAT0/capacity", "87\n");
  EXPECT_EQ(currentCapacity(root), 87.0f) << "the first supply by name";
  // The maximum is 100 once a supply has a capacity, and 0 while none has.
  EXPECT_EQ(maxCapacity(root), 100.0f);
  // BAT0 still comes first by name, but its text is no number, so the search goes on to BAT1 and
  // its 12.
  folder.write("power_supply/BAT0/capacity", "garbage\n");
  EXPECT_EQ(currentCapacity(root), 12.0f) << "an unreadable capacity is skipped";
}

TEST(ZVUtilitiesTest, Lines) {
  using Lines = std::vector<std::string>;
  // Only the newline separates, and empty lines are dropped. A carriage return is kept as part of
  // its line, so "dos\r\n" gives "dos\r".
  const struct {
    const char* text;
    Lines lines;
  } cases[] = {
      {"first\n\nsecond\n", {"first", "second"}}, {"", {}}, {"\n\n", {}}, {"one", {"one"}},
      {"dos\r\nline\r\n", {"dos\r", "line\r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(linesInString(c.text), c.lines) << c.text;

  TempFolder folder;
  // The byte order mark must not end up in the first line. The literal is split after it because a
  // following "a" would be read as another hexadecimal digit of \xBF.
  folder.write("App.app/list.txt",
               "\xEF\xBB\xBF"
               "a\nb\n");
  EXPECT_EQ(linesInBundleFile(folder.path + "/App.app", "list.txt"), (Lines{"a", "b"}));
  EXPECT_TRUE(linesInBundleFile(folder.path + "/App.app", "missing.txt").empty());
  // The file exists outside the bundle, so the empty results below come from refusing the path,
  // once climbing with ".." and once absolute, and not from a missing file.
  folder.write("secret.txt", "hidden\n");
  EXPECT_TRUE(linesInBundleFile(folder.path + "/App.app", "../secret.txt").empty());
  EXPECT_TRUE(linesInBundleFile(folder.path + "/App.app", folder.path + "/secret.txt").empty());
}

// Makes recognisable addresses that are printed but not dereferenced: multiples of 0x11, so the
// first is 0x11 and the fifteenth 0xff.
std::vector<const void*> addresses(size_t count) {
  std::vector<const void*> elements;
  for (size_t i = 1; i <= count; ++i) elements.push_back(reinterpret_cast<const void*>(i * 0x11));
  return elements;
}

TEST(ZVUtilitiesTest, HexStringGrowsPastFourteenElements) {
  EXPECT_EQ(hexString({}), "");
  const std::string fourteen = hexString(addresses(14));
  // Each element takes eight digits and a space, so fourteen take 14 * 9 = 126 characters. The
  // fifteenth starts at offset 126 and brings the size to 135.
  EXPECT_EQ(fourteen.size(), 126u);
  EXPECT_EQ(fourteen.substr(0, 18), "00000011 00000022 ");
  EXPECT_EQ(fourteen.back(), ' ');
  const std::string fifteen = hexString(addresses(15));
  EXPECT_EQ(fifteen.size(), 135u);
  EXPECT_EQ(fifteen.substr(126), "000000ff ");
  // Eight digits are a minimum width: an address that needs twelve is printed in full, not cut to
  // its low half.
  EXPECT_EQ(hexString({reinterpret_cast<const void*>(0x7f12345678abULL)}), "7f12345678ab ")
      << "the whole word";
}

TEST(ZVUtilitiesTest, StackOperations) {
  std::vector<std::string> stack;
  // An empty stack has a null top, so looking is allowed at any time, while popping requires an
  // element.
  EXPECT_EQ(topObject(stack), nullptr);
  pushObject(stack, std::string("a"));
  pushObject(stack, std::string("b"));
  EXPECT_EQ(*topObject(stack), "b");
  EXPECT_EQ(popRetainedObject(stack), "b");
  EXPECT_EQ(popRetainedObject(stack), "a");
  // The pop runs in a child process that is expected to die with the failed condition in its
  // message; the test's own process goes on.
  EXPECT_DEATH(popRetainedObject(stack), "stack.empty");
}

TEST(ZVUtilitiesTest, TouchOrder) {
  const double nan = std::nan("");
  // A comparison with NaN is false in both directions, so a pair holding one is neither older nor
  // newer and gives 0.
  const struct {
    double a, b;
    int order;
  } cases[] = {{1.0, 2.0, -1}, {2.0, 1.0, 1}, {1.5, 1.5, 0}, {nan, 1.0, 0}, {1.0, nan, 0}, {nan, nan, 0}};
  for (const auto& c : cases) EXPECT_EQ(compareTouchTimestamps(c.a, c.b), c.order) << c.a << " " << c.b;

  struct Touch {
    double timestamp;
    int id;
  };
  std::vector<Touch> touches = {{3.0, 0}, {1.0, 1}, {2.0, 2}, {1.0, 3}};
  // The three-way result becomes the "comes before" test the sort needs. Touches 1 and 3 share the
  // time 1.0 and compare as equal, so the stable sort keeps their order, giving 1, 3, 2, 0.
  std::stable_sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) {
    return compareTouchTimestamps(a.timestamp, b.timestamp) < 0;
  });
  EXPECT_EQ(touches[0].id, 1) << "oldest first, equal times in their own order";
  EXPECT_EQ(touches[1].id, 3);
  EXPECT_EQ(touches[3].id, 0);
}

}  // namespace
}  // namespace shell::test
