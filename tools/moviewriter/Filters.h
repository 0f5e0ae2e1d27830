// The filter-list record that PlaceObject3 and DefineButton2 records carry:
// a count byte, then per filter an id byte and the record of that kind.
// Each kind is a struct of the record's own fields in their stored form:
// lengths and angles as raw 16.16 words, strengths as raw 8.8 words, the
// convolution and colour-matrix entries as single-precision floats, so a
// reader's values can be compared bit for bit with what was written.
//
// Invariant: a record is written with exactly the fields its kind stores,
// in the stored order; a flag byte's quality field must fit its width (five
// bits, four for the kinds with the full-bevel flag), and an id above 7 is
// written alone, as a broken list for a reader's tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "tools/moviewriter/BitWriter.h"
#include "tools/moviewriter/Records.h"

namespace moviewriter {

enum class FilterId : uint8_t {
  DropShadow = 0,
  Blur = 1,
  Glow = 2,
  Bevel = 3,
  GradientGlow = 4,
  Convolution = 5,
  ColorMatrix = 6,
  GradientBevel = 7,
};

// The fields of the drop-shadow family after its colours. The glow writes
// no angle and distance; `full` and a four-bit quality belong to the bevel
// kinds (bevel, gradient glow, gradient bevel).
struct ShadowParams {
  uint32_t blurX = 0x40000, blurY = 0x40000;  // unsigned 16.16
  int32_t angle = 0, distance = 0;            // signed 16.16: radians, pixels
  uint16_t strength = 0x100;                  // 8.8
  bool inner = false, knockout = false, compositeSource = true, full = false;
  uint8_t quality = 1;
};

struct DropShadowFilter {
  Rgba color{0, 0, 0, 255};
  ShadowParams params;
};

struct BlurFilter {
  uint32_t blurX = 0x40000, blurY = 0x40000;  // unsigned 16.16
  uint8_t quality = 1;                        // five bits
};

struct GlowFilter {
  Rgba color{255, 0, 0, 255};
  ShadowParams params;
};

struct BevelFilter {
  Rgba highlight{255, 255, 255, 255}, shadow{0, 0, 0, 255};
  ShadowParams params;
};

// Gradient glow (bevel false) and gradient bevel: one colour and one ratio a
// stop; the count byte is the colours' count and both lists must agree.
struct GradientGlowAndBevelFilter {
  bool bevel = false;
  std::vector<Rgba> colors;
  std::vector<uint8_t> ratios;
  ShadowParams params;
};

struct ConvolutionFilter {
  uint8_t columns = 0, rows = 0;
  float divisor = 1.0f, bias = 0.0f;
  std::vector<float> matrix;  // columns x rows entries, row by row
  Rgba color{0, 0, 0, 0};
  bool clamp = true, preserveAlpha = true;
};

struct ColorMatrixFilter {
  std::array<float, 20> matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
};

// An id without a record (above 7).
struct UnknownFilter {
  uint8_t id = 9;
};

using Filter = std::variant<DropShadowFilter, BlurFilter, GlowFilter, BevelFilter, GradientGlowAndBevelFilter,
                            ConvolutionFilter, ColorMatrixFilter, UnknownFilter>;

// The id byte a filter is written with.
uint8_t filterId(const Filter& filter);
void writeFilterList(BitWriter& out, std::span<const Filter> filters);
std::vector<uint8_t> encodeFilterList(std::span<const Filter> filters);

}  // namespace moviewriter
