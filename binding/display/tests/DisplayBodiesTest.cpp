// The display classes' compiled members, reached as scripts reach them, on
// the display tests' world over a movie the movie writer made: the classes
// that script may not construct, the context-menu listener that a button
// gets and a sprite does not (weak, between priorities 0 and -2, so an
// unreferenced button is collected), SimpleButton's and Bitmap's
// constructor arguments, the named children a placed clip has bound by
// the time its constructor returns (an automatically named one is not
// bound), both hit tests, currentLabels and the value classes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "gc/roots/GCRoot.h"
#include "gc/roots/GCWeakRef.h"
#include "gc/tests/GCFixture.h"
#include "library/player/playerAbc/events/FocusEvents.h"
#include "binding/display/MovieClipClasses.h"
#include "binding/display/SimpleButtonClasses.h"
#include "binding/display/tests/WrittenMovieFixture.h"
#include "binding/events/ListenerRegistry.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

namespace mw = moviewriter;

// Two frames on the main timeline, labelled "intro" and "end".
std::vector<uint8_t> labelledMovie() {
  mw::Movie m(10, mw::Rect{0, 4000, 0, 4000}, 12.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::frameLabel("intro"));
  m.showFrame();
  m.add(mw::frameLabel("end"));
  m.showFrame();
  return m.fws();
}

class DisplayBodiesTest : public WrittenMovieTest {
 protected:
  Atom get(ScriptObject* o, const char* name) { return top->getPublicProperty(o->asAtom(), name); }
  void set(ScriptObject* o, const char* name, Atom value) {
    top->setPublicProperty(o->asAtom(), name, value);
  }
  // new <class>(args...) as script constructs it, as code of the test's
  // own context.
  template <class... A>
  ScriptObject* make(uint32_t classId, A... args) {
    auto code = runAs(ownContext);
    return pin(top->constructWithSignature(top->getClassById(classId), args...));
  }
  template <class... A>
  bool hit(ScriptObject* o, const char* method, A... args) {
    return top->callMethodWithSignature(o->asAtom(), method, args...) == kTrueAtom;
  }
  std::string textOf(Atom value) { return atomIsNull(value) ? "(null)" : text(atomToString(core, value)); }
  ListenerNodeList* contextMenuListeners(ScriptObject* o, int32_t priority) {
    return static_cast<EventDispatcherObject*>(o)->getListenerList(
        core->internLatin1("contextMenu")->asAtom(), false, priority, false);
  }
  void collect() {
    gc::test::clobberStack();
    gc->collect(false);
    gc->collect(false);
  }
};

TEST_F(DisplayBodiesTest, AbstractAndPlayerOnlyClassesRefuseScript) {
  run([&] {
    auto code = runAs(ownContext);
    Atom receiver[1] = {kNullObjectAtom};
    for (const char* name : {"DisplayObject", "InteractiveObject", "DisplayObjectContainer", "MorphShape"}) {
      const uint32_t id = name[0] == 'M'    ? p::cls::MorphShape
                          : name[0] == 'I'  ? p::cls::InteractiveObject
                          : name[13] == 'C' ? p::cls::DisplayObjectContainer
                                            : p::cls::DisplayObject;
      EXPECT_EQ(error([&] { top->getClassById(id)->construct(0, receiver); }),
                std::string("ArgumentError 2012: 2012:plumo.display::") + name + "||");
    }
    for (uint32_t id : {p::cls::Sprite, p::cls::MovieClip, p::cls::SimpleButton, p::cls::Bitmap}) {
      EXPECT_EQ(error([&] { top->getClassById(id)->construct(0, receiver); }), "") << id;
    }
  });
}

// The button's listener runs after one at priority 0 and before one at -2;
// it makes the button the context-menu owner once a menu is set and stops
// the event there, unless an earlier listener prevented the default.
TEST_F(DisplayBodiesTest, OnlyNonContainersGetAWeakContextMenuListener) {
  run([&] {
    auto code = runAs(ownContext);
    seams().richEditor = false;
    ScriptObject* sprite = make(p::cls::Sprite);
    EXPECT_EQ(top->callMethodWithSignature(sprite->asAtom(), "hasEventListener", str("contextMenu")),
              kFalseAtom);
    EXPECT_TRUE(atomIsNull(get(sprite, "contextMenu")));

    ScriptObject* button = make(p::cls::SimpleButton);
    ListenerNodeList* own = contextMenuListeners(button, -1);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->count(), 1u);
    EXPECT_TRUE(own->node(0)->isWeak());
    set(button, "contextMenu", make(p::cls::NativeMenu)->asAtom());
    EXPECT_EQ(own->count(), 1u) << "the setter's registration is the same one";

    std::vector<ScriptObject*> ownerSeen;
    for (int32_t priority : {0, -2}) {
      top->callMethodWithSignature(button->asAtom(), "addEventListener", str("contextMenu"),
                                   listener([&](EventObject*) { ownerSeen.push_back(seams().menuOwner); }),
                                   false, priority);
    }
    ScriptObject* event =
        top->constructWithSignature(top->getClassById(p::cls::MouseEvent), str("contextMenu"));
    top->callMethodWithSignature(button->asAtom(), "dispatchEvent", event);
    EXPECT_EQ(ownerSeen, (std::vector<ScriptObject*>{nullptr, button}));

    // A shown menu stops the event at the button; a default prevented
    // before its listener leaves the owner alone and the event goes on.
    ScriptObject* parent = make(p::cls::Sprite);
    top->callMethodWithSignature(parent->asAtom(), "addChild", button);
    int parentHeard = 0;
    bool prevent = false;
    top->callMethodWithSignature(parent->asAtom(), "addEventListener", str("contextMenu"),
                                 listener([&](EventObject*) { ++parentHeard; }));
    top->callMethodWithSignature(button->asAtom(), "addEventListener", str("contextMenu"),
                                 listener([&](EventObject* e) {
                                   if (prevent) e->preventDefault();
                                 }),
                                 false, 1);
    for (bool prevented : {false, true}) {
      prevent = prevented;
      parentHeard = 0;
      seams().menuOwner = nullptr;
      ScriptObject* cancelable =
          top->constructWithSignature(top->getClassById(p::cls::MouseEvent), str("contextMenu"), true, true);
      top->callMethodWithSignature(button->asAtom(), "dispatchEvent", cancelable);
      EXPECT_EQ(seams().menuOwner, prevented ? nullptr : button) << prevented;
      EXPECT_EQ(parentHeard, prevented ? 1 : 0) << prevented;
    }

    // Setting null keeps null; a sprite gets the listener from the setter.
    set(sprite, "contextMenu", kNullObjectAtom);
    EXPECT_TRUE(atomIsNull(get(sprite, "contextMenu")));
    EXPECT_EQ(top->callMethodWithSignature(sprite->asAtom(), "hasEventListener", str("contextMenu")),
              kTrueAtom);
  });
}

// Its own listener does not keep it: the reference to it is weak.
TEST_F(DisplayBodiesTest, AnUnreferencedButtonIsCollected) {
  void* weak[1] = {};
  gc::GCRoot root(gc, weak, sizeof weak);
  inCore([&] {
    EXPECT_EQ(error([&] {
                auto code = runAs(ownContext);
                ScriptObject* button = top->constructWithSignature(top->getClassById(p::cls::SimpleButton));
                weak[0] = gc::GC::getWeakRef(button);
              }),
              "");
  });
  inCore([&] { collect(); });
  EXPECT_EQ(static_cast<gc::GCWeakRef*>(weak[0])->get(), nullptr);
}

TEST_F(DisplayBodiesTest, ButtonAndBitmapConstructorArguments) {
  run([&] {
    ScriptObject* plain = make(p::cls::SimpleButton);
    ScriptObject* shape = make(p::cls::Shape);
    ScriptObject* button = make(p::cls::SimpleButton, static_cast<ScriptObject*>(nullptr), shape);
    EXPECT_EQ(get(button, "overState"), shape->asAtom());
    for (const char* state : {"upState", "downState", "hitTestState"}) {
      EXPECT_EQ(atomIsNull(get(button, state)), atomIsNull(get(plain, state))) << state;
      EXPECT_NE(get(button, state), shape->asAtom()) << state;
    }

    ScriptObject* bitmap = make(p::cls::Bitmap);
    EXPECT_EQ(textOf(get(bitmap, "pixelSnapping")), "auto");
    EXPECT_EQ(get(bitmap, "smoothing"), kFalseAtom);
    EXPECT_TRUE(atomIsNull(get(bitmap, "bitmapData")));
    ScriptObject* never = make(p::cls::Bitmap, static_cast<ScriptObject*>(nullptr), str("never"), true);
    EXPECT_EQ(textOf(get(never, "pixelSnapping")), "never");
    EXPECT_EQ(get(never, "smoothing"), kTrueAtom);
  });
}

// A clip placed with two children: the named one is a property of the clip
// as soon as its constructor returns; the one the placement named itself
// has its object but no property.
TEST_F(DisplayBodiesTest, APlacedClipHasItsNamedChildrenWhenItsConstructorReturns) {
  load(labelledMovie());
  run([&] {
    player::SObject* clipNode = node();
    list->insertChildAt(rootNode, clipNode, 0, false);
    player::SObject* named = node();
    player::SObject* automatic = node();
    list->insertChildAt(clipNode, named, 0, false);
    list->insertChildAt(clipNode, automatic, 1, false);
    named->clearFlags(player::kAutomaticName);
    *named->nameSlot() = seams().atomOf("go");
    automatic->setFlags(player::kAutomaticName);
    *automatic->nameSlot() = seams().atomOf("instance3");

    auto code = runAs(ownContext);
    core->setNodeAwaitingScriptObject(clipNode);
    Atom receiver[1] = {kNullObjectAtom};
    const Atom clip = top->getClassById(p::cls::MovieClip)->construct(0, receiver);
    auto* made = static_cast<ScriptObject*>(atomPtr(clip));
    pin(made);
    ASSERT_EQ(clipNode->getScriptObject(), made);
    ASSERT_TRUE(named->getScriptObject());
    ASSERT_TRUE(automatic->getScriptObject());
    EXPECT_EQ(get(made, "go"), static_cast<ScriptObject*>(named->getScriptObject())->asAtom());
    EXPECT_EQ(get(made, "instance3"), kUndefinedAtom);
    EXPECT_TRUE(static_cast<DisplayObject*>(made)->hasDisplayFlag(DisplayObject::kChildrenConstructed));
  });
}

// Nodes are 10 by 5 pixels at their origin: boxes meet or not, points fall
// inside or not; hitTestObject never takes a point.
TEST_F(DisplayBodiesTest, HitTestsUseTheStageBoxes) {
  run([&] {
    auto code = runAs(ownContext);
    player::MATRIX identity;
    player::matrixSetFloatScale(1.0f, 1.0f, &identity);
    auto* a = object(stageNode(), p::cls::Sprite);
    auto* b = object(stageNode(), p::cls::Sprite);
    auto* c = object(stageNode(), p::cls::Sprite);
    for (ContainerObject* o : {a, b, c}) o->coreObject()->setMatrix(identity);
    set(b, "x", core->doubleToAtom(6));
    set(c, "x", core->doubleToAtom(30));
    EXPECT_TRUE(hit(a, "hitTestObject", static_cast<ScriptObject*>(b)));
    EXPECT_FALSE(hit(a, "hitTestObject", static_cast<ScriptObject*>(c)));
    EXPECT_EQ(error([&] { hit(a, "hitTestObject", static_cast<ScriptObject*>(nullptr)); }),
              "TypeError 2007: 2007:hitTestObject||");
    EXPECT_TRUE(hit(a, "hitTestPoint", 3.0, 3.0));
    EXPECT_FALSE(hit(a, "hitTestPoint", 12.0, 3.0));
    EXPECT_TRUE(hit(c, "hitTestPoint", 31.0, 1.0));
  });
}

TEST_F(DisplayBodiesTest, CurrentLabelsAreNewOnEveryReadAndTheValueClassesKeepTheirArguments) {
  load(labelledMovie());
  run([&] {
    MovieClipObject* clip = rootClip();
    const Atom first = get(clip, "currentLabels");
    const Atom second = get(clip, "currentLabels");
    ASSERT_TRUE(atomIsObject(first));
    EXPECT_NE(first, second);
    std::string labels;
    for (Atom list : {first, second}) {
      auto* array = static_cast<ScriptObject*>(atomPtr(list));
      for (int32_t i = 0; i < 2; ++i) {
        const Atom label = top->getPublicProperty(array->getUintProperty(uint32_t(i)), "name");
        const Atom frame = top->getPublicProperty(array->getUintProperty(uint32_t(i)), "frame");
        labels += textOf(label) + "@" + textOf(frame) + " ";
      }
    }
    EXPECT_EQ(labels, "intro@1 end@2 intro@1 end@2 ");

    ScriptObject* scene = make(p::cls::Scene, str("main"), static_cast<ScriptObject*>(nullptr), int32_t(7));
    EXPECT_EQ(textOf(get(scene, "name")), "main");
    EXPECT_TRUE(atomIsNull(get(scene, "labels")));
    EXPECT_EQ(get(scene, "numFrames"), core->intToAtom(7));
    ScriptObject* label = make(p::cls::FrameLabel, str("back"), int32_t(-1));
    EXPECT_EQ(get(label, "frame"), core->intToAtom(-1));
    EXPECT_EQ(error([&] { make(p::cls::Scene, str("short")); }).substr(0, 18), "ArgumentError 1063");
  });
}

// Nothing is kept: an added item is not in the menu, a written value not
// in the item; clones are new objects of the same class.
TEST_F(DisplayBodiesTest, NativeMenusAreStatelessStubs) {
  run([&] {
    ScriptObject* menu = make(p::cls::NativeMenu);
    ScriptObject* item = make(p::cls::NativeMenuItem, str("Open"), true);
    auto call = [&](ScriptObject* o, const char* name, auto... args) {
      return top->callMethodWithSignature(o->asAtom(), name, args...);
    };
    EXPECT_EQ(call(menu, "addItem", item), kNullObjectAtom);
    EXPECT_EQ(get(menu, "numItems"), core->intToAtom(0));
    EXPECT_EQ(call(menu, "containsItem", item), kFalseAtom);
    EXPECT_EQ(call(menu, "getItemIndex", item), core->intToAtom(-1));
    EXPECT_TRUE(atomIsNull(call(menu, "getItemAt", int32_t(0))));
    EXPECT_TRUE(atomIsNull(get(menu, "items")));
    EXPECT_EQ(top->getPublicProperty(top->getClassById(p::cls::NativeMenu)->asAtom(), "isSupported"),
              kFalseAtom);
    EXPECT_TRUE(atomIsNull(get(item, "label")));
    EXPECT_EQ(get(item, "isSeparator"), kFalseAtom);
    set(item, "checked", kTrueAtom);
    set(item, "enabled", kTrueAtom);
    set(item, "mnemonicIndex", core->intToAtom(3));
    EXPECT_EQ(get(item, "checked"), kFalseAtom);
    EXPECT_EQ(get(item, "enabled"), kFalseAtom);
    EXPECT_EQ(get(item, "mnemonicIndex"), core->intToAtom(0));
    for (ScriptObject* original : {menu, item}) {
      const Atom copy = call(original, "clone");
      ASSERT_TRUE(atomIsObject(copy));
      EXPECT_NE(copy, original->asAtom());
      EXPECT_EQ(static_cast<ScriptObject*>(atomPtr(copy))->traits(), original->traits());
    }
  });
}

// The event clones pass on the display objects they name, each in its own
// place: the same objects, not copies.
TEST_F(DisplayBodiesTest, EventClonesHandOverTheDisplayObjectsTheyName) {
  run([&] {
    auto code = runAs(ownContext);
    ScriptObject* sprite = make(p::cls::Sprite);
    ScriptObject* button = make(p::cls::SimpleButton);
    ScriptObject* menu = make(p::cls::ContextMenuEvent, str("menuItemSelect"), false, false, sprite, button);
    const struct {
      ScriptObject* event;
      const char* property;
      ScriptObject* named;
    } cases[] = {
        {menu, "mouseTarget", sprite},
        {menu, "contextMenuOwner", button},
        {make(p::cls::FocusEvent, str("focusOut"), true, false, button), "relatedObject", button},
        {make(p::cls::MouseEvent, str("rollOut"), true, false, 1.0, 2.0, sprite), "relatedObject", sprite},
        {make(p::cls::TouchEvent, str("touchOut"), true, false, int32_t(1), true, 1.0, 2.0, 3.0, 4.0, 5.0,
              button),
         "relatedObject", button},
    };
    for (const auto& c : cases) {
      Atom copy = top->callMethodWithSignature(c.event->asAtom(), "clone");
      EXPECT_EQ(top->getPublicProperty(copy, c.property), c.named->asAtom()) << c.property;
    }
  });
}

// The stage point of a mouse event read by a listener of a sprite: the
// local point truncated to twips, then the sprite's matrix. python3 gives
// the cases and applies the same rule (translations in twips, whole
// scales, so the matrix is exact either way); a display object that is
// no interactive object answers 0.
TEST_F(DisplayBodiesTest, StageCoordinatesOfEventsAtRealSprites) {
  const auto lines = base::test::runToolLines(
      "python3 -c \"\n"
      "import random\n"
      "r = random.Random(141)\n"
      "cases = [(0.07, 0.07, 1, 0, 0), (-0.07, -0.07, 1, 0, 0), (0.049, -0.051, 1, 0, 0)]\n"
      "for i in range(40):\n"
      "  cases.append((r.uniform(-500, 500), r.uniform(-500, 500), r.choice((1, 2, 4)),\n"
      "                r.randint(-9999, 9999), r.randint(-9999, 9999)))\n"
      "for lx, ly, s, tx, ty in cases:\n"
      "  sx = (int(lx * 20) * s + tx) / 20\n"
      "  sy = (int(ly * 20) * s + ty) / 20\n"
      "  print(repr(lx), repr(ly), s, tx, ty, repr(sx), repr(sy))\n"
      "\"");
  ASSERT_EQ(lines.size(), 43u);
  run([&] {
    auto code = runAs(ownContext);
    auto* sprite = object(stageNode(), p::cls::Sprite);
    auto* shape = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
    std::string seen;
    auto reader = listener([&](EventObject* e) {
      seen = textOf(top->getPublicProperty(e->asAtom(), "stageX")) + " " +
             textOf(top->getPublicProperty(e->asAtom(), "stageY"));
    });
    for (DisplayObject* target : {static_cast<DisplayObject*>(sprite), shape})
      top->callMethodWithSignature(target->asAtom(), "addEventListener", str("click"), reader);
    auto at = [&](DisplayObject* target, double x, double y) {
      ScriptObject* event = top->constructWithSignature<"Sbbnn">(top->getClassById(p::cls::MouseEvent),
                                                                 str("click"), true, false, x, y);
      seen.clear();
      top->callMethodWithSignature(target->asAtom(), "dispatchEvent", event);
      return seen;
    };
    auto number = [&](const std::string& t) {
      return textOf(core->doubleToAtom(std::strtod(t.c_str(), nullptr)));
    };
    for (const std::string& line : lines) {
      std::istringstream fields(line);
      std::string lx, ly, sx, sy;
      float scale = 1;
      int32_t tx = 0, ty = 0;
      fields >> lx >> ly >> scale >> tx >> ty >> sx >> sy;
      player::MATRIX m;
      player::matrixSetFloatScale(scale, scale, &m);
      m.tx = tx, m.ty = ty;
      sprite->coreObject()->setMatrix(m);
      shape->coreObject()->setMatrix(m);
      const double x = std::strtod(lx.c_str(), nullptr), y = std::strtod(ly.c_str(), nullptr);
      EXPECT_EQ(at(sprite, x, y), number(sx) + " " + number(sy)) << line;
      EXPECT_EQ(at(shape, x, y), "0 0") << line;
    }
  });
}

}  // namespace
}  // namespace velmora::test
