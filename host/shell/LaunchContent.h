// The launch's root content and first invoke: where the root movie lies
// (its directory, its URL "app:/" + file name, or the http content as it
// stands), the arguments scripts receive in the first "invoke" event, and
// the two launch routines written against the runtime they drive.
//
// Invariants: an opened URL is the only invoke argument when there is one;
// otherwise only the arguments after the first "--" reach scripts. A script
// error while the status event goes out ends the first invoke before its
// invoke event.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/shell/ZVAppDescriptor.h"

namespace shell {

// The content path of an http content: the test application of the bundle.
inline constexpr char kHttpTestContentPath[] = "Nimbo.app/TestApps/URL/application.xml";

struct RootContent {
  std::string directory;  // the content directory
  std::string fileName;   // the root file's name
  std::string url;        // what the root movie loads from
};

// The root content of a descriptor's initialWindowContent below the
// application directory.
RootContent rootContentFor(const ZVAppDescriptor& descriptor, std::string_view applicationDirectory);
// The first invoke's arguments: the opened URL alone, else what follows the
// first "--" of the process arguments (nothing without one).
std::vector<std::string> initialInvokeArguments(const std::vector<std::string>& args,
                                                const std::optional<std::string>& urlToOpen);

// The initial window's options.
struct WindowInitOptions {
  std::string type = "normal";
  std::string systemChrome = "standard";
  bool transparent = false;
  bool minimizable = false;
  bool maximizable = false;
  bool resizable = false;
};

// What the launch asks of the runtime; the host's runtime implements it.
class LaunchRuntime {
 public:
  using WindowId = uint32_t;
  virtual ~LaunchRuntime() = default;
  // The player's window-closed hook.
  virtual void setWindowClosedHook(std::function<void()> hook) = 0;
  // The runtime's own window-closed handling (exits when it was the last
  // window and auto-exit is on).
  virtual void windowClosed() = 0;
  // Stores the application's content directory.
  virtual void setContentDirectory(const std::string& directory) = 0;
  virtual WindowId createInitialWindow(const WindowInitOptions& options, const std::string& title) = 0;
  virtual void loadRootMovie(const std::string& url, int32_t maxVersion, const std::string& namespaceURI) = 0;
  virtual void showWindow(WindowId window) = 0;
  // Dispatch through the application object's "dispatchEvent"; false when
  // a script threw.
  virtual bool dispatchStatusEvent(const std::string& type, bool bubbles, bool cancelable,
                                   const std::string& code, const std::string& level) = 0;
  virtual bool dispatchInvokeEvent(const std::string& currentDirectory,
                                   const std::vector<std::string>& arguments, const std::string& reason) = 0;
};

// The launch's state between loading the root content and the first invoke.
class Launch {
 public:
  Launch(ZVAppDescriptor& descriptor, LaunchRuntime& runtime)
      : m_descriptor(descriptor), m_runtime(runtime) {}

  // Hooks the window-closed handling, makes the initial window and starts
  // the root movie.
  void loadRootContent(std::string_view applicationDirectory);
  // Shows the initial window (when wanted), then the "status" and "invoke"
  // events; false when a script error ended it.
  bool sendInitialInvoke();

  const std::optional<LaunchRuntime::WindowId>& initialWindow() const { return m_initialWindow; }
  const RootContent& rootContent() const { return m_content; }

 private:
  ZVAppDescriptor& m_descriptor;
  LaunchRuntime& m_runtime;
  RootContent m_content;
  std::optional<LaunchRuntime::WindowId> m_initialWindow;
};

}  // namespace shell
