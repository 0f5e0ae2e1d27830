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

// Keeps a bitmap's pixels in one of two ways: in a canvas of its own, or borrowed from a library
// bitmap through the use record in source. reloadFromSource turns the second into the first by
// drawing the library bitmap into a new canvas, and the single-pixel functions work on that canvas
// alone. Pixel stores end in markRectChanged, which makes the resampled and texture copies stale
// and tells the registered users. Users hold the core by count: addUser raises it, and the release
// that brings it to zero deletes the core.
uint32_t premultiplied(uint32_t colour, uint8_t alpha) {
  return player::premultiplyColor(SRGB::fromWord(colour | 0xFF000000u), alpha).word();
}

// False as well for a core that only borrows a library bitmap, as it has no canvas: pixel reads
// then give 0 and pixel writes do nothing.
bool inside(const BitmapDataCore& core, int32_t x, int32_t y) {
  return core.canvas && core.firstRow && x >= 0 && y >= 0 && x < core.canvas->width() &&
         y < core.canvas->height();
}

// The share record's core has pixels: bound to a canvas, bits, or a cache
// item that can make them.
bool hasPixels(const SBitmapCore* core) { return core && (core->external || core->bits || core->cacheItem); }
bool sourceHasPixels(const BitmapUseRecord* source) { return source && hasPixels(source->bitmap); }

// The pixel format of a copy of a library bitmap's pixels.
int32_t formatFor(const SBitmapCore& source) {
  return source.hasAlpha ? kFormat32Premultiplied : kFormat32Opaque;
}

// Bitmap twips to device pixels scaled by sx and sy, at anti-alias factor 1.
player::MATRIX twipsToPixels(double sx, double sy) {
  // A pixel is 20 twips, hence the division: at scale 1, 200 twips land on 10 pixels.
  player::MATRIX m;
  player::matrixSetFromDoubles(&m, sx / 20, 0, 0, sy / 20, 0, 0);
  return m;
}

}  // namespace

// A refused size or a failed canvas still gives a core, one without content, so callers test
// hasContent rather than the pointer.
BitmapDataCore* BitmapDataCore::createForBitmapData(RasterPlayer* player, int32_t width, int32_t height,
                                                    bool transparent, uint32_t fillColour) {
  auto* core = new BitmapDataCore(player, 1);
  if (width < 1 || height < 1 || !player || !player->isBitmapSizeAllowed(width, height)) return core;
  const int32_t format = transparent ? kFormat32Premultiplied : kFormat32Opaque;
  if (!core->attachCanvas(width, height, format, kBitmapDataCanvasKind)) return core;
  // The fill is converted to the stored form once, before filling. An opaque bitmap ignores the
  // alpha given: 0x00123456 is stored as 0xFF123456.
  const uint32_t word =
      transparent ? premultiplied(fillColour, uint8_t(fillColour >> 24)) : fillColour | 0xFF000000u;
  bitmapFillRect(core->canvas, {0, width, 0, height}, word);
  return core;
}

BitmapDataCore* BitmapDataCore::constructEmpty(RasterPlayer* player) { return new BitmapDataCore(player, 0); }

// A core that borrows its pixels is cloned by borrowing the same library bitmap, with no pixels
// copied. Only a core with its own canvas is copied, in the same format.
BitmapDataCore* BitmapDataCore::cloneFrom(RasterPlayer* player, BitmapDataCore& other) {
  auto* core = new BitmapDataCore(player, 1);
  if (!other.hasContent()) return core;
  if (other.source) {
    core->shareSource(other.source->bitmap);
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

BitmapDataCore* BitmapDataCore::initForLibraryBitmap(RasterPlayer* player, SBitmapCore* character) {
  auto* core = new BitmapDataCore(player, 1);
  if (character) core->shareSource(character);
  return core;
}

// Takes two holds on the library bitmap, a use record and a userCount; dropSource gives both back,
// so the two must change together.
void BitmapDataCore::shareSource(SBitmapCore* library) {
  source = library->attachUseRecord();
  ++library->userCount;
}

// The lock taken here is kept until freeCanvas, which is what lets firstRow be stored and used
// without locking for each pixel. Locking is the last condition tested, so the failure path has no
// lock to undo.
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
  // The step comes in bytes while firstRow counts 32-bit words: a step of 400 becomes a stride of
  // 100.
  rowStride = rowStep / 4;
  bitmap.initExternal(canvas, width, height);
  return true;
}

// The mip levels and the binding of bitmap go first, because bitmap refers to the canvas deleted
// below. Calling it without a canvas is fine and still drops both derived copies.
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
  resampledCanvas.reset();
  resampledCopyValid = false;
  textureCanvas.reset();
  textureCopyValid = false;
}

BitmapDataCore::~BitmapDataCore() {
  // Passing false leaves the library bitmap's bits in place even if this was its last user;
  // dispose passes true.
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
  // While locked, the derived copies still go stale, but mip levels are not updated and users are
  // not told. The rectangle is not remembered here.
  if (locked) return;
  bitmap.updateMipRect(rect);
  if (!users) return;
  users->forEach(
      [&](uintptr_t key, uintptr_t) { notifyBitmapUser(reinterpret_cast<BitmapUser*>(key), rect); });
}

// The borrowed bitmap comes before the core's own. A core with neither still gives its own bitmap,
// so a non-null result does not mean there are pixels.
SBitmapCore* shownBitmap(BitmapDataCore* core) {
  if (!core) return nullptr;
  if (core->source) return core->source->bitmap;
  return &core->bitmap;
}

// A user with a reference collects the changed area in it and can redraw just that part; one
// without gets only the general invalidation.
void notifyBitmapUser(BitmapUser* user, const SRECT& rect) {
  if (BitmapReference* reference = user->bitmapReference()) {
    bitmapReferenceAddChange(reference, rect);
    user->invalidate(kInvalidateBitmapChanged);
    return;
  }
  user->invalidate(kInvalidateDefault);
}

void BitmapDataCore::addUser(BitmapUser* user) {
  // The count goes up even for a null user, which holds the core but gets no notices; release must
  // then be called with null too.
  ++referenceCount;
  if (!user) return;
  if (!users) users = std::make_unique<gc::PointerTable>(8);
  users->put(reinterpret_cast<uintptr_t>(user), reinterpret_cast<uintptr_t>(user));
}

void BitmapDataCore::release(BitmapDataCore* core, BitmapUser* user) {
  // The user leaves the table before the count drops, since the core may be gone after the next
  // line.
  if (user && core->users) (void)core->users->remove(reinterpret_cast<uintptr_t>(user));
  if (--core->referenceCount <= 0) delete core;
}

void BitmapDataCore::dropSource(bool freeIdleSourceBits) {
  if (!source) return;
  if (SBitmapCore* shown = source->bitmap) {
    if (shown->userCount > 0) --shown->userCount;
    // Bits are freed only when nobody else needs them: a userCount going from 2 to 1 keeps them,
    // and so does any open lock.
    if (freeIdleSourceBits && shown->lockCount == 0 && shown->userCount == 0) shown->freeBits(false);
  }
  releaseUseRecord(source, false);
  source = nullptr;
}

// Drops the pixels but not the core: the count and the user table stay, so holders keep a valid
// core of size 0 by 0 and must still release it.
void BitmapDataCore::dispose() {
  dropSource(true);
  freeCanvas();
}

void BitmapDataCore::materialize(SBitmapCore& library) {
  // These checks come before freeCanvas, so a library bitmap that cannot be drawn leaves the core
  // as it was.
  if (!hasPixels(&library) || !player || library.width < 1 || library.height < 1) return;
  freeCanvas();
  const int32_t width = library.width, height = library.height;
  if (!attachCanvas(width, height, formatFor(library), kMaterializedCanvasKind)) return;
  bitmapFillRect(canvas, {0, width, 0, height}, 0);
  player->drawBitmapCore(canvas, &library, twipsToPixels(1, 1), {0, width, 0, height}, false, 1);
  if (library.hasAlpha) return;
  // The canvas was cleared to 0 before drawing, so alpha is forced to 255 in every word to keep an
  // opaque bitmap opaque.
  for (int32_t y = 0; y < height; ++y)
    for (uint32_t *p = pixel(0, y), *end = p + width; p != end; ++p) *p |= 0xFF000000u;
}

void BitmapDataCore::reloadFromSource() {
  if (!source) return;
  if (SBitmapCore* library = source->bitmap) materialize(*library);
  // Without a canvas of its own the core keeps showing the library bitmap:
  // letting it go would lose the pixels.
  if (!canvas) return;
  // The source is dropped only after its pixels were drawn, and before users are told, so that a
  // user asking shownBitmap gets the core's own bitmap.
  dropSource(true);
  markRectChanged({0, width(), 0, height()});
  // markRectChanged returns early on a locked core; this pass reaches the users even then.
  if (users)
    users->forEach(
        [](uintptr_t key, uintptr_t) { reinterpret_cast<BitmapUser*>(key)->invalidate(kInvalidateDefault); });
}

// Keeps one copy, reused while its size matches and no change has made it stale. The core owns the
// canvas returned, and a later call with another size deletes it.
Canvas* BitmapDataCore::resampledCopy(int32_t copyWidth, int32_t copyHeight, bool smoothing,
                                      double scaleFactor) {
  Canvas* copy = resampledCanvas.get();
  if (copy && (copy->width() != copyWidth || copy->height() != copyHeight)) {
    resampledCanvas.reset();
    copy = nullptr;
    resampledCopyValid = false;
  }
  if (copy && resampledCopyValid) return copy;
  reloadFromSource();
  SBitmapCore* shown = shownBitmap(this);
  if (!player || !hasContent() || shown->width < 1 || shown->height < 1) return nullptr;
  if (!copy) {
    if (copyWidth < 1 || copyHeight < 1) return nullptr;
    copy = player->createBitmapCanvas(copyWidth, copyHeight,
                                      canvas ? canvas->formatCode() : formatFor(*shown), kBitmapCanvasFlags);
    if (!copy) return nullptr;
    resampledCanvas.reset(copy);
    if (!copy->getBits()) {
      resampledCanvas.reset();
      return nullptr;
    }
    player->registerCanvasMemory(copy, kResampledCanvasKind);
  }
  const SRECT whole{0, copyWidth, 0, copyHeight};
  if (!copy->lockRect(whole)) return nullptr;
  // A redrawn copy starts clear, so a transparent bitmap does not land on
  // the pixels it had before.
  bitmapFillRect(copy, whole, 0);
  const double f = scaleFactor;
  // The scale aims one copy pixel past the edge, and the clip to whole cuts the excess. With
  // factor 1, 100 pixels shrunk to 50 use 51/100 = 0.51 rather than 0.5, so the last column and
  // row are covered.
  const player::MATRIX m =
      twipsToPixels((f + f * copyWidth) / shown->width, (f + f * copyHeight) / shown->height);
  player->drawBitmapCore(copy, shown, m, whole, smoothing, 1);
  copy->unlockBits();
  // Set only after drawing, so a call that failed to lock is tried again next time.
  resampledCopyValid = true;
  return copy;
}

// Unlike resampledCopy, this leaves a borrowed source in place and draws from it. A lost texture
// counts as stale, and the canvas is then rebuilt whole rather than refilled.
Canvas* BitmapDataCore::textureCopy() {
  if (textureCanvas && textureCopyValid) {
    CanvasGpu* gpu = textureCanvas->gpuInterface();
    if (gpu && !gpu->textureLost()) return textureCanvas.get();
  }
  textureCanvas.reset();
  textureCopyValid = false;
  SBitmapCore* library = source ? source->bitmap : nullptr;
  const int32_t w = width(), h = height();
  if (!player || w < 1 || h < 1 || (!canvas && !library)) return nullptr;
  Canvas* copy = player->createBitmapCanvas(w, h, canvas ? canvas->formatCode() : formatFor(*library),
                                            kTextureCanvasFlags);
  // Owned before the GPU check, so the reset below deletes a canvas that has no GPU side.
  textureCanvas.reset(copy);
  CanvasGpu* gpu = copy ? copy->gpuInterface() : nullptr;
  if (!gpu) {
    textureCanvas.reset();
    return nullptr;
  }
  const SRECT whole{0, w, 0, h};
  if (canvas) {
    // The own pixels go up as they are.
    BitmapAccess access;
    bitmapAccessInit(&access, canvas);
    bitmapCopyPixels(&access, copy, whole, {0, 0}, true);
  } else if (copy->lockRect(whole)) {
    player->drawBitmapCore(copy, library, twipsToPixels(1, 1), whole, false, 1);
    copy->unlockBits();
    player->registerCanvasMemory(copy, kTextureCanvasKind);
  }
  gpu->pixelsChanged();
  textureCopyValid = true;
  return copy;
}

// Outside the canvas the answer is 0, the same word as a fully transparent black pixel, so callers
// that must tell them apart check the range first.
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
  // Upper bounds are exclusive: pixel (3, 5) is announced as {3, 4, 5, 6}.
  core.markRectChanged({x, x + 1, y, y + 1});
}

}  // namespace

void bitmapSetPixel32(BitmapDataCore& core, int32_t x, int32_t y, uint32_t argb) {
  if (inside(core, x, y)) storePixel(core, x, y, argb, uint8_t(argb >> 24));
}

// Keeps the alpha already stored at the pixel and ignores the top byte of rgb, where
// bitmapSetPixel32 takes its alpha from the argument.
void bitmapSetPixel(BitmapDataCore& core, int32_t x, int32_t y, uint32_t rgb) {
  if (inside(core, x, y)) storePixel(core, x, y, rgb, uint8_t(*core.pixel(x, y) >> 24));
}

void bitmapScroll(BitmapDataCore& core, int32_t dx, int32_t dy) {
  // canvasScroll takes the height before the width.
  if (core.canvas) canvasScroll(core.canvas, dx, dy, core.canvas->height(), core.canvas->width());
}

uint32_t premultipliedColorWord(uint32_t argb) {
  return player::premultiplyColor(player::SRGB::fromWord(argb | 0xFF000000u), uint8_t(argb >> 24)).word();
}

// Needs a core with a canvas, as does bitmapSearchWord; neither checks for one.
uint32_t bitmapStoredWord(const BitmapDataCore& core, uint32_t argb) {
  return core.canvas->formatCode() == kFormat32Premultiplied ? premultipliedColorWord(argb)
                                                             : argb | 0xFF000000u;
}

// Differs from bitmapStoredWord on an opaque canvas, where the alpha is left as given: 0x00123456
// stays that word here but is stored as 0xFF123456.
uint32_t bitmapSearchWord(const BitmapDataCore& core, uint32_t argb) {
  return core.canvas->formatCode() == kFormat32Premultiplied ? premultipliedColorWord(argb) : argb;
}

// Overwrites the fields without releasing a core held before, so a reference in use goes through
// bitmapReferenceRelease first. A null core is allowed and takes no count.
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

// Moves the notices from one user to another without touching the core's count, as the reference
// goes on holding the core.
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
  // Clearing the core makes a second release do nothing instead of dropping the count twice.
  reference->core = nullptr;
  reference->user = nullptr;
}

void bitmapReferenceAddChange(BitmapReference* reference, const SRECT& rect) {
  SRECT grown = rect;
  // Grows the change by a pixel on each side before adding it to the pending area: {0, 1, 0, 1}
  // becomes {-1, 2, -1, 2}, which the clip below cuts to {0, 2, 0, 2} if nothing else was pending.
  player::rectInset(-1, &grown);
  SRECT united;
  player::rectUnion(grown, reference->pending, &united);
  const int32_t w = reference->core ? reference->core->width() : 0,
                h = reference->core ? reference->core->height() : 0;
  player::rectIntersect(united, {0, w, 0, h}, &reference->pending);
}

}  // namespace render
