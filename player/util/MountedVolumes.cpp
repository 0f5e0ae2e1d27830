// The mounted-volume test (see the header).
#include "player/util/MountedVolumes.h"

#include <dirent.h>

#include <string>

#include "player/util/TextHelpers.h"

namespace platform {

bool isMountedVolumePath(const char* path) { return isPathOnVolumeIn("/Volumes/", path); }

bool isPathOnVolumeIn(const char* volumesFolder, const char* path) {
  if (!volumesFolder || !path) return false;
  DIR* folder = opendir(volumesFolder);
  if (!folder) return false;
  bool found = false;
  while (const dirent* entry = readdir(folder)) {
    // Passes over "." and ".." along with hidden entries; "." would otherwise match paths to
    // hidden names in the folder.
    if (entry->d_name[0] == '.') continue;
    const std::string volume = std::string(volumesFolder) + entry->d_name;
    if (player::startsWithIgnoreCase(path, volume.c_str())) {
      found = true;
      // Leaves the loop instead of returning, so that closedir below runs for a match as well.
      break;
    }
  }
  closedir(folder);
  return found;
}

}  // namespace platform
