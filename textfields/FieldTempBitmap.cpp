// A field drawn offscreen: the temporary canvas that holds its drawing, the
// bitmap-cache entry through which the player may take the canvas back, and
// the one bitmap-filled quad that composites it in the frame.
#include "textfields/FieldTempBitmap.h"

#include "render/bitmap/BitmapCacheItem.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/raster/Canvas.h"
#include "render/raster/RColor.h"
#include "render/raster/RasterContext.h"

namespace text {

using player::SPOINT;
using player::SRECT;

namespace {

// The cache entry of a field's temporary canvas: counts the canvas's bytes
// from its making to its end and, when the cache purges it, releases the
// canvas (and so itself).
class TempCanvasCacheItem final : public render::BitmapCacheItem {
 public:
  // The size is read once, here, so byteSize gives the same number for the entry's whole life.
  // Owner and canvases are plain pointers and must outlive the entry.
  TempCanvasCacheItem(FieldTempBitmap* owner, FieldTempBitmap::Canvases* canvases,
                      const render::Canvas* canvas, int32_t cacheKind)
      : m_owner(owner), m_canvases(canvases), m_bytes(canvas->byteSize()) {
    kind = cacheKind;
  }
  ~TempCanvasCacheItem() override { unlinkFromCache(); }

  uint32_t byteSize() const override { return m_bytes; }
  bool canPurge() const override { return m_canvases->purgeBlockingCount() == 0; }
  // The release deletes the canvas and with it this object, so no member may be touched after the
  // call returns.
  void purge() override { m_owner->release(); }

 private:
  FieldTempBitmap* m_owner;
  FieldTempBitmap::Canvases* m_canvases;
  uint32_t m_bytes;
};

}  // namespace

FieldTempBitmap::FieldTempBitmap(int32_t cacheKind) : m_cacheKind(cacheKind) {}

FieldTempBitmap::~FieldTempBitmap() { releaseAll(); }

void FieldTempBitmap::releaseAll() {
  // The fill goes before the bitmap, because composite gave the fill a plain pointer to it.
  release();
  m_fill.reset();
  m_bitmap.reset();
}

void FieldTempBitmap::release() {
  render::Canvas* canvas = m_canvas;
  if (!canvas) return;
  // The bits are unlocked while the canvas still exists, and the member is cleared before the
  // delete, so a release arriving during the deletion finds null and returns.
  if (m_locked) canvas->unlockBits();
  m_locked = false;
  m_canvas = nullptr;
  delete canvas;  // and its cache entry
}

void FieldTempBitmap::releaseFill() { m_fill.reset(); }

render::Canvas* FieldTempBitmap::prepare(int32_t width, int32_t height, Canvases& canvases) {
  render::Canvas* canvas = m_canvas;
  // The kept canvas is reused only at exactly the same size: one of 200 by 50 is replaced when 200
  // by 51 is asked for. A canvas without a GPU interface has no texture to lose and passes that
  // test.
  const bool valid = canvas && canvas->width() == width && canvas->height() == height &&
                     !(canvas->gpuInterface() && canvas->gpuInterface()->textureLost());
  if (!valid) {
    // The old canvas goes before the new one is made, so the two are not held together. If making
    // fails, m_canvas stays null and the next prepare tries again.
    release();
    canvas = canvases.makeTempCanvas(width, height);
    if (!canvas) return nullptr;
    m_canvas = canvas;
    auto* item = new TempCanvasCacheItem(this, &canvases, canvas, m_cacheKind);
    // The entry is hung on the canvas even when there is no cache; it is then just not inserted.
    // Its cache has to be set before it is inserted.
    canvas->cacheItem = item;
    if (render::BitmapCacheList* cache = canvases.bitmapCache()) {
      item->cache = cache;
      item->insertIntoCache();
    }
  } else if (m_locked) {
    // The lock from the last drawing is undone before the caller draws into the kept canvas again.
    canvas->unlockBits();
    m_locked = false;
  }
  if (canvas->cacheItem) canvas->cacheItem->markUsed();
  return canvas;
}

void FieldTempBitmap::lock(int32_t width, int32_t height) {
  // Needs a canvas from a successful prepare. SRECT lists xmin, xmax, ymin, ymax, so this covers
  // the full width and height from the origin.
  m_canvas->lockRect(SRECT{0, width, 0, height});
  m_locked = true;
}

bool FieldTempBitmap::composite(render::RasterContext* context, const SRECT& rect, int32_t aa,
                                render::RColor* clipColor) {
  const int32_t width = rect.xmax - rect.xmin, height = rect.ymax - rect.ymin;
  // A fill is bound to one raster context: another context gets a new fill, while the same one
  // keeps its fill and only drops the cache built for the last frame.
  if (!m_fill || m_fill->context() != context) {
    m_fill = std::make_unique<render::RColor>(context);
  } else {
    m_fill->freeCache();
  }
  if (!m_bitmap) m_bitmap = std::make_unique<render::SBitmapCore>();
  // The view is pointed at the canvas on each call, since prepare may have replaced the canvas
  // since the last one.
  m_bitmap->initExternal(m_canvas, width, height);
  player::ColorTransform identity;
  player::colorTransformSetIdentity(&identity);
  // The scale is 1.0 in 16.16 fixed point and the offset is the rectangle's corner in the same
  // form: xmin 20 becomes 20 * 65536 = 1310720. The canvas's first pixel so falls on the corner.
  const player::MATRIX fillMatrix{0x10000,
                                  0,
                                  0,
                                  0x10000,
                                  player::wrapMul(rect.xmin, 0x10000),
                                  player::wrapMul(rect.ymin, 0x10000),
                                  player::kFixedForm};
  m_fill->setBitmapFill(identity, m_bitmap.get(), true, fillMatrix, true, false);
  m_fill->buildCache();
  SPOINT corners[4];
  // Only the quad is scaled to sub-pixels, the fill matrix stays in pixels: with aa 4, xmin 10
  // gives an edge at 40.
  const SRECT device{rect.xmin * aa, rect.xmax * aa, rect.ymin * aa, rect.ymax * aa};
  for (int32_t i = 0; i < 4; ++i) player::rectGetPoint(device, i, &corners[i]);
  // With no edges nothing is added to the context. The edges are a member array that the next
  // composite overwrites.
  if (render::buildQuadEdges(corners, m_fill.get(), m_edges) == 0) return false;
  context->addShape(m_edges, m_fill.get(), clipColor, nullptr);
  return true;
}

}  // namespace text
