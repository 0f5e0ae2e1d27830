// Test support: writes macroblock types and vector differences as
// Vp6ModeDecoder reads them, through Vp6BoolEncoder.
#pragma once

#include <cstdlib>

#include "media/video/vp6/Vp6MacroblockModes.h"
#include "media/video/vp6/tests/Vp6BoolEncoder.h"

namespace media::vp6::test {

// The type tree's decisions (index into p1..p9, value) for each type.
struct TypePath {
  int length;
  int node[4];
  int value[4];
};
inline constexpr TypePath kTypePaths[10] = {{3, {1, 2, 4}, {0, 0, 0}},       {3, {1, 3, 6}, {1, 0, 0}},
                                            {3, {1, 2, 4}, {0, 0, 1}},       {3, {1, 2, 5}, {0, 1, 0}},
                                            {3, {1, 2, 5}, {0, 1, 1}},       {4, {1, 3, 7, 8}, {1, 1, 0, 0}},
                                            {4, {1, 3, 7, 8}, {1, 1, 0, 1}}, {3, {1, 3, 6}, {1, 0, 1}},
                                            {4, {1, 3, 7, 9}, {1, 1, 1, 0}}, {4, {1, 3, 7, 9}, {1, 1, 1, 1}}};

inline void writeType(Vp6BoolEncoder& e, const Vp6ModeModels& m, int context, int previous, int type) {
  e.bit(m.sameTypeProbs[context][previous], type == previous);
  if (type == previous) return;
  const TypePath& path = kTypePaths[type];
  for (int i = 0; i < path.length; ++i)
    e.bit(m.treeProbs[context][previous][path.node[i] - 1], path.value[i]);
}

// A component of magnitude 0..255; the long form for 8 and above.
inline void writeComponent(Vp6BoolEncoder& e, const Vp6VectorModel& m, int value) {
  const int magnitude = std::abs(value);
  e.bit(m.longForm, magnitude >= 8);
  if (magnitude >= 8) {
    for (int bit : {0, 1, 2, 7, 6, 5, 4}) e.bit(m.longBits[bit], magnitude >> bit & 1);
    if (magnitude & 0xf0) e.bit(m.longBits[3], magnitude >> 3 & 1);
  } else if (magnitude >= 4) {
    e.bit(m.shortForm[0], 1);
    e.bit(m.shortForm[4], magnitude >= 6);
    e.bit(m.shortForm[magnitude >= 6 ? 6 : 5], magnitude & 1);
  } else {
    e.bit(m.shortForm[0], 0);
    e.bit(m.shortForm[1], magnitude >= 2);
    e.bit(m.shortForm[magnitude >= 2 ? 3 : 2], magnitude & 1);
  }
  if (magnitude != 0) e.bit(m.sign, value < 0);
}

inline void writeDifference(Vp6BoolEncoder& e, const Vp6ModeModels& m, Vp6MotionVector difference) {
  writeComponent(e, m.vectors[0], difference.x);
  writeComponent(e, m.vectors[1], difference.y);
}

// A type statistics delta as the update reads it: 0, 4 or 8, 12, 16, 20
// or 24, or a multiple of 4 up to 508 through the literal.
inline void writeDelta(Vp6BoolEncoder& e, int delta) {
  e.bit(205, delta != 0);
  if (delta == 0) return;
  e.bit(delta < 0);
  const int magnitude = std::abs(delta);
  e.bit(171, magnitude > 8);
  if (magnitude <= 8) return e.bit(83, magnitude == 4);
  const int fixed[] = {12, 16, 20};
  const int probabilities[] = {140, 125, 104};
  const bool literal = magnitude % 4 == 0 && (magnitude > 24 || magnitude == 8 || magnitude == 4);
  e.bit(199, literal);
  if (literal) return e.literal(7, uint32_t(magnitude / 4));
  for (int i = 0; i < 3; ++i) {
    e.bit(probabilities[i], magnitude == fixed[i]);
    if (magnitude == fixed[i]) return;
  }
}

}  // namespace media::vp6::test
