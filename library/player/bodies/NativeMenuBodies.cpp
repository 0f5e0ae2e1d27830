// The compiled members of NativeMenu and NativeMenuItem. This platform has
// no native menus: apart from the constructors (generated: the dispatcher's
// constructor, the item's arguments ignored) and the two clones, every
// member is a fixed stub that answers false, null, 0 or -1, or does
// nothing.
// Invariant: neither class keeps any state; a stub only makes the receiver
// check common to compiled methods and never looks at its arguments.
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/display/NativeMenus.h"

namespace velmora::abc::player {

// A new menu or item of the class the body names, with no arguments.
ScriptObject* Methods::NativeMenu_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return constructByName(env, mn::NativeMenu);
}

ScriptObject* Methods::NativeMenuItem_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return constructByName(env, mn::NativeMenuItem);
}

// X(member, result type, answer, parameter types...)
#define PLUMO_NATIVE_MENU_STUBS(X)                                                    \
  X(NativeMenu_static_get_isSupported, AotBool, 0)                                    \
  X(NativeMenu_get_parent, ScriptObject*, nullptr)                                    \
  X(NativeMenu_get_numItems, int32_t, 0)                                              \
  X(NativeMenu_get_items, ArrayObject*, nullptr)                                      \
  X(NativeMenu_set_items, void, void(), ArrayObject*)                                 \
  X(NativeMenu_addItem, ScriptObject*, nullptr, ScriptObject*)                        \
  X(NativeMenu_removeItem, ScriptObject*, nullptr, ScriptObject*)                     \
  X(NativeMenu_addItemAt, ScriptObject*, nullptr, ScriptObject*, int32_t)             \
  X(NativeMenu_containsItem, AotBool, 0, ScriptObject*)                               \
  X(NativeMenu_getItemAt, ScriptObject*, nullptr, int32_t)                            \
  X(NativeMenu_removeItemAt, ScriptObject*, nullptr, int32_t)                         \
  X(NativeMenu_getItemByName, ScriptObject*, nullptr, String*)                        \
  X(NativeMenu_removeAllItems, void, void())                                          \
  X(NativeMenu_getItemIndex, int32_t, -1, ScriptObject*)                              \
  X(NativeMenu_setItemIndex, void, void(), ScriptObject*, int32_t)                    \
  X(NativeMenu_addSubmenuAt, ScriptObject*, nullptr, ScriptObject*, int32_t, String*) \
  X(NativeMenu_addSubmenu, ScriptObject*, nullptr, ScriptObject*, String*)            \
  X(NativeMenu_display, void, void(), ScriptObject*, double, double)                  \
  X(NativeMenu_dispatchContextMenuSelect, Atom, kAtomUndefined, ScriptObject*)        \
  X(NativeMenuItem_get_menu, ScriptObject*, nullptr)                                  \
  X(NativeMenuItem_get_submenu, ScriptObject*, nullptr)                               \
  X(NativeMenuItem_set_submenu, void, void(), ScriptObject*)                          \
  X(NativeMenuItem_get_name, String*, nullptr)                                        \
  X(NativeMenuItem_set_name, void, void(), String*)                                   \
  X(NativeMenuItem_get_label, String*, nullptr)                                       \
  X(NativeMenuItem_set_label, void, void(), String*)                                  \
  X(NativeMenuItem_get_keyEquivalent, String*, nullptr)                               \
  X(NativeMenuItem_set_keyEquivalent, void, void(), String*)                          \
  X(NativeMenuItem_get_keyEquivalentModifiers, ArrayObject*, nullptr)                 \
  X(NativeMenuItem_set_keyEquivalentModifiers, void, void(), ArrayObject*)            \
  X(NativeMenuItem_get_isSeparator, AotBool, 0)                                       \
  X(NativeMenuItem_get_checked, AotBool, 0)                                           \
  X(NativeMenuItem_set_checked, void, void(), AotBool)                                \
  X(NativeMenuItem_get_enabled, AotBool, 0)                                           \
  X(NativeMenuItem_set_enabled, void, void(), AotBool)                                \
  X(NativeMenuItem_get_mnemonicIndex, int32_t, 0)                                     \
  X(NativeMenuItem_set_mnemonicIndex, void, void(), int32_t)                          \
  X(NativeMenuItem_get_data, Atom, kNullObjectAtom)                                   \
  X(NativeMenuItem_set_data, void, void(), Atom)

PLUMO_NATIVE_MENU_STUBS(PLUMO_FIXED_ANSWER)
#undef PLUMO_NATIVE_MENU_STUBS

}  // namespace velmora::abc::player
