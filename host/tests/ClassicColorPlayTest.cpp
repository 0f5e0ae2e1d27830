// The classic colour object (id 700) and Transform (id 1106) natives in the
// assembled player: a movie-writer stage with one empty clip "a", played
// headless. The colour object finds the clip through its "target" path and
// its changes are read back from the clip's display node; the Transform
// is bound to the clip's handle and sets the clip's matrix and colour
// transform.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/net/ClassicPeerCalls.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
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
#include "player/movie/ScriptThread.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using classic::ScriptAtom;
using classic::ScriptObject;

// These are the id and index pairs handed to call(): the first line holds the native tables' ids,
// the next two the indices inside tables 700 and 1106. Index 1 of 700 and index 102 of 1106 are
// unrelated, so a constant has to be paired with the id of its own table.
constexpr int32_t kColorObject = 700, kTransform = 1106, kColorTransform = 1105;
constexpr int32_t kSetRGB = 0, kSetTransform = 1, kGetRGB = 2, kGetTransform = 3;
constexpr int32_t kSetMatrix = 102, kGetColorTransform = 105, kSetColorTransform = 106;

// The stage and the placement are in twips, 20 to a pixel: a stage of 120 by 80 pixels with the
// clip at (20, 10). The second showFrame has no display change, so the clip placed in the first
// frame is still there in the second.
std::vector<uint8_t> colorMovie(int32_t version) {
  mw::Movie m(uint8_t(version), mw::Rect{0, 120 * 20, 0, 80 * 20}, 12.0);
  m.add(mw::setBackgroundColor({0xFF, 0xFF, 0xFF, 255}));
  mw::Timeline empty;
  empty.showFrame();
  const uint16_t clip = m.defineSprite(empty);
  m.frame().place(1, clip).at(20 * 20, 10 * 20).name("a");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

class ClassicColorPlay : public ClassicNativesPlay {
 protected:
  // Must run before any other helper, since the clip, its node and the natives come from the movie
  // it starts. A case that loops over versions calls it again for each version.
  void start(int32_t version) { startWith(colorMovie(version)); }
  // A colour object whose "target" is the value.
  ScriptObject* colorObject(ScriptAtom target) {
    // The target is an ordinary variable of a plain object, so it can be a path, a clip reference
    // or undefined, and nothing is resolved here.
    ScriptObject* o = newObject();
    o->setVariableNamed("target", target, 0);
    return o;
  }
  // The clip's colour transform: multipliers then additions, r g b a.
  std::vector<int32_t> clipColor() {
    // clipNode() is used without a null check, so the clip must still be on the display list.
    // Naming the channels in a list fixes the output order whatever the enumerators' values are.
    const ColorTransform& x = clipNode()->props().colorTransform;
    std::vector<int32_t> out;
    for (ColorChannel c : {kRedChannel, kGreenChannel, kBlueChannel, kAlphaChannel})
      out.push_back(x.pairs[c].multiplier);
    for (ColorChannel c : {kRedChannel, kGreenChannel, kBlueChannel, kAlphaChannel})
      out.push_back(x.pairs[c].addition);
    return out;
  }
};

// A multiplier of 256 is a factor of one, which getTransform reports as 100 percent. With
// additions of 0 the colour passes through unchanged.
const std::vector<int32_t> kUntransformed = {256, 256, 256, 256, 0, 0, 0, 0};

TEST_F(ClassicColorPlay, SetRGBSetsAdditionsAndGetRGBReadsThemBack) {
  start(8);
  run([&] {
    ScriptObject* color = colorObject(text("a"));
    // 3368601 is 0x336699, so the additions are 51, 102 and 153. The three colour multipliers drop
    // to 0, which makes the colour a replacement and not a tint, while the alpha pair keeps 256
    // and 0.
    call(kColorObject, kSetRGB, color, {number(3368601)});
    EXPECT_EQ(clipColor(), (std::vector<int32_t>{0, 0, 0, 256, 51, 102, 153, 0}));
    EXPECT_EQ(call(kColorObject, kGetRGB, color).numberValue(), 3368601);
    // The colour object takes the clip out of its timeline's control already in a version 8 movie.
    // The Transform natives differ here and do so from version 9.
    EXPECT_TRUE(clipNode()->hasFlag(kNotTimelineControlled));
    // All bits of -1 are set, so each of the three colour bytes is 255; nothing spills over into
    // alpha.
    call(kColorObject, kSetRGB, color, {number(-1)});
    EXPECT_EQ(clipColor(), (std::vector<int32_t>{0, 0, 0, 256, 255, 255, 255, 0}));
  });
}

TEST_F(ClassicColorPlay, SetTransformTakesPercentagesAndLow16BitAdditions) {
  start(8);
  // Percentages become multipliers in 256ths, so 50 gives 128. Additions keep their low 16 bits as
  // a signed number: 70000 - 65536 = 4464, and -20 stays -20.
  const struct {
    const char* name;
    double value;
    std::vector<int32_t> expected;
  } cases[] = {
      {"ra", 50, {128, 256, 256, 256, 0, 0, 0, 0}},
      {"ga", 33.3, {256, 85, 256, 256, 0, 0, 0, 0}},  // 85.248 truncated
      {"rb", 70000, {256, 256, 256, 256, 4464, 0, 0, 0}},
      {"ab", -20, {256, 256, 256, 256, 0, 0, 0, -20}},
  };
  run([&] {
    ScriptObject* color = colorObject(text("a"));
    for (const auto& c : cases) {
      // Both calls are needed to undo the case before. setRGB(0) zeroes the colour additions,
      // among them "gb", which the object below leaves out; setTransform then restores the
      // multipliers and the alpha pair, which setRGB does not touch.
      call(kColorObject, kSetRGB, color, {number(0)});
      call(kColorObject, kSetTransform, color,
           {objectAtom(numbers(
               {{"ra", 100}, {"ga", 100}, {"ba", 100}, {"aa", 100}, {"rb", 0}, {"ab", 0}, {"bb", 0}}))});
      // A fatal assertion returns from the lambda and so skips the remaining cases, which would
      // otherwise be measured from a wrong starting colour.
      ASSERT_EQ(clipColor(), kUntransformed);
      // The object has a single field, so this also shows that absent fields leave their part of
      // the colour transform as it was.
      call(kColorObject, kSetTransform, color, {objectAtom(numbers({{c.name, c.value}}))});
      EXPECT_EQ(clipColor(), c.expected) << c.name;
    }
    // The blue addition is now -10 with red and green at 0. getRGB combines the signed additions
    // without masking them to bytes, so the result is negative.
    call(kColorObject, kSetTransform, color, {objectAtom(numbers({{"bb", -10}}))});
    EXPECT_LT(call(kColorObject, kGetRGB, color).numberValue(), 0);
  });
}

TEST_F(ClassicColorPlay, GetTransformMakesEightNumbersInOrder) {
  start(8);
  run([&] {
    ScriptObject* color = colorObject(text("a"));
    ScriptObject* t = classic::objectOfAtom(call(kColorObject, kGetTransform, color));
    ASSERT_NE(t, nullptr);
    for (const char* name : {"ra", "ga", "ba", "aa"}) EXPECT_EQ(numberOf(t, name), 100) << name;
    for (const char* name : {"rb", "gb", "bb", "ab"}) EXPECT_EQ(numberOf(t, name), 0) << name;
    std::string order;
    // The record table is walked directly because the order of the fields matters here. The count
    // in use can include dead records, which are skipped.
    for (int32_t i = 0; i < t->m_recordsInUse; ++i) {
      if (!t->m_records[i].isLive()) continue;
      ScriptAtom name;
      t->m_records[i].nameAtom(name);
      // The text is newly allocated and belongs to the caller, so it is copied into the string
      // before it is freed. A null text shows up as a question mark.
      char* n = m_calls->atomToNewText(name);
      order += std::string(n ? n : "?") + " ";
      gc::freeIfNotNull(n);
    }
    // The fields come in pairs by channel, multiplier before addition, unlike clipColor(), which
    // lists all multipliers first.
    EXPECT_EQ(order, "ra rb ga gb ba bb aa ab ");
  });
}

TEST_F(ClassicColorPlay, AColorObjectWithoutAReachableTargetChangesNothing) {
  start(8);
  run([&] {
    // The three objects have no "target" at all, an undefined one, and a path that leads to no
    // clip.
    for (ScriptObject* color : {newObject(), colorObject(ScriptAtom()), colorObject(text("nowhere"))}) {
      call(kColorObject, kSetRGB, color, {number(0xFF0000)});
      // Undefined keeps a missing clip apart from a black one, for which getRGB would return the
      // number 0.
      EXPECT_EQ(call(kColorObject, kGetRGB, color).kind(), classic::kAtomUndefined);
      EXPECT_EQ(clipColor(), kUntransformed);
    }
    // A clip reference works as well as its path.
    call(kColorObject, kSetRGB, colorObject(clipHandle()), {number(0x010203)});
    EXPECT_EQ(clipColor(), (std::vector<int32_t>{0, 0, 0, 256, 1, 2, 3, 0}));
  });
}

TEST_F(ClassicColorPlay, TransformSetsTheClipsMatrixAndColorTransform) {
  for (int32_t version : {8, 9}) {
    start(version);
    run([&] {
      ScriptObject* transform = construct(kTransform, {clipHandle()});
      ASSERT_NE(transform, nullptr);
      EXPECT_EQ(transform->kind(), 38);
      call(kTransform, kSetMatrix, transform,
           {objectAtom(numbers({{"a", 2}, {"b", 0}, {"c", 0}, {"d", 0.5}, {"tx", 1.55}, {"ty", -3}}))});
      const MATRIX& m = clipNode()->matrix();
      // Translations arrive in pixels and are stored in twips: 1.55 * 20 = 31 and -3 * 20 = -60.
      EXPECT_EQ(m.tx, 31);
      EXPECT_EQ(m.ty, -60);
      EXPECT_EQ(matrixGetA(m), 2);
      // Only a version-9 clip leaves its timeline's control.
      EXPECT_EQ(clipNode()->hasFlag(kNotTimelineControlled), version >= 9) << version;
      // A plain object with a colour transform's fields is ignored.
      call(kTransform, kSetColorTransform, transform,
           {objectAtom(numbers({{"redMultiplier", 0}, {"redOffset", 9}}))});
      EXPECT_EQ(clipColor(), kUntransformed);
      // The arguments are four multipliers, then four offsets, in the order r g b a. A multiplier
      // of 0.5 is stored as 128, and the offsets 10 and -5 are stored as they are.
      ScriptObject* ct = construct(kColorTransform, {number(0.5), number(1), number(1), number(1), number(10),
                                                     number(0), number(0), number(-5)});
      ASSERT_NE(ct, nullptr);
      call(kTransform, kSetColorTransform, transform, {objectAtom(ct)});
      EXPECT_EQ(clipColor(), (std::vector<int32_t>{128, 256, 256, 256, 10, 0, 0, -5}));
    });
  }
}

// The assembled player defines the geometry classes the getters make
// their values of: a Matrix with the clip's coefficients and its
// translation in pixels, a ColorTransform (kind 37) of the clip's colour
// transform, a Rectangle of its pixel bounds.
TEST_F(ClassicColorPlay, TransformGettersMakeGeometryObjectsOfTheClip) {
  start(8);
  run([&] {
    ScriptObject* transform = construct(kTransform, {clipHandle()});
    ASSERT_NE(transform, nullptr);
    call(kTransform, kSetMatrix, transform,
         {objectAtom(numbers({{"a", 2}, {"b", 0}, {"c", 0}, {"d", 0.5}, {"tx", 1.55}, {"ty", -3}}))});
    ScriptObject* matrix = classic::objectOfAtom(call(kTransform, 101, transform));
    ASSERT_NE(matrix, nullptr);
    // Exact comparison works because 1.55 pixels is a whole 31 twips and comes back as 31 / 20. A
    // translation that falls between two twips would not survive the round trip.
    const std::vector<std::pair<const char*, double>> expected = {{"a", 2},   {"b", 0},     {"c", 0},
                                                                  {"d", 0.5}, {"tx", 1.55}, {"ty", -3}};
    for (const auto& [name, value] : expected) EXPECT_EQ(numberOf(matrix, name), value) << name;
    ScriptObject* ct = construct(kColorTransform, {number(0.5), number(1), number(1), number(1), number(10),
                                                   number(0), number(0), number(-5)});
    call(kTransform, kSetColorTransform, transform, {objectAtom(ct)});
    ScriptObject* read = classic::objectOfAtom(call(kTransform, kGetColorTransform, transform));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->kind(), 37);
    // Its prototype carries the ColorTransform natives' accessors.
    ScriptAtom proto;
    ASSERT_TRUE(side->variableNamed(read, "__proto__", proto));
    ScriptObject* prototype = classic::objectOfAtom(proto);
    ASSERT_NE(prototype, nullptr);
    for (const char* name : {"redMultiplier", "alphaOffset", "color", "concat"})
      EXPECT_NE(prototype->findVariableNamed(name), nullptr) << name;
    ScriptAtom::setUndefined(proto);
    // The natives are called on the object the getter made, so it must carry native data they
    // accept, not just fields of the right names. The stored 128 reads back as 0.5.
    EXPECT_EQ(call(kColorTransform, 103, read).numberValue(), 0.5);       // redMultiplier
    EXPECT_EQ(call(kColorTransform, 109, read).numberValue(), -5);        // alphaOffset
    // The colour is put together from the red, green and blue offsets; the alpha offset of -5 has
    // no part in it.
    EXPECT_EQ(call(kColorTransform, 117, read).numberValue(), 10 << 16);  // color
    ScriptObject* bounds = classic::objectOfAtom(call(kTransform, 109, transform));
    ASSERT_NE(bounds, nullptr);
    for (const char* name : {"x", "y", "width", "height"}) EXPECT_NE(numberOf(bounds, name), -999) << name;
  });
}

TEST_F(ClassicColorPlay, ATransformNeedsOneClipAndDoesNothingOnceItIsGone) {
  start(8);
  run([&] {
    EXPECT_EQ(construct(kTransform, {}), nullptr);
    // A path is refused here, although the colour object accepts one as its "target".
    EXPECT_EQ(construct(kTransform, {text("a")}), nullptr);
    ScriptObject* transform = construct(kTransform, {clipHandle()});
    ASSERT_NE(transform, nullptr);
    // Removed as a classic removal does it: the clip's timeline goes too.
    SObject* node = clipNode();
    m_player->displayList()->removeObjectAtDepth(node->parent(), node->depth());
    ASSERT_EQ(clipNode(), nullptr);
    EXPECT_EQ(call(kTransform, kGetColorTransform, transform).kind(), classic::kAtomUndefined);
    // There is no node left to inspect, so the check is that the call returns normally.
    call(kTransform, kSetMatrix, transform,
         {objectAtom(numbers({{"a", 2}, {"b", 0}, {"c", 0}, {"d", 1}, {"tx", 0}, {"ty", 0}}))});
  });
}

}  // namespace
}  // namespace player::test
