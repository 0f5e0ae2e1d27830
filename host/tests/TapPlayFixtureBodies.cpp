// The bodies of the fixture block "tapplayfixtures". The document class's
// constructor, right after super(), reads the timeline's button "go" (kept
// as goSeen), listens for its click, stops the timeline on frame 1 and
// builds, in stage pixels:
//   tree   a Sprite at (20, 10): a 2-pixel black line around a 60 x 40
//          rectangle of 0x3366CC;
//     under  a Shape added below the others (addChildAt 0), alpha 0.5:
//            a 50 x 50 rectangle of 0x00AA00 at (40, 20);
//     arm    a Shape at (70, 0), rotation 30, scaleX 1.5: a 0xCC3300
//            figure of lines and one curve;
//     inner  a Sprite at (0, 45) scaled 0.75, holding dot, a Shape with a
//            circle of 0x990099, radius 16 at (20, 20);
//   mover  a Shape at (120.5, 90.5): a 3-pixel 0x8800FF line of two
//          segments along pixel centres;
//   flag   a Shape at (150, 10), hidden: a 30 x 20 rectangle of 0xFFCC00;
//          the tree's render listener shows it.
// A mouseOver listener on go keeps the event's related object and its
// withheld flag. The click listener counts the click, keeps the event's local and stage
// points, goes to frame 2 and stops, moves
// mover 30 pixels right, asks for the render event (the stage's
// invalidate) and calls updateAfterEvent twice.
#include "host/tests/tapplayfixturesAbc.h"

#include "library/player/playerAbc/display/DisplayObjects.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::tapplayfixtures {
namespace {

namespace pl = abc::player;

struct Builder {
  PlayerToplevel* top;
  AvmCore* core;

  ScriptObject* make(uint32_t classId) const {
    return top->constructWithSignature(top->getClassById(classId));
  }
  void set(Atom object, const char* name, double value) const {
    top->setPublicProperty(object, name, core->doubleToAtom(value));
  }
  void set(ScriptObject* object, const char* name, double value) const { set(object->asAtom(), name, value); }
  Atom graphics(ScriptObject* object) const { return top->getPublicProperty(object->asAtom(), "graphics"); }
  // A new display object of the class at (x, y) added to parent.
  ScriptObject* child(ScriptObject* parent, uint32_t classId, double x, double y) const {
    ScriptObject* made = make(classId);
    set(made, "x", x);
    set(made, "y", y);
    top->callMethodWithSignature(parent->asAtom(), "addChild", made);
    return made;
  }
};

// The event's point properties, then the document's variables they go to.
constexpr const char* kTapPoint[8] = {"localX",    "localY",    "stageX",    "stageY",
                                      "tapLocalX", "tapLocalY", "tapStageX", "tapStageY"};

}  // namespace

Atom Methods::TapDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  const Builder b{static_cast<PlayerToplevel*>(self->toplevel()), self->core()};
  PlayerToplevel* top = b.top;
  const Atom document = self->asAtom();
  const Atom go = top->getPublicProperty(document, "go");
  top->setPublicProperty(document, "goSeen", go);
  top->callMethodWithSignature(go, "addEventListener", "click", methodClosureByName(self, "onGoClick"));
  top->callMethodWithSignature(go, "addEventListener", "mouseOver", methodClosureByName(self, "onGoOver"));
  top->callMethodWithSignature(document, "stop");

  ScriptObject* tree = b.child(self, pl::cls::Sprite, 20, 10);
  top->setPublicProperty(document, "tree", tree->asAtom());
  const Atom treeGraphics = b.graphics(tree);
  top->callMethodWithSignature(treeGraphics, "lineStyle", 2.0, 0x000000u);
  top->callMethodWithSignature(treeGraphics, "beginFill", 0x3366CCu);
  top->callMethodWithSignature(treeGraphics, "drawRect", 0.0, 0.0, 60.0, 40.0);
  top->callMethodWithSignature(treeGraphics, "endFill");

  ScriptObject* arm = b.child(tree, pl::cls::Shape, 70, 0);
  b.set(arm, "rotation", 30);
  b.set(arm, "scaleX", 1.5);
  const Atom armGraphics = b.graphics(arm);
  top->callMethodWithSignature(armGraphics, "beginFill", 0xCC3300u);
  top->callMethodWithSignature(armGraphics, "moveTo", 0.0, 0.0);
  top->callMethodWithSignature(armGraphics, "lineTo", 30.0, 0.0);
  top->callMethodWithSignature(armGraphics, "curveTo", 40.0, 15.0, 30.0, 30.0);
  top->callMethodWithSignature(armGraphics, "lineTo", 0.0, 30.0);
  top->callMethodWithSignature(armGraphics, "lineTo", 0.0, 0.0);
  top->callMethodWithSignature(armGraphics, "endFill");

  ScriptObject* inner = b.child(tree, pl::cls::Sprite, 0, 45);
  b.set(inner, "scaleX", 0.75);
  b.set(inner, "scaleY", 0.75);
  const Atom dotGraphics = b.graphics(b.child(inner, pl::cls::Shape, 0, 0));
  top->callMethodWithSignature(dotGraphics, "beginFill", 0x990099u);
  top->callMethodWithSignature(dotGraphics, "drawCircle", 20.0, 20.0, 16.0);
  top->callMethodWithSignature(dotGraphics, "endFill");

  // Made last, placed first: below arm and inner.
  ScriptObject* under = b.make(pl::cls::Shape);
  b.set(under, "alpha", 0.5);
  const Atom underGraphics = b.graphics(under);
  top->callMethodWithSignature(underGraphics, "beginFill", 0x00AA00u);
  top->callMethodWithSignature(underGraphics, "drawRect", 40.0, 20.0, 50.0, 50.0);
  top->callMethodWithSignature(underGraphics, "endFill");
  top->callMethodWithSignature(tree->asAtom(), "addChildAt", under, 0);

  ScriptObject* mover = b.child(self, pl::cls::Shape, 120.5, 90.5);
  const Atom moverGraphics = b.graphics(mover);
  top->callMethodWithSignature(moverGraphics, "lineStyle", 3.0, 0x8800FFu);
  top->callMethodWithSignature(moverGraphics, "moveTo", 0.0, 0.0);
  top->callMethodWithSignature(moverGraphics, "lineTo", 40.0, 0.0);
  top->callMethodWithSignature(moverGraphics, "lineTo", 40.0, 20.0);
  top->setPublicProperty(document, "mover", mover->asAtom());

  ScriptObject* flag = b.child(self, pl::cls::Shape, 150, 10);
  top->setPublicProperty(flag->asAtom(), "visible", kFalseAtom);
  const Atom flagGraphics = b.graphics(flag);
  top->callMethodWithSignature(flagGraphics, "beginFill", 0xFFCC00u);
  top->callMethodWithSignature(flagGraphics, "drawRect", 0.0, 0.0, 30.0, 20.0);
  top->callMethodWithSignature(flagGraphics, "endFill");
  top->setPublicProperty(document, "flag", flag->asAtom());

  top->callMethodWithSignature(tree->asAtom(), "addEventListener", "render",
                               methodClosureByName(self, "onRender"));
  return kAtomUndefined;
}

void Methods::TapDocument_onGoClick(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Builder b{static_cast<PlayerToplevel*>(self->toplevel()), self->core()};
  PlayerToplevel* top = b.top;
  const Atom document = self->asAtom();
  b.set(document, "clicks", atomToNumber(top->getPublicProperty(document, "clicks")) + 1);
  for (int i = 0; i < 4; ++i)
    b.set(document, kTapPoint[i + 4], atomToNumber(top->getPublicProperty(event, kTapPoint[i])));
  top->callMethodWithSignature(document, "gotoAndStop", 2);
  const Atom mover = top->getPublicProperty(document, "mover");
  b.set(mover, "x", atomToNumber(top->getPublicProperty(mover, "x")) + 30);
  top->callMethodWithSignature(top->getPublicProperty(document, "stage"), "invalidate");
  top->callMethodWithSignature(event, "updateAfterEvent");
  top->callMethodWithSignature(event, "updateAfterEvent");
}

void Methods::TapDocument_onRender(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Builder b{static_cast<PlayerToplevel*>(self->toplevel()), self->core()};
  const Atom document = self->asAtom();
  b.set(document, "renders", atomToNumber(b.top->getPublicProperty(document, "renders")) + 1);
  b.top->setPublicProperty(b.top->getPublicProperty(document, "flag"), "visible", kTrueAtom);
}

void Methods::TapDocument_onGoOver(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  auto* top = static_cast<PlayerToplevel*>(self->toplevel());
  top->setPublicProperty(self->asAtom(), "overRelated", top->getPublicProperty(event, "relatedObject"));
  top->setPublicProperty(self->asAtom(), "overWithheld",
                         top->getPublicProperty(event, "isRelatedObjectInaccessible"));
}

}  // namespace velmora::abc::tapplayfixtures
