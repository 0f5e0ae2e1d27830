// The native menus and menu items (see NativeMenuClasses.h).
#include "binding/ui/NativeMenuClasses.h"

#include <string>

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "library/player/playerAbc/display/NativeMenus.h"
#include "library/player/playerAbc/events/Event.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerConstantStrings.h"
#include "binding/core/PlayerToplevel.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerRunControl.h"
#include "player/core/PlatformMenus.h"
#include "player/core/PlayerRequests.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

namespace p = abc::player;

constexpr uint32_t kFirstWrapperCapacity = 8;

PlayerAvmCore& coreOf(ScriptObject* object) { return *PlayerAvmCore::of(object->core()); }

// Whether events may reach script: the core lives and has a player that
// neither quits nor shuts down.
bool gateOpenFor(EventDispatcherObject* object) { return object->canDispatchEvents(); }

}  // namespace

EventObject* newPlainEvent(ScriptObject* owner, String* type) {
  // What Event's constructor does with "Sbb": the record made by the class
  // and its native constructor run.
  ClassClosure* cls = static_cast<PlayerToplevel*>(owner->toplevel())->getClassById(p::cls::Event);
  // The record is built through the class's instance vtable and prototype, so script sees an
  // ordinary Event. The constructor call on the next line is still needed to give it its type.
  auto* event = static_cast<EventObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
  event->ctor(type, false, false);
  return event;
}

// ---- MenuObject ----

MenuObject::MenuObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype), m_itemWrappers(gc()) {
  // This reserves room and adds no element: the list's length stays 0 until itemAt() makes a
  // wrapper.
  m_itemWrappers.ensureCapacity(kFirstWrapperCapacity);
}

MenuObject::~MenuObject() {
  // A sweep frees the list's storage and the unreachable wrappers itself;
  // any other deletion (the reap, delete) releases the counted references.
  if (!gc()->sweeping()) {
    // Each entry carries one count taken by hand in itemAt(), so it is given back by hand here.
    for (uint32_t i = 0; i < m_itemWrappers.length(); ++i) gc::rcDecrement(m_itemWrappers[i]);
  }
  m_itemWrappers.truncate(0);
  m_platformMenu = nullptr;
}

player::Menu* MenuObject::platformMenu() {
  // The platform menu is made on first use, so the methods here go through platformMenu() and not
  // through the field, which may still be null.
  if (!m_platformMenu) setPlatformMenu(coreOf(this).parts().menus.newMenu(gc()));
  return m_platformMenu;
}

void MenuObject::setPlatformMenu(player::Menu* menu) {
  gc::writeBarrier(&m_platformMenu, menu);
  // The link runs both ways. The back pointer is what wrapperForPlatformMenu() finds later, and it
  // keeps one platform menu from getting two wrappers.
  if (menu) menu->setScriptObject(this);
}

MenuObject* MenuObject::parentMenu() { return wrapperForPlatformMenu(platformMenu()->parentMenu(), this); }

MenuItemObject* MenuObject::itemAt(uint32_t index) {
  // The platform menu decides which item sits at an index; the wrapper list is not consulted for
  // it.
  player::MenuItem* item = platformMenu()->itemAt(index);
  if (!item) return nullptr;
  bool created = false;
  MenuItemObject* wrapper = MenuItemObject::wrapperForPlatformItem(item, this, &created);
  // An existing wrapper is returned without being listed again. Listing it twice would take a
  // second count on each call.
  if (!created || !wrapper) return wrapper;
  // The list does not count its entries, so the reference is taken here, before the wrapper is
  // stored.
  gc::rcIncrement(wrapper);
  if (index >= m_itemWrappers.length()) {
    // A list position need not equal the menu index: if item 3 is the first one asked for, it
    // lands in slot 0. The list keeps wrappers alive and is not a lookup table.
    m_itemWrappers.add(wrapper);
  } else {
    m_itemWrappers.insert(index, wrapper);
  }
  return wrapper;
}

void MenuObject::listenersChanged(String* type) {
  EventDispatcherObject::listenersChanged(type);
  // The walk below is done once for each menu; later changes to its listeners return here.
  if (m_selectListenersSeen || !type) return;
  if (!type->equalsLatin1("select")) return;
  // Asking for each item and submenu creates their wrappers as a side effect, and that is the
  // purpose of the walk. A platform selection reaches script through the item's wrapper, and
  // itemSelected() drops it when there is none, so a "select" listener on the menu would hear
  // nothing.
  for (uint32_t i = 0; i < numItems(); ++i) {
    MenuItemObject* item = itemAt(i);
    MenuObject* submenu = item ? item->submenu() : nullptr;
    // The submenu repeats the walk for its own items, so wrappers exist at every depth.
    if (submenu) submenu->listenersChanged(type);
  }
  m_selectListenersSeen = true;
}

bool MenuObject::dispatchMenuEvent(EventObject* event) {
  // The gate is tested again at each level, because listeners of a lower menu may have closed it.
  if (!gateOpenFor(this)) return false;
  bool prevented = false;
  if (event && checkListenersOnPath(event->typeAtom(), false, nullptr)) {
    // Just the current target moves from menu to menu; the event's target remains the item that
    // was selected.
    event->setCurrentTarget(this);
    invokeListeners(event, false);
    prevented = event->isDefaultPrevented();
  }
  MenuObject* parent = parentMenu();
  // The event is made as non-bubbling, so it is carried upward by hand. For an item in a submenu,
  // the submenu's listeners run first, then those of the menu above, until one stops propagation.
  // The result reports on this menu's own listeners; the parent's answer is not used.
  if (parent && event && !event->propagationStopped()) parent->dispatchMenuEvent(event);
  return prevented;
}

bool MenuObject::dispatchDisplaying() { return dispatchDisplayEvent(core()->internLatin1("displaying")); }

bool MenuObject::dispatchDisplayEvent(String* type) {
  if (!gateOpenFor(this)) return false;
  bool prevented = false;
  runProtected(
      core(),
      [&] {
        // This event goes to the menu alone; dispatchItemEvent() makes a fresh one for each item.
        EventObject* event = newPlainEvent(this, type);
        EventPropagationPath path(gc());
        if (checkListenersOnPath(event->typeAtom(), false, &path)) dispatchWithPath(event, &path, &prevented);
        // A stop by the menu's listeners or by an item's ends the visit.
        bool stopped = event->propagationStopped();
        // The number of items is read anew on each round, since listeners may add or remove items
        // while the menu is about to show.
        for (uint32_t i = 0; i < numItems() && !stopped; ++i) {
          if (MenuItemObject* item = itemAt(i)) item->dispatchItemEvent(type, &stopped);
        }
      },
      [&](Exception* exception) {
        reportUncaughtScriptError(PlayerAvmCore::of(core()), exception, creationSecurityContext(),
                                  static_cast<PlayerToplevel*>(toplevel()));
        // A prevention recorded before the error does not count: a failed dispatch reports false.
        prevented = false;
      });
  return prevented;
}

MenuObject* MenuObject::wrapperForPlatformMenu(player::Menu* menu, ScriptObject* sameDomain) {
  if (!menu) return nullptr;
  // The cast relies on setPlatformMenu() having stored a MenuObject as the menu's script object.
  if (gc::RCObject* kept = menu->scriptObject()) return static_cast<MenuObject*>(kept);
  // The second parameter serves to find the toplevel whose NativeMenu class is used for a new
  // wrapper.
  auto* top = static_cast<PlayerToplevel*>(sameDomain->toplevel());
  auto* wrapper =
      static_cast<MenuObject*>(top->constructWithSignature(top->getClassById(p::cls::NativeMenu)));
  // This registers the wrapper with the platform menu, so the next call for the same menu returns
  // it from the test above.
  if (wrapper) wrapper->setPlatformMenu(menu);
  return wrapper;
}

// ---- MenuItemObject ----

MenuItemObject::MenuItemObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype) {}

MenuItemObject::~MenuItemObject() {
  m_isSeparator = false;
  gc::releaseRCPointer(&m_submenuWrapper);
  gc::releaseRCPointer(&m_label);
  m_submenuWrapper = nullptr;
  m_label = nullptr;
  m_platformItem = nullptr;
}

player::MenuItem* MenuItemObject::platformItem() {
  if (m_platformItem) return m_platformItem;
  // The manager is the platform item's way back to script: it is given this object and later
  // forwards the selection to it.
  auto* manager = new (gc()) MenuItemEventManagerNimbo(this);
  // The separator flag is handed over when the platform item is created, so m_isSeparator must
  // have its final value before the first call.
  setPlatformItem(coreOf(this).parts().menus.newMenuItem(gc(), manager, m_isSeparator));
  return m_platformItem;
}

void MenuItemObject::setPlatformItem(player::MenuItem* item) {
  gc::writeBarrier(&m_platformItem, item);
  // A label set before the platform item existed reaches it here. Without a label the item's own
  // text is left alone.
  if (item && m_label) {
    std::u16string label(size_t(m_label->length()), u'\0');
    // The copy goes by UTF-16 unit, not by character, so a character outside the basic plane
    // passes as its two surrogates.
    for (int32_t i = 0; i < m_label->length(); ++i) label[size_t(i)] = char16_t(m_label->unitAt(i));
    item->setLabel(label);
  }
}

void MenuItemObject::setLabel(String* label) { gc::writeBarrierRC(&m_label, label); }

MenuObject* MenuItemObject::submenu() {
  MenuObject* wrapper = MenuObject::wrapperForPlatformMenu(platformItem()->submenu(), this);
  // The counted reference ties the submenu's wrapper to this item. It is rewritten when the
  // wrapper has changed, and an unchanged one costs no barrier.
  if (wrapper && wrapper != m_submenuWrapper) gc::writeBarrierRC(&m_submenuWrapper, wrapper);
  return wrapper;
}

MenuObject* MenuItemObject::menu() {
  // Unlike submenu(), this keeps no reference to the wrapper it returns.
  return MenuObject::wrapperForPlatformMenu(platformItem()->menu(), this);
}

bool MenuItemObject::gateOpen() const { return const_cast<MenuItemObject*>(this)->canDispatchEvents(); }

bool MenuItemObject::selectionMayRun() {
  PlayerAvmCore& avm = coreOf(this);
  // The abort is tested before the gate because it needs an action and not just a refusal: the
  // player's destruction is completed here. A caller that gets false must return without touching
  // the player or this item.
  if (avm.parts().runControl.isMemoryAborted()) {
    avm.parts().runControl.destroyAfterMemoryAbort();
    return false;
  }
  return gateOpen();
}

bool MenuItemObject::platformSelect() {
  if (!selectionMayRun()) return false;
  guarded([&] {
    dispatchSelect();
    return false;
  });
  // A plain item has no default to prevent, so the outcome of the guarded call is dropped. The
  // context-menu override returns a real answer.
  return false;
}

void MenuItemObject::dispatchSelect() {
  EventObject* event = newPlainEvent(this, core()->internLatin1("select"));
  EventPropagationPath path(gc());
  if (checkListenersOnPath(event->typeAtom(), false, &path)) {
    dispatchWithPath(event, &path, nullptr);
  } else {
    // No dispatch ran to give the event its target, so it is set by hand; the menu's listeners
    // would otherwise receive an event that does not name the item.
    event->setTarget(targetObject() ? targetObject() : this);
  }
  MenuObject* owner = menu();
  // The same event object continues to the menus, so a stop by one of the item's listeners keeps
  // it from all of them.
  if (owner && !event->propagationStopped()) owner->dispatchMenuEvent(event);
}

bool MenuItemObject::dispatchItemEvent(String* type, bool* stopped) {
  if (!gateOpen()) return false;
  return guarded([&] {
    EventObject* event = newPlainEvent(this, type);
    EventPropagationPath path(gc());
    bool prevented = false;
    if (checkListenersOnPath(event->typeAtom(), false, &path)) dispatchWithPath(event, &path, &prevented);
    // The flag is raised and never cleared, so one stop among the items survives until the
    // caller's loop tests it.
    if (stopped && event->propagationStopped()) *stopped = true;
    return prevented;
  });
}

MenuItemObject* MenuItemObject::wrapperForPlatformItem(player::MenuItem* item, MenuObject* owner,
                                                       bool* created) {
  *created = false;
  player::MenuItemEventManager* manager = item->eventManager();
  if (manager) {
    // The manager remembers the wrapper, so an item wrapped once keeps its identity in script.
    if (gc::RCObject* kept = manager->scriptItem()) return static_cast<MenuItemObject*>(kept);
  }
  *created = true;
  auto* top = static_cast<PlayerToplevel*>(owner->toplevel());
  // The arguments are neutral, a null label and no separator; the platform item is attached after
  // construction.
  auto* wrapper = static_cast<MenuItemObject*>(top->constructWithSignature(
      top->getClassById(p::cls::NativeMenuItem), static_cast<String*>(nullptr), false));
  if (!wrapper) return nullptr;
  // The field is written directly and not through setPlatformItem(), so no label is pushed to the
  // item. Without this link platformItem() would create a second, unrelated platform item.
  gc::writeBarrier(&wrapper->m_platformItem, item);
  if (manager) manager->setScriptItem(wrapper);
  return wrapper;
}

// ---- the event manager ----

MenuItemEventManagerNimbo::~MenuItemEventManagerNimbo() { gc::releaseRCPointer(&m_item); }

// The counted reference keeps the script item alive while the manager may still forward a
// selection to it.
void MenuItemEventManagerNimbo::setScriptItem(gc::RCObject* item) { gc::writeBarrierRC(&m_item, item); }

void MenuItemEventManagerNimbo::itemSelected(bool userInitiated) {
  auto* item = static_cast<MenuItemObject*>(m_item);
  // With no script item there is nobody to tell, and the selection ends here.
  if (!item) return;
  PlayerAvmCore& avm = coreOf(item);
  // An aborted player is deleted by the select: nothing touches it after.
  if (!userInitiated || avm.parts().runControl.isMemoryAborted()) {
    // The call is virtual, so a context-menu item also raises its "menuItemSelect".
    item->platformSelect();
    return;
  }
  // The earlier value is saved and put back, not simply cleared: when a selection happens inside
  // another user event, the flag was true before and must be true again afterwards.
  const bool before = avm.parts().requests.handlingUserEvent();
  avm.parts().requests.setHandlingUserEvent(true);
  item->platformSelect();
  avm.parts().requests.setHandlingUserEvent(before);
}

// ---- the class objects ----

ScriptObject* NativeMenuClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<MenuObject>(ivtable, ivtable, prototype);
}

ScriptObject* NativeMenuItemClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  // The new object has no platform item yet; platformItem() makes it on first use.
  return ScriptObject::createSized<MenuItemObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
