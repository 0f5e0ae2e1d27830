// libFuzzer entry of the pixel operations' clipping (clang builds only). An
// input picks small canvas sizes and formats and then full-range rectangles,
// points, multipliers and channel codes; every operation must stay inside
// its canvases (the sanitizer checks each row address), and the clipped
// rectangles must lie inside their bitmaps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/bitmap/PixelCombine.h"
#include "render/bitmap/PixelCopy.h"
#include "render/raster/Canvas.h"

namespace {

// Reads the input a field at a time; zeros past its end.
struct Reader {
  // Both fields describe the input still unread, and next() moves them together.
  const uint8_t* data;
  size_t size;
  template <typename T>
  T next() {
    T value{};
    // A short tail is used rather than dropped: with two bytes left, an int32_t gets those two and
    // zeros for the rest.
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
};

// Also false for an empty rectangle, so it may only be applied where the result is known to hold
// at least one pixel.
bool inside(const player::SRECT& r, int32_t w, int32_t h) {
  return r.xmin >= 0 && r.ymin >= 0 && r.xmax <= w && r.ymax <= h && r.xmin < r.xmax && r.ymin < r.ymax;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  // Gives 1 to 17, so no canvas is empty and edges are close enough to be met often.
  auto dimension = [&] { return int32_t(in.next<uint8_t>() % 17) + 1; };
  auto format = [&] { return in.next<uint8_t>() & 1 ? 8 : 7; };
  render::MemoryCanvas source(dimension(), dimension(), format(), 4);
  render::MemoryCanvas destination(dimension(), dimension(), format(), 4);
  render::MemoryCanvas alpha(dimension(), dimension(), 8, 4);
  const uint8_t choice = in.next<uint8_t>();
  // The top bit makes the destination its own source, which brings in copies between overlapping
  // areas. The cast gives both branches a common pointer type.
  render::Canvas* from = choice & 0x80 ? static_cast<render::Canvas*>(&destination) : &source;
  // Braced initialisers are evaluated left to right, so the input bytes reach the fields in a
  // fixed order.
  const player::SRECT rect{in.next<int32_t>(), in.next<int32_t>(), in.next<int32_t>(), in.next<int32_t>()};
  const player::SPOINT point{in.next<int32_t>(), in.next<int32_t>()};
  // Clipping changes both rectangles in place, so it gets copies. The later operations need rect
  // as it was read, to do their own clipping.
  player::SRECT s = rect, d{point.x, in.next<int32_t>(), point.y, in.next<int32_t>()};
  // Only a true result promises two non-empty rectangles inside their bitmaps. After false nothing
  // is checked.
  if (render::clipCopyRects(from->width(), from->height(), destination, &s, &d) &&
      (!inside(s, from->width(), from->height()) || !inside(d, destination.width(), destination.height())))
    std::abort();
  render::BitmapAccess access;
  render::bitmapAccessInit(&access, from);
  const render::CopyAlphaSource alphaSource{&alpha, {in.next<int32_t>(), in.next<int32_t>()}};
  player::SRECT changed;
  render::bitmapCopyPixels(&access, &destination, rect, point, choice & 1, &changed,
                           choice & 2 ? &alphaSource : nullptr);
  // An empty rectangle means that nothing was copied, and inside() would reject it, so it is ruled
  // out first.
  if (!player::rectIsEmpty(changed) && !inside(changed, destination.width(), destination.height()))
    std::abort();
  const uint32_t m = in.next<uint32_t>();
  // The shifted values are not masked, so multipliers far above 255 are tried as well.
  render::bitmapMerge(&destination, from, rect, point, m, m >> 8, m >> 16, m >> 24);
  render::bitmapCopyChannel(&destination, from, rect, point, in.next<int8_t>(), in.next<int8_t>());
  int32_t table[256];
  // Multiplying as unsigned lets large products wrap, where a signed overflow would be undefined
  // and would stop the run in the harness itself.
  for (int32_t i = 0; i < 256; ++i) table[i] = int32_t(m * uint32_t(i));
  // One table is null so that the call also runs with a channel that has none.
  render::bitmapPaletteMap(from, &destination, rect, point, table, nullptr, table, table);
  render::bitmapThreshold(from, &destination, rect, point, m, ~m, m ^ 0xFF00FF00u, in.next<int8_t>(),
                          choice & 4);
  player::ColorTransform transform{0,
                                   {{in.next<int16_t>(), in.next<int16_t>()},
                                    {in.next<int16_t>(), in.next<int16_t>()},
                                    {in.next<int16_t>(), in.next<int16_t>()},
                                    {in.next<int16_t>(), in.next<int16_t>()}}};
  // The first member starts as 0, so this has to run after the eight terms are filled in and
  // before the transform is used.
  player::colorTransformUpdateFlags(&transform);
  render::bitmapColorTransform(&destination, rect, transform);
  render::bitmapFillRect(&destination, rect, m);
  render::canvasScroll(&destination, point.x, point.y, destination.height(), destination.width());
  return 0;
}
