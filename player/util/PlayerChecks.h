// Small yes-or-no rules of the player that scripts and requests observe:
// the lead bytes of the multibyte code pages, the ports a network request
// may use, whether two rectangles overlap on one axis, and the bitmap sizes
// a movie of a version may make.
//
// Invariant: each rule is one table or one comparison; unknown kinds answer
// false (no lead byte, no overlap) except for ports, where request kinds of
// 2 and more allow every port.
#pragma once

#include <cstdint>

#include "render/geometry/Geometry.h"

namespace player {

// Kind 1: 0x81-0x9F and 0xE0-0xFC; kind 2: 0xA1-0xF9; kinds 3 and 25:
// 0xA1-0xFE; any other kind has none.
bool isLeadByte(uint8_t byte, int32_t codePageKind);
// Kinds 0 and 1 refuse the well-known service ports (20 and 21 are allowed
// for kind 1 only); kinds of 2 and more allow every port.
bool isPortAllowed(int32_t port, int32_t requestKind);
// Axis kinds 0 and 1 compare the x extents, 2 and 3 the y extents (touching
// edges overlap); other kinds give false.
bool rectsOverlapOnAxis(const SRECT& a, int32_t axisKind, const SRECT& b);
// The bitmap-size rule: negative sizes are refused; up to version 9 either
// side above 2880; from version 10 either side of 8192 or more, or more than
// 0x3ffffff bytes at 4 a pixel (the bytes are a multiple of 4, so this
// accepts what a bound of 0x3fffffe would). Computed in 64 bits.
bool isBitmapSizeAllowed(int32_t movieVersion, int32_t width, int32_t height);

}  // namespace player
