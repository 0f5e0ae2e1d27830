// Pixel formats: the format codes of canvases and surfaces, the run pixel
// the rasterizer composites in, the table of row conversions between
// formats (with their ordered dither) and the span procedures through which
// the raster context reads canvas rows into runs and writes runs back.
//
// Invariants: the conversion table is filled once per process and read-only
// afterwards; an empty entry means the pair is not supported and nothing is
// drawn. Run lanes hold 0..255; writers keep only the low 8 bits of a lane.
#pragma once

#include <cstdint>

#include "render/geometry/Color.h"

namespace render {

class RasterContext;

enum PixelFormat : int32_t {
  kFormat8Bit = 3,
  kFormat555 = 4,
  kFormat565 = 5,
  kFormat24Bit = 6,
  kFormat32Opaque = 7,
  kFormat32Premultiplied = 8,
  kFormatNone = 9,
  kPixelFormatCount = 9,  // table side: codes 0 to 8
};

// The working pixel of runs: blue, green, red, alpha lanes of 0..255,
// colour premultiplied by alpha.
using RunPixel = player::RasterColor;

// Runs are at most this long, so a work run fits a 2048-byte stack buffer.
inline constexpr int32_t kMaxRun = 256;

// Bytes per pixel of a format code; 0 for codes other than 3 to 8.
int32_t pixelFormatBytes(int32_t format);

// The 4 x 4 ordered dither (row = pixel row & 3, column = pixel column & 3)
// and the 5-bit channel expansion (two entries sit below the 8i + 7 line).
extern const uint8_t kDitherMatrix[4][4];
extern const uint8_t kExpand5[32];
inline uint8_t expand6(uint32_t g6) { return g6 == 0 ? 0 : uint8_t((g6 << 2) | 3); }

// One row of a conversion: pixels go from src to dst; row and column
// place the first pixel in the dither matrix (the column advances per pixel).
struct RowBlit {
  void* dst;
  const void* src;
  int32_t count;
  int32_t row;
  int32_t column;
};
using PixelBlit = void (*)(const RowBlit& blit);

// Fills the conversion table on the first call; later calls do nothing.
void registerPixelBlits();
// The conversion dst <- src, or null when the pair is not supported (and
// for codes outside 0 to 8). Registers the table first when needed.
PixelBlit pixelBlit(int32_t dstFormat, int32_t srcFormat);

// Premultiplied src over dst, word by word: per byte S + ((D * (256 - a))
// >> 8) kept to 8 bits, a source of alpha 0 leaving dst as it is. The 32-bit
// over-32-bit conversions and every source-over composite of whole words
// go through it (SSE2 where the host has it); bit-equal to the reference.
void overWords(const uint32_t* src, uint32_t* dst, int32_t count);
void overWordsReference(const uint32_t* src, uint32_t* dst, int32_t count);

// Every 32-bit pixel of dst scaled by the alpha of the matching mask pixel.
void multiplyByMaskAlpha(uint32_t* dst, const uint32_t* mask, int32_t count);

// The span procedures of a canvas format, chosen by RasterContext::attach.
// Read: pixels x1..x2-1 of the current row into run. Write: run into them
// (flag set: alpha stored as 255). Solid: one packed colour over them.
using ReadSpan = void (*)(RasterContext* context, int32_t x1, int32_t x2, RunPixel* run);
using WriteSpan = void (*)(RasterContext* context, int32_t x1, int32_t x2, const RunPixel* run, int32_t flag);
using SolidSpan = void (*)(RasterContext* context, int32_t x1, int32_t x2, uint32_t packed, int32_t flag);

struct SpanProcedures {
  ReadSpan read;
  WriteSpan write;
  SolidSpan solid;
};
// The procedures of a format; formats without direct access get
// procedures that read transparent black and write nothing.
SpanProcedures spanProceduresFor(int32_t format);
// The words of the context's current row from pixel x when its canvas takes
// runs as packed words (the 32-bit formats' write procedure), else null.
uint32_t* canvasWords(RasterContext* context, int32_t x);

// Stores word into the count words at p (4-byte aligned), whole vectors at a time.
void fillWords(uint32_t* p, int32_t count, uint32_t word);
// Copies count words (4-byte aligned) between ranges that do not overlap,
// whole vectors at a time.
void copyWords(uint32_t* dst, const uint32_t* src, size_t count);

// Packs a run pixel as 0xAARRGGBB.
inline uint32_t packRunPixel(const RunPixel& p) {
  return uint32_t(p.blue & 0xFF) | uint32_t(p.green & 0xFF) << 8 | uint32_t(p.red & 0xFF) << 16 |
         uint32_t(p.alpha & 0xFF) << 24;
}
inline RunPixel unpackRunPixel(uint32_t w) {
  return {uint16_t(w & 0xFF), uint16_t((w >> 8) & 0xFF), uint16_t((w >> 16) & 0xFF), uint16_t(w >> 24)};
}
// The dithered 555 value of blue, green and red with dither value d.
uint16_t dither555(uint32_t blue, uint32_t green, uint32_t red, uint32_t d);

}  // namespace render
