// The tag codes that both the movie intake reads and the content converter
// writes.
#pragma once

#include <cstdint>

namespace player {

inline constexpr int32_t kShowFrameTag = 1;
inline constexpr int32_t kFileAttributesTag = 69;

}  // namespace player
