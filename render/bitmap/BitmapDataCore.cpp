// Creation, lifetime, change announcements, single pixels and references of
// script-made bitmaps. See BitmapDataCore.h.
#include "render/bitmap/BitmapDataCore.h"

#include "render/bitmap/PixelCopy.h"
#include "render/geometry/Color.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"
#include "render/raster/REdge.h"

namespace render {

using player::SRECT;
using player::SRGB;

namespace {

uint32_t premultiplied(uint32_t colour, uint8_t alpha) {
  return player::premultiplyColor(SRGB::fromWord(colour | 0xFF000000u), alpha).word();
}

bool inside(const BitmapDataCore& core, int32_t x, int32_t y) {
  return core.canvas && core.firstRow && x >= 0 && y >= 0 && x < core.canvas->width() &&
         y < core.canvas->height();
}

// The share record's core has pixels: bound to a canvas, bits, or a cache
// item that can make them.
bool sourceHasPixels(const BitmapUseRecord* source) {
  const SBitmapCore* core = source ? source->bitmap : nullptr;
  return core && (core->external || core->bits || core->cacheItem);
}

}  // namespace

BitmapDataCore* BitmapDataCore::createForBitmapData(RasterPlayer* player, int32_t width, int32_t height,
                                                    bool transparent, uint32_t fillColour) {
  auto* core = new BitmapDataCore(player, 1);
  if (width < 1 || height < 1 || !player || !player->isBitmapSizeAllowed(width, height)) return core;
  const int32_t format = transparent ? kFormat32Premultiplied : kFormat32Opaque;
  if (!core->attachCanvas(width, height, format, kBitmapDataCanvasKind)) return core;
  const uint32_t word =
      transparent ? premultiplied(fillColour, uint8_t(fillColour >> 24)) : fillColour | 0xFF000000u;
  bitmapFillRect(core->canvas, {0, width, 0, height}, word);
  return core;
}

BitmapDataCore* BitmapDataCore::constructEmpty(RasterPlayer* player) { return new BitmapDataCore(player, 0); }

BitmapDataCore* BitmapDataCore::cloneFrom(RasterPlayer* player, BitmapDataCore& other) {
  auto* core = new BitmapDataCore(player, 1);
  if (!other.hasContent()) return core;
  if (other.source) {
    // Both show the library bitmap: one more use of the share record and
    // one more holder of its core.
    core->source = other.source->bitmap->attachUseRecord();
    ++core->source->bitmap->userCount;
    return core;
  }
  if (!player ||
      !core->attachCanvas(other.width(), other.height(), other.canvas->formatCode(), kBitmapCloneCanvasKind))
    return core;
  BitmapAccess access;
  bitmapAccessInit(&access, other.canvas);
  bitmapCopyPixels(&access, core->canvas, {0, other.width(), 0, other.height()}, {0, 0}, true);
  return core;
}

bool BitmapDataCore::attachCanvas(int32_t width, int32_t height, int32_t format, int32_t kind) {
  canvas = player->createBitmapCanvas(width, height, format, kBitmapCanvasFlags);
  if (!canvas || !canvas->getBits() || !canvas->lockRect({0, width, 0, height})) {
    delete canvas;
    canvas = nullptr;
    return false;
  }
  player->registerCanvasMemory(canvas, kind);
  ptrdiff_t rowStep = 0;
  firstRow = reinterpret_cast<uint32_t*>(canvasPixelAddress(canvas, {0, 1, 0, 1}, &rowStep));
  rowStride = rowStep / 4;
  bitmap.initExternal(canvas, width, height);
  return true;
}

void BitmapDataCore::freeCanvas() {
  bitmap.deleteMips();
  bitmap.initExternal(nullptr, 0, 0);
  if (canvas) {
    canvas->unlockBits();  // the lock of a whole life ends before the canvas
    delete canvas;
    canvas = nullptr;
  }
  firstRow = nullptr;
  rowStride = 0;
  resampledCopy.reset();
  resampledCopyValid = false;
  textureCopy.reset();
  textureCopyValid = false;
}

BitmapDataCore::~BitmapDataCore() {
  dropSource(false);
  freeCanvas();
}

int32_t BitmapDataCore::width() const {
  if (canvas) return canvas->width();
  return source && source->bitmap ? source->bitmap->width : 0;
}

int32_t BitmapDataCore::height() const {
  if (canvas) return canvas->height();
  return source && source->bitmap ? source->bitmap->height : 0;
}

bool BitmapDataCore::hasContent() const {
  if (canvas && canvas->width() > 0 && canvas->height() > 0 && canvas->getBits()) return true;
  return sourceHasPixels(source);
}

void BitmapDataCore::markRectChanged(const SRECT& rect) {
  resampledCopyValid = false;
  textureCopyValid = false;
  if (locked) return;
  bitmap.updateMipRect(rect);
  if (!users) return;
  users->forEach(
      [&](uintptr_t key, uintptr_t) { notifyBitmapUser(reinterpret_cast<BitmapUser*>(key), rect); });
}

SBitmapCore* shownBitmap(BitmapDataCore* core) {
  if (!core) return nullptr;
  if (core->source) return core->source->bitmap;
  return &core->bitmap;
}

void notifyBitmapUser(BitmapUser* user, const SRECT& rect) {
  if (BitmapReference* reference = user->bitmapReference()) {
    bitmapReferenceAddChange(reference, rect);
    user->invalidate(kInvalidateBitmapChanged);
    return;
  }
  user->invalidate(kInvalidateDefault);
}

void BitmapDataCore::addUser(BitmapUser* user) {
  ++referenceCount;
  if (!user) return;
  if (!users) users = std::make_unique<gc::PointerTable>(8);
  users->put(reinterpret_cast<uintptr_t>(user), reinterpret_cast<uintptr_t>(user));
}

void BitmapDataCore::release(BitmapDataCore* core, BitmapUser* user) {
  if (user && core->users) (void)core->users->remove(reinterpret_cast<uintptr_t>(user));
  if (--core->referenceCount <= 0) delete core;
}

void BitmapDataCore::dropSource(bool freeIdleSourceBits) {
  if (!source) return;
  if (SBitmapCore* shown = source->bitmap) {
    if (shown->userCount > 0) --shown->userCount;
    if (freeIdleSourceBits && shown->lockCount == 0 && shown->userCount == 0) shown->freeBits(false);
  }
  releaseUseRecord(source, false);
  source = nullptr;
}

void BitmapDataCore::dispose() {
  dropSource(true);
  freeCanvas();
}

uint32_t bitmapGetPixel32(const BitmapDataCore& core, int32_t x, int32_t y) {
  if (!inside(core, x, y)) return 0;
  const uint32_t word = *core.pixel(x, y);
  return core.canvas->formatCode() == kFormat32Premultiplied
             ? player::unpremultiplyColor(SRGB::fromWord(word)).word()
             : word;
}

namespace {

void storePixel(BitmapDataCore& core, int32_t x, int32_t y, uint32_t colour, uint8_t alpha) {
  uint32_t* p = core.pixel(x, y);
  *p = core.canvas->formatCode() == kFormat32Premultiplied ? premultiplied(colour, alpha)
                                                           : colour | 0xFF000000u;
  core.markRectChanged({x, x + 1, y, y + 1});
}

}  // namespace

void bitmapSetPixel32(BitmapDataCore& core, int32_t x, int32_t y, uint32_t argb) {
  if (inside(core, x, y)) storePixel(core, x, y, argb, uint8_t(argb >> 24));
}

void bitmapSetPixel(BitmapDataCore& core, int32_t x, int32_t y, uint32_t rgb) {
  if (inside(core, x, y)) storePixel(core, x, y, rgb, uint8_t(*core.pixel(x, y) >> 24));
}

void bitmapScroll(BitmapDataCore& core, int32_t dx, int32_t dy) {
  if (core.canvas) canvasScroll(core.canvas, dx, dy, core.canvas->height(), core.canvas->width());
}

void initBitmapReference(BitmapReference* reference, BitmapDataCore* core, BitmapUser* user, void* owner) {
  reference->core = core;
  reference->user = user;
  reference->owner = owner;
  player::rectSetEmpty(&reference->pending);
  if (core) {
    core->addUser(user);
    // Something draws the core now: its pixels may get mip levels.
    if (core->canvas) core->bitmap.noMips = false;
  }
  reference->state = 2;
  reference->reserved = 0;
}

void bitmapReferenceSetUser(BitmapReference* reference, BitmapUser* user) {
  BitmapDataCore* core = reference->core;
  if (reference->user == user) return;
  if (core && reference->user && core->users)
    (void)core->users->remove(reinterpret_cast<uintptr_t>(reference->user));
  reference->user = user;
  if (!core || !user) return;
  if (!core->users) core->users = std::make_unique<gc::PointerTable>(8);
  core->users->put(reinterpret_cast<uintptr_t>(user), reinterpret_cast<uintptr_t>(user));
}

void bitmapReferenceRelease(BitmapReference* reference) {
  if (reference->core) BitmapDataCore::release(reference->core, reference->user);
  reference->core = nullptr;
  reference->user = nullptr;
}

void bitmapReferenceAddChange(BitmapReference* reference, const SRECT& rect) {
  SRECT grown = rect;
  player::rectInset(-1, &grown);
  SRECT united;
  player::rectUnion(grown, reference->pending, &united);
  const int32_t w = reference->core ? reference->core->width() : 0,
                h = reference->core ? reference->core->height() : 0;
  player::rectIntersect(united, {0, w, 0, h}, &reference->pending);
}

}  // namespace render
