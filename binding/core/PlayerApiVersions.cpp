/*
 * Supplies the version masks and versioned package names that the core passes to setApiInfo, and
 * reduces the player's setting and root movie version to one version bit.
 */
#include "binding/core/PlayerApiVersions.h"

namespace velmora {

// Entry v - 660 belongs to version v and has its own bit set. Entry 1 is 0x55a, bits 1, 3, 4, 6, 8
// and 10, so 661 reaches 663 but not 662.
const uint32_t kPlayerApiCompatibilityMasks[kPlayerApiVersionCount] = {
    0x7ff, 0x55a, 0x7fc, 0x558, 0x550, 0x7e0, 0x540, 0x780, 0x500, 0x600, 0x400,
};

const char* const kPlayerVersionedUris[kPlayerVersionedUriCount] = {
    "",
    "__AS3__.vec",
    "vantric.utils",
    "velmora",
    "plumo.accessibility",
    "plumo.automation",
    "plumo.data",
    "plumo.debugger",
    "plumo.desktop",
    "plumo.display",
    "plumo.errors",
    "plumo.events",
    "plumo.external",
    "plumo.filesystem",
    "plumo.filters",
    "plumo.geom",
    "plumo.globalization",
    "plumo.html",
    "plumo.html.script",
    "plumo.media",
    "plumo.net",
    "plumo.net.dns",
    "plumo.net.drm",
    "plumo.printing",
    "plumo.profiler",
    "plumo.sampler",
    "plumo.security",
    "plumo.sensors",
    "plumo.system",
    "plumo.text",
    "plumo.text.engine",
    "plumo.text.ime",
    "plumo.ui",
    "plumo.utils",
    "plumo.xml",
};

uint32_t playerDefaultApiVersion(int32_t setting, int32_t rootMovieVersion) {
  constexpr int32_t kLastVersion = kPlayerFirstApiVersion + int32_t(kPlayerApiVersionCount) - 1;
  int32_t version;
  if (setting >= kPlayerFirstApiVersion && setting <= kLastVersion) version = setting;
  else if (rootMovieVersion == 9) version = 660;
  else if (rootMovieVersion == 10) version = 667;
  else version = setting <= 8 ? 660 : 667;
  // The range checks keep the shift between 0 and 10: setting 665 gives 0x20, while setting 5 with
  // movie version 11 falls to 660 and gives 1.
  return 1u << (version - kPlayerFirstApiVersion);
}

}  // namespace velmora
