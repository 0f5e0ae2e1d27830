// The VP6 format data that this core does not hold as fixed constants: the
// 48 preset sets of macroblock-type statistics (16 a context), the 396
// update probabilities of the AC models and the 17 four-tap filter tables
// (8 fractions of 4 taps each). They are part of the format, not
// of the design, so they come in one record that the core takes as a
// parameter, with the record's source named in it.
//
// Invariant: a value marked absent is never used. The shipped record holds
// only the values this project has from its own description of the format;
// a frame that would read an absent one fails (kVp6ErrorFrame) rather than
// decode with invented numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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
  std::string_view source;
  std::array<std::array<Vp6TypeStatistics, kVp6PresetSets>, kVp6TypeContexts> presets{};
  std::array<std::array<bool, kVp6PresetSets>, kVp6TypeContexts> presetPresent{};
  std::array<uint8_t, kVp6AcUpdateCount> acUpdateProbs{};
  std::array<bool, kVp6AcUpdateCount> acUpdatePresent{};
  std::array<Vp6FourTapTable, kVp6FilterSelections> fourTap{};
  std::array<bool, kVp6FilterSelections> fourTapPresent{};

  bool acUpdatesComplete() const;
};

// The record the program uses: preset set 0 of each context, the first 22
// AC update probabilities (code type 0, luma, groups 0 and 1) and four-tap
// selections 0 and 16.
const Vp6FormatTables& shippedVp6FormatTables();

}  // namespace media::vp6
