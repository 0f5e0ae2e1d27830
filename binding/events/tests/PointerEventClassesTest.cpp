// The pointer events' natives on the display tests' world: each event is
// made by its class and given its type by Event's constructor, standing in
// for the compiled constructors; its local point goes through the bound
// natives. The stage position follows the target's transform at the moment
// of the call, truncates to twips, and is 0 without an interactive target;
// press-and-tap maps its own tap point; updateAfterEvent sets the request
// that the dispatching code takes once.
#include "base/MathUtils.h"
#include "binding/events/PointerEventClasses.h"

#include <cmath>
#include <limits>

#include "binding/display/tests/DisplayFixture.h"
#include "vm/core/names/Multiname.h"

namespace velmora::test {
namespace {

using base::kNaN;

// Adds to the display tests' world a way to make events without their compiled constructors, a
// target with a usable matrix, and access to number properties through the script-visible names.
class PointerEventTest : public DisplayTest {
 protected:
  // A pinned event of the class with the type, its flags false.
  template <class T>
  T* event(uint32_t classId, const char* type) {
    ClassClosure* cls = top->getClassById(classId);
    // Creating the instance does not give it a type, so Event's constructor is called separately
    // below. The pin comes first, as the type string is allocated while the event is held by a
    // local pointer alone.
    auto* e = pin(static_cast<T*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    Multiname name;
    // The constructor's name is private to Event, so it is taken from the player pool's own
    // multiname and not built from a public string.
    core->playerPool()->parseMultiname(p::mn::Event_private_ctor, name);
    Atom argv[] = {e->asAtom(), str(type)->asAtom(), kFalseAtom, kFalseAtom};
    // The count of 3 leaves out the receiver in argv[0]: type, bubbles and cancelable follow it.
    top->callPropertyByBinding(argv[0], &name, 3, argv, e->vtable,
                               top->lookupBinding(e->vtable->traits, &name));
    return e;
  }
  // An interactive display object on the stage at the pixel position,
  // unscaled (the test's nodes start with a zero matrix).
  ContainerObject* targetAt(double x, double y) {
    ContainerObject* target = object(stageNode());
    // 0x10000 is 1.0 in 16.16 fixed point, giving the identity matrix. It must be set before x and
    // y, since it also writes a translation of 0.
    target->coreObject()->setMatrix({0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm});
    target->setDisplayPropertyByIndex(DisplayObject::kX, x);
    target->setDisplayPropertyByIndex(DisplayObject::kY, y);
    return target;
  }
  // The write goes through the property binding, so a bound native setter is exercised as it would
  // be by script.
  void setNumber(ScriptObject* e, const char* name, double value) {
    top->setPublicProperty(e->asAtom(), name, core->doubleToAtom(value));
  }
  double number(ScriptObject* e, const char* name) {
    return atomToNumber(top->getPublicProperty(e->asAtom(), name));
  }
};

TEST_F(PointerEventTest, EveryPointerEventMapsItsLocalPointThroughItsTarget) {
  const uint32_t classes[] = {p::cls::MouseEvent, p::cls::TouchEvent, p::cls::GestureEvent,
                              p::cls::TransformGestureEvent, p::cls::PressAndTapGestureEvent};
  run([&] {
    auto code = runAs(ownContext);
    ContainerObject* target = targetAt(100, 50);
    for (uint32_t id : classes) {
      // LocalPointEventObject serves as the common native type for the five classes, so one loop
      // can test them through the same calls.
      auto* e = event<LocalPointEventObject>(id, "anything");
      EXPECT_EQ(number(e, "localX"), 0.0) << id;
      setNumber(e, "localX", 3);
      setNumber(e, "localY", 4.5);
      EXPECT_EQ(number(e, "localY"), 4.5) << id;
      EXPECT_EQ(e->getStageX(), 0.0) << "no target yet, class " << id;
      e->setTarget(target);
      // The target adds its own offset: 100 + 3 gives 103, and 50 + 4.5 gives 54.5.
      EXPECT_EQ(e->getStageX(), 103.0) << id;
      EXPECT_EQ(e->getStageY(), 54.5) << id;
      // A full collection runs while the event holds its target and local point, and the read
      // after it shows that the point is intact.
      gc->collect(true);
      EXPECT_EQ(number(e, "localX"), 3.0) << "the fields survive a collection, class " << id;
    }
  });
}

TEST_F(PointerEventTest, StagePositionTruncatesToTwipsAndFollowsTheTarget) {
  run([&] {
    auto code = runAs(ownContext);
    ContainerObject* target = targetAt(0, 0);
    auto* e = event<MouseEventObject>(p::cls::MouseEvent, "click");
    e->setTarget(target);
    setNumber(e, "localX", 10.03);
    EXPECT_EQ(e->getStageX(), 10.0) << "200.6 twips truncate to 200";
    // At 20 twips to the pixel, -0.04 is -0.8 twips. Truncation toward zero gives 0, where
    // rounding down would give -1 twip, or -0.05.
    setNumber(e, "localX", -0.04);
    EXPECT_EQ(e->getStageX(), 0.0);
    setNumber(e, "localX", 10);
    target->setDisplayPropertyByIndex(DisplayObject::kX, 5);
    EXPECT_EQ(e->getStageX(), 15.0) << "the target moved after the event was made";
    // The scale is in percent, so 200 doubles the local offset: 5 + 10 * 2 gives 25.
    target->setDisplayPropertyByIndex(DisplayObject::kScaleX, 200);
    EXPECT_EQ(e->getStageX(), 25.0) << "the target's scale applies at the call";
    setNumber(e, "localX", kNaN);
    EXPECT_TRUE(std::isnan(number(e, "localX"))) << "stored unchanged";
    // The local part becomes 0, which leaves the target's x of 5.
    EXPECT_EQ(e->getStageX(), 5.0) << "NaN truncates to 0 twips";
  });
}

TEST_F(PointerEventTest, ANonInteractiveTargetHasNoStagePosition) {
  run([&] {
    auto code = runAs(ownContext);
    DisplayObject* shape = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
    // A usable matrix and an x of 40 make the 0 below meaningful: with an interactive target the
    // answer would be 43.
    shape->coreObject()->setMatrix({0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm});
    shape->setDisplayPropertyByIndex(DisplayObject::kX, 40);
    auto* e = event<TouchEventObject>(p::cls::TouchEvent, "touchTap");
    setNumber(e, "localX", 3);
    e->setTarget(shape);
    EXPECT_EQ(e->getStageX(), 0.0);
    EXPECT_EQ(e->getStageY(), 0.0);
    // The second target is a bare EventDispatcher, which has no matrix to map through, so the call
    // must settle on 0 from the target's kind.
    ClassClosure* dispatcherClass = top->getClassById(p::cls::EventDispatcher);
    e->setTarget(pin(
        dispatcherClass->createInstance(dispatcherClass->instanceVTable(), dispatcherClass->prototypePtr())));
    EXPECT_EQ(e->getStageX(), 0.0) << "a dispatcher that is no display object";
  });
}

TEST_F(PointerEventTest, PressAndTapMapsTheTapPointDuringADispatch) {
  run([&] {
    auto code = runAs(ownContext);
    ContainerObject* sprite = targetAt(100, 50);
    auto* e = event<PressAndTapGestureEventObject>(p::cls::PressAndTapGestureEvent, "gesturePressAndTap");
    setNumber(e, "tapLocalX", 3);
    setNumber(e, "tapLocalY", 7);
    // localX is given a value unlike tapLocalX, so a mix-up of the two points would show as 140 in
    // place of 103.
    setNumber(e, "localX", 40);
    // The zeros make the checks below fail if the listener is not called.
    double heardX = 0, heardY = 0;
    ASSERT_TRUE(sprite->addEventListener(str("gesturePressAndTap"),
                                         listener([&](EventObject* heard) {
                                           auto* tap = static_cast<PressAndTapGestureEventObject*>(heard);
                                           heardX = tap->getTapStageX();
                                           heardY = tap->getTapStageY();
                                         })->asAtom(),
                                         false, 0, false));
    // The test does not call setTarget: the dispatch gives the event its target, which the tap
    // getters need inside the listener.
    sprite->dispatchEventFunction(e);
    EXPECT_EQ(heardX, 103.0) << "whatever localX holds";
    EXPECT_EQ(heardY, 57.0);
    // Read after the dispatch has returned, so the target is still set then: 100 + 40 gives 140.
    EXPECT_EQ(e->getStageX(), 140.0) << "the gesture's own point";
    EXPECT_EQ(number(e, "tapLocalY"), 7.0);
  });
}

TEST_F(PointerEventTest, UpdateAfterEventAsksForOneImmediateUpdate) {
  const uint32_t classes[] = {p::cls::MouseEvent, p::cls::TouchEvent, p::cls::GestureEvent,
                              p::cls::TransformGestureEvent};
  services.displays.hasView = true;  // the update is the view's
  run([&] {
    for (uint32_t id : classes) {
      auto* e = event<LocalPointEventObject>(id, "anything");
      // The counter keeps running across the classes, so each round compares with its own starting
      // value.
      const int before = count("updateScreen");
      top->callMethodWithSignature(e->asAtom(), "updateAfterEvent");
      top->callMethodWithSignature(e->asAtom(), "updateAfterEvent");
      EXPECT_TRUE(player->renderSettings().updateAfterEventRequested()) << id;
      // The first call takes the request and updates the screen. The second finds the request
      // cleared and adds no update.
      player->renderSettings().renderAfterEventIfRequested(&*list);
      player->renderSettings().renderAfterEventIfRequested(&*list);
      EXPECT_EQ(count("updateScreen"), before + 1) << "one update for two requests, class " << id;
      EXPECT_FALSE(player->renderSettings().updateAfterEventRequested()) << id;
    }
  });
}

}  // namespace
}  // namespace velmora::test
