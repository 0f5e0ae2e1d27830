// Block prediction: the displacement and fractions of a vector, the edge
// filter's scratch copy, the filter choice, and one- and two-dimensional
// bilinear and four-tap filtering from the base sample.
#include "media/video/vp6/Vp6Prediction.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace media::vp6 {

namespace {

// The edge scratch: 12 x 12 samples from 2 left of and 2 above the block.
constexpr int kScratch = 12;
constexpr int kScratchOffset = 2;

inline uint8_t clampSample(int value) { return uint8_t(std::clamp(value, 0, 255)); }

// Eight samples from s, each filtered with its neighbours spaced by step
// (1 along a row, the stride down a column): bilinear or four-tap.
void filterRow(const uint8_t* s, int step, int fraction, const Vp6FourTapTable* fourTap, uint8_t* out) {
  if (fourTap) {
    const auto& t = (*fourTap)[size_t(fraction)];
    for (int i = 0; i < 8; ++i) {
      const uint8_t* p = s + i;
      out[i] = clampSample((p[-step] * t[0] + p[0] * t[1] + p[step] * t[2] + p[2 * step] * t[3] + 64) >> 7);
    }
    return;
  }
  const int w1 = 16 * fraction, w0 = 128 - w1;
  for (int i = 0; i < 8; ++i) out[i] = uint8_t((s[i] * w0 + s[i + step] * w1 + 64) >> 7);
}

// The 8 x 8 block filtered along one direction.
void filterOneDirection(const uint8_t* source, int stride, int step, int fraction,
                        const Vp6FourTapTable* fourTap, uint8_t* out) {
  for (int row = 0; row < 8; ++row) filterRow(source + row * stride, step, fraction, fourTap, out + row * 8);
}

// Horizontal then vertical: the rows the vertical pass needs go through a
// scratch block first (9 from the base row, or 11 from one row above it).
void filterTwoDirections(const uint8_t* source, int stride, int fx, int fy, const Vp6FourTapTable* fourTap,
                         uint8_t* out) {
  uint8_t rows[11 * 8];
  const int above = fourTap ? 1 : 0;
  const int count = fourTap ? 11 : 9;
  for (int r = 0; r < count; ++r) filterRow(source + (r - above) * stride, 1, fx, fourTap, rows + r * 8);
  filterOneDirection(rows + above * 8, 8, 8, fy, fourTap, out);
}

}  // namespace

int vp6EdgeThreshold(int quantiser) {
  static constexpr struct {
    int last;
    int threshold;
  } kBands[] = {{1, 14}, {3, 13}, {5, 12}, {9, 10}, {35, 8}, {41, 7},
                {47, 6}, {51, 5}, {58, 4}, {62, 3}, {63, 2}};
  for (const auto& band : kBands) {
    if (quantiser <= band.last) return band.threshold;
  }
  return 2;
}

void vp6FilterEdge(uint8_t* p, int step, int threshold) {
  const int d = (p[-2 * step] - p[step] + 3 * (p[0] - p[-step]) + 4) >> 3;
  const int magnitude = std::abs(d);
  int adjust = 0;
  if (magnitude < threshold) {
    adjust = d;
  } else if (magnitude < 2 * threshold) {
    adjust = d < 0 ? -(2 * threshold - magnitude) : 2 * threshold - magnitude;
  }
  p[-step] = clampSample(p[-step] + adjust);
  p[0] = clampSample(p[0] - adjust);
}

int vp6BlockVariance(const uint8_t* source, int stride) {
  int sum = 0, squares = 0;
  for (int row = 0; row < 8; row += 2) {
    for (int col = 0; col < 8; col += 2) {
      const int s = source[row * stride + col];
      sum += s;
      squares += s * s;
    }
  }
  return (16 * squares - sum * sum) >> 8;
}

bool vp6UsesFourTap(const Vp6PredictionSettings& settings, Vp6MotionVector vector, const uint8_t* source,
                    int stride) {
  if (settings.filterHeader == 0 || settings.fourTap == nullptr) return false;
  if (settings.filterMode == 0) return false;
  if (settings.filterMode == 1) return true;
  if (settings.maxVectorLengthCode != 0) {
    const int limit = 4 << (settings.maxVectorLengthCode - 1);
    if (std::abs(vector.x) > limit || std::abs(vector.y) > limit) return false;
  }
  return settings.varianceThreshold == 0 || vp6BlockVariance(source, stride) >= settings.varianceThreshold;
}

void predictVp6Block(const Vp6PlaneView& plane, int x, int y, Vp6MotionVector vector, bool chroma,
                     const Vp6PredictionSettings& settings, Vp6Block& prediction) {
  const int unit = chroma ? 8 : 4;
  const int scale = chroma ? 1 : 2;  // fractions in eighths
  int fx = (vector.x & (unit - 1)) * scale;
  int fy = (vector.y & (unit - 1)) * scale;
  // Whole samples, toward zero; the source is held inside the border with
  // room for the filters' reach (2 before, 10 after the displaced corner).
  const int sx = std::clamp(x + vector.x / unit, 2 - plane.border, plane.width + plane.border - 10);
  const int sy = std::clamp(y + vector.y / unit, 2 - plane.border, plane.height + plane.border - 10);

  const uint8_t* source = plane.origin + sy * plane.stride + sx;
  int stride = plane.stride;
  uint8_t scratch[kScratch * kScratch];
  const int edgeColumn = (-sx) & 7;
  const int edgeRow = (-sy) & 7;
  if (settings.filterHeader != 0 && settings.deblocking != 0 && (edgeColumn != 0 || edgeRow != 0)) {
    const uint8_t* corner = source - kScratchOffset * stride - kScratchOffset;
    for (int row = 0; row < kScratch; ++row)
      std::memcpy(scratch + row * kScratch, corner + row * stride, kScratch);
    if (edgeColumn != 0) {
      for (int row = 0; row < kScratch; ++row)
        vp6FilterEdge(scratch + row * kScratch + kScratchOffset + edgeColumn, 1, settings.edgeThreshold);
    }
    if (edgeRow != 0) {
      for (int col = 0; col < kScratch; ++col)
        vp6FilterEdge(scratch + (kScratchOffset + edgeRow) * kScratch + col, kScratch,
                      settings.edgeThreshold);
    }
    source = scratch + kScratchOffset * kScratch + kScratchOffset;
    stride = kScratch;
  }

  if (fx == 0 && fy == 0) {
    for (int row = 0; row < 8; ++row) std::memcpy(prediction.data() + row * 8, source + row * stride, 8);
    return;
  }
  if (vector.x < 0 && fx != 0) source -= 1;
  if (vector.y < 0 && fy != 0) source -= stride;
  const Vp6FourTapTable* fourTap =
      !chroma && vp6UsesFourTap(settings, vector, source, stride) ? settings.fourTap : nullptr;
  if (fy == 0) return filterOneDirection(source, stride, 1, fx, fourTap, prediction.data());
  if (fx == 0) return filterOneDirection(source, stride, stride, fy, fourTap, prediction.data());
  filterTwoDirections(source, stride, fx, fy, fourTap, prediction.data());
}

void reconstructVp6Block(const Vp6Block& prediction, const std::array<int16_t, 64>& residual, uint8_t* out,
                         int stride) {
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      out[row * stride + col] =
          clampSample(prediction[size_t(row * 8 + col)] + residual[size_t(row * 8 + col)]);
    }
  }
}

}  // namespace media::vp6
