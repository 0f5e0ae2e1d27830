// VideoCodecHandle: the picture record the YUV codec cores (Sorenson H.263
// and VP6) share, with the colour conversion that turns their 4:2:0 planes
// (and VP6's alpha plane) into premultiplied 32-bit pixels and the pixel
// and row fetches the renderer samples video with.
//
// The conversion is a table of 768 words, three sub-tables (Y, V, U) whose
// words pack blue, green and red into 10-bit lanes (bits 2-11, 12-21,
// 22-31) with two guard bits each: a pixel is three loads and two
// additions, and clamping runs only when a guard bit is set. Each handle
// owns its table. Invariant: a fetch reads a plane only inside the picture
// or the one column and row past it, which the cores' 16-sample borders
// keep readable.
#pragma once

#include <cstdint>

#include "media/video/VideoDecompressor.h"

namespace media {

// The core behind a handle (a Sorenson decoder, a VP6 instance).
class VideoCodecCore {
 public:
  virtual ~VideoCodecCore() = default;
};

// The top-left picture sample of each plane; a set alpha plane selects
// the alpha conversion.
struct VideoPlanes {
  const uint8_t* y = nullptr;
  const uint8_t* u = nullptr;
  const uint8_t* v = nullptr;
  const uint8_t* a = nullptr;
};

struct YuvConversionTable {
  uint32_t luma[256];
  uint32_t red[256];   // by V (Cr)
  uint32_t blue[256];  // by U (Cb)
};

struct VideoCodecHandle {
  VideoCodecCore* core = nullptr;
  YuvConversionTable* table = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  VideoPlanes* planes = nullptr;
  int32_t lumaStride = 0;
  int32_t chromaStride = 0;
  int32_t alphaStride = 0;
};

// Where a core writes a converted picture.
inline constexpr int32_t kFrameOutputArgb32 = 3;
struct FrameOutput {
  int32_t format = kFrameOutputArgb32;
  int32_t width = 0;
  int32_t height = 0;
  bool bottomUp = false;  // picture row 0 into the last buffer row
  int32_t stride = 0;     // bytes
  uint8_t* pixels = nullptr;
};

// The result of convertCodecPicture with an output format other than 3.
inline constexpr int32_t kVideoErrorFormat = 50;
// The 16-bit fetch formats.
inline constexpr int32_t kFetchRgb555 = 4;
inline constexpr int32_t kFetchRgb565 = 5;

// A filled table (system memory), or null when memory runs out; freed by
// destroyYuvConversionTable.
YuvConversionTable* createYuvConversionTable();
void destroyYuvConversionTable(YuvConversionTable* table);

// One pixel through the table: opaque 0xAARRGGBB, each channel clamped.
uint32_t yuvToArgb(const YuvConversionTable& table, uint8_t y, uint8_t u, uint8_t v);

// The handle's picture into the output: 0, or 50 for a format other than
// 3 (nothing written); 0 without work when there is no output or no luma
// plane. The output must hold the handle's width and height.
int32_t convertCodecPicture(const VideoCodecHandle* handle, const FrameOutput* output);

// The renderer's fetches. Single pixels take integer coordinates, rows
// 16.16 fixed point (the integer part). A request outside the picture (or
// without a picture) answers opaque black (32-bit) or 0 (16-bit). All
// answer 0.
int32_t fetchPixelArgb(const VideoCodecHandle* handle, int32_t x, int32_t y, uint32_t* out);
int32_t fetchRowArgb(const VideoCodecHandle* handle, int32_t x, int32_t y, int32_t count, uint32_t* out);
int32_t fetchPixel16(const VideoCodecHandle* handle, int32_t x, int32_t y, uint16_t* out, int32_t format);
int32_t fetchRow16(const VideoCodecHandle* handle, int32_t x, int32_t y, int32_t count, uint16_t* out,
                   int32_t format);

}  // namespace media
