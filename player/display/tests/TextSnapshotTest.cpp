// Text snapshots over writer-made movies: a DefineText whose records use a
// DefineFont2 and a DefineFont3 font (with layout data), the joined text
// and its line endings, search, selections (past the glyph count too),
// the highlight colour, the character under a point, the run information
// with the 16.16 font scale, and the snapshots that cannot be made.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "player/display/CombinedDisplayHost.h"
#include "gc/tests/GCFixture.h"
#include "player/display/SObject.h"
#include "player/display/StaticText.h"
#include "player/display/TextSnapshot.h"
#include "player/display/tests/DrawNodes.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

// Checks text snapshots against a movie that SetUp writes, parses and dispatches to frame 0, so
// the fonts and texts come from real tags. SetUp then hangs the text node under a container sprite
// under a root, and the tests make snapshots by passing a container and that root. Selections live
// on the text node, so tests read them there as well as through the snapshot. The host's version8
// flag picks the font scale rule, and its default props are dropped before the collector is torn
// down.
class SnapshotHost final : public CombinedDisplayHost {
 public:
  bool isVersion8OrLater() const override { return version8; }
  int32_t timelineMovieVersion(ScriptThread*) override { return 10; }
  DisplayList* displayListOf(SubDisp*) override { return nullptr; }
  bool version8 = true;
  FakeSeams fakes;
};

class TextSnapshotTest : public gc::test::GCTest {
 protected:
  TextSnapshotTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    // "Helo" in a DefineFont2 font at 400 twips, then on a lower line "Wd"
    // in a DefineFont3 font at 300 twips.
    moviewriter::Movie made(10, {0, 2000, 0, 2000}, 24.0);
    made.add(moviewriter::defineFont2(1, cellFont("Helo", 512), 2));
    made.add(moviewriter::defineFont2(3, cellFont("Wd", 10240), 3));
    std::vector<moviewriter::TextRecord> records(2);
    records[0].fontId = 1;
    records[0].height = 400;
    records[0].color = moviewriter::Rgba{255, 0, 0, 255};
    records[0].x = 0;
    records[0].y = 500;
    // The indexes point into "Helo", so 0, 1, 2, 2, 3 spell "Hello". Each advance is the cell
    // width at this size: 512 * 400 / 1024 = 200 twips.
    records[0].glyphs = {{0, 200}, {1, 200}, {2, 200}, {2, 200}, {3, 200}};
    records[1].fontId = 3;
    records[1].height = 300;
    records[1].x = 0;
    records[1].y = 1200;
    // The same sum with the 20480 units of DefineFont3: 10240 * 300 / 20480 = 150 twips.
    records[1].glyphs = {{0, 150}, {1, 150}};
    made.add(moviewriter::defineText(2, moviewriter::TextDef{{0, 2000, 0, 2000}, {}, records, {}, {}}, 1));
    // A text over a DefineFont4 font.
    made.add(moviewriter::defineFont4(5, 0, "Four", {}));
    std::vector<moviewriter::TextRecord> four(1);
    four[0].fontId = 5;
    four[0].height = 400;
    four[0].glyphs = {{0, 200}, {1, 200}};
    made.add(moviewriter::defineText(6, moviewriter::TextDef{{0, 2000, 0, 2000}, {}, four, {}, {}}, 1));
    made.showFrame();
    bytes = made.fws();
    movie.emplace(host.fakes.seams());
    host.fakes.player.root = &*movie;
    movie->pushData(bytes.data(), int32_t(bytes.size()));
    movie->setPosition(movie->firstTagPosition);
    // Dispatching runs the definition tags; before it findCharacter has no text or font to return.
    movie->dispatchToFrame(0);
    root = sprite(nullptr);
    container = sprite(root);
    text = node(movie->findCharacter(2), container, 3);
  }
  void TearDown() override {
    host.dropDefaultProps();
    GCTest::TearDown();
    // The sprite characters go last, after the collector that held the nodes made from them.
    for (CharacterDefinition* c : sprites) CharacterDefinition::destroy(c, nullptr);
  }
  SObject* node(CharacterDefinition* character, SObject* parent, int32_t depth) {
    // The thread pointer is only the address of an int, so nothing these tests reach may
    // dereference it; timelineMovieVersion answers 10 without looking at it.
    return appendDrawNode(gc, character, parent, depth, reinterpret_cast<ScriptThread*>(&timeline), nullptr);
  }
  SObject* sprite(SObject* parent, int32_t depth = 1) {
    CharacterDefinition* c = sprites.emplace_back(CharacterDefinition::create());
    c->kind = kSpriteCharacter;
    return node(c, parent, depth);
  }

  SnapshotHost host;
  int timeline = 0;
  std::vector<uint8_t> bytes;
  std::optional<ScriptPlayer> movie;
  std::vector<CharacterDefinition*> sprites;
  SObject* root = nullptr;
  SObject* container = nullptr;
  SObject* text = nullptr;
};

TEST_F(TextSnapshotTest, TextAndLineEndings) {
  TextSnapshot* s = TextSnapshot::create(gc, container, false, root);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->text(), u"HelloWd");
  EXPECT_EQ(s->charCount(), 7);
  // The end index is inclusive: 0 to 6 covers all seven characters.
  EXPECT_EQ(s->getText(0, 6, false), u"HelloWd");
  EXPECT_EQ(s->getText(0, 6, true), u"Hello\nWd") << "the lower record starts a line";
  EXPECT_EQ(s->getText(3, 1, false), u"l") << "begin past end reads the character at begin";
  EXPECT_EQ(s->getText(5, 99, false), u"Wd");
  // "LLO" matches the "llo" at 2 only while the case flag is false.
  EXPECT_EQ(s->findText(0, u"LLO", false), 2);
  EXPECT_EQ(s->findText(0, u"LLO", true), -1);
  // The start itself is tried: 'l' stands at 2 and 3, and a start of 3 finds the second.
  EXPECT_EQ(s->findText(3, u"l", true), 3);
  EXPECT_EQ(s->findText(7, u"d", true), -1) << "a start past the text";
  std::u16string range;
  bool lineBreak = false;
  // 4 to 5 crosses the records, from the 'o' that ends the first to the 'W' that starts the
  // second.
  EXPECT_TRUE(staticTextRange(text, 4, 5, nullptr, &range, &lineBreak));
  EXPECT_EQ(range, u"oW");
}

TEST_F(TextSnapshotTest, Selections) {
  TextSnapshot* s = TextSnapshot::create(gc, container, false, root);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->getSelected(0, 6));
  s->setSelected(1, 2, 1);
  EXPECT_FALSE(s->getSelected(0, 0));
  // One selected character is enough: of 2 to 5 only 2 is selected.
  EXPECT_TRUE(s->getSelected(2, 5));
  EXPECT_EQ(s->getSelectedText(false), u"el");
  const auto* selection = static_cast<const GlyphSelection*>(text->props().textSelection);
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->color, 0xFFFFFF00u) << "opaque yellow until a colour is set";
  EXPECT_EQ(selection->selectedCount, 2);
  SRECT highlighted;
  rectSetEmpty(&highlighted);
  MATRIX identity;
  matrixSetIdentity(&identity, nullptr);
  addSelectedGlyphBounds(text, identity, &highlighted);
  // The selected glyphs' cells grown by 32 units of the cell (12.5 twips at 400 / 1024).
  EXPECT_NEAR(highlighted.xmin, 200 - 12.5, 1);
  // With advances of 200, glyph 1 starts at 200 and glyph 2 ends at 600, before the growth of
  // 12.5.
  EXPECT_NEAR(highlighted.xmax, 600 + 12.5, 1);
  // The cell top is 800 units above the baseline, 800 * 400 / 1024 = 312.5 twips, so the grown top
  // is 175.
  EXPECT_NEAR(highlighted.ymin, 500 - 312.5 - 12.5, 1);
  setGlyphsSelected(text, 7, 3, 9, 1);
  EXPECT_EQ(selection->selectedCount, 2) << "a range past the glyph count changes nothing";
  s->setSelectColor(0xFF00FF00);
  EXPECT_EQ(static_cast<const GlyphSelection*>(text->props().textSelection)->color, 0xFF00FF00u);
  s->clearSelections();
  EXPECT_EQ(text->props().textSelection, nullptr);
  EXPECT_FALSE(s->getSelected(0, 6));
}

TEST_F(TextSnapshotTest, CharacterUnderAndNearAPoint) {
  TextSnapshot* s = TextSnapshot::create(gc, container, false, root);
  ASSERT_NE(s, nullptr);
  // Glyph cells: 512 of 1024 units wide at 400 twips (200 twips), from 800
  // units above the baseline at y 500 (twips 187.5 to 578).
  EXPECT_EQ(s->hitTestTextNearPos(5, 20, 0), 0) << "inside the first glyph, even without a distance";
  EXPECT_EQ(s->hitTestTextNearPos(25, 20, 0), 2);
  // An x of 60 is 1200 twips, while "Hello" ends at 1000. The gap of 200 twips is 10 pixels, so a
  // distance of 0 misses and 20 reaches glyph 4.
  EXPECT_EQ(s->hitTestTextNearPos(60, 20, 0), -1);
  EXPECT_EQ(s->hitTestTextNearPos(60, 20, 20), 4) << "the nearest within the distance";
}

TEST_F(TextSnapshotTest, RunInformationScalesDefineFont3By3PerTwipIn1616) {
  struct Case {
    bool version8;
    double matrixA;
  };
  // 300 twips over 20480 units: 300 / 20480 in float, 300 * 3 / 65536 in 16.16.
  const Case cases[] = {{true, 300.0f / 20480.0f * 1024.0 / 300.0},
                        {false, 900.0 / 65536.0 * 1024.0 / 300.0}};
  // The two expected values are 0.05 and 0.046875, far enough apart for the 1e-6 tolerance to tell
  // which rule ran.
  for (const Case& c : cases) {
    host.version8 = c.version8;
    TextSnapshot* s = TextSnapshot::create(gc, container, false, root);
    ASSERT_NE(s, nullptr);
    std::vector<TextRunInfo> runs;
    // 5 and 6 are the two characters of the second record, so indexInRun counts from 0 again
    // there.
    s->getTextRunInfo(5, 6, &runs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[0].matrixA, c.matrixA, 1e-6) << c.version8;
    EXPECT_EQ(runs[0].indexInRun, 0);
    EXPECT_EQ(runs[1].indexInRun, 1);
    EXPECT_EQ(runs[0].font, "Cells");
    EXPECT_DOUBLE_EQ(runs[0].height, 15.0);
    EXPECT_TRUE(runs[0].hasCorners);
  }
}

TEST_F(TextSnapshotTest, DefineFont4TextHasNoGlyphsToWalk) {
  ASSERT_NE(movie->findCharacter(6), nullptr);
  ASSERT_NE(movie->findCharacter(5), nullptr);
  EXPECT_EQ(movie->findCharacter(5)->tagCode, kDefineFont4Tag);
  SObject* other = sprite(root, 4);
  SObject* four = node(movie->findCharacter(6), other, 1);
  int32_t visited = 0;
  EXPECT_FALSE(walkStaticGlyphs(four, nullptr, [&](const StaticGlyph&) {
    ++visited;
    return true;
  }));
  EXPECT_EQ(visited, 0);
  // Either outcome of create is accepted; a snapshot that is made must report no runs and hit
  // nothing, even with a distance of 100.
  if (TextSnapshot* s = TextSnapshot::create(gc, other, false, root)) {
    std::vector<TextRunInfo> runs;
    s->getTextRunInfo(0, 10, &runs);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(s->hitTestTextNearPos(5, 20, 100), -1);
  }
}

TEST_F(TextSnapshotTest, SnapshotsThatAreEmptyOrCannotBeMade) {
  SObject* empty = sprite(root, 2);
  TextSnapshot* s = TextSnapshot::create(gc, empty, false, root);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->text().empty());
  EXPECT_EQ(s->getText(0, 5, true), u"");
  EXPECT_EQ(TextSnapshot::create(gc, text, false, root), nullptr) << "static text is no container";
  SObject* deep = root;
  for (int32_t i = 0; i < 33; ++i) deep = sprite(deep, 5);
  EXPECT_EQ(TextSnapshot::create(gc, deep, false, root), nullptr) << "a path deeper than 32 levels";
  // A container that is gone resolves to nothing.
  TextSnapshot* kept = TextSnapshot::create(gc, container, false, root);
  ASSERT_NE(kept, nullptr);
  // The container is still alive and holds its text; only its depth changes, from 1 to 9. That is
  // enough for the kept snapshot to lose it, and it then answers with empty text, not with the
  // "HelloWd" it could read before.
  container->setDepth(9);
  EXPECT_EQ(kept->getText(0, 6, false), u"");
  EXPECT_FALSE(kept->getSelected(0, 6));
}

}  // namespace
}  // namespace player::test
