// The coefficient side of a VP6 frame: the probability models with their
// key-frame defaults and per-frame updates, the scan order that the
// per-frame reordering gives, the boolean-coded tokens of a block and the
// prediction of its DC from the blocks beside and above it.
//
// Invariants: every index taken from the stream is bounded by its table
// (groups, bands, runs and positions are clamped or masked where they are
// read), and a block's coefficients are in zigzag order, written only at
// indexes the scan order gives (0..63).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "media/video/vp6/Vp6BoolDecoder.h"
#include "media/video/vp6/Vp6FormatTables.h"

namespace media::vp6 {

inline constexpr int kVp6PlaneTypes = 2;  // 0 luma, 1 chroma
inline constexpr int kVp6CodeTypes = 3;
inline constexpr int kVp6Groups = 6;
inline constexpr int kVp6TokenNodes = 11;
inline constexpr int kVp6RunNodes = 14;

using Vp6Coefficients = std::array<int16_t, 64>;

struct Vp6CoefficientModels {
  uint8_t dcProbs[kVp6PlaneTypes][kVp6TokenNodes] = {};
  uint8_t acProbs[kVp6PlaneTypes][kVp6CodeTypes][kVp6Groups][kVp6TokenNodes] = {};
  uint8_t runProbs[2][kVp6RunNodes] = {};
  uint8_t reorder[64] = {};
  uint8_t dcContextProbs[kVp6PlaneTypes][3][5] = {};
  // scan[i]: the zigzag index of scan position i.
  uint8_t scan[64] = {};
  // selectors[e]: the transform selector of a block that ends at position e.
  uint8_t selectors[64] = {};
};

// The fixed probabilities of the model updates' decisions (before each
// 7-bit value): DC nodes by plane type, the reordering by position 1..63,
// run nodes by group.
inline constexpr uint8_t kVp6DcUpdateProbs[2][kVp6TokenNodes] = {
    {146, 255, 181, 207, 232, 243, 238, 251, 244, 250, 249},
    {179, 255, 214, 240, 250, 255, 244, 255, 255, 255, 255}};
inline constexpr uint8_t kVp6ReorderUpdateProbs[63] = {
    132, 132, 159, 153, 151, 161, 170, 164, 162, 136, 110, 103, 114, 129, 118, 124, 125, 132, 136, 114, 110,
    142, 135, 134, 123, 143, 126, 153, 183, 166, 161, 171, 180, 179, 164, 203, 218, 225, 217, 215, 206, 203,
    217, 229, 241, 248, 243, 253, 255, 253, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
inline constexpr uint8_t kVp6RunUpdateProbs[2][kVp6RunNodes] = {
    {219, 246, 238, 249, 232, 239, 249, 255, 248, 253, 239, 244, 241, 248},
    {198, 232, 251, 253, 219, 241, 253, 255, 248, 249, 244, 238, 251, 255}};

// The group of a scan position (0 for the DC, which has none).
extern const std::array<uint8_t, 64> kVp6GroupOfPosition;

// Reads the frame's coefficient model updates (key frames also take the
// defaults) and rebuilds the scan order and the DC context probabilities.
void updateVp6CoefficientModels(VP6BoolDecoder& decoder, Vp6CoefficientModels& models, bool keyFrame,
                                int subVersion, const Vp6FormatTables& tables);

// The scan order and selectors from the models' reorder table.
void buildVp6ScanOrder(Vp6CoefficientModels& models, int subVersion);

// A neighbour's record for DC contexts and prediction.
inline constexpr uint8_t kVp6NoReference = 3;  // no block: matches no frame
struct Vp6BlockContext {
  uint8_t dcNonZero = 0;
  uint8_t reference = kVp6NoReference;
  int16_t dc = 0;
};

// Decodes one block's boolean-coded tokens into coefficients (zigzag
// order, which must be zero on entry) and updates both contexts' DC
// non-zero flags. Answers the block's transform selector.
int decodeVp6BlockTokens(VP6BoolDecoder& decoder, const Vp6CoefficientModels& models, int planeType,
                         Vp6BlockContext& left, Vp6BlockContext& above, Vp6Coefficients& coefficients);

// The token values of both codings: categories 1..6 as base + extra bits.
struct Vp6Category {
  int16_t base;
  uint8_t extraBits;
  uint8_t probabilities[11];
};
extern const std::array<Vp6Category, 6> kVp6Categories;

// The code type that follows a token of this magnitude.
inline int vp6CodeTypeAfter(int magnitude) { return magnitude == 0 ? 0 : magnitude == 1 ? 1 : 2; }

// The DC contexts of a frame: four left records (two luma rows, U, V),
// above records per block column for Y, U and V, and the last DC per plane
// and reference frame (0 intra, 1 previous, 2 golden).
class Vp6DcPredictor {
 public:
  // The frame's start: above records with no reference and DC 0 (up to
  // sub-version 5 the second U and V records count as intra), last DCs 0
  // but 128 for intra U and V.
  void startFrame(int blockColumns, int subVersion);
  // A macroblock row's start: left records with no reference.
  void startRow();

  // The records of block 0..5 of the macroblock in column mbColumn.
  Vp6BlockContext& left(int block);
  Vp6BlockContext& above(int block, int mbColumn);

  // Adds the prediction to the block's decoded DC and records the result.
  void predict(int block, int mbColumn, uint8_t reference, Vp6Coefficients& coefficients);

 private:
  std::array<Vp6BlockContext, 4> left_{};
  std::array<std::vector<Vp6BlockContext>, 3> above_{};
  int16_t lastDc_[3][3] = {};
};

}  // namespace media::vp6
