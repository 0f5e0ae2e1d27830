// The builder: what a fixture of a few lines writes. A small walker here reads
// the header and the tag list back, so each case states the movie it expects
// as codes, lengths and a few fields, not as bytes typed by hand.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "tools/moviewriter/Movie.h"

namespace moviewriter::test {
namespace {

constexpr Rect kStage{0, 6400, 0, 9600};

struct WalkedTag {
  uint16_t code;
  uint32_t length;
  bool longForm;
  std::vector<uint8_t> body;
};

uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

// Tags from `at` to the end; a tag that runs past the end stops the walk with its declared length.
std::vector<WalkedTag> walk(const std::vector<uint8_t>& b, size_t at) {
  std::vector<WalkedTag> tags;
  while (at + 2 <= b.size()) {
    const uint16_t head = uint16_t(le(b, at, 2));
    at += 2;
    WalkedTag t{uint16_t(head >> 6), uint32_t(head & 0x3F), false, {}};
    if (t.length == 0x3F) {
      t.length = le(b, at, 4);
      t.longForm = true;
      at += 4;
    }
    if (at + t.length > b.size()) {
      tags.push_back(t);
      break;
    }
    t.body.assign(b.begin() + long(at), b.begin() + long(at + t.length));
    at += t.length;
    tags.push_back(std::move(t));
  }
  return tags;
}

// The header's RECT here is the stage's: 15-bit fields, 9 bytes, so the tags start at 21.
constexpr size_t kFirstTag = 8 + 9 + 4;

std::vector<uint16_t> codes(const std::vector<WalkedTag>& tags) {
  std::vector<uint16_t> out;
  for (const auto& t : tags) out.push_back(t.code);
  return out;
}

Movie twoFrameFixture() {
  Movie m(10, kStage, 24.0);
  ShapeDef shape;
  shape.rectangle({0, 200, 0, 200}, shape.addFill(FillStyle::solid({255, 0, 0})));
  const uint16_t s = m.defineShape(shape);
  m.frame().place(1, s).name("a");
  m.showFrame();
  m.frame().modify(1).at(20, 40).ratio(1);
  m.frame().remove(1);
  m.showFrame();
  return m;
}

TEST(MovieTest, HeaderAndTagsOfAFixture) {
  const std::vector<uint8_t> b = twoFrameFixture().fws();
  ASSERT_GE(b.size(), kFirstTag);
  EXPECT_EQ(std::memcmp(b.data(), "FWS", 3), 0);
  EXPECT_EQ(b[3], 10);
  EXPECT_EQ(le(b, 4, 4), b.size());
  EXPECT_EQ(b[8] >> 3, 15);                    // RECT field width
  EXPECT_EQ(le(b, kFirstTag - 4, 2), 0x1800);  // 24.0 in 8.8
  EXPECT_EQ(le(b, kFirstTag - 2, 2), 2);       // frames
  const auto tags = walk(b, kFirstTag);
  EXPECT_EQ(codes(tags), (std::vector<uint16_t>{2, 26, 1, 26, 28, 1, 0}));
  // PlaceObject2 with character and name: flags 0x22, depth 1, id 1, "a".
  EXPECT_EQ(tags[1].body, (std::vector<uint8_t>{0x22, 1, 0, 1, 0, 'a', 0}));
  // Move, matrix and ratio: flags 0x15.
  EXPECT_EQ(tags[3].body[0], 0x15);
}

TEST(MovieTest, CompressedMovieHoldsTheSameTags) {
  const Movie m = twoFrameFixture();
  const std::vector<uint8_t> plain = m.fws(), packed = m.cws();
  EXPECT_EQ(std::memcmp(packed.data(), "CWS", 3), 0);
  EXPECT_EQ(le(packed, 4, 4), plain.size());
  std::vector<uint8_t> inflated(plain.size() - 8);
  uLongf size = uLongf(inflated.size());
  ASSERT_EQ(uncompress(inflated.data(), &size, packed.data() + 8, uLong(packed.size() - 8)), Z_OK);
  ASSERT_EQ(size, inflated.size());
  EXPECT_TRUE(std::equal(inflated.begin(), inflated.end(), plain.begin() + 8));
}

TEST(MovieTest, IdsAreHandedOutOnceAndExplicitIdsMoveTheNextPast) {
  Movie m(10, kStage, 24.0);
  EXPECT_EQ(m.takeId(), 1);
  EXPECT_EQ(m.takeId(40), 40);
  EXPECT_EQ(m.takeId(), 41);
  EXPECT_EQ(m.takeId(7), 7);
  EXPECT_EQ(m.takeId(), 42);
}

TEST(MovieTest, SpritesCountTheirFramesAndEndTheirTags) {
  Movie m(10, kStage, 24.0);
  Timeline sprite;
  sprite.place(1, 5);
  sprite.showFrame();
  sprite.replace(1, 6);
  sprite.showFrame();
  const uint16_t id = m.defineSprite(sprite, 30);
  m.showFrame();
  const auto tags = walk(m.fws(), kFirstTag);
  ASSERT_EQ(tags[0].code, 39);
  EXPECT_EQ(le(tags[0].body, 0, 2), id);
  EXPECT_EQ(le(tags[0].body, 2, 2), 2);
  const std::vector<uint8_t> inner(tags[0].body.begin() + 4, tags[0].body.end());
  EXPECT_EQ(codes(walk(inner, 0)), (std::vector<uint16_t>{26, 1, 26, 1, 0}));
}

TEST(MovieTest, PlacementsWithThirdFormFieldsBecomePlaceObject3) {
  Movie m(10, kStage, 24.0);
  m.frame().place(3, 9).className("a.B").blendMode(2).visible(1);
  const auto tags = walk(m.fws(), kFirstTag);
  ASSERT_EQ(tags[0].code, 70);
  EXPECT_EQ(tags[0].body[0], 0x02);  // character
  EXPECT_EQ(tags[0].body[1], 0x2A);  // visible, class name, blend mode
  EXPECT_EQ(std::string(tags[0].body.begin() + 4, tags[0].body.begin() + 7), "a.B");
}

TEST(MovieTest, LongHeadersFromSixtyThreeBytesOrWhenForced) {
  const struct {
    size_t bodyLength;
    bool force;
    bool longForm;
  } cases[] = {{0, false, false}, {62, false, false}, {63, false, true}, {4, true, true}};
  for (const auto& c : cases) {
    Tag tag(uint16_t(87), std::vector<uint8_t>(c.bodyLength, 0xAB));
    tag.forceLong = c.force;
    const auto tags = walk(encodeTag(tag), 0);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].code, 87);
    EXPECT_EQ(tags[0].length, c.bodyLength);
    EXPECT_EQ(tags[0].longForm, c.longForm) << c.bodyLength;
  }
}

TEST(MovieTest, BrokenForms) {
  // A top-bit length, a cut-off last tag, lying header fields and a lying count.
  Movie m(10, kStage, 24.0);
  Tag huge(TagCode::DefineSprite, {1, 0, 0, 0});
  huge.declaredLength = 0x80000004u;
  m.add(huge);
  m.add(symbolClass(std::vector<Symbol>{{0, "A"}}, 3));
  m.showFrame();
  m.declareFrameCount(9);
  m.declareFileLength(77);
  const std::vector<uint8_t> whole = m.fws();
  EXPECT_EQ(le(whole, 4, 4), 77u);
  EXPECT_EQ(le(whole, kFirstTag - 2, 2), 9);
  EXPECT_EQ(le(whole, kFirstTag, 2), 39 << 6 | 0x3F);
  EXPECT_EQ(le(whole, kFirstTag + 2, 4), 0x80000004u);
  const size_t symbols = kFirstTag + 6 + 4;
  EXPECT_EQ(le(whole, symbols + 2, 2), 3);  // three declared, one written

  Movie cut(10, kStage, 24.0);
  cut.add(Tag(uint16_t(87), std::vector<uint8_t>(10, 1)));
  cut.omitEnd();
  cut.cutTail(4);
  const std::vector<uint8_t> b = cut.fws();
  EXPECT_EQ(le(b, 4, 4), b.size() + 4);  // the header still names the whole movie
  const auto tags = walk(b, kFirstTag);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].length, 10u);
  EXPECT_TRUE(tags[0].body.empty());  // the walker saw it run past the end
}

}  // namespace
}  // namespace moviewriter::test
