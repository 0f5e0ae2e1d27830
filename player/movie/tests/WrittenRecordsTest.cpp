// Round trips of the movie writer and the movie-data reader: each table
// case is written by the writer, read back by the reader and compared field
// by field with what was written, so a fault on either side shows. The
// tables reach every bit width of RECT and MATRIX fields (0 to 31) and of
// colour transforms with and without alpha (0 to 15), colours, EncodedU32 of
// every length, strings, SOUNDINFO with its optional fields and envelopes
// beyond eight points, tag headers in both forms, PlaceObject2 and 3 with
// every field (filter lists and clip actions among them), and buttons:
// DefineButton and DefineButton2 records (filters, blend modes, condition
// actions), DefineButtonCxform and DefineButtonSound as the button code
// walks them. Filter lists field by field are in FilterListReaderTest,
// clip actions as queued in ClipActionListTest, text records as drawn in
// MovieDrawTest.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/display/CharacterDefinition.h"
#include "player/movie/FilterListReader.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "render/filters/Filters.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using Bytes = std::vector<uint8_t>;

// The extremes of a signed field of n bits (0 to 31); 0 bits hold only 0.
int32_t lowest(int n) { return n == 0 ? 0 : -int32_t(1u << (n - 1)); }
// A signed field of one bit holds only -1 and 0, so the highest value is 0 for n = 1 as well as
// for n = 0. For n = 5 the pair is -16 and 15. The shift is done unsigned, and at n = 31 it
// reaches 1 << 30, which still fits int32_t.
int32_t highest(int n) { return n <= 1 ? 0 : int32_t((1u << (n - 1)) - 1); }

// The bytes a writer call makes, and a reader over them that ends with them.
template <class Write>
Bytes written(Write&& write) {
  // The callback only writes fields; take() then hands over the finished bytes, so a test needs no
  // buffer handling of its own.
  mw::BitWriter out;
  write(out);
  return out.take();
}

struct Over {
  // The reader is attached to the member and not to the parameter, which has been moved from and
  // dies with the constructor. The bytes therefore live as long as the reader that walks them.
  explicit Over(Bytes b) : bytes(std::move(b)) { reader.attach(bytes, 0, int32_t(bytes.size())); }
  // The record was read to its last byte and no further.
  void expectConsumed() const {
    // A record read one field short or one field too far can still give the right values, so the
    // position is checked apart from them.
    EXPECT_EQ(reader.position(), int32_t(bytes.size()));
    EXPECT_FALSE(reader.hasError());
  }
  Bytes bytes;
  SParser reader;
};

TEST(WrittenRecords, RectsOfEveryWidth) {
  // A RECT states its field width in five bits, hence 0 to 31.
  for (int n = 0; n < 32; ++n) {
    SCOPED_TRACE(n);
    // Each rectangle holds lowest(n), which needs exactly n bits, so the smallest width that fits
    // all four fields is n. For n = 5 the cases are {-16, 15, 0, -8} and {5, 0, -16, 15}; the
    // extremes change places so that each side meets large and small values.
    const mw::Rect cases[] = {{lowest(n), highest(n), 0, lowest(n) / 2},
                              {highest(n) / 3, 0, lowest(n), highest(n)}};
    for (const mw::Rect& written_ : cases) {
      Over in(written([&](mw::BitWriter& out) { mw::writeRect(out, written_); }));
      // The width is the top five bits of the first byte. Without this check a writer that always
      // chose a wider field would still pass the round trip.
      EXPECT_EQ(in.bytes[0] >> 3, n);  // the width the writer chose
      SRECT r;
      in.reader.readRect(&r);
      EXPECT_EQ(r.xmin, written_.xMin);
      EXPECT_EQ(r.xmax, written_.xMax);
      EXPECT_EQ(r.ymin, written_.yMin);
      EXPECT_EQ(r.ymax, written_.yMax);
      in.expectConsumed();
    }
  }
}

TEST(WrittenRecords, MatricesOfEveryWidthInEachGroup) {
  // Each group takes every width once as n runs, at another width than the
  // other groups; the optional groups are also left out.
  for (int n = 0; n < 32; ++n) {
    // Bit 0 of present switches the scale group on and bit 1 the rotate group, so the four values
    // cover both, either and neither.
    for (int present = 0; present < 4; ++present) {
      SCOPED_TRACE(testing::Message() << "width " << n << " groups " << present);
      mw::Matrix m;
      m.hasScale = present & 1;
      m.scaleX = lowest(n);
      m.scaleY = highest(n);
      m.hasRotate = present & 2;
      // Adding a constant modulo 32 only shifts the order of the widths. At n = 25 the scale
      // fields take 25 bits, the rotate fields 4 and the translation 16, so a reader that reused
      // one group's width for the next would fail.
      m.rotateSkew0 = highest((n + 11) % 32);
      m.rotateSkew1 = lowest((n + 11) % 32);
      m.translateX = lowest((n + 23) % 32);
      // The division gives a value that does not fill its field; translateX, at the lowest value,
      // still sets the width of the group.
      m.translateY = highest((n + 23) % 32) / 5;
      Over in(written([&](mw::BitWriter& out) { mw::writeMatrix(out, m); }));
      MATRIX r;
      in.reader.readMatrix(&r);
      // A group left out reads as identity: 0x10000 is 1.0 in 16.16 fixed point, and the skews are
      // 0. The flag decides and not the value: at n = 0 with the scale present, a and d must come
      // back as 0 and not as 1.0.
      EXPECT_EQ(r.a, m.hasScale ? m.scaleX : 0x10000);
      EXPECT_EQ(r.d, m.hasScale ? m.scaleY : 0x10000);
      EXPECT_EQ(r.b, m.hasRotate ? m.rotateSkew0 : 0);
      EXPECT_EQ(r.c, m.hasRotate ? m.rotateSkew1 : 0);
      EXPECT_EQ(r.tx, m.translateX);
      EXPECT_EQ(r.ty, m.translateY);
      EXPECT_EQ(r.form, kFixedForm);
      in.expectConsumed();
    }
  }
}

TEST(WrittenRecords, ColorTransformsWithAndWithoutAlphaOfEveryWidth) {
  // The writer's terms are red, green, blue, alpha; the reader's pairs start with alpha.
  static constexpr ColorChannel kChannel[] = {kRedChannel, kGreenChannel, kBlueChannel, kAlphaChannel};
  // The width field of a colour transform has four bits, so the terms take 0 to 15 bits.
  for (int n = 0; n < 16; ++n) {
    for (int flags = 0; flags < 4; ++flags) {
      for (bool alpha : {false, true}) {
        SCOPED_TRACE(testing::Message() << "width " << n << " flags " << flags << " alpha " << alpha);
        mw::ColorTransform cx;
        cx.hasMult = flags & 1;
        cx.hasAdd = flags & 2;
        // The lowest value stands in red here and in blue among the additions, never in alpha, so
        // the record needs the full width even when alpha is not written. For n = 9 the
        // multipliers are -256, 255, 127 and -85, and the additions 255, -128, -256 and 85.
        cx.mult = {int16_t(lowest(n)), int16_t(highest(n)), int16_t(highest(n) / 2), int16_t(lowest(n) / 3)};
        cx.add = {int16_t(highest(n)), int16_t(lowest(n) / 2), int16_t(lowest(n)), int16_t(highest(n) / 3)};
        Over in(written([&](mw::BitWriter& out) { mw::writeColorTransform(out, cx, alpha); }));
        ColorTransform r;
        in.reader.readColorTransform(&r, alpha);
        // The reader's flags use the same bits as the loop: 1 for multipliers, 2 for additions.
        EXPECT_EQ(r.flags, flags);
        for (int i = 0; i < 4; ++i) {
          // Terms that are not in the record must read as identity, a multiplier of 256 (1.0 in
          // 8.8 fixed point) and an addition of 0. That holds for alpha when it is not written,
          // even if the writer's transform has a value for it.
          const bool read = alpha || i < 3;
          EXPECT_EQ(r.pairs[kChannel[i]].multiplier, cx.hasMult && read ? cx.mult[i] : 256) << i;
          EXPECT_EQ(r.pairs[kChannel[i]].addition, cx.hasAdd && read ? cx.add[i] : 0) << i;
        }
        in.expectConsumed();
      }
    }
  }
}

TEST(WrittenRecords, ColorsEncodedNumbersAndStrings) {
  for (const mw::Rgba c : {mw::Rgba{0, 0, 0, 0}, mw::Rgba{255, 128, 1, 7}, mw::Rgba{18, 52, 86, 255}}) {
    for (bool alpha : {false, true}) {
      Over in(written([&](mw::BitWriter& out) { alpha ? mw::writeRgba(out, c) : mw::writeRgb(out, c); }));
      SRGB r;
      in.reader.readColor(&r, alpha);
      // The word holds alpha in its top byte, then red, green and blue: {255, 128, 1, 7} gives
      // 0x07FF8001 with alpha and 0xFFFF8001 without, as a colour read without alpha is opaque.
      // The alpha is widened to unsigned before the shift, since 255 << 24 does not fit a signed
      // int.
      EXPECT_EQ(r.word(), uint32_t(alpha ? c.a : 255) << 24 | c.r << 16 | c.g << 8 | c.b);
      in.expectConsumed();
    }
  }
  // Every length from one to five bytes, at both ends of each.
  for (uint32_t value :
       {0u, 127u, 128u, 16383u, 16384u, 2097151u, 2097152u, 268435455u, 268435456u, 0xFFFFFFFFu}) {
    // Each byte carries seven bits of the value, so the length grows at 128, 16384, 2097152 and
    // 268435456. The fifth byte has only four bits left to give, which 0xFFFFFFFF fills.
    Over in(written([&](mw::BitWriter& out) { out.encodedU32(value); }));
    EXPECT_EQ(in.reader.readEncodedU32(), value);
    in.expectConsumed();
  }
  for (const std::string text : {"", "a", "frame label", "\xC3\xA9t\xC3\xA9"}) {
    Over in(written([&](mw::BitWriter& out) { out.string(text); }));
    const char* read = in.reader.readString();
    // This has to stop the test on null, because building a std::string from a null pointer is
    // undefined. The consumed check below covers the terminator too, which is not part of the
    // compared text.
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read), text);
    in.expectConsumed();
  }
}

TEST(WrittenRecords, SoundInfoWithEachOptionalFieldAndLongEnvelopes) {
  // The positions start with the top bit set, so a signed or truncated read shows, and
  // neighbouring points differ in every field. Left levels wrap at 16 bits: point 66 would be
  // 66000 and is stored as 464.
  auto envelope = [](int points) {
    std::vector<mw::SoundEnvelopePoint> out;
    for (int i = 0; i < points; ++i)
      out.push_back({uint32_t(i) * 44100u + 0xABCD0000u, uint16_t(i * 1000), uint16_t(32768 - i)});
    return out;
  };
  // Presence and value are separate here: an in point of 0 and an envelope of 0 points are
  // written, while an empty optional leaves the field out. The rows mix the fields so that each is
  // read both with and without the ones before it.
  struct Case {
    bool stop, noMultiple;
    std::optional<uint32_t> in, out;
    std::optional<uint16_t> loops;
    std::optional<int> points;
  } cases[] = {
      {},
      {true, false, 0, {}, {}, {}},
      {false, true, {}, 0xFFFFFFFFu, {}, {}},
      {true, true, 17, 99999, 65535, {}},
      {false, false, {}, {}, 3, 0},
      {false, false, {}, {}, {}, 1},
      {false, true, 5, {}, {}, 8},
      {true, false, {}, 6, 2, 10},
      {false, false, 1, 2, 3, 255},
  };
  // The fields are filled with this value before reading, so a field that is absent from the
  // record can be seen to be left alone and not set to 0.
  constexpr uint32_t kUntouched = 0xDEADBEEF;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "envelope " << c.points.value_or(-1) << " in " << c.in.has_value()
                                    << " out " << c.out.has_value() << " loops " << c.loops.has_value());
    mw::SoundInfo info;
    info.syncStop = c.stop;
    info.syncNoMultiple = c.noMultiple;
    info.inPoint = c.in;
    info.outPoint = c.out;
    info.loopCount = c.loops;
    if (c.points) info.envelope = envelope(*c.points);
    Over in(written([&](mw::BitWriter& out) { mw::writeSoundInfo(out, info); }));
    SoundInfo r{};
    r.envelopePointCount = int32_t(kUntouched);
    r.inPoint = r.outPoint = r.loopCount = kUntouched;
    in.reader.readSoundInfo(&r);
    EXPECT_EQ(r.syncFlags, (c.stop ? kSoundSyncStop : 0) | (c.noMultiple ? kSoundSyncNoMultiple : 0));
    EXPECT_EQ(r.inPoint, c.in.value_or(kUntouched));
    EXPECT_EQ(r.outPoint, c.out.value_or(kUntouched));
    // value_or would convert the marker to the optional's 16-bit type and compare with 0xBEEF. The
    // conditional widens the loop count to 32 bits instead.
    EXPECT_EQ(r.loopCount, c.loops ? *c.loops : kUntouched);
    // The count reported is the one in the record, such as 255, even when that is more than the
    // points compared below.
    EXPECT_EQ(r.envelopePointCount, c.points ? *c.points : int32_t(kUntouched));
    // The reader's array takes kMaxEnvelopePoints at most, so the comparison stops there. The
    // points past it must still be stepped over, which expectConsumed checks.
    for (int i = 0; i < std::min(c.points.value_or(0), int(kMaxEnvelopePoints)); ++i) {
      EXPECT_EQ(r.envelope[i].position, (*info.envelope)[i].position) << i;
      EXPECT_EQ(r.envelope[i].leftLevel, (*info.envelope)[i].leftLevel) << i;
      EXPECT_EQ(r.envelope[i].rightLevel, (*info.envelope)[i].rightLevel) << i;
    }
    in.expectConsumed();
    // A null target asks the reader to skip the record. It must stop at the same byte as a real
    // read, or whatever follows a skipped record would be misread.
    Over skipped(in.bytes);
    skipped.reader.readSoundInfo(nullptr);
    skipped.expectConsumed();
  }
}

TEST(WrittenRecords, TagHeadersShortAndLong) {
  struct Case {
    uint16_t code;
    size_t length;
    bool forceLong;
    // The short header is one 16-bit word with ten bits of code and six of length: code 26 with
    // length 62 is 0x06BE. A length field of 63 announces the long form, which adds a 32-bit
    // length and makes six bytes, so 62 and 63 are the two sides of the switch. Code 1023 fills
    // its ten bits.
    int32_t headerLength;
  } cases[] = {{1, 0, false, 2},   {1023, 0, true, 6}, {26, 62, false, 2},
               {26, 63, false, 6}, {2, 10, true, 6},   {36, 70000, false, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " of " << c.length);
    mw::Tag tag(c.code, Bytes(c.length, 0x5A));
    tag.forceLong = c.forceLong;
    Bytes bytes = mw::encodeTag(tag);
    bytes.push_back(0x40);  // a next header, not part of the tag
    Over in(bytes);
    EXPECT_EQ(in.reader.readTagHeader(int32_t(bytes.size())), c.code);
    EXPECT_EQ(in.reader.position(), c.headerLength);
    // The end is counted from after the header, so the extra byte pushed above must stay outside
    // the tag in both forms.
    EXPECT_EQ(in.reader.tagEnd(), c.headerLength + int32_t(c.length));
  }
  // A declared length with the top bit set is refused without the error flag.
  mw::Tag lying(uint16_t(2), {});
  // This replaces the true body length of 0 in the header. As a signed 32-bit number it would be
  // negative.
  lying.declaredLength = 0x80000000u;
  Over in(mw::encodeTag(lying));
  EXPECT_EQ(in.reader.readTagHeader(int32_t(in.bytes.size())), kTagError);
  EXPECT_FALSE(in.reader.hasError());
}

// --- tags read by their handlers ---

// The list the reader makes of a writer-encoded filter list.
std::unique_ptr<render::SurfaceFilterList> readList(const std::vector<mw::Filter>& filters) {
  Bytes bytes = mw::encodeFilterList(filters);
  SParser reader;
  reader.attach(bytes, 0, int32_t(bytes.size()));
  auto list = std::make_unique<render::SurfaceFilterList>();
  // The reader starts at 0, so the returned end of the list equals the size of the encoded bytes.
  // The list is handed on after the bytes and the reader are gone.
  EXPECT_EQ(readFilterList(reader, list.get()), int32_t(bytes.size()));
  EXPECT_FALSE(reader.hasError());
  return list;
}

// A display seam that keeps a copy of each record's filter list, which the
// reader frees after the call.
struct KeepingDisplay : FakeDisplay {
  void placeObject(ScriptThread* t, const PlaceObjectRecord& r) override {
    keep(r);
    FakeDisplay::placeObject(t, r);
  }
  void moveObject(ScriptThread* t, const PlaceObjectRecord& r) override {
    keep(r);
    FakeDisplay::moveObject(t, r);
  }
  void keep(const PlaceObjectRecord& r) {
    // An entry is added for every call, an empty list when the record has no filters, so the index
    // of a list matches the index of the call it came with.
    auto& list = filters.emplace_back(std::make_unique<render::SurfaceFilterList>());
    if (r.filters) list->copyFrom(*r.filters);
  }
  std::vector<std::unique_ptr<render::SurfaceFilterList>> filters;
};

// Plays a written movie through a real ScriptPlayer with fakes around it. The fakes and the
// display are declared before the movie, which is given their addresses on construction.
// Characters a placement refers to are added with define before play.
struct PlayedRecords {
  PlayedRecords() { fakes.player.root = &movie; }
  FakeSeams fakes;
  KeepingDisplay display;
  // The display seam is the keeping one and not the one inside fakes, so the placement calls are
  // recorded in display.ops and fakes.display stays empty.
  ScriptPlayer movie{MovieSeams{&fakes.player, &fakes.stream, nullptr, &fakes.script, nullptr, &display,
                                &fakes.code, nullptr}};

  // The bytes go into a member so that they outlive this call. An ASSERT here only leaves play,
  // not the test that called it; the tests go on to check what was recorded.
  void play(const mw::Movie& m) {
    bytes = m.fws();
    movie.pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(movie.loadState, 0);
    movie.setPosition(movie.firstTagPosition);
    // The frame number is far beyond the single frame of these movies, so every tag up to the end
    // is dispatched.
    movie.dispatchToFrame(1 << 20);
  }
  // Registers a character under an id without a definition tag, so a placement can find a shape,
  // bitmap or sprite by kind alone.
  CharacterDefinition* define(uint16_t id, int32_t kind) {
    CharacterDefinition* record = CharacterDefinition::create();
    record->init(&movie, id, kind, 0);
    movie.addCharacter(record);
    return record;
  }
  Bytes bytes;
};

// The file version, 10, is also what the clip action block is written for and what the placement
// record must report. The file attributes come first, because they tell the player which kind of
// script the movie holds before any other tag is handled.
mw::Movie movieOf(bool actionScript3) {
  mw::Movie m(10, mw::Rect{0, 2000, 0, 2000}, 12.0);
  m.add(mw::fileAttributes(actionScript3 ? mw::ActionScript3 : 0));
  return m;
}

// One filter list of several kinds for the placement and button cases.
std::vector<mw::Filter> someFilters() {
  // The values sit at the edges of their fields: 31 fills the five-bit pass count of the shadow,
  // and 15 the four-bit one of the gradient bevel, which gives a bit to another flag. The angle is
  // -2.0 in 16.16, so its sign must survive. The bevel needs as many ratios as colours.
  mw::DropShadowFilter shadow;
  shadow.params.angle = -0x20000;
  shadow.params.quality = 31;
  mw::GradientGlowAndBevelFilter bevel;
  bevel.bevel = true;
  bevel.colors = {{255, 0, 0, 255}, {0, 0, 255, 128}};
  bevel.ratios = {0, 255};
  bevel.params.full = true;
  bevel.params.quality = 15;
  return {shadow, mw::BlurFilter{0x18000, 0x100000, 3}, bevel};
}

TEST(WrittenRecords, PlaceObjectRecordsOfEveryFieldThroughTheFrameTags) {
  mw::ColorTransform tint;
  tint.hasMult = tint.hasAdd = true;
  // -256 and 255 are the two ends of a nine-bit signed term, and 256 stands for 1.0, so red is
  // inverted while blue stays almost unchanged.
  tint.mult = {-256, 128, 255, 64};
  tint.add = {-255, 0, 255, 16};
  mw::ClipActions clip;
  clip.version = 10;
  // Event bit 17 is the key press, the one event whose record carries a key code, here 13. A
  // reader or writer that handled that extra byte wrongly would shift the actions after it.
  clip.records = {{1u << 6, {}, {0x07, 0x00}, {}}, {1u << 17, 13, {0x06, 0x00}, {}}};
  struct Case {
    const char* what;
    bool third, actionScript3;
    mw::PlaceObjectRecord place;
    std::vector<mw::Filter> filters;
    uint16_t placed;  // the character the record carries, 0: none
  };
  std::vector<Case> cases;
  // Each case starts as character 1 at depth 7, and fill changes only what the case is about. The
  // filters are encoded after fill and also kept unencoded for the comparison. An empty vector
  // means no filter field at all, so the case with an empty list has to set filterList itself.
  auto add = [&](const char* what, bool third, bool as3, auto fill, std::vector<mw::Filter> filters = {},
                 uint16_t placed = 1) {
    Case c{what, third, as3, {}, std::move(filters), placed};
    c.place.depth = 7;
    c.place.characterId = 1;
    fill(c.place);
    if (!c.filters.empty()) c.place.filterList = mw::encodeFilterList(c.filters);
    cases.push_back(std::move(c));
  };
  add("PlaceObject2: character and depth", false, false, [](mw::PlaceObjectRecord&) {});
  add("PlaceObject2: every field", false, false, [&](mw::PlaceObjectRecord& p) {
    // A scale of -0.5 and 3.0 with a large translation of both signs; the skews, 0.25 and the
    // smallest negative step, are added by hand.
    p.matrix = mw::Matrix::scale(-0x8000, 0x30000, -123456, 654321);
    p.matrix->hasRotate = true;
    p.matrix->rotateSkew0 = 0x4000;
    p.matrix->rotateSkew1 = -1;
    p.colorTransform = tint;
    p.ratio = 0xFFFF;
    p.name = "clip_a";
    p.clipDepth = 12;
    p.clipActions = clip;
  });
  add(
      "PlaceObject2: a move of the matrix alone", false, false,
      [](mw::PlaceObjectRecord& p) {
        // A move without a character id changes what already stands at the depth. The record then
        // has no character, which is why placed is 0 while a call is still expected.
        p.move = true;
        p.characterId.reset();
        p.matrix = mw::Matrix::translate(-1, 1);
      },
      {}, 0);
  add(
      "PlaceObject3: filters, blend mode and cacheAsBitmap", true, false,
      [](mw::PlaceObjectRecord& p) {
        p.matrix = mw::Matrix::translate(200, 300);
        p.blendMode = 12;
        p.bitmapCache = 1;
      },
      someFilters());
  add("PlaceObject3: an empty filter list", true, false,
      [](mw::PlaceObjectRecord& p) { p.filterList = mw::encodeFilterList({}); });
  add("PlaceObject3: filters then clip actions", true, false,
      [&](mw::PlaceObjectRecord& p) {
        p.name = "n";
        p.clipActions = clip;
      },
      {mw::GlowFilter{}});
  add(
      "PlaceObject3: a class name in ActionScript 3 places the class's character", true, true,
      [](mw::PlaceObjectRecord& p) {
        p.className = "pz.Item";
        p.characterId.reset();
        // A colour transform with neither multipliers nor additions is still a field of the
        // record: the flag must be set and all terms must read as identity.
        p.colorTransform = mw::ColorTransform{};
      },
      {}, 3);
  add(
      "PlaceObject3: an image must be a bitmap", true, true,
      [](mw::PlaceObjectRecord& p) {
        p.image = true;
        p.characterId = 2;
      },
      {}, 2);
  // Character 1 is a shape, so the image flag does not match it; with placed 0 and no move, the
  // display must not be called.
  add(
      "PlaceObject3: an image of a shape places nothing", true, true,
      [](mw::PlaceObjectRecord& p) { p.image = true; }, {}, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mw::Movie m = movieOf(c.actionScript3);
    m.add(c.third ? mw::placeObject3(c.place) : mw::placeObject2(c.place));
    m.showFrame();
    // A new player for each case keeps the depth list and the recorded calls of one case out of
    // the next.
    PlayedRecords p;
    p.define(1, kShapeCharacter);
    p.define(2, kBitmapCharacter);
    p.fakes.code.className = "pz.Item";
    p.fakes.code.classCharacter = p.define(3, kSpriteCharacter);
    p.play(m);
    EXPECT_FALSE(p.fakes.player.quitRequested);
    // A call is expected for a placement that finds its character and for a move, which names
    // none.
    const bool expected = c.placed || c.place.move;
    ASSERT_EQ(p.fakes.display.ops.size(), 0u);  // the test's own seam took the calls
    ASSERT_EQ(p.display.ops.size(), expected ? 1u : 0u);
    if (!expected) continue;
    const FakeDisplay::Op& op = p.display.ops[0];
    const PlaceObjectRecord& r = op.record;
    const mw::PlaceObjectRecord& w = c.place;
    EXPECT_EQ(op.kind, w.move ? 'm' : 'p');
    EXPECT_EQ(r.depth, w.depth);
    EXPECT_EQ(r.character ? r.character->id : 0, c.placed);
    EXPECT_EQ(bool(r.flags & kPlaceHasMatrix), w.matrix.has_value());
    if (w.matrix) {
      EXPECT_EQ(r.matrix.a, w.matrix->hasScale ? w.matrix->scaleX : 0x10000);
      EXPECT_EQ(r.matrix.d, w.matrix->hasScale ? w.matrix->scaleY : 0x10000);
      EXPECT_EQ(r.matrix.b, w.matrix->hasRotate ? w.matrix->rotateSkew0 : 0);
      EXPECT_EQ(r.matrix.c, w.matrix->hasRotate ? w.matrix->rotateSkew1 : 0);
      EXPECT_EQ(r.matrix.tx, w.matrix->translateX);
      EXPECT_EQ(r.matrix.ty, w.matrix->translateY);
    }
    EXPECT_EQ(bool(r.flags & kPlaceHasColorTransform), w.colorTransform.has_value());
    if (w.colorTransform) {
      static constexpr ColorChannel kChannel[] = {kRedChannel, kGreenChannel, kBlueChannel, kAlphaChannel};
      for (int i = 0; i < 4; ++i) {
        const ColorPair pair = r.colorTransform.pairs[kChannel[i]];
        EXPECT_EQ(pair.multiplier, w.colorTransform->hasMult ? w.colorTransform->mult[i] : 256) << i;
        EXPECT_EQ(pair.addition, w.colorTransform->hasAdd ? w.colorTransform->add[i] : 0) << i;
      }
    }
    EXPECT_EQ(r.ratio, w.ratio.value_or(0));
    EXPECT_EQ(op.name, w.name.value_or(""));
    EXPECT_EQ(bool(r.flags & kPlaceHasClipDepth), w.clipDepth.has_value());
    EXPECT_EQ(r.clipDepth, w.clipDepth.value_or(0));
    // Fields left out take their defaults: blend mode 1, which is normal, and no bitmap cache.
    EXPECT_EQ(r.blendMode, w.blendMode.value_or(1));
    EXPECT_EQ(r.cacheAsBitmap, w.bitmapCache.value_or(0));
    EXPECT_EQ(bool(r.flags & kPlaceHasFilterList), w.filterList.has_value());
    ASSERT_EQ(p.display.filters.size(), 1u);
    // The expected list comes from the same reader run directly on the encoded bytes, so this
    // shows that the tag handler found the list at the right place and passed it on whole. Without
    // filters both sides are empty lists.
    EXPECT_TRUE(p.display.filters[0]->equals(*readList(c.filters)));
    EXPECT_EQ(p.display.filters[0]->count(), int32_t(c.filters.size()));
    // The clip actions are the rest of the tag: the writer's block, to the tag end.
    EXPECT_EQ(bool(r.flags & kPlaceHasClipActions), w.clipActions.has_value());
    if (w.clipActions) {
      ASSERT_TRUE(r.clipActions);
      // The block is written again on its own, since the record gives the clip actions as raw
      // bytes and not as parsed events. Its pointer and its position must name the same place in
      // the movie's buffer.
      const Bytes block = written([&](mw::BitWriter& out) { mw::writeClipActions(out, *w.clipActions); });
      EXPECT_EQ(Bytes(r.clipActions, r.clipActions + r.clipActionsLength), block);
      EXPECT_EQ(r.clipActionsPosition, r.clipActions - p.movie.buffer());
      EXPECT_EQ(r.clipActionsVersion, 10);
    }
  }
}

// The button records as the button code walks them: flags (0 ends), id,
// depth, MATRIX, for DefineButton2 a CXFORM with alpha, the filter list and
// the blend mode; the actions after them.
struct ReadButtonRecord {
  uint8_t states = 0;
  uint16_t id = 0, depth = 0;
  MATRIX matrix{};
  ColorTransform cx{};
  std::unique_ptr<render::SurfaceFilterList> filters;
  std::optional<uint8_t> blendMode;
};

// Leaves the reader just after the zero byte that ends the records, which is where the actions
// begin; the callers compare that position with the action offset. The low four flag bits are the
// button states, 0x10 announces a filter list and 0x20 a blend mode.
std::vector<ReadButtonRecord> readButtonRecords(SParser& reader, bool second) {
  std::vector<ReadButtonRecord> out;
  for (;;) {
    const uint8_t flags = reader.getByte();
    if (!flags) return out;
    ReadButtonRecord& r = out.emplace_back();
    r.states = flags & 0x0F;
    r.id = reader.getWord();
    r.depth = reader.getWord();
    reader.readMatrix(&r.matrix);
    // A DefineButton record ends with its matrix; reading on would take the next record's flags
    // for a colour transform.
    if (!second) continue;
    reader.readColorTransform(&r.cx, true);
    // The filter list has no length of its own to skip by, so it must be read in full before the
    // blend mode that follows it.
    if (flags & 0x10) {
      r.filters = std::make_unique<render::SurfaceFilterList>();
      readFilterList(reader, r.filters.get());
    }
    if (flags & 0x20) r.blendMode = reader.getByte();
  }
}

void expectRecords(const std::vector<ReadButtonRecord>& read, const std::vector<mw::ButtonRecord>& written,
                   bool second) {
  // Equal sizes are needed before written is indexed by the position in read.
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    const mw::ButtonRecord& w = written[i];
    EXPECT_EQ(read[i].states, w.states);
    EXPECT_EQ(read[i].id, w.characterId);
    EXPECT_EQ(read[i].depth, w.depth);
    EXPECT_EQ(read[i].matrix.tx, w.matrix.translateX);
    EXPECT_EQ(read[i].matrix.ty, w.matrix.translateY);
    EXPECT_EQ(read[i].matrix.a, w.matrix.hasScale ? w.matrix.scaleX : 0x10000);
    if (!second) continue;
    // The first multiplier and the last addition stand for the transform here; every term is
    // compared in the colour transform test.
    EXPECT_EQ(read[i].cx.pairs[kRedChannel].multiplier,
              w.colorTransform.hasMult ? w.colorTransform.mult[0] : 256);
    EXPECT_EQ(read[i].cx.pairs[kAlphaChannel].addition,
              w.colorTransform.hasAdd ? w.colorTransform.add[3] : 0);
    // A present but empty filter list must give a list with no filters and not a null pointer; the
    // third record of the button test is that case.
    EXPECT_EQ(read[i].filters != nullptr, w.filters.has_value());
    if (w.filters) {
      EXPECT_TRUE(read[i].filters->equals(*readList(*w.filters)));
    }
    EXPECT_EQ(read[i].blendMode, w.blendMode);
  }
}

TEST(WrittenRecords, ButtonRecordsConditionsColourTransformAndSounds) {
  mw::ColorTransform dim;
  dim.hasMult = true;
  dim.mult = {128, 128, 128, 200};
  std::vector<mw::ButtonRecord> records(3);
  records[0].states = mw::ButtonRecord::Up | mw::ButtonRecord::HitTest;
  records[0].characterId = 1;
  records[0].depth = 1;
  records[0].matrix = mw::Matrix::translate(-400, 20);
  records[1].states = mw::ButtonRecord::Over;
  records[1].characterId = 2;
  // A depth of 300 does not fit one byte, so a depth read as a byte would show here and upset the
  // rest of the record.
  records[1].depth = 300;
  records[1].matrix = mw::Matrix::scale(0x18000, 0x8000, 1, 2);
  records[1].colorTransform = dim;
  records[1].filters = someFilters();
  records[2].states = mw::ButtonRecord::Down;
  records[2].characterId = 1;
  records[2].depth = 2;
  records[2].blendMode = 3;
  records[2].filters = std::vector<mw::Filter>{};
  const std::vector<mw::ButtonCondAction> conditions = {{0x0008, {0x07, 0x00}}, {0x0D00, {0x06, 0x81, 0x00}}};
  const Bytes classicActions = {0x07, 0x06, 0x00};

  mw::SoundInfo looped;
  looped.loopCount = 4;
  looped.envelope = std::vector<mw::SoundEnvelopePoint>{{0, 0, 32768}, {44100, 32768, 0}};
  // There are four slots, one for each button transition. A slot with id 0 takes only its two
  // bytes, so slots 0 and 2 check that no SOUNDINFO is looked for there, and slot 3 has one
  // without optional fields.
  const std::array<mw::ButtonSound, 4> sounds = {{{0, {}}, {9, looped}, {0, {}}, {10, {}}}};

  // Only the first record goes into the DefineButton, as the others use a colour transform,
  // filters or a blend mode, which that tag cannot hold.
  std::vector<mw::ButtonRecord> classicRecords(records.begin(), records.begin() + 1);
  mw::Movie m = movieOf(false);
  // The buttons come before the tags that refer to them by id. Button 5 has conditions and the
  // menu flag, button 6 neither.
  m.add(mw::defineButton2(5, records, true, conditions));
  m.add(mw::defineButton2(6, records, false));
  m.add(mw::defineButton(7, classicRecords, classicActions));
  m.add(mw::defineButtonCxform(7, dim));
  m.add(mw::defineButtonSound(5, sounds));
  m.showFrame();
  PlayedRecords p;
  p.play(m);
  EXPECT_FALSE(p.fakes.player.quitRequested);

  for (uint16_t id : {5, 6}) {
    SCOPED_TRACE(id);
    const CharacterDefinition* button = p.movie.findCharacter(id);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->kind, kButtonCharacter);
    EXPECT_EQ(button->tagCode, 34);
    EXPECT_EQ(button->kindData.button.buttonFlags, id == 5 ? 1 : 0);
    // The kept data starts at the action offset, which counts from itself.
    SParser reader;
    reader.attach({button->data, size_t(button->dataLength)}, 0, button->dataLength);
    const int32_t actionOffset = reader.getWord();
    expectRecords(readButtonRecords(reader, true), records, true);
    if (id == 6) {
      // Without condition actions the offset is 0 and the data ends with the records.
      EXPECT_EQ(actionOffset, 0);
      EXPECT_EQ(reader.position(), button->dataLength);
      continue;
    }
    // The offset word is the first thing in the kept data, so an offset counted from itself is
    // also a position in this reader.
    EXPECT_EQ(actionOffset, reader.position());
    for (size_t i = 0; i < conditions.size(); ++i) {
      const int32_t start = reader.position();
      // The size counts its own two bytes, the condition word and the actions: the first block has
      // 2 + 2 + 2 = 6. The last block has size 0 and runs to the end of the data.
      const int32_t size = reader.getWord();
      EXPECT_EQ(size == 0, i + 1 == conditions.size());
      EXPECT_EQ(reader.getWord(), conditions[i].conditions);
      const int32_t end = size ? start + size : button->dataLength;
      EXPECT_EQ(Bytes(button->data + reader.position(), button->data + end), conditions[i].actions);
      // The actions were compared without moving the reader, so it is set to the next block by
      // hand.
      reader.setPosition(end);
    }
    EXPECT_FALSE(reader.hasError());
  }

  const CharacterDefinition* classic = p.movie.findCharacter(7);
  ASSERT_TRUE(classic);
  EXPECT_EQ(classic->tagCode, 7);
  SParser reader;
  reader.attach({classic->data, size_t(classic->dataLength)}, 0, classic->dataLength);
  expectRecords(readButtonRecords(reader, false), classicRecords, false);
  // A DefineButton has neither an offset nor conditions; its actions start right after the end of
  // the records and run to the end of the data.
  EXPECT_EQ(Bytes(classic->data + reader.position(), classic->data + classic->dataLength), classicActions);

  const CharacterTagData::Span cxform = p.movie.tagData(7).buttonCxform;
  ASSERT_TRUE(cxform.data);
  reader.attach({cxform.data, size_t(cxform.length)}, 0, cxform.length);
  ColorTransform read;
  // The transform is read without alpha, as DefineButtonCxform has none; the 200 set for alpha in
  // dim must therefore not appear.
  reader.readColorTransform(&read, false);
  EXPECT_EQ(read.flags, kColorTransformScales);
  EXPECT_EQ(read.pairs[kBlueChannel].multiplier, 128);
  EXPECT_EQ(read.pairs[kAlphaChannel].multiplier, 256);  // no alpha in a CXFORM
  EXPECT_EQ(reader.position(), cxform.length);

  // Each slot: a sound id, and its SOUNDINFO when the id is not 0.
  const CharacterTagData::Span sound = p.movie.tagData(5).buttonSound;
  ASSERT_TRUE(sound.data);
  reader.attach({sound.data, size_t(sound.length)}, 0, sound.length);
  for (const mw::ButtonSound& slot : sounds) {
    EXPECT_EQ(reader.getWord(), slot.soundId);
    if (!slot.soundId) continue;
    // The record is cleared first because readSoundInfo leaves absent fields as they were; that
    // makes 0 the expected value for a missing loop count or envelope.
    SoundInfo info{};
    reader.readSoundInfo(&info);
    EXPECT_EQ(info.loopCount, slot.info.loopCount.value_or(0));
    EXPECT_EQ(info.envelopePointCount, slot.info.envelope ? int32_t(slot.info.envelope->size()) : 0);
    if (slot.info.envelope) {
      EXPECT_EQ(info.envelope[1].position, 44100u);
    }
  }
  EXPECT_EQ(reader.position(), sound.length);
}

// DefineSound by compression: the format, sample count and (MP3 only) the
// seek samples are kept and the samples are the record's data; a
// compression above 6 defines nothing.
TEST(WrittenRecords, DefineSoundKeepsItsFormatAndSamplesOrDefinesNothing) {
  // The compression is the top four bits of the format byte: 0x6E gives 6, the last one accepted,
  // 0x7E gives 7 and 0xB2 gives 11.
  const struct {
    uint8_t format;
    uint16_t seekSamples;
    bool defined;
  } cases[] = {
      {0x0F, 0, true},                       // uncompressed, 44 kHz, 16-bit stereo
      {0x22, 1105, true},                    // MP3 at 5.5 kHz, 16-bit: the seek samples come first
      {0x6E, 0, true},                       // Nellymoser at 8 kHz, the last compression played
      {0x7E, 0, false},   {0xB2, 0, false},  // Speex
  };
  const Bytes samples = {1, 2, 3, 4, 5, 6, 7};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.format));
    mw::Movie m = movieOf(false);
    m.add(mw::defineSound(4, c.format, 44100, samples, c.seekSamples));
    m.showFrame();
    PlayedRecords p;
    p.play(m);
    EXPECT_FALSE(p.fakes.player.quitRequested);
    const CharacterDefinition* sound = p.movie.findCharacter(4);
    // The test stops if a sound is defined where none should be, or the other way round; for a
    // refused compression the absence is the whole result.
    ASSERT_EQ(sound != nullptr, c.defined);
    if (!sound) continue;
    EXPECT_EQ(sound->kind, kSoundCharacter);
    EXPECT_EQ(sound->kindData.sound.format, c.format);
    EXPECT_EQ(sound->kindData.sound.sampleCount, 44100);
    // The seek samples are kept apart from the data, so the MP3 case must give back the same seven
    // bytes as the others, without the two in front of them.
    EXPECT_EQ(sound->kindData.sound.latency, c.seekSamples);
    EXPECT_EQ(Bytes(sound->data, sound->data + sound->dataLength), samples);
  }
}

}  // namespace
}  // namespace player::test
