// The variable-length codes of the Sorenson H.263 decoder: the tables of
// ITU-T Recommendation H.263 (baseline), as data. Each list gives, for
// consecutive decoded values from its first value, the code's length in
// bits and its bits right-aligned.
//
// - MCBPC for intra pictures (H.263 Table 7): values 0..8, 8 stuffing;
//   bit 2 marks a quantiser change, bits 1 and 0 the coded chroma blocks.
// - MCBPC for predicted pictures (Table 8): value = macroblock type x 4 +
//   CBPC, types 0..4, 20 stuffing.
// - CBPY (Table 13): the coded luma blocks as for intra macroblocks.
// - MVD (Table 14) in half-pixel units: each code stands for two values 64
//   apart; the one in -32..31 is listed (the code of +16 pixels is not).
// - TCOEF (Table 16) in the Recommendation's order, without the sign bit:
//   LAST 0 then LAST 1, by RUN then LEVEL; value 102 is ESCAPE.
#pragma once

#include <cstdint>

namespace media::h263 {

struct H263Code {
  uint16_t length;
  uint16_t bits;
};

// MCBPC, intra pictures.
inline constexpr H263Code kMcbpcIntraCodes[] = {
    {1, 0x1}, {3, 0x1}, {3, 0x2}, {3, 0x3}, {4, 0x1}, {6, 0x1}, {6, 0x2}, {6, 0x3}, {9, 0x1},
};
inline constexpr int16_t kMcbpcIntraFirst = 0;

// MCBPC, predicted pictures.
inline constexpr H263Code kMcbpcInterCodes[] = {
    {1, 0x1}, {4, 0x3}, {4, 0x2}, {6, 0x5}, {3, 0x3}, {7, 0x7}, {7, 0x6},
    {9, 0x5}, {3, 0x2}, {7, 0x5}, {7, 0x4}, {8, 0x5}, {5, 0x3}, {8, 0x4},
    {8, 0x3}, {7, 0x3}, {6, 0x4}, {9, 0x4}, {9, 0x3}, {9, 0x2}, {9, 0x1},
};
inline constexpr int16_t kMcbpcInterFirst = 0;

// CBPY.
inline constexpr H263Code kCbpyCodes[] = {
    {4, 0x3}, {5, 0x5}, {5, 0x4}, {4, 0x9}, {5, 0x3}, {4, 0x7}, {6, 0x2}, {4, 0xB},
    {5, 0x2}, {6, 0x3}, {4, 0x5}, {4, 0xA}, {4, 0x4}, {4, 0x8}, {4, 0x6}, {2, 0x3},
};
inline constexpr int16_t kCbpyFirst = 0;

// MVD, -32..31 half pixels.
inline constexpr H263Code kMvdCodes[] = {
    {13, 0x5},  {13, 0x7},  {12, 0x5},  {12, 0x7},  {12, 0x9},  {12, 0xB},  {12, 0xD},  {12, 0xF},
    {11, 0x9},  {11, 0xB},  {11, 0xD},  {11, 0xF},  {11, 0x11}, {11, 0x13}, {11, 0x15}, {11, 0x17},
    {11, 0x19}, {11, 0x1B}, {11, 0x1D}, {11, 0x1F}, {11, 0x21}, {11, 0x23}, {10, 0x13}, {10, 0x15},
    {10, 0x17}, {8, 0x7},   {8, 0x9},   {8, 0xB},   {7, 0x7},   {5, 0x3},   {4, 0x3},   {3, 0x3},
    {1, 0x1},   {3, 0x2},   {4, 0x2},   {5, 0x2},   {7, 0x6},   {8, 0xA},   {8, 0x8},   {8, 0x6},
    {10, 0x16}, {10, 0x14}, {10, 0x12}, {11, 0x22}, {11, 0x20}, {11, 0x1E}, {11, 0x1C}, {11, 0x1A},
    {11, 0x18}, {11, 0x16}, {11, 0x14}, {11, 0x12}, {11, 0x10}, {11, 0xE},  {11, 0xC},  {11, 0xA},
    {11, 0x8},  {12, 0xE},  {12, 0xC},  {12, 0xA},  {12, 0x8},  {12, 0x6},  {12, 0x4},  {13, 0x6},
};
inline constexpr int16_t kMvdFirst = -32;

// TCOEF events 0..101 and ESCAPE (102).
inline constexpr H263Code kTcoefCodes[] = {
    {2, 0x2},   {4, 0xF},   {6, 0x15},  {7, 0x17},  {8, 0x1F},  {9, 0x25},  {9, 0x24},  {10, 0x21},
    {10, 0x20}, {11, 0x7},  {11, 0x6},  {11, 0x20}, {3, 0x6},   {6, 0x14},  {8, 0x1E},  {10, 0xF},
    {11, 0x21}, {12, 0x50}, {4, 0xE},   {8, 0x1D},  {10, 0xE},  {12, 0x51}, {5, 0xD},   {9, 0x23},
    {10, 0xD},  {5, 0xC},   {9, 0x22},  {12, 0x52}, {5, 0xB},   {10, 0xC},  {12, 0x53}, {6, 0x13},
    {10, 0xB},  {12, 0x54}, {6, 0x12},  {10, 0xA},  {6, 0x11},  {10, 0x9},  {6, 0x10},  {10, 0x8},
    {7, 0x16},  {12, 0x55}, {7, 0x15},  {7, 0x14},  {8, 0x1C},  {8, 0x1B},  {9, 0x21},  {9, 0x20},
    {9, 0x1F},  {9, 0x1E},  {9, 0x1D},  {9, 0x1C},  {9, 0x1B},  {9, 0x1A},  {11, 0x22}, {11, 0x23},
    {12, 0x56}, {12, 0x57}, {4, 0x7},   {9, 0x19},  {11, 0x5},  {6, 0xF},   {11, 0x4},  {6, 0xE},
    {6, 0xD},   {6, 0xC},   {7, 0x13},  {7, 0x12},  {7, 0x11},  {7, 0x10},  {8, 0x1A},  {8, 0x19},
    {8, 0x18},  {8, 0x17},  {8, 0x16},  {8, 0x15},  {8, 0x14},  {8, 0x13},  {9, 0x18},  {9, 0x17},
    {9, 0x16},  {9, 0x15},  {9, 0x14},  {9, 0x13},  {9, 0x12},  {9, 0x11},  {10, 0x7},  {10, 0x6},
    {10, 0x5},  {10, 0x4},  {11, 0x24}, {11, 0x25}, {11, 0x26}, {11, 0x27}, {12, 0x58}, {12, 0x59},
    {12, 0x5A}, {12, 0x5B}, {12, 0x5C}, {12, 0x5D}, {12, 0x5E}, {12, 0x5F}, {7, 0x3},
};
inline constexpr int16_t kTcoefFirst = 0;

inline constexpr int16_t kTcoefEscape = 102;
// Events from this index on are the last of their block.
inline constexpr int16_t kTcoefFirstLast = 58;

// RUN and |LEVEL| of each TCOEF event.
inline constexpr uint8_t kTcoefRun[102] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  4,
    4,  4,  5,  5,  5,  6,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
    21, 22, 23, 24, 25, 26, 0,  0,  0,  1,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
inline constexpr uint8_t kTcoefLevel[102] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3,
    1, 2, 1, 2, 1, 2, 1, 2, 1, 1,  1,  1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 1, 2, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1,  1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

}  // namespace media::h263
