// One level of a folder listing, with each entry's kind.
#include "services/files/FileIterators.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/icu/Normalization.h"

namespace services {

std::string composedName(const char* name) {
  std::string composed;
  if (!platform::icu::normalizeToNfc(name, composed)) composed = name;
  return composed;
}

bool OSXFileIterator::next(player::FileEntry& entry) {
  for (;;) {
    const dirent* each = readdir(m_stream);
    if (!each) return false;
    if (strcmp(each->d_name, ".") == 0 || strcmp(each->d_name, "..") == 0) continue;
    // Reading the stream never descends, so a listing is one level deep.
    struct stat status;
    const std::string full = m_folder + player::kPathSeparator + each->d_name;
    entry.kind = stat(full.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? 1 : 0;
    entry.name.setUtf8(composedName(each->d_name).c_str());
    return true;
  }
}

}  // namespace services
