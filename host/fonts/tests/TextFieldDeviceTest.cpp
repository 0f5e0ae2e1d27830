// The host's text-field device on Liberation Sans (Arial's stand-in): run
// widths are the font's advances (read by python3-fonttools) at the
// format's height in device units, and the metrics come from the face.
// A format's name resolves through the generic names and as a list of
// families to the files fontconfig's own matching names (fc-match), "_sans"
// to a face fontconfig counts as sans-serif (fc-pattern's expansion of its
// family), and the face stays open while the name and style stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "host/fonts/TextFieldDevice.h"
#include "render/raster/tests/RasterTestSupport.h"

namespace host {
namespace {

// A field seen by the device: device fonts at one twentieth (pixels).
struct PixelOwner final : text::EDeviceOwner {
  PixelOwner() { player::matrixSetFixedScale(3277, 3277, &matrix); }
  int32_t movieVersion() const override { return 10; }
  bool embedFonts() const override { return false; }
  const player::ColorTransform* colorTransform() const override { return nullptr; }
  bool isMask() const override { return false; }
  render::REdge** edgeList() override { return &edges; }
  render::RColor** fillList() override { return &fills; }
  render::RasterContext* rasterContext() override { return nullptr; }
  render::RasterPlayer* rasterPlayer() override { return player; }
  const player::MATRIX& deviceMatrix() const override { return matrix; }
  player::SRECT characterBounds() const override { return {0, 0, 0, 0}; }
  int32_t deviceLetterSpacing(int32_t spacing) const override { return spacing; }
  text::EBorderStyle borderStyle() const override { return {}; }
  player::ScriptThread* timeline() const override { return nullptr; }
  player::ScriptPlayer* loadedMovie(int32_t) const override { return nullptr; }
  void requestQuit() override {}

  player::MATRIX matrix;
  render::REdge* edges = nullptr;
  render::RColor* fills = nullptr;
  render::RasterPlayer* player = nullptr;  // the edges' allocator
};

using base::test::runToolLine;

// The file fontconfig matches for a family.
std::string fcMatchFile(const std::string& family) {
  return runToolLine("fc-match -f '%{file}\\n' '" + family + "'");
}

// A device over the service and a pixel owner, selecting formats of a name.
struct DeviceFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(fonts.ready());
    device.owner = &owner;
    format.height = -240;
  }
  // The open font's file after selecting a format of the name and style.
  std::string fileFor(const char* name, uint32_t style = 0) {
    format.setFontName(name, 10);
    format.flags = style;
    format.applyToDevice(&device, 10);
    return device.font() ? device.font()->file : std::string();
  }

  DeviceFontService fonts;
  PixelOwner owner;
  ZVEDevice device{&fonts};
  ZVECharFormat format;
};

TEST(TextFieldDevice, GenericNamesMapAsTheTableSaysIgnoringCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"_sans", "Helvetica"},         {"_SANS", "Helvetica"},
      {"_Serif", "Times New Roman"},  {"_typewriter", "Courier New"},
      {"_sans,Arial", "_sans,Arial"}, {"sans", "sans"},
      {"\u660E\u671D", "Heiti J"},    {"\x5F\x93\x99\x95\x9D", "Hiragino Kaku Gothic ProN"}};
  for (auto [name, family] : cases) EXPECT_STREQ(mapGenericFontName(name), family) << name;
  EXPECT_EQ(mapGenericFontName(nullptr), nullptr);
}

// Each name opens the file fontconfig matches for the family it stands
// for: the generic names their table's family, a list its first family
// that exists (empty items skipped), none the default.
TEST_F(DeviceFixture, NamesAndListsOpenTheFilesFcMatchNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"_sans", "Helvetica"},
      {"_serif", "Times New Roman"},
      {"_typewriter", "Courier New"},
      {"No Such Family,Courier New", "Courier New"},
      {",,Arial,Courier New", "Arial"},
      {"Arial,_sans", "Arial"},
      {"No Such Family", "Times New Roman"},
      {"", "Times New Roman"},
  };
  for (auto [name, family] : cases) {
    const std::string expected = fcMatchFile(family);
    ASSERT_FALSE(expected.empty()) << family;
    EXPECT_EQ(fileFor(name), expected) << name;
  }
}

// fontconfig's configuration adds the generic family a family belongs to
// when it expands a pattern of it: "_sans" draws in a face whose family it
// counts as sans-serif and not as serif.
TEST_F(DeviceFixture, SansDrawsInAFaceFontconfigCountsAsSansSerif) {
  const std::string file = fileFor("_sans");
  ASSERT_FALSE(file.empty());
  const std::string family = runToolLine("fc-query -f '%{family[0]}\\n' '" + file + "'");
  ASSERT_FALSE(family.empty()) << file;
  const std::string expansion =
      "," + runToolLine("fc-pattern --config -f '%{family}\\n' '" + family + "'") + ",";
  EXPECT_NE(expansion.find(",sans-serif,"), std::string::npos) << family << ": " << expansion;
  EXPECT_EQ(expansion.find(",serif,"), std::string::npos) << family << ": " << expansion;
}

// The face resolved for a name and style, the fallback too, stays open
// through selections of formats that ask for them again (at any height);
// another name or style opens another. Each face is referenced here, so a
// face opened again could not take its address.
TEST_F(DeviceFixture, TheResolvedFaceStaysWhileTheNameAndStyleStay) {
  for (const char* name : {"_sans", "No Such Family", "Arial,_sans"}) {
    SCOPED_TRACE(name);
    fileFor(name);
    FT_Face first = device.face();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(FT_Reference_Face(first), 0);
    ZVECharFormat again;
    again.setFontName(name, 10);
    for (int32_t height : {-240, -240, -360}) {
      again.height = height;
      again.applyToDevice(&device, 10);
      EXPECT_EQ(device.face(), first) << height;
    }
    fileFor(name, text::kFormatBold);
    EXPECT_NE(device.face(), first) << "another style";
    FT_Done_Face(first);
    first = device.face();
    ASSERT_EQ(FT_Reference_Face(first), 0);
    fileFor("Courier New");
    EXPECT_NE(device.face(), first) << "another name";
    FT_Done_Face(first);
  }
}

std::vector<text::EChar> charsOf(std::u16string_view text) {
  std::vector<text::EChar> out;
  for (char16_t c : text) out.push_back({c, 0, 0});
  return out;
}

TEST(TextFieldDevice, RunWidthsAreTheFontsAdvances) {
  DeviceFontService fonts;
  ASSERT_TRUE(fonts.ready());
  const std::optional<DeviceFontService::Location> file = fonts.resolve(u"Arial");
  ASSERT_TRUE(file);
  PixelOwner owner;
  ZVEDevice device(&fonts);
  device.owner = &owner;
  ZVECharFormat format;
  format.setFontName("Arial", 10);
  for (int32_t points : {12, 30}) {
    format.height = -20 * points;
    device.beginDraw(nullptr);
    format.applyToDevice(&device, 10);
    ASSERT_NE(device.face(), nullptr);
    for (const char* text : {"Hello, world", "The quick brown fox", "iiiiWWWW"}) {
      const std::vector<text::EChar> chars = charsOf(std::u16string(text, text + std::strlen(text)));
      const int32_t width = device.measureTextPlatform(chars.data(), int32_t(chars.size()), 10, nullptr);
      // The advances in font units and the font's units per EM.
      const std::string script = std::string("import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont('") +
                                 file->file +
                                 "')\nm=f.getBestCmap();h=f['hmtx']\nprint(sum(h[m[ord(c)]][0] for c in '" +
                                 text + "'), f['head'].unitsPerEm)";
      const std::vector<std::string> out = base::test::runToolLines("/usr/bin/python3 -c \"" + script + "\"");
      ASSERT_EQ(out.size(), 1u) << text;
      long units = 0, em = 1;
      ASSERT_EQ(std::sscanf(out[0].c_str(), "%ld %ld", &units, &em), 2);
      // The device's pixel size is the height through the 16.16 scale.
      const double pixels = std::round(20.0 * points * 3277 / 65536 * 64) / 64;
      EXPECT_NEAR(width, double(units) * pixels / double(em), 0.5 + 1e-6) << text << " " << points;
    }
    int32_t ascent = 0, descent = 0, typical = 0;
    device.platformFontMetrics(&ascent, &descent, &typical);
    EXPECT_EQ(ascent, (device.face()->size->metrics.ascender + 32) >> 6);
    EXPECT_GT(descent, 0);
    EXPECT_GT(typical, 0);
    device.endDraw();
  }
}

// The signed area a list of edges encloses, from each edge's integral of
// x dy (Simpson's rule: exact for a quadratic), its ends' swap undone.
double enclosedArea(render::REdge* list) {
  double area = 0;
  for (render::REdge* e = list; e; e = e->next) {
    const auto x = [&](double t) {
      return (1 - t) * (1 - t) * e->x1 + 2 * t * (1 - t) * e->cx + t * t * e->x2;
    };
    const auto dy = [&](double t) { return 2 * (1 - t) * (e->cy - e->y1) + 2 * t * (e->y2 - e->cy); };
    area += e->direction * (x(0) * dy(0) + 4 * x(0.5) * dy(0.5) + x(1) * dy(1)) / 6;
  }
  return area;
}

// A device-font outline pass (a field used as a mask) paints nothing: a
// glyph's unhinted outline becomes edges of the colour's fill in the
// field's list at the anti-alias factor, enclosing the area
// python3-fonttools' AreaPen gives the glyph (scaled to the device's
// pixels), for quadratic TrueType outlines (Liberation Sans) and cubic
// CFF ones (Noto Sans CJK); a straight line becomes the sides of its
// pixels. Outside such a pass no edges are built.
TEST(TextFieldDevice, AnOutlinePassGivesGlyphOutlinesAndLinesAsEdges) {
  DeviceFontService fonts;
  ASSERT_TRUE(fonts.ready());
  render::test::TestPlayer raster;
  // A fine factor keeps the rounding to whole sub-pixels below the check.
  constexpr int32_t kFactor = 16, kPoints = 160;
  const double pixels = std::round(20.0 * kPoints * 3277 / 65536 * 64) / 64;
  for (const char* family : {"Arial", "Noto Sans CJK JP"}) {
    const std::optional<DeviceFontService::Location> file =
        fonts.resolve(std::u16string(family, family + std::strlen(family)));
    ASSERT_TRUE(file) << family;
    for (const char16_t code : {u'O', u'S', u'&'}) {
      PixelOwner owner;
      owner.player = &raster;
      ZVEDevice device(&fonts);
      device.owner = &owner;
      ZVECharFormat format;
      format.setFontName(family, 10);
      format.height = -20 * kPoints;
      text::EDrawContext outlines;
      outlines.outlineFactor = kFactor;
      device.beginDraw(&outlines);
      format.applyToDevice(&device, 10);
      ASSERT_TRUE(device.outlinePass());
      const text::EChar glyph{code, 0, 0};
      device.drawTextPlatform(20, 200, &glyph, 1, player::SRGB::fromWord(0xFF000000u), 10);
      ASSERT_NE(owner.edges, nullptr) << family;
      EXPECT_EQ(owner.fills, owner.edges->color1);
      const std::string script =
          std::string(
              "from fontTools.ttLib import TTFont\nfrom fontTools.pens.areaPen import AreaPen\nf=TTFont('") +
          file->file + "', fontNumber=" + std::to_string(file->index) +
          ")\ng=f.getGlyphSet();p=AreaPen(g)\ng[f.getBestCmap()[" + std::to_string(int(code)) +
          "]].draw(p)\nprint(abs(p.value), f['head'].unitsPerEm)";
      const std::vector<std::string> out = base::test::runToolLines("/usr/bin/python3 -c \"" + script + "\"");
      ASSERT_EQ(out.size(), 1u) << family;
      double units = 0, em = 1;
      ASSERT_EQ(std::sscanf(out[0].c_str(), "%lf %lf", &units, &em), 2);
      const double expected = units * std::pow(pixels * kFactor / em, 2);
      EXPECT_NEAR(std::abs(enclosedArea(owner.edges)), expected, expected * 0.003)
          << family << " " << char(code);
      render::freeEdgeList(&raster, owner.edges);
      device.endDraw();
      delete owner.fills;  // the colour's one fill
    }
  }
  PixelOwner owner;
  owner.player = &raster;
  ZVEDevice device(&fonts);
  device.owner = &owner;
  device.beginDraw(nullptr);
  device.drawLine(2, 5, 9, 5, player::SRGB::fromWord(0xFF000000u));
  render::EdgeBuilder builder;
  EXPECT_FALSE(device.beginOutline(player::SRGB::fromWord(0xFF000000u), &builder));
  EXPECT_EQ(owner.edges, nullptr) << "a painting pass builds no edges";
  device.endDraw();
  text::EDrawContext outlines;
  outlines.outlineFactor = kFactor;
  device.beginDraw(&outlines);
  device.drawLine(2, 5, 9, 5, player::SRGB::fromWord(0xFF000000u));
  std::vector<std::array<int32_t, 3>> sides;  // x, top, bottom
  for (render::REdge* e : render::test::edgesOf(owner.edges)) sides.push_back({e->x1, e->y1, e->y2});
  std::sort(sides.begin(), sides.end());
  const std::vector<std::array<int32_t, 3>> expected = {{32, 80, 96}, {160, 80, 96}};
  EXPECT_EQ(sides, expected);
  render::freeEdgeList(&raster, owner.edges);
  device.endDraw();
  delete owner.fills;  // the colour's one fill
}

}  // namespace
}  // namespace host
