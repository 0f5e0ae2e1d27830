// The user defaults and their file.
#include "host/shell/PlatformConfiguration.h"

#include <sys/stat.h>

#include <cerrno>

namespace shell {

namespace {

// Makes every missing folder of an absolute path.
bool makeFolders(const std::string& folder) {
  // Stops at each "/" past the first character and once more at the end, so "/a/b" makes "/a",
  // then "/a/b". Starting at 1 keeps the empty part before the leading slash from reaching mkdir.
  // A folder that already exists counts as made.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

ZVUserDefaults::ZVUserDefaults(std::string path) : m_path(std::move(path)) {
  if (m_path.empty()) return;
  std::optional<PlistValue> values = readPropertyListFile(m_path);
  if (values && values->is(PlistValue::Kind::Dictionary)) m_values = std::move(*values);
}

ZVUserDefaults ZVUserDefaults::forBundle(std::string_view bundleId) {
  // An empty folder must stay an empty path; appending the file name to it would point at
  // "/defaults.plist" in the root.
  const std::string folder = configurationFolder(bundleId);
  return ZVUserDefaults(folder.empty() ? std::string() : folder + "/defaults.plist");
}

bool ZVUserDefaults::boolForKey(std::string_view key) const {
  const PlistValue* value = m_values.find(key);
  return value && boolValue(*value).value_or(false);
}

bool ZVUserDefaults::synchronize() const {
  const size_t slash = m_path.rfind('/');
  // Refuses an empty path, one without a folder and a file directly in the root.
  if (slash == std::string::npos || slash == 0) return false;
  return makeFolders(m_path.substr(0, slash)) && writePropertyListFile(m_path, m_values);
}

bool ZVUserDefaults::userLanguages(std::vector<std::string>& languages) const {
  const PlistValue* list = m_values.find("AppleLanguages");
  if (!list || !list->is(PlistValue::Kind::Array)) return false;
  // Collected apart, so the caller's list stays as it was when a later item is no string. An empty
  // array succeeds with an empty list.
  std::vector<std::string> found;
  for (const PlistValue& item : list->items()) {
    if (!item.is(PlistValue::Kind::String)) return false;
    found.push_back(item.text());
  }
  languages = std::move(found);
  return true;
}

}  // namespace shell
