// The VP6 format's larger fixed tables, kept apart from the code that reads
// them: the 48 preset sets of macroblock-type statistics (16 a context),
// the 396 update probabilities of the AC models and the 17 four-tap filter
// tables (8 fractions of 4 taps each). They are facts of the published
// format, the same in every decoder; the core takes them as one record, so
// tests may run it on other values.
//
// The shipped record is generated at build time from vp6-format-tables.txt
// (this folder), which check-vp6-tables.py checks: every value is present.
#pragma once

#include <array>
#include <cstdint>

namespace media::vp6 {

// A frame's failure answer.
inline constexpr int32_t kVp6ErrorFrame = 7;

inline constexpr int kVp6TypeContexts = 3;
inline constexpr int kVp6MacroblockTypes = 10;
inline constexpr int kVp6PresetSets = 16;
// Indexed [code type 0..2][plane type 0..1][group 0..5][node 0..10].
inline constexpr int kVp6AcUpdateCount = 3 * 2 * 6 * 11;

inline constexpr int kVp6FilterSelections = 17;

// The (s0, s1) counts of each type.
using Vp6TypeStatistics = std::array<std::array<uint8_t, 2>, kVp6MacroblockTypes>;
// Taps on the samples at -1, 0, +1, +2 by fraction in eighths; rows sum to 128.
using Vp6FourTapTable = std::array<std::array<int16_t, 4>, 8>;

struct Vp6FormatTables {
  std::array<std::array<Vp6TypeStatistics, kVp6PresetSets>, kVp6TypeContexts> presets{};
  std::array<uint8_t, kVp6AcUpdateCount> acUpdateProbs{};
  std::array<Vp6FourTapTable, kVp6FilterSelections> fourTap{};
};

// The flat index of an AC update probability.
constexpr size_t vp6AcUpdateIndex(int codeType, int planeType, int group, int node) {
  return size_t(((codeType * 2 + planeType) * 6 + group) * 11 + node);
}

// The record the program uses: the published VP6 format's fixed tables.
const Vp6FormatTables& shippedVp6FormatTables();

}  // namespace media::vp6
