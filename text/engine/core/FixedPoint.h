// The layout core's fixed-point numbers and rotation codes.
//
// Layout units are signed 32-bit numbers with 11 fraction bits (2048 to the
// pixel of the text's coordinate space); scale factors and outline
// coordinates carry 16 fraction bits, small outline factors ("fractions") 30.
// Every operation saturates to the 32-bit range instead of wrapping, and the
// arithmetic is done in 64 bits so no signed intermediate overflows.
#pragma once

#include <cstdint>

namespace cts {

inline constexpr int32_t kLayoutUnitsPerPixel = 2048;

// Products rounded with halves upward: (a * b + half) >> bits, saturated.
int32_t mul16(int32_t a, int32_t b);
int32_t mul11(int32_t a, int32_t b);
int32_t mul30(int32_t a, int32_t b);

// Quotients (a << bits) / b rounded to nearest, halves away from zero when
// the signs agree and toward zero when they differ; a zero divisor saturates
// by the sign of a.
int32_t div16(int32_t a, int32_t b);
int32_t div11(int32_t a, int32_t b);

// a * b / c with a 64-bit product, rounded and saturated as div16 with the
// sign of the product in the place of a's.
int32_t mulDiv(int32_t a, int32_t b, int32_t c);

// Rotation codes of characters, inline objects and lines: 0 upright, 1 a
// quarter turn (printed "270"), 2 a half turn ("180"), 3 three quarters
// ("90"). Bit 0 set means the glyph is set sideways.
constexpr uint32_t addRotation(uint32_t a, uint32_t b) { return (a + b) & 3; }
constexpr bool isSideways(uint32_t rotation) { return (rotation & 1) != 0; }

// Turns an extent box (p, q, r, s) in place by a rotation code; inline
// object extents are (left, right, top, bottom) in this order.
void rotateBox(uint32_t rotation, int32_t& p, int32_t& q, int32_t& r, int32_t& s);

}  // namespace cts
