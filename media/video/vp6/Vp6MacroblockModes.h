// The macroblock side of a VP6 inter frame: the type models (statistics
// with their key-frame defaults, presets and per-frame deltas, and the
// probabilities drawn from them), the candidate vectors of earlier
// macroblocks, the decoding of a macroblock's type and vectors, and the
// limits a vector must keep.
//
// Invariants: the grid has three border macroblocks on every side, all
// intra with zero vectors, so every candidate position exists; a type read
// from the stream is always 0..9, and a preset index 0..15.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "media/video/vp6/Vp6BoolDecoder.h"
#include "media/video/vp6/Vp6FormatTables.h"

namespace media::vp6 {

// Quarter luma samples.
struct Vp6MotionVector {
  int16_t x = 0;
  int16_t y = 0;
  bool operator==(const Vp6MotionVector&) const = default;
  bool isZero() const { return x == 0 && y == 0; }
};

enum Vp6MacroblockType : uint8_t {
  kVp6InterNoVector = 0,
  kVp6Intra = 1,
  kVp6InterDifference = 2,
  kVp6InterNearest = 3,
  kVp6InterNear = 4,
  kVp6GoldenNoVector = 5,
  kVp6GoldenDifference = 6,
  kVp6FourVectors = 7,
  kVp6GoldenNearest = 8,
  kVp6GoldenNear = 9,
};

// The reference frame of a type: 0 none (intra), 1 previous, 2 golden.
uint8_t vp6ReferenceOfType(int type);

struct Vp6VectorModel {
  uint8_t longForm = 0;
  uint8_t sign = 0;
  uint8_t shortForm[7] = {};
  uint8_t longBits[8] = {};
};

// The fixed probabilities of the vector model updates, by component:
// long form, sign, seven short form, eight long-form bits.
inline constexpr uint8_t kVp6VectorUpdateProbs[2][17] = {
    {237, 246, 253, 253, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 250, 250, 252},
    {231, 243, 245, 253, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 251, 251, 254}};

struct Vp6ModeModels {
  std::array<Vp6TypeStatistics, kVp6TypeContexts> statistics{};
  // [context][previous type]
  uint8_t sameTypeProbs[kVp6TypeContexts][kVp6MacroblockTypes] = {};
  uint8_t treeProbs[kVp6TypeContexts][kVp6MacroblockTypes][9] = {};
  Vp6VectorModel vectors[2];  // horizontal, vertical

  void resetForKeyFrame();
  // The start of an inter frame: statistics (presets and deltas), the type
  // probabilities, the vector models.
  void updateForInterFrame(VP6BoolDecoder& decoder, const Vp6FormatTables& tables);
  void computeTypeProbabilities();
};

// The vector model updates of an inter frame: the long-form and sign
// probabilities of both components, then the short-form ones of both, then
// the long-form bits of both.
void readVp6VectorModelUpdates(VP6BoolDecoder& decoder, Vp6VectorModel vectors[2]);

struct Vp6MacroblockInfo {
  uint8_t type = kVp6Intra;
  Vp6MotionVector vector;
};

class Vp6MacroblockGrid {
 public:
  void resize(int mbColumns, int mbRows);
  // Every macroblock intra with a zero vector (a key frame; the border
  // always is).
  void markAllIntra();
  // row and column of the picture, -3 .. size + 2.
  Vp6MacroblockInfo& at(int row, int column);
  const Vp6MacroblockInfo& at(int row, int column) const;
  int columns() const { return columns_; }
  int rows() const { return rows_; }

 private:
  int columns_ = 0;
  int rows_ = 0;
  std::vector<Vp6MacroblockInfo> cells_;
};

struct Vp6Candidates {
  Vp6MotionVector nearest;
  Vp6MotionVector near;
  int nearestIndex = -1;  // the search position it was found at
  int context = 1;        // 0 two found, 2 only the nearest, 1 none
};
Vp6Candidates findVp6Candidates(const Vp6MacroblockGrid& grid, int row, int column, uint8_t reference);
// The vector a nearest or near type (3, 4, 8, 9) takes from the candidates
// of its reference frame.
inline Vp6MotionVector vp6CandidateOfType(int type, const Vp6Candidates& candidates) {
  return type == kVp6InterNear || type == kVp6GoldenNear ? candidates.near : candidates.nearest;
}

// One vector difference, horizontal then vertical.
Vp6MotionVector decodeVp6VectorDifference(VP6BoolDecoder& decoder, const Vp6VectorModel models[2]);

// The chroma vector of a four-vector macroblock: the rounded average.
Vp6MotionVector vp6ChromaVector(const Vp6MotionVector luma[4]);

// Whether a block of size (16 or 8) at (x, y) in quarter samples, moved by
// the vector, keeps inside the allowed area of the reference.
bool vp6VectorWithinLimits(int x, int y, int size, Vp6MotionVector vector, int mbColumns, int mbRows);

struct Vp6MacroblockModes {
  uint8_t type = kVp6Intra;
  Vp6MotionVector blocks[6];  // four luma, U, V
};

// The per-frame state of type decoding: the previous type.
class Vp6ModeDecoder {
 public:
  void startFrame() { previousType_ = kVp6InterNoVector; }
  // Decodes the type and vectors of the macroblock at (row, column) and
  // records them in the grid.
  Vp6MacroblockModes decode(VP6BoolDecoder& decoder, const Vp6ModeModels& models, Vp6MacroblockGrid& grid,
                            int row, int column);

 private:
  uint8_t previousType_ = kVp6InterNoVector;
};

}  // namespace media::vp6
