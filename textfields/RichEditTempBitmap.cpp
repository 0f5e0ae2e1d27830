// A field drawn offscreen: the temporary canvas that holds its drawing, the
// bitmap-cache entry through which the player may take the canvas back, and
// the one bitmap-filled quad that composites it in the frame.
//
// Invariant: the canvas owns its cache entry, so releasing the canvas (by
// the field, its destruction, or a purge of the cache) takes its bytes out
// of the cache; the entry never outlives the canvas.
#include <algorithm>

#include "player/display/SObject.h"
#include "render/bitmap/BitmapCacheItem.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"
#include "render/raster/RColor.h"
#include "render/raster/RasterContext.h"
#include "textfields/RichEdit.h"

namespace text {

using player::SPOINT;
using player::SRECT;

render::Canvas* RichEditHost::makeTempCanvas(int32_t width, int32_t height) {
  return new render::MemoryCanvas(width, height, render::kFormat32Premultiplied, 4);
}

namespace {

// Counted with the content canvases of cached surfaces.
constexpr int32_t kTempCanvasKind = 12;

}  // namespace

// The cache entry of a field's temporary canvas: counts the canvas's bytes
// from its making to its end and, when the cache purges it, releases the
// field's canvas (and so itself).
class RichEditTempBitmapCacheItem final : public render::BitmapCacheItem {
 public:
  RichEditTempBitmapCacheItem(RichEdit* field, RichEditHost* host, const render::Canvas* canvas)
      : m_field(field), m_host(host), m_bytes(canvas->byteSize()) {
    kind = kTempCanvasKind;
  }
  ~RichEditTempBitmapCacheItem() override { unlinkFromCache(); }

  uint32_t byteSize() const override { return m_bytes; }
  bool canPurge() const override { return m_host->purgeBlockingCount() == 0; }
  void purge() override { m_field->releaseTempCanvas(); }

 private:
  RichEdit* m_field;
  RichEditHost* m_host;
  uint32_t m_bytes;
};

void RichEdit::releaseTempCanvas() {
  render::Canvas* canvas = tempCanvas;
  if (!canvas) return;
  if (tempCanvasLocked) canvas->unlockBits();
  tempCanvasLocked = 0;
  tempCanvas = nullptr;
  delete canvas;  // and its cache entry
}

bool RichEdit::drawToTempBitmap(render::RasterContext* context, render::RColor* clipColor) {
  updateDeviceMatrix();
  if (!matrixUsable || embedFonts() || !context) return false;
  SRECT rect = definedBounds;
  if (flags & (kEditBorder | kEditBackground)) {
    player::matrixTransformRect(m_deviceMatrix, SRECT(bounds), &rect);
    rect.xmax += 1;
    rect.ymax += 1;
  }
  // The context's clip is in sub-pixels; the field's device units are pixels.
  const int32_t aa = std::max(context->m_antialiasFactor, 1);
  SRECT clip = context->m_deviceClip;
  clip = SRECT{clip.xmin / aa, (clip.xmax + aa - 1) / aa, clip.ymin / aa, (clip.ymax + aa - 1) / aa};
  player::rectIntersect(SRECT(rect), clip, &rect);
  if (player::rectIsEmpty(rect) || rect.xmax <= rect.xmin || rect.ymax <= rect.ymin) return false;
  const int32_t width = rect.xmax - rect.xmin, height = rect.ymax - rect.ymin;

  render::Canvas* canvas = tempCanvas;
  const bool valid = canvas && canvas->width() == width && canvas->height() == height &&
                     !(canvas->gpuInterface() && canvas->gpuInterface()->textureLost());
  if (!valid) {
    releaseTempCanvas();
    canvas = m_host->makeTempCanvas(width, height);
    if (!canvas) return false;
    tempCanvas = canvas;
    auto* item = new RichEditTempBitmapCacheItem(this, m_host, canvas);
    canvas->cacheItem = item;
    if (render::BitmapCacheList* cache = m_host->bitmapCache()) {
      item->cache = cache;
      item->insertIntoCache();
    }
  } else if (tempCanvasLocked) {
    canvas->unlockBits();
    tempCanvasLocked = 0;
  }
  if (canvas->cacheItem) canvas->cacheItem->markUsed();

  // The field drawn with the rectangle's origin at the canvas's 0, 0.
  std::fill_n(canvas->getBits(), size_t(canvas->getRowBytes()) * size_t(height), uint8_t(0));
  EDrawContext drawing;
  drawing.canvas = canvas;
  const player::MATRIX saved = m_deviceMatrix;
  m_drawOrigin = SPOINT{rect.xmin, rect.ymin};
  draw(&drawing);
  m_drawOrigin = SPOINT{0, 0};
  applyDeviceMatrix(saved);
  canvas->lockBits(SRECT{0, width, 0, height});
  tempCanvasLocked = 1;

  // One quad with the canvas as its bitmap fill, pixel for pixel.
  if (!tempColor || tempColor->context() != context) {
    tempColor = std::make_unique<render::RColor>(context);
  } else {
    tempColor->freeCache();
  }
  if (!tempBitmap) tempBitmap = std::make_unique<render::SBitmapCore>();
  tempBitmap->initExternal(canvas, width, height);
  player::ColorTransform identity;
  player::colorTransformSetIdentity(&identity);
  const player::MATRIX fillMatrix{0x10000,
                                  0,
                                  0,
                                  0x10000,
                                  player::wrapMul(rect.xmin, 0x10000),
                                  player::wrapMul(rect.ymin, 0x10000),
                                  player::kFixedForm};
  tempColor->setBitmapFill(identity, tempBitmap.get(), true, fillMatrix, true, false);
  tempColor->buildCache();
  SPOINT corners[4];
  const SRECT device{rect.xmin * aa, rect.xmax * aa, rect.ymin * aa, rect.ymax * aa};
  for (int32_t i = 0; i < 4; ++i) player::rectGetPoint(device, i, &corners[i]);
  if (render::buildQuadEdges(corners, tempColor.get(), tempEdge) == 0) return false;
  context->addShape(tempEdge, tempColor.get(), clipColor, nullptr);
  return true;
}

}  // namespace text
