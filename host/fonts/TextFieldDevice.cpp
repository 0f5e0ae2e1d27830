// Selection, metrics and measurement of the host's text-field device.
#include "host/fonts/TextFieldDevice.h"

#include <cmath>
#include <cstdlib>

#include FT_ADVANCES_H

#include "text/fields/EmbeddedText.h"

namespace host {

namespace {

constexpr const char* kDefaultFont = "Times New Roman";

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

void ZVECharFormat::applyToDevice(text::EDevice* device, int32_t movieVersion) {
  static_cast<ZVEDevice*>(device)->select(*this, movieVersion);
}

ZVEDevice::~ZVEDevice() { closeFont(); }

void ZVEDevice::closeFont() {
  if (m_font) m_fonts->closeFont(m_font);
  m_font = nullptr;
  m_openName.clear();
}

void ZVEDevice::endDraw() {
  if (leaveDraw()) clearDrawState();
}

void ZVEDevice::select(const text::ECharFormat& format, int32_t) {
  if (&format != &selected) selected.assign(format);
  formatSelected = 1;
  const player::PlumoString& stored = selected.fontNameUtf8.c_str() && selected.fontNameUtf8.length()
                                          ? selected.fontNameUtf8
                                          : selected.fontNameAnsi;
  std::string name = stored.c_str() && stored.length() ? stored.c_str() : kDefaultFont;
  // The format's height in device units: twips through the field's vertical scale.
  double scale = 0.05;
  if (owner) {
    player::MATRIX m = owner->deviceMatrix();
    scale = std::abs(player::matrixGetD(m));
  }
  const int32_t size = int32_t(std::lround(std::abs(double(selected.height)) * scale * 64));
  if (m_font && name == m_openName && size == m_openSize) return;
  if (!m_font || name != m_openName) {
    closeFont();
    m_font = m_fonts->openFont(utf16Of(name));
    if (!m_font && name != kDefaultFont) {
      name = kDefaultFont;
      m_font = m_fonts->openFont(utf16Of(name));
    }
    m_openName = name;
  }
  m_openSize = size;
  if (m_font) FT_Set_Char_Size(m_font->face, 0, FT_F26Dot6(std::max(size, 1)), 72, 72);
}

int32_t ZVEDevice::measureTextPlatform(const text::EChar* chars, int32_t count, int32_t,
                                       int32_t* lineHeight) {
  FT_Face f = face();
  if (!f || count <= 0) return 0;
  FT_Fixed total = 0;  // 16.16
  for (int32_t i = 0; i < count; ++i) {
    FT_Fixed advance = 0;
    const FT_UInt glyph = FT_Get_Char_Index(f, chars[i].code);
    if (FT_Get_Advance(f, glyph, FT_LOAD_NO_HINTING, &advance) == 0) total += advance;
  }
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
