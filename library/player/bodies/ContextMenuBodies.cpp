// The compiled members of the context-menu classes. ContextMenu and
// ContextMenuItem are inert: every member is a fixed answer over the native
// menu stubs, except the reads that hand out new item records (a
// ContextMenu's builtInItems with its defaults, its clipboardItems with
// every flag false) and ContextMenu's clone. The two item records keep
// their flags in private slots behind generated accessors; their
// constructors store the first values before the Object constructor runs,
// and their clones copy the flags through the public accessors, so an
// override in a subclass (none is possible: both are final) or a later
// change of the accessors would be honoured.
// Invariant: every record handed out is a new object; nothing a script
// writes to a ContextMenu or ContextMenuItem is kept.
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/ui/ContextMenus.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"

namespace velmora::abc::player {
namespace {

// A flag of an item record: its private slot and its public accessors.
struct Flag {
  uint32_t slot;
  uint32_t getter;
  uint32_t setter;
};
constexpr Flag kBuiltInFlags[] = {
    {slot::ContextMenuBuiltInItems__save, mn::ContextMenuBuiltInItems_get_save,
     mn::ContextMenuBuiltInItems_set_save},
    {slot::ContextMenuBuiltInItems__zoom, mn::ContextMenuBuiltInItems_get_zoom,
     mn::ContextMenuBuiltInItems_set_zoom},
    {slot::ContextMenuBuiltInItems__quality, mn::ContextMenuBuiltInItems_get_quality,
     mn::ContextMenuBuiltInItems_set_quality},
    {slot::ContextMenuBuiltInItems__play, mn::ContextMenuBuiltInItems_get_play,
     mn::ContextMenuBuiltInItems_set_play},
    {slot::ContextMenuBuiltInItems__loop, mn::ContextMenuBuiltInItems_get_loop,
     mn::ContextMenuBuiltInItems_set_loop},
    {slot::ContextMenuBuiltInItems__rewind, mn::ContextMenuBuiltInItems_get_rewind,
     mn::ContextMenuBuiltInItems_set_rewind},
    {slot::ContextMenuBuiltInItems__forwardAndBack, mn::ContextMenuBuiltInItems_get_forwardAndBack,
     mn::ContextMenuBuiltInItems_set_forwardAndBack},
    {slot::ContextMenuBuiltInItems__print, mn::ContextMenuBuiltInItems_get_print,
     mn::ContextMenuBuiltInItems_set_print},
};
constexpr Flag kClipboardFlags[] = {
    {slot::ContextMenuClipboardItems__cut, mn::ContextMenuClipboardItems_get_cut,
     mn::ContextMenuClipboardItems_set_cut},
    {slot::ContextMenuClipboardItems__copy, mn::ContextMenuClipboardItems_get_copy,
     mn::ContextMenuClipboardItems_set_copy},
    {slot::ContextMenuClipboardItems__paste, mn::ContextMenuClipboardItems_get_paste,
     mn::ContextMenuClipboardItems_set_paste},
    {slot::ContextMenuClipboardItems__clear, mn::ContextMenuClipboardItems_get_clear,
     mn::ContextMenuClipboardItems_set_clear},
    {slot::ContextMenuClipboardItems__selectAll, mn::ContextMenuClipboardItems_get_selectAll,
     mn::ContextMenuClipboardItems_set_selectAll},
};

// A new record of the class, each flag read from the source and written to
// it in the table's order.
template <size_t N>
ScriptObject* cloneFlags(MethodEnv* env, ScriptObject* source, uint32_t className, const Flag (&flags)[N]) {
  ScriptObject* made = constructByName(env, className);
  for (const Flag& flag : flags)
    aotSetPropertyAtom(env, flag.setter, made, aotGetPropertyAtom(env, flag.getter, source));
  return made;
}

}  // namespace

// ---- the item records ----

Atom Methods::ContextMenuBuiltInItems_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  for (const Flag& flag : kBuiltInFlags) storeSlot(self, flag.slot, kTrueAtom);
  constructBase(env, self);
  return kAtomUndefined;
}

ScriptObject* Methods::ContextMenuBuiltInItems_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneFlags(env, self, mn::ContextMenuBuiltInItems, kBuiltInFlags);
}

Atom Methods::ContextMenuClipboardItems_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::ContextMenuClipboardItems__selectAll, kTrueAtom);
  constructBase(env, self);
  return kAtomUndefined;
}

ScriptObject* Methods::ContextMenuClipboardItems_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneFlags(env, self, mn::ContextMenuClipboardItems, kClipboardFlags);
}

// ---- ContextMenu ----

// A new record with its defaults on every read.
ScriptObject* Methods::ContextMenu_get_builtInItems(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return constructByName(env, mn::ContextMenuBuiltInItems);
}

// A new record on every read, its selectAll turned off, so that all five
// flags read false.
ScriptObject* Methods::ContextMenu_get_clipboardItems(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* items = constructByName(env, mn::ContextMenuClipboardItems);
  aotSetPropertyAtom(env, mn::ContextMenuClipboardItems_set_selectAll, items, kFalseAtom);
  return items;
}

// A new menu made by the constructor; nothing is copied.
ScriptObject* Methods::ContextMenu_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return constructByName(env, mn::ContextMenu);
}

// X(member, result type, answer, parameter types...)
#define PLUMO_CONTEXT_MENU_ANSWERS(X)                                      \
  X(ContextMenu_hideBuiltInItems, void, void())                            \
  X(ContextMenu_set_builtInItems, void, void(), ScriptObject*)             \
  X(ContextMenu_get_customItems, ArrayObject*, nullptr)                    \
  X(ContextMenu_set_customItems, void, void(), ArrayObject*)               \
  X(ContextMenu_get_numItems, int32_t, 0)                                  \
  X(ContextMenu_get_items, ArrayObject*, nullptr)                          \
  X(ContextMenu_set_items, void, void(), ArrayObject*)                     \
  X(ContextMenu_addItemAt, ScriptObject*, nullptr, ScriptObject*, int32_t) \
  X(ContextMenu_containsItem, AotBool, 0, ScriptObject*)                   \
  X(ContextMenu_getItemAt, ScriptObject*, nullptr, int32_t)                \
  X(ContextMenu_removeItemAt, ScriptObject*, nullptr, int32_t)             \
  X(ContextMenu_getItemIndex, int32_t, -1, ScriptObject*)                  \
  X(ContextMenu_removeAllItems, void, void())                              \
  X(ContextMenu_get_link, ScriptObject*, nullptr)                          \
  X(ContextMenu_set_link, void, void(), ScriptObject*)                     \
  X(ContextMenu_get_clipboardMenu, AotBool, 0)                             \
  X(ContextMenu_set_clipboardMenu, void, void(), AotBool)                  \
  X(ContextMenu_set_clipboardItems, void, void(), ScriptObject*)           \
  X(ContextMenu_display, void, void(), ScriptObject*, double, double)      \
  X(ContextMenu_static_get_isSupported, AotBool, 0)                        \
  X(ContextMenuItem_get_caption, String*, nullptr)                         \
  X(ContextMenuItem_set_caption, void, void(), String*)                    \
  X(ContextMenuItem_get_separatorBefore, AotBool, 0)                       \
  X(ContextMenuItem_set_separatorBefore, void, void(), AotBool)            \
  X(ContextMenuItem_get_visible, AotBool, 0)                               \
  X(ContextMenuItem_set_visible, void, void(), AotBool)
PLUMO_CONTEXT_MENU_ANSWERS(PLUMO_FIXED_ANSWER)
#undef PLUMO_CONTEXT_MENU_ANSWERS

}  // namespace velmora::abc::player
