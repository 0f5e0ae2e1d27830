// The font and text tag encoders.
#include "tools/moviewriter/FontTags.h"

#include <algorithm>

#include "base/Check.h"
#include "tools/moviewriter/Records.h"

namespace moviewriter {

namespace {

// Builds font and text tag bodies in a BitWriter and wraps each with its code in a Tag. Glyph
// outlines go into a second writer first, because the offset table ahead of them needs their
// sizes. Optional parts are announced by flags worked out from the same conditions that later
// write them, so a flag and its field must change together. Code, offset and text bit widths are
// settled before the first byte that depends on them.
constexpr uint16_t kDefineFont = 10, kDefineText = 11, kDefineFontInfo = 13, kDefineText2 = 33,
                   kDefineEditText = 37, kDefineFont2 = 48, kDefineFontInfo2 = 62, kDefineFontAlignZones = 73,
                   kDefineFont3 = 75, kDefineFont4 = 91;

// One glyph code above 0xFF widens the whole table, since a single flag covers every glyph.
bool needsWideCodes(const FontDef& font) {
  return font.wideCodes ||
         std::any_of(font.glyphs.begin(), font.glyphs.end(), [](const GlyphDef& g) { return g.code > 0xFF; });
}

void writeCode(BitWriter& out, uint16_t code, bool wide) {
  if (wide) {
    out.u16(code);
  } else {
    out.u8(uint8_t(code));
  }
}

// The name as DefineFont2 and DefineFontInfo store it: a length byte and the bytes.
void writeFontName(BitWriter& out, std::string_view name) {
  out.u8(uint8_t(name.size()));
  out.bytes({reinterpret_cast<const uint8_t*>(name.data()), name.size()});
}

}  // namespace

Tag defineFont(uint16_t id, std::span<const ShapeDef> glyphs) {
  BitWriter shapes;
  std::vector<uint32_t> offsets;
  for (const ShapeDef& glyph : glyphs) {
    // Offsets count from the start of the offset table, which takes two bytes a glyph. With two
    // glyphs, the first 10 bytes long, they are 4 and 14.
    offsets.push_back(uint32_t(glyphs.size() * 2 + shapes.size()));
    glyph.writeGlyph(shapes);
  }
  BitWriter out;
  out.u16(id);
  for (uint32_t offset : offsets) out.u16(uint16_t(offset));
  out.bytes(shapes.data());
  return Tag(kDefineFont, out.take());
}

Tag defineFont2(uint16_t id, const FontDef& font, int version) {
  const bool wideCodes = needsWideCodes(font);
  BitWriter shapes;
  std::vector<uint32_t> shapeStarts;
  for (const GlyphDef& glyph : font.glyphs) {
    shapeStarts.push_back(uint32_t(shapes.size()));
    glyph.outline.writeGlyph(shapes);
  }
  const size_t count = font.glyphs.size();
  // Tested on the largest offset, that of the code table, as it would be with two-byte entries. 3
  // glyphs and 100 shape bytes give 8 + 100 = 108, so two bytes do unless the font asks for four;
  // the table then takes 16 bytes and that offset becomes 116.
  const bool wideOffsets = font.wideOffsets || (count + 1) * 2 + shapes.size() > 0xFFFF;
  const uint32_t tableSize = uint32_t((count + 1) * (wideOffsets ? 4 : 2));
  BitWriter out;
  out.u16(id);
  out.u8(uint8_t((font.layout ? 0x80 : 0) | (font.shiftJis ? 0x40 : 0) | (font.smallText ? 0x20 : 0) |
                 (font.ansi ? 0x10 : 0) | (wideOffsets ? 0x08 : 0) | (wideCodes ? 0x04 : 0) |
                 (font.italic ? 0x02 : 0) | (font.bold ? 0x01 : 0)));
  out.u8(font.language);
  writeFontName(out, font.name);
  out.u16(uint16_t(count));
  const auto writeOffset = [&](uint32_t offset) {
    if (wideOffsets) {
      out.u32(offset);
    } else {
      out.u16(uint16_t(offset));
    }
  };
  for (uint32_t start : shapeStarts) writeOffset(tableSize + start);
  writeOffset(tableSize + uint32_t(shapes.size()));  // the code table
  out.bytes(shapes.data());
  for (const GlyphDef& glyph : font.glyphs) writeCode(out, glyph.code, wideCodes);
  if (font.layout) {
    out.u16(uint16_t(font.ascent));
    out.u16(uint16_t(font.descent));
    out.u16(uint16_t(font.leading));
    for (const GlyphDef& glyph : font.glyphs) out.u16(uint16_t(glyph.advance));
    for (const GlyphDef& glyph : font.glyphs) writeRect(out, glyph.bounds);
    out.u16(uint16_t(font.kerning.size()));
    for (const KerningPair& pair : font.kerning) {
      writeCode(out, pair.code1, wideCodes);
      writeCode(out, pair.code2, wideCodes);
      out.u16(uint16_t(pair.adjustment));
    }
  }
  return Tag(version == 3 ? kDefineFont3 : kDefineFont2, out.take());
}

Tag defineFontInfo(uint16_t id, const FontDef& font, int version) {
  const bool wideCodes = needsWideCodes(font) || version == 2;
  BitWriter out;
  out.u16(id);
  writeFontName(out, font.name);
  // The bits sit elsewhere than in defineFont2(): bold is 0x02 here and 0x01 there.
  out.u8(uint8_t((font.smallText ? 0x20 : 0) | (font.shiftJis ? 0x10 : 0) | (font.ansi ? 0x08 : 0) |
                 (font.italic ? 0x04 : 0) | (font.bold ? 0x02 : 0) | (wideCodes ? 0x01 : 0)));
  if (version == 2) out.u8(font.language);
  for (const GlyphDef& glyph : font.glyphs) writeCode(out, glyph.code, wideCodes);
  return Tag(version == 2 ? kDefineFontInfo2 : kDefineFontInfo, out.take());
}

Tag defineFontAlignZones(uint16_t id, uint8_t csmTableHint, std::span<const GlyphZones> glyphs) {
  BitWriter out;
  out.u16(id);
  out.u8(uint8_t(csmTableHint << 6));
  for (const GlyphZones& glyph : glyphs) {
    out.u8(uint8_t(glyph.entries.size()));
    for (uint32_t entry : glyph.entries) out.u32(entry);
    out.u8(glyph.mask);
  }
  return Tag(kDefineFontAlignZones, out.take());
}

Tag defineFont4(uint16_t id, uint8_t flags, std::string_view name, std::span<const uint8_t> fontData) {
  BitWriter out;
  out.u16(id);
  out.u8(flags);
  // Zero-terminated, unlike the names from writeFontName(), so this one must not contain a zero
  // byte.
  out.string(name);
  out.bytes(fontData);
  return Tag(kDefineFont4, out.take());
}

// A text record: the flags byte (the style-record bit, three reserved bits,
// font, colour, y and x), the font id, colour, x, y and height as present,
// the glyph count and the glyph entries, ending byte-aligned.
Tag defineText(uint16_t id, const TextDef& text, int version) {
  int glyphBits = 0, advanceBits = 0;
  for (const TextRecord& r : text.records) {
    for (const GlyphEntry& g : r.glyphs) {
      // One width serves the whole tag, so the widest entry of any record decides. Indices 3 and 9
      // need 4 bits; advances 200 and -5 need 9.
      glyphBits = std::max(glyphBits, BitWriter::unsignedBits(g.index));
      advanceBits = std::max(advanceBits, BitWriter::signedBits(g.advance));
    }
  }
  // A width given in the TextDef replaces the computed one; if it is too narrow for an entry, the
  // checks in ub() and sb() fail.
  glyphBits = text.glyphBits.value_or(uint8_t(glyphBits));
  advanceBits = text.advanceBits.value_or(uint8_t(advanceBits));
  BitWriter out;
  out.u16(id);
  writeRect(out, text.bounds);
  writeMatrix(out, text.matrix);
  out.u8(uint8_t(glyphBits));
  out.u8(uint8_t(advanceBits));
  // ub() takes at most 32 bits, so with a larger width the header still states it but the records
  // are left out.
  if (glyphBits <= 32 && advanceBits <= 32) {
    for (const TextRecord& r : text.records) {
      PLUMO_CHECK(!r.glyphs.empty() && r.glyphs.size() <= 0xFF);
      // This set bit keeps the flags byte from being zero, the value that ends the list. Font and
      // colour alone give 0x8C.
      out.ub(1, 1);
      out.ub(0, 3);
      out.ub(r.fontId.has_value(), 1);
      out.ub(r.color.has_value(), 1);
      out.ub(r.y.has_value(), 1);
      out.ub(r.x.has_value(), 1);
      if (r.fontId) out.u16(*r.fontId);
      if (r.color) {
        if (version == 2) {
          writeRgba(out, *r.color);
        } else {
          writeRgb(out, *r.color);
        }
      }
      // x is stored before y, though the y flag comes first; the height follows both and depends
      // on the font flag.
      if (r.x) out.u16(uint16_t(*r.x));
      if (r.y) out.u16(uint16_t(*r.y));
      if (r.fontId) out.u16(r.height);
      out.u8(uint8_t(r.glyphs.size()));
      for (const GlyphEntry& g : r.glyphs) {
        out.ub(g.index, glyphBits);
        out.sb(g.advance, advanceBits);
      }
      // The next record opens with ub(), which does not align, so without this its flags could
      // start inside the last glyph byte.
      out.align();
    }
  }
  out.u8(0);  // the end of the text records
  return Tag(version == 2 ? kDefineText2 : kDefineText, out.take());
}

Tag defineText(uint16_t id, const Rect& bounds, const Matrix& matrix, int version) {
  return defineText(id, TextDef{bounds, matrix, {}, {}, {}}, version);
}

Tag defineEditText(uint16_t id, const EditTextDef& field) {
  BitWriter out;
  out.u16(id);
  writeRect(out, field.bounds);
  // The flag word low byte first: font, max length, colour, then the
  // layout block, as the fields follow.
  uint16_t flags = field.flags & ~uint16_t(0x01 | 0x02 | 0x04 | 0x80 | 0x100 | 0x2000);
  // Flags tied to a field were cleared above and are set from the fields alone, so a caller's 0x80
  // with empty text does not announce a string. Font id 0 means no font, and the height is then
  // left out too.
  if (field.fontId) flags |= 0x01;
  if (field.maxChars) flags |= 0x02;
  if (field.color) flags |= 0x04;
  if (!field.text.empty()) flags |= 0x80;
  if (field.useOutlines) flags |= 0x100;
  if (field.layout) flags |= 0x2000;
  out.u8(uint8_t(flags));
  out.u8(uint8_t(flags >> 8));
  if (field.fontId) {
    out.u16(field.fontId);
    out.u16(field.height);
  }
  if (field.color) writeRgba(out, *field.color);
  if (field.maxChars) out.u16(*field.maxChars);
  if (field.layout) {
    out.u8(field.layout->align);
    out.u16(field.layout->leftMargin);
    out.u16(field.layout->rightMargin);
    out.u16(uint16_t(field.layout->indent));
    out.u16(uint16_t(field.layout->leading));
  }
  // Written even when empty, as a lone zero byte, since no flag covers it; the text after it has
  // flag 0x80.
  out.string(field.variableName);
  if (!field.text.empty()) out.string(field.text);
  return Tag(kDefineEditText, out.take());
}

}  // namespace moviewriter
