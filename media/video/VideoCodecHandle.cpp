// The codec cores' colour conversion: the packed three-lane table, the
// picture conversion (opaque or with premultiplied alpha, top-down or
// bottom-up) and the renderer's pixel and row fetches.
#include "media/video/VideoCodecHandle.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace media {

namespace {

// BT.601 (Kr 0.299, Kb 0.114) with the chroma scaled from video range
// (224 steps) to full range.
constexpr double kChromaScale = 255.0 / 224.0;
// Red, blue and green factors for one step of U or V around 128: about 1.596, 2.017, and 0.813 and
// 0.392 for green. The divisor 0.587 is BT.601's green weight, 1 - 0.299 - 0.114.
constexpr double kRedFromV = 1.402 * kChromaScale;
constexpr double kBlueFromU = 1.772 * kChromaScale;
constexpr double kGreenFromV = 0.419198 * kChromaScale / 0.587;
constexpr double kGreenFromU = 0.202008 * kChromaScale / 0.587;
// Carries the 256 of the 8-bit fraction already, while chromaTerm multiplies the chroma factors by
// it: 219 luma steps times this is 65,280, which the shift by 8 turns into 255.
constexpr double kLumaScale = 256.0 * 255.0 / 219.0;

// Keeps every packed chroma term positive, so it cannot borrow from the lane above inside a table
// word; the lowest term is -226.
constexpr uint32_t kLaneBias = 256;
// Takes the three lanes' biases (2 x 256 each) off the sum of three words.
constexpr uint32_t kRemoveBiases = 0x7FDFF800u;
// Bits 10, 20 and 30, the ninth bit of each lane. A lane's sum lies between -226 and 481, so in
// two's complement this bit is set for any value below 0 or above 255, and the tenth bit then
// tells the two apart.
constexpr uint32_t kGuardBits = 0x40100400u;

constexpr uint32_t lanes(uint32_t red, uint32_t green, uint32_t blue) {
  return red << 22 | green << 12 | blue << 2;
}

// Rounds to nearest by adding half of 256 before the arithmetic shift, then adds the bias. For V
// at +112 the red term is 178.76, which gives 179 + 256 = 435; at -112 it gives -179 + 256 = 77.
uint32_t chromaTerm(int32_t c, double k) {
  return uint32_t((int32_t(std::trunc(128.0 + c * k * 256.0)) >> 8) + int32_t(kLaneBias));
}

// Must run from blue up to red: a negative lane has borrowed 1 from the lane above. Clearing its
// value and adding its ninth bit carries out of the lane and repays that borrow, so the next test
// sees the true value. An overflowing lane gets its eight value bits set; guard bits left behind
// are masked off by yuvToArgb.
uint32_t clampLanes(uint32_t s) {
  if (s & 0x400u) s = (s & 0x800u) ? (s & ~0x3FFu) + 0x400u : s | 0x3FFu;
  if (s & 0x100000u) s = (s & 0x200000u) ? (s & 0xFFF003FFu) + 0x100000u : s | 0xFFC00u;
  if (s & 0x40000000u) s = int32_t(s) < 0 ? (s & 0xC00FFFFFu) + 0x40000000u : (s & 0x3FFFFFFFu) | 0x3FF00000u;
  return s;
}

// The colour is capped at alpha, not multiplied by it, which keeps each channel within the
// premultiplied limit: red 180 with alpha 100 becomes 100, and red 60 stays 60.
uint32_t premultiplied(const YuvConversionTable& table, uint8_t y, uint8_t u, uint8_t v, uint8_t a) {
  if (a == 0) return 0;
  const uint32_t c = yuvToArgb(table, y, u, v);
  const uint32_t r = std::min<uint32_t>((c >> 16) & 0xFF, a);
  const uint32_t g = std::min<uint32_t>((c >> 8) & 0xFF, a);
  const uint32_t b = std::min<uint32_t>(c & 0xFF, a);
  return uint32_t(a) << 24 | r << 16 | g << 8 | b;
}

// Green keeps five bits in both formats; for 565 they sit at bits 6 to 10 with bit 5 clear, so
// white packs to 0xFFDF. Any other format value packs as 555.
uint16_t packTo16(uint32_t argb, int32_t format) {
  const uint32_t r = (argb >> 19) & 0x1F, g = (argb >> 11) & 0x1F, b = (argb >> 3) & 0x1F;
  return uint16_t(format == kFetchRgb565 ? r << 11 | g << 6 | b : r << 10 | g << 5 | b);
}

bool hasPicture(const VideoCodecHandle* handle) {
  return handle && handle->table && handle->planes && handle->planes->y;
}

// The pixels of one picture row from column x, chroma shared by pairs.
void fetchRowPixels(const VideoCodecHandle& handle, int32_t x, int32_t row, int32_t count, uint32_t* out) {
  const VideoPlanes& p = *handle.planes;
  const uint8_t* y = p.y + ptrdiff_t(row) * handle.lumaStride;
  const uint8_t* u = p.u + ptrdiff_t(row / 2) * handle.chromaStride;
  const uint8_t* v = p.v + ptrdiff_t(row / 2) * handle.chromaStride;
  for (int32_t i = 0; i < count; ++i) {
    // Chroma is indexed by the absolute column, so a run starting at an odd x keeps its pairs:
    // from x = 5 the chroma columns are 2, 3, 3, 4.
    const int32_t column = x + i;
    out[i] = yuvToArgb(*handle.table, y[column], u[column / 2], v[column / 2]);
  }
}

// Past the right or bottom edge by more than one sample, or before the
// picture, is outside.
bool pixelInside(const VideoCodecHandle& handle, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x <= handle.width && y <= handle.height;
}
// Unlike a single pixel, a row may not reach the column past the right edge, though it may lie on
// the row below the picture. The 64-bit sum keeps a large x and count from overflowing.
bool rowInside(const VideoCodecHandle& handle, int32_t x, int32_t y, int32_t count) {
  return count >= 0 && x >= 0 && y >= 0 && int64_t(x) + count <= handle.width && y <= handle.height;
}

}  // namespace

YuvConversionTable* createYuvConversionTable() {
  auto* table = new (std::nothrow) YuvConversionTable;
  if (!table) return nullptr;
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t yc = std::clamp(i, 16, 235);
    const auto y = uint32_t(int32_t(std::trunc(128.0 + (yc - 16) * kLumaScale)) >> 8);
    table->luma[i] = lanes(y, y, y);
    // Codes beyond 16 to 240 act as the nearest limit, which bounds the lane sums that the guard
    // bits rely on.
    const int32_t c = std::clamp(i - 128, -112, 112);
    // V adds nothing to blue, and U nothing to red, yet those lanes still hold the bias, because
    // kRemoveBiases takes two biases off every lane.
    table->red[i] = lanes(chromaTerm(c, kRedFromV), chromaTerm(c, -kGreenFromV), kLaneBias);
    table->blue[i] = lanes(kLaneBias, chromaTerm(c, -kGreenFromU), chromaTerm(c, kBlueFromU));
  }
  return table;
}

void destroyYuvConversionTable(YuvConversionTable* table) { delete table; }

uint32_t yuvToArgb(const YuvConversionTable& table, uint8_t y, uint8_t u, uint8_t v) {
  // The sum wraps modulo 2^32 by design: adding kRemoveBiases equals subtracting 0x80200800. Y 16
  // with U and V 128 leaves all lanes 0, hence opaque black.
  uint32_t s = table.luma[y] + table.red[v] + table.blue[u] + kRemoveBiases;
  if (s & kGuardBits) s = clampLanes(s);
  return 0xFF000000u | ((s >> 6) & 0xFF0000u) | ((s >> 4) & 0xFF00u) | ((s >> 2) & 0xFFu);
}

int32_t convertCodecPicture(const VideoCodecHandle* handle, const FrameOutput* output) {
  if (!output || !handle || !handle->planes || !handle->planes->y) return 0;
  if (output->format != kFrameOutputArgb32) return kVideoErrorFormat;
  if (!handle->table) return 0;
  const VideoPlanes& p = *handle->planes;
  const YuvPicture picture{handle->width,
                           handle->height,
                           {p.y, p.u, p.v},
                           {handle->lumaStride, handle->chromaStride, handle->chromaStride}};
  const int32_t width = handle->width;
  // A negative step walks up from the last row: with 240 rows of 1,280 bytes, picture row 0 goes
  // to byte 305,920 and each later row 1,280 bytes lower.
  const ptrdiff_t step = output->bottomUp ? -ptrdiff_t(output->stride) : output->stride;
  auto* first = reinterpret_cast<uint32_t*>(
      output->pixels + (output->bottomUp ? ptrdiff_t(handle->height - 1) * output->stride : 0));
  const YuvConversionTable& table = *handle->table;
  if (!p.a) {
    forEachYuvRow(picture, handle->height, first, step,
                  [&](int32_t, const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out) {
                    for (int32_t x = 0; x < width; ++x) out[x] = yuvToArgb(table, y[x], u[x / 2], v[x / 2]);
                  });
    return 0;
  }
  forEachYuvRow(picture, handle->height, first, step,
                [&](int32_t row, const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out) {
                  // Alpha has one sample per pixel, so neither its row nor its column is halved as
                  // chroma's are.
                  const uint8_t* a = p.a + ptrdiff_t(row) * handle->alphaStride;
                  for (int32_t x = 0; x < width; ++x)
                    out[x] = premultiplied(table, y[x], u[x / 2], v[x / 2], a[x]);
                });
  return 0;
}

int32_t fetchPixelArgb(const VideoCodecHandle* handle, int32_t x, int32_t y, uint32_t* out) {
  if (!hasPicture(handle) || !pixelInside(*handle, x, y)) {
    *out = 0xFF000000u;
    return 0;
  }
  fetchRowPixels(*handle, x, y, 1, out);
  return 0;
}

int32_t fetchRowArgb(const VideoCodecHandle* handle, int32_t x, int32_t y, int32_t count, uint32_t* out) {
  // The arithmetic shift rounds down, so a start just left of the picture becomes -1 and is
  // refused instead of turning into column 0.
  x >>= 16;
  y >>= 16;
  if (!hasPicture(handle) || !rowInside(*handle, x, y, count)) {
    std::fill_n(out, std::max(count, 0), 0xFF000000u);
    return 0;
  }
  fetchRowPixels(*handle, x, y, count, out);
  return 0;
}

int32_t fetchPixel16(const VideoCodecHandle* handle, int32_t x, int32_t y, uint16_t* out, int32_t format) {
  if (!hasPicture(handle) || !pixelInside(*handle, x, y)) {
    *out = 0;
    return 0;
  }
  uint32_t argb = 0;
  fetchRowPixels(*handle, x, y, 1, &argb);
  *out = packTo16(argb, format);
  return 0;
}

int32_t fetchRow16(const VideoCodecHandle* handle, int32_t x, int32_t y, int32_t count, uint16_t* out,
                   int32_t format) {
  x >>= 16;
  y >>= 16;
  if (!hasPicture(handle) || !rowInside(*handle, x, y, count)) {
    std::fill_n(out, std::max(count, 0), uint16_t(0));
    return 0;
  }
  // Converted in short runs so the 32-bit staging stays on the stack.
  uint32_t argb[64];
  // A count of 150 runs as 64, 64 and 22 pixels; a count of 0 writes nothing.
  for (int32_t done = 0; done < count; done += 64) {
    const int32_t n = std::min(64, count - done);
    fetchRowPixels(*handle, x + done, y, n, argb);
    for (int32_t i = 0; i < n; ++i) out[done + i] = packTo16(argb[i], format);
  }
  return 0;
}

}  // namespace media
