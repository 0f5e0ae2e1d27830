// The native halves of plumo.display.NativeMenu and NativeMenuItem:
// MenuObject and MenuItemObject bind a script menu tree to the platform's
// menus (player/core/PlatformMenus.h) and turn the platform's reports (an
// item was chosen, a menu is about to show) into script events. Both sides
// are made lazily: a script menu gets its platform menu on first need, a
// platform menu or item its script wrapper on first need.
//
// Invariants: a wrapper made for a menu's item stays in the menu's list (a
// counted reference) as long as the menu lives, so one platform item has
// one wrapper; every dispatching operation returns 0 without running
// script while events may not reach script, and a script error raised in
// one is reported as uncaught, never propagated.
#pragma once

#include <cstdint>

#include "gc/containers/List.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/events/EventDispatcherClasses.h"
#include "player/core/PlatformMenus.h"
#include "vm/core/values/Atom.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class MenuItemObject;
class String;

// A plain Event of the type, neither bubbling nor cancelable, in the
// owner's top level.
EventObject* newPlainEvent(ScriptObject* owner, String* type);

class MenuObject : public EventDispatcherObject {
 public:
  MenuObject(VTable* ivtable, ScriptObject* prototype);
  ~MenuObject() override;

  // The platform menu, made by the player's factory on first call, with
  // this object as its script object.
  player::Menu* platformMenu();
  // Stores a platform menu made elsewhere and registers this object with it.
  void setPlatformMenu(player::Menu* menu);
  uint32_t numItems() { return platformMenu()->numItems(); }
  // The wrapper of the platform menu one level up, or null.
  MenuObject* parentMenu();
  // The wrapper of the platform item at the index, or null; a wrapper made
  // here enters the list: appended at or past its end, else inserted.
  MenuItemObject* itemAt(uint32_t index);

  // The first "select" listener on a menu makes the wrappers of its whole
  // item and submenu tree (later selections find script objects).
  void listenersChanged(String* type) override;

  // ---- the dispatches ----
  // The upward leg of a selection: the menu's listeners with the event as
  // the item's flow left it, then the parent's while propagation goes on.
  virtual bool dispatchMenuEvent(EventObject* event);
  virtual bool dispatchDisplaying();
  // A plain event of the type to the menu, then to each item until a
  // listener stops propagation; whether the menu's flow prevented it.
  virtual bool dispatchDisplayEvent(String* type);

  // Null for a null menu; its script object when it has one; else a new
  // NativeMenu in the top level of the given object, bound to the menu.
  static MenuObject* wrapperForPlatformMenu(player::Menu* menu, ScriptObject* sameDomain);

  uint32_t wrapperCount() const { return m_itemWrappers.length(); }
  bool selectListenersSeen() const { return m_selectListenersSeen; }

 private:
  player::Menu* m_platformMenu = nullptr;
  bool m_selectListenersSeen = false;
  gc::PointerList<MenuItemObject*> m_itemWrappers;  // each counted
};

class MenuItemObject : public EventDispatcherObject {
 public:
  MenuItemObject(VTable* ivtable, ScriptObject* prototype);
  ~MenuItemObject() override;

  // The platform item, made on first call with an event manager of the
  // runtime's kind and the separator flag; the label, when set, is handed on.
  player::MenuItem* platformItem();
  void setPlatformItem(player::MenuItem* item);
  MenuObject* submenu();
  MenuObject* menu();
  void setLabel(String* label);
  void setIsSeparator(bool value) { m_isSeparator = value; }

  // The platform reports that the user chose the item: "select" to the
  // item, then up the menus while propagation goes on. Returns 0.
  virtual bool platformSelect();
  // A plain event of the type to the item; *stopped is set when a listener
  // stopped its propagation.
  virtual bool dispatchItemEvent(String* type, bool* stopped = nullptr);

  // The item's wrapper: the one the runtime's event manager keeps, else a
  // new NativeMenuItem bound to the item (*created set).
  static MenuItemObject* wrapperForPlatformItem(player::MenuItem* item, MenuObject* owner, bool* created);

 protected:
  // Whether events may reach script now (the player's gate).
  bool gateOpen() const;
  // The entry check of a platform selection: a player in its out-of-memory
  // abort is destroyed (false); else the gate.
  bool selectionMayRun();
  // Runs body, reporting an escaping script error with the creation
  // context; false then.
  template <class Body>
  bool guarded(Body&& body);
  // The selection's flow, inside the gate and the guard.
  void dispatchSelect();

 private:
  player::MenuItem* m_platformItem = nullptr;
  String* m_label = nullptr;  // counted
  bool m_isSeparator = false;
  MenuObject* m_submenuWrapper = nullptr;  // counted
};

// The event manager of the runtime's own kind: keeps the script item and
// hands the platform's selection to it.
class MenuItemEventManagerNimbo final : public player::MenuItemEventManager {
 public:
  explicit MenuItemEventManagerNimbo(MenuItemObject* item) { setScriptItem(item); }
  ~MenuItemEventManagerNimbo() override;
  gc::RCObject* scriptItem() const override { return m_item; }
  void setScriptItem(gc::RCObject* item) override;
  // A user's selection runs as a user gesture: the player handles a user
  // event for the select's length, then has its earlier state back.
  void itemSelected(bool userInitiated) override;

 private:
  gc::RCObject* m_item = nullptr;  // counted MenuItemObject
};

class NativeMenuClass final : public EventDispatcherClass {
 public:
  explicit NativeMenuClass(VTable* cvtable) : EventDispatcherClass(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class NativeMenuItemClass final : public EventDispatcherClass {
 public:
  explicit NativeMenuItemClass(VTable* cvtable) : EventDispatcherClass(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

template <class Body>
bool MenuItemObject::guarded(Body&& body) {
  bool result = false;
  runProtected(
      core(), [&] { result = body(); },
      [&](Exception* exception) {
        reportUncaughtScriptError(PlayerAvmCore::of(core()), exception, creationSecurityContext(),
                                  static_cast<PlayerToplevel*>(toplevel()));
        result = false;
      });
  return result;
}

}  // namespace velmora
