// FieldTempBitmap: the temporary canvas that a device-font text field (or
// a text line's device-font glyphs) is drawn into, with the bitmap view and the one bitmap-filled quad that
// composite it in a frame. The canvas is kept while the field's size on
// the device stays, and counted in the player's bitmap cache, which may
// release it.
//
// Invariant: the canvas owns its cache entry, so releasing the canvas (by
// the field, its destruction, or a purge of the cache) takes its bytes out
// of the cache; the entry never outlives the canvas.
#pragma once

#include <cstdint>
#include <memory>

#include "render/geometry/Geometry.h"
#include "render/raster/REdge.h"

namespace render {
class BitmapCacheList;
class Canvas;
class RColor;
class RasterContext;
class SBitmapCore;
}  // namespace render

namespace text {

class FieldTempBitmap {
 public:
  // Where the canvas comes from and where it is counted: the field's host.
  class Canvases {
   public:
    // A canvas of 32-bit premultiplied ARGB pixels; null when none is made.
    virtual render::Canvas* makeTempCanvas(int32_t width, int32_t height) = 0;
    // The cache the canvas is counted in (none: it is not counted), and
    // the count of what blocks a purge of it (0: it may be purged).
    virtual render::BitmapCacheList* bitmapCache() = 0;
    virtual int32_t purgeBlockingCount() = 0;

   protected:
    ~Canvases() = default;
  };

  // The kind a field's canvas is counted under in the bitmap cache, with
  // the content canvases of cached surfaces.
  static constexpr int32_t kFieldCanvasKind = 12;

  // cacheKind: the kind the canvas's cache entry is counted under.
  explicit FieldTempBitmap(int32_t cacheKind = kFieldCanvasKind);
  ~FieldTempBitmap();
  FieldTempBitmap(const FieldTempBitmap&) = delete;
  FieldTempBitmap& operator=(const FieldTempBitmap&) = delete;

  render::Canvas* canvas() const { return m_canvas; }
  // A canvas of the size, unlocked and marked used: the kept one while it
  // fits and its texture lives, else a new one entered in the cache; null
  // when none could be made.
  render::Canvas* prepare(int32_t width, int32_t height, Canvases& canvases);
  // The drawn canvas's bits locked until the next prepare or release.
  void lock(int32_t width, int32_t height);
  // Adds to the context one quad at rect (device pixels; aa sub-pixels a
  // pixel in the context) filled with the canvas pixel for pixel; false
  // when no edge was made.
  bool composite(render::RasterContext* context, const player::SRECT& rect, int32_t aa,
                 render::RColor* clipColor);
  // The canvas goes (with its cache entry).
  void release();
  // The quad's fill goes (it belongs to one raster context).
  void releaseFill();
  // The canvas, the fill and the bitmap view go.
  void releaseAll();

 private:
  render::Canvas* m_canvas = nullptr;
  int32_t m_cacheKind;
  bool m_locked = false;
  std::unique_ptr<render::SBitmapCore> m_bitmap;
  std::unique_ptr<render::RColor> m_fill;
  render::REdge m_edges[4]{};
};

}  // namespace text
