// The one PNG writer of the system: the host's frame output and the tests'
// images. Pixels are 32-bit premultiplied ARGB words (pixel format 8), rows
// top down; the PNG holds them as straight 8-bit RGBA.
//
// Invariant: a fully opaque pixel is written exactly; a translucent one is
// un-premultiplied with rounding; a fully transparent one is written as 0.
#pragma once

#include <cstdint>
#include <string>

namespace media {

// Writes width x height pixels, `stride` words apart from row to row; false
// with the reason in *error.
bool writePng(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride, const std::string& path,
              std::string* error = nullptr);

// Straight 8-bit RGBA bytes of `count` premultiplied ARGB pixels, 4 bytes a
// pixel, as the writer hands its rows to libpng.
void unpremultiplyRow(const uint32_t* argb, int32_t count, uint8_t* rgba);

// Straight 8-bit RGBA bytes of one premultiplied ARGB pixel.
void unpremultiplyPixel(uint32_t argb, uint8_t rgba[4]);

}  // namespace media
