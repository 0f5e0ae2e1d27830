// The classic movie-clip natives (id 900), the button natives (id 105) and
// the display lookups in the assembled player, on the stages of
// ClassicClipFixture.h played headless; each case runs a native on a
// receiver the way a movie's script calls it and reads the display list
// that results.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "classic/natives/StreamNatives.h"
#include "classic/natives/TransformNatives.h"
#include "host/tests/ClassicClipFixture.h"
#include "net/media/stream/StreamMethods.h"
#include "classic/calls/ScriptConversions.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/GraphicsCommandList.h"
#include "player/display/ScriptBitmapPart.h"
#include "player/movie/ScriptPlayer.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "render/bitmap/BitmapDataCore.h"

namespace player::test {
namespace {

// attachMovie: the exported symbol at script depth d lands at display
// depth d + 16384, replacing what stood there; the display depth
// 2130706428 is the last one script may use, and depths below -16384 are
// refused to code newer than version 5.
TEST_F(ClassicClipPlay, AttachSymbolPlacesAtScriptDepthsWithinTheLimit) {
  start(8);
  run([&] {
    EXPECT_EQ(call(0, rootClip(), {text("Box"), text("first"), number(0)}), "clip _level0.first");
    SObject* first = childAt(16384);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(call(0, rootClip(), {text("Box"), text("second"), number(0)}), "clip _level0.second");
    EXPECT_NE(named("second"), nullptr);
    EXPECT_EQ(named("first"), nullptr) << "the occupied depth is replaced";
    EXPECT_EQ(call(0, rootClip(), {text("Box"), text("top"), number(2130706428 - 16384)}),
              "clip _level0.top");
    EXPECT_EQ(call(0, rootClip(), {text("Box"), text("over"), number(2130706429 - 16384)}), "undefined");
    EXPECT_EQ(call(0, rootClip(), {text("Box"), text("low"), number(-16385)}), "undefined");
    EXPECT_EQ(call(0, rootClip(), {text("Missing"), text("none"), number(3)}), "undefined");
    EXPECT_EQ(named("over"), nullptr);
    EXPECT_EQ(named("low"), nullptr);
  });
}

// The initial properties of attachMovie: display properties go to the
// node, the rest become variables of the clip.
TEST_F(ClassicClipPlay, AttachSymbolAppliesInitialProperties) {
  start(8);
  run([&] {
    ScriptObject* init = numbers({{"_x", 30}, {"_alpha", 50}, {"plain", 7}});
    EXPECT_EQ(call(0, rootClip(), {text("Box"), text("set"), number(1), object(init)}), "clip _level0.set");
    SObject* node = named("set");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->matrix().tx, 600);
    EXPECT_DOUBLE_EQ(
        m_player->displayProperties().getDisplayProperty(node, m_player->specialPropertyIndex("_alpha")), 50);
    auto* object = dynamic_cast<ScriptObject*>(node->timeline()->scriptObject());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->findVariableNamed("_x"), nullptr);
    EXPECT_EQ(object->findVariableNamed("_alpha"), nullptr);
    EXPECT_NE(object->findVariableNamed("plain"), nullptr);
  });
}

// A root movie of version 8 has the player's collector leave what counts
// free while marking runs to mark and sweep; other versions do not.
TEST_F(ClassicClipPlay, OnlyAVersion8RootHoldsTheZeroCountTableWhileMarking) {
  for (int32_t version : {7, 8, 9}) {
    SCOPED_TRACE(version);
    start(version);
    run([&] { EXPECT_EQ(services().gc()->zctHeldWhileMarking(), version == 8); });
  }
}

// A clip's classic object lives as long as its clip, so the variables
// script set on it outlast collections however nothing else refers to it.
TEST_F(ClassicClipPlay, AClipsVariablesOutliveCollections) {
  start(8);
  run([&] {
    EXPECT_EQ(call(0, rootClip(), {text("Box"), text("kept"), number(1)}), "clip _level0.kept");
    SObject* node = named("kept");
    ASSERT_NE(node, nullptr);
    auto* object = dynamic_cast<ScriptObject*>(node->timeline()->scriptObject());
    ASSERT_NE(object, nullptr);
    object->setNumberNamed("mark", 7);
    for (int i = 0; i < 3; ++i) services().gc()->collect(false);
    EXPECT_EQ(node->timeline()->scriptObject(), object) << "the same object";
    auto* after = dynamic_cast<ScriptObject*>(node->timeline()->scriptObject());
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->findVariableNamed("mark"), nullptr);
  });
}

// duplicateMovieClip copies the clip's character and place at the new
// depth, takes initial properties, and refuses the root timeline.
TEST_F(ClassicClipPlay, DuplicateCopiesTheClip) {
  start(8);
  run([&] {
    EXPECT_EQ(call(18, clip(named("a")), {text("copy"), number(2), object(numbers({{"_y", 5}}))}),
              "clip _level0.copy");
    SObject* copy = named("copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->depth(), 16386);
    EXPECT_EQ(copy->character(), named("a")->character());
    EXPECT_EQ(copy->matrix().tx, 2000);
    EXPECT_EQ(copy->matrix().ty, 100);
    EXPECT_EQ(call(18, rootClip(), {text("rootCopy"), number(3)}), "undefined");
    EXPECT_EQ(call(18, clip(named("a")), {text("under"), number(-16385)}), "undefined");
  });
}

// attachBitmap places a bitmap of a BitmapData object's pixels; the
// snapping names compare case included, and script depth -16384 is the
// lowest.
TEST_F(ClassicClipPlay, AttachBitmapPlacesThePixels) {
  start(8);
  run([&] {
    render::BitmapDataCore* pixels = render::BitmapDataCore::createForBitmapData(
        rootNode()->host()->playerRole().rasterPlayer(), 4, 3, true, 0xFF00FF00);
    ASSERT_NE(pixels, nullptr);
    ScriptObject* data = numbers({});
    data->replaceNativeData(classic::kBitmapDataObjectKind, pixels, classic::releaseBitmapCore);
    EXPECT_EQ(call(25, rootClip(), {object(data), number(-16385)}), "undefined");
    EXPECT_EQ(childAt(-1), nullptr);
    call(25, rootClip(), {object(data), number(-16384), text("Always"), number(1)});
    SObject* shown = childAt(0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->character()->kind, kBitmapObjectCharacter);
    EXPECT_EQ(shown->character()->bounds.xmax, 80);
    auto* part = scriptBitmapPart(shown->character());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->core(), pixels);
    EXPECT_EQ(part->pixelSnapping, ScriptBitmapPart::kSnapAuto);
    EXPECT_TRUE(part->smoothing);
    call(25, rootClip(), {object(data), number(1), text("always")});
    EXPECT_EQ(scriptBitmapPart(childAt(16385)->character())->pixelSnapping, ScriptBitmapPart::kSnapAlways);
  });
}

// An empty clip's character (id 65530) is made once per movie; a child of
// a clip with a clip depth inherits it.
TEST_F(ClassicClipPlay, EmptyClipsShareOneCharacter) {
  start(8);
  run([&] {
    SObject* one = emptyClip("one", 1);
    SObject* two = emptyClip("two", 2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->character(), two->character());
    EXPECT_EQ(one->character()->id, kScriptSpriteId);
    EXPECT_EQ(m_player->rootPlayer()->findCharacter(kScriptSpriteId), one->character());
    EXPECT_EQ(one->depth(), 16385);
  });
}

// localToGlobal converts in place through twips: 1.26 pixels are 25.2
// twips, truncated to 25, so 1.25; a string receiver names its clip by
// path; a point whose "x" is text is left alone.
TEST_F(ClassicClipPlay, PointConversionTruncatesToTwips) {
  start(8);
  run([&] {
    ScriptObject* point = numbers({{"x", 1.26}, {"y", 0}});
    EXPECT_EQ(call(2, rootClip(), {object(point)}), "undefined");
    EXPECT_DOUBLE_EQ(numberOf(point, "x"), 1.25);
    call(2, text("a"), {object(point)});
    EXPECT_DOUBLE_EQ(numberOf(point, "x"), 101.25);
    EXPECT_DOUBLE_EQ(numberOf(point, "y"), 50);
    call(3, clip(named("a")), {object(point)});
    EXPECT_DOUBLE_EQ(numberOf(point, "x"), 1.25);
    ScriptObject* textual = numbers({{"y", 0}});
    textual->setNumberNamed("x", 0);
    ScriptAtom ten = text("10");
    ScriptAtom::assign(textual->findVariableNamed("x")->valueAtom(), ten);
    ScriptAtom::setUndefined(ten);
    call(2, text("a"), {object(textual)});
    EXPECT_DOUBLE_EQ(numberOf(textual, "y"), 0);
  });
}

// getBounds (index 5) and getRect (index 26): without an argument the
// clip's own space, whatever its place; a parent target gets the box of
// the transformed corners; an empty clip holds the empty marker in every
// field; getRect leaves out the stroke that getBounds counts; a target
// that names no clip leaves the result undefined.
TEST_F(ClassicClipPlay, BoundsInOwnSpaceOrATargetsSpace) {
  start(8);
  run([&] {
    // A box at (30, 10) pixels, scaled by two across and turned 90 degrees.
    ScriptObject* init = numbers({{"_x", 30}, {"_y", 10}, {"_xscale", 200}, {"_rotation", 90}});
    ASSERT_EQ(call(0, rootClip(), {text("Box"), text("turned"), number(4), object(init)}),
              "clip _level0.turned");
    ASSERT_NE(emptyClip("empty", 5), nullptr);
    // A 100-pixel line 10 pixels wide.
    SObject* drawn = emptyClip("drawn", 6);
    ASSERT_NE(drawn, nullptr);
    auto* commands = new GraphicsCommandList(drawn);
    drawn->setGraphics(commands);
    commands->lineStyle(200, 0xFF0000, 100, 0, 0, 3);
    commands->moveTo(0, 0);
    commands->lineTo(2000, 0);
    const double e = 6710886.35;
    struct Case {
      const char* name;
      int32_t index;
      ScriptAtom self;
      std::vector<ScriptAtom> args;
      bool defined;
      double xMin, xMax, yMin, yMax;
    };
    Case cases[] = {
        {"own space", 5, clip(named("a")), {}, true, 0, 15, 0, 15},
        {"own space of a moved clip", 5, text("turned"), {}, true, 0, 15, 0, 15},
        {"the receiver as target", 26, clip(named("turned")), {text("turned")}, true, 0, 15, 0, 15},
        {"parent target", 5, clip(named("turned")), {rootClip()}, true, 15, 30, 10, 40},
        {"parent target by path", 26, text("turned"), {text("_level0")}, true, 15, 30, 10, 40},
        {"sibling target", 5, clip(named("b")), {text("a")}, true, 15, 30, 0, 15},
        {"empty clip bounds", 5, text("empty"), {}, true, e, e, e, e},
        {"empty clip rectangle", 26, text("empty"), {}, true, e, e, e, e},
        {"rectangle leaves out the stroke", 26, text("drawn"), {}, true, 0, 100, 0, 0},
        {"missing target", 5, clip(named("a")), {text("nothing")}, false, 0, 0, 0, 0},
        {"missing receiver", 26, text("nothing"), {}, false, 0, 0, 0, 0},
    };
    for (Case& c : cases) {
      SCOPED_TRACE(c.name);
      ScriptAtom result = callValue(c.index, c.self, std::move(c.args));
      ScriptObject* bounds = classic::objectOfAtom(result);
      EXPECT_EQ(bounds != nullptr, c.defined);
      if (bounds && c.defined) {
        EXPECT_NEAR(numberOf(bounds, "xMin"), c.xMin, 0.1);
        EXPECT_NEAR(numberOf(bounds, "xMax"), c.xMax, 0.1);
        EXPECT_NEAR(numberOf(bounds, "yMin"), c.yMin, 0.1);
        EXPECT_NEAR(numberOf(bounds, "yMax"), c.yMax, 0.1);
      }
      ScriptAtom::setUndefined(result);
    }
    // getBounds counts the stroke on every side of the line.
    ScriptAtom stroked = callValue(5, text("drawn"));
    ScriptObject* bounds = classic::objectOfAtom(stroked);
    ASSERT_NE(bounds, nullptr);
    EXPECT_LT(numberOf(bounds, "xMin"), 0);
    EXPECT_GT(numberOf(bounds, "xMax"), 100);
    EXPECT_LT(numberOf(bounds, "yMin"), 0);
    EXPECT_GT(numberOf(bounds, "yMax"), 0);
    ScriptAtom::setUndefined(stroked);
  });
}

// The display node a value names: a clip reference's, or the clip's a
// path names; numbers, booleans, undefined and plain objects name none.
TEST_F(ClassicClipPlay, OnlyClipsAndPathsNameADisplayNode) {
  start(8);
  run([&] {
    ScriptAtom yes, none;
    ScriptAtom::setBoolean(yes, 1);
    struct Case {
      const char* name;
      ScriptAtom value;
      SObject* node;
    };
    Case cases[] = {
        {"clip", clip(named("b")), named("b")},
        {"path", text("a"), named("a")},
        {"number", number(1), nullptr},
        {"boolean", yes, nullptr},
        {"undefined", none, nullptr},
        {"null", null(), nullptr},
        {"plain object", object(numbers({{"_x", 1}})), nullptr},
        {"path of no clip", text("nothing"), nullptr},
    };
    classic::ClassicNativeCall record;
    record.player = m_calls->natives();
    record.timeline = m_player->rootPlayer();
    for (const Case& c : cases) EXPECT_EQ(classic::displayNodeOfValue(&record, c.value), c.node) << c.name;
  });
}

// Unlisted methods and the Surface properties on a receiver that is no
// clip do nothing; on a clip they read back what was written.
TEST_F(ClassicClipPlay, SurfacePropertiesReadBackAndNeedAClip) {
  start(9);
  run([&] {
    EXPECT_EQ(call(9, clip(named("a"))), "undefined");
    EXPECT_EQ(call(502, clip(named("a")), {text("add")}), "undefined");
    for (int32_t index = 401; index <= 406; ++index)
      EXPECT_EQ(call(index, object(numbers({})), {number(1)}), "undefined") << index;
    for (SObject* node = rootNode()->firstChild(); node; node = node->nextSibling())
      EXPECT_EQ(node->props().surface, nullptr);

    SObject* a = named("a");
    call(404, clip(a), {number(1193046)});
    EXPECT_EQ(call(403, clip(a)), "1193046");
    call(404, clip(a), {number(double(0x1FF0000))});
    EXPECT_EQ(call(403, clip(a)), "16711680");
    call(404, clip(a), {text("255")});
    EXPECT_EQ(call(403, clip(a)), "undefined");
    EXPECT_TRUE(a->hasFlag(kNotTimelineControlled)) << "a version-9 change";

    call(406, clip(a), {object(numbers({{"x", 10.7}, {"y", 0}, {"width", 100.9}, {"height", 50}}))});
    // The stored rectangle, in twips: 10.7 + 100.9 = 110.9 truncates to 110.
    const SurfaceState& state = a->props().surface->m_state;
    EXPECT_EQ(state.scrollX, 200);
    EXPECT_EQ(state.scrollWidth, 2000);
    EXPECT_EQ(state.scrollHeight, 1000);
    call(406, clip(a), {null()});
    EXPECT_EQ(call(405, clip(a)), "undefined");
    // A rectangle lacking "height" turns the rectangle back on unchanged.
    call(406, clip(a), {object(numbers({{"x", 1}, {"y", 2}, {"width", 3}}))});
    EXPECT_EQ(state.scrollWidth, 2000);
    ScriptAtom kept = callValue(405, clip(a));
    ASSERT_NE(classic::objectOfAtom(kept), nullptr);
    EXPECT_EQ(numberOf(classic::objectOfAtom(kept), "x"), 10);
    EXPECT_EQ(numberOf(classic::objectOfAtom(kept), "width"), 100);
    ScriptAtom::setUndefined(kept);

    EXPECT_EQ(call(401, clip(a)), "false");
    call(402, clip(a), {number(1)});
    EXPECT_EQ(call(401, clip(a)), "true");
  });
}

// A blend mode written by script redraws the clip, and from version 9
// takes the clip out of its timeline's control; a name of no mode changes
// nothing.
TEST_F(ClassicClipPlay, BlendModeWriteRedrawsTheClip) {
  for (int32_t version : {8, 9}) {
    SCOPED_TRACE(version);
    start(version);
    ASSERT_TRUE(played->playFrame());
    run([&] {
      SObject* b = named("b");
      ASSERT_FALSE(b->hasFlag(kChanged)) << "drawn since it was placed";
      call(501, clip(b), {text("screen")});
      EXPECT_EQ(call(500, clip(b)), "screen");
      EXPECT_TRUE(b->hasFlag(kChanged));
      EXPECT_EQ(b->hasFlag(kNotTimelineControlled), version >= 9);
      call(501, clip(b), {text("nothing")});
      EXPECT_EQ(call(500, clip(b)), "screen");
    });
  }
}

// tabIndex truncates toward zero, text without a number stores 0, and
// null unsets it.
TEST_F(ClassicClipPlay, TabIndexTruncatesAndUnsets) {
  start(8);
  run([&] {
    struct Case {
      double value;
      const char* text;
      const char* reads;
    };
    const Case cases[] = {{2.9, nullptr, "2"}, {-2.9, nullptr, "-2"}, {0, "abc", "0"}};
    EXPECT_EQ(call(200, clip(named("a"))), "undefined");
    for (const Case& c : cases) {
      call(201, clip(named("a")), {c.text ? text(c.text) : number(c.value)});
      EXPECT_EQ(call(200, clip(named("a"))), c.reads);
    }
    call(201, clip(named("a")), {null()});
    EXPECT_EQ(call(200, clip(named("a"))), "undefined");
  });
}

// Locking the root of "c" drops the cached paths of "c" and of its
// child, and of no other timeline.
TEST_F(ClassicClipPlay, RootLockDropsCachedPathsBelowTheClipOnly) {
  start(8);
  run([&] {
    SObject* c = named("c");
    SObject* inner = c->firstChild();
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->timeline(), nullptr);
    SObject* a = named("a");
    for (ScriptThread* t : {c->timeline(), inner->timeline(), a->timeline()}) {
      t->classicDotPath = "kept";
      t->classicSlashPath = "kept";
    }
    call(301, clip(c), {number(1)});
    EXPECT_EQ(call(300, clip(c)), "true");
    EXPECT_TRUE(c->timeline()->classicDotPath.empty());
    EXPECT_TRUE(inner->timeline()->classicSlashPath.empty());
    EXPECT_EQ(a->timeline()->classicDotPath, "kept");
  });
}

// clip.transform: the read makes a Transform bound to the clip; writing
// one made for "a" onto "b" copies a's matrix and colour transform at that
// moment (later changes of "a" do not follow), redraws "b" and, from
// version 9, takes it out of its timeline's control. A plain object with
// a matrix's fields, or a Transform whose clip is gone, changes nothing.
TEST_F(ClassicClipPlay, TransformReadFromOneClipIsCopiedOntoAnother) {
  for (int32_t version : {8, 9}) {
    SCOPED_TRACE(version);
    start(version);
    run([&] {
      SObject* a = named("a");
      SObject* b = named("b");
      const auto same = [](const MATRIX& x, const MATRIX& y) {
        return matrixGetA(x) == matrixGetA(y) && matrixGetB(x) == matrixGetB(y) &&
               matrixGetC(x) == matrixGetC(y) && matrixGetD(x) == matrixGetD(y) && x.tx == y.tx &&
               x.ty == y.ty;
      };
      MATRIX m;
      matrixSetFromDoubles(&m, 2, 0, 0, 0.5, 700, -40);
      a->setMatrix(m);
      ColorTransform tint;
      colorTransformSetIdentity(&tint);
      tint.pairs[kRedChannel].multiplier = 128;
      tint.pairs[kBlueChannel].addition = 40;
      colorTransformUpdateFlags(&tint);
      a->setColorTransform(tint);
      const MATRIX bBefore = b->matrix();

      classic::HeldAtom transform;
      ScriptAtom read = callValue(419, clip(a));
      ScriptAtom::assign(transform.atom, read);
      ScriptAtom::setUndefined(read);
      ScriptObject* t = classic::objectOfAtom(transform.atom);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->kind(), classic::kTransformObjectKind);

      ScriptObject* plain = numbers({{"a", 3}, {"b", 0}, {"c", 0}, {"d", 3}, {"tx", 9}, {"ty", 9}});
      call(420, clip(b), {object(plain)});
      EXPECT_TRUE(same(b->matrix(), bBefore)) << "a plain object is no Transform";

      ASSERT_TRUE(played->playFrame());
      ASSERT_FALSE(b->hasFlag(kChanged));
      ScriptAtom copy;
      ScriptAtom::assign(copy, transform.atom);
      call(420, clip(b), {copy});
      EXPECT_TRUE(same(b->matrix(), m));
      EXPECT_EQ(b->props().colorTransform.pairs[kRedChannel].multiplier, 128);
      EXPECT_EQ(b->props().colorTransform.pairs[kBlueChannel].addition, 40);
      EXPECT_TRUE(b->hasFlag(kChanged));
      EXPECT_EQ(b->hasFlag(kNotTimelineControlled), version >= 9);

      MATRIX moved = m;
      moved.tx = 1400;
      a->setMatrix(moved);
      colorTransformSetIdentity(&tint);
      a->setColorTransform(tint);
      EXPECT_EQ(b->matrix().tx, 700) << "copied once";
      EXPECT_EQ(b->props().colorTransform.pairs[kRedChannel].multiplier, 128);

      // No class under plumo.geom.Transform: the read gives undefined.
      classic::HeldAtom package, owner;
      ASSERT_TRUE(m_calls->natives()->seams().lookup->resolveVariableTarget(
          m_calls->nameAtom("plumo.geom"), m_player->rootPlayer(), package.atom, owner.atom));
      ScriptObject* classes = classic::objectOfAtom(package.atom);
      ASSERT_NE(classes, nullptr);
      classes->setVariableNamed("Transform", ScriptAtom{}, 0);
      EXPECT_EQ(call(419, clip(a)), "undefined");
    });
  }
}

// Depths as script sees them: the next free depth, the clip at a depth
// (timeline-placed ones too) and depth swaps with a depth or a sibling.
TEST_F(ClassicClipPlay, DepthsAndSwaps) {
  start(8);
  run([&] {
    EXPECT_EQ(call(22, rootClip()), "0") << "timeline-placed children only";
    call(0, rootClip(), {text("Box"), text("z0"), number(0)});
    call(0, rootClip(), {text("Box"), text("z7"), number(7)});
    EXPECT_EQ(call(22, rootClip()), "8");
    EXPECT_EQ(call(23, rootClip(), {number(-16383)}), "clip _level0.a");
    EXPECT_EQ(call(10, clip(named("a"))), "-16383");

    call(1, clip(named("a")), {number(5)});
    EXPECT_EQ(named("a")->depth(), 16389);
    call(1, clip(named("a")), {text("z7")});
    EXPECT_EQ(named("a")->depth(), 16391);
    EXPECT_EQ(named("z7")->depth(), 16389);
    call(1, clip(named("a")), {number(-20000)});
    EXPECT_EQ(named("a")->depth(), 16391);
  });
}

// Timeline control: frames from 1, texts of numbers, labels, an unknown
// label, paths before a ':' or '.', and prevFrame on the first frame.
TEST_F(ClassicClipPlay, GotoTakesNumbersTextsAndLabels) {
  start(8);
  run([&] {
    ScriptThread* c = named("c")->timeline();
    call(17, clip(named("c")), {number(3)});
    EXPECT_EQ(c->currentFrame, 2);
    call(17, clip(named("c")), {text("1")});
    EXPECT_EQ(c->currentFrame, 0);
    call(15, clip(named("c")));
    EXPECT_EQ(c->currentFrame, 0);
    call(17, clip(named("c")), {text("two")});
    EXPECT_EQ(c->currentFrame, 1);
    call(17, clip(named("c")), {text("nowhere")});
    EXPECT_EQ(c->currentFrame, 1);
    call(16, rootClip(), {text("c:3")});
    EXPECT_EQ(c->currentFrame, 2);
    // A dot splits a path from its frame as a colon does.
    call(17, rootClip(), {text("c.two")});
    EXPECT_EQ(c->currentFrame, 1);
    call(17, rootClip(), {text("_root.c.1")});
    EXPECT_EQ(c->currentFrame, 0);
    EXPECT_EQ(call(24, clip(named("c"))), "8");
    EXPECT_EQ(call(24, number(1)), "-1");
  });
}

// Load state: a sprite in the movie counts its tag data; a movie whose
// content turned out to be an image answers the image's byte counts and
// is no movie for swfVersion.
TEST_F(ClassicClipPlay, LoadStateOfSpritesAndImageContent) {
  start(8);
  run([&] {
    SObject* c = named("c");
    EXPECT_EQ(call(6, clip(c)), std::to_string(uint32_t(c->character()->dataLength)));
    ScriptPlayer* root = m_player->rootPlayer();
    const int32_t kind = root->contentKind, expected = root->expectedLength, received = root->bytesReceived;
    root->contentKind = kContentJpeg;
    root->expectedLength = 5000;
    root->bytesReceived = 1234;
    EXPECT_EQ(call(6, rootClip()), "5000");
    EXPECT_EQ(call(7, rootClip()), "1234");
    EXPECT_EQ(call(7, clip(c)), "1234") << "a clip of the image's movie";
    EXPECT_EQ(call(24, rootClip()), "-1");
    root->contentKind = kind;
    root->expectedLength = expected;
    root->bytesReceived = received;
    EXPECT_EQ(call(24, rootClip()), "8");
  });
}

// Bounds tests are inclusive: a point on the right edge hits, and boxes
// that only touch overlap; a removed clip hits nothing.
TEST_F(ClassicClipPlay, HitTestsIncludeEdges) {
  start(8);
  run([&] {
    EXPECT_EQ(call(4, clip(named("a")), {number(115), number(55)}), "true");
    EXPECT_EQ(call(4, clip(named("a")), {number(115.1), number(55)}), "false");
    EXPECT_EQ(call(4, text("a"), {number(107), number(57), number(1)}), "true");
    EXPECT_EQ(call(4, text("a"), {number(130), number(57), number(1)}), "false");
    EXPECT_EQ(call(4, clip(named("a")), {text("b")}), "true");
    EXPECT_EQ(call(4, clip(named("a")), {text("c")}), "false");
    EXPECT_EQ(call(4, clip(named("a")), {text("nothing")}), "false");
    call(0, rootClip(), {text("Box"), text("gone"), number(4)});
    ScriptAtom gone = clip(named("gone"));
    call(19, clip(named("gone")));
    EXPECT_EQ(named("gone"), nullptr);
    ScriptAtom held;
    ScriptAtom::assign(held, gone);
    EXPECT_EQ(call(4, gone, {number(0), number(0), number(1)}), "false");
    ScriptAtom::setUndefined(held);
  });
}

// removeMovieClip: script depths only, and from 1048576 on only for code
// of version 9 and later.
TEST_F(ClassicClipPlay, RemoveClipByDepthAndVersion) {
  for (int32_t version : {8, 9}) {
    start(version);
    run([&] {
      call(19, clip(named("a")));
      EXPECT_NE(named("a"), nullptr) << "timeline-placed";
      call(0, rootClip(), {text("Box"), text("zero"), number(0)});
      call(19, clip(named("zero")));
      EXPECT_EQ(named("zero"), nullptr);
      call(0, rootClip(), {text("Box"), text("far"), number(1048576)});
      call(19, clip(named("far")));
      EXPECT_EQ(named("far") == nullptr, version >= 9) << version;
    });
  }
}

// Reading filters makes no Surface; a mask is set by path and removed by null.
TEST_F(ClassicClipPlay, FiltersReadMakesNoSurfaceAndMasksSet) {
  start(8);
  run([&] {
    ScriptAtom list = callValue(417, clip(named("a")));
    ScriptObject* array = classic::objectOfAtom(list);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->getLength(), 0);
    ScriptAtom::setUndefined(list);
    EXPECT_EQ(named("a")->props().surface, nullptr);
    EXPECT_EQ(call(11, clip(named("a")), {text("b")}), "true");
    EXPECT_EQ(named("a")->props().maskPartner, named("b"));
    EXPECT_TRUE(named("b")->hasFlag(kIsMask));
    EXPECT_EQ(call(11, clip(named("a")), {null()}), "true");
    EXPECT_EQ(named("a")->props().maskPartner, nullptr);
    EXPECT_EQ(call(11, clip(named("a")), {text("missing")}), "false");
  });
}

// startDrag takes its bounds with ToInt32; stopDrag ends any drag.
TEST_F(ClassicClipPlay, DragStartsAndStops) {
  start(8);
  run([&] {
    call(20, clip(named("a")), {number(1), number(10.9)});
    EXPECT_EQ(m_player->pointer().dragTarget(), named("a"));
    call(21, number(0));
    EXPECT_EQ(m_player->pointer().dragTarget(), nullptr);
  });
}

// An undefined second argument means no bounds, whatever follows it; any
// other value there constrains the drag to the four pixel bounds.
TEST_F(ClassicClipPlay, DragBoundsNeedADefinedSecondArgument) {
  for (bool constrained : {false, true}) {
    SCOPED_TRACE(constrained);
    start(8);
    run([&] {
      call(20, clip(named("a")),
           {number(0), constrained ? number(0) : ScriptAtom(), number(5), number(5), number(5)});
      ASSERT_EQ(m_player->pointer().dragTarget(), named("a"));
      m_player->pointer().dragTo({4000, 3000});
      const int32_t x = named("a")->matrix().tx;
      if (constrained) EXPECT_LE(x, 5 * kTwips);
      else EXPECT_GT(x, 100 * kTwips);
      call(21, number(0));
    });
  }
}

// A native that removes its own receiver's clip (removeMovieClip, an
// attach or duplicate over its depth) reads nothing of it afterwards.
TEST_F(ClassicClipPlay, NativesRemovingTheirReceiverReadNothingOfIt) {
  start(9);
  run([&] {
    call(0, rootClip(), {text("Box"), text("self"), number(0)});
    ScriptAtom self = clip(named("self"));
    ScriptAtom again;
    ScriptAtom::assign(again, self);
    call(19, self);
    EXPECT_EQ(named("self"), nullptr);
    EXPECT_EQ(call(10, again), "undefined") << "the handle finds no clip";
    call(0, rootClip(), {text("Box"), text("self"), number(0)});
    call(0, clip(named("self")), {text("Box"), text("inner"), number(0)});
    ScriptAtom::setUndefined(again);
    // Duplicating over the receiver's own depth replaces the receiver.
    EXPECT_EQ(call(18, clip(named("self")), {text("twin"), number(0)}), "clip _level0.twin");
    EXPECT_EQ(named("self"), nullptr);
  });
}

// Seeded calls of every method on clips, texts, numbers and objects, the
// clips attached and removed as the calls go: none may fail or leave the
// list inconsistent.
TEST_F(ClassicClipPlay, SeededCallsOfEveryMethod) {
  start(9);
  run([&] {
    uint32_t seed = 266;
    auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      return seed >> 16;
    };
    for (int32_t i = 0; i < 3000; ++i) {
      pickedCall(next);
    }
    call(21, ScriptAtom());
    for (SObject* node = rootNode()->firstChild(); node; node = node->nextSibling()) {
      EXPECT_EQ(node->parent(), rootNode());
      if (node->nextSibling()) {
        EXPECT_LT(node->depth(), node->nextSibling()->depth());
      }
    }
  });
}

// The button natives (id 105) on the buttons of buttonMovie: a button's
// handle as the receiver, its object made a button by the constructor.
class ClassicButtonPlay : public ClassicClipPlay {
 protected:
  void startButtons(int32_t version) {
    start(version, buttonMovie);
    m_handler = classic::buttonNatives;
  }
  ScriptAtom button(int32_t depth) {
    SObject* node = childAt(depth);
    EXPECT_NE(node, nullptr);
    EXPECT_NE(node ? node->timeline() : nullptr, nullptr);
    if (!node || !node->timeline()) return ScriptAtom();
    EXPECT_EQ(m_player->movies().timelineObject(node->timeline()), node) << "the button's own timeline";
    return clip(node);
  }
  // Index 0 as the Button class's constructor runs it: on an object whose
  // prototype takes the accessors.
  void construct(int32_t depth) {
    ScriptAtom self = button(depth);
    ScriptObject* object = classic::objectOfAtom(self);
    ASSERT_NE(object, nullptr);
    object->setVariableNamed("__proto__", this->object(numbers({})), 0);
    m_constructing = true;
    call(0, self);
    m_constructing = false;
  }
  // "tabIndex" read as the prototype's getter runs it: the accessor's
  // native code with its number (1) as the function's data. (The headless
  // player's natives have no variable lookup, so the property is not read
  // by name here.)
  std::string tabIndexProperty(int32_t depth) {
    ScriptAtom self = button(depth);
    ScriptObject* object = classic::objectOfAtom(self);
    ScriptObject* prototype = object ? object->getPrototype() : nullptr;
    EXPECT_NE(prototype ? prototype->findVariableNamed("tabIndex") : nullptr, nullptr);
    ScriptObject* getter = numbers({})->defineNativeFunction("get", classic::buttonPropertyAccessor,
                                                             reinterpret_cast<void*>(uintptr_t(1)));
    if (!getter) return "no getter";
    classic::NativeCallInfo info;
    info.player = m_calls;
    info.timeline = m_player->rootPlayer();
    ScriptAtom::assign(info.thisValue, self);
    classic::buttonPropertyAccessor(getter, &info);
    std::string shown = show(info.result);
    ScriptAtom::setUndefined(info.result);
    ScriptAtom::setUndefined(info.thisValue);
    return shown;
  }
};

// Only a constructed button answers; its depths are script depths, and
// the tab index is read through its accessor, truncated, never clamped,
// and unset by null.
TEST_F(ClassicButtonPlay, ConstructedButtonsAnswerDepthsAndTabIndexes) {
  startButtons(8);
  run([&] {
    EXPECT_EQ(call(3, button(1)), "undefined") << "no button object yet";
    m_constructing = true;
    EXPECT_EQ(call(0, number(1)), "undefined");
    m_constructing = false;
    call(0, button(1));
    EXPECT_EQ(call(3, button(1)), "undefined") << "index 0 constructs only in a construction";
    construct(1);
    construct(16384);
    EXPECT_EQ(call(3, button(1)), "-16383");
    EXPECT_EQ(call(3, button(16384)), "0");
    EXPECT_EQ(call(12, button(1)), "undefined");

    EXPECT_EQ(tabIndexProperty(1), "undefined");
    struct Case {
      double value;
      const char* reads;
    };
    const Case cases[] = {{3, "3"}, {2.9, "2"}, {-5, "-5"}, {-2.9, "-2"}};
    for (const Case& c : cases) {
      call(2, button(1), {number(c.value)});
      EXPECT_EQ(tabIndexProperty(1), c.reads) << c.value;
      EXPECT_EQ(call(1, button(1)), c.reads) << c.value;
    }
    call(2, button(1), {null()});
    EXPECT_EQ(tabIndexProperty(1), "undefined");
    call(2, button(1));
    EXPECT_EQ(tabIndexProperty(1), "undefined") << "no argument changes nothing";
  });
}

// A button without a scale-9 grid reads undefined; a rectangle written
// is stored in twips. (The headless player's natives have no variable
// lookup, so no geometry class makes the grid's rectangle object, and its
// node movie versions all read 10, so the version-7 refusal is not reached.)
TEST_F(ClassicButtonPlay, ScaleNineGridIsStoredInTwips) {
  startButtons(8);
  run([&] {
    construct(1);
    construct(16384);
    ASSERT_FALSE(rectIsEmpty(childAt(16384)->props().scale9Grid));
    EXPECT_EQ(call(4, button(1)), "undefined");
    const std::string wrote =
        call(5, button(1), {object(numbers({{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}))});
    EXPECT_TRUE(wrote == "true" || wrote == "false") << wrote;
    const SRECT set = childAt(1)->props().scale9Grid;
    EXPECT_EQ(set.xmin, 20);
    EXPECT_EQ(set.xmax, 80);
    EXPECT_EQ(set.ymin, 40);
    EXPECT_EQ(set.ymax, 120);
    call(5, button(1), {number(3)});
    EXPECT_TRUE(rectIsEmpty(childAt(1)->props().scale9Grid)) << "no rectangle clears the grid";
  });
}

// Filters, bitmap caching and blend mode: the reads make no surface, the
// writes store what the movie clips store.
TEST_F(ClassicButtonPlay, FiltersCachingAndBlendModeLikeClips) {
  startButtons(8);
  run([&] {
    construct(1);
    ScriptAtom list = callValue(6, button(1));
    ScriptObject* array = classic::objectOfAtom(list);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->getLength(), 0);
    ScriptAtom::setUndefined(list);
    EXPECT_EQ(call(8, button(1)), "false");
    EXPECT_EQ(childAt(1)->props().surface, nullptr) << "reads make no surface";
    call(9, button(1), {number(1)});
    EXPECT_EQ(call(8, button(1)), "true");
    EXPECT_EQ(call(10, button(1)), "normal");
    call(11, button(1), {text("multiply")});
    EXPECT_EQ(call(10, button(1)), "multiply");
    call(11, button(1), {text("nothing")});
    EXPECT_EQ(call(10, button(1)), "multiply");
  });
}

// Seeded calls of every button method on the buttons, clips, texts,
// numbers and objects, constructions among them: none may fail.
TEST_F(ClassicButtonPlay, SeededCallsOfEveryMethod) {
  startButtons(8);
  run([&] {
    construct(1);
    uint32_t seed = 105;
    auto next = [&] {
      seed = seed * 1103515245u + 12345u;
      return seed >> 16;
    };
    for (int32_t i = 0; i < 1000; ++i) pickedCall(next);
    EXPECT_NE(childAt(1), nullptr);
    EXPECT_NE(childAt(16384), nullptr);
  });
}

// The classic clip natives' cases with a classic stream.
class ClassicStreamAudio : public ClassicClipPlay {
 protected:
  ScriptObject* classicStream(TestSecurityContexts& contexts);
  static void playPcm(net::NetStream& stream, uint32_t timestamp, const std::vector<int16_t>& samples);
};

// A classic NetStream object (made by the natives 2100 and 2101) on a
// connection made to null, both of a local movie's context; the natives
// called next are the clip natives again.
ScriptObject* ClassicStreamAudio::classicStream(TestSecurityContexts& contexts) {
  ScriptObject* connection = numbers({});
  ScriptObject* streamObject = numbers({});
  m_handler = classic::netConnectionNative;
  callValue(200, ScriptAtom(), {object(connection)});
  connection->setSecurityContext(contexts.make("file:///movies/clip.swf"));
  EXPECT_EQ(call(0, object(connection), {null()}), "true");
  m_handler = classic::netStreamNative;
  streamObject->setSecurityContext(contexts.make("file:///movies/clip.swf"));
  callValue(net::kConstruct, ScriptAtom(), {object(streamObject), object(connection)});
  m_handler = classic::movieClipNatives;
  return streamObject;
}

// One unbuffered audio message of 16-bit mono PCM at 44.1 kHz, as the
// stream's receive path takes it.
void ClassicStreamAudio::playPcm(net::NetStream& stream, uint32_t timestamp,
                                 const std::vector<int16_t>& samples) {
  auto* message = new net::TCMessage(int32_t(1 + 2 * samples.size()));
  message->setType(net::kMessageAudio);
  message->setTimestamp(timestamp);
  const uint8_t format = 0x3E;
  message->appendPayload(&format, 1);
  for (const int16_t sample : samples) {
    const uint8_t bytes[] = {uint8_t(sample), uint8_t(uint16_t(sample) >> 8)};
    message->appendPayload(bytes, 2);
  }
  stream.playAudioMessage(message);
}

// attachStreamAudio (8): a classic stream's unbuffered audio reaches the
// clips attached to it in the stream's main-thread pass, through one
// consumer of the stream; the same stream again changes nothing, false
// lets the clip go (a second false does nothing), a clip removed while
// attached is let go unreached, and the last clip gone takes the
// consumer off the stream.
TEST_F(ClassicStreamAudio, AttachStreamAudioFeedsTheAttachedClipsUntilTheyGo) {
  start(8);
  run([&] {
    TestSecurityContexts contexts(*m_player);
    ScriptObject* streamObject = classicStream(contexts);
    net::NetStream* stream = classic::classicCoreStream(streamObject);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(call(0, rootClip(), {text("Box"), text("d"), number(1)}), "clip _level0.d");
    ScriptThread* a = named("a")->timeline();
    ScriptThread* d = named("d")->timeline();
    EXPECT_EQ(call(8, clip(named("a")), {object(numbers({}))}), "undefined") << "no stream";
    EXPECT_EQ(a->streamAudioSource, 0);
    call(8, clip(named("a")), {object(streamObject)});
    call(8, clip(named("d")), {object(streamObject)});
    const int32_t source = a->streamAudioSource;
    EXPECT_NE(source, 0);
    EXPECT_EQ(d->streamAudioSource, source);
    EXPECT_EQ(stream->audioConsumers().snapshot().size(), 1u);
    call(8, clip(named("a")), {object(streamObject)});
    EXPECT_EQ(a->streamAudioSource, source) << "the same stream again";

    // A message of 16-bit mono PCM at 44.1 kHz: queued by the receive
    // path, fed to both clips in the pass.
    auto feed = [&] {
      playPcm(*stream, 40, std::vector<int16_t>(1));
      stream->servicePlayback();
    };
    EXPECT_FALSE(a->playsStreamAudio());
    feed();
    EXPECT_TRUE(a->playsStreamAudio());
    EXPECT_TRUE(d->playsStreamAudio());

    ScriptAtom no;
    ScriptAtom::setBoolean(no, 0);
    call(8, clip(named("a")), {no});
    EXPECT_EQ(a->streamAudioSource, 0);
    call(8, clip(named("a")), {no});
    EXPECT_EQ(stream->audioConsumers().snapshot().size(), 1u) << "d still listens";
    call(19, clip(named("d")));
    EXPECT_EQ(named("d"), nullptr);
    feed();
    EXPECT_TRUE(stream->audioConsumers().snapshot().empty()) << "the removed clip was the last";
    call(8, clip(named("a")), {object(streamObject)});
    EXPECT_EQ(stream->audioConsumers().snapshot().size(), 1u);
  });
}

// A clip attached to a classic stream plays the stream's unbuffered audio
// through the assembled player into its WAV output, under the clip's own
// sound transform: a second of a 440 Hz tone fed a twelfth of a second a
// frame, which sox finds there at the half volume of the clip's transform
// (the stream's own output would play it whole).
TEST_F(ClassicStreamAudio, AnAttachedClipsStreamAudioSoundsInTheWavOutput) {
  const std::string wav = testing::TempDir() + "clip_stream_audio_" + std::to_string(getpid()) + ".wav";
  start(8, clipMovie, wav);
  net::NetStream* stream = nullptr;
  std::unique_ptr<TestSecurityContexts> contexts;
  run([&] {
    contexts = std::make_unique<TestSecurityContexts>(*m_player);
    ScriptObject* streamObject = classicStream(*contexts);
    stream = classic::classicCoreStream(streamObject);
    call(8, clip(named("a")), {object(streamObject)});
    named("a")->timeline()->soundState()->transform[0] = 50;  // the volume
  });
  ASSERT_NE(stream, nullptr);
  constexpr int32_t kFrameSamples = 44100 / 12;
  for (int32_t frame = 0; frame < 24; ++frame) {
    if (frame < 12) {
      std::vector<int16_t> samples(kFrameSamples);
      for (int32_t k = 0; k < kFrameSamples; ++k)
        samples[size_t(k)] =
            int16_t(std::lround(8000 * std::sin(2 * M_PI * 440 * (frame * kFrameSamples + k) / 44100.0)));
      played->usePlayer([&](CorePlayer&) { playPcm(*stream, uint32_t(frame * 1000 / 12), samples); });
    }
    ASSERT_TRUE(played->playFrame());
  }
  // The player goes, so the WAV file is whole; the fixture's roots first.
  played->usePlayer([&](CorePlayer&) {
    contexts.reset();
    release();
  });
  played.reset();
  // sox's stat of the left channel after the silence before the tone.
  const auto stat = [&] {
    const std::string command =
        std::string(PLUMO_SOX) + " " + wav + " -n remix 1 silence 1 0.01 1% trim 0 0.5 stat 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char line[256];
      while (fgets(line, sizeof line, pipe)) out += line;
      pclose(pipe);
    }
    return out;
  };
  const std::string left = stat();
  const size_t at = left.find("Rough   frequency:");
  ASSERT_NE(at, std::string::npos) << left;
  EXPECT_NEAR(std::atof(left.c_str() + at + 18), 440, 10) << left;
  // A peak of 8000 of 32768 at half volume.
  const size_t rms = left.find("RMS     amplitude:");
  ASSERT_NE(rms, std::string::npos) << left;
  EXPECT_NEAR(std::atof(left.c_str() + rms + 18), 0.5 * 8000 / 32768 / std::sqrt(2.0), 0.01) << left;
}

}  // namespace
}  // namespace player::test
