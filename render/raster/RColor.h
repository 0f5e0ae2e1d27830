// Fill colours: RColor, one fill the rasterizer paints (solid, bitmap,
// gradient, glyph coverage, clip, perspective bitmap, shader or erase) with
// the cache of its fill type, the set-up of bitmap, gradient and shader
// fills, the gradient stop record made from script arrays, the 257-entry
// gradient ramp and the gradient run, span and pixel procedures.
//
// Invariants: a colour owns exactly the cache of its current fill type
// (none for clip and erase) and frees it on setType and destruction; a
// stop record never holds more than 16 stops; ramps are premultiplied.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"
#include "render/raster/BitmapSamplers.h"
#include "render/raster/PerspectiveFill.h"
#include "render/raster/PixelFormats.h"

namespace render {

using player::ColorTransform;
using player::GradientStops;
using player::MATRIX;
using player::SRECT;
using player::SRGB;

class RasterContext;
class RColor;
class SBitmapCore;  // the shared bitmap pixel holder of render/bitmap
struct LayerRecord;
struct ColorTransformTable;
class RDensityInfo;  // the glyph set of types 3 and 4 (DensityFill.h)

enum RFillType : uint8_t {
  kFillSolid = 0,
  kFillBitmap = 1,
  kFillGradient = 2,
  kFillCoverageClipped = 3,  // glyph coverage with a clip depth
  kFillCoverage = 4,
  kFillClip = 5,
  kFillPerspective = 6,
  kFillShader = 7,
  kFillErase = 8,
};

// The blend byte of a colour: 0 opaque, 1 composited normally, 2 and above
// a blend mode code set while a layer is composited.
enum : uint8_t { kBlendOpaque = 0, kBlendTransparent = 1 };

inline constexpr uint8_t kColorCacheValid = 0x80;  // state byte: the paint cache is built

// A shader that paints a fill or blends a run (the interpreter instance of
// the shader code implements it). Lanes are pixels run side by side.
class FillShader {
 public:
  // Binds the instance to a fill: the coordinate scale, a first pass, and
  // every lane at scale 1.0 and offset -0.5 with its written bit clear.
  virtual void bindFill(int32_t coordinateScale) = 0;
  // Lane i (0..3) of the next run starts at (x + i * dx, y + i * dy).
  virtual void setLanes(double x, double y, double dx, double dy) = 0;
  // Runs over count pixels, lanes at a time, writing run pixels.
  virtual void runFill(RunPixel* out, int32_t count, int32_t lanes) = 0;
  // Blends foreground (one pixel when single) into background, which is
  // both an input and the output.
  virtual void runBlend(RunPixel* background, const RunPixel* foreground, bool single, int32_t count,
                        int32_t lanes) = 0;

 protected:
  ~FillShader() = default;
};

using RunProcedure = void (*)(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
using SpanProcedure = void (*)(RColor* colour, int32_t x1, int32_t x2, int32_t flag);
// Samples a bitmap fill for pixels x1..x2-1 of the current row into out
// (the bitmap samplers, chosen by the fill preparation).
using SampleProcedure = void (*)(RColor* colour, int32_t x1, int32_t x2, RunPixel* out);

// The per-type caches; a colour holds one through this base.
struct FillCache {
  virtual ~FillCache() = default;
};

// Type 0 on a canvas of format 4 to 8: the packed pixel of the solid spans.
struct PackedSolidCache final : FillCache {
  uint32_t packed;
};
// Type 0 otherwise: the solid record the fill preparation fills.
struct SolidRecordCache final : FillCache {
  uint32_t packed;
  RunPixel pixel;
};

enum BitmapFillFlags : uint16_t {
  kBitmapFillClipped = 0x1,  // the movie's fill-style codes 0x41 and 0x43
  kBitmapFillNotSmoothed = 0x2,
  kBitmapFillAlways = 0x40,
};

// The sampler state bits of a prepared bitmap fill.
enum BitmapSamplerState : uint8_t {
  kSamplerSmoothing = 0x1,
  kSamplerVersion8 = 0x2,     // the version-8 sampling offsets are in use
  kSamplerBestQuality = 0x4,  // copied from the context's quality flag 4
};

struct BitmapFillCache final : FillCache {
  ~BitmapFillCache() override;
  uint16_t flags = 0;
  uint8_t samplerState = 0;       // BitmapSamplerState bits
  uint8_t mipLevel = 0;           // halvings applied by the preparation
  SBitmapCore* bitmap = nullptr;  // the fill style's bitmap, not owned
  // The fill matrix: bitmap pixels to device pixels, translation in 1/65536 pixel.
  MATRIX matrix{};
  // Device pixels to bitmap pixels (16.16), halved per mip level; by the preparation.
  MATRIX inverse{};
  SBitmapCore* sampled = nullptr;        // the bitmap or one of its mip levels, locked while prepared
  BitmapUseRecord* useRecord = nullptr;  // one hold on the bitmap while prepared
  FetchProcedure fetch = nullptr;
  CopyProcedure copy = nullptr;  // point sampling without a colour transform, when the canvas has one
  BitmapFetchContext fetchContext{};
  int32_t samplerOffsetX = 0, samplerOffsetY = 0;
  ColorTransform transform{};
  ColorTransformTable* transformTable = nullptr;  // owned; built on first use
  SampleProcedure sample = nullptr;               // chosen by the preparation
};

enum GradientKind : int32_t { kGradientLinear = 16, kGradientRadial = 18, kGradientFocal = 19 };
enum GradientSpread : uint8_t { kSpreadMask = 0x0C, kSpreadPad = 0, kSpreadReflect = 4, kSpreadRepeat = 8 };
inline constexpr uint8_t kInterpolationLinearRgb = 1;

// 257 premultiplied colours for ratios 0..256.
struct GradientRamp {
  SRGB colors[257];
};

// The words a linear gradient last wrote into a 32-bit canvas row, kept
// when its colours do not change from row to row (the inverse's c is 0):
// the next row with the same span, ramp, inverse, spread and alpha flag
// takes a copy. A null ramp marks it empty; the fill's set-up, preparation
// and release empty it, as a released ramp's memory may hold another. A
// copy of a fill record (the ramp table keeps one per ramp) starts empty:
// the row belongs to the fill that wrote it.
struct GradientRowMemo {
  GradientRowMemo() = default;
  GradientRowMemo(const GradientRowMemo&) {}
  GradientRowMemo& operator=(const GradientRowMemo&) {
    ramp = nullptr;
    words = {};
    return *this;
  }

  const GradientRamp* ramp = nullptr;
  MATRIX inverse{};
  uint8_t spread = 0;
  int32_t x1 = 0, x2 = 0;
  uint32_t force = 0;
  std::vector<uint32_t> words;
};

struct GradientFillCache final : FillCache {
  int32_t kind = 0;
  // The gradient square (+-16384) to device pixels, translation in 1/65536 pixel.
  MATRIX matrix{};
  MATRIX inverse{};  // fixed form, pixels * 256 to the ramp square (+-2^22); by the preparation
  GradientStops stops{};
  const GradientRamp* ramp = nullptr;  // from the player's ramp cache while prepared
  uint8_t spreadAndInterpolation = 0;
  int16_t focalRatio = 0;   // -256..255: the focal point at ratio / 256 of the radius
  GradientRowMemo rowMemo;  // by gradientSpan
};

struct ShaderFillCache final : FillCache {
  ~ShaderFillCache() override;
  // Shader pixels to device pixels, translation in 1/65536 pixel.
  MATRIX matrix{};
  MATRIX inverse{};  // by the preparation
  FillShader* shader = nullptr;
  int32_t offsetX = 0, offsetY = 0;  // added to the transformed coordinates, 16.16
  ColorTransform transform{};
  ColorTransformTable* transformTable = nullptr;  // owned; by the preparation
};

// The cache of mapped bitmaps (type 6): the creator sets flags, bitmap,
// transform and mapping; the preparation the rest.
struct PerspectiveFillCache final : FillCache {
  ~PerspectiveFillCache() override;
  uint16_t flags = 0;             // BitmapFillFlags
  uint8_t samplerState = 0;       // BitmapSamplerState bits
  SBitmapCore* bitmap = nullptr;  // not owned; locked while prepared
  BitmapUseRecord* useRecord = nullptr;
  const BitmapColorTable* palette = nullptr;
  ColorTransform transform{};
  PerspectiveMapping mapping{};
  SampleProcedure sample = nullptr;
  ColorTransformTable* transformTable = nullptr;  // owned; by the preparation
};

class RColor {
 public:
  explicit RColor(RasterContext* context = nullptr);
  virtual ~RColor();
  RColor(RColor&& other) noexcept;
  RColor& operator=(RColor&& other) noexcept;

  // Changes the fill type: frees the old cache and the bounds and makes
  // the new type's cache; the same type keeps its cache (type 0 makes one
  // when it has none).
  void setType(uint8_t type);
  void freeTypeCache();
  // Prepares the fill for the context's canvas: the procedures, and for a
  // bitmap fill the mip level, locked pixels, use record and sampler. Does
  // nothing while the cache is valid; without a canvas only the neutral
  // procedures are installed.
  void buildCache();
  // Gives back what buildCache took (nothing when the cache is not valid)
  // and drops the colour's own blend-stack copy.
  void freeCache();
  // A bitmap fill; without a bitmap the colour becomes a cleared solid.
  // hasAlpha is the bitmap's own has-alpha byte.
  void setBitmapFill(const ColorTransform& transform, SBitmapCore* bitmap, bool hasAlpha,
                     const MATRIX& matrix, bool clipped, bool smooth);
  void setGradientFill(const ColorTransform& transform, bool linear, uint8_t spreadAndInterpolation,
                       int32_t focalRatio, const MATRIX& matrix, const GradientStops& stops);
  void setShaderFill(const ColorTransform& transform, const MATRIX& matrix, FillShader* shader);

  BitmapFillCache* bitmapCache() const;
  GradientFillCache* gradientCache() const;
  ShaderFillCache* shaderCache() const;
  PerspectiveFillCache* perspectiveCache() const;
  RDensityInfo* densityInfo() const;
  FillCache* typeCache() const { return m_typeCache; }
  // Makes copy (or none) the colour's own layer record, freeing an earlier
  // one; it lives until the colour is given another or its cache is freed,
  // and owns the layer transforms it points to.
  void takeLayerRecord(LayerRecord* copy);
  RasterContext* context() const { return m_context; }
  // Gives a colour made without a context (a 3D surface's fill) the one it
  // is drawn in; frees the cache first, as it was built for another canvas.
  void setContext(RasterContext* context);

  // What the paint loop's walks of the active colour list read of each
  // colour comes first: its order, what decides whether it covers what
  // lies below, its toggle state and its link.
  int32_t paintOrder = 0;
  RunPixel pixel{};
  RColor* next = nullptr;
  RColor* clipColor = nullptr;
  LayerRecord* layerRecord = nullptr;  // the blend layers; addShape makes it the colour's own copy
  uint8_t blend = 0;
  uint8_t fillType = kFillSolid;
  uint8_t state = 0;
  // The paint loop's state: the toggle state or winding count (0 outside a
  // pass), the active colour list (topmost first), the colour that preceded
  // this one when it last entered and the pixel (x | row << 16) whose
  // colour `pixel` holds for the row flush.
  int8_t inside = 0;
  // The hit test's toggle state or winding count: 0 between tests.
  int8_t hitCount = 0;
  RColor* activeNext = nullptr;
  RColor* activePrev = nullptr;
  RColor* insertHint = nullptr;
  uint32_t fetchKey = 0x80008000;

  FillShader* shader = nullptr;
  SpanProcedure spanProcedure;
  RunProcedure runProcedure;
  int32_t pixelX = 0;  // the x of pixel for the per-pixel procedures
  // The bounds edge building unites curves into: [0] the first rectangle
  // (flags 4 and 8), [1] the second (flag 2); both empty when freed.
  SRECT boundsRecord[2];

 private:
  void release();
  // Drops the colour's own blend-stack copy (a record lent by others stays).
  void freeOwnLayerRecord();

  RasterContext* m_context;
  FillCache* m_typeCache = nullptr;
  LayerRecord* m_ownLayerRecord = nullptr;
};

// Fills a stop record from script arrays (at most 16 stops): ratio i the
// low byte of ratios[i], colour i the low 24 bits of colours[i] under an
// alpha of alphas[i] percent.
void makeGradientStops(GradientStops* record, int32_t count, std::span<const int32_t> ratios,
                       std::span<const uint32_t> colours, std::span<const double> alphas);
// Fills 257 premultiplied colours; interpolation 1 blends in linear RGB.
void buildGradientRamp(GradientRamp* ramp, const GradientStops& stops, uint8_t interpolation);

// The gradient colours of pixels x1..x2-1 of the context's current row.
void gradientRun(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
// The same written to the canvas in chunks of kMaxRun (flag: alpha 255).
void gradientSpan(RColor* colour, int32_t x1, int32_t x2, int32_t flag);
// The gradient colour of pixel x of the current row into colour->pixel.
void gradientPixel(RColor* colour, int32_t x);
// The shader colours of x1..x2-1, and of one pixel into colour->pixel.
void shaderRun(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
void shaderPixel(RColor* colour, int32_t x);
// The shader colours written to the canvas in chunks of kMaxRun.
void shaderSpan(RColor* colour, int32_t x1, int32_t x2, int32_t flag);

// Builds x1..x2-1 of the current row with build in chunks of kMaxRun and
// writes each to the canvas.
void paintSpanInChunks(RColor* colour, int32_t x1, int32_t x2, int32_t flag, RunProcedure build);

// The neutral procedures of a fresh colour: they paint nothing.
void doNothingRun(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
void doNothingSpan(RColor* colour, int32_t x1, int32_t x2, int32_t flag);

// The bitmap fill procedures: pixels x1..x2-1 of the current row, written
// to the canvas in chunks of kMaxRun, or built into run (sampled, then the
// fill's colour transform), or only sampled (the fill's `sample`).
void bitmapPaintSpan(RColor* colour, int32_t x1, int32_t x2, int32_t flag);
void bitmapBuildPixels(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
void bitmapSampleRun(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
// A transparent, unsmoothed 1:1 fill of a 32-bit bitmap without a colour
// transform whose span lies inside the bitmap composites the bitmap row
// straight over run; false when the fill is not such a fill.
bool bitmapCompositeDirect(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);

// The ramp index of a spread applied to t (pad clamps to 0..256).
int32_t applySpread(int32_t t, uint8_t spread);

}  // namespace render
