// The compiled bodies of the player block's error classes: the seven
// classes of plumo.errors that native code raises by class number, the
// initializer of their script (5), and SQLError.
// Invariant: the error constructors hand message and id to their base
// unchanged (a null message stays null), so every instance's name is the
// one Error's constructor gives it ("Error"); only the prototypes carry the
// class names, which script 5 stores after creating the classes.
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/system/ErrorClasses.h"

#include <string_view>

#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotMechanical.h"
#include "vm/abc/aot/helpers/AotNameCache.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using builtin::storeSlot;

Atom stringOrNullObjectAtom(String* s) { return s ? s->asAtom() : kNullObjectAtom; }

// Error's constructor (through the direct base's) with message and id.
Atom constructError(MethodEnv* env, ScriptObject* self, String* message, int32_t id) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[3] = {self->asAtom(), stringOrNullObjectAtom(message), env->core()->intToAtom(id)};
  aotConstructSuper(env, argv, 3);
  return kAtomUndefined;
}

// The classes of script 5 in slot order, as the initializer creates and
// names them.
struct ErrorClassRow {
  uint32_t classIndex;
  uint32_t slotId;
  uint32_t name;
};
constexpr ErrorClassRow kScript5Classes[] = {
    {cls::IllegalOperationError, slot::script5_IllegalOperationError, mn::IllegalOperationError},
    {cls::IOError, slot::script5_IOError, mn::IOError},
    {cls::MemoryError, slot::script5_MemoryError, mn::MemoryError},
    {cls::EOFError, slot::script5_EOFError, mn::EOFError},
    {cls::StackOverflowError, slot::script5_StackOverflowError, mn::StackOverflowError},
    {cls::ScriptTimeoutError, slot::script5_ScriptTimeoutError, mn::ScriptTimeoutError},
    {cls::InvalidSWFError, slot::script5_InvalidSWFError, mn::InvalidSWFError},
};

String* text(AvmCore* core, std::string_view s) { return core->newStringFromLatin1(s); }

}  // namespace

#define PLUMO_PLAYER_ERROR_CTOR(Name)                                                          \
  Atom Methods::Name##_ctor(MethodEnv* env, ScriptObject* self, String* message, int32_t id) { \
    return constructError(env, self, message, id);                                             \
  }
PLUMO_PLAYER_ERROR_CTOR(IllegalOperationError)
PLUMO_PLAYER_ERROR_CTOR(IOError)
PLUMO_PLAYER_ERROR_CTOR(MemoryError)
PLUMO_PLAYER_ERROR_CTOR(EOFError)
PLUMO_PLAYER_ERROR_CTOR(StackOverflowError)
PLUMO_PLAYER_ERROR_CTOR(ScriptTimeoutError)
PLUMO_PLAYER_ERROR_CTOR(InvalidSWFError)
#undef PLUMO_PLAYER_ERROR_CTOR

// Creates the seven classes, then sets each prototype's dynamic `name` to
// the class's unqualified name, reading each class from its slot.
Atom Methods::script5_init(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AotScriptClassInit rows[std::size(kScript5Classes)];
  for (size_t i = 0; i < std::size(kScript5Classes); ++i)
    rows[i] = {kScript5Classes[i].classIndex, kScript5Classes[i].slotId};
  aotMechanicalInitScript(env, self, rows, uint32_t(std::size(rows)));
  for (const ErrorClassRow& row : kScript5Classes) {
    const Atom classObject = self->getSlotAtom(row.slotId - 1);
    const Atom prototype = aotGetPropertyAtomOnAtom(env, mn::prototype, classObject);
    const Atom name = aotNameEntry(env, row.name)->name.name()->asAtom();
    aotSetPropertyAtomOnAtom(env, mn::name, prototype, name);
  }
  return kAtomUndefined;
}

// ---- SQLError ----

Atom Methods::SQLError_ctor(MethodEnv* env, ScriptObject* self, String* operation, String* details,
                            String* message, int32_t id, int32_t detailID, ArrayObject* detailArgs) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructError(env, self, message, id);
  AvmCore* core = env->core();
  // Details and detail arguments are never null once the error exists.
  String* shownDetails = details && details->length() ? details : core->emptyString();
  storeSlot(self, slot::SQLError__details, shownDetails->asAtom());
  storeSlot(self, slot::SQLError__detailID, core->intToAtom(detailID));
  ArrayObject* args = detailArgs ? detailArgs : env->toplevel()->arrayClass()->newArray(0);
  storeSlot(self, slot::SQLError__detailArgs, args->asAtom());
  storeSlot(self, slot::SQLError__operation, stringOrNullObjectAtom(operation));
  return kAtomUndefined;
}

// "SQLError: '<message>', details:'<details>', operation:'<operation>'" and,
// when there is a detail id, ", detailID:'<id>'". The message is read as a
// property, so a message set after construction shows.
String* Methods::SQLError_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  auto part = [&](String* left, Atom value) { return String::concat(left, atomToString(core, value)); };
  String* s = text(core, "SQLError: '");
  s = part(s, aotGetPropertyAtomOnAtom(env, mn::message, self->asAtom()));
  s = String::concat(s, text(core, "', details:'"));
  s = part(s, self->getSlotAtom(slot::SQLError__details - 1));
  s = String::concat(s, text(core, "', operation:'"));
  s = part(s, self->getSlotAtom(slot::SQLError__operation - 1));
  s = String::concat(s, text(core, "'"));
  const Atom detailID = self->getSlotAtom(slot::SQLError__detailID - 1);
  if (atomToInt32(detailID) == -1) return s;
  s = String::concat(s, text(core, ", detailID:'"));
  s = part(s, detailID);
  return String::concat(s, text(core, "'"));
}

}  // namespace velmora::abc::player
