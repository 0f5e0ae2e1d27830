// The shell utilities: name tables, the recorded orientation, alerts, the
// battery, text lines, the hexadecimal dump and the touch ordering.
#include "host/shell/ZVUtilities.h"

#include <dirent.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace shell {

namespace {

// Console messages 1 to 101 by number.
constexpr const char* kConsoleIds[] = {
    "IDS_CONSOLE_CASE",
    "IDS_CONSOLE_SANDBOX",
    "IDS_CONSOLE_NOT_PERMITTED",
    "IDS_CONSOLE_TITLE",
    "IDS_CONSOLE_FSCOMMAND_HALTED",
    "IDS_CONSOLE_URL_HALTED",
    "IDS_CONSOLE_SECURITY_CONTEXT",
    "IDS_CONSOLE_SECURITY_NULL",
    "IDS_CONSOLE_SECURITY_PLAYER",
    "IDS_CONSOLE_WARN_NO_PROP",
    "IDS_CONSOLE_WARN_NOT_A_FUNC",
    "IDS_CONSOLE_WARN_NOT_DEFINED",
    "IDS_CONSOLE_WARN_400",
    "IDS_CONSOLE_WARN_401",
    "IDS_CONSOLE_WARN_402",
    "IDS_CONSOLE_WARN_403",
    "IDS_CONSOLE_WARN_404",
    "IDS_CONSOLE_WARN_405",
    "IDS_CONSOLE_WARN_406",
    "IDS_CONSOLE_WARN_500",
    "IDS_CONSOLE_WARN_501",
    "IDS_CONSOLE_WARN_502",
    "IDS_CONSOLE_WARN_503",
    "IDS_CONSOLE_WARN_504",
    "IDS_CONSOLE_WARN_505",
    "IDS_CONSOLE_WARN_NO_CONNECT",
    "IDS_CONSOLE_WARN_FAIL_ALLOCATE_URL",
    "IDS_CONSOLE_WARN_CORRUPT_DATA",
    "IDS_CONSOLE_WARN_FAIL_PLACE",
    "IDS_CONSOLE_WARN_FAIL_PLACE_MISSING_CHAR",
    "IDS_CONSOLE_WARN_FTP_FILE",
    "IDS_CONSOLE_WARN_HTTP_REQUEST",
    "IDS_CONSOLE_WARN_HTTP_QUERY",
    "IDS_CONSOLE_WARN_HTTP_SEND",
    "IDS_CONSOLE_WARN_NET_CONNECT",
    "IDS_CONSOLE_WARN_NET_OPEN",
    "IDS_CONSOLE_WARN_UNKNOWN_DOWNLOAD_TYPE",
    "IDS_CONSOLE_WARN_BAD_PORT",
    "IDS_CONSOLE_WARN_WARNING_LIMIT",
    "IDS_CONSOLE_WARN_UNDECLARED_PROP",
    "IDS_CONSOLE_WARN_UNDECLARED_VAR",
    "IDS_CONSOLE_WARN_SOCKET_ERROR",
    "IDS_CONSOLE_WARN_STACK",
    "IDS_CONSOLE_WARN_HOST",
    "IDS_CONSOLE_WARN_GENERIC_HOST",
    "IDS_CONSOLE_WARN_EXCEPTION",
    "IDS_CONSOLE_WARN_HTTP_STATUS",
    "IDS_CONSOLE_WARN_NO_URL",
    "IDS_CONSOLE_SECURITY_DIALOG",
    "IDS_CONSOLE_LOCAL_OUTBOUND",
    "IDS_CONSOLE_LOCAL_INBOUND",
    "IDS_CONSOLE_WARN_AVM1_LOADED_AVM2",
    "IDS_CONSOLE_WINDOW_HALTED",
    "IDS_CONSOLE_ALLOW_NETWORK",
    "IDS_CONSOLE_NO_POLICY_FILE",
    "IDS_CONSOLE_BAD_POLICY_FILE",
    "IDS_CONSOLE_PREFIX_OK",
    "IDS_CONSOLE_PREFIX_WARNING",
    "IDS_CONSOLE_PREFIX_ERROR",
    "IDS_CONSOLE_GOOD_POLICY_FILE",
    "IDS_CONSOLE_BAD_POLICY_FILE_TYPE",
    "IDS_CONSOLE_NO_POLICY_FILE_TYPE",
    "IDS_CONSOLE_POLICY_FILE_NO_HEADERS",
    "IDS_CONSOLE_POLICY_FILE_REDIRECT",
    "IDS_CONSOLE_POLICY_FILE_CROSS_DOMAIN",
    "IDS_CONSOLE_TOP_URL",
    "IDS_CONSOLE_META_POLICY_HDR_UNKNOWN",
    "IDS_CONSOLE_META_POLICY_HDR_FTP",
    "IDS_CONSOLE_META_POLICY_HDR_CONFLICT",
    "IDS_CONSOLE_META_POLICY_HDR_PREV",
    "IDS_CONSOLE_POLICY_FILE_NONE_THIS_RSP",
    "IDS_CONSOLE_POLICY_FILE_SITE_NONMASTER",
    "IDS_CONSOLE_META_POLICY_BAD_BY_TYPE",
    "IDS_CONSOLE_META_POLICY_BAD_BY_FTP",
    "IDS_CONSOLE_META_POLICY_BAD_THIS_RESPONSE",
    "IDS_CONSOLE_META_POLICY_FILE_UNKNOWN",
    "IDS_CONSOLE_META_POLICY_FILE_PREV",
    "IDS_CONSOLE_META_POLICY_DEFAULT",
    nullptr,  // 79 has no name
    "IDS_CONSOLE_POLICY_FILE_SOCK_TIMEOUT",
    "IDS_CONSOLE_META_POLICY_IMPLICIT",
    "IDS_CONSOLE_META_POLICY_REJECT",
    "IDS_CONSOLE_POLICY_FILE_TOO_BIG",
    "IDS_CONSOLE_MASTER_SELF_INVALIDATED",
    "IDS_CONSOLE_POLICY_FILE_BAD_PORT_SPEC",
    "IDS_CONSOLE_POLICY_FILE_BAD_ALLOW",
    "IDS_CONSOLE_REQUEST_ALLOWED_BY_POLICY",
    "IDS_CONSOLE_REQUEST_DENIED_NO_POLICY",
    "IDS_CONSOLE_SOCKET_UNAVAILABLE",
    "IDS_CONSOLE_NO_ASFUNCTION",
    "IDS_CONSOLE_POLICY_BAD_SECURE_ATTR",
    "IDS_CONSOLE_POLICY_SOCK_SECURE_ATTR",
    "IDS_CONSOLE_POLICY_REASON_DATA",
    "IDS_CONSOLE_POLICY_REASON_HEADERS",
    "IDS_CONSOLE_QUESTIONABLE_SCRIPTING",
    "IDS_CONSOLE_WARN_ALLOW_NEVER",
    "IDS_CONSOLE_WARN_ALLOW_SAMEDOM",
    "IDS_CONSOLE_WARN_3D_SURFACE_TOO_BIG",
    "IDS_CONSOLE_WARN_FILTER_TOO_BIG",
    "IDS_CONSOLE_FORCE_DOWNLOAD_WAS_SET",
    "IDS_CONSOLE_USER_ACTION_REQUIRED",
};

// Indexed by the orientation value itself, starting at 0 for unknown.
constexpr const char* kDeviceOrientations[] = {
    "UIDeviceOrientationUnknown",
    "UIDeviceOrientationPortrait",
    "UIDeviceOrientationPortraitUpsideDown",
    "UIDeviceOrientationLandscapeLeft",
    "UIDeviceOrientationLandscapeRight",
    "UIDeviceOrientationFaceUp",
    "UIDeviceOrientationFaceDown",
};

// Starts at orientation 1, so callers subtract one. Landscape right comes before left here, the
// reverse of the device names above.
constexpr const char* kInterfaceOrientations[] = {
    "UIInterfaceOrientationPortrait",
    "UIInterfaceOrientationPortraitUpsideDown",
    "UIInterfaceOrientationLandscapeRight",
    "UIInterfaceOrientationLandscapeLeft",
};

template <size_t N>
const char* nameAt(const char* const (&names)[N], int64_t index, const char* unknown) {
  // An index out of range and a null entry both end as the unknown text, so callers never get a
  // null pointer.
  const char* name = index >= 0 && index < static_cast<int64_t>(N) ? names[index] : nullptr;
  return name ? name : unknown;
}

// The capacity percentage of one power supply; -1 when it has none.
int supplyCapacity(const std::string& folder) {
  std::ifstream file(folder + "/capacity");
  int percent = -1;
  // A missing file and text that is no number both fail the read and count as no capacity. A
  // reading above 100 is cut to 100.
  if (!(file >> percent) || percent < 0) return -1;
  return std::min(percent, 100);
}

// Tries the entries of root in name order and stops at the first usable capacity. If "AC" has no
// capacity file and "BAT0" reads 87, the result is 87. An unreadable root gives -1.
int firstSupplyCapacity(const std::string& root) {
  DIR* listing = ::opendir(root.c_str());
  if (!listing) return -1;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing))
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  ::closedir(listing);
  // readdir promises no order, so sorting is what makes the choice the same on each call.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const int percent = supplyCapacity(root + "/" + name);
    if (percent >= 0) return percent;
  }
  return -1;
}

}  // namespace

// Message 1 sits at index 0. Widening before the subtraction keeps the lowest 32-bit number from
// overflowing.
const char* stringForLocalizedId(int32_t n) { return nameAt(kConsoleIds, int64_t(n) - 1, "IDS_<?>"); }

const char* stringForDeviceOrientation(int32_t orientation) {
  return nameAt(kDeviceOrientations, orientation, "UIDeviceOrientation<?>");
}

const char* stringForInterfaceOrientation(int32_t orientation) {
  return nameAt(kInterfaceOrientations, int64_t(orientation) - 1, "UIInterfaceOrientation<?>");
}

void RecordedOrientation::interfaceWillRotateToOrientation(int32_t orientation) {
  // The comparison is with the recorded orientation, not with a change whose timer is still
  // pending.
  if (orientation == m_orientation) return;
  m_bus.post(kInterfaceWillRotateNotification);
  // The action holds this object, so the object must outlive the pending timer.
  m_timers.scheduleOnce(kShellTimerDelaySeconds, [this, orientation] {
    // Recorded before the post, so that listeners of the did-rotate notification already read the
    // new orientation.
    m_orientation = orientation;
    m_bus.post(kInterfaceDidRotateNotification);
  });
}

void HeadlessAlertHost::showAlert(const std::string& title, const std::string& message,
                                  const std::string& button) {
  std::fprintf(stderr, "alert: %s: %s [%s]\n", title.c_str(), message.c_str(), button.c_str());
  std::fflush(stderr);
  m_alerts.push_back({title, message, button});
}

void errorWithTitle(AlertHost& host, RunLoopTimers& timers, const std::string& title,
                    const std::string& message, bool fatal) {
  host.showAlert(title, message, kAlertCancelButton);
  // Leaving through a timer lets this function return and the caller finish its work before the
  // process ends.
  if (fatal) timers.scheduleOnce(kShellTimerDelaySeconds, [] { std::exit(1); });
}

std::function<void(const char*, const char*, bool)> errorAlertOf(AlertHost& host, RunLoopTimers& timers) {
  // Null texts become empty ones, because building a std::string from a null pointer is undefined.
  // The host and the timers are held by reference.
  return [&host, &timers](const char* title, const char* message, bool fatal) {
    errorWithTitle(host, timers, title ? title : "", message ? message : "", fatal);
  };
}

// The power supply files are read afresh on each call. A result of 0 can mean an empty battery or
// none at all; maxCapacity tells them apart with 100 or 0.
float currentCapacity(const std::string& root) {
  const int percent = firstSupplyCapacity(root);
  return percent < 0 ? 0.0f : static_cast<float>(percent);
}

// Capacities are percentages, so the maximum is 100 whenever a supply answers, whatever its
// reading.
float maxCapacity(const std::string& root) { return firstSupplyCapacity(root) < 0 ? 0.0f : 100.0f; }

// For "a\n\nb" the passes start at 0, 2 and 3: the first gives "a", the second finds nothing
// before the next break and is dropped, and the third gives "b". A final line break adds no line.
std::vector<std::string> linesInString(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    // The last line needs no line break: the end of the text closes it, and the step past that end
    // stops the loop.
    if (end == std::string_view::npos) end = text.size();
    if (end > start) lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> linesInBundleFile(const std::string& bundleDirectory, const std::string& name) {
  // The name stays inside the bundle: no absolute path, no ".." component.
  if (name.empty() || name[0] == '/') return {};
  // Whole components are compared, so "a/../b" is refused while "a..b" is an ordinary name.
  std::stringstream parts(name);
  for (std::string part; std::getline(parts, part, '/');)
    if (part == "..") return {};
  std::string path = bundleDirectory;
  // A separator is added only where the directory does not already end with one.
  if (path.empty() || path.back() != '/') path.push_back('/');
  std::ifstream file(path + name, std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  std::string content = text.str();
  // Left in place, the mark would become part of the first line and spoil comparisons with it.
  if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);  // a UTF-8 byte-order mark
  return linesInString(content);
}

std::string hexString(const std::vector<const void*>& elements) {
  std::string out;
  // Nine characters are eight digits and a space. Longer addresses still fit in the result, which
  // then grows as needed.
  out.reserve(elements.size() * 9);
  // Room for the 16 digits of a 64-bit address, the space and the terminating zero, 18 characters
  // in all.
  char group[24];
  for (const void* element : elements) {
    // Eight is a minimum width: 0x1a2b becomes "00001a2b ", and a longer address keeps all its
    // digits.
    std::snprintf(group, sizeof group, "%08" PRIxPTR " ", reinterpret_cast<uintptr_t>(element));
    out += group;
  }
  return out;
}

int compareTouchTimestamps(double a, double b) {
  // Comparisons with NaN are false, so without this test such a pair would reach the last line and
  // give 1 in either order.
  if (std::isnan(a) || std::isnan(b) || a == b) return 0;
  return a < b ? -1 : 1;
}

}  // namespace shell
