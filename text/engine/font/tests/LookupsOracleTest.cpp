// The lookups on installed fonts against hb-shape (libharfbuzz-bin): one
// feature on and every default feature off, so both sides run the same
// lookups of the font. Glyph ids must be equal, and so must each glyph's
// drawn position (the pen's sum of advances before it plus its placement,
// in visual order) and the run's total advance: the two sides may split a
// movement between advance and placement differently (cursive attachment
// moves the pen through the exit glyph's y advance here) and still draw the
// same. The cases cover single, multiple, ligature and chaining
// substitution, pair kerning, contextual kerning, mark to base, mark to
// mark and cursive attachment (left to right, and right to left in the
// medial forms of Noto Nastaliq Urdu, which climb from glyph to glyph).
#include <gtest/gtest.h>

#include "text/engine/font/tests/LayoutTestSupport.h"

namespace cts {
namespace {

using test::GlyphRun;
using test::OpenFont;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kNoto = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
constexpr const char* kNaskh = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
constexpr const char* kMusic = "/usr/share/fonts/truetype/noto/NotoMusic-Regular.ttf";
constexpr const char* kSyriac = "/usr/share/fonts/truetype/noto/NotoSansSyriac-Regular.ttf";
constexpr const char* kNastaliq = "/usr/share/fonts/truetype/noto/NotoNastaliqUrdu-Regular.ttf";

// The features hb-shape turns on by itself, all switched off.
constexpr const char* kDefaultsOff =
    "-ccmp,-locl,-rlig,-rclt,-mark,-mkmk,-kern,-liga,-clig,-calt,-abvm,-blwm,-curs,-dist,-rvrn,-ltra,-ltrm,"
    "-rtla,-rtlm,-isol,-init,-medi,-fina,-med2,-fin2,-fin3,-stch,-frac,-numr,-dnom,-vert,-vrt2,-mset";

struct Case {
  const char* font;
  const char* text;  // UTF-8
  const char* script;
  bool rightToLeft;
  const char* feature;
  // A 'GSUB' feature both sides apply first, where the font makes the
  // glyphs the feature works on only by substitution.
  const char* prepare = nullptr;
};

// What the case exercises is in the comment; the oracle decides the rest.
const Case kCases[] = {
    {kNoto, "abcxyz", "latn", false, "smcp"},                    // single
    {kSyriac, "\u0712\u0732\u0710", "syrc", true, "ccmp"},       // multiple
    {kDejaVu, "fi fl ffi", "latn", false, "liga"},               // ligature
    {kNoto, "fi fl", "latn", false, "liga"},                     // ligature
    {kDejaVu, "j\u0301", "latn", false, "ccmp"},                 // chaining, format 2
    {kNoto, "1/2 3/4", "latn", false, "frac"},                   // chaining, format 3
    {kDejaVu, "AVAToWAYy", "latn", false, "kern"},               // pair, class format
    {kNoto, "AVAToWAYy T.", "latn", false, "kern"},              // pair and contextual
    {kDejaVu, "q\u0301x\u0323", "latn", false, "mark"},          // mark to base
    {kNoto, "q\u0301x\u0323", "latn", false, "mark"},            // mark to base
    {kNaskh, "\u0628\u064e\u0644\u0650", "arab", true, "mark"},  // mark to base
    {kDejaVu, "q\u0301\u0301", "latn", false, "mkmk"},           // mark to mark
    {kNoto, "q\u0301\u0300", "latn", false, "mkmk"},             // mark to mark, filtering set
    {kNaskh, "\u0628\u0654\u064e", "arab", true, "mkmk"},        // mark to mark
    {kMusic, "\U0001D143\U0001D165\U0001D144\U0001D166", "Zyyy", false, "curs", "ccmp"},  // cursive
    {kNastaliq, "\u0633\u0633\u0633\u0633", "arab", true, "curs", "medi"},  // cursive, right to left
};

std::vector<uint32_t> codePoints(const std::string& utf8) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t lead = uint8_t(utf8[i]);
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (uint8_t(utf8[i + k]) & 0x3F);
    out.push_back(c);
    i += size_t(extra) + 1;
  }
  return out;
}

struct Placed {
  uint32_t glyph;
  int64_t x, y;
  bool operator==(const Placed&) const = default;
};
struct Shaped {
  std::vector<Placed> glyphs;
  int64_t width = 0, height = 0;
};

// hb-shape's "[gid@dx,dy+ax,ay|...]", placed left to right.
Shaped parseShape(const std::string& line) {
  Shaped out;
  if (line.size() < 2) return out;
  for (const std::string& item : base::test::splitFields([&] {
         std::string s = line.substr(1, line.size() - 2);
         std::replace(s.begin(), s.end(), '|', ' ');
         return s;
       }())) {
    long glyph = 0, dx = 0, dy = 0, ax = 0, ay = 0;
    const char* p = item.c_str();
    char* end = nullptr;
    glyph = std::strtol(p, &end, 10);
    if (*end == '@') {
      dx = std::strtol(end + 1, &end, 10);
      dy = std::strtol(end + 1, &end, 10);
    }
    if (*end == '+') ax = std::strtol(end + 1, &end, 10);
    if (*end == ',') ay = std::strtol(end + 1, &end, 10);
    out.glyphs.push_back({uint32_t(glyph), out.width + dx, out.height + dy});
    out.width += ax;
    out.height += ay;
  }
  return out;
}

std::string scriptTagOf(const char* iso) {
  if (std::string(iso) == "latn") return "Latn";
  if (std::string(iso) == "arab") return "Arab";
  if (std::string(iso) == "syrc") return "Syrc";
  return iso;
}

Shaped shapeOurs(const Case& c) {
  OpenFont font(test::readFile(c.font));
  EXPECT_EQ(font.status, 0u);
  Status status = 0;
  std::vector<uint32_t> glyphs;
  for (uint32_t code : codePoints(c.text)) glyphs.push_back(FCM_GetGlyphForChar(status, font.font, code));
  GlyphRun run(glyphs, {}, c.rightToLeft ? 1 : 0);
  const uint32_t feature = test::tagOf(c.feature);
  const uint32_t script = std::string(c.script) == "Zyyy" ? test::tagOf("DFLT") : test::tagOf(c.script);
  const auto remeasure = [&] {
    for (int64_t i = 0; i < run.run->count; ++i)
      run.run->entries[i].advance = FCM_GetAdvance(status, font.font, run.run->entries[i].code);
  };
  remeasure();
  const auto apply = [&](uint32_t table, uint32_t tag) {
    const int64_t n = run.run->count;
    FCM_ApplyFeatures(font.font, table, script, test::tagOf("dflt"), &tag, 1, *run.run, 0, n, 0, n, nullptr);
  };
  if (c.prepare != nullptr) apply(kGsubTag, test::tagOf(c.prepare));
  apply(kGsubTag, feature);
  remeasure();
  apply(kGposTag, feature);
  EXPECT_EQ(run.run->status, 0u) << std::hex << run.run->status;
  EXPECT_EQ(status, 0u);
  Shaped out;
  for (int64_t k = 0; k < run.run->count; ++k) {
    const int64_t i = c.rightToLeft ? run.run->count - 1 - k : k;
    const GlyphAttributes& a = run.at(i);
    out.glyphs.push_back({run.run->entries[i].code, out.width + a.xPlacement, out.height + a.yPlacement});
    out.width += run.run->entries[i].advance;
    out.height += a.yAdvance;
  }
  return out;
}

std::string describe(const Shaped& s) {
  std::string out;
  for (const Placed& p : s.glyphs)
    out += std::to_string(p.glyph) + "@" + std::to_string(p.x) + "," + std::to_string(p.y) + " ";
  return out + "width " + std::to_string(s.width);
}

TEST(LookupsOracle, GlyphsAndPositionsPerLookupTypeEqualHbShape) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.feature + " \"" + c.text + "\"");
    const auto hbShape = [&c](const std::string& features) {
      const std::string command = std::string("hb-shape --no-glyph-names --no-clusters --script=") +
                                  scriptTagOf(c.script) + " --direction=" + (c.rightToLeft ? "rtl" : "ltr") +
                                  " --features=" + kDefaultsOff + features + " " + c.font + " '" + c.text +
                                  "'";
      return parseShape(base::test::runToolLine(command));
    };
    const std::string prepared = c.prepare != nullptr ? std::string(",+") + c.prepare : "";
    const Shaped expected = hbShape(prepared + ",+" + c.feature);
    ASSERT_FALSE(expected.glyphs.empty());
    EXPECT_EQ(describe(shapeOurs(c)), describe(expected));
    // The feature must do something, or the case tests nothing.
    EXPECT_NE(describe(hbShape(prepared)), describe(expected));
  }
}

}  // namespace
}  // namespace cts
