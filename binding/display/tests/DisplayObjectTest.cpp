// DisplayObject's native half over nodes of a test display list: the
// property protocol (twips truncation, 8.8 alpha, ignored sizes, the one-way
// turn to 3D), names, the construction checks with the adoption of a
// timeline-placed node, parent, root and stage with their security rules,
// the node a script-made object gets, and the clean-up of a removed child's
// timeline name.
#include <cmath>
#include <limits>

#include "base/MathUtils.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/display/ScriptObjectRole.h"
#include "binding/display/tests/DisplayFixture.h"
#include "library/player/playerAbc/system/AccessibilityClasses.h"
#include "player/security/SecurityContext.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/traits/Traits.h"

namespace velmora::test {
namespace {

using base::kNaN;

TEST_F(DisplayTest, PropertiesGoToTheNodeInItsUnits) {
  struct Case {
    const char* name;
    int32_t index;
    bool scaled;
    double value;
    double readBack;
    double before = kNaN;  // a value set first, unless NaN
  } cases[] = {
      {"x 10.37 truncates to 207 twips", DisplayObject::kX, false, 10.37, 10.35},
      {"x NaN stores 0", DisplayObject::kX, false, kNaN, 0},
      {"x -0.04 stores 0", DisplayObject::kX, false, -0.04, 0},
      {"y 3.5", DisplayObject::kY, false, 3.5, 3.5},
      {"alpha 0.5 is the multiplier 128", DisplayObject::kAlpha, true, 0.5, 0.5},
      {"alpha 0.3 is the multiplier 76", DisplayObject::kAlpha, true, 0.3, 0.296875},
      {"width -5 is ignored", DisplayObject::kWidth, false, -5, 20, 20},
      {"width NaN is ignored", DisplayObject::kWidth, false, kNaN, 20, 20},
      {"width 20 rescales", DisplayObject::kWidth, false, 20, 20},
      {"scaleY 2", DisplayObject::kScaleY, true, 2, 2},
  };
  for (const Case& c : cases) {
    run([&] {
      DisplayObject* d = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
      if (!std::isnan(c.before)) d->setDisplayPropertyByIndex(c.index, c.before);
      if (c.scaled) d->setDisplayPropertyScaled(c.index, c.value);
      else d->setDisplayPropertyByIndex(c.index, c.value);
      const double got =
          c.scaled ? d->getDisplayPropertyScaled(c.index) : d->getDisplayPropertyByIndex(c.index);
      EXPECT_NEAR(got, c.readBack, 1e-9) << c.name;
      if (c.index == DisplayObject::kX) {
        EXPECT_EQ(d->coreObject()->matrix().tx, int32_t(c.readBack * 20)) << c.name;
      }
    });
  }
}

TEST_F(DisplayTest, VisibilityAndUnboundObjects) {
  run([&] {
    DisplayObject* d = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
    EXPECT_TRUE(d->visible());
    d->setVisible(false);
    EXPECT_FALSE(d->visible());
    EXPECT_FALSE(d->coreObject()->hasFlag(player::kVisible));

    ClassClosure* cls = top->getClassById(p::cls::DisplayObject);
    auto* unbound =
        pin(static_cast<DisplayObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    unbound->setDisplayPropertyByIndex(DisplayObject::kX, 5);
    EXPECT_EQ(unbound->getDisplayPropertyByIndex(DisplayObject::kX), 0);
    EXPECT_EQ(unbound->getDisplayPropertyScaled(DisplayObject::kAlpha), 0);
    EXPECT_FALSE(unbound->visible());
    EXPECT_EQ(unbound->name(), nullptr);
    EXPECT_EQ(unbound->parent(), nullptr);
    EXPECT_EQ(unbound->stage(), nullptr);
    unbound->setName(str("ignored"));
  });
}

TEST_F(DisplayTest, TheAccessibilityRecordIsKeptAsGiven) {
  run([&] {
    DisplayObject* d = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
    EXPECT_EQ(d->accessibilityProperties(), nullptr);
    ScriptObject* record = top->constructWithSignature(top->getClassById(p::cls::AccessibilityProperties));
    d->setAccessibilityProperties(record);
    EXPECT_EQ(d->accessibilityProperties(), record);
    d->setAccessibilityProperties(nullptr);
    EXPECT_EQ(d->accessibilityProperties(), nullptr);
  });
}

// A node may hold a counted object that is no display object (a plain
// script object here): the object of a node is a display object of any
// native type or null, and an event's path ends below such a node.
TEST_F(DisplayTest, OnlyDisplayObjectsAreTheObjectsOfNodes) {
  run([&] {
    ContainerObject* outer = object(stageNode());
    DisplayObject* inner = object<DisplayObject>(outer->coreObject(), p::cls::DisplayObject);
    EXPECT_EQ(DisplayObject::ofNode(outer->coreObject()), outer);
    EXPECT_EQ(DisplayObject::ofNode(inner->coreObject()), inner);
    EXPECT_EQ(DisplayObject::ofNode(nullptr), nullptr);
    EXPECT_EQ(DisplayObject::ofNode(node()), nullptr) << "a node without an object";

    player::SObject* foreign = node();
    foreign->setScriptObject(pin(top->constructWithSignature(top->objectClass())));
    EXPECT_EQ(DisplayObject::ofNode(foreign), nullptr);
    list->insertChildAt(outer->coreObject(), foreign, 2000, false);
    ContainerObject* under = object(foreign);
    EventPropagationPath path(gc);
    under->buildPropagationPath(&path);
    ASSERT_EQ(path.length(), 1u) << "the path stops at the foreign node";
    EXPECT_EQ(path.at(0), under);
    EventPropagationPath fromInner(gc);
    inner->buildPropagationPath(&fromInner);
    ASSERT_GE(fromInner.length(), 2u);
    EXPECT_EQ(fromInner.at(1), outer);
  });
}

// A node the program destroys while script still holds its object leaves
// the object bound to nothing, reading as an unbound one.
TEST_F(DisplayTest, AnObjectOutlivingItsNodeIsUnbound) {
  run([&] {
    DisplayObject* d = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
    d->setDisplayPropertyByIndex(DisplayObject::kX, 5);
    const int32_t depth = d->coreObject()->depth();
    ASSERT_NE(list->removeObjectAtDepth(stageNode(), depth), nullptr) << "the node is destroyed";
    EXPECT_EQ(d->coreObject(), nullptr);
    EXPECT_EQ(d->getDisplayPropertyByIndex(DisplayObject::kX), 0);
    EXPECT_EQ(d->parent(), nullptr);
    d->setVisible(true);
  });
}

// Reading the 3D properties keeps an object 2D; writing one, even its
// current value, makes it 3D for good.
TEST_F(DisplayTest, ZReadsKeepAnObject2DAndWritesMakeIt3D) {
  run([&] {
    DisplayObject* d = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
    EXPECT_EQ(d->getDisplayPropertyByIndex(DisplayObject::kZ), 0);
    EXPECT_EQ(d->getDisplayPropertyScaled(DisplayObject::kScaleZ), 1);
    EXPECT_FALSE(d->is3D());
    d->setDisplayPropertyByIndex(DisplayObject::kZ, 0);
    EXPECT_TRUE(d->is3D());

    DisplayObject* e = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
    e->setDisplayPropertyByIndex(DisplayObject::kRotationX, 0);
    EXPECT_TRUE(e->is3D());
  });
}

TEST_F(DisplayTest, NamesAreCheckedBeforeTheTimelineRule) {
  inCore([&] {
    DisplayObject* d = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
    EXPECT_EQ(error([&] { d->setName(nullptr); }), "TypeError 2007: 2007:name||");
    EXPECT_EQ(error([&] { d->setName(str("ball")); }), "");
    EXPECT_EQ(text(d->name()), "ball");
    EXPECT_EQ(d->coreObject()->name(), seams().atomOf("ball"));

    // A node the timeline placed is adopted at construction; its name is read-only.
    player::SObject* placed = node();
    list->insertChildAt(stageNode(), placed, 1000, false);
    core->setNodeAwaitingScriptObject(placed);
    ClassClosure* cls = top->getClassById(p::cls::DisplayObject);
    auto* adopted =
        pin(static_cast<DisplayObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    EXPECT_EQ(adopted->coreObject(), placed);
    EXPECT_EQ(placed->getScriptObject(), adopted);
    EXPECT_TRUE(adopted->hasDisplayFlag(DisplayObject::kTimelinePlaced));
    EXPECT_EQ(core->nodeAwaitingScriptObject(), nullptr);
    EXPECT_EQ(error([&] { adopted->setName(nullptr); }), "TypeError 2007: 2007:name||");
    EXPECT_EQ(error([&] { adopted->setName(str("ball")); }), "IllegalOperationError 2078: 2078:||");
    EXPECT_EQ(d->byteSize(), adopted->byteSize());
  });
}

TEST_F(DisplayTest, ConstructionChecks) {
  inCore([&] {
    // new on DisplayObject, InteractiveObject and DisplayObjectContainer is refused.
    for (uint32_t id : {p::cls::DisplayObject, p::cls::InteractiveObject, p::cls::DisplayObjectContainer}) {
      ClassClosure* cls = top->getClassById(id);
      const std::string name = text(cls->instanceVTable()->traits->name());
      EXPECT_EQ(error([&] { cls->construct(0, nullptr); }),
                "ArgumentError 2012: 2012:plumo.display::" + name + "||")
          << name;
    }
    // A class of another block whose nearest player base is one of the
    // abstract classes may not be instantiated; one that extends a concrete
    // class may.
    Traits* displayObject = top->instanceTraitsById(p::cls::DisplayObject);
    Traits* sprite = top->instanceTraitsById(p::cls::Sprite);
    PoolObject* other = top->objectClass()->traits()->pool;
    ASSERT_NE(other, displayObject->pool);
    Traits* direct =
        Traits::create(other, displayObject, displayObject->sizeofInstance(), 0, nullptr, kTraitsInstance);
    Traits* ofSprite = Traits::create(other, sprite, sprite->sizeofInstance(), 0, nullptr, kTraitsInstance);
    EXPECT_FALSE(DisplayObject::mayInstantiate(direct, displayObject));
    EXPECT_TRUE(DisplayObject::mayInstantiate(ofSprite, displayObject));
    EXPECT_TRUE(
        DisplayObject::mayInstantiate(ofSprite, top->instanceTraitsById(p::cls::DisplayObjectContainer)));
    EXPECT_TRUE(
        DisplayObject::mayInstantiate(sprite, top->instanceTraitsById(p::cls::DisplayObjectContainer)));

    // New Sprite is a container bound to a node of the running movie's
    // script sprite (Shape's own native side is tested with the drawing API).
    Atom receiver[1] = {kNullObjectAtom};
    {
      Atom made = kUndefinedAtom;
      auto code = runAs(ownContext);
      EXPECT_EQ(error([&] { made = top->getClassById(p::cls::Sprite)->construct(0, receiver); }), "");
      auto* object = dynamic_cast<DisplayObject*>(static_cast<ScriptObject*>(atomPtr(made)));
      ASSERT_NE(object, nullptr);
      EXPECT_NE(dynamic_cast<ContainerObject*>(object), nullptr);
      EXPECT_NE(object->coreObject(), nullptr);
    }

    // The construction natives refuse exactly their own class.
    auto* container = object(stageNode());
    EXPECT_EQ(error([&] { container->ctor(); }),
              "ArgumentError 2012: 2012:plumo.display::DisplayObjectContainer||");
    EXPECT_EQ(error([&] { container->constructInteractiveObject(); }), "");
  });
}

// A class only the player makes is refused to script unless a placed node
// awaits its script object.
TEST_F(DisplayTest, PlayerOnlyClassesNeedANodeAwaitingItsObject) {
  inCore([&] {
    ClassClosure* shape = top->getClassById(p::cls::Shape);
    Atom receiver[1] = {kNullObjectAtom};
    EXPECT_EQ(error([&] { constructUnlessPlayerOnly(shape, true, 0, receiver); }),
              "ArgumentError 2012: 2012:plumo.display::Shape||");
    core->setNodeAwaitingScriptObject(node(player::kShapeCharacter));
    EXPECT_NE(error([&] { constructUnlessPlayerOnly(shape, true, 0, receiver); }).substr(0, 18),
              "ArgumentError 2012");
    core->setNodeAwaitingScriptObject(nullptr);
  });
}

TEST_F(DisplayTest, ParentIsCheckedAcrossSecurityDomains) {
  player::SecurityContext* own = security().remote(0);
  player::SecurityContext* other = security().remote(1);
  inCore([&] {
    ContainerObject* top1;
    ContainerObject* middle;
    DisplayObject* leaf;
    {
      auto code = runAs(own);
      top1 = object(stageNode());
      leaf = nullptr;
    }
    {
      auto code = runAs(other);
      middle = object(top1->coreObject());
    }
    {
      auto code = runAs(own);
      leaf = object<DisplayObject>(middle->coreObject(), p::cls::DisplayObject);
      EXPECT_EQ(error([&] { EXPECT_EQ(top1->parent(), nullptr); }), "")
          << "the stage node has no script object";
      EXPECT_EQ(error([&] { EXPECT_EQ(middle->parent(), top1); }), "");
      EXPECT_EQ(error([&] { leaf->parent(); }),
                "SecurityError 2047: 2047:parent|" + std::string(own->urlText()) + "|" + other->urlText());
    }
    {
      auto code = runAs(other);
      EXPECT_EQ(error([&] { EXPECT_EQ(leaf->parent(), middle); }), "");
    }
    EXPECT_EQ(error([&] { leaf->parent(); }), "SecurityError 2000: 2000:||");
  });
}

TEST_F(DisplayTest, TheTreeRootIsAParentWithoutACheckAndTheStageIsFoundUpward) {
  player::SecurityContext* own = security().remote(0);
  player::SecurityContext* other = security().remote(1);
  inCore([&] {
    ContainerObject* stage;
    {
      auto code = runAs(other);
      stage =
          pin(ScriptObject::createSized<ContainerObject>(top->getClassById(p::cls::Stage)->instanceVTable(),
                                                         top->getClassById(p::cls::Stage)->instanceVTable(),
                                                         top->getClassById(p::cls::Stage)->prototypePtr()));
      stage->bindCoreObject(stageNode());
    }
    auto code = runAs(own);
    ContainerObject* child = object(stageNode());
    DisplayObject* offList = object<DisplayObject>(nullptr, p::cls::DisplayObject);
    EXPECT_EQ(child->parent(), stage);
    EXPECT_EQ(child->stage(), stage);
    EXPECT_EQ(offList->stage(), nullptr);
    EXPECT_EQ(child->root(), stage);
    EXPECT_EQ(offList->root(), nullptr);
  });
}

TEST_F(DisplayTest, ScriptMadeObjectsShareTheMoviesScriptSprite) {
  auto* context = security().remote(0);
  inCore([&] {
    auto code = runAs(context);
    ClassClosure* cls = top->getClassById(p::cls::DisplayObjectContainer);
    auto* a =
        pin(static_cast<ContainerObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    auto* b =
        pin(static_cast<ContainerObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    player::SObject* first = core->createSObject(a, nullptr, nullptr, nullptr);
    player::SObject* second = core->createSObject(b, nullptr, nullptr, nullptr);
    ASSERT_TRUE(first && second);
    a->bindCoreObject(first);
    EXPECT_EQ(seams().scriptCharacters.size(), 1u);
    EXPECT_EQ(first->character(), second->character());
    EXPECT_EQ(first->character()->id, player::kScriptSpriteId);
    EXPECT_EQ(first->getScriptObject(), a);
    EXPECT_EQ(second->getScriptObject(), b);
    EXPECT_TRUE(first->hasFlag(player::kPlacedByScript));
    EXPECT_TRUE(first->hasFlag(player::kNotOnList));
    EXPECT_EQ(a->coreObject(), first);
    // A loaded movie's root character is placed as a private copy, bound to
    // no class, that the node owns.
    player::CharacterDefinition& shared = characters.emplace_back();
    shared.init(nullptr, 7, player::kLoadedMovieRoot, 0);
    shared.flags = player::CharacterDefinition::kClassBound;
    player::SObject* root = core->createSObject(nullptr, &shared, nullptr, top);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->character(), &shared);
    EXPECT_EQ(root->character()->kind, player::kLoadedMovieRoot);
    EXPECT_EQ(root->character()->flags, player::CharacterDefinition::kPrivate);
    EXPECT_TRUE(root->hasFlag(player::kOwnsCharacter));
    EXPECT_EQ(shared.flags, player::CharacterDefinition::kClassBound);

    // addChild links the off-list nodes.
    b->bindCoreObject(second);
    a->addChild(b);
    EXPECT_EQ(second->parent(), first);
  });
  inCore([&] {
    EXPECT_EQ(error([&] { core->createSObject(nullptr, nullptr, stageNode(), top); }),
              "SecurityError 2000: 2000:||");
  });
}

// A removed child named by the timeline stops being the value of its
// parent's property of that name, whether script or the timeline removes
// it; a generated name leaves the parent alone.
TEST_F(DisplayTest, ARemovedNamedChildClearsTheParentsProperty) {
  inCore([&] {
    ClassClosure* clip = top->getClassById(p::cls::MovieClip);
    auto* parent = pin(ScriptObject::createSized<ContainerObject>(
        clip->instanceVTable(), clip->instanceVTable(), clip->prototypePtr()));
    parent->bindCoreObject(node());
    list->insertChildAt(stageNode(), parent->coreObject(), 1000, false);
    EXPECT_TRUE(parent->hasDisplayFlag(DisplayObject::kMovieClipInstance));
    DisplayObject* ball = object<DisplayObject>(parent->coreObject(), p::cls::DisplayObject);
    DisplayObject* generated = object<DisplayObject>(parent->coreObject(), p::cls::DisplayObject);
    ball->setName(str("ball"));
    generated->setName(str("instance3"));
    generated->coreObject()->setFlags(player::kAutomaticName);
    top->setPublicProperty(parent->asAtom(), "ball", ball->asAtom());
    top->setPublicProperty(parent->asAtom(), "instance3", generated->asAtom());
    EXPECT_EQ(error([&] { parent->removeChild(ball); }), "");
    EXPECT_EQ(error([&] { parent->removeChild(generated); }), "");
    EXPECT_EQ(top->getPublicProperty(parent->asAtom(), "ball"), kNullObjectAtom);
    EXPECT_EQ(top->getPublicProperty(parent->asAtom(), "instance3"), generated->asAtom());
    // The timeline's own removal at a depth clears it through the list.
    DisplayObject* wheel = object<DisplayObject>(parent->coreObject(), p::cls::DisplayObject);
    wheel->setName(str("wheel"));
    wheel->coreObject()->setFlags(player::kActionScript3Timeline);
    top->setPublicProperty(parent->asAtom(), "wheel", wheel->asAtom());
    ASSERT_TRUE(list->removeObjectAtDepth(parent->coreObject(), wheel->coreObject()->depth(), nullptr));
    EXPECT_EQ(top->getPublicProperty(parent->asAtom(), "wheel"), kNullObjectAtom);
  });
}

// "render" listeners register with the object's display list, or wait as
// pending contexts while the object is on none; joining a list registers
// the pending contexts of the subtree, and the broadcast then reaches them.
TEST_F(DisplayTest, RenderRegistrationsWaitForAListAndFollowRemovals) {
  auto* context = security().remote(0);
  inCore([&] {
    auto code = runAs(context);
    DisplayObject* onList = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
    int heard = 0;
    ScriptObject* hear = listener([&](EventObject*) { ++heard; });
    ASSERT_TRUE(onList->addEventListener(str("render"), hear->asAtom(), false, 0, false));
    EXPECT_EQ(list->renderListenerCount(), 1u);
    EXPECT_EQ(onList->tables()->pendingRenderContexts.length(), 0u);
    ASSERT_TRUE(onList->removeEventListener(str("render"), hear->asAtom(), false));
    EXPECT_EQ(list->renderListenerCount(), 0u);

    ClassClosure* cls = top->getClassById(p::cls::DisplayObjectContainer);
    auto make = [&] {
      auto* made =
          pin(static_cast<ContainerObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
      made->bindCoreObject(core->createSObject(made, nullptr, nullptr, nullptr));
      return made;
    };
    ContainerObject* parent = make();
    ContainerObject* child = make();
    parent->addChild(child);
    ASSERT_EQ(child->displayList(), nullptr);
    ASSERT_TRUE(child->addEventListener(str("render"), hear->asAtom(), false, 0, false));
    ScriptObject* other = listener([&](EventObject*) { ++heard; });
    ASSERT_TRUE(child->addEventListener(str("render"), other->asAtom(), false, 0, false));
    EXPECT_EQ(child->tables()->pendingRenderContexts.length(), 1u) << "one context, kept once";
    EXPECT_EQ(list->renderListenerCount(), 0u);

    list->insertChildAt(stageNode(), parent->coreObject(), 1000, false);
    ASSERT_EQ(child->displayList(), &*list);
    EventDispatcherObject::registerPendingRenderListeners(parent, parent->coreObject());
    EXPECT_EQ(list->renderListenerCount(), 1u) << "the child's context, found below the parent";
    EXPECT_EQ(child->tables()->pendingRenderContexts.length(), 0u);
    EventDispatcherObject::registerPendingRenderListeners(parent, parent->coreObject());
    EXPECT_EQ(list->renderListenerCount(), 1u);

    player::SecurityContext* const invalidating[] = {context};
    core->broadcastRender(&*list, invalidating);
    EXPECT_EQ(heard, 2) << "both listeners of the child hear the one broadcast";

    // Releasing everything withdraws the registration with the tables.
    child->releaseAllListeners();
    EXPECT_EQ(list->renderListenerCount(), 0u);

    // addChild onto the list registers what waited.
    ContainerObject* late = make();
    ASSERT_TRUE(late->addEventListener(str("render"), hear->asAtom(), false, 0, false));
    object<ContainerObject>(stageNode())->addChild(late);
    EXPECT_EQ(list->renderListenerCount(), 1u);
    EXPECT_EQ(late->tables()->pendingRenderContexts.length(), 0u);
  });
}

// The display list counts the touch and gesture listeners of its objects;
// removals that match nothing and objects on no list change nothing.
TEST_F(DisplayTest, TouchAndGestureListenersAreCountedOnTheList) {
  auto* context = security().remote(0);
  inCore([&] {
    auto code = runAs(context);
    DisplayObject* d = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
    DisplayObject* away = object<DisplayObject>(nullptr, p::cls::DisplayObject);
    ScriptObject* a = listener([](EventObject*) {});
    ScriptObject* b = listener([](EventObject*) {});
    auto add = [&](DisplayObject* on, const char* type, ScriptObject* l) {
      return on->addEventListener(str(type), l->asAtom(), false, 0, false);
    };
    auto remove = [&](DisplayObject* on, const char* type, ScriptObject* l) {
      return on->removeEventListener(str(type), l->asAtom(), false);
    };
    EXPECT_TRUE(add(d, "touchBegin", a));
    EXPECT_TRUE(add(d, "touchTap", a));
    EXPECT_TRUE(add(d, "touchTap", b));
    EXPECT_FALSE(add(d, "touchTap", b)) << "a duplicate counts nothing";
    EXPECT_TRUE(add(d, "gestureSwipe", a));
    EXPECT_TRUE(add(d, "click", a));
    EXPECT_TRUE(add(away, "touchBegin", a));
    EXPECT_EQ(list->touchListenerCount(), 3u);
    EXPECT_EQ(list->gestureListenerCount(), 1u);
    // What the display role tells the list an object takes along when it
    // leaves or brings when it joins: its own registrations, wherever it is.
    ScriptObjectRole role;
    int32_t touch = -1, gesture = -1;
    role.scriptListenerCounts(d, &touch, &gesture);
    EXPECT_EQ(touch, 3);
    EXPECT_EQ(gesture, 1);
    role.scriptListenerCounts(away, &touch, &gesture);
    EXPECT_EQ(touch, 1);
    EXPECT_EQ(gesture, 0);
    EXPECT_TRUE(remove(d, "touchTap", b));
    EXPECT_FALSE(remove(d, "touchTap", b));
    EXPECT_FALSE(remove(d, "gesturePan", a));
    EXPECT_EQ(list->touchListenerCount(), 2u);
    EXPECT_EQ(list->gestureListenerCount(), 1u);
    d->releaseAllListeners();
    EXPECT_EQ(list->touchListenerCount(), 0u);
    EXPECT_EQ(list->gestureListenerCount(), 0u);
  });
}

}  // namespace
}  // namespace velmora::test
