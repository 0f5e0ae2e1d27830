// The shader filter's pixel work: the source is copied into a canvas with a
// transparent one-pixel frame, and the filter's program runs in one
// interpreter instance over the destination area, four columns a pass over
// the largest multiple of four and one pass of the remaining columns.
//
// Invariant: the interpreter's output buffer is exactly the destination
// area (its extent ends at the area's last pixel) and its input is exactly
// the framed canvas, so no program writes outside the area or reads outside
// the copy; the instance is freed on every path.
#include <array>

#include "render/filters/FilterCanvas.h"
#include "render/filters/Filters.h"
#include "render/shaders/ShaderInterpreters.h"

namespace render {

using shaders::SSMIR;

namespace {

// A locked 32-bit canvas area as an 8-bit interpreter buffer.
shaders::ShaderInputDescriptor bufferOf(Canvas* canvas, const SRECT& area) {
  ptrdiff_t step = 0;
  uint8_t* pixels = canvasPixelAddress(canvas, area, &step);
  return {int16_t(area.xmax - area.xmin),
          int16_t(area.ymax - area.ymin),
          shaders::kShaderPixels8,
          4,
          int32_t(step),
          pixels};
}

// Lanes at columns x, x + 1, ... of row y, one column per lane step and one
// row per output row.
void setCoordinates(shaders::ShaderCoordinateRecord& r, float x, float y) {
  for (int32_t i = 0; i < 4; ++i) {
    r.x[i] = r.rowX[i] = x + float(i);
    r.y[i] = r.rowY[i] = y;
  }
  r.a = 1.0f, r.b = 0.0f, r.c = 0.0f, r.d = 1.0f;
}

// The interpreter's 16-bit sizes bound the area it can run over.
constexpr int64_t kMaxShaderSide = 32767;

}  // namespace

bool ShaderFilter::applyDirect(Canvas* src, const SRECT&, Canvas* dst, const SRECT& dstRect, const SRECT&,
                               FilterScale, const DirectInputs&, FilterHost&) {
  SRECT a;
  player::rectIntersect(movedRect(dstRect, leftExtension, topExtension), {0, dst->width(), 0, dst->height()},
                        &a);
  if (player::rectIsEmpty(a)) return true;
  if (!isFilterFormat(src) || !isFilterFormat(dst) || !m_program || m_program->code().empty()) return false;
  if (!src->getBits() || !dst->getBits()) return true;
  if (rectWidth(a) > kMaxShaderSide || rectHeight(a) > kMaxShaderSide || src->width() > kMaxShaderSide ||
      src->height() > kMaxShaderSide)
    return true;
  std::array<shaders::ShaderInputDescriptor, SSMIR::kInputs> buffers{};
  buffers[0] = bufferOf(dst, a);
  buffers[1] = bufferOf(src, {0, src->width(), 0, src->height()});
  SSMIR* shader = shaders::createShaderInterpreters(m_program->code(), buffers, false);
  const float x0 = float(int64_t(a.xmin) - leftExtension) + 0.5f;
  const float y0 = float(int64_t(a.ymin) - topExtension) + 0.5f;
  auto& output = shader->record(0);
  output.originX = output.originY = -0.5f;
  auto& input = shader->record(1);
  input.originX = input.originY = 0.5f;
  input.a = input.d = 1.0f;
  const int32_t width = a.xmax - a.xmin, height = a.ymax - a.ymin;
  const int32_t whole = width & ~3, rest = width & 3;
  const auto& operations = shaders::shaderOperationTable();
  if (whole > 0) {
    setCoordinates(output, x0, y0);
    shader->descriptor(0).width = int16_t(whole);
    operations.run(*shader, whole, height, 4);
  }
  if (rest > 0) {
    setCoordinates(output, x0 + float(whole), y0);
    shader->descriptor(0) = bufferOf(dst, {a.xmin + whole, a.xmax, a.ymin, a.ymax});
    operations.run(*shader, rest, height, rest);
  }
  shaders::destroyShaderInterpreters(shader);
  return true;
}

bool ShaderFilter::apply(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                         const SRECT& srcBounds, FilterScale scale, FilterHost& host) {
  const int64_t tw = int64_t(src->width()) + 2, th = int64_t(src->height()) + 2;
  if (!host.isBitmapSizeAllowed(tw, th)) return false;
  std::unique_ptr<Canvas> framed = host.createCanvas(int32_t(tw), int32_t(th), src->formatCode());
  if (!framed) return false;
  const int32_t w = int32_t(tw), h = int32_t(th);
  for (const SRECT& edge :
       {SRECT{0, w, 0, 1}, SRECT{0, 1, 0, h}, SRECT{0, w, h - 1, h}, SRECT{w - 1, w, 0, h}})
    bitmapFillRect(framed.get(), edge, 0);
  copyCanvasRect(src, {0, src->width(), 0, src->height()}, framed.get(), {1, 1}, true);
  CanvasLock framedLock, dstLock;
  if (!framedLock.lock(framed.get(), {0, w, 0, h}) || !dstLock.lock(dst, dstRect)) return false;
  applyDirect(framed.get(), srcRect, dst, dstRect, srcBounds, scale, DirectInputs{}, host);
  return true;
}

}  // namespace render
