// The ten filter kinds and their parameter records. The drop-shadow family
// (drop shadow, glow, bevel and the two gradient forms) shares one record,
// one growBounds and one pixel path; the subclasses change only the kind,
// the names and, for the gradient forms, the colour stops.
//
// Invariants: every record starts at the values a movie-file record then
// overwrites; a gradient filter keeps at most kMaxGradientColors stops; a
// convolution matrix holds exactly matrixSize floats (none when it is 0);
// a displacement map or shader filter holds one reference on its shared
// input for its whole life.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "render/filters/SurfaceFilter.h"
#include "render/shaders/SSMIR.h"

namespace render {
class FilterArguments;
}

namespace render {

inline constexpr uint32_t kOpaqueBlack = 0xff000000u;

class DropShadowFilter : public SurfaceFilter {
 public:
  DropShadowFilter() = default;
  // From a script's arguments: distance, angle (degrees), color, alpha,
  // blurX, blurY, strength, quality, inner, knockout, hideObject.
  explicit DropShadowFilter(FilterArguments& args);

  int32_t typeId() const override { return kDropShadowKind; }
  void growBounds(const SRECT& objectBounds, const SRECT& in, SRECT* out, int32_t unit,
                  FilterScale scale) override;
  const char* className() const override { return "plumo.filters.DropShadowFilter"; }
  int32_t playerClassId() const override { return 296; }
  std::unique_ptr<SurfaceFilter> clone() const override;
  bool equals(const SurfaceFilter& other) const override;
  // One pixel path for all five kinds (DropShadowPass.cpp): the source's
  // alpha blurred into a mask, sampled at the shadow offset, coloured and
  // composited by the flags. apply wants a destination of format 8.
  bool apply(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect, const SRECT& srcBounds,
             FilterScale scale, FilterHost& host) override;
  bool applyDirect(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                   const SRECT& srcBounds, FilterScale scale, const DirectInputs& inputs,
                   FilterHost& host) override;

  uint32_t color = kOpaqueBlack;        // ARGB; the highlight colour of the bevel kinds
  uint32_t shadowColor = kOpaqueBlack;  // the bevel kinds' shadow colour
  double blurX = 4.0, blurY = 4.0;      // in the filter's own pixels
  int32_t quality = 1;                  // blur passes
  int32_t strength = 256;               // 8.8 fixed point
  double angle = 0.0;                   // radians
  double distance = 0.0;
  uint8_t inner = 0;
  uint8_t knockout = 0;
  uint8_t compositeSource = 1;  // clear when the object itself is hidden
  uint8_t isBevel = 0;
  uint8_t full = 0;  // the bevel type that is neither inner nor outer

 protected:
  DropShadowFilter(const DropShadowFilter&) = default;
  // The clamps of the script arguments shared by the kinds.
  void readBlurArguments(FilterArguments& args, int32_t blurXIndex);
  // The colour word of an RGB argument and an alpha argument (0..1).
  static uint32_t readColor(FilterArguments& args, int32_t colorIndex, int32_t alphaIndex, uint32_t fallback);
  // "inner", "outer" or anything else ("full").
  void readBevelType(FilterArguments& args, int32_t index);
  // The premultiplied colour of each value v (-255..255) of a run.
  virtual void buildValueColors(uint32_t* colors);
};

class GlowFilter : public DropShadowFilter {
 public:
  GlowFilter() = default;
  // From a script's arguments: color, alpha, blurX, blurY, strength,
  // quality, inner, knockout.
  explicit GlowFilter(FilterArguments& args);
  int32_t typeId() const override { return kGlowKind; }
  const char* className() const override { return "plumo.filters.GlowFilter"; }
  int32_t playerClassId() const override { return 297; }
  std::unique_ptr<SurfaceFilter> clone() const override;

 protected:
  GlowFilter(const GlowFilter&) = default;
};

class BevelFilter : public DropShadowFilter {
 public:
  BevelFilter() { isBevel = 1; }
  // From a script's arguments: distance, angle, highlightColor,
  // highlightAlpha, shadowColor, shadowAlpha, blurX, blurY, strength,
  // quality, type, knockout.
  explicit BevelFilter(FilterArguments& args);
  int32_t typeId() const override { return kBevelKind; }
  const char* className() const override { return "plumo.filters.BevelFilter"; }
  int32_t playerClassId() const override { return 291; }
  std::unique_ptr<SurfaceFilter> clone() const override;

 protected:
  BevelFilter(const BevelFilter&) = default;
};

inline constexpr int32_t kMaxGradientColors = 16;
inline constexpr int32_t kGradientRampSize = 257;

// The gradient glow (isBevel clear) and the gradient bevel (isBevel set).
class GradientGlowAndBevelFilter : public DropShadowFilter {
 public:
  explicit GradientGlowAndBevelFilter(bool bevel) { isBevel = bevel ? 1 : 0; }
  // From a script's arguments: distance, angle, colors, alphas, ratios,
  // blurX, blurY, strength, quality, type, knockout.
  GradientGlowAndBevelFilter(bool bevel, FilterArguments& args);
  int32_t typeId() const override { return isBevel ? kGradientBevelKind : kGradientGlowKind; }
  const char* className() const override;
  int32_t playerClassId() const override { return isBevel ? 298 : 299; }
  std::unique_ptr<SurfaceFilter> clone() const override;
  bool equals(const SurfaceFilter& other) const override;

  // The colour stops, laid out as a gradient's stop record.
  uint8_t numColors = 0;
  std::array<uint8_t, kMaxGradientColors> ratios{};
  std::array<uint32_t, kMaxGradientColors> colors{};
  // The premultiplied colour ramp of the stops; rampStale says it must be
  // built again before the pixel work reads it.
  std::array<uint32_t, kGradientRampSize> ramp{};
  bool rampStale = true;

  // Builds the ramp from the stops (no linear-RGB conversion); called after
  // every change of colours or ratios, and by a run that finds it stale.
  void updateRamp();

 protected:
  GradientGlowAndBevelFilter(const GradientGlowAndBevelFilter&) = default;
  void buildValueColors(uint32_t* colors) override;
};

class BlurFilter : public SurfaceFilter {
 public:
  BlurFilter() = default;
  // From a script's arguments: blurX, blurY, quality.
  explicit BlurFilter(FilterArguments& args);
  int32_t typeId() const override { return kBlurKind; }
  void growBounds(const SRECT& objectBounds, const SRECT& in, SRECT* out, int32_t unit,
                  FilterScale scale) override;
  const char* className() const override { return "plumo.filters.BlurFilter"; }
  int32_t playerClassId() const override { return 292; }
  std::unique_ptr<SurfaceFilter> clone() const override;
  bool equals(const SurfaceFilter& other) const override;
  // Repeated box blurs in x and y (BlurPass.cpp). apply places the result
  // by growBounds and blurs in place or through a temporary canvas;
  // applyDirect blurs srcRect into a rectangle of its size at dstRect's
  // top-left, and draws nothing into a destination other than format 7 or
  // 8.
  bool apply(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect, const SRECT& srcBounds,
             FilterScale scale, FilterHost& host) override;
  bool applyDirect(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                   const SRECT& srcBounds, FilterScale scale, const DirectInputs& inputs,
                   FilterHost& host) override;

  double blurX = 4.0, blurY = 4.0;
  int32_t quality = 1;

 protected:
  BlurFilter(const BlurFilter&) = default;
};

class ConvolutionFilter : public SurfaceFilter {
 public:
  ConvolutionFilter() = default;
  // From a script's arguments: matrixX, matrixY, matrix, divisor, bias,
  // preserveAlpha, clamp, color, alpha.
  explicit ConvolutionFilter(FilterArguments& args);
  int32_t typeId() const override { return kConvolutionKind; }
  void growBounds(const SRECT& objectBounds, const SRECT& in, SRECT* out, int32_t unit,
                  FilterScale scale) override;
  const char* className() const override { return "plumo.filters.ConvolutionFilter"; }
  int32_t playerClassId() const override { return 294; }
  std::unique_ptr<SurfaceFilter> clone() const override;
  bool equals(const SurfaceFilter& other) const override;

  // Sets the matrix shape and allocates its entries, all 0.
  void setMatrixShape(int32_t columns, int32_t rows);
  // Sets the shape; the entries grow (old ones kept in their old places, 0
  // beyond) only when the shape needs more than matrixSize, and never
  // shrink, so a shape made smaller and then larger again gets its old
  // entries back.
  void setMatrixSize(int32_t columns, int32_t rows);
  // Every parameter and a private copy of the entries; nothing onto itself.
  void copyFrom(const ConvolutionFilter& other);
  // The weighted sum over the straight pixels (ConvolutionPass.cpp); apply
  // wants canvases of format 7 or 8.
  bool apply(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect, const SRECT& srcBounds,
             FilterScale scale, FilterHost& host) override;
  bool applyDirect(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                   const SRECT& srcBounds, FilterScale scale, const DirectInputs& inputs,
                   FilterHost& host) override;

  int32_t matrixX = 0, matrixY = 0;
  std::unique_ptr<float[]> matrix;  // matrixX × matrixY entries, row by row
  int32_t matrixSize = 0;           // the allocated entries
  float divisor = 0.0f;
  float bias = 0.0f;
  uint8_t preserveAlpha = 0;
  uint8_t clamp = 0;
  uint32_t color = 0;  // ARGB, outside the image when clamp is off

 protected:
  ConvolutionFilter(const ConvolutionFilter& other);
};

inline constexpr int32_t kColorMatrixSize = 20;

class ColorMatrixFilter : public SurfaceFilter {
 public:
  ColorMatrixFilter() = default;
  // From a script's arguments: the matrix as an array of 20 numbers
  // (missing entries 0); the identity without arguments.
  explicit ColorMatrixFilter(FilterArguments& args);
  int32_t typeId() const override { return kColorMatrixKind; }
  void growBounds(const SRECT& objectBounds, const SRECT& in, SRECT* out, int32_t unit,
                  FilterScale scale) override;
  const char* className() const override { return "plumo.filters.ColorMatrixFilter"; }
  int32_t playerClassId() const override { return 293; }
  std::unique_ptr<SurfaceFilter> clone() const override;
  bool equals(const SurfaceFilter& other) const override;

  // Recomputes alphaOnly, fixedReady and fixedMatrix from matrix; called
  // after every change of the matrix.
  void prepare();
  // Every pixel through the matrix (ColorMatrixPass.cpp); draws nothing
  // into or from a canvas other than format 7 or 8.
  bool apply(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect, const SRECT& srcBounds,
             FilterScale scale, FilterHost& host) override;
  bool applyDirect(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                   const SRECT& srcBounds, FilterScale scale, const DirectInputs& inputs,
                   FilterHost& host) override;

  // Red, green, blue and alpha rows: four channel factors, then an offset in
  // 0-255 units.
  std::array<float, kColorMatrixSize> matrix{};
  uint8_t fixedReady = 0;
  uint8_t alphaOnly = 0;
  std::array<int32_t, kColorMatrixSize> fixedMatrix{};  // entries × 2048

 protected:
  ColorMatrixFilter(const ColorMatrixFilter&) = default;

 private:
  // A straight non-zero pixel through the fixed or float form, premultiplied
  // by its alpha for a premultiplied destination.
  uint32_t mapStraight(uint32_t pixel, bool premultipliedOut) const;
};

enum DisplacementMode : int32_t { kWrapMode = 0, kClampMode = 1, kIgnoreMode = 2, kColorMode = 3 };

// "wrap", "clamp", "ignore", "color", or "unknown" for any other mode.
const char* displacementModeName(int32_t mode);

class DisplacementMapFilter : public SurfaceFilter {
 public:
  DisplacementMapFilter() = default;
  // From a script's arguments: mapBitmap, mapPoint, componentX, componentY,
  // scaleX, scaleY, mode, color, alpha.
  explicit DisplacementMapFilter(FilterArguments& args);
  ~DisplacementMapFilter() override;
  int32_t typeId() const override { return kDisplacementMapKind; }
  void growBounds(const SRECT& objectBounds, const SRECT& in, SRECT* out, int32_t unit,
                  FilterScale scale) override;
  const char* className() const override { return "plumo.filters.DisplacementMapFilter"; }
  int32_t playerClassId() const override { return 295; }
  std::unique_ptr<SurfaceFilter> clone() const override;
  bool equals(const SurfaceFilter& other) const override;

  // Takes one reference on map and drops the one on the map held before.
  void setMapBitmap(FilterMapBitmap* map);
  FilterMapBitmap* mapBitmap() const { return m_mapBitmap; }
  // Every parameter but mapMeasured, with a reference on the other's map;
  // nothing onto itself.
  void copyFrom(const DisplacementMapFilter& other);
  // Sets maxOffsetX and maxOffsetY from the map's pixels and mapMeasured
  // (also when the map cannot be locked); nothing without a map canvas.
  void measureMap();
  // Each pixel moved by the map (DisplacementPass.cpp); applyDirect takes
  // the map canvas and map rectangle in its inputs.
  bool apply(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect, const SRECT& srcBounds,
             FilterScale scale, FilterHost& host) override;
  bool applyDirect(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                   const SRECT& srcBounds, FilterScale scale, const DirectInputs& inputs,
                   FilterHost& host) override;

  player::SPOINT mapPoint{0, 0};           // pixels
  int32_t componentX = 0, componentY = 0;  // 1 red, 2 green, 4 blue, 8 alpha
  float scaleX = 0.0f, scaleY = 0.0f;
  int32_t mode = kWrapMode;
  uint32_t color = 0;
  uint32_t premultipliedColor = 0;  // set by each run
  // The largest |channel - 128| of the map per direction, while mapMeasured.
  int32_t maxOffsetX = 0, maxOffsetY = 0;
  uint8_t mapMeasured = 0;

 protected:
  DisplacementMapFilter(const DisplacementMapFilter& other);

 private:
  FilterMapBitmap* m_mapBitmap = nullptr;
};

// The compiled program of a shader filter, shared with the script shader
// that made it.
class ShaderFilterProgram : public SharedFilterInput {
 public:
  // The interpreter's instructions; empty when nothing was compiled.
  virtual std::span<const shaders::ShaderInstruction> code() const = 0;

 protected:
  ~ShaderFilterProgram() = default;
};

class ShaderFilter : public SurfaceFilter {
 public:
  // owner is the context handed to the shader's interpreter instances.
  explicit ShaderFilter(void* owner = nullptr) : owner(owner) {}
  ~ShaderFilter() override;
  int32_t typeId() const override { return kShaderKind; }
  void growBounds(const SRECT& objectBounds, const SRECT& in, SRECT* out, int32_t unit,
                  FilterScale scale) override;
  const char* className() const override { return "plumo.filters.ShaderFilter"; }
  int32_t playerClassId() const override { return 300; }
  std::unique_ptr<SurfaceFilter> clone() const override;
  bool equals(const SurfaceFilter& other) const override;

  // Takes over one reference on program (null for none), dropping the one
  // held before.
  void adoptProgram(ShaderFilterProgram* program);
  // Stores shader; a program other than the held one replaces it, with a
  // reference of its own.
  void setShader(const void* shader, ShaderFilterProgram* program);
  ShaderFilterProgram* program() const { return m_program; }
  // The extensions and the shader object; the program is not shared, so
  // after a copy this filter has none and draws nothing. Nothing onto
  // itself.
  void copyFrom(const ShaderFilter& other);
  // The program run over the destination, the source seen with a
  // transparent one-pixel frame (ShaderPass.cpp). applyDirect answers false
  // without a program or for canvases other than format 7 or 8.
  bool apply(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect, const SRECT& srcBounds,
             FilterScale scale, FilterHost& host) override;
  bool applyDirect(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                   const SRECT& srcBounds, FilterScale scale, const DirectInputs& inputs,
                   FilterHost& host) override;

  const void* shader = nullptr;  // the script shader object, compared by identity
  int32_t leftExtension = 0, rightExtension = 0, topExtension = 0, bottomExtension = 0;
  void* owner;

 protected:
  ShaderFilter(const ShaderFilter& other);

 private:
  ShaderFilterProgram* m_program = nullptr;
};

}  // namespace render
