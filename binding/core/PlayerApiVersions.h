// The API versions of the player library: versions 660 to 670 (version v is
// bit v - 660 of a mask), for each the mask of the versions whose API
// includes it, and the package names whose public namespaces are versioned.
// Two lines of versions share the numbers; a definition marked with a
// version is visible to the versions of its mask.
#pragma once

#include <cstdint>

namespace velmora {

inline constexpr int32_t kPlayerFirstApiVersion = 660;
inline constexpr uint32_t kPlayerApiVersionCount = 11;
inline constexpr uint32_t kPlayerVersionedUriCount = 35;

extern const uint32_t kPlayerApiCompatibilityMasks[kPlayerApiVersionCount];
extern const char* const kPlayerVersionedUris[kPlayerVersionedUriCount];

// The bit of the default API version: the player's setting when it names a
// version, otherwise by the root movie's format version (9 gives 660, 10
// gives 667, any other 660 when the setting is 8 or less, else 667).
uint32_t playerDefaultApiVersion(int32_t setting, int32_t rootMovieVersion);

}  // namespace velmora
