// BitmapDataCore: the pixels of a script-made bitmap. The SBitmapCore part
// is bound to the platform canvas that holds the pixels (locked for the
// core's whole life, so firstRow stays valid), or to nothing while the core
// has no pixels of its own (disposed, refused size, or still showing a
// library bitmap through `source`). The core counts its holders (the
// BitmapData object, each user, each clone in progress) and tells its users
// (display objects behind BitmapUser) which rectangles changed.
//
// Invariant: with a canvas, pixel (x, y) is firstRow[y * rowStride + x] in
// ptrdiff_t arithmetic (rowStride is negative for a bottom-up canvas), and
// the SBitmapCore part describes that canvas; the width and height are the
// canvas's, else the source core's, else 0. Format 8 pixels are
// premultiplied; format 7 ones are stored with the words written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gc/containers/PointerTable.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/geometry/Geometry.h"

namespace render {

class Canvas;
class RasterPlayer;
class BitmapDataCore;
struct BitmapReference;

// A display object that draws a core: a Bitmap object answers the
// reference at the head of its character record; every other user answers
// null and is only invalidated.
class BitmapUser {
 public:
  virtual BitmapReference* bitmapReference() = 0;
  // SObject::invalidate with the given flags.
  virtual void invalidate(uint32_t flags) = 0;

 protected:
  ~BitmapUser() = default;
};

// Invalidation flags of a change announced to a user.
inline constexpr uint32_t kInvalidateBitmapChanged = 0x8000000;
inline constexpr uint32_t kInvalidateDefault = 1;

// Cache kinds of the counted canvases: a BitmapData's pixels, a library
// bitmap's materialised pixels, a resampled copy, a clone's, a texture copy.
inline constexpr int32_t kBitmapDataCanvasKind = 3;
inline constexpr int32_t kMaterializedCanvasKind = 4;
inline constexpr int32_t kResampledCanvasKind = 6;
inline constexpr int32_t kBitmapCloneCanvasKind = 7;
inline constexpr int32_t kTextureCanvasKind = 8;
// The creation flag of every canvas a core makes, and of a texture copy.
inline constexpr uint32_t kBitmapCanvasFlags = 0x100;
inline constexpr uint32_t kTextureCanvasFlags = 0x400;

class BitmapDataCore {
 public:
  // A core with pixels of width x height filled with fillColour
  // (premultiplied when transparent, opaque otherwise); a core without
  // pixels (hasContent false) when the size is refused or no canvas can be
  // made. One reference, the caller's.
  static BitmapDataCore* createForBitmapData(RasterPlayer* player, int32_t width, int32_t height,
                                             bool transparent, uint32_t fillColour);
  // A core without pixels and without references.
  static BitmapDataCore* constructEmpty(RasterPlayer* player);
  // A core that shows other's pixels: it shares other's library bitmap, or
  // gets a canvas of its own with an exact copy. One reference.
  static BitmapDataCore* cloneFrom(RasterPlayer* player, BitmapDataCore& other);
  // A core that shows the decoded pixels of a library bitmap (a bitmap
  // character's core, or none for an empty core) without a copy: one more
  // use of its share record and one more holder of its pixels. One
  // reference.
  static BitmapDataCore* initForLibraryBitmap(RasterPlayer* player, SBitmapCore* character);

  // destroy: the source dropped, the mip levels, canvas, user table and
  // copies freed.
  ~BitmapDataCore();
  BitmapDataCore(const BitmapDataCore&) = delete;
  BitmapDataCore& operator=(const BitmapDataCore&) = delete;

  int32_t width() const;
  int32_t height() const;
  // Pixels of its own with backing, or a source whose core has pixels.
  bool hasContent() const;

  // Announces that the pixels in rect changed: the copies go stale, and
  // unless locked the mip levels are refreshed and every user told.
  void markRectChanged(const player::SRECT& rect);

  // One reference more; a user (may be null) joins the user table.
  void addUser(BitmapUser* user);
  // The user leaves the table; one reference less, and the last one
  // deletes the core.
  static void release(BitmapDataCore* core, BitmapUser* user);

  // BitmapData.dispose: the core keeps nothing but its users and count.
  void dispose();
  // Lets go of the library bitmap shown; with freeIdleSourceBits its pixels
  // go too when nothing locks or holds them.
  void dropSource(bool freeIdleSourceBits);

  // Pixels of its own holding source's: a canvas of source's size (format 8
  // with alpha, else 7) cleared, source drawn into it pixel for pixel, an
  // opaque source's alpha forced to 0xFF. Nothing when source has no pixels
  // nor a way to make them; no canvas when none can be made.
  void materialize(SBitmapCore& source);
  // While the core shares a library bitmap: materialises it, lets the share
  // go, announces the whole bitmap changed and invalidates every user; when
  // no canvas can be made the share stays. The script layers call it before
  // any pixel access.
  void reloadFromSource();
  // The bitmap resampled to width x height (x scale f (1 + width) / source
  // width, y alike, f the scale factor), kept and redrawn only when the size
  // changes or the pixels changed; null when no copy can be made.
  Canvas* resampledCopy(int32_t width, int32_t height, bool smoothing, double scaleFactor);
  // The GPU texture copy of the bitmap, rebuilt when invalid or lost; null
  // when the canvas made for it has no GPU side.
  Canvas* textureCopy();

  // Pixel (x, y), which must lie inside the canvas.
  uint32_t* pixel(int32_t x, int32_t y) const { return firstRow + ptrdiff_t(y) * rowStride + x; }

  SBitmapCore bitmap;
  RasterPlayer* player = nullptr;           // not counted
  Canvas* canvas = nullptr;                 // owned; locked whole while it exists
  std::unique_ptr<Canvas> resampledCanvas;  // of resampledCopy
  bool resampledCopyValid = false;
  bool locked = false;                      // between BitmapData.lock and unlock: changes are not announced
  std::unique_ptr<gc::PointerTable> users;  // user -> user; made by the first user
  int32_t referenceCount = 0;
  BitmapUseRecord* source = nullptr;  // the library bitmap shown, one use held
  uint32_t* firstRow = nullptr;
  ptrdiff_t rowStride = 0;  // pixels
  bool textureCopyValid = false;
  std::unique_ptr<Canvas> textureCanvas;  // of textureCopy

 private:
  BitmapDataCore(RasterPlayer* owner, int32_t references) : player(owner), referenceCount(references) {}
  // Makes, locks and counts a canvas and binds the core to it; false (no
  // canvas kept) when it cannot be made or has no backing.
  bool attachCanvas(int32_t width, int32_t height, int32_t format, int32_t kind);
  void freeCanvas();
  // One more use of the library bitmap's share record and holder of it.
  void shareSource(SBitmapCore* library);
};

// The pixels a core shows: the library bitmap's while it shares one, else
// its own SBitmapCore part; null for no core.
SBitmapCore* shownBitmap(BitmapDataCore* core);

// The user's side of a change: a Bitmap object's reference grows its
// pending rectangle and the object is invalidated as bitmap-changed; any
// other user is invalidated plainly.
void notifyBitmapUser(BitmapUser* user, const player::SRECT& rect);

// Single pixels, x and y in pixels. Reads outside the bitmap or without
// pixels give 0; writes there do nothing and announce nothing. Writes
// announce their pixel.
uint32_t bitmapGetPixel32(const BitmapDataCore& core, int32_t x, int32_t y);
// Keeps the pixel's alpha (a fully transparent pixel stays 0).
void bitmapSetPixel(BitmapDataCore& core, int32_t x, int32_t y, uint32_t rgb);
void bitmapSetPixel32(BitmapDataCore& core, int32_t x, int32_t y, uint32_t argb);
// Moves the bitmap's pixels by (dx, dy); the caller announces the change.
void bitmapScroll(BitmapDataCore& core, int32_t dx, int32_t dy);

// The colour words the script layers hand to the pixel operations, from a
// straight ARGB colour: premultiplied by its own alpha; the word it is
// stored as in the core's canvas (premultiplied on a transparent bitmap,
// alpha forced on an opaque one); the word searched for (premultiplied on
// a transparent bitmap, unchanged on an opaque one). The core has a canvas.
uint32_t premultipliedColorWord(uint32_t argb);
uint32_t bitmapStoredWord(const BitmapDataCore& core, uint32_t argb);
uint32_t bitmapSearchWord(const BitmapDataCore& core, uint32_t argb);
// (0, 0, width, height) of the core.
inline player::SRECT bitmapWholeRect(const BitmapDataCore& core) {
  return {0, core.width(), 0, core.height()};
}

// Binds a core to something that draws it (a Bitmap object's character
// record, a bitmap fill): the user registered with the core, and the
// changes not yet redrawn.
struct BitmapReference {
  BitmapDataCore* core = nullptr;
  BitmapUser* user = nullptr;
  player::SRECT pending{player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord};
  int32_t state = 0;  // 2 once set up
  int32_t reserved = 0;
  void* owner = nullptr;  // given at setup, not interpreted here
};

// Sets the reference up on core, which gains one reference (with the user,
// when one is given, in its table); a core with pixels may from now on get
// mip levels. Every set-up reference holds exactly one count, so its
// release never takes a count it did not add.
void initBitmapReference(BitmapReference* reference, BitmapDataCore* core, BitmapUser* user, void* owner);
// Moves the reference's place in the core's user table to user (the count
// it holds stays one).
void bitmapReferenceSetUser(BitmapReference* reference, BitmapUser* user);
// Gives back the reference's hold (the user leaves the core's table); the
// reference is then bound to nothing.
void bitmapReferenceRelease(BitmapReference* reference);
// pending becomes (pending | rect grown by a pixel) cut to the core.
void bitmapReferenceAddChange(BitmapReference* reference, const player::SRECT& rect);

}  // namespace render
