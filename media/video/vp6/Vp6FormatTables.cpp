// The shipped format record: the values the project's description of the
// format quotes, every other one marked absent until a permitted source of
// the format data fills it.
#include "media/video/vp6/Vp6FormatTables.h"

#include <algorithm>

namespace media::vp6 {

bool Vp6FormatTables::acUpdatesComplete() const {
  return std::all_of(acUpdatePresent.begin(), acUpdatePresent.end(), [](bool present) { return present; });
}

namespace {

Vp6FormatTables makeShipped() {
  Vp6FormatTables tables;
  tables.source =
      "the project's format description: preset 0 of each context, AC updates of code type 0, luma, groups "
      "0-1, four-tap selections 0 and 16";
  tables.presets[0][0] = {
      {{9, 15}, {32, 25}, {7, 19}, {9, 21}, {1, 12}, {14, 12}, {3, 18}, {14, 23}, {3, 10}, {0, 4}}};
  tables.presets[1][0] = {
      {{41, 22}, {1, 0}, {1, 31}, {0, 0}, {0, 0}, {0, 1}, {1, 7}, {0, 1}, {98, 25}, {4, 10}}};
  tables.presets[2][0] = {{{2, 3}, {2, 3}, {0, 2}, {0, 2}, {0, 0}, {11, 4}, {1, 4}, {0, 2}, {3, 2}, {0, 4}}};
  for (auto& context : tables.presetPresent) context[0] = true;
  const uint8_t quoted[22] = {227, 246, 230, 247, 244, 255, 255, 255, 255, 255, 255,
                              209, 231, 231, 249, 249, 253, 255, 255, 255, 255, 255};
  for (int i = 0; i < 22; ++i) {
    tables.acUpdateProbs[size_t(i)] = quoted[i];
    tables.acUpdatePresent[size_t(i)] = true;
  }
  tables.fourTap[0] = {{{0, 128, 0, 0},
                        {-3, 122, 9, 0},
                        {-4, 109, 24, -1},
                        {-5, 91, 45, -3},
                        {-4, 68, 68, -4},
                        {-3, 45, 91, -5},
                        {-1, 24, 109, -4},
                        {0, 9, 122, -3}}};
  tables.fourTap[16] = {{{0, 128, 0, 0},
                         {-4, 118, 16, -2},
                         {-7, 106, 34, -5},
                         {-8, 90, 53, -7},
                         {-8, 72, 72, -8},
                         {-7, 53, 90, -8},
                         {-5, 34, 106, -7},
                         {-2, 16, 118, -4}}};
  tables.fourTapPresent[0] = tables.fourTapPresent[16] = true;
  return tables;
}

}  // namespace

const Vp6FormatTables& shippedVp6FormatTables() {
  static const Vp6FormatTables tables = makeShipped();
  return tables;
}

}  // namespace media::vp6
