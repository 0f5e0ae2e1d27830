// DejaVu Sans outlines read with FreeType for the glyph core's tests and
// benchmark: the font's own quadratic outlines in font units, as the glyph
// renderer hands them in, and FreeType's face for references drawn from the
// same font.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <cstdint>
#include <vector>

#include "text/glyphcore/ADFGlyphPath.h"
#include "text/glyphcore/tests/GlyphTestOutlines.h"

namespace text::testing {

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// FreeType's rendering of an outline into `buffer` (rows from the top, of
// `pitch` bytes): grey coverage bytes, or bits for monochrome.
inline FT_Error drawOutline(FT_Library library, const FT_Outline* outline, int width, int height, int pitch,
                            bool mono, unsigned char* buffer) {
  FT_Bitmap bitmap{};
  bitmap.rows = unsigned(height);
  bitmap.width = unsigned(width);
  bitmap.pitch = pitch;
  bitmap.buffer = buffer;
  bitmap.num_grays = mono ? 2 : 256;
  bitmap.pixel_mode = mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY;
  return FT_Outline_Get_Bitmap(library, const_cast<FT_Outline*>(outline), &bitmap);
}

// The face of DejaVu Sans (or another font file), opened for the lifetime
// of the object.
class DejaVuFace {
 public:
  explicit DejaVuFace(const char* file = kDejaVuSans) {
    if (FT_Init_FreeType(&m_library) != 0) return;
    if (FT_New_Face(m_library, file, 0, &m_face) != 0) m_face = nullptr;
  }
  ~DejaVuFace() {
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }
  DejaVuFace(const DejaVuFace&) = delete;
  DejaVuFace& operator=(const DejaVuFace&) = delete;

  FT_Library library() const { return m_library; }
  FT_Face face() const { return m_face; }

  // The unhinted outline of a character in font units, with FreeType's box
  // as its box; false when the character is missing or not quadratic.
  bool load(uint32_t code, TestOutline* out, FT_BBox* boxOut = nullptr) const {
    if (!m_face || FT_Load_Char(m_face, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return false;
    FT_Outline* ft = &m_face->glyph->outline;
    Decomposed d;
    const FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
    if (FT_Outline_Decompose(ft, &funcs, &d) != 0 || d.cubic) return false;
    FT_BBox box;
    if (FT_Outline_Get_BBox(ft, &box) != 0) return false;
    *out = TestOutline(float(box.xMin), float(box.yMin), float(box.xMax), float(box.yMax),
                       float(m_face->units_per_EM));
    out->elements = d.elements;
    out->outline.charCode = code;
    if (boxOut) *boxOut = box;
    return true;
  }

 private:
  struct Decomposed {
    std::vector<ADFPathElement> elements;
    bool cubic = false;
  };
  static int moveTo(const FT_Vector* to, void* user) {
    static_cast<Decomposed*>(user)->elements.push_back({kADFMoveTo, float(to->x), float(to->y), 0, 0});
    return 0;
  }
  static int lineTo(const FT_Vector* to, void* user) {
    static_cast<Decomposed*>(user)->elements.push_back({kADFLineTo, float(to->x), float(to->y), 0, 0});
    return 0;
  }
  static int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    static_cast<Decomposed*>(user)->elements.push_back(
        {kADFCurveTo, float(to->x), float(to->y), float(c->x), float(c->y)});
    return 0;
  }
  static int cubicTo(const FT_Vector*, const FT_Vector*, const FT_Vector*, void* user) {
    static_cast<Decomposed*>(user)->cubic = true;
    return 0;
  }

  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

}  // namespace text::testing
