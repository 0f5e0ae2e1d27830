// The host's text-field device on the fonts the set-up installs: a
// format's name resolves through the generic names, as a list of families
// and through the fallbacks to the file fontconfig matches for the
// stand-in (fc-match under the tests' pinned configuration), in its bold
// or italic face; sizes follow the format height rule; metrics come from
// FreeType's scaled metrics (the font's units read by ftdump) and run
// widths from the font's advances (read by python3-fonttools), whitespace
// ending on whole pixels; characters the primary font lacks are drawn in
// a fallback font of the core services, one batch a font.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "gc/heap/GCHeap.h"
#include "host/display/DeviceTextCanvasScope.h"
#include "host/display/ZVCanvas.h"
#include "host/fonts/TextFieldDevice.h"
#include "render/raster/Canvas.h"
#include "text/engine/core/FixedPoint.h"
#include "text/engine/devicefonts/FontCache.h"
#include "text/engine/font/tests/FontTestSupport.h"
#include "text/engine/fonts/UnicodeData.h"
#include "text/engine/layout/Analysis.h"
#include "text/engine/layout/Shaping.h"
#include "text/engine/services/CoreServices.h"
#include "text/engine/services/tests/ShapeInFont.h"
#include "render/raster/tests/RasterTestSupport.h"

#include FT_ADVANCES_H

namespace host {
namespace {

// A field seen by the device: device fonts at one twentieth (pixels).
struct PixelOwner final : text::EDeviceOwner {
  PixelOwner() { player::matrixSetFixedScale(3277, 3277, &matrix); }
  int32_t movieVersion() const override { return version; }
  int32_t fontLanguageClass() const override { return languageClass; }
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
  int32_t version = 10;
  int32_t languageClass = 1;
  render::REdge* edges = nullptr;
  render::RColor* fills = nullptr;
  render::RasterPlayer* player = nullptr;  // the edges' allocator
};

using base::test::runToolLine;

// The PostScript name of the font that stands in for a phone family.
std::string standInOf(std::string_view family) {
  for (const DeviceFontAlias& alias : deviceFontAliases())
    if (alias.name == family) return std::string(alias.postScriptName);
  return {};
}

std::string psNameOf(FT_Face face) {
  const char* name = face ? FT_Get_Postscript_Name(face) : nullptr;
  return name ? name : "";
}

// A device over the service and a pixel owner, selecting formats of a name.
struct DeviceFixture : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(fonts.ready());
    device.owner = &owner;
    format.height = -240;
  }
  // The open font's file after selecting a format of the name and style.
  std::string fileFor(const char* name, uint32_t style = 0, int32_t version = 10) {
    owner.version = version;
    format.setFontName(name, version);
    format.flags = style;
    format.applyToDevice(&device, version);
    return device.font() ? device.font()->file : std::string();
  }

  DeviceFontService fonts;
  PixelOwner owner;
  ZVEDevice device{&fonts};
  ZVECharFormat format;
};

TEST(TextFieldDevice, GenericNamesMapAsTheTableSaysIgnoringCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"_sans", "Helvetica"},
      {"_SANS", "Helvetica"},
      {"_Serif", "Times New Roman"},
      {"_typewriter", "Courier New"},
      {"_sans,Arial", "_sans,Arial"},
      {"sans", "sans"},
      {"\u660E\u671D", "Heiti J"},
      {"\x5F\x93\x99\x95\x9D", "Hiragino Kaku Gothic ProN"},
      // The Shift-JIS forms (bytes as the phone's movies store them) and
      // the UTF-8 ones; "_明朝" has its underscore only in Shift-JIS.
      {"\x5F\x83\x53\x83\x56\x83\x62\x83\x4E", "Hiragino Kaku Gothic ProN"},
      {"\x5F\x96\xBE\x92\xA9", "Heiti J"},
      {"_\u30B4\u30B7\u30C3\u30AF", "Hiragino Kaku Gothic ProN"},
      {"_\u7B49\u5E45", "Hiragino Kaku Gothic ProN"},
      {"_\u660E\u671D", "_\u660E\u671D"}};
  for (auto [name, family] : cases) EXPECT_STREQ(mapGenericFontName(name), family) << name;
  EXPECT_EQ(mapGenericFontName(nullptr), nullptr);
  EXPECT_STREQ(mapGenericFontNameArial("_SANS"), "Arial");
  EXPECT_STREQ(mapGenericFontNameArial("_serif"), "Times New Roman");
  EXPECT_STREQ(mapGenericFontNameArial("Georgia"), "Georgia");
  EXPECT_EQ(fallbackLocaleOf("zh-TW;en"), "zh_TW");
  EXPECT_EQ(fallbackLocaleOf("ja"), "ja");
  EXPECT_EQ(fallbackLocaleOf(""), "");
}

// Each name opens the file fontconfig matches for the stand-in of the
// family it stands for: the generic names their table's family, a list its
// first family that exists (empty items and the blanks around a family
// skipped), none the fallback of the movie's version and the text's
// language class.
TEST_F(DeviceFixture, NamesListsAndFallbacksOpenTheFilesFcMatchNames) {
  struct Case {
    const char* name;
    int32_t version, languageClass;
    uint32_t flags;
    const char* family;
  };
  const Case cases[] = {
      {"_sans", 10, 1, 0, "Helvetica"},
      {"_SANS", 10, 1, 0, "Helvetica"},
      {"_serif", 10, 1, 0, "Times New Roman"},
      {"_typewriter", 10, 1, 0, "Courier New"},
      {"Unknown Family", 10, 1, 0, "Times New Roman"},
      {"No Such Family, Verdana", 10, 1, 0, "Verdana"},
      {"No Such Family,Courier New", 10, 1, 0, "Courier New"},
      {",,Arial,Courier New", 10, 1, 0, "Arial"},
      {"Arial,_sans", 10, 1, 0, "Arial"},
      {"No Such Family", 6, 1, 0, "Times New Roman"},
      {"", 10, 1, 0, "Times New Roman"},
      {"No Such Family", 6, 2, 0, "Hiragino Kaku Gothic ProN"},
      {"No Such Family", 6, 3, 0, "AppleGothic"},
      {"No Such Family", 6, 4, 0, "Heiti SC"},
      {"No Such Family", 6, 5, 0, "Heiti TC"},
      {"No Such Family", 5, 4, 0, "Times New Roman"},
      {"No Such Family", 5, 1, text::kFormatShiftJis, "Hiragino Kaku Gothic ProN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(c.version));
    owner.languageClass = c.languageClass;
    const std::string standIn = standInOf(c.family);
    ASSERT_FALSE(standIn.empty()) << c.family;
    const std::string expected = runToolLine("fc-match -f '%{file}\\n' ':postscriptname=" + standIn + "'");
    ASSERT_FALSE(expected.empty()) << standIn;
    EXPECT_EQ(fileFor(c.name, c.flags, c.version), expected);
    EXPECT_EQ(psNameOf(device.face()), standIn);
  }
  // An unknown name is no generic name: it comes back as it was.
  EXPECT_STREQ(mapGenericFontName("Unknown Family"), "Unknown Family");
}

// A style opens the family table's face of it; a family whose row has no
// such face opens the family itself.
TEST_F(DeviceFixture, BoldAndItalicOpenTheFamilysFaces) {
  const uint32_t boldItalic = text::kFormatBold | text::kFormatItalic;
  const std::pair<std::pair<const char*, uint32_t>, const char*> cases[] = {
      {{"Courier New", boldItalic}, "CourierNewPS-BoldItalicMT"},
      {{"Courier New", text::kFormatBold}, "CourierNewPS-BoldMT"},
      {{"_serif", text::kFormatItalic}, "TimesNewRomanPS-ItalicMT"},
      {{"Heiti SC", boldItalic}, "Heiti SC"},
      {{"No Such Family", text::kFormatBold}, "TimesNewRomanPS-BoldMT"},
  };
  for (const auto& [request, face] : cases) {
    fileFor(request.first, request.second);
    EXPECT_EQ(psNameOf(device.face()), standInOf(face)) << request.first << " " << request.second;
  }
}

// Heights in twentieths of a point (negative) or tenths (positive) through
// the field's vertical scale: rounded in the float form of version 8,
// truncated in 16.16 before; a size of 0 is 1 from version 8. A measuring
// field's 1/20 below version 8, 3276, is 19.995 pixels of 20: truncated to
// 19 (the rounded 3277 keeps 20).
TEST(TextFieldDevice, TheTextSizeFollowsTheHeightRule) {
  struct Case {
    int32_t height;
    int32_t scale;  // 16.16
    int32_t version;
    bool version8Player;
    float size;
  };
  const Case cases[] = {
      {-240, 65536, 10, true, 240}, {240, 65536, 10, true, 24}, {-240, 3277, 10, true, 12},
      {-250, 3277, 10, true, 13},   {-250, 3277, 7, true, 12},  {-250, 3277, 10, false, 12},
      {5, 65536, 8, true, 1},       {5, 65536, 7, true, 0},     {5, 65536, 8, false, 1},
      {-240, -3277, 10, true, 12},  {0, 65536, 6, false, 0},    {-400, 3276, 6, false, 19},
      {-400, 3277, 6, false, 20},
  };
  for (const Case& c : cases) {
    player::MATRIX m;
    player::matrixSetFixedScale(65536, c.scale, &m);
    EXPECT_EQ(deviceTextSize(c.height, m, c.version, c.version8Player), c.size)
        << c.height << " " << c.scale << " v" << c.version;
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

// Formats selected in turn, more of them than the device keeps at hand,
// each measure as on a device that selects only that format: a font kept
// from before comes back at its own size, with glyphs of its own faces.
TEST_F(DeviceFixture, FormatsSelectedInTurnMeasureAsOnAFreshDevice) {
  struct Selection {
    const char* name;
    uint32_t style;
    int32_t height;
  };
  const Selection selections[] = {{"Arial", 0, -240},           {"Arial", text::kFormatBold, -240},
                                  {"Arial", 0, -360},           {"Courier New", 0, -240},
                                  {"Times New Roman", 0, -300}, {"_sans", text::kFormatItalic, -200},
                                  {"Verdana", 0, -240},         {"Arial", text::kFormatBold, -480}};
  const std::vector<text::EChar> chars = charsOf(u"Hello, world AV");
  auto measure = [&](ZVEDevice& on, const Selection& s) {
    ZVECharFormat f;
    f.setFontName(s.name, 10);
    f.flags = s.style;
    f.height = s.height;
    f.applyToDevice(&on, 10);
    return on.measureTextPlatform(chars.data(), int32_t(chars.size()), 10, nullptr);
  };
  for (int pass = 0; pass < 3; ++pass) {
    for (const Selection& s : selections) {
      ZVEDevice fresh{&fonts};
      fresh.owner = &owner;
      EXPECT_EQ(measure(device, s), measure(fresh, s)) << s.name << " " << s.style << " " << s.height;
      EXPECT_EQ(psNameOf(device.face()), psNameOf(fresh.face())) << s.name;
    }
  }
}

// The advances in font units of the text's characters and the units per
// EM, as python3-fonttools reads them from the file.
std::pair<std::vector<long>, long> fontToolsAdvances(const std::string& file, const std::string& text) {
  const std::string script = "from fontTools.ttLib import TTFont\nf=TTFont('" + file +
                             "')\nm=f.getBestCmap();h=f['hmtx']\nprint(f['head'].unitsPerEm, "
                             "*[h[m[ord(c)]][0] for c in '" +
                             text + "'])";
  const std::vector<std::string> out = base::test::runToolLines("/usr/bin/python3 -c \"" + script + "\"");
  std::pair<std::vector<long>, long> result{{}, 0};
  if (out.size() != 1) return result;
  std::istringstream in(out[0]);
  in >> result.second;
  for (long units; in >> units;) result.first.push_back(units);
  return result;
}

// A field value of ftdump's report of the face ("ascender", "EM size").
long ftdumpValue(const std::string& file, const std::string& key) {
  const std::string line = runToolLine("ftdump '" + file + "' | grep -m1 '^ *" + key + ":'");
  const size_t colon = line.find(':');
  return colon == std::string::npos ? 0 : std::stol(line.substr(colon + 1));
}

// Widths are the advances at the size, each whitespace character's end
// taken up to a whole pixel; the metrics are FreeType's at the size:
// ascent the font's ascender scaled and rounded up, descent its descender
// rounded down, both whole pixels.
TEST_F(DeviceFixture, RunWidthsAndMetricsAreTheFontsAtTheSize) {
  const std::optional<DeviceFontService::Location> file = fonts.resolve(u"Arial");
  ASSERT_TRUE(file);
  const long em = ftdumpValue(file->file, "EM size");
  const long ascender = ftdumpValue(file->file, "ascender"), descender = ftdumpValue(file->file, "descender");
  ASSERT_GT(em, 0);
  for (int32_t points : {12, 30}) {
    format.height = -20 * points;
    fileFor("Arial");
    ASSERT_EQ(psNameOf(device.face()), "LiberationSans");
    ASSERT_EQ(device.deviceSize(), float(points));
    for (const char* text : {"Hello, world", "The quick brown fox", "iiiiWWWW", "a b"}) {
      const auto [advances, unitsPerEm] = fontToolsAdvances(file->file, text);
      ASSERT_EQ(advances.size(), std::strlen(text)) << text;
      ASSERT_EQ(unitsPerEm, em);
      double run = 0;
      for (size_t i = 0; i < advances.size(); ++i) {
        const double advance = double(advances[i]) * points / double(em);
        run = text[i] == ' ' ? std::ceil(run + std::round(advance)) : run + advance;
      }
      const std::vector<text::EChar> chars = charsOf(std::u16string(text, text + std::strlen(text)));
      std::vector<ZVEDevice::GlyphBatch> batches;
      EXPECT_EQ(device.layoutRun(chars.data(), int32_t(chars.size()), 10, &batches), int32_t(run))
          << text << " " << points;
      EXPECT_EQ(device.measureTextPlatform(chars.data(), int32_t(chars.size()), 10, nullptr), int32_t(run));
      ASSERT_EQ(batches.size(), 1u);
      // After each space the pen is on a whole pixel.
      for (size_t i = 0; i + 1 < chars.size(); ++i)
        if (text[i] == ' ') {
          const double next = batches[0].glyphs[i + 1].second;
          EXPECT_EQ(next, std::floor(next)) << text << " " << i;
        }
    }
    int32_t ascent = 0, descent = 0, size = 0;
    device.platformFontMetrics(&ascent, &descent, &size);
    EXPECT_EQ(ascent, int32_t(std::ceil(double(ascender) * points / double(em)))) << points;
    EXPECT_EQ(descent, int32_t(-std::floor(double(descender) * points / double(em)))) << points;
    EXPECT_EQ(size, points);
    int32_t lineHeight = 0;
    device.measureTextPlatform(nullptr, 0, 10, &lineHeight);
    EXPECT_EQ(lineHeight, ascent + descent);
  }
}

// From version 8 the format's letter spacing (twips through the field's
// scale) follows every glyph's advance; before, it is not drawn.
TEST_F(DeviceFixture, LetterSpacingWidensRunsFromVersion8) {
  format.height = -240;
  format.letterSpacing = 40;  // 2 pixels
  const std::vector<text::EChar> chars = charsOf(u"iiii");
  fileFor("Arial");
  const int32_t spaced = device.layoutRun(chars.data(), 4, 8, nullptr);
  const int32_t plain = device.layoutRun(chars.data(), 4, 7, nullptr);
  FT_Fixed units = 0;
  FT_Get_Advance(device.face(), FT_Get_Char_Index(device.face(), 'i'), FT_LOAD_NO_SCALE, &units);
  const double advance = double(units) * device.deviceSize() / device.face()->units_per_EM;
  EXPECT_EQ(plain, int32_t(4 * advance));
  EXPECT_EQ(spaced, int32_t(4 * (advance + 40 * 3277 / 65536.0)));
}

// A pass bracketed by the canvas scope draws inside the scope's rectangle
// only (the whole canvas without one), and closing the scope gives the
// canvas's context the state it had; a second close changes nothing.
TEST_F(DeviceFixture, TheCanvasScopeClipsThePassAndGivesTheStateBack) {
  constexpr int32_t kW = 64, kH = 16;
  ZVCoreGraphicsCanvas canvas(nullptr, kW, kH, 8, 0);
  ASSERT_TRUE(canvas.createBitmap());
  const CanvasContext2D::State before = canvas.context2D()->state();
  const player::SRGB blue = player::SRGB::fromWord(0xFF0000FFu);
  const player::SRECT rect{10, 50, 4, 12};
  for (const player::SRECT* clip : {&rect, static_cast<const player::SRECT*>(nullptr)}) {
    DeviceTextCanvasScope scope(canvas, clip);
    device.beginDraw(scope.context());
    fileFor("Arial");
    device.fillRectPlatform(0, 0, kW - 1, kH - 1, blue);
    device.endDraw();
    scope.close();
    EXPECT_EQ(scope.context(), nullptr);
    scope.close();
    const CanvasContext2D::State after = canvas.context2D()->state();
    EXPECT_TRUE(player::rectsEqual(after.clip, before.clip));
    EXPECT_EQ(after.ty, before.ty);
    for (int32_t y = 0; y < kH; ++y) {
      const auto* row =
          reinterpret_cast<const uint32_t*>(canvas.getBits() + size_t(y) * canvas.getRowBytes());
      for (int32_t x = 0; x < kW; ++x) {
        const bool inside = !clip || (x >= rect.xmin && x < rect.xmax && y >= rect.ymin && y < rect.ymax);
        EXPECT_EQ(row[x], inside ? 0xFF0000FFu : 0xFFFFFFFFu)
            << (clip ? "clipped " : "whole ") << x << "," << y;
      }
    }
  }
}

struct FailOnRaise final : cts::LayoutErrorRaiser {
  void raiseError(int32_t errorId) override { FAIL() << "raised " << errorId; }
};

// A heap made for the test, gone with it.
struct TestHeap {
  TestHeap() {
    gc::HeapConfig config;
    config.initialBlocks = 256;
    made = gc::heapCreate(config) != nullptr;
  }
  ~TestHeap() {
    if (made) gc::heapDestroy();
  }
  bool made;
};

// A device over the installed fonts whose fallback faces come through a
// text services slot of its own, on a heap of its own, in "Arial" at the
// height (16.16 pixels negated).
struct SlotDevice {
  explicit SlotDevice(int32_t height) {
    device.owner = &owner;
    format.setFontName("Arial", 10);
    format.height = height;
    format.applyToDevice(&device, 10);
  }
  TestHeap heap;
  DeviceFontService fonts;
  cts::CoreServicesSlot slot{gc::heapInstance(), fonts};
  FailOnRaise raiser;
  PixelOwner owner;
  ZVEDevice device{&fonts, &slot, &raiser};
  ZVECharFormat format;
};

// With the core services, a character the primary font lacks is drawn in
// the first font of the fallback list for its script that maps it: "A\u4E2D"
// in Arial is two batches, the second starting at the whole-pixel part of
// the first's end, in a Noto Sans CJK face whose glyph it is.
TEST(TextFieldDevice, ACharacterTheFontLacksIsDrawnInAFallbackFontOfItsOwnBatch) {
  {
    SlotDevice made(-250);  // 12 pixels (16.16): the first batch ends between pixels
    ASSERT_TRUE(made.heap.made && made.fonts.ready());
    ZVEDevice& device = made.device;
    ASSERT_EQ(psNameOf(device.face()), "LiberationSans");
    const std::vector<text::EChar> chars = charsOf(u"AA\u4E2D\u6587A");
    std::vector<ZVEDevice::GlyphBatch> batches;
    const int32_t width = device.layoutRun(chars.data(), int32_t(chars.size()), 10, &batches);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].face, device.face());
    EXPECT_EQ(batches[2].face, device.face());
    EXPECT_TRUE(psNameOf(batches[1].face).starts_with("NotoSansCJK")) << psNameOf(batches[1].face);
    ASSERT_EQ(batches[1].glyphs.size(), 2u);
    for (const auto& [glyph, offset] : batches[1].glyphs) EXPECT_NE(glyph, 0u);
    // Each batch starts at the whole-pixel part of the pen.
    FT_Fixed a = 0;
    FT_Get_Advance(device.face(), FT_Get_Char_Index(device.face(), 'A'), FT_LOAD_NO_SCALE, &a);
    const double first = 2.0 * double(a) * device.deviceSize() / device.face()->units_per_EM;
    EXPECT_EQ(batches[1].x, int32_t(first));
    EXPECT_GT(batches[2].x, batches[1].x);
    EXPECT_GT(width, batches[2].x);
    // The same code asks its fallback once: a second walk answers the same.
    std::vector<ZVEDevice::GlyphBatch> again;
    EXPECT_EQ(device.layoutRun(chars.data(), int32_t(chars.size()), 10, &again), width);
    EXPECT_EQ(again[1].face, batches[1].face);
  }
}

// A text-engine layout on one thread beside a device field's layout and
// drawing on another, over one slot: the layout holds the slot's lock and
// the device only tries it for its fallback faces, so the font cache, the
// fallback table and the fonts' lazily built layout tables are never read
// by both at once (the thread sanitizer's build checks this).
TEST(TextFieldDevice, ALayoutBesideAFieldDrawSharesTheSlotsLock) {
  {
    SlotDevice made(-240);
    ASSERT_TRUE(made.heap.made && made.fonts.ready());
    cts::CoreServicesSlot& slot = made.slot;
    cts::CoreServices* services = cts::CoreServices::get(slot, made.raiser);
    ASSERT_NE(services, nullptr);
    constexpr int32_t kRounds = 40;
    int64_t shaped = 0;
    std::thread layout([&] {
      const std::u16string text = u"office fluffy \u4E2D\u6587 AVATAR";
      for (int32_t round = 0; round < kRounds; ++round) {
        cts::CoreLockScope lock(slot.lock());
        cts::Status status = 0;
        const cts::FontName name{u"Arial", 5, false, false};
        cts::ZVS_FCM_Font_* font = cts::getDeviceFont(status, services->fontCache, name);
        if (font) shaped += cts::test::shapeInFont(services, font, text);
      }
    });
    ZVEDevice& device = made.device;
    const std::vector<text::EChar> chars = charsOf(u"AV\u4E2D\u6587\u65E5 office");
    render::MemoryCanvas canvas(96, 24, 8, 4);
    std::fill_n(canvas.getBits(), size_t(canvas.getRowBytes()) * 24, uint8_t(0xFF));
    for (int32_t round = 0; round < kRounds; ++round) {
      std::vector<ZVEDevice::GlyphBatch> batches;
      EXPECT_GT(device.layoutRun(chars.data(), int32_t(chars.size()), 10, &batches), 0);
      text::EDrawContext drawing;
      drawing.canvas = &canvas;
      device.beginDraw(&drawing);
      device.drawTextPlatform(2, 18, chars.data(), int32_t(chars.size()), player::SRGB::fromWord(0xFF000000u),
                              10);
      device.endDraw();
    }
    layout.join();
    EXPECT_GT(shaped, 0);
  }
}

// A host canvas is drawn through its own 2D context: inside the clip that
// context holds, the same pixels as a memory canvas drawn through a context
// of the device's own, and the context's state is given back once the pass
// ends (a second endDraw changes nothing).
TEST_F(DeviceFixture, AHostCanvasIsDrawnThroughItsOwnContextAndGetsItsStateBack) {
  constexpr int32_t kW = 96, kH = 24;
  ZVCoreGraphicsCanvas host(nullptr, kW, kH, 8, 0);
  ASSERT_TRUE(host.createBitmap());
  CanvasContext2D* context = host.context2D();
  ASSERT_NE(context, nullptr);
  context->clipToRect(0, 0, 40, kH);  // the left 40 columns
  const CanvasContext2D::State before = context->state();
  render::MemoryCanvas memory(kW, kH, 8, 4);
  std::fill_n(memory.getBits(), size_t(memory.getRowBytes()) * kH, uint8_t(0xFF));

  format.height = -320;
  const std::vector<text::EChar> chars = charsOf(u"Wall of glyphs");
  for (render::Canvas* canvas :
       {static_cast<render::Canvas*>(&host), static_cast<render::Canvas*>(&memory)}) {
    text::EDrawContext draw;
    draw.canvas = canvas;
    device.beginDraw(&draw);
    fileFor("Arial");
    device.drawTextPlatform(2, 18, chars.data(), int32_t(chars.size()), player::SRGB::fromWord(0xFF000000u),
                            10);
    device.fillRectPlatform(0, 22, kW - 1, 22, player::SRGB::fromWord(0xFF0000FFu));
    device.endDraw();
    device.endDraw();
  }
  const CanvasContext2D::State after = context->state();
  EXPECT_TRUE(player::rectsEqual(after.clip, before.clip));
  EXPECT_EQ(after.a, before.a);
  EXPECT_EQ(after.d, before.d);
  EXPECT_EQ(after.ty, before.ty);

  int32_t inkInside = 0;
  for (int32_t y = 0; y < kH; ++y) {
    const auto* ours =
        reinterpret_cast<const uint32_t*>(host.getBits() + size_t(y) * size_t(host.getRowBytes()));
    const auto* theirs =
        reinterpret_cast<const uint32_t*>(memory.getBits() + size_t(y) * size_t(memory.getRowBytes()));
    for (int32_t x = 0; x < kW; ++x) {
      if (x >= 40) {
        EXPECT_EQ(ours[x], 0xFFFFFFFFu) << "outside the canvas's clip: " << x << "," << y;
        continue;
      }
      EXPECT_EQ(ours[x], theirs[x]) << x << "," << y;
      inkInside += ours[x] != 0xFFFFFFFFu;
    }
  }
  EXPECT_GT(inkInside, 100);
  const auto* memoryRow =
      reinterpret_cast<const uint32_t*>(memory.getBits() + size_t(22) * memory.getRowBytes());
  EXPECT_EQ(memoryRow[kW - 1], 0xFF0000FFu) << "the memory canvas has no clip but its own";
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
      // 160 points at one twentieth: whole pixels.
      const double pixels = device.deviceSize();
      ASSERT_EQ(pixels, 160.0);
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

// The winding of a list of y-monotonic quadratic edges at a point (device
// sub-pixels): the signed count of the edges crossing the row at y left of
// x, each edge holding its rows from its top up to its bottom.
int32_t windingAt(render::REdge* list, double x, double y) {
  int32_t winding = 0;
  for (render::REdge* e = list; e; e = e->next) {
    if (y < e->y1 || y >= e->y2) continue;
    // y(t) = a t^2 + b t + y1, from the edge's top (t 0) to its bottom.
    const double a = double(e->y1) - 2.0 * e->cy + e->y2, b = 2.0 * (double(e->cy) - e->y1), c = e->y1 - y;
    double t = 0;
    if (std::abs(a) < 1e-9) {
      t = -c / b;
    } else {
      const double root = std::sqrt(std::max(b * b - 4 * a * c, 0.0));
      t = (-b + root) / (2 * a);
      if (t < 0 || t > 1) t = (-b - root) / (2 * a);
    }
    const double u = 1 - t;
    if (u * u * e->x1 + 2 * t * u * e->cx + t * t * e->x2 < x) winding += e->direction;
  }
  return winding;
}

// A device-font outline pass (the field used as a mask) cuts a glyph that
// lies partly outside the clip at the clip, as the painted glyphs are cut:
// no pixel outside the clip has its centre inside the edges (non-zero
// winding), and the pixels inside keep the uncut glyph's, both for a run's
// glyphs and for a text line's, a TrueType 'O' and a CFF '&'.
TEST(TextFieldDevice, AnOutlinePassCutsGlyphsAtTheClip) {
  DeviceFontService fonts;
  ASSERT_TRUE(fonts.ready());
  render::test::TestPlayer raster;
  constexpr int32_t kFactor = 4, kSize = 40;  // pixels
  // Across the glyphs' middle: their right and top parts lie outside.
  const player::SRECT clip{0, 36, 44, 100};  // xmin, xmax, ymin, ymax
  struct Case {
    const char* family;
    char16_t code;
    bool line;  // drawn as a text line's glyph, else as a run
  };
  for (const Case& c :
       {Case{"Arial", u'O', false}, Case{"Noto Sans CJK JP", u'&', false}, Case{"Arial", u'O', true}}) {
    SCOPED_TRACE(std::string(c.family) + (c.line ? " line" : " run"));
    const auto edgesWith = [&](const player::SRECT* cut) -> render::REdge* {
      PixelOwner owner;
      owner.player = &raster;
      ZVEDevice device(&fonts);
      device.owner = &owner;
      ZVECharFormat format;
      format.setFontName(c.family, 10);
      format.height = -20 * kSize;
      text::EDrawContext outlines;
      outlines.outlineFactor = kFactor;
      outlines.clipRect = cut;
      device.beginDraw(&outlines);
      format.applyToDevice(&device, 10);
      const player::SRGB black = player::SRGB::fromWord(0xFF000000u);
      if (c.line) {
        cts::Status status = 0;
        cts::test::HeapServices heap;
        cts::FontCache* cache = cts::newFontCache(&heap.services, status, fonts, nullptr);
        const std::u16string name(c.family, c.family + std::strlen(c.family));
        cts::ZVS_FCM_Font_* font = cts::getDeviceFont(
            status, cache, cts::FontName{name.data(), uint32_t(name.size()), false, false});
        EXPECT_NE(font, nullptr);
        text::LineGlyph glyph;
        glyph.font = font;
        glyph.glyph = cts::FCM_GetGlyphForChar(status, font, c.code);
        glyph.size = kSize * 2048;
        glyph.colour = 0xFF000000u;
        glyph.x = 20, glyph.y = 70;
        device.drawLineGlyphs(std::span<const text::LineGlyph>(&glyph, 1));
        cts::freeFontCache(cache);
      } else {
        const text::EChar glyph{c.code, 0, 0};
        device.drawTextPlatform(20, 70, &glyph, 1, black, 10);
      }
      device.endDraw();
      delete owner.fills;  // the colour's one fill
      return owner.edges;
    };
    render::REdge* whole = edgesWith(nullptr);
    render::REdge* cut = edgesWith(&clip);
    ASSERT_NE(whole, nullptr);
    int32_t outside = 0, inside = 0, changed = 0, uncovered = 0;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 100; ++x) {
        const double px = (x + 0.5) * kFactor, py = (y + 0.5) * kFactor;
        const bool ink = windingAt(cut, px, py) != 0, inkWhole = windingAt(whole, px, py) != 0;
        const bool within = x >= clip.xmin && x < clip.xmax && y >= clip.ymin && y < clip.ymax;
        if (!within) {
          outside += ink;
          uncovered += inkWhole;
          continue;
        }
        inside += ink;
        // Chords stand for the cut curves, so a centre within a sub-pixel
        // of the uncut outline may go either way.
        bool nearOutline = false;
        for (const double d : {-1.0, 1.0})
          nearOutline |= (windingAt(whole, px + d, py) != 0) != inkWhole ||
                         (windingAt(whole, px, py + d) != 0) != inkWhole;
        changed += ink != inkWhole && !nearOutline;
      }
    EXPECT_EQ(outside, 0) << "pixels covered outside the clip";
    EXPECT_GT(uncovered, 50) << "the glyph reaches past the clip";
    EXPECT_GT(inside, 50);
    EXPECT_EQ(changed, 0) << "pixels inside the clip differ from the uncut glyph's";
    render::freeEdgeList(&raster, whole);
    render::freeEdgeList(&raster, cut);
  }
}

// An outline pass walks a run as drawing does: with the core services,
// "AA\u4E2D\u6587A" in Arial (three batches, the middle one in a fallback
// face) gives the same edges as its characters outlined one at a time at
// the pens the drawing's layout gives them, so a masked field clips where
// its glyphs are painted.
TEST(TextFieldDevice, AnOutlinePassPlacesARunsGlyphsWhereDrawingDoes) {
  using Edge = std::array<int32_t, 7>;
  const auto edgesIn = [](render::REdge* list) {
    std::vector<Edge> out;
    for (render::REdge* e : render::test::edgesOf(list))
      out.push_back({e->x1, e->y1, e->cx, e->cy, e->x2, e->y2, int32_t(e->direction)});
    std::sort(out.begin(), out.end());
    return out;
  };
  // The raster player's heap (its edges' allocator) holds the services.
  render::test::TestPlayer raster;
  {
    DeviceFontService fonts;
    ASSERT_TRUE(fonts.ready());
    cts::CoreServicesSlot slot(gc::heapInstance(), fonts);
    FailOnRaise raiser;
    PixelOwner owner;
    owner.player = &raster;
    ZVEDevice device(&fonts, &slot, &raiser);
    device.owner = &owner;
    ZVECharFormat format;
    format.setFontName("Arial", 10);
    format.height = -250;  // 12 pixels (16.16): the first batch ends between pixels
    text::EDrawContext outlines;
    outlines.outlineFactor = 4;
    device.beginDraw(&outlines);
    format.applyToDevice(&device, 10);
    ASSERT_TRUE(device.outlinePass());
    const std::vector<text::EChar> chars = charsOf(u"AA\u4E2D\u6587A");
    std::vector<ZVEDevice::GlyphBatch> batches;
    device.layoutRun(chars.data(), int32_t(chars.size()), 10, &batches);
    ASSERT_EQ(batches.size(), 3u);
    const player::SRGB black = player::SRGB::fromWord(0xFF000000u);
    device.drawTextPlatform(10, 30, chars.data(), int32_t(chars.size()), black, 10);
    render::REdge* run = owner.edges;
    owner.edges = nullptr;
    size_t next = 0;
    for (const ZVEDevice::GlyphBatch& batch : batches) {
      for (const auto& [glyph, offset] : batch.glyphs)
        device.drawTextPlatform(batch.penAt(10, offset), 30, &chars[next++], 1, black, 10);
    }
    ASSERT_EQ(next, chars.size());
    const std::vector<Edge> ofRun = edgesIn(run), ofCharacters = edgesIn(owner.edges);
    EXPECT_GT(ofRun.size(), 20u);
    EXPECT_EQ(ofRun, ofCharacters);
    render::freeEdgeList(&raster, run);
    render::freeEdgeList(&raster, owner.edges);
    device.endDraw();
    delete owner.fills;  // the colour's one fill
  }
}

}  // namespace
}  // namespace host
