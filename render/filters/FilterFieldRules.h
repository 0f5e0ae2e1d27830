// The rules by which a script's value becomes a field of a filter record
// and a field is read back, shared by every script binding of the filters
// (the classic natives and the player classes) and by the filters' own
// argument constructors: blur amounts, quality, strength, angles, colour
// and alpha words, the bevel type and displacement scales.
//
// Invariant: every rule answers a value the record may hold for every
// input; NaN passes only where the record keeps it (blur amounts and
// displacement scales, which the pixel work reads as no blur or no move).
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "render/filters/Filters.h"

namespace render::filterfields {

inline constexpr double kPi = 3.141592653589793;

// 0 to 255; NaN passes both tests.
inline double blurAmount(double value) { return value < 0 ? 0 : value > 255 ? 255 : value; }
inline int32_t blurQuality(int32_t value) { return value < 0 ? 0 : value > 15 ? 15 : value; }

// 8.8 fixed point, truncated toward zero, 0 to 65280; NaN gives 0.
inline int32_t strengthFixed(double value) {
  const double scaled = value * 256;
  return scaled > 65280 ? 65280 : scaled > 0 ? int32_t(scaled) : 0;
}
inline double strengthOf(int32_t fixed) { return fixed / 256.0; }

// Degrees reduced by the remainder of 360 (keeping the sign of the degrees)
// to radians, and radians back to degrees (times 180 first, then over pi).
inline double angleRadians(double degrees) { return std::fmod(degrees, 360.0) * kPi / 180.0; }
inline double angleDegrees(double radians) { return radians * 180.0 / kPi; }

// The alpha byte of 0 to 1 (clamped, NaN passing and then 0), truncated.
inline uint32_t alphaByte(double alpha) {
  const double clamped = alpha < 0 ? 0 : alpha > 1 ? 1 : alpha;
  return std::isnan(clamped) ? 0u : uint32_t(clamped * 255);
}
// A colour word's RGB and alpha parts; each store keeps the other part.
inline uint32_t colorOf(uint32_t word) { return word & 0xFFFFFFu; }
inline double alphaOf(uint32_t word) { return double(word >> 24) / 255.0; }
inline void storeColor(uint32_t& word, uint32_t rgb) { word = (word & 0xFF000000u) | (rgb & 0xFFFFFFu); }
inline void storeAlpha(uint32_t& word, double alpha) { word = (word & 0xFFFFFFu) | alphaByte(alpha) << 24; }

// A gradient stop's alpha byte: alpha × 255 + 0.5, held in 0..255 (NaN
// passing and then 0), truncated.
inline uint32_t stopAlphaByte(double alpha) {
  const double a = alpha * 255.0 + 0.5;
  return a > 255.0 ? 255u : a > 0.0 ? uint32_t(a) : 0u;
}

// The drop-shadow family's type: "full" whenever the full flag is set, else
// "inner" or "outer" by the inner flag; set from a name compared exactly,
// where every name but "inner" and "outer" is "full".
inline const char* bevelTypeName(const DropShadowFilter& f) {
  return f.full ? "full" : f.inner ? "inner" : "outer";
}
inline void setBevelType(DropShadowFilter& f, std::string_view name) {
  const bool inner = name == "inner";
  f.inner = inner ? 1 : 0;
  f.full = inner || name == "outer" ? 0 : 1;
}

// A displacement mode by name, ignoring case: "clamp", "color", "ignore";
// every other name (also "wrap") is the wrap mode.
inline int32_t parseDisplacementMode(std::string_view name) {
  static constexpr struct {
    std::string_view name;
    int32_t mode;
  } kModes[] = {{"clamp", kClampMode}, {"color", kColorMode}, {"ignore", kIgnoreMode}};
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (const auto& m : kModes) {
    if (m.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = lower(name[i]) == m.name[i];
    if (same) return m.mode;
  }
  return kWrapMode;
}

// -65535 to 65535 (NaN passes) in single precision.
inline float displacementScale(double value) {
  return float(value < -65535 ? -65535 : value > 65535 ? 65535 : value);
}

}  // namespace render::filterfields
