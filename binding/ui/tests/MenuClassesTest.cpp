// The native and context menus on a player core, over this platform's
// empty menus and over fake platform menus with items: the wrapper list,
// the "select" hook's one walk, a selection's way from the item up the
// menus, the displaying dispatch and its stop, listener errors, the
// clipboard items by movie version and "menuItemSelect" after "select".
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCRoot.h"
#include "library/player/playerAbc/display/NativeMenus.h"
#include "library/player/playerAbc/events/FocusEvents.h"
#include "library/player/playerAbc/ui/ContextMenus.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/ui/ContextMenuClasses.h"
#include "player/core/CorePlayer.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ErrorRaising.h"

namespace velmora {
namespace {

namespace p = abc::player;

// A platform menu of up to eight items.
class FakeMenu final : public player::Menu {
 public:
  uint32_t numItems() override { return count; }
  player::MenuItem* itemAt(uint32_t index) override { return index < count ? items[index] : nullptr; }
  player::Menu* parentMenu() override { return parent; }
  player::MenuItem* items[8] = {};
  uint32_t count = 0;
  player::Menu* parent = nullptr;
};

class FakeItem final : public player::MenuItem {
 public:
  FakeItem(player::MenuItemEventManager* manager, player::Menu* menu) : MenuItem(manager) {
    gc::writeBarrier(&owner, menu);
  }
  player::Menu* menu() override { return owner; }
  player::Menu* submenu() override { return sub; }
  void setLabel(std::u16string_view) override {}
  player::Menu* owner = nullptr;
  player::Menu* sub = nullptr;
};

class MenuClassesTest : public test::EventTest {
 protected:
  template <class Object>
  Object* make(uint32_t classId) {
    ClassClosure* cls = top->getClassById(classId);
    return pin(static_cast<Object*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
  }
  MenuObject* menu() { return make<MenuObject>(p::cls::NativeMenu); }
  // A fake platform menu with items, each with a manager of the runtime's kind.
  FakeMenu* fakeMenu(uint32_t items, FakeMenu* parent = nullptr) {
    auto* fake = new (gc) FakeMenu();
    // Not counted objects: a root of the test keeps them.
    if (!m_fakeRoot) m_fakeRoot.emplace(gc, m_fakes, sizeof m_fakes);
    EXPECT_LT(m_fakeCount, std::size(m_fakes));
    m_fakes[m_fakeCount++] = fake;
    gc::writeBarrier(&fake->parent, parent);
    for (uint32_t i = 0; i < items; ++i) addItem(fake);
    return fake;
  }
  FakeItem* addItem(FakeMenu* fake) {
    auto* item = new (gc) FakeItem(new (gc) MenuItemEventManagerNimbo(nullptr), fake);
    gc::writeBarrier(&fake->items[fake->count++], item);  // the menu may be marked already
    return item;
  }
  MenuObject* bound(FakeMenu* fake) {
    MenuObject* m = menu();
    m->setPlatformMenu(fake);
    return m;
  }
  void listen(EventDispatcherObject* d, const char* type, test::ListenerBody body) {
    ASSERT_TRUE(d->addEventListener(str(type), listener(std::move(body))->asAtom(), false, 0, false));
  }
  // A listener that records the name and the event's target.
  test::ListenerBody recorder(const std::string& name) {
    return [this, name](EventObject* e) {
      calls.push_back(name);
      targets.push_back(e->targetObject());
    };
  }
  MenuItemObject* selectedItem(FakeMenu* fake, uint32_t index) {
    return static_cast<MenuItemObject*>(fake->items[index]->eventManager()->scriptItem());
  }
  void TearDown() override {
    inCore([&] { m_fakeRoot.reset(); });
    test::EventTest::TearDown();
  }
  std::vector<std::string> calls;
  std::vector<ScriptObject*> targets;

 private:
  FakeMenu* m_fakes[8] = {};
  uint32_t m_fakeCount = 0;
  std::optional<gc::GCRoot> m_fakeRoot;
};

TEST_F(MenuClassesTest, ThisPlatformsMenusHaveNoItems) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    MenuObject* m = menu();
    EXPECT_EQ(m->numItems(), 0u);
    EXPECT_EQ(m->itemAt(0), nullptr);
    EXPECT_EQ(m->itemAt(5), nullptr);
    EXPECT_EQ(m->parentMenu(), nullptr);
    listen(m, "select", recorder("select"));
    EXPECT_TRUE(m->selectListenersSeen()) << "the hook only sets its flag";
    listen(m, "displaying", recorder("menu"));
    EXPECT_FALSE(m->dispatchDisplaying());
    EXPECT_EQ(calls, std::vector<std::string>{"menu"});
    MenuItemObject* item = make<MenuItemObject>(p::cls::NativeMenuItem);
    EXPECT_EQ(item->submenu(), nullptr);
    EXPECT_EQ(item->menu(), nullptr);
  });
}

TEST_F(MenuClassesTest, ItemWrappersAreMadeOnceAndListedByIndex) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    FakeMenu* fake = fakeMenu(3);
    MenuObject* m = bound(fake);
    EXPECT_EQ(MenuObject::wrapperForPlatformMenu(fake, m), m) << "the platform menu keeps its wrapper";
    MenuItemObject* last = m->itemAt(2);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(m->wrapperCount(), 1u) << "past the list's count: appended";
    gc->collect(true);
    EXPECT_EQ(m->itemAt(2), last) << "the same index, the same wrapper";
    EXPECT_EQ(m->wrapperCount(), 1u) << "the list untouched";
    MenuItemObject* first = m->itemAt(0);
    EXPECT_NE(first, last);
    EXPECT_EQ(m->wrapperCount(), 2u) << "inserted before the later entry";
    EXPECT_EQ(m->itemAt(3), nullptr);
    EXPECT_EQ(last->menu(), m);
  });
}

TEST_F(MenuClassesTest, TheFirstSelectListenerWrapsTheWholeTreeOnce) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    FakeMenu* top = fakeMenu(2);
    FakeMenu* sub = fakeMenu(2, top);
    gc::writeBarrier(&static_cast<FakeItem*>(top->items[1])->sub, sub);
    MenuObject* m = bound(top);
    listen(m, "displaying", recorder("other type"));
    EXPECT_EQ(m->wrapperCount(), 0u) << "another type walks nothing";
    listen(m, "select", recorder("select"));
    EXPECT_EQ(m->wrapperCount(), 2u);
    auto* subWrapper = static_cast<MenuObject*>(sub->scriptObject());
    ASSERT_NE(subWrapper, nullptr) << "the submenu got its wrapper";
    EXPECT_EQ(subWrapper->wrapperCount(), 2u);
    EXPECT_EQ(subWrapper->parentMenu(), m);
    addItem(top);
    listen(m, "select", recorder("second"));
    EXPECT_EQ(m->wrapperCount(), 2u) << "a second select listener walks nothing";
  });
}

TEST_F(MenuClassesTest, ASelectionReachesTheItemThenTheMenusUpward) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    FakeMenu* top = fakeMenu(1);
    FakeMenu* sub = fakeMenu(2, top);
    gc::writeBarrier(&static_cast<FakeItem*>(top->items[0])->sub, sub);
    MenuObject* m = bound(top);
    listen(m, "select", recorder("top"));
    auto* subWrapper = static_cast<MenuObject*>(sub->scriptObject());
    listen(subWrapper, "select", recorder("sub"));

    MenuItemObject* plain = selectedItem(sub, 0);
    ASSERT_NE(plain, nullptr);
    sub->items[0]->eventManager()->itemSelected(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"sub", "top"})) << "no item listener: the menus still hear it";
    EXPECT_EQ(targets, (std::vector<ScriptObject*>{plain, plain})) << "with the item as target";

    calls.clear();
    targets.clear();
    MenuItemObject* stopping = selectedItem(sub, 1);
    listen(stopping, "select", [&](EventObject* e) {
      calls.push_back("item");
      e->stopPropagation();
    });
    EXPECT_FALSE(stopping->platformSelect());
    EXPECT_EQ(calls, std::vector<std::string>{"item"}) << "a stopped selection keeps the menus out";
  });
}

// Only a user's selection runs as a user gesture, and the player's flag is
// back as it was once the select is over.
TEST_F(MenuClassesTest, AUsersSelectionRunsAsAUserGesture) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    FakeMenu* fake = fakeMenu(1);
    MenuObject* m = bound(fake);
    CorePlayer& player = core->parts().player;
    std::vector<bool> during;
    listen(m, "select", [&](EventObject*) { during.push_back(player.requests().handlingUserEvent()); });
    const struct {
      bool before, userInitiated, during;
    } rows[] = {{false, true, true}, {false, false, false}, {true, true, true}, {true, false, true}};
    for (const auto& row : rows) {
      during.clear();
      player.requests().setHandlingUserEvent(row.before);
      fake->items[0]->eventManager()->itemSelected(row.userInitiated);
      ASSERT_EQ(during.size(), 1u);
      EXPECT_EQ(during[0], row.during) << row.before << " " << row.userInitiated;
      EXPECT_EQ(player.requests().handlingUserEvent(), row.before) << "restored";
    }
    player.requests().setHandlingUserEvent(false);
  });
}

TEST_F(MenuClassesTest, ADisplayingDispatchStopsAtTheFirstStop) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    FakeMenu* fake = fakeMenu(3);
    MenuObject* m = bound(fake);
    for (uint32_t i = 0; i < 3; ++i) {
      listen(m->itemAt(i), "displaying", [&, i](EventObject* e) {
        calls.push_back("item" + std::to_string(i));
        if (i == 1) e->stopPropagation();
      });
    }
    EXPECT_FALSE(m->dispatchDisplaying());
    EXPECT_EQ(calls, (std::vector<std::string>{"item0", "item1"}));

    calls.clear();
    listen(m, "displaying", [&](EventObject* e) {
      calls.push_back("menu");
      e->stopPropagation();
    });
    m->dispatchDisplaying();
    EXPECT_EQ(calls, std::vector<std::string>{"menu"}) << "the menu's stop keeps every item out";
  });
}

TEST_F(MenuClassesTest, AThrowingListenerIsReportedAndTheDispatchAnswersZero) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    core->addUncaughtErrorListener();
    MenuObject* m = menu();
    listen(m, "displaying", [&](EventObject* e) {
      e->preventDefault();
      top->throwTypeError(2007, str("listener"));
    });
    EXPECT_EQ(error([&] { EXPECT_FALSE(m->dispatchDisplaying()); }), "");
    EXPECT_EQ(operations.offers, 1);
    player->scriptRun().requestQuit();
    listen(m, "displaying", recorder("after quit"));
    EXPECT_FALSE(m->dispatchDisplaying());
    EXPECT_EQ(operations.offers, 1) << "the closed gate runs no script";
    EXPECT_TRUE(calls.empty());
  });
}

TEST_F(MenuClassesTest, ContextMenusCarryClipboardItemsFromVersionTen) {
  run([&] {
    for (int32_t version : {9, 10}) {
      test::RunningCode code(
          core, nullptr,
          security().make(version == 9 ? "http://a.example/9.swf" : "http://a.example/10.swf", version),
          domainEnv);
      auto* context = make<ContextMenuObject>(p::cls::ContextMenu);
      EXPECT_EQ(context->clipboardItems() != nullptr, version >= 10) << "version " << version;
    }
  });
}

TEST_F(MenuClassesTest, AContextItemRaisesMenuItemSelectAfterAStoppedSelect) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    core->addUncaughtErrorListener();
    auto* item = make<ContextMenuItemObject>(p::cls::ContextMenuItem);
    EXPECT_EQ(item->contextMenuOwner(), nullptr) << "no context-menu record: no owner";
    listen(item, "select", [&](EventObject* e) {
      calls.push_back("select");
      e->stopPropagation();
    });
    EXPECT_FALSE(item->platformSelect());
    EXPECT_EQ(calls, std::vector<std::string>{"select"});
    EXPECT_EQ(operations.offers, 0) << "nobody listens for menuItemSelect: no event made";
    ScriptObject* heard = nullptr;
    listen(item, "menuItemSelect", [&](EventObject* e) {
      calls.push_back(std::string("menuItemSelect ") + test::text(atomToString(core, e->typeAtom())));
      heard = pin(e);
    });
    EXPECT_FALSE(item->platformSelect());
    EXPECT_EQ(operations.offers, 0) << "the event is built and reaches its listener: nothing reported";
    EXPECT_EQ(calls, (std::vector<std::string>{"select", "select", "menuItemSelect menuItemSelect"}));
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->traits(), top->getClassById(p::cls::ContextMenuEvent)->instanceVTable()->traits);
    EXPECT_EQ(top->getPublicProperty(heard->asAtom(), "bubbles"), kFalseAtom);
    EXPECT_EQ(top->getPublicProperty(heard->asAtom(), "contextMenuOwner"), kNullObjectAtom)
        << "no context-menu record: no owner";
    EXPECT_EQ(top->getPublicProperty(heard->asAtom(), "mouseTarget"), kNullObjectAtom);
  });
}

// The compiled halves of the context-menu classes: each read of a record
// hands out a new one with its defaults, the records' clones copy every
// flag, and what a script gives a ContextMenu or ContextMenuItem is not kept.
TEST_F(MenuClassesTest, ContextMenuRecordsAreNewAndTheirClonesCopyEveryFlag) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    const auto get = [&](Atom object, const char* name) { return top->getPublicProperty(object, name); };
    const auto construct = [&](uint32_t id) {
      return pin(top->constructWithSignature(top->getClassById(id)));
    };
    const char* const builtIn[] = {"save", "zoom",   "quality",        "play",
                                   "loop", "rewind", "forwardAndBack", "print"};
    const char* const clipboard[] = {"cut", "copy", "paste", "clear", "selectAll"};

    const Atom menu = construct(p::cls::ContextMenu)->asAtom();
    const Atom items = get(menu, "builtInItems");
    EXPECT_NE(items, get(menu, "builtInItems")) << "a new record on every read";
    for (const char* flag : builtIn) EXPECT_EQ(get(items, flag), kTrueAtom) << flag;
    const Atom clipboardItems = get(menu, "clipboardItems");
    EXPECT_NE(clipboardItems, get(menu, "clipboardItems"));
    for (const char* flag : clipboard) EXPECT_EQ(get(clipboardItems, flag), kFalseAtom) << flag;

    // Each flag in turn set against its default, then the clone compared.
    const struct {
      uint32_t classId;
      std::span<const char* const> flags;
    } records[] = {{p::cls::ContextMenuBuiltInItems, builtIn},
                   {p::cls::ContextMenuClipboardItems, clipboard}};
    for (const auto& record : records) {
      const Atom made = construct(record.classId)->asAtom();
      for (size_t i = 0; i < record.flags.size(); i += 2) {
        const Atom flipped = get(made, record.flags[i]) == kTrueAtom ? kFalseAtom : kTrueAtom;
        top->setPublicProperty(made, record.flags[i], flipped);
      }
      const Atom copy = top->callMethodWithSignature(made, "clone");
      EXPECT_NE(copy, made);
      for (const char* flag : record.flags) EXPECT_EQ(get(copy, flag), get(made, flag)) << flag;
    }

    top->setPublicProperty(menu, "customItems", top->arrayClass()->newArray(0)->asAtom());
    EXPECT_EQ(get(menu, "customItems"), kNullObjectAtom) << "nothing given is kept";
    EXPECT_EQ(atomToInt32(get(menu, "numItems")), 0);
    const Atom clone = top->callMethodWithSignature(menu, "clone");
    EXPECT_NE(clone, menu);
    EXPECT_TRUE(top->isInstanceOfClassId(clone, p::cls::ContextMenu));

    ScriptObject* item =
        pin(top->constructWithSignature(top->getClassById(p::cls::ContextMenuItem), str("Open")));
    EXPECT_EQ(get(item->asAtom(), "caption"), kNullStringAtom) << "the caption given is ignored";
    top->setPublicProperty(item->asAtom(), "caption", str("Open")->asAtom());
    EXPECT_EQ(get(item->asAtom(), "caption"), kNullStringAtom);
    EXPECT_EQ(get(item->asAtom(), "visible"), kFalseAtom);
  });
}

}  // namespace
}  // namespace velmora
