// The second reference: every glyph of Noto Sans CJK and TeX Gyre Termes
// outlined without hinting at one pixel per font unit, against FreeType's
// unhinted outline of the same glyph at the same size (FT_Outline_Decompose,
// 26.6), segment by segment within FreeType's 1/64 precision. Both sides
// close a contour by a line back to its start only where they differ. Under
// the address sanitizer every 16th Noto Sans CJK glyph is compared.
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdlib>

#include "text/engine/cff/GlyphOutliner.h"
#include "text/engine/cff/tests/CffTestPrograms.h"
#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
namespace {

constexpr const char* kFreeTypeFonts[] = {cfftest::kNotoCjkPath, cfftest::kTermesPath};

// One segment: its kind (1 move, 2 line, 4 cubic) and points in 1/64 pixel.
struct Segment {
  uint32_t kind;
  int64_t points[6];
  uint32_t count;
};

// Drops a line that closes a contour onto its own start: a move ends the
// contour before it.
void dropClosingLines(std::vector<Segment>& segments) {
  std::vector<Segment> kept;
  size_t start = 0;
  for (size_t i = 0; i <= segments.size(); ++i) {
    const bool ends = i == segments.size() || segments[i].kind == 1;
    if (ends && !kept.empty() && kept.size() > start + 1) {
      const Segment& last = kept.back();
      const Segment& first = kept[start];
      if (last.kind == 2 && last.points[0] == first.points[0] && last.points[1] == first.points[1])
        kept.pop_back();
    }
    if (i == segments.size()) break;
    if (segments[i].kind == 1) start = kept.size();
    kept.push_back(segments[i]);
  }
  segments = std::move(kept);
}

std::vector<Segment> ourSegments(const FCM_OutlineRecord& record) {
  std::vector<Segment> out;
  for (uint32_t at = 0; at < record.wordCount;) {
    Segment s{record.words[at], {}, record.words[at] == kOutlineCubic ? 3u : 1u};
    for (uint32_t p = 0; p < 2 * s.count; ++p) s.points[p] = int32_t(record.words[at + 1 + p]);
    at += 1 + 2 * s.count;
    out.push_back(s);
  }
  return out;
}

int ftMove(const FT_Vector* to, void* user) {
  static_cast<std::vector<Segment>*>(user)->push_back({1, {to->x, to->y}, 1});
  return 0;
}
int ftLine(const FT_Vector* to, void* user) {
  static_cast<std::vector<Segment>*>(user)->push_back({2, {to->x, to->y}, 1});
  return 0;
}
int ftConic(const FT_Vector*, const FT_Vector*, void*) { return 1; }  // CFF outlines have none
int ftCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<std::vector<Segment>*>(user)->push_back({4, {c1->x, c1->y, c2->x, c2->y, to->x, to->y}, 3});
  return 0;
}

// FreeType's points are rounded to 1/64; ours are 16.16.
bool sameOutline(std::vector<Segment> ours, std::vector<Segment> theirs) {
  for (Segment& s : ours)
    for (uint32_t p = 0; p < 2 * s.count; ++p) s.points[p] = (s.points[p] + 512) >> 10;
  dropClosingLines(ours);
  dropClosingLines(theirs);
  if (ours.size() != theirs.size()) return false;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (ours[i].kind != theirs[i].kind) return false;
    for (uint32_t p = 0; p < 2 * ours[i].count; ++p)
      if (std::llabs(ours[i].points[p] - theirs[i].points[p]) > 1) return false;
  }
  return true;
}

TEST(CffOutlineFreeType, EveryGlyphMatchesFreeTypesUnhintedOutline) {
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  test::HeapServices heap;
  for (const char* path : kFreeTypeFonts) {
    SCOPED_TRACE(path);
    const std::vector<uint8_t> bytes = test::readFile(path);
    ASSERT_FALSE(bytes.empty())
        << "fonts-noto-cjk and fonts-texgyre are installed by scripts/install-deps.sh";
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
    const FT_UShort unitsPerEm = face->units_per_EM;
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, unitsPerEm, unitsPerEm), 0);
    Status status = 0;
    FCM_FontSource* source =
        FCM_NewMemorySource(&heap.services, status, bytes.data(), uint32_t(bytes.size()), 0);
    ZVS_FCM_Font_* font = FCM_NewFont(&heap.services, status, source, 0);
    FCM_GlyphOutliner* outliner = FCM_NewGlyphOutliner(&heap.services, status, font, &heap.services, 2, 0);
    ASSERT_NE(outliner, nullptr) << std::hex << status;
    ASSERT_EQ(FCM_GetOutlinerGlyphCount(outliner), uint32_t(face->num_glyphs));
    FCM_OutlineRecord record{};
    record.capacity = 256;
    record.words = static_cast<uint32_t*>(heap.services.allocate(&heap.services, record.capacity));
    const int32_t em = int32_t(unitsPerEm) << 16;
    const FCM_GlyphTransform unit{em, 0, 0, em, 0, 0};
    const FT_Outline_Funcs funcs{ftMove, ftLine, ftConic, ftCubic, 0, 0};
    uint32_t mismatches = 0;
    const FT_Long step = cfftest::glyphStep(uint32_t(face->num_glyphs));
    for (FT_Long g = 0; g < face->num_glyphs; g += step) {
      Status glyphStatus = 0;
      FCM_GetGlyphOutline(outliner, glyphStatus, uint32_t(g), unit, record);
      std::vector<Segment> theirs;
      const bool loaded = FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
                          FT_Outline_Decompose(&face->glyph->outline, &funcs, &theirs) == 0;
      if (glyphStatus != 0 || !loaded || !sameOutline(ourSegments(record), theirs)) {
        if (++mismatches <= 5) ADD_FAILURE() << "glyph " << g << " status " << std::hex << glyphStatus;
      }
    }
    EXPECT_EQ(mismatches, 0u);
    heap.services.release(&heap.services, record.words);
    FCM_FreeGlyphOutliner(outliner);
    FCM_FreeFont(font);
    source->destroy(source);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  EXPECT_EQ(heap.live, 0u);
}

}  // namespace
}  // namespace cts
