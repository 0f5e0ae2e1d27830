// Selection, metrics, measurement and drawing of the host's text-field device.
#include "host/fonts/TextFieldDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include "host/fonts/CoverageBlend.h"
#include "text/engine/devicefonts/DeviceFontSource.h"
#include "player/util/TextHelpers.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"
#include "textfields/EmbeddedText.h"

namespace host {

namespace {

constexpr const char* kDefaultFont = "Times New Roman";
// The bytes of one family name in a list that are used.
constexpr size_t kFamilyNameLimit = 255;

// The generic font names and their families, in the order they are compared.
struct GenericFontName {
  const char* name;
  const char* family;
};
constexpr GenericFontName kGenericFontNames[] = {
    {"_sans", "Helvetica"},
    {"_serif", "Times New Roman"},
    {"_typewriter", "Courier New"},
    {"\x5F\x83\x53\x83\x56\x83\x62\x83\x4E", "Hiragino Kaku Gothic ProN"},  // "_ゴシック", Shift-JIS
    {"\x5F\x93\x99\x95\x9D", "Hiragino Kaku Gothic ProN"},                  // "_等幅", Shift-JIS
    {"\x5F\x96\xBE\x92\xA9", "Heiti J"},                                    // "_明朝", Shift-JIS
    {"_\u30B4\u30B7\u30C3\u30AF", "Hiragino Kaku Gothic ProN"},             // "_ゴシック"
    {"_\u7B49\u5E45", "Hiragino Kaku Gothic ProN"},                         // "_等幅"
    {"\u660E\u671D", "Heiti J"},                                            // "明朝", no underscore
};

constexpr int32_t kArgbFormat = 8;
constexpr size_t kGlyphCacheLimit = 2048;

std::u16string utf16Of(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t code = c;
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) code = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra && i + k < utf8.size(); ++k) code = code << 6 | (utf8[i + k] & 0x3F);
    i += extra + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(char16_t(0xD800 + (code >> 10)));
      out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(char16_t(code));
    }
  }
  return out;
}

}  // namespace

const char* mapGenericFontName(const char* name) {
  for (const GenericFontName& generic : kGenericFontNames)
    if (player::equalsIgnoreCase(name, generic.name)) return generic.family;
  return name;
}

void ZVECharFormat::applyToDevice(text::EDevice* device, int32_t movieVersion) {
  static_cast<ZVEDevice*>(device)->select(*this, movieVersion);
}

ZVEDevice::~ZVEDevice() { closeFont(); }

void ZVEDevice::closeFont() {
  if (m_font) m_fonts->closeFont(m_font);
  m_font = nullptr;
  m_resolved = false;
  m_requestedName.clear();
  m_requestedStyle = 0;
  clearGlyphs();
}

void ZVEDevice::endDraw() {
  if (leaveDraw()) clearDrawState();
}

cts::DevicePlatformFont* ZVEDevice::resolveFont(const std::string& name) {
  std::string_view list = mapGenericFontName(name.c_str());
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view item = list.substr(0, std::min({comma, list.size(), kFamilyNameLimit}));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (item.empty()) continue;
    if (cts::DevicePlatformFont* font = openFamily(utf16Of(std::string(item)))) return font;
  }
  return openFamily(utf16Of(kDefaultFont));
}

cts::DevicePlatformFont* ZVEDevice::openFamily(std::u16string_view family) {
  if (cts::DevicePlatformFont* font = openThroughServices(family)) return font;
  return m_fonts->openFont(family);
}

cts::DevicePlatformFont* ZVEDevice::openThroughServices(std::u16string_view family) {
  if (m_textServices == nullptr || m_raiser == nullptr) return nullptr;
  // Only tried: a thread that already holds the lock may be laying out.
  cts::CoreLockScope scope(m_textServices->lock(), true);
  if (!scope.acquired()) return nullptr;
  cts::CoreServices* services = cts::CoreServices::get(*m_textServices, *m_raiser);
  if (services == nullptr) return nullptr;
  cts::Status status = 0;
  const cts::FontName name{family.data(), uint32_t(family.size()), false, false};
  cts::ZVS_FCM_Font_* font = cts::getDeviceFont(status, services->fontCache, name);
  const cts::DevicePlatformFont* cached = font ? cts::deviceSourcePlatformFont(font->source) : nullptr;
  return cached ? m_fonts->openCopy(*cached) : nullptr;
}

void ZVEDevice::select(const text::ECharFormat& format, int32_t) {
  if (&format != &selected) selected.assign(format);
  formatSelected = 1;
  const player::PlumoString& stored = selected.fontNameUtf8.c_str() && selected.fontNameUtf8.length()
                                          ? selected.fontNameUtf8
                                          : selected.fontNameAnsi;
  const std::string name = stored.c_str() ? stored.c_str() : "";
  const uint32_t style = selected.flags & (text::kFormatBold | text::kFormatItalic);
  // The format's height in device units: twips through the field's vertical scale.
  double scale = 0.05;
  if (owner) {
    player::MATRIX m = owner->deviceMatrix();
    scale = std::abs(player::matrixGetD(m));
  }
  const int32_t size = int32_t(std::lround(std::abs(double(selected.height)) * scale * 64));
  if (!m_resolved || name != m_requestedName || style != m_requestedStyle) {
    closeFont();
    m_font = resolveFont(name);
    m_resolved = true;
    m_requestedName = name;
    m_requestedStyle = style;
  } else if (size == m_openSize) {
    return;
  }
  if (size != m_openSize) clearGlyphs();
  m_openSize = size;
  if (m_font) FT_Set_Char_Size(m_font->face, 0, FT_F26Dot6(std::max(size, 1)), 72, 72);
}

void ZVEDevice::clearGlyphs() {
  m_glyphs.clear();
  m_latinAdvances.fill(kNoAdvance);
}

FT_Fixed ZVEDevice::advanceOf(FT_Face f, char16_t code) {
  if (code < m_latinAdvances.size() && m_latinAdvances[code] != kNoAdvance) return m_latinAdvances[code];
  FT_Fixed advance = 0;
  if (FT_Get_Advance(f, FT_Get_Char_Index(f, code), FT_LOAD_NO_HINTING, &advance) != 0) advance = 0;
  if (code < m_latinAdvances.size()) m_latinAdvances[code] = advance;
  return advance;
}

int32_t ZVEDevice::measureTextPlatform(const text::EChar* chars, int32_t count, int32_t,
                                       int32_t* lineHeight) {
  FT_Face f = face();
  if (!f || count <= 0) return 0;
  FT_Fixed total = 0;  // 16.16
  for (int32_t i = 0; i < count; ++i) total += advanceOf(f, chars[i].code);
  if (lineHeight) *lineHeight = int32_t((f->size->metrics.height + 32) >> 6);
  return int32_t((total + 0x8000) >> 16);
}

void ZVEDevice::platformFontMetrics(int32_t* ascent, int32_t* descent, int32_t* typicalWidth) {
  FT_Face f = face();
  if (!f) {
    *ascent = *descent = *typicalWidth = 0;
    return;
  }
  *ascent = int32_t((f->size->metrics.ascender + 32) >> 6);
  *descent = int32_t((-f->size->metrics.descender + 32) >> 6);
  const text::EChar x{u'x', 0, 0};
  *typicalWidth = measureTextPlatform(&x, 1, 0, nullptr);
}

void ZVEDevice::computeFontMetrics(int32_t movieVersion) {
  text::computeFormatMetrics(&selected, this, movieVersion);
}

const player::CharacterDefinition* ZVEDevice::findFont(int32_t* codeTableOffset) {
  return text::findEmbeddedFont(this, &selected, codeTableOffset);
}

std::unique_ptr<uint16_t[]> ZVEDevice::glyphIndexes(const text::EChar* chars, int32_t count) {
  return text::glyphIndexesFor(this, &selected, chars, count);
}

const player::HashTable* ZVEDevice::kerningTable() { return text::kerningTableOf(this, &selected); }

}  // namespace host

namespace host {

player::SRGB ZVEDevice::paintColour(player::SRGB colour) const {
  player::SRGB v = colour;
  if (owner) {
    if (const player::ColorTransform* transform = owner->colorTransform())
      player::colorTransformApply(&v, *transform, colour);
  }
  return v;
}

void ZVEDevice::blend(int32_t x, int32_t y, player::SRGB colour, uint32_t coverage) {
  if (!canvas || canvas->formatCode() != kArgbFormat || coverage == 0) return;
  if (x < 0 || y < 0 || x >= canvas->width() || y >= canvas->height()) return;
  if (x < clipRect.xmin || x >= clipRect.xmax || y < clipRect.ymin || y >= clipRect.ymax) return;
  auto* row = reinterpret_cast<uint32_t*>(canvas->getBits() + size_t(y) * size_t(canvas->getRowBytes()));
  row[x] = coverageOver(row[x], colour, coverage);
}

void ZVEDevice::fillRectPlatform(int32_t x1, int32_t y1, int32_t x2, int32_t y2, player::SRGB colour) {
  if (!canvas || canvas->formatCode() != kArgbFormat) return;
  const player::SRGB c = paintColour(colour);
  const int32_t left = std::max({std::min(x1, x2), clipRect.xmin, 0});
  const int32_t right = std::min({std::max(x1, x2), clipRect.xmax - 1, canvas->width() - 1});
  const int32_t top = std::max({std::min(y1, y2), clipRect.ymin, 0});
  const int32_t bottom = std::min({std::max(y1, y2), clipRect.ymax - 1, canvas->height() - 1});
  for (int32_t y = top; y <= bottom; ++y) {
    if (c.alpha == 255) {
      auto* row = reinterpret_cast<uint32_t*>(canvas->getBits() + size_t(y) * size_t(canvas->getRowBytes()));
      if (right >= left) render::fillWords(row + left, right - left + 1, c.word());
      continue;
    }
    for (int32_t x = left; x <= right; ++x) blend(x, y, c, 255);
  }
}

const ZVEDevice::GlyphImage& ZVEDevice::glyphImage(FT_Face f, char16_t code) {
  auto found = m_glyphs.find(code);
  if (found != m_glyphs.end()) return found->second;
  if (m_glyphs.size() >= kGlyphCacheLimit) m_glyphs.clear();
  GlyphImage& image = m_glyphs[code];
  const FT_UInt glyph = FT_Get_Char_Index(f, code);
  image.advance = advanceOf(f, code);
  if (FT_Load_Glyph(f, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return image;
  const FT_Bitmap& bitmap = f->glyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return image;
  image.left = f->glyph->bitmap_left;
  image.top = f->glyph->bitmap_top;
  image.width = int32_t(bitmap.width);
  image.rows = int32_t(bitmap.rows);
  image.coverage.resize(size_t(image.width) * size_t(image.rows));
  for (int32_t row = 0; row < image.rows; ++row)
    std::copy_n(bitmap.buffer + ptrdiff_t(row) * bitmap.pitch, image.width,
                image.coverage.begin() + ptrdiff_t(row) * image.width);
  return image;
}

void ZVEDevice::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, player::SRGB colour) {
  // The field draws only straight lines across or down (borders, underlines).
  if (outlinePass()) {
    if (x1 == x2 || y1 == y2) addOutlinePixels(x1, y1, x2, y2, colour);
    return;
  }
  if (!canvas) return;
  if (x1 == x2 || y1 == y2) return fillRectPlatform(x1, y1, x2, y2, colour);
  // A slanted line, one pixel a step along its longer axis.
  const player::SRGB c = paintColour(colour);
  const int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int64_t error = int64_t(dx) + dy;
  for (int32_t x = x1, y = y1;;) {
    blend(x, y, c, 255);
    if (x == x2 && y == y2) break;
    const int64_t twice = 2 * error;
    if (twice >= dy) error += dy, x += sx;
    if (twice <= dx) error += dx, y += sy;
  }
}

void ZVEDevice::drawTextPlatform(int32_t x, int32_t y, const text::EChar* chars, int32_t count,
                                 player::SRGB colour, int32_t) {
  if (outlinePass()) return addTextOutlines(x, y, chars, count, colour);
  FT_Face f = face();
  if (!f || !canvas || count <= 0) return;
  const player::SRGB c = paintColour(colour);
  if (canvas->formatCode() != kArgbFormat) return;
  // The clip in the canvas, as [x0, x1) and [y0, y1).
  const int32_t x0 = std::max(clipRect.xmin, 0), x1 = std::min(clipRect.xmax, canvas->width());
  const int32_t y0 = std::max(clipRect.ymin, 0), y1 = std::min(clipRect.ymax, canvas->height());
  FT_Fixed pen = 0;  // 16.16 from x
  for (int32_t i = 0; i < count; ++i) {
    const GlyphImage& image = glyphImage(f, chars[i].code);
    const int32_t left = x + int32_t((pen + 0x8000) >> 16) + image.left, top = y - image.top;
    pen += image.advance;
    const int32_t from = std::max(left, x0), to = std::min(left + image.width, x1);
    for (int32_t py = std::max(top, y0); py < std::min(top + image.rows, y1); ++py) {
      const uint8_t* coverage = image.coverage.data() + ptrdiff_t(py - top) * image.width;
      auto* row = reinterpret_cast<uint32_t*>(canvas->getBits() + size_t(py) * size_t(canvas->getRowBytes()));
      if (to > from) blendCoverageRow(row + from, coverage + (from - left), to - from, c);
    }
  }
}

namespace {

// A glyph's outline from FreeType (26.6 pixels from its origin, y up) as
// edges at its origin on the device (26.6 pixels, y down), in sub-pixels.
struct OutlineEdges {
  render::EdgeBuilder* builder;
  int64_t originX, originY;
  int32_t factor;
  player::SPOINT last{0, 0};

  player::SPOINT map(const FT_Vector& v) const {
    return {int32_t(((originX + v.x) * factor + 32) >> 6), int32_t(((originY - v.y) * factor + 32) >> 6)};
  }
  void add(const player::SPOINT& control, const player::SPOINT& to) {
    player::QuadCurve curve;
    player::curveSet(&curve, last, control, to);
    render::buildCurveEdges(builder, curve);
    last = to;
  }
};

OutlineEdges& edgesOf(void* user) { return *static_cast<OutlineEdges*>(user); }

int outlineMoveTo(const FT_Vector* to, void* user) {
  edgesOf(user).last = edgesOf(user).map(*to);
  return 0;
}

int outlineLineTo(const FT_Vector* to, void* user) {
  OutlineEdges& e = edgesOf(user);
  const player::SPOINT p = e.map(*to);
  player::QuadCurve line;
  player::curveSetLine(&line, e.last, p);
  render::buildCurveEdges(e.builder, line);
  e.last = p;
  return 0;
}

int outlineConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  OutlineEdges& e = edgesOf(user);
  e.add(e.map(*control), e.map(*to));
  return 0;
}

// A cubic (of fonts with PostScript outlines) as quadratics, one for each
// of n equal parameter steps, each with the control point
// (3 (q1 + q2) - (q0 + q3)) / 4 of its piece q0..q3. A piece's distance
// from that quadratic is at most sqrt(3) / 36 of the cubic's third
// difference times the step cubed, so n keeps it within half a sub-pixel.
int outlineCubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  OutlineEdges& e = edgesOf(user);
  struct Point {
    double x, y;
  };
  const auto point = [](const player::SPOINT& p) { return Point{double(p.x), double(p.y)}; };
  const Point p0 = point(e.last), p1 = point(e.map(*c1)), p2 = point(e.map(*c2)), p3 = point(e.map(*to));
  const auto at = [&](double t, auto coordinate) {
    const double u = 1 - t;
    return u * u * u * coordinate(p0) + 3 * u * u * t * coordinate(p1) + 3 * u * t * t * coordinate(p2) +
           t * t * t * coordinate(p3);
  };
  const auto slope = [&](double t, auto coordinate) {
    const double u = 1 - t;
    return 3 * (u * u * (coordinate(p1) - coordinate(p0)) + 2 * u * t * (coordinate(p2) - coordinate(p1)) +
                t * t * (coordinate(p3) - coordinate(p2)));
  };
  const auto xOf = [](const Point& p) { return p.x; };
  const auto yOf = [](const Point& p) { return p.y; };
  const double third = std::hypot(p3.x - 3 * p2.x + 3 * p1.x - p0.x, p3.y - 3 * p2.y + 3 * p1.y - p0.y);
  const int32_t steps = std::clamp(int32_t(std::ceil(std::cbrt(third * std::sqrt(3.0) / 36 / 0.5))), 1, 16);
  const auto rounded = [](double x, double y) {
    return player::SPOINT{int32_t(std::lround(x)), int32_t(std::lround(y))};
  };
  for (int32_t i = 0; i < steps; ++i) {
    const double t0 = double(i) / steps, t1 = double(i + 1) / steps, h = t1 - t0;
    const Point q0{at(t0, xOf), at(t0, yOf)}, q3{at(t1, xOf), at(t1, yOf)};
    const Point q1{q0.x + slope(t0, xOf) * h / 3, q0.y + slope(t0, yOf) * h / 3};
    const Point q2{q3.x - slope(t1, xOf) * h / 3, q3.y - slope(t1, yOf) * h / 3};
    const player::SPOINT end = i + 1 == steps ? e.map(*to) : rounded(q3.x, q3.y);
    e.add(rounded((3 * (q1.x + q2.x) - (q0.x + q3.x)) / 4, (3 * (q1.y + q2.y) - (q0.y + q3.y)) / 4), end);
  }
  return 0;
}

constexpr FT_Outline_Funcs kOutlineEdges = {
    outlineMoveTo, outlineLineTo, outlineConicTo, outlineCubicTo, 0, 0};

}  // namespace

void ZVEDevice::addTextOutlines(int32_t x, int32_t y, const text::EChar* chars, int32_t count,
                                player::SRGB colour) {
  FT_Face f = face();
  render::EdgeBuilder builder;
  if (!f || count <= 0 || !beginOutline(colour, &builder)) return;
  FT_Fixed pen = 0;  // 16.16 from x
  for (int32_t i = 0; i < count; ++i) {
    const char16_t code = chars[i].code;
    // The painted run's pen: x plus the rounded sum of the advances before.
    const int64_t originX = x + int32_t((pen + 0x8000) >> 16);
    pen += advanceOf(f, code);
    if (FT_Load_Glyph(f, FT_Get_Char_Index(f, code), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
    if (f->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    FT_Outline* outline = &f->glyph->outline;
    FT_BBox box;
    FT_Outline_Get_CBox(outline, &box);
    const player::SRECT extent{int32_t(originX + (box.xMin >> 6)), int32_t(originX + ((box.xMax + 63) >> 6)),
                               int32_t(y - ((box.yMax + 63) >> 6)), int32_t(y - (box.yMin >> 6))};
    if (!player::rectsOverlap(extent, clipRect)) continue;
    OutlineEdges edges{&builder, originX * 64, int64_t(y) * 64, outlineFactor};
    FT_Outline_Decompose(outline, &kOutlineEdges, &edges);
  }
}

}  // namespace host
