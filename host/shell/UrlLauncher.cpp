// The URL launchers (see the header).
#include "host/shell/UrlLauncher.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <thread>

// Builds navigation URLs and hands them on: one launcher spawns an opener for http and https only,
// the other logs and records any non-null URL.
extern char** environ;

namespace shell {

bool isDesktopUrl(const char* url) {
  if (!url) return false;
  for (const char* scheme : {"http:", "https:"}) {
    if (strncasecmp(url, scheme, std::strlen(scheme)) == 0) return true;
  }
  return false;
}

std::string navigationUrl(const char* url, const uint8_t* data, int32_t length) {
  std::string text = url ? url : "";
  // For all-blank text the search gives npos, and the erase empties the string.
  text.erase(0, text.find_first_not_of("\t\n\r "));
  if (!data || length <= 0) return text;
  const auto* bytes = reinterpret_cast<const char*>(data);
  const std::string query(bytes, strnlen(bytes, size_t(length)));
  const bool endsWithQuery =
      text.size() >= query.size() && text.compare(text.size() - query.size(), query.size(), query) == 0;
  // "p" with data "x=1" gives "p?x=1"; "p?x=1" with the same data stays unchanged.
  if (!query.empty() && !endsWithQuery) text += "?" + query;
  return text;
}

bool DesktopUrlLauncher::openUrl(const char* url) {
  if (!isDesktopUrl(url)) return false;
  std::string argument(url);
  char* argv[] = {m_opener.data(), argument.data(), nullptr};
  pid_t child = 0;
  // The child inherits the environment; success means the opener was started, not that it showed
  // the page.
  if (posix_spawnp(&child, m_opener.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // The thread takes the pid by value, since it may outlive this call and the launcher.
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool HeadlessUrlLauncher::openUrl(const char* url) {
  if (!url) return false;
  std::fprintf(stderr, "navigate: %s\n", url);
  std::fflush(stderr);
  m_opened.emplace_back(url);
  return true;
}

}  // namespace shell
