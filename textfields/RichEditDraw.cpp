// The drawing pass over a field: background and border, then the visible
// lines from scrollV down, each cut into runs of one format (tabs apart)
// drawn at their x positions minus scrollH on the line's baseline, with
// password masking, underlines and one bullet per paragraph. No caret or
// selection is painted: an edited field shows the platform's text input.
//
// Invariant: every device pass opened here is closed on every way out
// (MeasurePass), and nothing is drawn below the text rectangle's bottom
// except the first line.
#include <algorithm>
#include <vector>

#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "render/raster/REdge.h"
#include "render/raster/RasterContext.h"
#include "textfields/CSMSettings.h"
#include "textfields/EmbeddedText.h"
#include "textfields/MarigelRenderer.h"
#include "textfields/MeasurePass.h"
#include "textfields/RichEdit.h"

namespace text {

using player::SRECT;
using player::SRGB;

namespace {

constexpr char16_t kBullet = 0x2022, kCodePageBullet = 149;
constexpr int32_t kBulletOffset = 360;  // twips left of the line's x
constexpr char16_t kPasswordChar = u'*';
constexpr int32_t kPixelFit = 1, kSubPixelFit = 2;

// The end of the run that starts at start: a format change, a tab next to
// another character, or (justified, version 8 and above) after a space.
int32_t runEnd(const ELine& line, int32_t start, int32_t end, bool password, bool spacesEnd) {
  const EChar& first = line.chars[size_t(start)];
  const bool tab = first.code == kTab && !password;
  int32_t i = start + 1;
  if (spacesEnd && first.code == kSpace) return i;
  for (; i < end; ++i) {
    const EChar& c = line.chars[size_t(i)];
    if (c.charFormat != first.charFormat) break;
    if (!password && (c.code == kTab) != tab) break;
    if (spacesEnd && c.code == kSpace) break;
  }
  return i;
}

}  // namespace

void RichEdit::drawLine(int32_t line, int32_t baseline, const LineMetrics& metrics) {
  const ELine& l = m_text.line(line);
  int32_t end = l.length;
  for (int32_t i = 0; i < l.length; ++i) {
    if (isLineBreak(l.chars[size_t(i)].code)) {
      end = i;
      break;
    }
  }
  const bool password = m_flags & kEditPassword;
  const EParaFormat* para = paraFormatAt(l.length ? l.chars[0].paraFormat : -1);
  if (!para) para = &m_text.defaultParaFormat();
  const int32_t version = movieVersion();
  const bool spacesEnd = version >= 8 && para->align == kAlignJustify;
  const int32_t right = m_geometry.definedBounds().xmax;
  SMarigelRenderer* glyphs = activeRenderer();
  // Aligned text would move glyphs fitted to whole pixels: fit them finer.
  const bool refit = glyphs && para->align != kAlignLeft && glyphs->gridFitMode() == kPixelFit;
  if (refit) glyphs->setGridFitOverride(kSubPixelFit);
  std::vector<EChar> masked;
  for (int32_t start = 0; start < end;) {
    const int32_t stop = runEnd(l, start, end, password, spacesEnd);
    const EChar& first = l.chars[size_t(start)];
    if (first.code == kTab && !password) {
      start = stop;
      continue;
    }
    const int32_t x0 = int32_t(charIndexToX(line, start, nullptr, false));
    const int32_t x1 = int32_t(charIndexToX(line, stop, nullptr, false));
    const ECharFormat* format = selectFormat(first.charFormat);
    const EChar* chars = l.chars.get() + start;
    if (password) {
      masked.assign(chars, chars + (stop - start));
      for (EChar& c : masked) c.code = kPasswordChar;
      chars = masked.data();
    }
    drawText(m_device.get(), x0 - m_scroll.offsetX(), baseline, chars, stop - start, format->color, glyphs,
             nullptr);
    if (format->flags & kFormatUnderline) {
      const int32_t y = baseline + metrics.descent / 2;
      const int32_t from = x0 - m_scroll.offsetX(), to = std::min(x1, right) - m_scroll.offsetX();
      if (m_device->mode == kDeviceFonts) {
        m_device->drawLine(from, y, to, y, format->color);
      } else {
        m_device->fillRect(from, y, to, y + 20, format->color);  // one pixel of twips
      }
    }
    start = stop;
  }
  const bool paragraphStart = line == 0 || m_text.line(line - 1).endsWithBreak();
  if (para->bullet && paragraphStart) {
    const uint16_t charFormat = l.length ? l.chars[0].charFormat : uint16_t(0xFFFF);
    const ECharFormat* format = selectFormat(charFormat);
    const EChar bullet{version >= 6 ? kBullet : kCodePageBullet, charFormat, 0};
    const SRGB black = SRGB::fromWord(0xFF000000u);
    const int32_t x = int32_t(charIndexToX(line, 0, nullptr, false)) - m_scroll.offsetX() -
                      scaleToDevice(kBulletOffset, false);
    drawText(m_device.get(), x, baseline, &bullet, 1, version >= 8 ? format->color : black, glyphs, nullptr);
  }
  if (refit) glyphs->setGridFitOverride(-1);
}

void RichEdit::draw(const EDrawContext* context, bool /*inverted*/, const SRECT* clip,
                    const SRECT* deviceRect) {
  MeasurePass pass(m_device.get(), context);
  updateDeviceMatrix();
  // Each drawing of the focused field keeps the native editor over it.
  updateNativeTextFrame();
  // Drawn offscreen: the temporary canvas's origin is the device point.
  if (m_drawOrigin.x || m_drawOrigin.y) {
    player::MATRIX moved = m_deviceMatrix;
    moved.tx = player::wrapSub(moved.tx, m_drawOrigin.x);
    moved.ty = player::wrapSub(moved.ty, m_drawOrigin.y);
    applyDeviceMatrix(moved);
  }
  const bool embedded = embedFonts();
  if (!embedded && !m_geometry.matrixUsable()) return;
  if (clip) m_device->setClip(clip);
  const bool border = m_flags & kEditBorder, background = m_flags & kEditBackground;
  if ((border || background) && !player::rectIsEmpty(m_geometry.bounds())) {
    SRECT box = m_geometry.bounds();
    if (!embedded) {
      if (deviceRect) {
        box = *deviceRect;
      } else {
        player::matrixTransformRect(m_deviceMatrix, SRECT(m_geometry.bounds()), &box);
      }
    }
    m_device->drawBox(box.xmin, box.ymin, box.xmax, box.ymax, m_borderColor, m_backgroundColor, border,
                      background);
  }
  if ((m_flags & kEditDrawingSuppressed) || m_text.empty() || player::rectIsEmpty(m_geometry.definedBounds()))
    return;
  // The glyphs paint above the box; a mask's glyphs stay outlines.
  SMarigelRenderer* glyphs = activeRenderer();
  if (glyphs && isMask()) glyphs = nullptr;
  if (glyphs) glyphs->beginText(m_drawLayers, nullptr);
  marigel::FinishOnExit finishing{glyphs};
  // Centred or right-aligned auto-size moves the text by part pixels.
  const bool refit = glyphs &&
                     (m_geometry.autoSize() == kAutoSizeCenter || m_geometry.autoSize() == kAutoSizeRight) &&
                     glyphs->gridFitMode() == kPixelFit;
  if (refit) glyphs->setGridFitOverride(kSubPixelFit);
  // The text stays inside its rectangle.
  if (!embedded || maxScrollH() > 0) {
    SRECT textClip = m_geometry.definedBounds();
    if (clip) player::rectIntersect(*clip, SRECT(textClip), &textClip);
    m_device->setClip(&textClip);
  }
  m_scroll.setTopLine(std::clamp(m_scroll.topLine(), 0, maxTopLine()));
  const bool clipped = !player::rectIsEmpty(m_geometry.clipBounds());
  bool drawnOne = false;
  int32_t y = m_geometry.definedBounds().ymin;
  for (int32_t i = m_scroll.topLine(); i < lineCount(); ++i) {
    const LineMetrics m = computeLineMetrics(i);
    const int32_t baseline = y + m.ascent;
    if (clipped && y > m_geometry.clipBounds().ymax) break;
    if (drawnOne && baseline > m_geometry.definedBounds().ymax) break;
    if (!clipped || y + m.height >= m_geometry.clipBounds().ymin) {
      drawLine(i, baseline, m);
      drawnOne = true;
    }
    y += m.height;
    if (y > m_geometry.definedBounds().ymax) break;
  }
  if (refit) glyphs->setGridFitOverride(-1);
}

void RichEdit::releaseEmbeddedLists() { m_embedded.releaseLists(rasterPlayer()); }

SMarigelRenderer* RichEdit::activeRenderer() const { return m_embedded.activeRenderer(); }

void RichEdit::updateGlyphRenderer(Marigel* glyphs) {
  m_embedded.dropRenderer();
  player::SObject* object = m_displayObject;
  if (!glyphs || !object || !embedFonts() || movieVersion() < 8) return;
  if (effectiveAntiAliasType(*ensureCSMSettings(object)) != 1) return;
  constexpr uint32_t kCachingBits = player::SURFACE_CACHE_AS_BITMAP | player::SURFACE_FILTERS;
  for (player::SObject* node = object; node; node = node->parent()) {
    const coreplayer::Surface* surface = node->props().surface;
    if (surface && (surface->m_state.flags & kCachingBits)) return;
  }
  if (!marigel::rendererMatrixUsable(m_deviceMatrix)) return;
  auto made = std::make_unique<SMarigelRenderer>(glyphs, object, this, m_deviceMatrix, m_deviceMatrix,
                                                 object->movieVersion());
  if (m_layoutCache.maxGlyphHeight() < 0) {
    double tallest = 0;
    for (int32_t i = std::max(m_scroll.topLine(), 0); i < lineCount(); ++i)
      tallest = std::max(tallest, computeLineMetrics(i).height * made->scale());
    m_layoutCache.setMaxGlyphHeight(int32_t(std::min(tallest, double(INT32_MAX))));
  }
  if (m_layoutCache.maxGlyphHeight() > marigel::kLargestRenderedGlyph) return;
  m_embedded.setRenderer(std::move(made));
}

void RichEdit::releaseDrawingCaches() {
  releaseTempCanvas();
  m_tempBitmap.releaseFill();
  releaseEmbeddedLists();
}

void RichEdit::buildEmbeddedLists(render::RasterContext* context,
                                  const player::ColorTransform& colorTransform, bool hasLayers,
                                  Marigel* glyphs, const EDrawContext* drawing) {
  // The lists hold device positions and transformed colours: the ones of
  // the last frame are stale once the matrix, the transform or the text moved.
  releaseEmbeddedLists();
  m_colorTransform = colorTransform;
  m_drawRasterContext = context;
  m_drawLayers = hasLayers;
  // The renderer draws through the matrix of this pass (a moved ancestor
  // changes it without telling the field).
  updateDeviceMatrix();
  updateGlyphRenderer(glyphs);
  draw(drawing);
  m_drawRasterContext = nullptr;
}

bool RichEdit::takeOutlineLists(const player::ColorTransform& colorTransform, render::REdge** edges,
                                render::RColor** fills) {
  *edges = nullptr;
  *fills = nullptr;
  if (!m_displayObject) return false;
  // No glyph renderer: a mask clips with the glyphs' own outlines.
  render::RasterContext* context = m_displayObject->rasterContext();
  EDrawContext outlines;
  outlines.outlineFactor = context ? std::max(context->m_antialiasFactor, 1) : 1;
  buildEmbeddedLists(context, colorTransform, false, nullptr, embedFonts() ? nullptr : &outlines);
  if (!m_embedded.edges()) return false;
  m_embedded.takeLists(edges, fills);
  return true;
}

bool RichEdit::addEmbeddedShape(render::RasterContext* context, render::RColor* clipColor,
                                const player::ColorTransform& colorTransform, render::LayerRecord* layers,
                                Marigel* glyphs) {
  if (!embedFonts() || !context) return false;
  buildEmbeddedLists(context, colorTransform, layers != nullptr, glyphs);
  if (!m_embedded.edges()) return false;
  context->addShape(m_embedded.edges(), m_embedded.fills(), clipColor, layers);
  return true;
}

}  // namespace text
