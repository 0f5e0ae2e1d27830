// readFilterList: filter lists of every kind written by the movie writer
// and by the independent python3 writer read back field by field, and the
// edges: the empty list, the flag bytes' field widths, gradient stops
// beyond sixteen, an unknown id, and records cut short by the tag end
// (AddressSanitizer sees any read outside the buffer).
#include "player/movie/FilterListReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "render/filters/Filters.h"
#include "tools/moviewriter/Filters.h"

namespace player::test {
namespace {

using namespace render;
using Bytes = std::vector<uint8_t>;

using base::test::bytesFromHex;
namespace mw = moviewriter;

// A PlaceObject3 tag (long header) whose body is the list; the reader stands
// at the body with the tag end set.
struct PlacedFilterTag {
  // The low six bits of the header word, 0x3f, announce the long form, so a 32-bit length follows
  // whatever the body's size. The word is 70 << 6 | 0x3f = 0x11BF, stored low byte first as BF 11.
  // The body therefore starts six bytes after the tag start, which is the 6 in the position checks
  // below.
  explicit PlacedFilterTag(const Bytes& body) {
    const uint16_t header = 70 << 6 | 0x3f;
    bytes.resize(6 + body.size());
    const uint32_t length = uint32_t(body.size());
    const uint8_t head[6] = {uint8_t(header),      uint8_t(header >> 8),  uint8_t(length),
                             uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    std::copy(head, head + 6, bytes.begin());
    std::copy(body.begin(), body.end(), bytes.begin() + 6);
    reader.attach(bytes, 0, -1);
    // Reading the header moves the reader to the body and sets the tag end that read() relies on.
    // EXPECT is used because gtest's ASSERT macros cannot stand in a constructor.
    EXPECT_EQ(reader.readTagHeader(int32_t(bytes.size())), 70);
  }
  // Returns the position the reader stopped at. Tests compare it with the tag end to show that the
  // whole record was consumed.
  int32_t read() { return readFilterList(reader, &list); }

  Bytes bytes;
  SParser reader;
  SurfaceFilterList list;
};

// Appends the fields the shadow-like filters share. A glow has no angle and distance, and the
// bevels alone carry the full flag. The order must stay equal to that of expectedShadow, since the
// vectors are compared by index.
void shadowTail(const DropShadowFilter& f, bool withOffset, bool withFull, std::vector<double>* out) {
  out->insert(out->end(), {f.blurX, f.blurY});
  if (withOffset) out->insert(out->end(), {f.angle, f.distance});
  out->insert(out->end(),
              {double(f.strength), double(f.inner), double(f.knockout), double(f.compositeSource)});
  if (withFull) out->push_back(f.full);
  out->push_back(f.quality);
}

// The fields of a filter in the writer's order, its id first.
std::vector<double> fieldsOf(const SurfaceFilter& filter) {
  // With the id in front, two filters of different kinds differ at the first element, even if
  // their remaining fields agree.
  std::vector<double> v{double(filter.typeId())};
  switch (filter.typeId()) {
    case kDropShadowKind:
    case kGlowKind: {
      const auto& f = static_cast<const DropShadowFilter&>(filter);
      v.push_back(f.color);
      shadowTail(f, filter.typeId() == kDropShadowKind, false, &v);
      break;
    }
    case kBevelKind: {
      const auto& f = static_cast<const DropShadowFilter&>(filter);
      // The bevel's highlight is held in color and its shadow in shadowColor, so a swap of the two
      // words in the record shows up here.
      v.insert(v.end(), {double(f.color), double(f.shadowColor)});
      shadowTail(f, true, true, &v);
      break;
    }
    case kGradientGlowKind:
    case kGradientBevelKind: {
      const auto& f = static_cast<const GradientGlowAndBevelFilter&>(filter);
      v.push_back(f.numColors);
      // All colours come before all ratios, as in the record; the pairs are not interleaved.
      for (int i = 0; i < f.numColors; ++i) v.push_back(f.colors[i]);
      for (int i = 0; i < f.numColors; ++i) v.push_back(f.ratios[i]);
      shadowTail(f, true, true, &v);
      break;
    }
    case kBlurKind: {
      const auto& f = static_cast<const BlurFilter&>(filter);
      v.insert(v.end(), {f.blurX, f.blurY, double(f.quality)});
      break;
    }
    case kConvolutionKind: {
      const auto& f = static_cast<const ConvolutionFilter&>(filter);
      v.insert(v.end(), {double(f.matrixX), double(f.matrixY), f.divisor, f.bias});
      // The loop runs to matrixSize rather than matrixX * matrixY, so a size that disagrees with
      // the written matrix changes the vector's length and fails the comparison.
      for (int i = 0; i < f.matrixSize; ++i) v.push_back(f.matrix[i]);
      v.insert(v.end(), {double(f.color), double(f.clamp), double(f.preserveAlpha)});
      break;
    }
    case kColorMatrixKind:
      for (float m : static_cast<const ColorMatrixFilter&>(filter).matrix) v.push_back(m);
      break;
  }
  return v;
}

// NaN is unequal to itself, so two NaNs at the same index are matched explicitly; otherwise the
// records with NaN entries could not pass. The == takes 0.0 and -0.0 as equal.
bool sameFields(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  }
  return true;
}

TEST(FilterListReaderTest, ListsFromAnIndependentWriterReadBackPerField) {
  const auto lines =
      base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/swf_records.py filters 59");
  // The exact count stops the test if the script gives no output or too little, which the loop
  // below would otherwise pass without checking anything.
  ASSERT_EQ(lines.size(), 121u);
  int kindsSeen = 0;
  for (const auto& line : lines) {
    std::vector<std::string> parts;
    std::stringstream split(line);
    // The first part holds the tag's bytes in hex behind a five-character prefix, and each later
    // part holds the fields of one filter. A line with a single part stands for an empty list.
    for (std::string part; std::getline(split, part, ';');) parts.push_back(part);
    PlacedFilterTag tag(bytesFromHex(parts[0].substr(5)));
    EXPECT_EQ(tag.read(), tag.reader.tagEnd()) << parts[0];
    EXPECT_FALSE(tag.reader.hasError()) << parts[0];
    // This has to be an ASSERT: the walk below follows next() once per expected filter and would
    // run off a shorter list.
    ASSERT_EQ(tag.list.count(), int32_t(parts.size() - 1)) << parts[0];
    const SurfaceFilter* f = tag.list.head();
    for (size_t i = 1; i < parts.size(); ++i, f = f->next()) {
      std::istringstream in(parts[i]);
      std::vector<double> want;
      // strtod also accepts "nan" and "inf", which stream extraction into a double does not.
      for (std::string word; in >> word;) want.push_back(std::strtod(word.c_str(), nullptr));
      EXPECT_TRUE(sameFields(fieldsOf(*f), want)) << parts[i];
      // isBevel is not among the values of fieldsOf, so it is checked apart. The cast gives null
      // for a filter that is not a DropShadowFilter.
      const auto* shadow = dynamic_cast<const DropShadowFilter*>(f);
      if (shadow) {
        const int id = f->typeId();
        EXPECT_EQ(shadow->isBevel, id == kBevelKind || id == kGradientBevelKind) << id;
      }
      kindsSeen |= 1 << f->typeId();
    }
  }
  // One bit per id: 0xff means that ids 0 to 7 all occurred and no higher one did.
  EXPECT_EQ(kindsSeen, 0xff);
}

// What the reader must give for a writer record, in fieldsOf's order:
// colours as ARGB words, 16.16 words as doubles (blurs unsigned, angle and
// distance signed), floats as written, at most 16 gradient stops.
double argb(mw::Rgba c) { return double(uint32_t(c.a) << 24 | c.r << 16 | c.g << 8 | c.b); }

// Must add its values in the same order as shadowTail. Division by 65536.0 is exact in a double,
// so results can be compared with ==: an angle of INT32_MIN gives -32768.0, and a blur of
// 0xFFFFFFFF stays positive, just below 65536.
void expectedShadow(const mw::ShadowParams& p, bool withOffset, bool withFull, std::vector<double>* out) {
  out->insert(out->end(), {p.blurX / 65536.0, p.blurY / 65536.0});
  if (withOffset) out->insert(out->end(), {p.angle / 65536.0, p.distance / 65536.0});
  out->insert(out->end(),
              {double(p.strength), double(p.inner), double(p.knockout), double(p.compositeSource)});
  if (withFull) out->push_back(p.full);
  out->push_back(p.quality);
}

// A visitor with one overload per kind of writer filter. It appends to the caller's vector, which
// already holds the id. std::visit does not compile if an alternative of the variant has no
// matching overload.
struct ExpectedFields {
  std::vector<double>* v;
  void operator()(const mw::DropShadowFilter& f) {
    v->push_back(argb(f.color));
    expectedShadow(f.params, true, false, v);
  }
  void operator()(const mw::BlurFilter& f) {
    v->insert(v->end(), {f.blurX / 65536.0, f.blurY / 65536.0, double(f.quality)});
  }
  void operator()(const mw::GlowFilter& f) {
    v->push_back(argb(f.color));
    expectedShadow(f.params, false, false, v);
  }
  void operator()(const mw::BevelFilter& f) {
    v->insert(v->end(), {argb(f.highlight), argb(f.shadow)});
    expectedShadow(f.params, true, true, v);
  }
  void operator()(const mw::GradientGlowAndBevelFilter& f) {
    // The limit is applied to the count, the colours and the ratios alike: 17 written stops give a
    // count of 16, 16 colours and 16 ratios.
    const size_t kept = std::min<size_t>(f.colors.size(), kMaxGradientColors);
    v->push_back(double(kept));
    for (size_t i = 0; i < kept; ++i) v->push_back(argb(f.colors[i]));
    for (size_t i = 0; i < kept; ++i) v->push_back(f.ratios[i]);
    expectedShadow(f.params, true, true, v);
  }
  void operator()(const mw::ConvolutionFilter& f) {
    v->insert(v->end(), {double(f.columns), double(f.rows), f.divisor, f.bias});
    v->insert(v->end(), f.matrix.begin(), f.matrix.end());
    v->insert(v->end(), {argb(f.color), double(f.clamp), double(f.preserveAlpha)});
  }
  void operator()(const mw::ColorMatrixFilter& f) { v->insert(v->end(), f.matrix.begin(), f.matrix.end()); }
  // An unknown filter has no fields to compare, so reaching this overload means that one was put
  // in a list meant to be read back whole.
  void operator()(const mw::UnknownFilter&) { ADD_FAILURE() << "no fields"; }
};

std::vector<double> expectedFields(const mw::Filter& filter) {
  std::vector<double> v{double(mw::filterId(filter))};
  std::visit(ExpectedFields{&v}, filter);
  return v;
}

// A list of every kind at its defaults, and each kind at the edges of its
// fields: widest flag fields, top-bit 16.16 words, the most stops a
// gradient keeps and more, empty and wide convolution matrices, floats that
// are not numbers or not finite.
std::vector<std::vector<mw::Filter>> writerLists() {
  // 1e-45f rounds to the smallest subnormal float, so a reader that flushed such values to zero
  // would be noticed.
  const float nan = std::nanf(""), inf = INFINITY, tiny = 1e-45f;
  mw::ShadowParams edge;
  edge.blurX = 0xFFFFFFFFu;
  edge.blurY = 0;
  edge.angle = INT32_MIN;
  edge.distance = -1;
  edge.strength = 0xFFFF;
  edge.inner = edge.knockout = true;
  edge.compositeSource = false;
  // Three flag bits precede the quality in the last byte, which leaves five bits and a maximum of
  // 31.
  edge.quality = 31;
  mw::ShadowParams bevelEdge = edge;
  bevelEdge.full = true;
  // In a bevel the full flag takes one more bit of that byte, so four are left for the quality and
  // the maximum is 15.
  bevelEdge.quality = 15;
  // The first component and the ratio both depend on the stop's index, so misplaced stops are
  // noticed. The products wrap at 256: stop 40 gets the components 40, 215, 24 and 8 and the ratio
  // 120.
  auto stops = [](int n) {
    mw::GradientGlowAndBevelFilter g;
    for (int i = 0; i < n; ++i) {
      g.colors.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), uint8_t(i * 13)});
      g.ratios.push_back(uint8_t(i * 3));
    }
    return g;
  };
  // 16 stops just fit, 17 is one too many, and 255 is the largest value of the count byte.
  mw::GradientGlowAndBevelFilter glow16 = stops(16), bevel17 = stops(17), bevel255 = stops(255);
  bevel17.bevel = bevel255.bevel = true;
  bevel17.params = bevelEdge;
  mw::GradientGlowAndBevelFilter bevel0;
  bevel0.bevel = true;
  mw::ConvolutionFilter conv3{3, 3, 9.0f, -0.5f, {1, 2, 1, 2, 4, 2, 1, 2, 1}, {10, 20, 30, 40}, false, true};
  mw::ConvolutionFilter conv0{0, 0, 0.0f, 0.0f, {}, {}, true, false};
  // Five columns by two rows: unequal sides, unlike the other two matrices, so exchanged
  // dimensions would be seen.
  mw::ConvolutionFilter conv52{
      5, 2, inf, nan, {tiny, -0.0f, nan, -inf, 1, 2, 3, 4, 5, 6}, {255, 255, 255, 255}, true, true};
  mw::ColorMatrixFilter oddMatrix;
  oddMatrix.matrix[0] = nan;
  oddMatrix.matrix[4] = 255.0f;
  oddMatrix.matrix[19] = -inf;
  oddMatrix.matrix[7] = tiny;
  mw::DropShadowFilter shadow{{1, 2, 3, 4}, edge};
  mw::GlowFilter glow{{200, 100, 50, 0}, edge};
  mw::BevelFilter bevel{{9, 8, 7, 6}, {5, 4, 3, 2}, bevelEdge};
  return {
      {mw::DropShadowFilter{}, mw::BlurFilter{}, mw::GlowFilter{}, mw::BevelFilter{}, stops(2),
       mw::ConvolutionFilter{}, mw::ColorMatrixFilter{}, bevel0},
      {shadow, glow, bevel},
      {mw::BlurFilter{0xFFFFFFFFu, 0, 31}, mw::BlurFilter{0x8000, 0x10000, 0}},
      {glow16, bevel17, bevel255},
      {conv3, conv0, conv52, oddMatrix},
      {},
  };
}

TEST(FilterListReaderTest, ListsFromTheMovieWriterReadBackPerField) {
  int kindsSeen = 0;
  for (const auto& filters : writerLists()) {
    SCOPED_TRACE(testing::Message() << filters.size() << " filters");
    PlacedFilterTag tag(mw::encodeFilterList(filters));
    // For the gradients of 17 and 255 stops this also proves that the dropped stops are stepped
    // over; otherwise the following filter would start in the middle of them.
    EXPECT_EQ(tag.read(), tag.reader.tagEnd());
    EXPECT_FALSE(tag.reader.hasError());
    ASSERT_EQ(tag.list.count(), int32_t(filters.size()));
    const SurfaceFilter* f = tag.list.head();
    for (const mw::Filter& written : filters) {
      SCOPED_TRACE(int(mw::filterId(written)));
      EXPECT_TRUE(sameFields(fieldsOf(*f), expectedFields(written)));
      const auto* shadow = dynamic_cast<const DropShadowFilter*>(f);
      if (shadow) {
        EXPECT_EQ(shadow->isBevel, f->typeId() == kBevelKind || f->typeId() == kGradientBevelKind);
      }
      kindsSeen |= 1 << f->typeId();
      f = f->next();
    }
  }
  EXPECT_EQ(kindsSeen, 0xff);
}

TEST(FilterListReaderTest, EdgesOfTheRecord) {
  PlacedFilterTag empty({0x00, 0xAA});  // no filters: one byte read
  EXPECT_EQ(empty.read(), empty.reader.tagStart() + 6 + 1);
  EXPECT_EQ(empty.list.count(), 0);

  // The flags byte 0xF8 is 11111 000 in binary: a blur keeps its quality in the upper five bits,
  // so 0xF8 >> 3 = 31.
  PlacedFilterTag blur({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8});
  blur.read();
  EXPECT_EQ(static_cast<const BlurFilter*>(blur.list.head())->quality, 31);

  // After the count and the id come zeros for two colours, the four 16.16 words and the strength.
  // The last byte 0x1F is 000 1 1111: three clear flags, full set, quality 15.
  Bytes bevelBytes{1, 3};
  bevelBytes.resize(2 + 4 + 4 + 16 + 2);
  bevelBytes.push_back(0x1F);
  PlacedFilterTag bevel(bevelBytes);
  bevel.read();
  const auto* b = static_cast<const DropShadowFilter*>(bevel.list.head());
  EXPECT_EQ(b->full, 1);
  EXPECT_EQ(b->quality, 15);
  EXPECT_EQ(b->inner | b->knockout | b->compositeSource, 0);

  // Twenty stops, four more than are kept. The last byte 0x21 sets compositeSource, bit 5, and a
  // quality of 1.
  Bytes gradientBytes{1, 4, 20};
  for (int i = 0; i < 20; ++i) gradientBytes.insert(gradientBytes.end(), {uint8_t(i), 0, 0, 0xff});
  for (int i = 0; i < 20; ++i) gradientBytes.push_back(uint8_t(100 + i));
  gradientBytes.resize(gradientBytes.size() + 16 + 2);
  gradientBytes.push_back(0x21);
  PlacedFilterTag gradient(gradientBytes);
  EXPECT_EQ(gradient.read(), gradient.reader.tagEnd());
  EXPECT_FALSE(gradient.reader.hasError());
  const auto* g = static_cast<const GradientGlowAndBevelFilter*>(gradient.list.head());
  EXPECT_EQ(g->numColors, 16);
  // Stop 15 was written as the bytes 0F 00 00 FF, red first and alpha last, and comes back with
  // alpha in the top byte.
  EXPECT_EQ(g->colors[15], 0xff0f0000u);
  // 100 + 15. The ratios start behind all twenty colours, so a reader that skipped only the kept
  // sixteen would find colour bytes here.
  EXPECT_EQ(g->ratios[15], 115);
  EXPECT_EQ(g->compositeSource, 1);
  EXPECT_EQ(g->quality, 1);
  EXPECT_TRUE(g->rampStale);

  // An unknown id ends the list there: its record length is unknown.
  const std::vector<mw::Filter> withUnknown = {mw::BlurFilter{0, 0, 1}, mw::UnknownFilter{9},
                                               mw::BlurFilter{0, 0, 1}};
  PlacedFilterTag unknown(mw::encodeFilterList(withUnknown));
  // The count, then a blur of ten bytes (id, two words, flags), then the unknown id: 1 + 10 + 1 =
  // 12. The second blur is not reached.
  EXPECT_EQ(unknown.read(), unknown.reader.tagStart() + 6 + 12);
  EXPECT_TRUE(unknown.reader.hasError());
  EXPECT_EQ(unknown.list.count(), 1);
}

TEST(FilterListReaderTest, ReadsPastTheTagEndGiveZerosAndTheErrorFlag) {
  // A convolution of 255 × 255 entries in a tag of a few bytes: the entries
  // read as zeros, nothing beyond the tag is touched.
  PlacedFilterTag conv({2, 5, 255, 255, 0, 0, 0x80, 0x3f});
  // The tag holds the count 2, id 5, both dimensions and the divisor's bytes 00 00 80 3F, which
  // are 1.0f. The bias is the first field past the end.
  const int32_t end = conv.read();
  EXPECT_TRUE(conv.reader.hasError());
  ASSERT_EQ(conv.list.count(), 2);
  const auto* c = static_cast<const ConvolutionFilter*>(conv.list.head());
  EXPECT_EQ(c->matrixSize, 255 * 255);
  EXPECT_EQ(c->divisor, 1.0f);
  EXPECT_EQ(c->matrix[0], 0.0f);
  EXPECT_EQ(c->matrix[255 * 255 - 1], 0.0f);
  // The second filter's id read as zero past the end: a drop shadow of zeros.
  const auto* zero = static_cast<const DropShadowFilter*>(c->next());
  EXPECT_EQ(zero->typeId(), kDropShadowKind);
  EXPECT_EQ(zero->color, 0u);
  EXPECT_EQ(zero->quality, 0);
  // The position moves on by each field's full size even past the tag end: header, count and id,
  // dimensions, divisor and bias, 65025 floats, colour and flags, then the 24 bytes of the drop
  // shadow, 260147 in all.
  EXPECT_EQ(end, conv.reader.tagStart() + 6 + 2 + 2 + 8 + 4 * 255 * 255 + 5 + 1 + 4 + 16 + 2 + 1);

  // A word half inside the tag reads as zero.
  PlacedFilterTag half({1, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01, 0x02});
  half.read();
  EXPECT_TRUE(half.reader.hasError());
  EXPECT_EQ(static_cast<const DropShadowFilter*>(half.list.head())->color, 0xffffffffu);
  // Read as unsigned the word is just under 65536; read as signed it would be -1 / 65536.
  EXPECT_EQ(static_cast<const DropShadowFilter*>(half.list.head())->blurX, 0xffffffffu / 65536.0);
  // Two of the word's four bytes, 01 02, lie inside the tag, but they are not assembled into a
  // partial value.
  EXPECT_EQ(static_cast<const DropShadowFilter*>(half.list.head())->blurY, 0.0);
}

}  // namespace
}  // namespace player::test
