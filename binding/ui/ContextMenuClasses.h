// The native halves of plumo.ui.ContextMenu and ContextMenuItem: a context
// menu is a native menu with five more properties (the clipboard items
// made for code of movie version 10 on), and choosing a context-menu item
// raises, after the plain "select", a "menuItemSelect" ContextMenuEvent
// that names the mouse target and the interactive object owning the menu.
//
// Invariant: "menuItemSelect" follows "select" whatever its listeners did;
// like every menu dispatch it runs only while events may reach script and
// reports a script error as uncaught.
#pragma once

#include "binding/ui/NativeMenuClasses.h"

namespace velmora {

class ContextMenuObject final : public MenuObject {
 public:
  ContextMenuObject(VTable* ivtable, ScriptObject* prototype);
  ~ContextMenuObject() override;

  ScriptObject* clipboardItems() const { return m_clipboardItems; }

 private:
  ScriptObject* m_builtInItems = nullptr;  // counted
  ScriptObject* m_customItems = nullptr;   // counted
  ScriptObject* m_link = nullptr;          // counted
  bool m_clipboardMenu = false;
  ScriptObject* m_clipboardItems = nullptr;  // counted
};

class ContextMenuItemObject final : public MenuItemObject {
 public:
  using MenuItemObject::MenuItemObject;

  // The selection, then "menuItemSelect" to the item; returns whether that
  // event's default was prevented.
  bool platformSelect() override;

  // The interactive object owning the player's context menu: from the
  // record's display node up through the parents; null without a record
  // or without an interactive object on the way.
  ScriptObject* contextMenuOwner();
};

class ContextMenuClass final : public PlayerClassClosure {
 public:
  explicit ContextMenuClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class ContextMenuItemClass final : public PlayerClassClosure {
 public:
  explicit ContextMenuItemClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
