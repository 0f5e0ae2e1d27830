// The context menus and their items (see ContextMenuClasses.h).
#include "binding/ui/ContextMenuClasses.h"

#include <optional>

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/display/InteractiveObject.h"
#include "library/player/playerAbc/events/FocusEvents.h"
#include "library/player/playerAbc/ui/ContextMenus.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "player/core/PlayerParts.h"
#include "player/core/PointerInput.h"
#include "player/display/SObject.h"
#include "player/security/SecurityContext.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

namespace p = abc::player;

// The first movie version whose context menus carry clipboard items.
constexpr int32_t kClipboardItemsVersion = 10;

}  // namespace

ContextMenuObject::ContextMenuObject(VTable* ivtable, ScriptObject* prototype)
    : MenuObject(ivtable, prototype) {
  // The context is that of the code creating the menu, so the same player can hold menus with and
  // without clipboard items, depending on who made them.
  const player::SecurityContext* context = creationSecurityContext();
  // Leaving here keeps m_clipboardItems null, and clipboardItems() then returns null. A creator of
  // version 9 leaves, one of version 10 goes on.
  if (!context || context->version() < kClipboardItemsVersion) return;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ScriptObject* items = top->constructWithSignature(top->getClassById(p::cls::ContextMenuClipboardItems));
  // The barrier store takes the counted reference that the destructor gives back.
  gc::writeBarrierRC(&m_clipboardItems, items);
}

ContextMenuObject::~ContextMenuObject() {
  gc::releaseRCPointer(&m_clipboardItems);
  gc::releaseRCPointer(&m_link);
  gc::releaseRCPointer(&m_customItems);
  gc::releaseRCPointer(&m_builtInItems);
  m_clipboardItems = m_link = m_customItems = m_builtInItems = nullptr;
  m_clipboardMenu = false;
}

ScriptObject* ContextMenuItemObject::contextMenuOwner() {
  // The starting node comes from the player's pointer record and not from this item, so the answer
  // does not depend on which item was chosen.
  player::SObject* node = PlayerAvmCore::of(core())->parts().pointer.contextMenuNode();
  if (!node) return nullptr;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // The platform's selection runs no script: the parent getter checks its
  // access as the code that made the item, which would otherwise find no
  // running code and refuse every step.
  std::optional<CodeContextScope> creator;
  // The scope is optional because an item may have no creation context. It is declared at function
  // level so that it covers every "parent" read in the loop below.
  if (creationCodeContext()) creator.emplace(core(), creationCodeContext());
  // These are the traits of the instances, taken from the class's instance vtable. The traits of
  // the class object itself would match no display object.
  Traits* interactive = top->getClassById(p::cls::InteractiveObject)->instanceVTable()->traits;
  // A node without a script object starts as the null atom, so the loop is skipped and the result
  // is null.
  Atom at = node->getScriptObject() ? static_cast<ScriptObject*>(node->getScriptObject())->asAtom()
                                    : kNullObjectAtom;
  while (atomIsObject(at) && !atomIsNull(at)) {
    auto* object = static_cast<ScriptObject*>(atomPtr(at));
    // The object is tested before its parent is read, so an interactive node is its own owner. If
    // the node is not interactive but its parent is, the parent is returned after one step.
    if (object->vtable->traits->isSubtypeOf(interactive)) return object;
    // The parent getter with its security check; its error ends the selection.
    at = top->getPublicProperty(at, "parent");
  }
  return nullptr;
}

bool ContextMenuItemObject::platformSelect() {
  // This has to come first: after a memory abort the check destroys the player, and nothing of it
  // may be touched once it returns false.
  if (!selectionMayRun()) return false;
  PlayerAvmCore& avm = *PlayerAvmCore::of(core());
  return guarded([&] {
    // The two events are separate objects, so a "select" listener that stops propagation does not
    // hold back "menuItemSelect". The owner is looked up afterwards and reflects what those
    // listeners changed.
    dispatchSelect();
    ScriptObject* owner = contextMenuOwner();
    String* type = core()->internLatin1("menuItemSelect");
    EventPropagationPath path(gc());
    // With no listener on the path the event is never built and the selection reports false.
    if (!checkListenersOnPath(type->asAtom(), false, &path)) return false;
    auto* mouseTarget = static_cast<ScriptObject*>(avm.parts().pointer.contextMenuMouseTarget());
    // The signature spells the arguments: a string for the type, two booleans, then two objects,
    // the mouse target and the owner. Their order must match the letters.
    EventObject* event =
        constructEventById<"Sbboo">(p::cls::ContextMenuEvent, type, false, false, mouseTarget, owner);
    bool prevented = false;
    dispatchWithPath(event, &path, &prevented);
    return prevented;
  });
}

ScriptObject* ContextMenuClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  // The vtable appears twice because createSized takes one itself and passes the other, with the
  // prototype, to the constructor.
  return ScriptObject::createSized<ContextMenuObject>(ivtable, ivtable, prototype);
}

ScriptObject* ContextMenuItemClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<ContextMenuItemObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
