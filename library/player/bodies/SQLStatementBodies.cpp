// The compiled members of plumo.data.SQLStatement and SQLResult. The
// statement keeps its text with every carriage return made a line feed,
// checks its state before each run (executing 3110, no text 3108, no
// connection 3109, a closed connection 3104, in that order), completes the
// text with ";" when the engine finds it incomplete and hands the run to its
// private natives. SQLResult is a record: its rowsAffected is stored as a
// uint by ToUint32 and read back as a Number.
// Invariant: a failed check changes none of `_sql`, `_params` and
// `_finalize`; only an effective change of the text sets `_finalize`.
#include <string>

#include "library/player/bodies/ApplicationSandbox.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/SQLResultFields.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/desktop/SQLConnection.h"
#include "library/player/playerAbc/desktop/SQLStatements.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "gc/collector/GC.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using builtin::kSignature;
using C = AotTypeCode;

constexpr uint32_t kStatementNotComplete = 3107;       // IllegalOperationError, with the member
constexpr uint32_t kStatementTextNotSet = 3108;        // IllegalOperationError
constexpr uint32_t kStatementNoConnection = 3109;      // IllegalOperationError
constexpr uint32_t kStatementExecuting = 3110;         // IllegalOperationError
constexpr uint32_t kStatementTextWhileRunning = 3106;  // IllegalOperationError
constexpr uint32_t kStatementConnectionClosed = 3104;  // IllegalOperationError
constexpr uint32_t kStatementSandboxOnly = 3205;       // SecurityError

// Calls the method by its id with the statement as sole argument and turns the returned AotBool
// into a bool. The signature fits any method that takes nothing but the receiver, such as
// isExecuting and the prepared getter.
bool statementFlag(MethodEnv* env, ScriptObject* self, uint32_t method) {
  constexpr AotTypeSignature kSig = kSignature<C::kObject>;
  return aotCallStaticBoolean(env, method, kSig, aotValues<kSig>(self).data()) != 0;
}

// Asks through the executing property, whose getter below in turn calls isExecuting; the setter,
// cancel, next and checkReady share this path.
bool isStatementExecuting(MethodEnv* env, ScriptObject* self) {
  return aotGetPropertyBoolean(env, mn::SQLStatement_get_executing, self) != 0;
}

String* statementText(MethodEnv* env, ScriptObject* self) {
  return builtin::stringOrNull(env, slotAtom(self, slot::SQLStatement__sql));
}

// Runs a member that takes just the statement and drops its result. A check reports failure by
// throwing, so returning from here means that it passed.
void callStatementCheck(MethodEnv* env, ScriptObject* self, uint32_t method) {
  constexpr AotTypeSignature kSig = kSignature<C::kObject>;
  aotCallStaticAtom(env, method, kSig, aotValues<kSig>(self).data());
}

// The text with every carriage return (13) replaced by a line feed (10).
String* lineFeedsOnly(MethodEnv* env, String* text) {
  String* carriageReturn = blockString(env, str::kStatementCarriageReturn);
  String* lineFeed = blockString(env, str::kStatementLineFeed);
  // Example: "a\r\nb" has length 4. The match at 1 makes out "a\n" and start 2, and the tail "\nb"
  // is added at the end, giving "a\n\nb": a CR LF pair becomes two line feeds, not one.
  String* out = env->core()->emptyString();
  int32_t start = 0;
  const int32_t length = text->length();
  StringCharReader units, separator;
  stringCharReaderInit(units, text);
  stringCharReaderInit(separator, carriageReturn);
  for (int32_t i = 0; i < length; ++i) {
    if (units[i] != separator[0]) continue;
    out = String::concatStrings(String::concatStrings(out, text->substring(start, i)), lineFeed);
    start = i + 1;
  }
  // Each match sets start to at least 1, so 0 means that there was no carriage return and the text
  // itself can be returned without a copy. When the last character matched, start equals length
  // and the tail is empty.
  return start == 0 ? text : String::concatStrings(out, text->substring(start, length));
}

}  // namespace

// ---- SQLResult ----

// The slots are written in place, as their declared types hold them: the
// object's traits place the first (a subclass keeps its base's slots where
// the base has them), the generated offsets the rest.
static_assert(slotOffset::SQLResult__rowsAffected == 0, "the record's slots start with its uint");
// Fills the four slots of an object that already exists. Slots are reached by offset with no type
// check, so the template type in each aotSetSlot has to agree with the slot's declared type.
void storeSQLResultFields(AvmCore* core, ScriptObject* result, ArrayObject* data, double rowsAffected,
                          bool complete, double rowID) {
  // Slot ids count from 1 and the bindings from 0, hence the - 1. The generated offsets below are
  // added to this address, which works because the first of them is 0, as asserted above.
  char* start = reinterpret_cast<char*>(result) +
                result->traits()->getTraitsBindings()->slotOffset(slot::SQLResult__rowsAffected - 1);
  // ToUint32 wraps modulo 2^32 and maps NaN to 0: -1 is stored as 4294967295 and 4294967296 as 0.
  aotSetSlot<uint32_t>(start, slotOffset::SQLResult__rowsAffected, doubleToUint32(rowsAffected));
  aotSetSlot<AotBool>(start, slotOffset::SQLResult__complete, complete ? 1 : 0);
  // The Array is a collected object, so its pointer goes through the write barrier; a plain store
  // would hide the reference from the collector. The other three slots hold plain values and need
  // none.
  gc::GC::writeBarrierRC(core->gc(), result, start + slotOffset::SQLResult__data, data);
  aotSetSlot<double>(start, slotOffset::SQLResult__rowID, rowID);
}

Atom Methods::SQLResult_ctor(MethodEnv* env, ScriptObject* self, ArrayObject* data, double rowsAffected,
                             AotBool complete, double rowID) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSQLResultFields(env->core(), self, data, rowsAffected, complete != 0, rowID);
  return kAtomUndefined;
}

// The uint is boxed by slotAtom and widened to a Number, which holds every value up to 4294967295
// exactly. A count that wrapped on the way in is read back wrapped.
double Methods::SQLResult_get_rowsAffected(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToNumber(slotAtom(self, slot::SQLResult__rowsAffected));
}

// ---- SQLStatement ----

Atom Methods::SQLStatement_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The empty text makes checkAllowed answer 3108 until a text is set, and the fresh object lets
  // parameters be filled right after construction. Both are in place before the base constructor
  // runs.
  storeSlot(self, slot::SQLStatement__sql, env->core()->emptyString()->asAtom());
  storeSlot(self, slot::SQLStatement__params, constructByName(env, mn::Object)->asAtom());
  constructBase(env, self);
  requireApplicationSandbox(env, kStatementSandboxOnly);
  return kAtomUndefined;
}

AotBool Methods::SQLStatement_get_executing(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return statementFlag(env, self, method::SQLStatement_isExecuting) ? 1 : 0;
}

// Hands out the object in the slot, not a copy: what a script writes into it is what the next
// execute passes on.
Atom Methods::SQLStatement_get_parameters(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return slotAtom(self, slot::SQLStatement__params);
}

// Returns the stored form, which can differ from what was assigned: line feeds stand for carriage
// returns, and after a run "SELECT 1" may read "SELECT 1;" because checkComplete stores its
// addition.
String* Methods::SQLStatement_get_text(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return statementText(env, self);
}

void Methods::SQLStatement_set_text(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Comes before the executing check, so assigning the present text during a run is a silent no-op
  // instead of error 3106. The value is compared before conversion: "a\rb" assigned twice differs
  // from the stored "a\nb" both times.
  if (looselyEqual(env, stringAtom(value), slotAtom(self, slot::SQLStatement__sql))) return;
  if (isStatementExecuting(env, self))
    throwErrorByName(env, mn::IllegalOperationError, kStatementTextWhileRunning);
  // Read before the new text is stored, so the flag tells whether the statement was prepared when
  // its text changed; execute hands it to internalExecute.
  const bool prepared = statementFlag(env, self, method::SQLStatement_get_prepared);
  storeSlot(self, slot::SQLStatement__finalize, prepared ? kTrueAtom : kFalseAtom);
  // lineFeedsOnly reads the length of its argument at once, so a null value must not reach it.
  String* text = value ? lineFeedsOnly(env, value) : env->core()->nullString();
  storeSlot(self, slot::SQLStatement__sql, text->asAtom());
}

// Puts a new object in the slot instead of emptying the old one, so a reference taken earlier from
// parameters keeps its values but no longer affects the statement.
void Methods::SQLStatement_clearParameters(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::SQLStatement__params, constructByName(env, mn::Object)->asAtom());
}

// Does nothing when no run is in progress, so it may be called at any time without an error.
void Methods::SQLStatement_cancel(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isStatementExecuting(env, self)) callStatementCheck(env, self, method::SQLStatement_internalCancel);
}

void Methods::SQLStatement_execute(MethodEnv* env, ScriptObject* self, int32_t prefetch,
                                   ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The order matters: checkReady rejects a null or empty text before checkComplete hands the text
  // to the engine and appends to it.
  callStatementCheck(env, self, method::SQLStatement_checkReady);
  callStatementCheck(env, self, method::SQLStatement_checkComplete);
  constexpr AotTypeSignature kSig =
      kSignature<C::kObject, C::kString, C::kObject, C::kBoolean, C::kInt, C::kObject>;
  const AotBool finalize = slotAtom(self, slot::SQLStatement__finalize) == kTrueAtom ? 1 : 0;
  // The text is read from the slot here, after checkComplete, so that an appended ";" is part of
  // what runs.
  aotCallStaticAtom(env, method::SQLStatement_internalExecute, kSig,
                    aotValues<kSig>(self, statementText(env, self),
                                    slotAtom(self, slot::SQLStatement__params), finalize, prefetch, responder)
                        .data());
}

void Methods::SQLStatement_next(MethodEnv* env, ScriptObject* self, int32_t prefetch,
                                ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The reverse of execute's condition: a run must be in progress to fetch more from it, otherwise
  // 3107 is thrown with the member's name as its argument.
  if (!isStatementExecuting(env, self))
    throwErrorByName(env, mn::IllegalOperationError, kStatementNotComplete,
                     blockString(env, str::kStatementNext));
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kInt, C::kObject>;
  aotCallStaticAtom(env, method::SQLStatement_internalNext, kSig,
                    aotValues<kSig>(self, prefetch, responder).data());
}

void Methods::SQLStatement_checkReady(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Tested first, so a statement that is running reports 3110 even if its connection has been
  // closed or is missing.
  if (isStatementExecuting(env, self)) throwErrorByName(env, mn::IllegalOperationError, kStatementExecuting);
  callStatementCheck(env, self, method::SQLStatement_checkAllowed);
}

void Methods::SQLStatement_checkAllowed(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* text = statementText(env, self);
  // Tests the length alone: a text of blanks passes here and is left to the engine.
  if (!text || text->length() == 0) throwErrorByName(env, mn::IllegalOperationError, kStatementTextNotSet);
  ScriptObject* connection = aotGetPropertyObject(env, mn::SQLStatement_get_sqlConnection, self);
  // Must come before the next test, which reads connected on this object.
  if (!connection) throwErrorByName(env, mn::IllegalOperationError, kStatementNoConnection);
  if (aotGetPropertyBoolean(env, mn::SQLConnection_get_connected, connection) == 0)
    throwErrorByName(env, mn::IllegalOperationError, kStatementConnectionClosed);
}

void Methods::SQLStatement_checkComplete(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* text = statementText(env, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString>;
  if (aotCallStaticBoolean(env, method::SQLStatement_isSQLComplete, kSig, aotValues<kSig>(self, text).data()))
    return;
  // The ";" is added once and the result is not tested again, so a text with an open quote is
  // still incomplete afterwards. Storing straight into the slot avoids the text setter, which
  // would test for a run and rewrite `_finalize`.
  String* completed = String::concatStrings(text, blockString(env, str::kStatementEnd));
  storeSlot(self, slot::SQLStatement__sql, completed->asAtom());
}

}  // namespace velmora::abc::player
