// The player's version as content reads it: the classic "$version" text,
// the capabilities' "version" and the server string's V value. Content
// compares the major version, so it stays 10; the minor numbers are the
// project's own. Everything that prints the version uses these constants.
#pragma once

#include <cstdint>

namespace player {

inline constexpr const char kPlayerPlatformCode[] = "LNX";
inline constexpr int32_t kPlayerMajorVersion = 10;
inline constexpr int32_t kPlayerMinorVersion = 4;
inline constexpr int32_t kPlayerBuildVersion = 0;
inline constexpr int32_t kPlayerRevision = 105;
// The platform code, a space and the four numbers joined by commas.
inline constexpr const char kPlayerVersionText[] = "LNX 10,4,0,105";

}  // namespace player
