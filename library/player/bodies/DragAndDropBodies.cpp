// The compiled members of the drag-and-drop classes: NativeDragOptions'
// constructor and text form in full, and NativeDragManager's fixed answers
// (this platform has no native drag and drop: nothing is dragged, no drop
// action is kept and no clipboard is read).
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/desktop/DragAndDrop.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {

// The three flags are set before the base constructor runs.
Atom Methods::NativeDragOptions_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Slot ids, not property names, address the flags, so no setter or subclass override runs while
  // the object is still being built. With nothing else changed, a new object starts with all three
  // flags true.
  for (uint32_t flag : {slot::NativeDragOptions_allowCopy, slot::NativeDragOptions_allowMove,
                        slot::NativeDragOptions_allowLink})
    storeSlot(self, flag, kTrueAtom);
  constructBase(env, self);
  return kAtomUndefined;
}

// The text is a chain of label and value pairs closed by an end string. Each flag is read as a
// property at call time, so a flag that script has cleared since construction prints as false.
String* Methods::NativeDragOptions_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  const struct {
    uint32_t label, flag;
  } parts[] = {{str::kDragOptionsPrefix, mn::NativeDragOptions_allowCopy},
               {str::kDragOptionsAllowMove, mn::NativeDragOptions_allowMove},
               {str::kDragOptionsAllowLink, mn::NativeDragOptions_allowLink}};
  String* text = core->emptyString();
  // The table's order is the order of the output: a new entry must stand where its label belongs
  // in the text, because each label also carries the text that follows the previous value.
  for (const auto& part : parts) {
    text = String::concat(text, blockString(env, part.label));
    text = String::concat(text, atomToString(core, booleanAtom(aotGetPropertyBoolean(env, part.flag, self))));
  }
  return String::concat(text, blockString(env, str::kDragOptionsEnd));
}

// NONE is looked up on NativeDragActions at each read, so no state is kept between calls.
String* Methods::NativeDragManager_static_get_dropAction(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* actions = builtin::definitionByName(env, mn::NativeDragActions);
  return builtin::stringOrNull(
      env, builtin::getProperty(env, mn::NativeDragActions_static_NONE, actions->asAtom()));
}

// The value is dropped: reading dropAction afterwards still gives NONE.
void Methods::NativeDragManager_static_set_dropAction(MethodEnv* env, ScriptObject* self, String*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

void Methods::NativeDragManager_static_acceptDragDrop(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

AotBool Methods::NativeDragManager_static_get_isDragging(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return false;
}

ScriptObject* Methods::NativeDragManager_static_get_dragInitiator(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return nullptr;
}

// All five arguments are ignored and nothing is started, which agrees with isDragging staying
// false and dragInitiator staying null.
void Methods::NativeDragManager_static_doDrag(MethodEnv* env, ScriptObject* self, ScriptObject*,
                                              ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

AotBool Methods::NativeDragManager_static_get_isSupported(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return false;
}

}  // namespace velmora::abc::player
