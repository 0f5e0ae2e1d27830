// Run compositing: the normal ("over") rule, the blend modes on
// premultiplied 8-bit lanes, the colour-transform tables that fills and
// blend layers apply to runs, the run procedures of the fill types, the
// compositing of nested blend layers, the flush of anti-aliased edge pixels
// and the runs of video-frame sources.
//
// Invariants: a run holds at most kMaxRun pixels and lives in a 16-byte
// aligned stack buffer; every division by 255 goes through div255; a
// layer's alpha table maps alpha 0 to 0, so transparent pixels stay so.
#pragma once

#include <cstdint>
#include <memory>

#include "render/raster/RColor.h"

namespace render {

enum BlendMode : uint8_t {
  kBlendNormal = 1,
  kBlendLayer = 2,
  kBlendMultiply = 3,
  kBlendScreen = 4,
  kBlendLighten = 5,
  kBlendDarken = 6,
  kBlendDifference = 7,
  kBlendAdd = 8,
  kBlendSubtract = 9,
  kBlendInvert = 10,
  kBlendAlpha = 11,
  kBlendErase = 12,
  kBlendOverlay = 13,
  kBlendHardLight = 14,
  kBlendShader = 15,
};

// x / 255 for products of two lanes (arithmetic shift for negative x).
inline int32_t div255(int32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// The colour-transform table of a fill or a layer.
enum ColorTableMode : uint8_t {
  kTableLookup = 0,         // look up the stored lanes as they are
  kTableUnpremultiply = 1,  // un-premultiply, look up, premultiply again
  kTableAlphaScale = 3,     // every lane scaled by the alpha multiplier
};
struct ColorTransformTable {
  uint8_t red[256], green[256], blue[256], alpha[256];
  uint8_t mode = kTableUnpremultiply;
  int16_t multipliers[4]{};  // blue, green, red, alpha
  int16_t additions[4]{};
};

// A layer's colour transform and its table, built on first use.
struct LayerTransform {
  ColorTransform transform{};
  std::unique_ptr<ColorTransformTable> table;
};

inline constexpr int32_t kMaxLayers = 24;
inline constexpr uint8_t kLayerInUse = 0x80;

// The blend layers a colour was drawn under, outermost first. Only the
// entries below count are read; a default record has every entry zero.
struct LayerRecord {
  LayerRecord() : ids{}, modes{}, transforms{}, shaders{} {}
  // A record whose entries are left unset, for one that is filled layer by
  // layer as the layers open (a drawing state made at every visit of a
  // tree walk would otherwise clear some 500 bytes it never reads).
  struct EntriesUnset {};
  explicit LayerRecord(EntriesUnset) {}

  uint8_t count = 0;
  uint8_t current = 0;  // the layer being composited | kLayerInUse
  int16_t ids[kMaxLayers];
  uint8_t modes[kMaxLayers];
  LayerTransform* transforms[kMaxLayers];  // owned only by a colour's own record
  FillShader* shaders[kMaxLayers];         // for mode 15
};

// --- normal compositing ---
// Whole pixels at once (SSE2 where the host has it), bit-equal to the reference.
void compositeOver(const RunPixel* src, RunPixel* dst, int32_t count);
// The plain per-lane form compositeOver must equal (kept for the tests).
void compositeOverReference(const RunPixel* src, RunPixel* dst, int32_t count);
void compositeColorOver(const RunPixel& colour, RunPixel* dst, int32_t count);
void compositeOverWords(const uint32_t* src, RunPixel* dst, int32_t count);

// --- blend modes 3 to 15 (others composite normally) ---
void blendRuns(const RunPixel* src, RunPixel* dst, int32_t count, uint8_t mode, bool singleColor,
               FillShader* shader);
void blendPixel(const RunPixel& src, RunPixel* dst, uint8_t mode, FillShader* shader);
// The plain per-lane forms blendRuns must equal (kept for the tests).
void blendRunsReference(const RunPixel* src, RunPixel* dst, int32_t count, uint8_t mode, bool singleColor,
                        FillShader* shader);

// --- colour-transform tables ---
void buildChannelTable(int32_t multiplier, int32_t addition, uint8_t* table);
// Builds the table of layer index of a record unless it has one or needs none.
void buildLayerTransformTable(LayerRecord* record, int32_t index);
// Builds a fill's table into *table (freed first) or leaves it null when
// the transform needs none; straight is the mode of opaque lookups.
void buildFillTransformTable(const ColorTransform& transform, int32_t movieVersion,
                             ColorTransformTable** table, uint8_t straight);
void applyColorTransformToRun(const ColorTransformTable& table, RunPixel* run, int32_t count);
// The next layer table to apply to a fill's run, walking from the
// record's current layer; null at the end.
const ColorTransformTable* nextLayerTransform(LayerRecord* record, int32_t* iterator);

// The span procedure of opaque solid colours: their pixel written over x1..x2-1.
void solidSpanProcedure(RColor* colour, int32_t x1, int32_t x2, int32_t flag);

// --- fill run procedures (colour, x1, x2, run) ---
void solidRunProcedure(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
void gradientRunProcedure(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
void shaderRunProcedure(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
// Bitmap and perspective fills: their sampler, then the fill's table.
void bitmapRunProcedure(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
void perspectiveRunProcedure(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
// The common tail: work pixels of the fill composited or blended into run.
void finishFillRun(RColor* colour, RunPixel* work, RunPixel* run, int32_t count, bool singleColor);

// The read substitutes of the paint loop: opaque white and transparent black.
void readOpaqueWhite(RasterContext* context, int32_t x1, int32_t x2, RunPixel* run);
void readTransparentBlack(RasterContext* context, int32_t x1, int32_t x2, RunPixel* run);

// The colour of a fill at pixel x of the current row into colour->pixel
// (solid colours keep theirs; an erase colour clears the canvas pixel
// instead); pixelX becomes x.
void fetchColorPixel(RColor* colour, int32_t x);

// --- layers ---
// Composites the colours stack[0..count-1] (topmost first; the next to
// paint is the last) of the layer at level and deeper into target; returns
// how many colours are left to paint.
int32_t compositeLayers(RasterContext* context, RColor* const* stack, int32_t count, int32_t x1, int32_t x2,
                        RunPixel* target, int32_t level);
// The same for the one pixel x: every colour evaluated at x.
int32_t compositeLayersPixel(RasterContext* context, RColor* const* stack, int32_t count, int32_t x,
                             RunPixel* target, int32_t level);

// --- anti-aliased edge pixels ---
struct EdgePixelAccumulator {
  RasterContext* context;
  uint32_t sums[4];  // blue, green, red, alpha over the sub-samples
  int32_t x;
};
void flushEdgePixel(EdgePixelAccumulator* accumulator);

// --- video-frame sources ---
class VideoFrameSource {
 public:
  // Writes count 0xAARRGGBB pixels of a source row from column on into out.
  virtual void writeRow(int32_t row, int32_t column, int32_t count, uint32_t* out) = 0;
  // The pixels of a row from column on, or null when the row is not available.
  virtual const uint32_t* rowBuffer(int32_t row, int32_t column, int32_t count) = 0;
  virtual uint32_t pixelAt(int32_t x, int32_t y) = 0;

 protected:
  ~VideoFrameSource() = default;
};
// The source position and per-pixel step in 16.16.
struct VideoSamplerState {
  int32_t u, v, du, dv;
};
void videoFrameRun(VideoFrameSource* source, VideoSamplerState* state, int32_t count, RunPixel* run);
void videoFrameSpan32(VideoFrameSource* source, VideoSamplerState* state, int32_t count, uint32_t* dst);
void videoFrameSpan555(VideoFrameSource* source, VideoSamplerState* state, int32_t count, uint16_t* dst);

}  // namespace render
