// Pixel addressing and row copies on canvases: the address of a pixel and
// the signed step between rows, the clipping every two-bitmap operation
// shares, the fill of a rectangle with one word, the access record of a
// source bitmap, the copy of a rectangle of its pixels into a canvas (exact:
// the destination pixels are replaced; otherwise the source is composited
// over them through the format conversion table) and the scroll of a
// canvas's pixels in place.
//
// Invariant: every operation clips both rectangles to their bitmaps first
// and does nothing (leaving all pixels and locks as they were) when nothing
// is left, a canvas has no pixels or a lock fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/geometry/Geometry.h"

namespace render {

class Canvas;
class SBitmapCore;

// The address of pixel (rect.xmin, rect.ymin) of a locked canvas and, when
// rowStep is given, the signed byte step from one row to the next (negative
// for a bottom-up canvas). Bytes per pixel follow the format (0 for codes
// outside 3 to 8, so every pixel of such a canvas is its first byte).
uint8_t* canvasPixelAddress(Canvas* canvas, const player::SRECT& rect, ptrdiff_t* rowStep = nullptr);

// A rectangle that is not empty and has width and height.
bool rectHasArea(const player::SRECT& r);
// rect cut to the canvas's pixels; empty when nothing of it is left.
player::SRECT rectInsideCanvas(const Canvas& canvas, const player::SRECT& rect);

// Cuts source (in a bitmap of sourceWidth x sourceHeight) and destination
// (in the canvas) so both stay inside their bitmaps, each cut carried over
// to the other by the edge mapping; false (both unchanged) when nothing of
// either is left.
bool clipCopyRects(int32_t sourceWidth, int32_t sourceHeight, const Canvas& destination,
                   player::SRECT* source, player::SRECT* target);

// The destination rectangle of a copy: the source rectangle's size with its
// top-left at point, the far edges worked out in 64 bits and saturated so a
// huge origin cannot wrap.
player::SRECT copyTargetRect(player::SPOINT point, const player::SRECT& source);

// Sets every pixel of rect (cut to the canvas) to word, unchanged (callers
// premultiply). A canvas with a GPU side fills there; otherwise only 4-byte
// formats are filled, under the canvas's lock, and a failed lock fills
// nothing.
void bitmapFillRect(Canvas* canvas, const player::SRECT& rect, uint32_t word);

// A source of pixels read row by row: a canvas, locked by the caller
// through bitmapAccessLock, or an SBitmapCore's own bits, locked by
// bitmapAccessInitFromCore and given back by bitmapLockRelease. Exactly one
// of canvas and core is set.
struct BitmapAccess {
  int32_t width = 0;
  int32_t height = 0;
  int32_t pixelFormat = 0;  // pixel-format code
  Canvas* canvas = nullptr;
  SBitmapCore* core = nullptr;
};

// The 32-bit pixels of a locked canvas: pixel (x, y) is
// first[y * stride + x], stride signed (negative for a bottom-up canvas).
struct PixelRows {
  uint32_t* first = nullptr;
  ptrdiff_t stride = 0;
  uint32_t* at(int32_t x, int32_t y) const { return first + ptrdiff_t(y) * stride + x; }
};
// The rows of a canvas of a 4-byte format with backing, locked over rect
// (pixels); an empty record (first null, nothing locked) otherwise. The
// caller unlocks a record that has pixels.
PixelRows lockPixelRows(Canvas* canvas, const player::SRECT& rect);

// Width, height and pixel format from the canvas.
void bitmapAccessInit(BitmapAccess* access, Canvas* canvas);
// Width and height from the core, whose bits are locked; RGB 555 cores read
// as format 4, 32-bit ones as 8 with alpha and 7 without.
void bitmapAccessInitFromCore(BitmapAccess* access, SBitmapCore* core);
// Locks the canvas's pixels over rect (pixels); false when that fails. A
// core was locked at init.
bool bitmapAccessLock(BitmapAccess* access, const player::SRECT& rect);
void bitmapAccessUnlock(BitmapAccess* access);
// Gives back the core's lock taken at init.
void bitmapLockRelease(BitmapAccess* access);
bool bitmapAccessHasBits(BitmapAccess* access);

// The address of pixel (rect.xmin, rect.ymin) in a core's own bits (purged
// pixels restored first) and, when rowBytes is given, its row step.
uint8_t* coreRowAddress(SBitmapCore* core, const player::SRECT& rect, ptrdiff_t* rowBytes = nullptr);

// The alpha bitmap of a copy: each copied pixel is scaled by the alpha of
// the pixel of alpha at the same offset from point as the source pixel has
// from the source rectangle's corner.
struct CopyAlphaSource {
  Canvas* alpha = nullptr;
  player::SPOINT point{};
};

// Copies sourceRect of the source to the destination canvas with its
// top-left at destinationPoint; both rectangles are clipped to their
// bitmaps (and to the alpha bitmap when one is given). exactCopy replaces
// the destination pixels (a plain row copy between equal 32-bit formats);
// otherwise each row goes through the conversion table, which composites
// premultiplied sources. A copy within one canvas gives what a copy from a
// snapshot of the source would. The written rectangle goes to changed when
// given (empty when nothing was copied).
void bitmapCopyPixels(BitmapAccess* source, Canvas* destination, const player::SRECT& sourceRect,
                      player::SPOINT destinationPoint, bool exactCopy, player::SRECT* changed = nullptr,
                      const CopyAlphaSource* alpha = nullptr);

// The row loop of bitmapCopyPixels over rectangles already clipped alike,
// with every bitmap locked; alphaRect is read only with alpha.
void copyPixelRows(BitmapAccess* source, Canvas* destination, const player::SRECT& sourceRect,
                   const player::SRECT& destinationRect, Canvas* alpha, const player::SRECT& alphaRect,
                   bool exactCopy);

// Moves the pixels of the top-left width x height of the canvas by
// (dx, dy) pixels; what no row moved into keeps its old pixels.
void canvasScroll(Canvas* canvas, int32_t dx, int32_t dy, int32_t height, int32_t width);

}  // namespace render
