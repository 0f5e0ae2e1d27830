// A device-font field drawn offscreen: the part of the field on the device
// and in the pass's clip drawn into the temporary canvas (FieldTempBitmap),
// with its origin at the canvas's 0, 0, and composited as one quad.
#include <algorithm>

#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"
#include "render/raster/RasterContext.h"
#include "textfields/RichEdit.h"

namespace text {

using player::SPOINT;
using player::SRECT;

// The host's default: a canvas in memory.
render::Canvas* RichEditHost::makeTempCanvas(int32_t width, int32_t height) {
  return new render::MemoryCanvas(width, height, render::kFormat32Premultiplied, 4);
}

void RichEdit::releaseTempCanvas() { m_tempBitmap.release(); }

bool RichEdit::drawToTempBitmap(render::RasterContext* context, render::RColor* clipColor) {
  updateDeviceMatrix();
  if (!m_geometry.matrixUsable() || embedFonts() || !context) return false;
  SRECT rect = m_geometry.definedBounds();
  if (m_flags & (kEditBorder | kEditBackground)) {
    player::matrixTransformRect(m_deviceMatrix, SRECT(m_geometry.bounds()), &rect);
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

  render::Canvas* canvas = m_tempBitmap.prepare(width, height, *m_host);
  if (!canvas) return false;

  // The field drawn with the rectangle's origin at the canvas's 0, 0.
  std::fill_n(canvas->getBits(), size_t(canvas->getRowBytes()) * size_t(height), uint8_t(0));
  EDrawContext drawing;
  drawing.canvas = canvas;
  const player::MATRIX saved = m_deviceMatrix;
  m_drawOrigin = SPOINT{rect.xmin, rect.ymin};
  draw(&drawing);
  m_drawOrigin = SPOINT{0, 0};
  applyDeviceMatrix(saved);
  m_tempBitmap.lock(width, height);
  return m_tempBitmap.composite(context, rect, aa, clipColor);
}

}  // namespace text
