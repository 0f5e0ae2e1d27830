// The root content, the first invoke's arguments and the launch routines.
#include "host/shell/LaunchContent.h"

#include <algorithm>

namespace shell {

namespace {

// Works out the root movie's place and URL, then launches it in two steps: loadRootContent creates
// the window and loads the movie, sendInitialInvoke shows the window and sends the first events.
// The second relies on the content and window that the first has stored.
bool isHttpContent(std::string_view content) { return content.starts_with("http://"); }

}  // namespace

RootContent rootContentFor(const ZVAppDescriptor& descriptor, std::string_view applicationDirectory) {
  const std::string& content = descriptor.initialWindowContent();
  std::string path(applicationDirectory);
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += isHttpContent(content) ? std::string(kHttpTestContentPath) : content;
  RootContent root;
  // A slash is certain, as one was ensured above: "bin/main.swf" under "/app" gives directory
  // "/app/bin", file name "main.swf" and URL "app:/main.swf". HTTP content keeps its own URL
  // though its path is local.
  const size_t slash = path.rfind('/');
  root.directory = path.substr(0, slash);
  root.fileName = path.substr(slash + 1);
  root.url = isHttpContent(content) ? content : "app:/" + root.fileName;
  return root;
}

std::vector<std::string> initialInvokeArguments(const std::vector<std::string>& args,
                                                const std::optional<std::string>& urlToOpen) {
  // A URL to open displaces the arguments altogether.
  if (urlToOpen) return {*urlToOpen};
  const auto marker = std::find(args.begin(), args.end(), "--");
  if (marker == args.end()) return {};
  // The marker itself is left out: "-x -- a b" gives "a" and "b".
  return std::vector<std::string>(marker + 1, args.end());
}

void Launch::loadRootContent(std::string_view applicationDirectory) {
  m_runtime.setWindowClosedHook([this] {
    m_initialWindow.reset();
    m_runtime.windowClosed();
  });
  m_content = rootContentFor(m_descriptor, applicationDirectory);
  m_runtime.setContentDirectory(m_content.directory);
  m_initialWindow = m_runtime.createInitialWindow(WindowInitOptions(), m_descriptor.initialWindowTitle());
  m_runtime.loadRootMovie(m_content.url, m_descriptor.maxSWFMajorVersion(), m_descriptor.namespaceURI());
}

bool Launch::sendInitialInvoke() {
  // The window is null once the closed hook has run.
  if (m_descriptor.initialWindowVisible() && m_initialWindow) m_runtime.showWindow(*m_initialWindow);
  if (!m_runtime.dispatchStatusEvent("status", false, false, "primary", "status")) return false;
  return m_runtime.dispatchInvokeEvent(
      m_content.directory, initialInvokeArguments(m_descriptor.args(), m_descriptor.urlToOpen()), "standard");
}

}  // namespace shell
