// The PNG writer: un-premultiplies into straight RGBA rows and hands them to
// libpng through the C shim, which keeps libpng's longjmp out of C++ frames.
#include "media/image/PNGWriter.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "media/image/PngShim.h"

namespace media {

namespace {

uint8_t unpremultiply(uint32_t value, uint32_t alpha) {
  if (alpha == 0) return 0;
  return static_cast<uint8_t>(std::min<uint32_t>(255, (value * 255 + alpha / 2) / alpha));
}

}  // namespace

void unpremultiplyPixel(uint32_t argb, uint8_t rgba[4]) {
  const uint32_t a = argb >> 24;
  rgba[0] = unpremultiply((argb >> 16) & 0xff, a);
  rgba[1] = unpremultiply((argb >> 8) & 0xff, a);
  rgba[2] = unpremultiply(argb & 0xff, a);
  rgba[3] = static_cast<uint8_t>(a);
}

bool writePng(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride, const std::string& path,
              std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (width <= 0 || height <= 0 || stride < width) return fail("the image has no pixels");
  std::vector<uint8_t> rgba(size_t(width) * height * 4);
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = pixels + size_t(y) * stride;
    for (int32_t x = 0; x < width; ++x) unpremultiplyPixel(row[x], &rgba[(size_t(y) * width + x) * 4]);
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return fail("cannot open the file");
  const bool written = plumoPngEncodeRgba(file, rgba.data(), unsigned(width), unsigned(height)) != 0;
  const bool closed = std::fclose(file) == 0;
  if (!written) return fail("libpng failed while writing");
  return closed || fail("cannot close the file");
}

}  // namespace media
