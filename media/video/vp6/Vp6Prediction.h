// The prediction of one 8 x 8 VP6 block out of a reference plane, and the
// final additions that rebuild a block from its prediction and residual.
// A vector (quarter luma samples) moves a luma block with 2 fraction bits
// and a chroma block with 3; fractions are filtered bilinearly or with the
// four-tap tables, and when the frame asks for it the block edges inside
// the source are smoothed in a scratch copy first (the reference itself is
// never changed).
//
// Invariant: every sample read lies inside the plane's picture plus its
// border. A displaced block whose source would reach beyond the border is
// moved back to the border's edge (vectors may point up to 94 samples out,
// the border holds 48), so no vector reads outside the buffer.
#pragma once

#include <array>
#include <cstdint>

#include "media/video/vp6/Vp6FormatTables.h"
#include "media/video/vp6/Vp6MacroblockModes.h"

namespace media::vp6 {

using Vp6Block = std::array<uint8_t, 64>;

// A plane of a bordered frame: origin is the first picture sample.
struct Vp6PlaneView {
  const uint8_t* origin = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
  int border = 0;
};

// The frame-level choices the prediction reads.
struct Vp6PredictionSettings {
  int filterHeader = 0;   // the header's 2-bit field: 0 means bilinear only
  int deblocking = 0;     // the inter frame's deblocking byte
  int edgeThreshold = 0;  // vp6EdgeThreshold of the frame's quantiser
  int filterMode = 0;     // 0 bilinear, 1 four-tap, 2 chosen per block
  int varianceThreshold = 0;
  int maxVectorLengthCode = 0;
  // The four-tap table of the frame's filter selection (null: bilinear).
  const Vp6FourTapTable* fourTap = nullptr;
};

// The edge filter's threshold of a quantiser 0..63.
int vp6EdgeThreshold(int quantiser);

// One line across an edge: p[-2], p[-1] | p[0], p[1], spaced by step.
void vp6FilterEdge(uint8_t* p, int step, int threshold);

// The variance of a block at source (even rows and columns).
int vp6BlockVariance(const uint8_t* source, int stride);

// Whether the luma block of this vector is filtered with the four-tap
// tables (chroma always is bilinear). source is the block's base sample.
bool vp6UsesFourTap(const Vp6PredictionSettings& settings, Vp6MotionVector vector, const uint8_t* source,
                    int stride);

// The prediction of the block at (x, y) of the plane moved by the vector.
void predictVp6Block(const Vp6PlaneView& plane, int x, int y, Vp6MotionVector vector, bool chroma,
                     const Vp6PredictionSettings& settings, Vp6Block& prediction);

// The rebuilt samples: clamp(prediction + residual) into the plane row by
// row; intra blocks pass a prediction of flat 128.
void reconstructVp6Block(const Vp6Block& prediction, const std::array<int16_t, 64>& residual, uint8_t* out,
                         int stride);

}  // namespace media::vp6
