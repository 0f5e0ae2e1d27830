// Opening a URL outside the player: the desktop's opener (xdg-open) for a
// browser window, and the headless stand-in that only logs and records.
// URLs come from content, so only http and https leave, and the URL
// reaches the opener as one argument of a spawned process: no shell ever
// reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shell {

// The URL's scheme is http or https (any case).
bool isDesktopUrl(const char* url);

// The URL a navigation opens: the request's URL without its leading tabs,
// line breaks and spaces, followed by "?" and the request's data when it
// carries some (a browser window takes no body, so the data travels as the
// query). A URL that already ends with the data is opened as it is; the
// data ends at its first NUL byte, which no process argument can carry.
std::string navigationUrl(const char* url, const uint8_t* data, int32_t length);

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // True when the URL was handed on.
  virtual bool openUrl(const char* url) = 0;
};

// Spawns the opener (a program name searched on PATH, or a path) with the
// URL as its one argument and reaps it on a thread of its own, so a slow
// opener never holds the caller. Refuses other schemes.
class DesktopUrlLauncher final : public UrlLauncher {
 public:
  explicit DesktopUrlLauncher(std::string opener = "xdg-open") : m_opener(std::move(opener)) {}
  bool openUrl(const char* url) override;

 private:
  std::string m_opener;
};

// Writes "navigate: URL" to the standard error stream and keeps the URL.
class HeadlessUrlLauncher final : public UrlLauncher {
 public:
  bool openUrl(const char* url) override;
  const std::vector<std::string>& opened() const { return m_opened; }

 private:
  std::vector<std::string> m_opened;
};

}  // namespace shell
