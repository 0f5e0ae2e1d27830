// BitmapDataClass and BitmapDataObject: plumo.display.BitmapData, a script
// object over the pixel store of render/bitmap (BitmapDataCore). The
// natives here validate the object, convert script values (straight ARGB,
// Rectangles rounded ties-to-even) and call the pixel engines, then announce
// the changed rectangle to the core's users.
//
// Invariant: every native but dispose checks validity first, so a disposed
// or empty bitmap is never touched: no core, or a core without pixels after
// the reload from its source, is ArgumentError #2015.
#pragma once

#include <cstdint>

#include "binding/display/PlayerDrawAccess.h"
#include "binding/events/EventDispatcherClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace render {
class BitmapDataCore;
class RasterPlayer;
}  // namespace render

namespace player {}

namespace velmora {

class BitmapDataObject final : public EventDispatcherObject {
 public:
  BitmapDataObject(VTable* ivtable, ScriptObject* prototype) : EventDispatcherObject(ivtable, prototype) {}
  // Releases the core.
  ~BitmapDataObject() override;

  // The constructor part: a new core of the size (format 8 when
  // transparent, else 7) filled with fillColor; #2015 when the player's
  // size rule or the canvas refuses it.
  void constructPixels(int32_t width, int32_t height, AotBool transparent, uint32_t fillColor);
  // Wraps an existing core (one reference more), replacing the one held.
  void wrapCore(render::BitmapDataCore* core);
  render::BitmapDataCore* bitmapCore() const { return m_core; }
  // An object that lives at least as long as this one (counted): the
  // pixels of loaded image content belong to the movie a loader made, which
  // the content's Bitmap may let go of first.
  void keepAlive(gc::RCObject* owner);
  // The core with pixels, reloaded from its source first when reload is
  // set; #2015 otherwise.
  render::BitmapDataCore& checkedCore(bool reload);

  // ---- natives ----
  int32_t width();
  int32_t height();
  AotBool transparent();
  uint32_t getPixel(int32_t x, int32_t y);
  uint32_t getPixel32(int32_t x, int32_t y);
  void setPixel(int32_t x, int32_t y, uint32_t color);
  void setPixel32(int32_t x, int32_t y, uint32_t color);
  void fillRect(ScriptObject* rect, uint32_t color);
  void dispose();
  // The blit of sourceRect of the source at destPoint, through the alpha
  // bitmap when it is a transparent one with pixels; onto itself as from a
  // snapshot of the source.
  void copyPixels(ScriptObject* sourceBitmapData, ScriptObject* sourceRect, ScriptObject* destPoint,
                  ScriptObject* alphaBitmapData, ScriptObject* alphaPoint, AotBool mergeAlpha);
  void scroll(int32_t x, int32_t y);
  // Noise over the whole bitmap, low cut to 255 and high to at least low.
  void noise(int32_t randomSeed, uint32_t low, uint32_t high, uint32_t channelOptions, AotBool grayScale);
  // -3 or -4 (widths, heights differ), 0 when equal, else a new BitmapData
  // of the differences.
  Atom compare(ScriptObject* otherBitmapData);
  // The clipped rectangle's rows from the array at its position (32-bit
  // ARGB in its byte order); EOFError #2030 when it runs out, the pixels
  // read before it kept.
  void setPixels(ScriptObject* rect, ScriptObject* inputByteArray);
  // The pixels of the rectangle (x, y, width, height) in vector order,
  // straight ARGB, into the first width x height elements of the
  // Vector.<uint>; writeVector stores them back (premultiplied, or with the
  // alpha forced on an opaque bitmap) and marks the rectangle. The
  // rectangle is clipped to the bitmap first; a vector shorter than the
  // clipped area is RangeError #1125 before any pixel moves.
  void readVector(ScriptObject* vector, int32_t x, int32_t y, int32_t width, int32_t height);
  void writeVector(ScriptObject* vector, int32_t x, int32_t y, int32_t width, int32_t height);
  // The engines over sourceRect of the source at destPoint; the rectangle
  // of the source rectangle's size there is marked.
  void copyChannel(ScriptObject* sourceBitmapData, ScriptObject* sourceRect, ScriptObject* destPoint,
                   uint32_t sourceChannel, uint32_t destChannel);
  void merge(ScriptObject* sourceBitmapData, ScriptObject* sourceRect, ScriptObject* destPoint,
             uint32_t redMultiplier, uint32_t greenMultiplier, uint32_t blueMultiplier,
             uint32_t alphaMultiplier);
  // The number of pixels that passed "<", ">", "==", "!=", "<=" or ">=";
  // ArgumentError #2005 for any other operation.
  uint32_t threshold(ScriptObject* sourceBitmapData, ScriptObject* sourceRect, ScriptObject* destPoint,
                     String* operationStr, uint32_t threshold, uint32_t color, uint32_t mask,
                     AotBool copySource);
  // A new BitmapData (made through the script constructor at 1 x 1) over a
  // copy of these pixels; #2015 when the copy cannot be made.
  ScriptObject* clone();
  void colorTransform(ScriptObject* rect, ScriptObject* colorTransform);
  void floodFill(int32_t x, int32_t y, uint32_t color);
  // The bounds of the pixels whose (word & mask) is (or is not) color, or
  // null when the pixels cannot be read.
  ScriptObject* getColorBoundsRect(uint32_t mask, uint32_t color, AotBool findColor);
  // A new ByteArray of the clipped rectangle's straight ARGB words in its
  // byte order, its position after the last one.
  ScriptObject* getPixels(ScriptObject* rect);
  // Against a Rectangle, a Point, or another bitmap (a Bitmap stands for its
  // bitmap data) placed at secondBitmapDataPoint.
  AotBool hitTest(ScriptObject* firstPoint, uint32_t firstAlphaThreshold, Atom secondObject,
                  ScriptObject* secondBitmapDataPoint, uint32_t secondAlphaThreshold);
  // Each channel through its table (the first 256 elements of an Array
  // through ToInt32, 0 past its end); a null array passes its channel.
  void paletteMap(ScriptObject* sourceBitmapData, ScriptObject* sourceRect, ScriptObject* destPoint,
                  ArrayObject* redArray, ArrayObject* greenArray, ArrayObject* blueArray,
                  ArrayObject* alphaArray);
  // numOctaves cut to 255; the first numOctaves Points of offsets move
  // their octaves (anything else there moves nothing).
  void perlinNoise(double baseX, double baseY, uint32_t numOctaves, int32_t randomSeed, AotBool stitch,
                   AotBool fractalNoise, uint32_t channelOptions, AotBool grayScale, ArrayObject* offsets);
  // The next seed; RangeError #2027 for a negative numPixels.
  int32_t pixelDissolve(ScriptObject* sourceBitmapData, ScriptObject* sourceRect, ScriptObject* destPoint,
                        int32_t randomSeed, int32_t numPixels, uint32_t fillColor);
  void lock();
  // Announces changeRect (or, when null, the whole bitmap) as changed.
  void unlock(ScriptObject* changeRect);
  // Four Vector.<Number> of 256 counters (red, green, blue, alpha) over the
  // straight pixels of hRect (the whole bitmap when null) cut to the bitmap.
  ScriptObject* histogram(ScriptObject* hRect);
  // The filter's output rectangle for sourceRect (cut to this bitmap).
  ScriptObject* generateFilterRect(ScriptObject* sourceRect, ScriptObject* filterObject);
  // The filter over sourceRect of the source, its output placed at
  // destPoint moved by the filter's growth; IllegalOperationError #2077
  // when the filter cannot run.
  void applyFilter(ScriptObject* sourceBitmapData, ScriptObject* sourceRect, ScriptObject* destPoint,
                   ScriptObject* filterObject);
  // A BitmapData or a display object (under the class's draw access
  // policy) drawn into this bitmap; #2005 for anything else.
  void draw(ScriptObject* source, ScriptObject* matrix, ScriptObject* colorTransform, String* blendMode,
            ScriptObject* clipRect, AotBool smoothing);

  // The sampler's size: the object's own plus four bytes a pixel.
  uint64_t byteSize() const override;

 private:
  struct SourceOperands;
  // Validates this bitmap and the source (TypeError #2007 for a null
  // argument, by its name) and converts the rectangle and the point.
  SourceOperands sourceOperands(ScriptObject* sourceBitmapData, ScriptObject* sourceRect,
                                ScriptObject* destPoint);

  render::BitmapDataCore* m_core = nullptr;  // one reference held
  gc::RCObject* m_keptAlive = nullptr;       // counted; outlives the core's hold on its pixels
};

// The raster player that makes the pixel stores is the display layer's:
// the one given, else that of the player's display list; with neither no
// bitmap gets pixels and construction is #2015.
class BitmapDataClass final : public PlayerClassClosure {
 public:
  explicit BitmapDataClass(VTable* cvtable);
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  render::RasterPlayer* rasterPlayer() const;
  void setRasterPlayer(render::RasterPlayer* raster) { m_raster = raster; }
  // Who decides whether running code may read a display object's pixels:
  // the one given (a double in the tests), else the player's own.
  player::DrawAccessPolicy& drawAccessPolicy() { return m_drawPolicy ? *m_drawPolicy : m_playerPolicy; }
  void setDrawAccessPolicy(player::DrawAccessPolicy* policy) { m_drawPolicy = policy; }

 private:
  render::RasterPlayer* m_raster = nullptr;
  player::DrawAccessPolicy* m_drawPolicy = nullptr;  // not owned
  PlayerDrawAccess m_playerPolicy;
};

}  // namespace velmora
