// The PNG writer: un-premultiplies one row at a time into straight RGBA and
// hands the rows to libpng through the C shim, which keeps libpng's longjmp
// out of C++ frames, each row after the first with the filter libpng would
// have picked for it (PNGRowFilter.h).
//
// Un-premultiplying is round(value x 255 / alpha), at most 255:
// (value x 255 + alpha / 2) / alpha. The dividend stays below 2^16, so the
// quotient is (dividend x ceil(2^24 / alpha)) >> 24 exactly, and a table of
// those 255 multipliers replaces the division of every channel.
#include "media/image/PNGWriter.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "media/image/PNGRowFilter.h"
#include "media/image/PngShim.h"

namespace media {

namespace {

struct Reciprocals {
  uint32_t of[256];  // of[alpha] = ceil(2^24 / alpha); of[0] unused
};

constexpr Reciprocals makeReciprocals() {
  Reciprocals table{};
  for (uint32_t alpha = 1; alpha < 256; ++alpha) table.of[alpha] = ((1u << 24) + alpha - 1) / alpha;
  return table;
}

constexpr Reciprocals kReciprocals = makeReciprocals();

inline uint8_t straightChannel(uint32_t value, uint32_t alpha, uint64_t reciprocal) {
  const uint32_t quotient = uint32_t((uint64_t(value * 255 + alpha / 2) * reciprocal) >> 24);
  return uint8_t(quotient < 255 ? quotient : 255);
}

// ARGB words to R, G, B, A bytes, channels as they are. On a little-endian
// host that swaps the R and B bytes of each word, two words at a time.
void reorderRow(const uint32_t* argb, int32_t count, uint8_t* rgba) {
  int32_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kKept = 0xff00ff00ff00ff00u, kLow = 0x000000ff000000ffu;
    for (; x + 2 <= count; x += 2) {
      uint64_t pair;
      std::memcpy(&pair, argb + x, 8);
      pair = (pair & kKept) | ((pair >> 16) & kLow) | ((pair & kLow) << 16);
      std::memcpy(rgba + 4 * x, &pair, 8);
    }
  }
  for (; x < count; ++x) {
    const uint32_t pixel = argb[x];
    rgba[4 * x] = uint8_t(pixel >> 16);
    rgba[4 * x + 1] = uint8_t(pixel >> 8);
    rgba[4 * x + 2] = uint8_t(pixel);
    rgba[4 * x + 3] = uint8_t(pixel >> 24);
  }
}

// The rows handed to libpng, converted as it asks for them into two buffers
// that take turns, so the row above is at hand for the filter choice.
struct StraightRows {
  const uint32_t* pixels;
  int32_t width, stride;
  std::vector<uint8_t> rows[2];
};

const unsigned char* straightRow(void* context, unsigned y, int* filter) {
  auto& rows = *static_cast<StraightRows*>(context);
  std::vector<uint8_t>& row = rows.rows[y & 1];
  unpremultiplyRow(rows.pixels + size_t(y) * rows.stride, rows.width, row.data());
  if (y > 0) *filter = choosePngRowFilter(row, rows.rows[(y - 1) & 1]);
  return row.data();
}

}  // namespace

void unpremultiplyRow(const uint32_t* argb, int32_t count, uint8_t* rgba) {
  // Opaque pixels keep their channels, so every pixel is first reordered as
  // it stands and only the others are then worked out again.
  reorderRow(argb, count, rgba);
  for (int32_t x = 0; x < count; ++x) {
    const uint32_t pixel = argb[x], alpha = pixel >> 24;
    if (alpha == 255) continue;
    uint8_t* out = rgba + 4 * x;
    if (alpha == 0) {
      out[0] = out[1] = out[2] = 0;
      continue;
    }
    const uint64_t reciprocal = kReciprocals.of[alpha];
    out[0] = straightChannel((pixel >> 16) & 0xff, alpha, reciprocal);
    out[1] = straightChannel((pixel >> 8) & 0xff, alpha, reciprocal);
    out[2] = straightChannel(pixel & 0xff, alpha, reciprocal);
  }
}

void unpremultiplyPixel(uint32_t argb, uint8_t rgba[4]) { unpremultiplyRow(&argb, 1, rgba); }

bool writePng(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride, const std::string& path,
              std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (width <= 0 || height <= 0 || stride < width) return fail("the image has no pixels");
  const size_t rowBytes = size_t(width) * 4;
  StraightRows rows{pixels, width, stride, {std::vector<uint8_t>(rowBytes), std::vector<uint8_t>(rowBytes)}};
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return fail("cannot open the file");
  const bool written = plumoPngEncodeRgba(file, unsigned(width), unsigned(height), straightRow, &rows) != 0;
  const bool closed = std::fclose(file) == 0;
  if (!written) return fail("libpng failed while writing");
  return closed || fail("cannot close the file");
}

}  // namespace media
