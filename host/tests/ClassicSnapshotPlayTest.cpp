// The classic text snapshot natives (id 1067) in the assembled player: a
// movie-writer stage whose clip "a" holds the static text "Hello" (a cell
// font without outlines), played headless; each case calls ASnative(1067,
// index) on a snapshot object constructed for the clip, the way a movie's
// script does. The ranges: getText, getSelected and setSelected end one
// past the last character, getTextRunInfo at the last character itself.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/net/ClassicPeerCalls.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/TextSnapshotNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/roots/GCRoot.h"
#include "host/HeadlessHost.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/tests/ClassicNativesPlay.h"
#include "host/tests/HeadlessPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/StaticText.h"
#include "player/display/TextSnapshot.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/tests/MovieFakes.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using classic::ScriptAtom;
using classic::ScriptObject;

constexpr int32_t kSnapshot = 1067;
enum : int32_t {
  kCharCount = 1,
  kSetSelected = 2,
  kGetSelected = 3,
  kGetText = 4,
  kGetSelectedText = 5,
  kHitTest = 6,
  kFindText = 7,
  kSetSelectColor = 8,
  kGetTextRunInfo = 9,
};

std::vector<uint8_t> snapshotMovie(int32_t version) {
  mw::Movie m(uint8_t(version), mw::Rect{0, 120 * 20, 0, 80 * 20}, 12.0);
  m.add(mw::setBackgroundColor({0xFF, 0xFF, 0xFF, 255}));
  const uint16_t font = m.takeId(), textId = m.takeId();
  m.add(mw::defineFont2(font, cellFont("Helo", 512), 2));
  std::vector<mw::TextRecord> records(1);
  records[0].fontId = font;
  records[0].height = 400;
  records[0].color = mw::Rgba{255, 0, 0, 255};
  records[0].x = 0;
  records[0].y = 500;
  records[0].glyphs = {{0, 200}, {1, 200}, {2, 200}, {2, 200}, {3, 200}};
  m.add(mw::defineText(textId, mw::TextDef{{0, 2000, 0, 2000}, {}, records, {}, {}}, 1));
  mw::Timeline holder;
  holder.place(1, textId);
  holder.showFrame();
  const uint16_t clip = m.defineSprite(holder);
  m.frame().place(1, clip).at(20 * 20, 10 * 20).name("a");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

class ClassicSnapshotPlay : public ClassicNativesPlay {
 protected:
  void start(int32_t version) { startWith(snapshotMovie(version), 2); }
  // A snapshot object of the clip, held for the case.
  ScriptObject* snapshot() { return construct(kSnapshot, {clipHandle()}); }
  std::string on(ScriptObject* s, int32_t index, std::vector<ScriptAtom> args = {}) {
    return textOf(call(kSnapshot, index, s, std::move(args)));
  }
};

TEST_F(ClassicSnapshotPlay, ConstructionNeedsOneClipReference) {
  start(8);
  run([&] {
    ScriptObject* s = snapshot();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind(), classic::kTextSnapshotObjectKind);
    EXPECT_EQ(on(s, kCharCount), "5");
    EXPECT_EQ(on(s, kCharCount, {number(1)}), "undefined");  // exactly no argument
    ScriptObject* plain = newObject();
    EXPECT_EQ(on(plain, kCharCount), "undefined");
    call(kSnapshot, 0, plain, {clipHandle()});  // not constructing
    EXPECT_EQ(plain->kind(), 0);
  });
}

TEST_F(ClassicSnapshotPlay, RangesEndOnePastButRunInfoIncludesTheEnd) {
  start(8);
  run([&] {
    ScriptObject* s = snapshot();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(on(s, kGetText, {number(0), number(5)}), "Hello");
    EXPECT_EQ(on(s, kGetText, {number(1), number(3)}), "el");
    EXPECT_EQ(on(s, kGetText, {number(3), number(1)}), "l");  // an end below the start: one character
    EXPECT_EQ(on(s, kGetText, {number(0)}), "undefined");
    on(s, kSetSelected, {number(1), number(3), boolean(true)});
    EXPECT_EQ(on(s, kGetSelectedText), "el");
    EXPECT_EQ(on(s, kGetSelected, {number(3), number(5)}), "false");
    EXPECT_EQ(on(s, kGetSelected, {number(2), number(4)}), "true");
    ScriptObject* runs = classic::objectOfAtom(call(kSnapshot, kGetTextRunInfo, s, {number(0), number(3)}));
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(runs->getLength(), 4);
    ScriptAtom second;
    runs->getElement(1, second);
    ScriptObject* glyph = classic::objectOfAtom(second);
    ASSERT_NE(glyph, nullptr);
    ScriptAtom selected;
    ASSERT_TRUE(side->variableNamed(glyph, "selected", selected));
    EXPECT_EQ(textOf(selected), "true");
    ScriptAtom::setUndefined(second);
    EXPECT_EQ(on(s, kFindText, {number(0), text("LLO"), boolean(false)}), "2");
    EXPECT_EQ(on(s, kFindText, {number(0), text("LLO"), boolean(true)}), "-1");
  });
}

// Snapshot objects dropped, replaced by another native data or collected
// leave the collector to free their snapshots (held under AddressSanitizer).
TEST_F(ClassicSnapshotPlay, DroppedSnapshotObjectsLeaveTheirSnapshotsToTheCollector) {
  start(8);
  run([&] {
    for (int i = 0; i < 20; ++i) ASSERT_NE(snapshot(), nullptr);
    ScriptObject* replaced = snapshot();
    ASSERT_NE(replaced, nullptr);
    replaced->replaceNativeData(0, nullptr, nullptr);
    EXPECT_EQ(replaced->nativeData(), nullptr);
    held.clear();
  });
  played->usePlayer([](CorePlayer& player) { player.collector()->collect(false); });
  // The clip's text is still there for a new snapshot.
  run([&] {
    ScriptObject* again = snapshot();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(on(again, kCharCount), "5");
    held.clear();
  });
  played->usePlayer([](CorePlayer& player) { player.collector()->collect(false); });
}

TEST_F(ClassicSnapshotPlay, SetSelectColorIgnoresTheTopByte) {
  start(8);
  run([&] {
    ScriptObject* s = snapshot();
    ASSERT_NE(s, nullptr);
    on(s, kSetSelected, {number(0), number(5), boolean(true)});
    SObject* textNode = clipNode()->firstChild();
    ASSERT_NE(textNode, nullptr);
    for (double color : {16711680.0, 4294901760.0, 889126912.0 /* 0x34FF0000 */}) {
      on(s, kSetSelectColor, {number(color)});
      const auto* selection = static_cast<const GlyphSelection*>(textNode->props().textSelection);
      ASSERT_NE(selection, nullptr);
      EXPECT_EQ(selection->color, 0xFFFF0000u) << color;
    }
  });
}

}  // namespace
}  // namespace player::test
