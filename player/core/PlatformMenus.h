// PlayerMenus, the factory a player makes its platform menus with (the
// bases are player/window's Menu.h). The null factory makes this platform's menus,
// ZVMenu and ZVMenuItem, which have no items and show nothing.
//
// Invariant: the platform objects are collected and hold their script
// wrappers through counted references, so a wrapper lives as long as the
// platform object that names it.
#pragma once

#include <cstdint>
#include <string_view>

#include "gc/collector/GCObject.h"
#include "player/window/Menu.h"

namespace gc {
class GC;
}

namespace player {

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
  virtual MenuItem* newMenuItem(gc::GC* gc, MenuItemEventManager* manager, bool isSeparator) {
    return new (gc) ZVMenuItem(manager, isSeparator);
  }
};

}  // namespace player
