// The platform's abstract menus: Menu (a list of items), MenuItem (an entry
// that may open a submenu) and MenuItemEventManager (what hears an item's
// selection and keeps its script wrapper), with PlayerMenus, the factory a
// player makes them with. The null factory makes this platform's menus,
// ZVMenu and ZVMenuItem, which have no items and show nothing.
//
// Invariant: the platform objects are collected and hold their script
// wrappers through counted references, so a wrapper lives as long as the
// platform object that names it.
#pragma once

#include <cstdint>
#include <string_view>

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GCObject.h"

namespace gc {
class GC;
}

namespace player {

class Menu;

class MenuItemEventManager : public gc::GCFinalizedTracedObject {
 public:
  ~MenuItemEventManager() override = default;
  // The script item the manager keeps; null unless it is the runtime's own
  // kind, which is also the only kind that stores one.
  virtual gc::RCObject* scriptItem() const { return nullptr; }
  virtual void setScriptItem(gc::RCObject* /*item*/) {}
  // The platform reports that the user chose the item.
  virtual void itemSelected() {}
};

class Menu : public gc::GCFinalizedTracedObject {
 public:
  ~Menu() override { gc::releaseRCPointer(&m_scriptObject); }
  virtual uint32_t numItems() = 0;
  // Null past the items.
  virtual class MenuItem* itemAt(uint32_t index) = 0;
  // The menu one level up, or null.
  virtual Menu* parentMenu() = 0;
  // The script wrapper kept for the menu (counted), or null.
  gc::RCObject* scriptObject() const { return m_scriptObject; }
  void setScriptObject(gc::RCObject* object) { gc::writeBarrierRC(&m_scriptObject, object); }

 private:
  gc::RCObject* m_scriptObject = nullptr;
};

class MenuItem : public gc::GCFinalizedTracedObject {
 public:
  explicit MenuItem(MenuItemEventManager* manager) { gc::writeBarrier(&m_eventManager, manager); }
  ~MenuItem() override = default;
  // The menu that holds the item (null while in none), and the one it opens.
  virtual Menu* menu() = 0;
  virtual Menu* submenu() = 0;
  virtual void setLabel(std::u16string_view label) = 0;
  MenuItemEventManager* eventManager() const { return m_eventManager; }

 private:
  MenuItemEventManager* m_eventManager = nullptr;
};

// This platform's menus: no items, no parent, no display.
class ZVMenu final : public Menu {
 public:
  uint32_t numItems() override { return 0; }
  MenuItem* itemAt(uint32_t) override { return nullptr; }
  Menu* parentMenu() override { return nullptr; }
};

class ZVMenuItem final : public MenuItem {
 public:
  using MenuItem::MenuItem;
  Menu* menu() override { return nullptr; }
  Menu* submenu() override { return nullptr; }
  void setLabel(std::u16string_view) override {}
};

// The factory of one player's platform menus; the base makes this
// platform's empty ones.
class PlayerMenus {
 public:
  virtual ~PlayerMenus() = default;
  virtual Menu* newMenu(gc::GC* gc) { return new (gc) ZVMenu(); }
  virtual MenuItem* newMenuItem(gc::GC* gc, MenuItemEventManager* manager, bool /*isSeparator*/) {
    return new (gc) ZVMenuItem(manager);
  }
};

}  // namespace player
