// Test support: a format-tables record completed with made-up values, so
// the whole decoding path runs on crafted streams. Its numbers are not the
// format's and it says so in its source; nothing shipped may use it.
#pragma once

#include "media/video/vp6/Vp6FormatTables.h"

namespace media::vp6::test {

inline const Vp6FormatTables& madeUpVp6FormatTables() {
  static const Vp6FormatTables tables = [] {
    Vp6FormatTables t = shippedVp6FormatTables();
    t.source = "test only: the shipped record completed with made-up values";
    for (int c = 0; c < kVp6TypeContexts; ++c) {
      for (int set = 0; set < kVp6PresetSets; ++set) {
        if (t.presetPresent[size_t(c)][size_t(set)]) continue;
        for (int type = 0; type < kVp6MacroblockTypes; ++type) {
          t.presets[size_t(c)][size_t(set)][size_t(type)] = {uint8_t((set * 13 + type * 7 + c) % 90),
                                                             uint8_t((set * 5 + type * 11 + c * 3) % 70)};
        }
        t.presetPresent[size_t(c)][size_t(set)] = true;
      }
    }
    for (size_t i = 0; i < t.acUpdateProbs.size(); ++i) {
      if (t.acUpdatePresent[i]) continue;
      t.acUpdateProbs[i] = uint8_t(200 + i % 56);
      t.acUpdatePresent[i] = true;
    }
    for (int selection = 0; selection < kVp6FilterSelections; ++selection) {
      if (t.fourTapPresent[size_t(selection)]) continue;
      // Bilinear weights with a made-up sharpening of selection / 4.
      for (int f = 0; f < 8; ++f) {
        const int s = f == 0 ? 0 : selection / 4;
        t.fourTap[size_t(selection)][size_t(f)] = {int16_t(-s), int16_t(128 - 16 * f + s),
                                                   int16_t(16 * f + s), int16_t(-s)};
      }
      t.fourTapPresent[size_t(selection)] = true;
    }
    return t;
  }();
  return tables;
}

}  // namespace media::vp6::test
