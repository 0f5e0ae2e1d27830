// TextSnapshot through a container's textSnapshot getter, over a
// writer-made movie: two static texts placed on the root timeline ("Hello"
// over "World" at depth 3, "Hold" lower down at depth 5) read as one
// string; the two range conventions, search, selections across the texts,
// the highlight colour, the character under and near a point, the run
// information, and the containers that have no snapshot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/display/ContainerClasses.h"
#include "binding/display/tests/WrittenMovieFixture.h"
#include "binding/text/TextSnapshotClasses.h"
#include "player/display/StaticText.h"
#include "tools/moviewriter/FontTags.h"

namespace velmora::test {
namespace {

using player::test::cellFont;

namespace mw = moviewriter;

// One font of 1024 units whose glyphs are 512 wide, 800 up and 200 down.
// A record of the glyphs (indexes into "HeloWrd") at 400 twips, each 200
// twips on from the last.
mw::TextRecord line(int16_t y, std::vector<uint32_t> glyphs, bool withFont) {
  mw::TextRecord r;
  if (withFont) {
    r.fontId = 1;
    r.height = 400;
    r.color = mw::Rgba{255, 0, 0, 255};
  }
  r.x = 0;
  r.y = y;
  for (uint32_t g : glyphs) r.glyphs.push_back({g, 200});
  return r;
}

std::vector<uint8_t> staticTextMovie() {
  mw::Movie m(10, mw::Rect{0, 4000, 0, 4000}, 12.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::defineFont2(1, cellFont("HeloWrd"), 2));
  const mw::Rect bounds{0, 4000, 0, 4000};
  m.add(mw::defineText(
      2,
      mw::TextDef{bounds, {}, {line(500, {0, 1, 2, 2, 3}, true), line(1200, {4, 3, 5, 2, 6}, false)}, {}, {}},
      1));
  m.add(mw::defineText(3, mw::TextDef{bounds, {}, {line(1900, {0, 3, 2, 6}, true)}, {}, {}}, 1));
  m.showFrame();
  return m.fws();
}

class TextSnapshotTest : public WrittenMovieTest {
 protected:
  void SetUp() override {
    WrittenMovieTest::SetUp();
    load(staticTextMovie());
    inCore([&] {
      hello = placeText(2, 3);
      hold = placeText(3, 5);
    });
  }
  void TearDown() override {
    inCore([&] {
      for (player::SObject* text : {hello, hold}) text->setTimeline(nullptr);
    });
    WrittenMovieTest::TearDown();
  }
  // A static text node under the root as its timeline places one.
  player::SObject* placeText(uint16_t id, int32_t depth) {
    auto* text = new (gc) player::SObject();
    text->setCharacter(movie->findCharacter(id));
    text->setFlags(player::kVisible);
    player::MATRIX identity;
    player::matrixSetIdentity(&identity, nullptr);
    text->setMatrix(identity);
    text->setTimeline(movie.get());
    list->insertChildAt(rootNode, text, 1000, false);
    text->setDepth(depth);
    return text;
  }
  TextSnapshotObject* snapshotOfRoot() {
    if (!clip) clip = rootClip();
    auto* made = static_cast<TextSnapshotObject*>(clip->textSnapshot());
    EXPECT_NE(made, nullptr);
    return pin(made);
  }
  std::string textOf(String* s) { return s ? text(s) : "(null)"; }
  Atom read(ArrayObject* runs, uint32_t i, const char* name) {
    return top->getPublicProperty(runs->getUintProperty(i), name);
  }

  MovieClipObject* clip = nullptr;  // the root's, made once
  player::SObject* hello = nullptr;
  player::SObject* hold = nullptr;
};

TEST_F(TextSnapshotTest, TextOfTheTimelinesStaticTextAndSearch) {
  run([&] {
    TextSnapshotObject* s = snapshotOfRoot();
    EXPECT_EQ(s->charCount(), 14);
    const struct {
      int32_t begin, end;
      bool lineEndings;
      const char* text;
    } texts[] = {
        {0, 14, false, "HelloWorldHold"},  // the end clamped to the last character
        {0, 4, false, "Hello"},            // the end is the last character itself
        {3, 1, false, "l"},                // an end below the begin becomes the begin
        {-5, 2, false, "Hel"},
        {0, 14, true, "Hello\nWorld\nHold"},
        {8, 11, true, "ld\nHo"},
    };
    for (const auto& t : texts)
      EXPECT_EQ(textOf(s->getText(t.begin, t.end, t.lineEndings)), t.text) << t.begin << ".." << t.end;

    const struct {
      int32_t begin;
      const char* find;
      bool caseSensitive;
      int32_t at;
    } finds[] = {
        {0, "world", false, 5}, {0, "world", true, -1}, {0, "World", true, 5}, {5, "o", true, 6},
        {0, "dH", true, 9},     {0, "", true, -1},      {14, "d", true, -1},   {-1, "H", true, -1},
    };
    for (const auto& f : finds) EXPECT_EQ(s->findText(f.begin, str(f.find), f.caseSensitive), f.at) << f.find;
    EXPECT_EQ(error([&] { s->findText(0, nullptr, true); }), "TypeError 2007: 2007:textToFind||");
  });
}

TEST_F(TextSnapshotTest, SelectionsSpanTheTextsAndTakeTheirColour) {
  run([&] {
    TextSnapshotObject* s = snapshotOfRoot();
    s->setSelected(3, 7, true);   // characters 3 to 6: "loWo"
    s->setSelected(9, 11, true);  // "dH", across the two texts
    EXPECT_EQ(textOf(s->getSelectedText(false)), "loWodH");
    EXPECT_EQ(textOf(s->getSelectedText(true)), "lo\nWod\nH");
    const struct {
      int32_t begin, end;
      bool selected;
    } ranges[] = {{3, 3, true}, {7, 8, false}, {0, 3, false}, {0, 4, true}, {10, 11, true}, {11, 14, false}};
    for (const auto& r : ranges)
      EXPECT_EQ(s->getSelected(r.begin, r.end), r.selected) << r.begin << ".." << r.end;
    s->setSelected(0, 14, false);
    EXPECT_EQ(textOf(s->getSelectedText(false)), "");

    s->setSelectColor(16711680);
    for (player::SObject* text : {hello, hold}) {
      auto* selection = static_cast<player::GlyphSelection*>(text->props().textSelection);
      ASSERT_NE(selection, nullptr);
      EXPECT_EQ(selection->color, 0xFFFF0000u) << "red 255, green 0, blue 0, opaque";
    }
  });
}

TEST_F(TextSnapshotTest, CharacterUnderOrNearAPoint) {
  run([&] {
    TextSnapshotObject* s = snapshotOfRoot();
    // Glyph cells run 200 twips wide from x 0, from 312 twips above each
    // baseline (500, 1200, 1900) to 78 below.
    const struct {
      double x, y, distance;
      int32_t index;
    } points[] = {
        {5, 20, 0, 0},     {15, 20, 0, 1},      {5, 55, 0, 5},
        {5, 90, 0, 10},    {5, 200, 0, -1},  // under no glyph, no nearest search
        {5, 200, 100, -1},                   // the nearest centre lies about 111 pixels away
        {5, 200, 120, 10}, {5, 200, 40000, 10},
    };
    for (const auto& p : points)
      EXPECT_EQ(s->hitTestTextNearPos(p.x, p.y, p.distance), p.index)
          << p.x << "," << p.y << " " << p.distance;
  });
}

TEST_F(TextSnapshotTest, RunInformationPerGlyph) {
  run([&] {
    TextSnapshotObject* s = snapshotOfRoot();
    s->setSelected(1, 2, true);
    ArrayObject* runs = s->getTextRunInfo(0, 5);
    ASSERT_EQ(runs->getLength(), 6u) << "the end is the last character itself";
    const struct {
      uint32_t at;
      int32_t indexInRun;
      bool selected;
      double tx, ty;
    } glyphs[] = {{0, 0, false, 0, 25}, {1, 1, true, 10, 25}, {4, 4, false, 40, 25}, {5, 0, false, 0, 60}};
    for (const auto& g : glyphs) {
      EXPECT_EQ(atomToNumber(read(runs, g.at, "indexInRun")), g.indexInRun) << g.at;
      EXPECT_EQ(read(runs, g.at, "selected"), booleanAtom(g.selected)) << g.at;
      EXPECT_EQ(atomToNumber(read(runs, g.at, "matrix_tx")), g.tx) << g.at;
      EXPECT_EQ(atomToNumber(read(runs, g.at, "matrix_ty")), g.ty) << g.at;
      EXPECT_EQ(textOf(atomToString(core, read(runs, g.at, "font"))), "Cells");
      EXPECT_EQ(atomToNumber(read(runs, g.at, "height")), 20);
      // The em-normalised matrix of a 400-twip font of 1024 units.
      EXPECT_EQ(atomToNumber(read(runs, g.at, "matrix_a")), 1);
      EXPECT_EQ(atomToNumber(read(runs, g.at, "matrix_b")), 0);
    }
    // The second glyph's cell, bottom left, bottom right, top right, top
    // left: 10 to 20 pixels across, from 3.9 below the baseline at 25 to
    // 15.6 above it.
    const struct {
      const char* name;
      double value;
    } corners[] = {{"corner0x", 10},          {"corner0y", 25 + 3.90625}, {"corner1x", 20},
                   {"corner2y", 25 - 15.625}, {"corner3x", 10},           {"corner3y", 25 - 15.625}};
    for (const auto& c : corners) EXPECT_NEAR(atomToNumber(read(runs, 1, c.name)), c.value, 0.05) << c.name;
    EXPECT_EQ(s->getTextRunInfo(3, 1)->getLength(), 1u) << "an end below the begin becomes the begin";
    EXPECT_EQ(s->getTextRunInfo(12, 100)->getLength(), 2u);
  });
}

TEST_F(TextSnapshotTest, ContainersWithoutTextOrWithoutASnapshot) {
  run([&] {
    // A timeline without static text: an empty snapshot.
    player::SObject* empty = node();
    list->insertChildAt(rootNode, empty, 1000, false);
    empty->setTimeline(movie.get());
    auto* none =
        static_cast<TextSnapshotObject*>(adopt<MovieClipObject>(empty, p::cls::MovieClip)->textSnapshot());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->charCount(), 0);
    EXPECT_EQ(textOf(none->getText(0, 10, true)), "");
    EXPECT_EQ(none->findText(0, str("H"), true), -1);
    EXPECT_EQ(none->hitTestTextNearPos(5, 20, 1000), -1);
    EXPECT_EQ(none->getTextRunInfo(0, 10)->getLength(), 0u);
    empty->setTimeline(nullptr);

    // A container without a timeline has none, nor has a TextLine even
    // over a timeline.
    EXPECT_EQ(object()->textSnapshot(), nullptr);
    VTable* lineTable = top->getClassById(p::cls::TextLine)->instanceVTable();
    auto* line = pin(ScriptObject::createSized<ContainerObject>(
        lineTable, lineTable, top->getClassById(p::cls::TextLine)->prototypePtr()));
    line->bindCoreObject(node());
    list->insertChildAt(rootNode, line->coreObject(), 1000, false);
    line->coreObject()->setTimeline(movie.get());
    EXPECT_EQ(line->textSnapshot(), nullptr);
    line->coreObject()->setTimeline(nullptr);

    // Script cannot make one; the snapshot taken does not follow the tree.
    EXPECT_EQ(error([&] { top->constructWithSignature(top->getClassById(p::cls::TextSnapshot)); }),
              "ArgumentError 2012: 2012:plumo.text::TextSnapshot||");
    TextSnapshotObject* s = snapshotOfRoot();
    list->removeObject(hold, false);
    EXPECT_EQ(s->charCount(), 14);
    EXPECT_EQ(textOf(s->getText(0, 14, false)), "HelloWorldHold");
    EXPECT_EQ(snapshotOfRoot()->charCount(), 10);
  });
}

}  // namespace
}  // namespace velmora::test
