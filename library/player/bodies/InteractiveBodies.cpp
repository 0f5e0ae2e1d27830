// The compiled members of InteractiveObject: its constructor and the
// context-menu machinery. A non-container gets a weak "contextMenu"
// listener (priority -1) at construction, every object one more through
// the contextMenu setter; the getter builds a menu lazily for text editors
// only (the richer menu class when it has clipboard items, else the
// default menu of five edit commands, each item kept in a private slot);
// the listener prepares the menu read by name, makes the object the
// context-menu owner, dispatches the menu's select and shows it at the
// event's stage point.
// Invariant: every member is reached the way compiled code reaches it (by
// name through the property protocol, private members in the class's own
// namespace), so a subclass's override or a missing class raises what the
// source would raise; nothing here catches.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/InteractiveObject.h"
#include "library/player/playerAbc/display/NativeMenus.h"
#include "library/player/playerAbc/net/URLRequest.h"
#include "library/player/playerAbc/ui/ContextMenus.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace velmora::abc::player {
namespace {

constexpr AotValueKind kVoid = AotValueKind::kVoid;
constexpr AotValueKind kBool = AotValueKind::kBoolean;
constexpr AotValueKind kObject = AotValueKind::kObject;

AotBool boolOf(MethodEnv* env, uint32_t privateNative, ScriptObject* self) {
  return callByName<kBool>(env, privateNative, self);
}

// addEventListener("contextMenu", this.onContextMenuEvent, false, -1, true),
// the method found on the scope that starts with the receiver.
void listenForContextMenu(MethodEnv* env, ScriptObject* self) {
  const Atom scope[] = {self->asAtom()};
  const Atom owner = builtin::findStrict(env, mn::addEventListener, scope);
  const Atom listener = aotGetPropertyAtom(env, mn::InteractiveObject_onContextMenuEvent, self);
  constexpr AotTypeSignature kSig =
      builtin::kSignature<AotTypeCode::kAny, AotTypeCode::kAny, AotTypeCode::kAny, AotTypeCode::kAny,
                          AotTypeCode::kInt, AotTypeCode::kAny>;
  aotCallPropertyVoidOnAtom(
      env, mn::addEventListener, owner, kSig,
      aotValues<kSig>(owner, textAtom(env, str::contextMenu), listener, kFalseAtom, int32_t(-1), kTrueAtom)
          .data());
}

// Whether a new ContextMenu (found by name) has its own clipboardItems.
ScriptObject* richMenuOrNull(MethodEnv* env) {
  ScriptObject* menu = constructByName(env, mn::ContextMenu);
  const bool rich = callByName<kBool>(env, mn::hasOwnProperty, menu, textAtom(env, str::clipboardItems));
  return rich ? menu : nullptr;
}

// this.configureClipboardItems.call(this, menu.clipboardItems), both read
// by name with the class's namespaces open.
void configureThrough(MethodEnv* env, ScriptObject* self, ScriptObject* menu) {
  const Atom configure = aotGetPropertyAtom(env, mn::InteractiveObject_openConfigureClipboardItems, self);
  const Atom items = aotGetPropertyAtom(env, mn::InteractiveObject_openClipboardItems, menu);
  constexpr AotTypeSignature kSig =
      builtin::kSignature<AotTypeCode::kAny, AotTypeCode::kAny, AotTypeCode::kAny>;
  aotCallPropertyVoidOnAtom(env, mn::call, configure, kSig,
                            aotValues<kSig>(configure, self->asAtom(), items).data());
}

void setEnabled(MethodEnv* env, Atom item, Atom value) {
  aotSetPropertyAtomOnAtom(env, mn::enabled, item, value);
}

// The default menu's items: key, slot, the native that enables it (none:
// always enabled) and the closure of its select listener.
struct DefaultItem {
  uint32_t key;
  uint32_t slot;
  uint32_t enabler;
  uint32_t closure;
};
constexpr DefaultItem kDefaultItems[] = {
    {str::EDIT__CUT, slot::InteractiveObject__cutItem, mn::InteractiveObject__textCanCut,
     method::InteractiveObject_closure_0},
    {str::EDIT__COPY, slot::InteractiveObject__copyItem, mn::InteractiveObject__textCanCopy,
     method::InteractiveObject_closure_1},
    {str::EDIT__PASTE, slot::InteractiveObject__pasteItem, mn::InteractiveObject__textCanPaste,
     method::InteractiveObject_closure_2},
    {str::EDIT__DELETE, slot::InteractiveObject__deleteItem, mn::InteractiveObject__textCanClear,
     method::InteractiveObject_closure_3},
    {str::EDIT__SELECT_ALL, slot::InteractiveObject__selectAllItem, 0, method::InteractiveObject_closure_4},
};

Atom enabledValue(MethodEnv* env, ScriptObject* self, uint32_t enabler) {
  return enabler ? booleanAtom(boolOf(env, enabler, self)) : kTrueAtom;
}

// NativeApplication.nativeApplication.<command>(), its result dropped.
void runEditCommand(MethodEnv* env, uint32_t command) {
  ScriptObject* application = builtin::objectByName(env, mn::NativeApplication);
  const Atom current = aotGetPropertyAtom(env, mn::nativeApplication, application);
  constexpr AotTypeSignature kSig = builtin::kSignature<AotTypeCode::kAny>;
  aotCallPropertyVoidOnAtom(env, command, current, kSig, aotValues<kSig>(current).data());
}

}  // namespace

Atom Methods::InteractiveObject_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  // Containers make their own construction check; before their class
  // exists nothing is one.
  Traits* container = aotInstanceTraitsCell(env, cls::DisplayObjectContainer);
  if (container && self->traits()->isSubtypeOf(container)) return kAtomUndefined;
  callByName<kVoid>(env, mn::InteractiveObject__constructInteractiveObject, self);
  listenForContextMenu(env, self);
  return kAtomUndefined;
}

ScriptObject* Methods::InteractiveObject_get_contextMenu(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (boolOf(env, mn::InteractiveObject__isRichTextEditor, self) &&
      atomIsNullOrUndefined(slotAtom(self, slot::InteractiveObject_m_contextMenu))) {
    if (ScriptObject* menu = richMenuOrNull(env)) {
      storeSlot(self, slot::InteractiveObject_m_contextMenu, menu->asAtom());
      const Atom items = aotGetPropertyAtom(env, mn::InteractiveObject_openClipboardItems, self);
      aotSetPropertyAtom(env, mn::InteractiveObject_openClipboardItems, menu, items);
      aotSetPropertyAtom(env, mn::clipboardMenu, menu, kTrueAtom);
      configureThrough(env, self, menu);
    } else {
      ScriptObject* made = callByName<kObject>(env, mn::InteractiveObject__defaultPP9ContextMenu, self);
      storeSlot(self, slot::InteractiveObject_m_contextMenu, made ? made->asAtom() : kNullObjectAtom);
    }
  }
  return atomObjectOrNull(slotAtom(self, slot::InteractiveObject_m_contextMenu));
}

void Methods::InteractiveObject_set_contextMenu(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  listenForContextMenu(env, self);
  storeSlot(self, slot::InteractiveObject_m_contextMenu, value ? value->asAtom() : kNullObjectAtom);
}

ScriptObject* Methods::InteractiveObject__defaultPP9ContextMenu(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  const Atom scopes[] = {self->asAtom(), activation->asAtom()};
  ScriptObject* menu = constructByName(env, mn::NativeMenu);
  storeSlot(activation, slot::InteractiveObject__defaultPP9ContextMenu_menu, menu->asAtom());
  for (const DefaultItem& row : kDefaultItems) {
    String* label = callByName<AotValueKind::kString>(env, mn::InteractiveObject__getEditString, self,
                                                      textAtom(env, row.key));
    ScriptObject* item = constructByName(env, mn::NativeMenuItem, label ? label->asAtom() : kNullStringAtom);
    storeSlot(self, row.slot, item->asAtom());
    callByName<kVoid>(env, mn::addItem, menu, item->asAtom());
    FunctionObject* listener = builtin::closureOver(env, scopes, row.closure);
    callByName<kVoid>(env, mn::addEventListener, item, textAtom(env, str::select), listener->asAtom());
    setEnabled(env, item->asAtom(), enabledValue(env, self, row.enabler));
  }
  return atomObjectOrNull(slotAtom(activation, slot::InteractiveObject__defaultPP9ContextMenu_menu));
}

void Methods::InteractiveObject_closure_0(MethodEnv* env, Atom, ScriptObject*) {
  AOT_METHOD_FRAME(env);
  runEditCommand(env, mn::cut);
}

void Methods::InteractiveObject_closure_1(MethodEnv* env, Atom, ScriptObject*) {
  AOT_METHOD_FRAME(env);
  runEditCommand(env, mn::copy);
}

void Methods::InteractiveObject_closure_2(MethodEnv* env, Atom, ScriptObject*) {
  AOT_METHOD_FRAME(env);
  runEditCommand(env, mn::paste);
}

void Methods::InteractiveObject_closure_3(MethodEnv* env, Atom, ScriptObject*) {
  AOT_METHOD_FRAME(env);
  runEditCommand(env, mn::clear);
}

void Methods::InteractiveObject_closure_4(MethodEnv* env, Atom, ScriptObject*) {
  AOT_METHOD_FRAME(env);
  runEditCommand(env, mn::selectAll);
}

void Methods::InteractiveObject_onContextMenuEvent(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, event);
  if (callByName<kBool>(env, mn::isDefaultPrevented, event)) return;
  const Atom menuAtom = aotGetPropertyAtom(env, mn::contextMenu, self);
  if (atomIsNullOrUndefined(menuAtom)) return;
  ScriptObject* menu = atomObjectOrNull(menuAtom);
  callByName<kVoid>(env, mn::InteractiveObject__setContextMenuOwner, self);
  if (boolOf(env, mn::InteractiveObject__isRichTextEditor, self)) {
    if (richMenuOrNull(env)) {
      const Atom kept = slotAtom(self, slot::InteractiveObject_m_contextMenu);
      ScriptObject* current = atomObjectOrNull(kept);
      checkNotNull(env, current);
      if (!atomIsNullOrUndefined(aotGetPropertyAtom(env, mn::InteractiveObject_openClipboardItems, current)))
        configureThrough(env, self, current);
      String* link = callByName<AotValueKind::kString>(env, mn::InteractiveObject__getTextLinkAtMouse, self,
                                                       event->asAtom());
      const Atom request = link && link->length() > 0
                               ? constructByName(env, mn::URLRequest, link->asAtom())->asAtom()
                               : kNullObjectAtom;
      aotSetPropertyAtom(env, mn::link, current, request);
    } else if (!atomIsNullOrUndefined(slotAtom(self, slot::InteractiveObject__cutItem))) {
      for (const DefaultItem& row : kDefaultItems)
        setEnabled(env, slotAtom(self, row.slot), enabledValue(env, self, row.enabler));
    }
  }
  callByName<kVoid>(env, mn::dispatchContextMenuSelect, menu, event->asAtom());
  const Atom scope[] = {self->asAtom()};
  const Atom stageOwner = builtin::findStrict(env, mn::stage, scope);
  const Atom stage = aotGetPropertyAtomOnAtom(env, mn::stage, stageOwner);
  const double x = aotGetPropertyNumber(env, mn::stageX, event);
  const double y = aotGetPropertyNumber(env, mn::stageY, event);
  callByName<kVoid>(env, mn::display, menu, stage, x, y);
  callByName<kVoid>(env, mn::stopPropagation, event);
}

ScriptObject* Methods::InteractiveObject_get_clipboardItems(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return constructByName(env, mn::ContextMenuClipboardItems);
}

Atom Methods::InteractiveObject_configureClipboardItems(MethodEnv* env, ScriptObject* self,
                                                        ScriptObject* items) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const struct {
    uint32_t name;
    uint32_t enabler;
  } rows[] = {{mn::cut, mn::InteractiveObject__textCanCut},
              {mn::copy, mn::InteractiveObject__textCanCopy},
              {mn::paste, mn::InteractiveObject__textCanPaste},
              {mn::clear, mn::InteractiveObject__textCanClear},
              {mn::selectAll, 0}};
  // Each value is asked before its write, so a null record fails at the
  // first write with the cut query already made.
  for (const auto& row : rows) {
    const Atom value = enabledValue(env, self, row.enabler);
    checkNotNull(env, items);
    aotSetPropertyAtom(env, row.name, items, value);
  }
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
