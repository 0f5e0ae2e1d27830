// The player's version as content reads it (the classic "$version"
// variable, the capabilities report). Content compares the platform word
// and the major version, so those stay; the other three numbers are this
// player's own.
#pragma once

#include <cstdint>

namespace player {

inline constexpr int32_t kPlayerMajorVersion = 10;
inline constexpr const char kPlayerVersionText[] = "IOS 10,0,1,0";

}  // namespace player
