// The record handed down the display tree while drawing (DrawState), the
// GPU compositing interface of a canvas as the drawing code uses it, and
// DrawHost: what drawing asks of the rest of the player (the quit flag,
// the diagnostic log, the builders of the character kinds that parse
// movie data, cached surfaces, text fields and the video decoder).
//
// Invariants: a DrawState owns the colour-transform record of each of its
// open layers (layers.transforms[i] is its owned record i, or none) and no
// record above its layer count; a copy never shares a record with its
// source. Only the layer entries below the count are set (a state is made
// at every visit of a walk, so nothing above it is cleared), and only the
// owned records below ownedTop. Every DrawHost operation has an inert default, so a host
// overrides only what it serves.
#pragma once

#include <cstdint>
#include <memory>

#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"
#include "render/raster/Composite.h"

namespace render {
class BitmapDataCore;
class Canvas;
class RasterContext;
class RColor;
class SBitmapCore;
}  // namespace render

namespace player {

class SObject;
struct Scale9Layout;  // the scale-9 layout of an object, made by its own code

// The clip colour that ends a chain of nested clips: the enclosing clip of
// a clip layer that nothing encloses.
// A copy in each library and program (hidden): a constant that some
// translation units initialize as they start (vm/core/names/NamedDefinitionTable.h).
[[gnu::visibility("hidden")]] inline render::RColor* const kTopClip =
    reinterpret_cast<render::RColor*>(uintptr_t(1));

struct DrawState {
  DrawState();
  ~DrawState() { freeLayerRecords(); }
  DrawState(const DrawState&) = delete;
  DrawState& operator=(const DrawState&) = delete;

  // Matrix and colour transform, and the layers of source with fresh
  // records that copy the source records' colour transforms (no tables).
  // Records this state still owns are freed first.
  void copyFrom(const DrawState& source);
  // Frees the records of every layer (the layer entries stay).
  void freeLayerRecords();
  // The record of layer index, made when missing.
  render::LayerTransform* layerTransform(int32_t index);
  // Opens a layer of the mode above the open ones (id 0, no shader, no
  // transform; a record owned at its index is freed) and answers its index.
  int32_t openLayer(uint8_t mode);
  // The layer stack for RasterContext::addShape: none without open layers.
  render::LayerRecord* openLayers() { return layers.count ? &layers : nullptr; }

  MATRIX matrix;
  ColorTransform colorTransform;
  uint8_t spare = 0;
  // count, ids, modes, shaders; transforms point at the owned records
  render::LayerRecord layers{render::LayerRecord::EntriesUnset{}};
  // One past the highest index layerTransform has made a record at since
  // the last freeLayerRecords: no record is owned at or above it, and the
  // entries there are unset.
  uint8_t ownedTop = 0;

 private:
  // The records this state owns (freed by freeLayerRecords); set below
  // ownedTop only, each a record or none.
  render::LayerTransform* ownedTransforms[render::kMaxLayers];
};

// Identity matrix of the player's form, identity colour transform, no layers.
void drawStateSetIdentity(DrawState* state, const PlayerVersion* player);

// out becomes parent followed by the object's own matrix and colour transform.
void concatObjectState(const SObject* object, const DrawState& parent, DrawState* out);

// The device-text record of an open device-text scope: handed down the
// tree unchanged and used only by text fields.
struct DeviceTextTarget {
  render::RColor* clipColor = nullptr;
  render::Canvas* canvas = nullptr;
  SRECT clip{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};
};

// The GPU side of a canvas that composites on the GPU: what the drawing of
// the tree and the render pass hand it in place of the rasterizer. It
// keeps the state the pass reads: whether the contents must be drawn again
// (true until markContentsValid, and again whenever the canvas rebuilds
// its GPU resources), the anti-alias factor of the last bindAsTarget, and
// the disable count the pass raises while it must draw into the canvas in
// software (a canvas offers no compositing while it is not zero).
class IGPUCompositing {
 public:
  // --- the render pass ---
  // The tree can be composited on the GPU as it stands.
  virtual bool canComposite(SObject* /*root*/) { return false; }
  // The pixel format of the canvas: 7 while the pass draws in software, 8 afterwards.
  virtual void setPixelFormat(int32_t /*code*/) {}
  // Sets a pixel rectangle to 0xAARRGGBB.
  virtual void clear(const SRECT& /*pixelRect*/, uint32_t /*argb*/) {}
  // Composites what the pass drew (a rectangle: the software pixels there).
  virtual void composite(const SRECT* /*pixelRect*/) {}
  // Ends a pass that paints nothing.
  virtual void finish() {}
  // An outline of borderWidth pixels inside the rectangle in borderArgb,
  // filled with backgroundArgb first when withBackground.
  virtual void fillOrOutline(const SRECT& /*pixelRect*/, uint32_t /*borderArgb*/, uint32_t /*backgroundArgb*/,
                             int32_t /*borderWidth*/, bool /*withBackground*/) {}
  // A blend mode that reads the destination needs a copy of it first.
  virtual bool needsBackBuffer(uint8_t blendMode) { return blendMode == 1; }
  // The display context binds the canvas as its target (clip in pixels, or none).
  virtual void bindAsTarget(int32_t antialiasFactor, const SRECT* /*clip*/) { aaFactor = antialiasFactor; }
  void markContentsValid() { contentsInvalid = false; }

  // --- the tree's drawing ---
  // Fills a rectangle of whole pixels with 0xAARRGGBB (premultiplied) under
  // the state; false when the fill cannot be done on the GPU.
  virtual bool fillRect(const SRECT& pixels, uint32_t color, const DrawState& state) = 0;
  // A canvas for drawing a blended child on its own (none when it cannot be made).
  virtual render::Canvas* createCanvas(int32_t width, int32_t height, int32_t format, uint32_t flags) = 0;
  // The display context renders into target, clipped to a pixel rectangle.
  virtual void setRenderTarget(render::Canvas* target, const SRECT& pixelClip) = 0;
  // Blends the whole of source into target with the state's blend layers.
  virtual void blendTexture(render::Canvas* source, render::Canvas* target, const DrawState& state) = 0;
  virtual void deleteCanvas(render::Canvas* canvas) = 0;
  // The state GPU blending reads while a layer is drawn (none otherwise).
  virtual const DrawState* blendTarget() const = 0;
  virtual void setBlendTarget(const DrawState* state) = 0;
  // Draws a bitmap's GPU texture copy onto the pixel rectangle under the
  // state; false when the GPU did not draw it.
  virtual bool drawTexture(render::Canvas* /*texture*/, const SRECT& /*pixels*/, const DrawState& /*state*/) {
    return false;
  }
  // Whether the GPU can compose the object with this blend mode and colour transform.
  virtual bool canComposeObject(SObject* /*object*/, uint8_t /*blendMode*/,
                                const ColorTransform& /*transform*/) {
    return true;
  }

  bool contentsInvalid = true;
  int32_t aaFactor = 0;
  int32_t gpuBlendDisableCount = 0;

 protected:
  ~IGPUCompositing() = default;
};

// The texture side of a GPU canvas that blended drawing samples: the scale
// from texels to texture coordinates.
class IGPUBlendTexture {
 public:
  virtual void textureScale(float* sx, float* sy) = 0;

 protected:
  ~IGPUBlendTexture() = default;
};

// The pixels a bitmap display object or a video frame draws: a script
// bitmap's core (data, whose own pixels or shared library bitmap bitmap
// shows), or a placed library bitmap alone (data none).
struct BitmapDrawSource {
  render::SBitmapCore* bitmap = nullptr;
  uint8_t pixelSnapping = 0;  // 0 never, 1 always, 2 auto
  bool smoothing = false;
  int32_t codec = 0;  // video only: the codec id
  render::BitmapDataCore* data = nullptr;
};

class DrawHost {
 public:
  virtual ~DrawHost() = default;

  // --- the player ---
  virtual bool quitRequested() { return false; }
  virtual bool debuggerSuspended() { return false; }
  // Takes the script sampler's pending sample, when there is one.
  virtual void takePendingSample() {}
  // Writes a line to the display context's diagnostic log, when it has one.
  virtual void logDiagnostic(const char* /*line*/) {}
  virtual IGPUCompositing* gpuCompositing(render::Canvas* /*canvas*/) { return nullptr; }

  // The owning movie failed to load (its timeline state word is set): the object builds nothing.
  virtual bool movieFailed(SObject* /*object*/) { return false; }

  // --- the builders that read character data ---
  // Each appends the object's edges and colours for its kind under the state.
  virtual void buildShapeEdges(SObject* /*object*/, const DrawState& /*state*/, Scale9Layout* /*layout*/,
                               bool /*hitOnly*/, bool /*outline*/) {}
  virtual void buildMorphEdges(SObject* /*object*/, const DrawState& /*state*/, Scale9Layout* /*layout*/,
                               bool /*hitOnly*/, bool /*outline*/) {}
  virtual void buildStaticTextEdges(SObject* /*object*/, const DrawState& /*state*/, bool /*hitOnly*/) {}
  // Text fields: their own lists (true when already built), and the draw.
  virtual bool textFieldListsBuilt(SObject* /*object*/) { return false; }
  virtual void buildEditTextEdges(SObject* /*object*/, const DrawState& /*state*/) {}
  virtual void drawEditText(SObject* /*object*/, render::RasterContext* /*context*/, DrawState& /*state*/,
                            render::RColor* /*clipColor*/, DeviceTextTarget* /*text*/) {}
  virtual void buildTextLineOutlines(SObject* /*object*/, const DrawState& /*state*/) {}
  // Text lines: the drawing bounds of the line's glyphs in twips (false:
  // the host keeps no line for the node, whose character's bounds serve),
  // and the draw of its glyphs in the frame.
  virtual bool textLineBounds(SObject* /*object*/, SRECT* /*out*/) { return false; }
  virtual void drawTextLine(SObject* /*object*/, render::RasterContext* /*context*/, DrawState& /*state*/,
                            render::RColor* /*clipColor*/, DeviceTextTarget* /*text*/) {}
  // The bitmap of a bitmap display object; false without one.
  virtual bool bitmapObjectSource(SObject* /*object*/, BitmapDrawSource* /*out*/) { return false; }
  // The video frame bitmap of a video object, decoded up to its current
  // frame; false when there is no frame to show.
  virtual bool videoFrameSource(SObject* /*object*/, BitmapDrawSource* /*out*/) { return false; }
};

}  // namespace player
