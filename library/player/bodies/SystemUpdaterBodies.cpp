// The compiled members of the system updater and its product manager: the
// updater's wiring to the private manager it owns, the translation of the
// manager's events into its own, and the manager's download path checks.
// Invariant: no download path reaches the native side unless every folder
// name and the file name hold only letters, digits, '-' and '_'; the folder
// names are checked also when the file name is null, so a null file name
// cannot carry unchecked folders past the check.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "library/player/playerAbc/system/SystemUpdater.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

ScriptObject* productManagerOf(ScriptObject* self) {
  return atomObjectOrNull(slotAtom(self, slot::SystemUpdater__pm));
}

void cancelUpdate(MethodEnv* env, ScriptObject* self, AotBool canceled) {
  callByName<K::kVoid>(env, mn::SystemUpdater__cancel, self, canceled, productManagerOf(self));
}

bool isError(MethodEnv* env, Atom value) {
  auto* errorClass = static_cast<ClassClosure*>(builtin::definitionByName(env, mn::Error));
  return atomIsObject(value) && static_cast<ScriptObject*>(atomPtr(value))
                                    ->traits()
                                    ->isSubtypeOf(errorClass->instanceVTable()->traits);
}

bool typeIsOneOf(MethodEnv* env, String* type, std::initializer_list<uint32_t> texts) {
  for (uint32_t text : texts)
    if (type && type->equals(builtin::blockString(env, text))) return true;
  return false;
}

}  // namespace

// ---- ProductManager ----

Atom Methods::ProductManager_ctor(MethodEnv* env, ScriptObject* self, String* name, AotBool shared) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<K::kVoid>(env, mn::ProductManager_nativeCtor, self, name, shared);
  return kAtomUndefined;
}

// ArgumentError (no message) for any character outside the allowed set; a
// null text raises TypeError 1009 as its length is read.
String* Methods::ProductManager_validate(MethodEnv* env, ScriptObject* self, String* text) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!text) aotThrowNullReceiver(env);
  String* allowed = builtin::blockString(env, str::productPathCharacters);
  for (int32_t i = 0; i < text->length(); ++i) {
    const uint16_t unit = text->unitAt(i);
    bool found = false;
    for (int32_t j = 0; j < allowed->length() && !found; ++j) found = allowed->unitAt(j) == unit;
    if (!found) aotThrow(env, constructByName(env, mn::ArgumentError)->asAtom());
  }
  return text;
}

// The folders a and b with the file name f give the path a/b/f. The folder
// names are checked before the file name is looked at, so a null file name
// (which downloads by the caller's name alone, with a null path) still
// refuses a folder that is not a plain name.
AotBool Methods::ProductManager_download(MethodEnv* env, ScriptObject* self, String* caller, String* fileName,
                                         ArrayObject* pathElements) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  String* path = core->emptyString();
  if (pathElements) {
    const uint32_t count = aotGetPropertyUint(env, mn::length, pathElements);
    String* slash = core->internLatin1("/");
    for (uint32_t i = 0; i < count; ++i) {
      const Atom element = pathElements->getUintProperty(i);
      String* name = builtin::stringOrNull(env, element);
      path = String::concat(path, callByName<K::kString>(env, mn::ProductManager_validate, self, name));
      path = String::concat(path, slash);
    }
  }
  if (!fileName)
    return callByName<K::kBoolean>(env, mn::ProductManager_doDownload, self, caller,
                                   static_cast<String*>(nullptr));
  path = String::concat(path, callByName<K::kString>(env, mn::ProductManager_validate, self, fileName));
  return callByName<K::kBoolean>(env, mn::ProductManager_doDownload, self, caller, path);
}

// ---- SystemUpdater ----

// The manager exists before the dispatcher's constructor runs; the updater
// then listens to its six event types with the default options.
Atom Methods::SystemUpdater_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* manager = constructByName(env, mn::ProductManager);
  builtin::storeSlot(self, slot::SystemUpdater__pm, objectAtom(manager));
  constructBase(env, self);
  const Atom listener = aotGetPropertyAtom(env, mn::SystemUpdater_onProductManagerEvent, self);
  for (uint32_t type : {str::pmCancel, str::pmComplete, str::pmNetworkError, str::pmDiskError,
                        str::pmVerifyError, str::pmError})
    callByName<K::kVoid>(env, mn::EventDispatcher_addEventListener, manager, builtin::blockString(env, type),
                         listener);
  return kAtomUndefined;
}

// An Error raised inside tells the native side to cancel (false) and passes
// on; any other thrown value passes on without the cancel.
void Methods::SystemUpdater_update(MethodEnv* env, ScriptObject* self, String* type) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  aotTryCatch(
      env, nullptr,
      [&] {
        ScriptObject* manager = productManagerOf(self);
        if (!callByName<K::kBoolean>(env, mn::SystemUpdater__update, self, type, manager)) return;
        ScriptObject* capabilities = builtin::definitionByName(env, mn::Capabilities);
        String* os =
            builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::Capabilities_static_get_os, capabilities));
        callByName<K::kBoolean>(env, mn::ProductManager_doSelfUpgrade, manager, os);
      },
      [&](Atom thrown) {
        if (isError(env, thrown)) cancelUpdate(env, self, 0);
        aotThrow(env, thrown);
      });
}

void Methods::SystemUpdater_cancel(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  cancelUpdate(env, self, 1);
}

// A failure becomes one IOErrorEvent; an end is passed on as a clone after
// the cancel; any other event as a clone alone.
void Methods::SystemUpdater_onProductManagerEvent(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, event);
  String* type = builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::Event_get_type, event));
  ScriptObject* passed = nullptr;
  if (typeIsOneOf(env, type, {str::pmNetworkError, str::pmDiskError, str::pmVerifyError, str::pmError})) {
    cancelUpdate(env, self, 0);
    ScriptObject* errorEvents = builtin::definitionByName(env, mn::IOErrorEvent);
    const Atom ioError = builtin::getProperty(env, mn::IO_ERROR, errorEvents->asAtom());
    passed = constructByName(env, mn::IOErrorEvent, ioError, AotBool(0), AotBool(0),
                             static_cast<String*>(nullptr), int32_t(0));
  } else {
    if (typeIsOneOf(env, type, {str::pmCancel, str::pmComplete})) cancelUpdate(env, self, 0);
    passed = callByName<K::kObject>(env, mn::Event_clone, event);
  }
  callByName<K::kBoolean>(env, mn::EventDispatcher_dispatchEvent, self, passed);
}

}  // namespace velmora::abc::player
