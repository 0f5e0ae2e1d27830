// The platform's abstract menus: Menu (a list of items), MenuItem (an entry
// that may open a submenu) and MenuItemEventManager (what hears an item's
// selection and keeps its script wrapper). The list operations every
// platform shares (add, contains, by name, index of, remove) are written
// here over the few a platform answers (count, item at, insert at, remove
// at); the player's factory of them is player/core's PlayerMenus.
//
// Invariant: the platform objects are collected and hold their script
// wrappers through counted references, so a wrapper lives as long as the
// platform object that names it.
#pragma once

#include <cstdint>
#include <string_view>

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GCObject.h"

namespace velmora {
class String;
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
  // The platform reports that the item was chosen, by the user when
  // userInitiated (the selection then counts as a user gesture).
  virtual void itemSelected(bool /*userInitiated*/) {}
};

class MenuItem : public gc::GCFinalizedTracedObject {
 public:
  explicit MenuItem(MenuItemEventManager* manager, bool isSeparator = false) : m_isSeparator(isSeparator) {
    gc::writeBarrier(&m_eventManager, manager);
  }
  ~MenuItem() override { gc::releaseRCPointer(&m_name); }
  // The menu that holds the item (null while in none), and the one it opens.
  virtual Menu* menu() = 0;
  virtual Menu* submenu() = 0;
  virtual void setLabel(std::u16string_view label) = 0;
  // The empty text unless a platform shows labels.
  virtual std::u16string_view label() { return {}; }
  MenuItemEventManager* eventManager() const { return m_eventManager; }
  // The item's name (counted), null until set.
  velmora::String* name() const { return m_name; }
  void setName(velmora::String* name) { gc::writeBarrierRC(&m_name, name); }
  bool isSeparator() const { return m_isSeparator; }

 private:
  MenuItemEventManager* m_eventManager = nullptr;
  velmora::String* m_name = nullptr;
  const bool m_isSeparator;
};

class Menu : public gc::GCFinalizedTracedObject {
 public:
  ~Menu() override { gc::releaseRCPointer(&m_scriptObject); }

  // ---- what a platform answers ----
  virtual uint32_t numItems() = 0;
  // Null past the items.
  virtual MenuItem* itemAt(uint32_t index) = 0;
  // False when the item was not inserted or removed; a platform whose
  // lists cannot change keeps these refusals.
  virtual bool insertItemAt(MenuItem* /*item*/, uint32_t /*index*/) { return false; }
  virtual bool removeItemAt(uint32_t /*index*/) { return false; }
  // The menu one level up, or null.
  virtual Menu* parentMenu() = 0;

  // ---- the list over them ----
  bool addItem(MenuItem* item) { return insertItemAt(item, numItems()); }
  bool containsItem(MenuItem* item) { return indexOfItem(item) != -1; }
  // The first item whose name equals name (an unnamed item matches null).
  MenuItem* itemByName(velmora::String* name);
  int32_t indexOfItem(MenuItem* item);
  bool removeItem(MenuItem* item);

  // The script wrapper kept for the menu (counted), or null.
  gc::RCObject* scriptObject() const { return m_scriptObject; }
  void setScriptObject(gc::RCObject* object) { gc::writeBarrierRC(&m_scriptObject, object); }

 private:
  gc::RCObject* m_scriptObject = nullptr;
};

}  // namespace player
