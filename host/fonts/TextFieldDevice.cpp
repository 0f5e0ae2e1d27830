// Selection, metrics, measurement and drawing of the host's text-field device.
#include "host/fonts/TextFieldDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include FT_ADVANCES_H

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

}  // namespace host
