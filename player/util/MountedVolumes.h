// Whether a path lies on a mounted volume: a path under an entry of the
// volumes folder ("/Volumes/", which this host does not have, so the answer
// there is always false).
//
// Invariant: the folder is always closed again; an unreadable folder
// answers false.
#pragma once

namespace platform {

bool isMountedVolumePath(const char* path);
// The same test against the entries of `volumesFolder` (ending in "/"):
// true when the path starts, ignoring ASCII case, with the folder followed
// by an entry whose name does not begin with ".".
bool isPathOnVolumeIn(const char* volumesFolder, const char* path);

}  // namespace platform
