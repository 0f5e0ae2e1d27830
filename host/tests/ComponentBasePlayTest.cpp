// The component base of the application block in played movies, through
// the script harness: the deferred draw (counted by replacing the base
// draw's entry in a copy of the block's method table) on the stage's render
// event, off the stage, across a removal, on arrival, across a forced
// collection, during a dispatch and after a throwing draw; the placed
// symbol's measurement under scale and rotation; position, size and scale
// with the events they announce;
// the instance, shared, class and global styles through the style manager;
// style values made into skins and style tables merged; each class's
// accessibility hook at a component's first frame;
// the stage's focus manager shared by its components; the focus rectangle
// of the application movie drawn against rsvg-convert's drawing of
// focusRectSkin sliced through its grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/AppBlock.h"
#include "app/appAbc.h"
#include "app/movie/embedded/EmbeddedMovie.h"
#include "base/tests/ExternalTool.h"
#include "binding/core/PlayerToplevel.h"
#include "gc/collector/GC.h"
#include "host/tests/ComponentProbes.h"
#include "host/tests/componentprobesAbc.h"
#include "host/tests/ScriptHarness.h"
#include "player/core/CorePlayer.h"
#include "player/testsupport/TestCanvas.h"
#include "tools/moviewriter/Movie.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotAbcDescriptor.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
namespace app = velmora::abc::app;
using velmora::Atom;

constexpr int32_t kWidth = 400, kHeight = 300;

// The block with the base draw's entry replaced by a counting draw: each
// call counted; on request one call throws after drawing, or invalidates
// its component's size after drawing (inside the dispatch).
struct DrawCountingBlock {
  DrawCountingBlock() : descriptor(appblock::descriptor()) {
    entries.assign(descriptor.methodTable.entries,
                   descriptor.methodTable.entries + descriptor.methodTable.count);
    entries[app::method::UIComponent_draw].function = reinterpret_cast<velmora::AotFunction>(&counted);
    descriptor.methodTable.entries = entries.data();
    scriptCells.assign(descriptor.scriptCount, nullptr);
    activationCells.assign(descriptor.methodTable.count, nullptr);
    descriptor.scriptCells = scriptCells.data();
    descriptor.activationCells = activationCells.data();
    draws() = 0;
    throwNext() = false;
    invalidateNext() = false;
  }

  static int32_t& draws() {
    static int32_t count = 0;
    return count;
  }
  static bool& throwNext() {
    static bool on = false;
    return on;
  }
  static bool& invalidateNext() {
    static bool on = false;
    return on;
  }
  static void counted(velmora::MethodEnv* env, velmora::ScriptObject* self) {
    ++draws();
    app::Methods::UIComponent_draw(env, self);
    if (invalidateNext()) {
      invalidateNext() = false;
      app::Methods::UIComponent_invalidate(env, self, env->core()->internLatin1("size"), 1);
    }
    if (throwNext()) {
      throwNext() = false;
      velmora::aotThrow(env, env->core()->internLatin1("draw failed")->asAtom());
    }
  }

  velmora::AotAbcDescriptor descriptor;
  std::vector<velmora::AotMethodEntry> entries;
  std::vector<void*> scriptCells, activationCells;
};

// A movie of the block's stub whose pz.controls.Button symbol holds a
// 100 x 22 px rectangle and whose focusRectSkin a 20 x 20 px one; its second frame places it as "plain" at
// 30, 40, as "scaled" at scale 2 and as "turned" rotated by 90 degrees; thirty frames follow.
std::vector<uint8_t> componentMovie() {
  mw::Movie m(10, {0, kWidth * 20, 0, kHeight * 20}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  mw::ShapeDef box;
  box.rectangle({0, 2000, 0, 440}, box.addFill(mw::FillStyle::solid({0, 0, 200, 255})));
  const uint16_t shape = m.defineShape(box, 3);
  mw::Timeline frames;
  frames.place(1, shape);
  frames.showFrame();
  const uint16_t symbol = m.defineSprite(frames);
  mw::ShapeDef ring;
  ring.rectangle({0, 400, 0, 400}, ring.addFill(mw::FillStyle::solid({200, 0, 0, 255})));
  const uint16_t ringShape = m.defineShape(ring, 3);
  mw::Timeline ringFrames;
  ringFrames.place(1, ringShape);
  ringFrames.showFrame();
  const uint16_t focusSymbol = m.defineSprite(ringFrames);
  m.add(mw::doAbc2(1, "", app::kStub));
  // The document is the block's plain dynamic MovieClip: the calendar's
  // document class has frame scripts of its own.
  const mw::Symbol symbols[] = {
      {symbol, "pz.controls.Button"}, {focusSymbol, "focusRectSkin"}, {0, "pz.core.ComponentShim"}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.frame().place(1, symbol).at(600, 800).name("plain");
  m.frame().place(2, symbol).matrix(mw::Matrix::scale(0x20000, 0x20000, 0, 2000)).name("scaled");
  mw::Matrix turn;
  turn.hasRotate = true;
  turn.hasScale = true;
  turn.scaleX = turn.scaleY = 0;
  turn.rotateSkew0 = 0x10000;
  turn.rotateSkew1 = -0x10000;
  turn.translateX = 6000;
  turn.translateY = 200;
  m.frame().place(3, symbol).matrix(turn).name("turned");
  for (int32_t i = 0; i < 30; ++i) m.showFrame();
  return m.fws();
}

double number(Atom value) { return velmora::atomToNumber(value); }
velmora::ScriptObject* object(Atom value) {
  return static_cast<velmora::ScriptObject*>(velmora::atomPtr(value));
}
Atom slotOf(Atom component, uint32_t slotId) { return object(component)->getSlotAtom(slotId - 1); }

Atom child(ScriptAccess& s, const char* name) {
  return s.call(s.document(), "getChildByName", {s.string(name)});
}

int32_t keys(Atom table) {
  int32_t count = 0;
  for (int32_t i = object(table)->nextNameIndex(0); i > 0; i = object(table)->nextNameIndex(i)) ++count;
  return count;
}
// The keys of a component's queue of deferred calls.
int32_t queued(Atom component) { return keys(slotOf(component, app::slot::UIComponent_callLaterMethods)); }

bool flagged(ScriptAccess& s, Atom component, const char* kind) {
  velmora::ScriptObject* flags = object(slotOf(component, app::slot::UIComponent_invalidHash));
  return velmora::atomToBoolean(flags->getAtomProperty(s.string(kind)));
}

struct Played {
  DrawCountingBlock block;
  ScriptHarness movie{&block.descriptor, componentMovie()};
};

TEST(ComponentBasePlay, ChangesOnTheStageDrawOnceAtTheNextRender) {
  Played p;
  ASSERT_TRUE(p.movie.step(3));
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom plain = child(s, "plain");
    EXPECT_EQ(queued(plain), 0);
    EXPECT_FALSE(flagged(s, plain, "all"));
  }));
  EXPECT_EQ(DrawCountingBlock::draws(), 3) << "each placed component drew its construction once";
  DrawCountingBlock::draws() = 0;
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom plain = child(s, "plain");
    for (int32_t i = 0; i < 5; ++i) {
      s.call(plain, "setSize", {s.number(50 + i), s.number(20)});
      s.call(plain, "setStyle", {s.string("gap"), s.number(i)});
    }
    EXPECT_EQ(queued(plain), 1) << "one queued draw for ten changes";
    EXPECT_EQ(DrawCountingBlock::draws(), 0) << "nothing drawn before the render";
  }));
  ASSERT_TRUE(p.movie.step(1));
  EXPECT_EQ(DrawCountingBlock::draws(), 1);
  ASSERT_TRUE(p.movie.step(2));
  EXPECT_EQ(DrawCountingBlock::draws(), 1) << "an idle component does not draw again";
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom plain = child(s, "plain");
    EXPECT_EQ(queued(plain), 0);
    EXPECT_FALSE(flagged(s, plain, "size")) << "the base draw cleared the flags";
  }));
}

TEST(ComponentBasePlay, OffTheStageOnlyValidateNowDrawsAndARemovedComponentKeepsItsQueue) {
  Played p;
  ASSERT_TRUE(p.movie.step(3));
  DrawCountingBlock::draws() = 0;
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom loose = s.construct("pz.controls.Button");
    s.set(s.document(), "loose", loose);
    EXPECT_TRUE(flagged(s, loose, "all"));
  }));
  ASSERT_TRUE(p.movie.step(2));
  EXPECT_EQ(DrawCountingBlock::draws(), 0) << "never added, never drawn by itself";
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom loose = s.get(s.document(), "loose");
    s.call(loose, "validateNow");
    EXPECT_FALSE(flagged(s, loose, "all")) << "drawn";
  }));
  EXPECT_EQ(DrawCountingBlock::draws(), 1);

  ASSERT_TRUE(p.movie.step(2));
  EXPECT_EQ(DrawCountingBlock::draws(), 1) << "and nothing more";

  // Removed after a request and before the render: the render finds it off
  // the stage and the queue waits.
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom plain = child(s, "plain");
    s.call(plain, "invalidate");
    s.call(s.document(), "removeChild", {plain});
    s.set(s.document(), "loose", plain);
  }));
  ASSERT_TRUE(p.movie.step(2));
  EXPECT_EQ(DrawCountingBlock::draws(), 1);
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom plain = s.get(s.document(), "loose");
    EXPECT_EQ(queued(plain), 1);
    EXPECT_TRUE(velmora::atomToBoolean(s.call(plain, "hasEventListener", {s.string("addedToStage")})))
        << "it waits for the stage";
  }));
}

// Collects outside any script, so only the heap's own references keep a
// listener alive.
void collect(Played& p) {
  p.movie.player.usePlayer([](CorePlayer& player) { player.collector()->collect(false); });
}

// The deferred draw waits on weak listeners (the stage's render event, the
// component's arrival); a forced collection while they wait stops no draw.
TEST(ComponentBasePlay, ComponentsDrawWhenTheyArriveAndTheirWeakListenersOutliveACollection) {
  Played p;
  ASSERT_TRUE(p.movie.step(3));
  DrawCountingBlock::draws() = 0;
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    s.set(s.document(), "loose", s.construct("pz.controls.Button"));
    const Atom plain = child(s, "plain");
    s.call(plain, "invalidate");
    s.call(s.document(), "removeChild", {plain});
    s.set(s.document(), "removed", plain);
  }));
  collect(p);
  ASSERT_TRUE(p.movie.step(2));
  EXPECT_EQ(DrawCountingBlock::draws(), 0) << "neither is on the stage";
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    for (const char* name : {"loose", "removed"})
      s.call(s.document(), "addChild", {s.get(s.document(), name)});
  }));
  collect(p);
  ASSERT_TRUE(p.movie.step(1));
  EXPECT_EQ(DrawCountingBlock::draws(), 2) << "each drew once on arrival";
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    for (const char* name : {"loose", "removed"}) {
      EXPECT_EQ(queued(s.get(s.document(), name)), 0) << name;
      EXPECT_FALSE(flagged(s, s.get(s.document(), name), "all")) << name;
    }
    s.call(child(s, "scaled"), "invalidate");
  }));
  collect(p);
  ASSERT_TRUE(p.movie.step(1));
  EXPECT_EQ(DrawCountingBlock::draws(), 3) << "a request on the stage survives the collection";
}

TEST(ComponentBasePlay, ARequestDuringTheDispatchQueuesNothingAndAThrowingDrawStopsNoLaterOne) {
  Played p;
  ASSERT_TRUE(p.movie.step(3));
  DrawCountingBlock::draws() = 0;
  DrawCountingBlock::invalidateNext() = true;
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) { s.call(child(s, "plain"), "invalidate"); }));
  ASSERT_TRUE(p.movie.step(2));
  EXPECT_EQ(DrawCountingBlock::draws(), 1);
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom plain = child(s, "plain");
    EXPECT_TRUE(flagged(s, plain, "size")) << "the flag waits for the next draw";
    EXPECT_EQ(queued(plain), 0) << "but nothing was queued";
  }));

  DrawCountingBlock::draws() = 0;
  DrawCountingBlock::throwNext() = true;
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) { s.call(child(s, "plain"), "invalidate"); }));
  ASSERT_TRUE(p.movie.step(1));
  EXPECT_EQ(DrawCountingBlock::draws(), 1);
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    EXPECT_FALSE(velmora::atomToBoolean(s.get(s.classNamed("pz.core.UIComponent"), "inCallLaterPhase")));
    s.call(child(s, "plain"), "invalidate");
  }));
  ASSERT_TRUE(p.movie.step(1));
  EXPECT_EQ(DrawCountingBlock::draws(), 2) << "the frame after the throw still draws";
}

TEST(ComponentBasePlay, ThePlacedSymbolIsMeasuredUnrotatedAndTakenAtScaleOne) {
  Played p;
  ASSERT_TRUE(p.movie.step(2));
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const struct {
      const char* name;
      double width, height, rotation;
    } rows[] = {{"plain", 100, 22, 0}, {"scaled", 200, 44, 0}, {"turned", 100, 22, 90}};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      const Atom c = child(s, row.name);
      EXPECT_EQ(number(s.get(c, "width")), row.width);
      EXPECT_EQ(number(s.get(c, "height")), row.height);
      EXPECT_EQ(number(slotOf(c, app::slot::UIComponent_startWidth)), row.width);
      EXPECT_NEAR(number(s.get(c, "rotation")), row.rotation, 1e-9);
      const Atom matrix = s.get(s.get(c, "transform"), "matrix");
      EXPECT_NEAR(std::hypot(number(s.get(matrix, "a")), number(s.get(matrix, "b"))), 1, 1e-9)
          << "display scale 1";
      EXPECT_EQ(number(s.get(c, "scaleX")), 1);
      // The placeholder is gone: the children are the button's own skin and label.
      EXPECT_EQ(number(s.get(c, "numChildren")), 2);
      EXPECT_EQ(s.call(c, "getChildAt", {s.number(0)}), slotOf(c, app::slot::BaseButton_background));
      EXPECT_EQ(s.call(c, "getChildAt", {s.number(1)}), s.get(c, "textField"));
    }
  }));
}

TEST(ComponentBasePlay, PositionsShowWholePixelsAndSizeAndScaleFollowTheMeasuredSize) {
  Played p;
  ASSERT_TRUE(p.movie.step(2));
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom c = child(s, "plain");
    velmora::ScriptObject* node = object(c);
    const auto shown = [&](const char* axis) {
      return number(s.get(s.get(s.get(c, "transform"), "matrix"), axis));
    };
    const struct {
      double x, y, shownX, shownY;
    } moves[] = {{10.5, 3.49, 11, 3}, {-2.5, -0.5, -2, 0}, {7.25, 0.5, 7, 1}};
    for (const auto& m : moves) {
      s.call(c, "move", {s.number(m.x), s.number(m.y)});
      EXPECT_EQ(number(s.get(c, "x")), m.x);
      EXPECT_EQ(number(s.get(c, "y")), m.y);
      EXPECT_EQ(shown("tx"), m.shownX) << m.x;
      EXPECT_EQ(shown("ty"), m.shownY) << m.y;
    }
    s.call(c, "setSize", {s.number(150), s.number(22)});
    s.set(c, "scaleX", s.number(2));
    EXPECT_EQ(number(s.get(c, "width")), 200) << "scale against the constructed width";
    EXPECT_EQ(number(s.get(c, "scaleX")), 2);
    node->coerceAndSetSlotAtom(app::slot::UIComponent_startWidth - 1, s.number(0));
    EXPECT_TRUE(std::isinf(number(s.get(c, "scaleX"))));
    s.set(c, "width", s.number(NAN));
    EXPECT_TRUE(std::isnan(number(s.get(c, "width")))) << "NaN reaches setSize";
    EXPECT_TRUE(std::isnan(number(s.get(c, "scaleX"))));
    // Visibility changes dispatch their events; enabled records "state".
    s.set(c, "visible", velmora::kFalseAtom);
    EXPECT_FALSE(velmora::atomToBoolean(s.get(c, "visible")));
    s.set(c, "enabled", velmora::kFalseAtom);
    EXPECT_TRUE(flagged(s, c, "state"));
  }));
}

// setSize and move announce every call, an unchanged one too; visibility
// announces only a change, and its events bubble; an unchanged enabled
// state records nothing.
TEST(ComponentBasePlay, SizeMoveAndVisibilityAnnounceThemselves) {
  Played p;
  ASSERT_TRUE(p.movie.step(3));
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom c = child(s, "plain");
    ASSERT_EQ(queued(c), 0);
    const struct {
      const char* type;
      int32_t count;
      bool bubbles;
      std::function<void()> act;
    } rows[] = {
        {"resize", 2, false,
         [&] {
           for (int32_t i = 0; i < 2; ++i) s.call(c, "setSize", {s.number(100), s.number(22)});
         }},
        {"move", 2, false,
         [&] {
           for (int32_t i = 0; i < 2; ++i) s.call(c, "move", {s.number(7), s.number(3)});
         }},
        {"hide", 1, true,
         [&] {
           for (int32_t i = 0; i < 2; ++i) s.set(c, "visible", velmora::kFalseAtom);
         }},
        {"show", 1, true,
         [&] {
           for (int32_t i = 0; i < 2; ++i) s.set(c, "visible", velmora::kTrueAtom);
         }},
    };
    for (const auto& row : rows) {
      const Atom heard = probes::hear(s, c, row.type, row.type);
      row.act();
      ASSERT_EQ(probes::lengthOf(s, heard), row.count) << row.type;
      for (int32_t i = 0; i < row.count; ++i)
        EXPECT_EQ(velmora::atomToBoolean(s.get(probes::heardAt(heard, uint32_t(i)), "bubbles")), row.bubbles)
            << row.type;
    }
    EXPECT_TRUE(flagged(s, c, "size")) << "an unchanged size is still a change";
    EXPECT_EQ(queued(c), 1);
    EXPECT_FALSE(flagged(s, c, "state"));
    s.set(c, "enabled", velmora::kTrueAtom);
    EXPECT_FALSE(flagged(s, c, "state")) << "the state it had";
  }));
}

TEST(ComponentBasePlay, StylesResolveOverTheFourLevels) {
  Played p;
  ASSERT_TRUE(p.movie.step(2));
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom manager = s.classNamed("pz.managers.StyleManager");
    const Atom button = child(s, "plain");
    const auto shared = [&](const char* name) {
      return object(slotOf(button, app::slot::UIComponent_sharedStyles))->getAtomProperty(s.string(name));
    };
    // The class default, then the global style, then the class style.
    EXPECT_EQ(velmora::atomToInt32(shared("focusRectPadding")), 2);
    s.call(manager, "setStyle", {s.string("focusRectPadding"), s.number(0)});
    EXPECT_EQ(number(shared("focusRectPadding")), 0) << "0 is a value";
    s.call(manager, "setComponentStyle",
           {s.classNamed("pz.controls.Button"), s.string("focusRectPadding"), s.number(7)});
    EXPECT_EQ(number(shared("focusRectPadding")), 7);
    s.call(manager, "setComponentStyle",
           {s.classNamed("pz.controls.LabelButton"), s.string("focusRectPadding"), s.number(9)});
    EXPECT_EQ(number(shared("focusRectPadding")), 7) << "a class style reaches only its exact class";
    s.call(manager, "setComponentStyle", {button, s.string("focusRectPadding"), velmora::kNullObjectAtom});
    EXPECT_EQ(number(shared("focusRectPadding")), 0) << "null is no value; an instance stands for its class";
    s.call(manager, "setStyle", {s.string("focusRectPadding"), velmora::kFalseAtom});
    EXPECT_EQ(shared("focusRectPadding"), velmora::kFalseAtom) << "false is a value";
    // The global table is the base's own default table, which the Button
    // class (whose own table holds the padding as null) falls back to:
    // clearing the global style leaves null.
    s.call(manager, "clearStyle", {s.string("focusRectPadding")});
    EXPECT_TRUE(velmora::atomIsNull(shared("focusRectPadding")));
    EXPECT_TRUE(velmora::atomIsNull(s.call(manager, "getStyle", {s.string("focusRectPadding")})));
    // A global style no class lists is kept in the one global table.
    s.call(manager, "setStyle", {s.string("x"), s.string("v")});
    EXPECT_EQ(s.text(s.get(s.call(s.classNamed("pz.core.UIComponent"), "getStyleDefinition"), "x")), "v");
    EXPECT_EQ(shared("x"), velmora::kAtomUndefined) << "no instance was told";

    // The instance level wins and getStyle does not fall back.
    s.call(button, "setStyle", {s.string("focusRectPadding"), s.string("")});
    EXPECT_EQ(s.text(s.call(button, "getStyle", {s.string("focusRectPadding")})), "");
    EXPECT_TRUE(velmora::atomIsNull(s.call(button, "getStyle", {s.string("textFormat")})));
    s.call(button, "setStyle", {s.string("gap"), s.string("a")});
    s.set(s.document(), "format", s.construct("plumo.text.TextFormat"));
    s.call(button, "setStyle", {s.string("format"), s.get(s.document(), "format")});
  }));
  // Set again after the draw: the same string changes nothing, the same
  // TextFormat always counts as a change.
  ASSERT_TRUE(p.movie.step(1));
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom button = child(s, "plain");
    ASSERT_EQ(queued(button), 0);
    s.call(button, "setStyle", {s.string("gap"), s.string("a")});
    EXPECT_EQ(queued(button), 0);
    s.call(button, "setStyle", {s.string("format"), s.get(s.document(), "format")});
    EXPECT_EQ(queued(button), 1);
  }));
}

// A class style set before the class has an instance waits for it: the
// first instance's registration keeps the table and shows the style.
TEST(ComponentBasePlay, AClassStyleSetBeforeTheFirstInstanceReachesIt) {
  Played p;
  ASSERT_TRUE(p.movie.step(2));
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom radio = s.classNamed("pz.controls.RadioButton");
    s.call(s.classNamed("pz.managers.StyleManager"), "setComponentStyle",
           {radio, s.string("focusRectPadding"), s.number(9)});
    const Atom first = s.construct("pz.controls.RadioButton");
    const Atom shared = object(slotOf(first, app::slot::UIComponent_sharedStyles))
                            ->getAtomProperty(s.string("focusRectPadding"));
    EXPECT_EQ(number(shared), 9);
  }));
}

// A class whose getStyleDefinition answers null is registered with no
// default table: its instances get no shared style, and a global style
// reaches only the classes whose tables list it.
TEST(ComponentBasePlay, AClassWithoutDefaultStylesGetsNoSharedStyles) {
  HarnessPlay play;
  play.moreBlocks = {&velmora::abc::componentprobes::kDescriptor};
  ScriptHarness movie(&appblock::descriptor(), probes::listMovie({velmora::abc::componentprobes::kStub}),
                      play);
  ASSERT_TRUE(movie.step(2));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom styleless = s.construct("fx.probes.ProbeStyleless");
    const Atom button = s.construct("pz.controls.Button");
    s.call(s.classNamed("pz.managers.StyleManager"), "setStyle", {s.string("focusRectPadding"), s.number(7)});
    EXPECT_EQ(keys(slotOf(styleless, app::slot::UIComponent_sharedStyles)), 0);
    EXPECT_EQ(number(object(slotOf(button, app::slot::UIComponent_sharedStyles))
                         ->getAtomProperty(s.string("focusRectPadding"))),
              7);
  }));
}

// A skin value becomes a display object: a class or a class name a new
// instance, a display object itself moved to 0, 0; anything else is null.
// A merged table keeps the first value of a name that is neither null nor
// undefined, and copies a null that no later table replaces.
TEST(ComponentBasePlay, SkinValuesBecomeDisplayObjectsAndMergedTablesKeepTheFirstValue) {
  Played p;
  ASSERT_TRUE(p.movie.step(2));
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom button = child(s, "plain");
    const auto instance = [&](Atom skin) {
      return probes::callProtected(s, button, "pz.core.UIComponent", "getDisplayObjectInstance", {skin});
    };
    const Atom skinClass = s.classNamed("focusRectSkin");
    for (const Atom skin : {s.string("focusRectSkin"), skinClass}) {
      const Atom made = instance(skin);
      ASSERT_FALSE(velmora::atomIsNull(made));
      EXPECT_EQ(s.get(made, "constructor"), skinClass);
      EXPECT_NE(instance(skin), made) << "every call makes a new one";
    }
    for (const Atom skin : {s.string("NoSuchSkin"), velmora::kNullObjectAtom, velmora::kUndefinedAtom,
                            s.classNamed("pz.core.InvalidationType")})
      EXPECT_TRUE(velmora::atomIsNull(instance(skin))) << s.text(skin);
    const Atom shown = s.construct("plumo.display.Sprite");
    s.set(shown, "x", s.number(5));
    s.set(shown, "y", s.number(5));
    EXPECT_EQ(instance(shown), shown) << "the object itself";
    EXPECT_EQ(number(s.get(shown, "x")), 0);
    EXPECT_EQ(number(s.get(shown, "y")), 0);

    // Two tables of one name "a"; the second has none in the last row.
    const auto table = [&](Atom value) {
      const Atom t = s.construct("Object");
      if (value != velmora::kUndefinedAtom) s.set(t, "a", value);
      return t;
    };
    const Atom base = s.classNamed("pz.core.UIComponent");
    const struct {
      const char* name;
      Atom first, second, merged;
    } merges[] = {
        {"null, then 1", velmora::kNullObjectAtom, s.number(1), s.number(1)},
        {"1, then 2", s.number(1), s.number(2), s.number(1)},
        {"0, then 2", s.number(0), s.number(2), s.number(0)},
        {"null alone", velmora::kNullObjectAtom, velmora::kUndefinedAtom, velmora::kNullObjectAtom}};
    for (const auto& m : merges) {
      const Atom merged = s.call(base, "mergeStyles", {table(m.first), table(m.second)});
      EXPECT_EQ(keys(merged), 1) << m.name;
      const Atom value = s.get(merged, "a");
      if (velmora::atomIsNull(m.merged)) EXPECT_TRUE(velmora::atomIsNull(value)) << m.name << " is copied";
      else EXPECT_EQ(number(value), number(m.merged)) << m.name;
    }
    EXPECT_EQ(keys(s.call(base, "mergeStyles")), 0) << "no tables, an empty one";
  }));
}

// Each component calls its own class's accessibility hook with itself,
// once, at the first frame after its construction.
TEST(ComponentBasePlay, EachComponentCallsItsClassAccessibilityHookOnceOnItsFirstFrame) {
  const char* const classes[] = {"pz.core.UIComponent", "pz.controls.LabelButton", "pz.controls.Button",
                                 "pz.controls.RadioButton"};
  Played p;
  ASSERT_TRUE(p.movie.step(4));  // the placed buttons have had their first frame
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    for (const char* name : classes) {
      const probes::Heard heard = probes::newHeard(s);
      s.set(s.classNamed(name), "createAccessibilityImplementation", heard.push);
      const Atom made = s.construct(name);
      s.call(s.document(), "addChild", {made});
      s.set(s.document(), (std::string(name) + ".made").c_str(), made);
      s.set(s.document(), (std::string(name) + ".heard").c_str(), heard.list);
    }
  }));
  ASSERT_TRUE(p.movie.step(3));
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    for (const char* name : classes) {
      const Atom heard = s.get(s.document(), (std::string(name) + ".heard").c_str());
      ASSERT_EQ(probes::lengthOf(s, heard), 1) << name;
      EXPECT_EQ(probes::heardAt(heard, 0), s.get(s.document(), (std::string(name) + ".made").c_str()))
          << name;
      s.set(s.classNamed(name), "createAccessibilityImplementation", velmora::kNullObjectAtom);
    }
  }));
}

// One manager a stage, made by the first component to arrive; each
// component on the stage is one of its users, and the last to leave
// deactivates it and drops it from both tables.
TEST(ComponentBasePlay, ComponentsOnAStageShareOneFocusManagerAndTheLastToLeaveDeactivatesIt) {
  Played p;
  ASSERT_TRUE(p.movie.step(2));
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom base = s.classNamed("pz.core.UIComponent");
    const Atom managers = slotOf(base, app::slot::UIComponent_static_focusManagers);
    const Atom users = slotOf(base, app::slot::UIComponent_static_focusManagerUsers);
    const Atom stage = s.get(s.document(), "stage");
    const auto managerOfStage = [&] { return object(managers)->getAtomProperty(stage); };
    const auto activated = [&](Atom manager) {
      return velmora::atomToBoolean(slotOf(manager, app::slot::FocusManager_activated));
    };
    const auto usersOf = [&](Atom manager) {
      const Atom set = object(users)->getAtomProperty(manager);
      return velmora::atomIsObject(set) && !velmora::atomIsNull(set) ? keys(set) : 0;
    };
    const Atom fm = managerOfStage();
    ASSERT_TRUE(velmora::atomIsObject(fm) && !velmora::atomIsNull(fm));
    EXPECT_EQ(s.get(fm, "constructor"), s.classNamed("pz.managers.FocusManager"));
    EXPECT_TRUE(activated(fm));
    const char* placed[] = {"plain", "scaled", "turned"};
    for (const char* name : placed) EXPECT_EQ(s.get(child(s, name), "focusManager"), fm) << name;
    EXPECT_EQ(usersOf(fm), 3);

    // Constructed off the stage: it joins on arrival, and its removal is watched.
    const Atom loose = s.construct("pz.controls.Button");
    EXPECT_TRUE(velmora::atomIsNull(s.get(loose, "focusManager")));
    EXPECT_EQ(usersOf(fm), 3);
    s.call(s.document(), "addChild", {loose});
    EXPECT_EQ(usersOf(fm), 4);

    for (const char* name : placed) s.call(s.document(), "removeChild", {child(s, name)});
    EXPECT_EQ(usersOf(fm), 1);
    EXPECT_TRUE(activated(fm)) << "a user is left";
    s.call(s.document(), "removeChild", {loose});
    EXPECT_FALSE(activated(fm)) << "the last user left";
    EXPECT_EQ(keys(managers), 0);
    EXPECT_EQ(keys(users), 0);

    s.call(s.document(), "addChild", {loose});
    const Atom next = managerOfStage();
    ASSERT_FALSE(velmora::atomIsNull(next));
    EXPECT_NE(next, fm) << "a new arrival makes a new manager";
    EXPECT_TRUE(activated(next));
    EXPECT_EQ(usersOf(next), 1);
  }));
}

TEST(ComponentBasePlay, TheFocusRectangleSurroundsTheComponentBelowItsChildren) {
  Played p;
  ASSERT_TRUE(p.movie.step(2));
  ASSERT_TRUE(p.movie.script([&](ScriptAccess& s) {
    const Atom c = child(s, "plain");
    s.call(c, "addChild", {s.construct("plumo.display.Shape")});
    const double children = number(s.get(c, "numChildren"));
    s.call(c, "setStyle", {s.string("focusRectPadding"), s.number(5)});
    for (int32_t round = 0; round < 2; ++round) {
      s.call(c, "drawFocus", {velmora::kTrueAtom});
      EXPECT_EQ(number(s.get(c, "numChildren")), children + 1) << "one rectangle, however often";
      const Atom rect = s.call(c, "getChildAt", {s.number(0)});
      EXPECT_EQ(rect, slotOf(c, app::slot::UIComponent_uiFocusRect));
      EXPECT_EQ(std::vector<double>({number(s.get(rect, "x")), number(s.get(rect, "y")),
                                     number(s.get(rect, "width")), number(s.get(rect, "height"))}),
                (std::vector<double>{-5, -5, 110, 32}));
    }
    s.call(c, "drawFocus", {velmora::kFalseAtom});
    EXPECT_EQ(number(s.get(c, "numChildren")), children);
    EXPECT_TRUE(velmora::atomIsNull(slotOf(c, app::slot::UIComponent_uiFocusRect)));
    // A skin name that names no class shows nothing.
    s.call(c, "setStyle", {s.string("focusRectSkin"), s.string("no.such.Skin")});
    s.call(c, "drawFocus", {velmora::kTrueAtom});
    EXPECT_EQ(number(s.get(c, "numChildren")), children);
    EXPECT_TRUE(velmora::atomToBoolean(slotOf(c, app::slot::UIComponent_isFocused)));
  }));
}

// drawFocus(true) with padding 5 on a 100 x 22 px component of the
// application movie at (150, 200) on its about page: the frame against
// rsvg-convert's drawing of the page from the movie's frame table with
// focusRectSkin stretched through its grid to 110 x 32 px at (145, 195)
// (app_screens.py, plumo_frames.py's tolerances).
TEST(ComponentBasePlay, TheFocusRectangleDrawsFocusRectSkinSlicedAtItsSize) {
  const auto embedded = appmovie::embeddedMovie();
  ScriptHarness movie(&appblock::descriptor(), std::vector<uint8_t>(embedded.begin(), embedded.end()),
                      Content::kApplication);
  ASSERT_TRUE(movie.step(2));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) { s.call(s.document(), "gotoAndStop", {s.number(15)}); }));
  ASSERT_TRUE(movie.step());
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom c = s.construct("pz.core.UIComponent");
    s.call(s.document(), "addChild", {c});
    s.call(c, "move", {s.number(150), s.number(200)});
    s.call(c, "setSize", {s.number(100), s.number(22)});
    s.call(c, "setStyle", {s.string("focusRectPadding"), s.number(5)});
    s.call(c, "drawFocus", {velmora::kTrueAtom});
    const Atom rect = s.call(c, "getChildAt", {s.number(0)});
    EXPECT_EQ(s.text(object(rect)->traits()->name()->asAtom()), "focusRectSkin");
    EXPECT_NE(s.get(rect, "scale9Grid"), velmora::kNullObjectAtom) << "the skin keeps its grid";
  }));
  ASSERT_TRUE(movie.step());
  // The frame's tolerance of stray pixels is wider than a misplaced side of
  // so small an object: the corners are held to the pixel.
  const TestCanvas frame = movie.frame();
  constexpr uint32_t kSkinColour = 0xFF4A75D2;
  for (const auto& [x, y] : {std::pair{146, 196}, {253, 196}, {146, 225}, {253, 225}})
    EXPECT_EQ(frame.at(x, y), kSkinColour) << x << "," << y;
  for (const auto& [x, y] : {std::pair{143, 193}, {256, 193}, {143, 228}, {256, 228}})
    EXPECT_NE(frame.at(x, y), kSkinColour) << x << "," << y;
  const std::string stem = base::test::scratchPath("component_focus_rect");
  std::string error;
  ASSERT_TRUE(writePng(frame, stem + ".png", &error)) << error;
  const std::string command = std::string(PLUMO_DEBIAN_PYTHON) + " " + PLUMO_APP_SCREENS + " " +
                              PLUMO_APP_FRAMES + " " + PLUMO_FRAMES_TO_SVG + " " + PLUMO_RSVG_CONVERT +
                              " 15 " + stem + ".png " + stem + "-work focus 145 195 110 32";
  EXPECT_EQ(std::system(command.c_str()), 0) << stem << ".png";
}

}  // namespace
}  // namespace player::test
