// The inside test by non-zero winding: squares both ways round, holes and
// winding 2, open contours closed back to their start, samples exactly on a crossing, crossings left of the
// grid, many edges at one place, random polygons against a brute-force winding number, and DejaVu Sans glyphs
// against FreeType's monochrome rendering.
#include "text/glyphcore/ADFWindingSign.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/glyphcore/tests/GlyphTestFonts.h"
#include "text/glyphcore/tests/GlyphTestGrids.h"

namespace text {
namespace {

using namespace testing;

using Contour = std::vector<std::pair<double, double>>;

// Each contour closed by a line back to its start, unless `open`.
FixedPathPtr contours(const std::vector<Contour>& list, bool open = false) {
  std::vector<ADFPathElement> e;
  for (const Contour& c : list) {
    for (size_t k = 0; k < c.size(); ++k)
      e.push_back({k == 0 ? kADFMoveTo : kADFLineTo, float(c[k].first), float(c[k].second), 0, 0});
    if (!open) e.push_back({kADFLineTo, float(c[0].first), float(c[0].second), 0, 0});
  }
  const ADFRenderAttributes a = identity();
  return FixedPathPtr(ADFPreparePath(nullptr, rawGlyphPath(e).get(), &a));
}

// The samples made positive, as rows of '#' and '.'.
std::string insideSet(const std::vector<Contour>& list, int32_t width, int32_t height, bool open = false) {
  FixedPathPtr path = contours(list, open);
  TestGrid g(width, height);
  for (int32_t& v : g.samples) v = -0x8000;  // every sample half a pixel out
  ADFApplyWindingSign(nullptr, path.get(), nullptr, &g.grid);
  std::string rows;
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) rows += g.at(i, j) > 0 ? '#' : '.';
    rows += '\n';
  }
  return rows;
}

// The same set by the brute-force winding number.
std::string bruteForceSet(const std::vector<Contour>& list, int32_t width, int32_t height) {
  FixedPathPtr path = contours(list);
  const Polyline poly = polylineOf(*path);
  std::string rows;
  for (int32_t j = 0; j < height; ++j) {
    for (int32_t i = 0; i < width; ++i) {
      bool near;
      rows += windingNumber(poly, i, j, 0, &near) != 0 ? '#' : '.';
    }
    rows += '\n';
  }
  return rows;
}

Contour reversed(Contour c) {
  std::reverse(c.begin() + 1, c.end());
  return c;
}

TEST(ADFApplyWindingSign, SquaresHolesAndWindingTwo) {
  const Contour square = {{2, 2}, {10, 2}, {10, 8}, {2, 8}};
  const Contour inner = {{4, 4}, {7, 4}, {7, 6}, {4, 6}};
  std::string expected;
  for (int32_t j = 0; j < 10; ++j)
    for (int32_t i = 0; i <= 12; ++i)
      expected += i == 12 ? '\n' : (i >= 3 && i <= 10 && j >= 2 && j <= 7 ? '#' : '.');
  EXPECT_EQ(insideSet({square}, 12, 10), expected);
  EXPECT_EQ(insideSet({reversed(square)}, 12, 10), expected);
  // Columns 3 to 10 and rows 2 to 7: on the left edge and the bottom edge is out.
  EXPECT_EQ(expected.substr(13 * 2, 13), "...########.\n");
  const struct {
    std::vector<Contour> list;
    const char* what;
  } cases[] = {
      {{square, reversed(inner)}, "hole"},
      {{square, inner}, "winding 2"},
      {{reversed(square), inner}, "hole the other way"},
  };
  for (const auto& c : cases) EXPECT_EQ(insideSet(c.list, 12, 10), bruteForceSet(c.list, 12, 10)) << c.what;
  const std::string hole = insideSet({square, reversed(inner)}, 12, 10);
  EXPECT_EQ(hole[13 * 5 + 6], '.');
  EXPECT_EQ(insideSet({square, inner}, 12, 10)[13 * 5 + 6], '#');
}

// A contour whose last line stops short of its start bounds the area it
// would close: rows between its two ends (row 5 here, a hundredth of a
// pixel either side) stay outside right of the contour, and so does every
// row of the next contour.
TEST(ADFApplyWindingSign, OpenContoursCloseBackToTheirStart) {
  const std::vector<Contour> open = {{{10, 5.01}, {10, 8}, {2, 8}, {2, 2}, {10, 2}, {10, 4.99}},
                                     {{14, 2}, {18, 2}, {18, 8}, {14, 8}}};
  const std::vector<Contour> closed = {{{10, 8}, {2, 8}, {2, 2}, {10, 2}},
                                       {{14, 2}, {18, 2}, {18, 8}, {14, 8}}};
  EXPECT_EQ(insideSet(open, 20, 10, /*open=*/true), insideSet(closed, 20, 10));
  EXPECT_EQ(insideSet(open, 20, 10, /*open=*/true).substr(21 * 5, 21), "...########....####.\n");
}

TEST(ADFApplyWindingSign, SamplesOnACrossing) {
  // Down and to the right: the sample on the crossing (3, 1) is inside.
  const std::string right = insideSet({{{2.5, 0.5}, {6.5, 4.5}, {12, 4.5}, {12, 0.5}}}, 14, 6);
  EXPECT_EQ(right[15 * 1 + 3], '#');
  EXPECT_EQ(right[15 * 1 + 2], '.');
  // Down and to the left: the sample on the crossing (6, 1) is outside.
  const std::string left = insideSet({{{6.5, 0.5}, {2.5, 4.5}, {12, 4.5}, {12, 0.5}}}, 14, 6);
  EXPECT_EQ(left[15 * 1 + 6], '.');
  EXPECT_EQ(left[15 * 1 + 7], '#');
  // A vertical edge on a column: that column is outside.
  const std::string vertical = insideSet({{{3, 0.5}, {3, 4.5}, {12, 4.5}, {12, 0.5}}}, 14, 6);
  EXPECT_EQ(vertical[15 * 2 + 3], '.');
  EXPECT_EQ(vertical[15 * 2 + 4], '#');
}

TEST(ADFApplyWindingSign, CrossingsLeftOfTheGridCountAtColumnZero) {
  const std::vector<Contour> list = {{{-6, 1.5}, {1, 8.5}, {9, 8.5}, {9, 1.5}}, {{-4, 2}, {-3, 2}, {-3, 4}}};
  const std::string inside = insideSet(list, 12, 10);
  EXPECT_EQ(inside, bruteForceSet(list, 12, 10));
  EXPECT_EQ(inside[13 * 2 + 0], '#');
  EXPECT_EQ(inside[13 * 8 + 0], '.');  // the crossing of row 8 lies at 0.5
}

TEST(ADFApplyWindingSign, ManyEdgesAtOnePlaceDoNotWrap) {
  // 256 copies of the same square wind 256 times: an 8-bit count would
  // wrap to 0 and call the inside outside.
  const std::vector<Contour> copies(256, Contour{{2, 2}, {10, 2}, {10, 8}, {2, 8}});
  const std::string inside = insideSet(copies, 12, 10);
  EXPECT_EQ(inside, insideSet({copies[0]}, 12, 10));
}

TEST(ADFApplyWindingSign, UnreachedInsideSamplesBecomeFarInside) {
  FixedPathPtr path = contours({{{2, 2}, {10, 2}, {10, 8}, {2, 8}}});
  TestGrid g(12, 10);
  const ADFRenderAttributes a = identity(1.0f);
  ADFPolylineDistances(path.get(), &a, &g.grid);
  ADFApplyWindingSign(nullptr, path.get(), &a, &g.grid);
  EXPECT_EQ(g.at(6, 5), 128 << 16);
  EXPECT_EQ(g.at(3, 3), 1 << 16);
  EXPECT_EQ(g.at(1, 5), kADFFarDistance);
  EXPECT_EQ(g.at(11, 5), -1 << 16);
}

TEST(ADFApplyWindingSign, RandomPolygonsMatchTheBruteForceWinding) {
  std::mt19937 rng(1440);
  std::uniform_real_distribution<double> coordinate(-3, 27);
  for (int round = 0; round < 60; ++round) {
    std::vector<Contour> list(1 + round % 3);
    for (Contour& c : list) {
      const int n = 3 + int(rng() % 7);
      for (int k = 0; k < n; ++k) {
        // A quarter of the vertices on whole coordinates, where the ties are.
        double x = coordinate(rng), y = coordinate(rng);
        if (rng() % 4 == 0) x = std::floor(x), y = std::floor(y);
        c.push_back({x, y});
      }
    }
    FixedPathPtr path = contours(list);
    const Polyline poly = polylineOf(*path);
    TestGrid g(24, 24);
    ADFApplyWindingSign(nullptr, path.get(), nullptr, &g.grid);
    for (int32_t j = 0; j < 24; ++j) {
      for (int32_t i = 0; i < 24; ++i) {
        bool near;
        const bool inside = windingNumber(poly, i, j, 1e-3, &near) != 0;
        if (near) continue;  // the fixed-point crossing may round either way
        ASSERT_EQ(g.at(i, j) > 0, inside) << "round " << round << " sample " << i << "," << j;
      }
    }
  }
}

// FreeType's monochrome rendering of the prepared polyline, pixel centres
// placed on the grid's samples; 1 where a pixel is set.
std::vector<uint8_t> freeTypeMono(FT_Library library, const ADFFixedPath& path, int32_t side) {
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> ends;
  for (uint32_t k = 0; k < path.elementCount; ++k) {
    const ADFFixedPathElement& e = path.elements[k];
    if (e.op == kADFMoveTo && !points.empty()) ends.push_back(short(points.size() - 1));
    points.push_back({(e.x + 0x8000) >> 10, ((side << 16) - e.y - 0x8000) >> 10});
    tags.push_back(FT_CURVE_TAG_ON);
  }
  ends.push_back(short(points.size() - 1));
  FT_Outline outline{};
  outline.n_points = short(points.size());
  outline.n_contours = short(ends.size());
  outline.points = points.data();
  outline.tags = tags.data();
  outline.contours = ends.data();
  outline.flags = FT_OUTLINE_IGNORE_DROPOUTS;
  const int pitch = (side + 7) / 8;
  std::vector<unsigned char> bits(size_t(pitch) * side);
  EXPECT_EQ(drawOutline(library, &outline, side, side, pitch, true, bits.data()), 0);
  std::vector<uint8_t> set(size_t(side) * side);
  for (int32_t j = 0; j < side; ++j)
    for (int32_t i = 0; i < side; ++i)
      set[size_t(j) * side + i] = (bits[size_t(j) * pitch + i / 8] >> (7 - i % 8)) & 1;
  return set;
}

TEST(ADFApplyWindingSign, DejaVuGlyphsAgreeWithFreeTypeMonochrome) {
  const DejaVuFace font;
  ASSERT_TRUE(font.face()) << kDejaVuSans;
  int compared = 0;
  for (float ppem : {24.0f, 48.0f}) {
    for (uint32_t code : {U'a', U'B', U'g', U'O', U'@', U'&', U'8', U'%', U'ж', U'é'}) {
      TestOutline o(0, 0, 0, 0);
      ASSERT_TRUE(font.load(code, &o));
      GlyphPathPtr glyph(ADFBuildGlyphPath(nullptr, o.get()));
      const float k = ppem / glyph->emSize;
      const ADFRenderAttributes a = attributes({k, 0, 1, 0, -k, k + 1}, 1.0f);
      FixedPathPtr path(ADFPreparePath(nullptr, glyph.get(), &a));
      ASSERT_TRUE(path);
      const int32_t side = int32_t(k) + 3;
      TestGrid g(side, side);
      ADFPolylineDistances(path.get(), &a, &g.grid);
      ADFApplyWindingSign(nullptr, path.get(), &a, &g.grid);
      const std::vector<uint8_t> mono = freeTypeMono(font.library(), *path, side);
      int inside = 0;
      for (int32_t j = 0; j < side; ++j) {
        for (int32_t i = 0; i < side; ++i) {
          const int32_t v = g.at(i, j);
          if (v > -0x8000 && v < 0x8000) continue;  // within half a pixel of an edge
          inside += v > 0;
          ASSERT_EQ(v > 0, mono[size_t(j) * side + i] == 1)
              << code << " at " << ppem << ": " << i << "," << j;
          ++compared;
        }
      }
      EXPECT_GT(inside, 0) << code;
    }
  }
  EXPECT_GT(compared, 10000);
}

}  // namespace
}  // namespace text
