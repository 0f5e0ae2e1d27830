// A second sample movie, one the GPU composes whole: solid and gradient
// fills, strokes, a translucent bitmap, a rotating shape, a fading panel
// and two cached sprites (one fading as a whole, one moving), without clip
// layers, masks or blend modes; kComposedSampleFrames frames at 24 a second
// on a 320 x 480 stage. The engine tests hold its frames on both back ends
// against each other, and the engine benchmark times both on it.
//
// Invariant: the bytes depend on nothing but this code.
#pragma once

#include <cstdint>
#include <vector>

namespace samplemovie {

inline constexpr int32_t kComposedSampleFrames = 24;

// The movie's bytes (uncompressed).
std::vector<uint8_t> composedSampleMovie();

}  // namespace samplemovie
