// A DefineFont3 font of DejaVu Sans glyphs for the text-field tests and
// benchmark: FreeType's unhinted outlines in font units scaled to the
// 20480-unit EM square (y downwards), with FreeType's advances and the
// face's ascent and descent. FreeType's own rendering of a run at given pen
// positions is the reference the drawn glyphs are compared with.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "text/glyphcore/tests/GlyphTestFonts.h"
#include "tools/moviewriter/FontTags.h"

namespace text::test {

inline constexpr int32_t kDefineFont3Em = 20480;

// The glyphs of the characters (ASCII, sorted and without repeats).
inline moviewriter::FontDef dejaVuDefineFont3(const text::testing::DejaVuFace& face, std::string chars) {
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  FT_Face ft = face.face();
  const double k = double(kDefineFont3Em) / ft->units_per_EM;
  const auto unit = [k](float v) { return int32_t(std::lround(v * k)); };
  moviewriter::FontDef font;
  font.name = "DejaVu Sans";
  font.layout = true;
  font.wideCodes = true;
  font.ascent = int16_t(unit(float(ft->ascender)));
  font.descent = int16_t(unit(float(-ft->descender)));
  for (char c : chars) {
    text::testing::TestOutline outline(0, 0, 0, 0);
    FT_BBox box;
    if (!face.load(uint8_t(c), &outline, &box)) continue;
    moviewriter::GlyphDef glyph;
    glyph.code = uint8_t(c);
    glyph.advance = int16_t(unit(float(ft->glyph->metrics.horiAdvance)));
    glyph.bounds = {unit(float(box.xMin)), unit(float(box.xMax)), unit(float(-box.yMax)),
                    unit(float(-box.yMin))};
    glyph.outline.fill0(1);
    for (const ADFPathElement& e : outline.elements) {
      if (e.op == kADFMoveTo) glyph.outline.moveTo(unit(e.x), unit(-e.y));
      if (e.op == kADFLineTo) glyph.outline.lineTo(unit(e.x), unit(-e.y));
      if (e.op == kADFCurveTo) glyph.outline.curveTo(unit(e.cx), unit(-e.cy), unit(e.x), unit(-e.y));
    }
    font.glyphs.push_back(std::move(glyph));
  }
  return font;
}

// FreeType's unhinted advance of a character at a size of `pixels` per EM, in twips.
inline double dejaVuAdvanceTwips(const text::testing::DejaVuFace& face, char c, int32_t pixels) {
  FT_Face ft = face.face();
  FT_Set_Pixel_Sizes(ft, 0, FT_UInt(pixels));
  if (FT_Load_Char(ft, uint8_t(c), FT_LOAD_NO_HINTING) != 0) return -1;
  return double(ft->glyph->linearHoriAdvance) / 65536.0 * 20.0;
}

// The peak signal-to-noise ratio of two coverage images of one size (99 when equal).
inline double coveragePsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) squares += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  if (squares == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (squares / double(a.size())));
}

// FreeType's grey rendering of the characters at the pen positions (pixels,
// y downwards to the baseline) into a width x height coverage image.
inline std::vector<uint8_t> dejaVuRun(const text::testing::DejaVuFace& face, const std::string& text,
                                      const std::vector<double>& penX, double baseline, int32_t pixels,
                                      int32_t width, int32_t height) {
  std::vector<uint8_t> image(size_t(width) * height);
  FT_Face ft = face.face();
  FT_Set_Pixel_Sizes(ft, 0, FT_UInt(pixels));
  std::vector<uint8_t> glyph(image.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (FT_Load_Char(ft, uint8_t(text[i]), FT_LOAD_NO_HINTING) != 0) continue;
    FT_Outline* outline = &ft->glyph->outline;
    // The bitmap's origin is its bottom-left corner, y upwards.
    FT_Outline_Translate(outline, FT_Pos(std::lround(penX[i] * 64)),
                         FT_Pos(std::lround((height - baseline) * 64)));
    std::fill(glyph.begin(), glyph.end(), uint8_t(0));
    text::testing::drawOutline(face.library(), outline, width, height, width, false, glyph.data());
    for (size_t p = 0; p < image.size(); ++p) image[p] = std::max(image[p], glyph[p]);
  }
  return image;
}

}  // namespace text::test
