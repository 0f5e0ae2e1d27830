// The launch: the root content of local and http contents, the first
// invoke's arguments, and the two launch routines against a runtime that
// records what it is asked.
#include "host/shell/LaunchContent.h"

#include <gtest/gtest.h>

namespace shell::test {
namespace {

// Follows a launch from descriptor to runtime calls. The first two tests check the pure steps,
// rootContentFor and initialInvokeArguments, by table. The later ones drive a Launch,
// loadRootContent first and then sendInitialInvoke, against RecordingRuntime, which turns the
// calls it receives into lines of text. Comparing the whole list checks the order of the calls as
// well as their arguments.
ZVAppDescriptor descriptorWith(const char* content, bool visible = true) {
  PlistValue info = PlistValue::dictionary();
  // A null content leaves the key out altogether, which is how the tests reach the
  // "initialContent" fallback.
  if (content) info.set("ZVInitialWindowContent", PlistValue::string(content));
  info.set("ZVInitialWindowVisible", PlistValue::boolean(visible));
  return ZVAppDescriptor(info, "/apps/Demo.app");
}

TEST(LaunchContentTest, RootContent) {
  // A local path is split: "movies/start.swf" under "/apps/" gives directory "/apps/movies" and
  // file "start.swf", and the URL keeps just the file name, "app:/start.swf". The trailing slash
  // must not be doubled. Without content the directory is the bundle's own path, and http content
  // keeps its URL unchanged.
  const struct {
    const char* content;
    const char* applicationDirectory;
    const char* directory;
    const char* fileName;
    const char* url;
  } cases[] = {
      {nullptr, "/apps", "/apps/Demo.app", "initialContent", "app:/initialContent"},
      {"movies/start.swf", "/apps/", "/apps/movies", "start.swf", "app:/start.swf"},
      {"http://example.test/app.swf", "/apps", "/apps/Nimbo.app/TestApps/URL", "application.xml",
       "http://example.test/app.swf"},
  };
  for (const auto& c : cases) {
    const RootContent root = rootContentFor(descriptorWith(c.content), c.applicationDirectory);
    EXPECT_EQ(root.directory, c.directory) << c.applicationDirectory;
    EXPECT_EQ(root.fileName, c.fileName);
    EXPECT_EQ(root.url, c.url);
  }
}

TEST(LaunchContentTest, InvokeArguments) {
  using Args = std::vector<std::string>;
  // Only what follows the first "--" reaches the content, so "-v one" without it yields nothing
  // and a second "--" is passed on as an ordinary argument. A launch URL replaces the command-line
  // arguments entirely: with "-- one" and a URL the result is the URL alone.
  const struct {
    Args args;
    std::optional<std::string> url;
    Args expected;
  } cases[] = {
      {{"/bin/plumo", "-v", "--", "one", "two"}, std::nullopt, {"one", "two"}},
      {{"/bin/plumo", "-v", "one"}, std::nullopt, {}},
      {{"/bin/plumo", "--"}, std::nullopt, {}},
      {{"/bin/plumo", "--", "a", "--", "b"}, std::nullopt, {"a", "--", "b"}},
      {{}, std::nullopt, {}},
      {{"/bin/plumo", "--", "one"}, "plumo://open/this", {"plumo://open/this"}},
  };
  for (const auto& c : cases) EXPECT_EQ(initialInvokeArguments(c.args, c.url), c.expected);
}

// Stands in for the runtime. Setting the closed hook stores it without adding a line to calls, so
// the expected lists show no entry for it.
class RecordingRuntime final : public LaunchRuntime {
 public:
  void setWindowClosedHook(std::function<void()> hook) override { closedHook = std::move(hook); }
  void windowClosed() override { calls.push_back("windowClosed"); }
  void setContentDirectory(const std::string& directory) override {
    calls.push_back("directory " + directory);
  }
  WindowId createInitialWindow(const WindowInitOptions& options, const std::string& title) override {
    calls.push_back("window " + options.type + " " + options.systemChrome + " " + title);
    createdOptions = options;
    // An arbitrary handle; "show 7" in the log then proves that the launch shows the window it was
    // given here.
    return 7;
  }
  void loadRootMovie(const std::string& url, int32_t maxVersion, const std::string& ns) override {
    calls.push_back("load " + url + " " + std::to_string(maxVersion) + " " + ns);
  }
  void showWindow(WindowId window) override { calls.push_back("show " + std::to_string(window)); }
  bool dispatchStatusEvent(const std::string& type, bool bubbles, bool cancelable, const std::string& code,
                           const std::string& level) override {
    // The two bools print as digits, so "00" in an expected line means neither bubbling nor
    // cancelable.
    calls.push_back("status " + type + " " + std::to_string(bubbles) + std::to_string(cancelable) + " " +
                    code + " " + level);
    // False reports a script error during the event, which has to keep the invoke event from being
    // sent.
    return !statusThrows;
  }
  bool dispatchInvokeEvent(const std::string& directory, const std::vector<std::string>& arguments,
                           const std::string& reason) override {
    std::string line = "invoke " + directory + " " + reason;
    for (const std::string& argument : arguments) line += " [" + argument + "]";
    calls.push_back(line);
    return true;
  }

  std::vector<std::string> calls;
  std::function<void()> closedHook;
  WindowInitOptions createdOptions;
  bool statusThrows = false;
};

TEST(LaunchContentTest, LoadThenInvoke) {
  ZVAppDescriptor descriptor = descriptorWith(nullptr);
  descriptor.setArgs({"/bin/plumo", "--", "one", "two"});
  RecordingRuntime runtime;
  Launch launch(descriptor, runtime);
  launch.loadRootContent("/apps");
  EXPECT_FALSE(runtime.createdOptions.transparent || runtime.createdOptions.minimizable ||
               runtime.createdOptions.maximizable || runtime.createdOptions.resizable);
  EXPECT_TRUE(launch.sendInitialInvoke());
  // The window must exist before the movie loads and is shown after it, and the status event comes
  // before the invoke. The invoke carries the arguments after "--" and the same directory that was
  // set first.
  const std::vector<std::string> expected = {
      "directory /apps/Demo.app",
      "window normal standard TestApp",
      "load app:/initialContent 10 " + std::string(kDefaultNamespaceURI),
      "show 7",
      "status status 00 primary status",
      "invoke /apps/Demo.app standard [one] [two]",
  };
  EXPECT_EQ(runtime.calls, expected);

  // Calling an empty std::function throws, so the test stops here if the launch installed no hook.
  ASSERT_TRUE(runtime.closedHook);
  runtime.closedHook();
  EXPECT_FALSE(launch.initialWindow().has_value()) << "the closed window is forgotten";
  EXPECT_EQ(runtime.calls.back(), "windowClosed");
}

TEST(LaunchContentTest, HiddenWindowAndAScriptErrorInTheStatusEvent) {
  ZVAppDescriptor descriptor = descriptorWith(nullptr, false);
  RecordingRuntime runtime;
  runtime.statusThrows = true;
  Launch launch(descriptor, runtime);
  launch.loadRootContent("/apps");
  // Drops the calls made while loading, so the last check sees just what sendInitialInvoke did.
  runtime.calls.clear();
  EXPECT_FALSE(launch.sendInitialInvoke());
  EXPECT_EQ(runtime.calls, std::vector<std::string>{"status status 00 primary status"});
}

}  // namespace
}  // namespace shell::test
