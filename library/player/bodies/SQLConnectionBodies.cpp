// The compiled members of plumo.data.SQLConnection: the state and argument
// checks of every call, in the order each member lists them, then one
// private native per operation. The bodies build the transaction and
// savepoint texts ("begin " + lock type + ";", "savepoint " + name + ";",
// "release savepoint " + name + ";", "rollback to " + name + ";"), keep the
// stack of generated savepoint names ("$nimbo_sp$" and the stack's length)
// and count the listeners of row changes.
//
// Invariants: a failed check throws before anything reaches a native and
// leaves `_allowCommitRollback` and `_savepoints` as they were; every
// savepoint name reaches the engine as a quoted identifier with its double
// quotes doubled; an encryption key is only measured and handed on, never
// copied or written anywhere.
#include <string>

#include "library/player/bodies/ApplicationSandbox.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/desktop/SQLConnection.h"
#include "library/player/playerAbc/desktop/SQLSchemas.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using builtin::kSignature;
using C = AotTypeCode;

// The error ids the checks raise.
constexpr uint32_t kConnectionAlreadyOpen = 3101;     // IllegalOperationError
constexpr uint32_t kInvalidName = 3102;               // ArgumentError
constexpr uint32_t kInOpenTransaction = 3103;         // IllegalOperationError
constexpr uint32_t kConnectionNotOpen = 3104;         // IllegalOperationError
constexpr uint32_t kNoOpenTransaction = 3105;         // IllegalOperationError
constexpr uint32_t kInvalidSchemaType = 3111;         // ArgumentError
constexpr uint32_t kInvalidLockType = 3112;           // ArgumentError
constexpr uint32_t kInvalidKeySize = 3140;            // ArgumentError
constexpr uint32_t kUnsupportedConfiguration = 3141;  // ArgumentError
constexpr uint32_t kApplicationSandboxOnly = 3205;    // SecurityError
constexpr uint32_t kNullParameter = 2007;             // ArgumentError
constexpr double kEncryptionKeyLength = 16;

// A private method of the class called directly with the codes' values.
template <AotTypeCode... Codes, class... A>
void callOwn(MethodEnv* env, uint32_t method, A... values) {
  constexpr AotTypeSignature kSig = kSignature<Codes...>;
  aotCallStaticAtom(env, method, kSig, aotValues<kSig>(values...).data());
}

bool isConnected(MethodEnv* env, ScriptObject* self) {
  return aotGetPropertyBoolean(env, mn::SQLConnection_get_connected, self) != 0;
}

bool isInTransaction(MethodEnv* env, ScriptObject* self) {
  return aotGetPropertyBoolean(env, mn::SQLConnection_get_inTransaction, self) != 0;
}

void checkConnected(MethodEnv* env, ScriptObject* self) {
  callOwn<C::kObject>(env, method::SQLConnection_checkConnected, self);
}

void checkNotInTransaction(MethodEnv* env, ScriptObject* self) {
  callOwn<C::kObject>(env, method::SQLConnection_checkNotInTransaction, self);
}

void checkTransactionActive(MethodEnv* env, ScriptObject* self) {
  callOwn<C::kObject>(env, method::SQLConnection_checkTransactionActive, self);
}

void checkKey(MethodEnv* env, ScriptObject* self, ScriptObject* key, Atom reference) {
  callOwn<C::kObject, C::kObject, C::kAny>(env, method::SQLConnection_checkKey, self, key, reference);
}

void setAllowCommitRollback(ScriptObject* self, bool allow) {
  builtin::storeSlot(self, slot::SQLConnection__allowCommitRollback, allow ? kTrueAtom : kFalseAtom);
}

// A null or empty name refuses the call (3102).
void checkName(MethodEnv* env, String* name) {
  if (!name || name->length() == 0) throwErrorByName(env, mn::ArgumentError, kInvalidName);
}

bool sameText(MethodEnv* env, String* value, uint32_t text) {
  return value && looselyEqual(env, value->asAtom(), textAtom(env, text));
}

// The name as an SQL identifier: in double quotes, each double quote in it
// doubled.
String* quotedIdentifier(MethodEnv* env, String* name) {
  String* quote = blockString(env, str::kSQLQuote);
  String* doubled = blockString(env, str::kSQLDoubledQuote);
  String* out = quote;
  int32_t start = 0;
  const int32_t length = name->length();
  StringCharReader units;
  stringCharReaderInit(units, name);
  for (int32_t i = 0; i < length; ++i) {
    if (units[i] != u'"') continue;
    out = String::concatStrings(String::concatStrings(out, name->substring(start, i)), doubled);
    start = i + 1;
  }
  out = String::concatStrings(out, name->substring(start, length));
  return String::concatStrings(out, quote);
}

// <head> + the savepoint name (getSavepointName) + ";"
String* savepointText(MethodEnv* env, ScriptObject* self, uint32_t head, String* name, bool create) {
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString, C::kBoolean>;
  String* quoted = aotCallStaticString(env, method::SQLConnection_getSavepointName, kSig,
                                       aotValues<kSig>(self, name, AotBool(create ? 1 : 0)).data());
  return String::concatStrings(String::concatStrings(blockString(env, head), quoted),
                               blockString(env, str::kSQLEnd));
}

// The class's generated-name prefix, found as compiled code finds the
// private static on its scope chain.
String* savepointPrefix(MethodEnv* env) {
  const uint32_t name = mn::SQLConnection_static_SAVEPOINT_PREFIX;
  return builtin::stringOrNull(env, builtin::getProperty(env, name, builtin::findStrict(env, name)));
}

}  // namespace

// ---- construction and properties ----

Atom Methods::SQLConnection_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  requireApplicationSandbox(env, kApplicationSandboxOnly);
  return kAtomUndefined;
}

void Methods::SQLConnection_set_cacheSize(MethodEnv* env, ScriptObject* self, uint32_t value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  checkNotInTransaction(env, self);
  callOwn<C::kObject, C::kUint>(env, method::SQLConnection_internalSetCacheSize, self, value);
}

String* Methods::SQLConnection_get_columnNameStyle(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!isConnected(env, self)) return blockString(env, str::default_);
  constexpr AotTypeSignature kSig = kSignature<C::kObject>;
  return aotCallStaticString(env, method::SQLConnection_internalGetColumnNameStyle, kSig,
                             aotValues<kSig>(self).data());
}

void Methods::SQLConnection_set_columnNameStyle(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  callOwn<C::kObject, C::kString>(env, method::SQLConnection_internalSetColumnNameStyle, self, value);
}

double Methods::SQLConnection_get_lastInsertRowID(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!isConnected(env, self)) return 0;
  constexpr AotTypeSignature kSig = kSignature<C::kObject>;
  return aotCallStaticNumber(env, method::SQLConnection_internalGetLastInsertRowID, kSig,
                             aotValues<kSig>(self).data());
}

// ---- the checks ----

void Methods::SQLConnection_checkConnected(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!isConnected(env, self)) throwErrorByName(env, mn::IllegalOperationError, kConnectionNotOpen);
}

void Methods::SQLConnection_checkNotInTransaction(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isInTransaction(env, self)) throwErrorByName(env, mn::IllegalOperationError, kInOpenTransaction);
}

// `_allowCommitRollback` first; inTransaction is read only when it is false.
void Methods::SQLConnection_checkTransactionActive(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (slotAtom(self, slot::SQLConnection__allowCommitRollback) == kTrueAtom) return;
  if (!isInTransaction(env, self)) throwErrorByName(env, mn::IllegalOperationError, kNoOpenTransaction);
}

// The length first, then the in-memory database, which takes no key.
void Methods::SQLConnection_checkKey(MethodEnv* env, ScriptObject* self, ScriptObject* key, Atom reference) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!key) return;
  if (aotGetPropertyNumber(env, mn::length, key) != kEncryptionKeyLength)
    throwErrorByName(env, mn::ArgumentError, kInvalidKeySize);
  if (looselyEqual(env, reference, kNullObjectAtom))
    throwErrorByName(env, mn::ArgumentError, kUnsupportedConfiguration);
}

String* Methods::SQLConnection_getSavepointName(MethodEnv* env, ScriptObject* self, String* name,
                                                AotBool create) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!name) {
    Atom stack = slotAtom(self, slot::SQLConnection__savepoints);
    if (!atomIsObject(stack) || atomIsNull(stack)) {
      stack = env->toplevel()->arrayClass()->newArray(0)->asAtom();
      builtin::storeSlot(self, slot::SQLConnection__savepoints, stack);
    }
    auto* savepoints = static_cast<ArrayObject*>(atomPtr(stack));
    if (create) {
      String* count = env->core()->intToString(int32_t(savepoints->getLength()));
      name = String::concatStrings(savepointPrefix(env), count);
      const Atom pushed = name->asAtom();
      savepoints->push(&pushed, 1);
    } else if (savepoints->getLength() == 0) {
      name = env->core()->emptyString();
    } else {
      name = builtin::stringOrNull(env, savepoints->pop());
      if (!name) name = env->core()->emptyString();
    }
  } else if (name->length() == 0) {
    throwErrorByName(env, mn::ArgumentError, kUnsupportedConfiguration);
  }
  return quotedIdentifier(env, name);
}

// ---- operations ----

void Methods::SQLConnection_open(MethodEnv* env, ScriptObject* self, Atom reference, String* openMode,
                                 AotBool autoCompact, int32_t pageSize, ScriptObject* key) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isConnected(env, self)) throwErrorByName(env, mn::IllegalOperationError, kConnectionAlreadyOpen);
  checkKey(env, self, key, reference);
  callOwn<C::kObject, C::kAny, C::kString, C::kBoolean, C::kInt, C::kObject>(
      env, method::SQLConnection_internalOpen, self, reference, openMode, autoCompact, pageSize, key);
}

void Methods::SQLConnection_openAsync(MethodEnv* env, ScriptObject* self, Atom reference, String* openMode,
                                      ScriptObject* responder, AotBool autoCompact, int32_t pageSize,
                                      ScriptObject* key) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isConnected(env, self)) throwErrorByName(env, mn::IllegalOperationError, kConnectionAlreadyOpen);
  checkKey(env, self, key, reference);
  callOwn<C::kObject, C::kAny, C::kString, C::kObject, C::kBoolean, C::kInt, C::kObject>(
      env, method::SQLConnection_internalOpenAsync, self, reference, openMode, responder, autoCompact,
      pageSize, key);
}

void Methods::SQLConnection_close(MethodEnv* env, ScriptObject* self, ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setAllowCommitRollback(self, false);
  callOwn<C::kObject, C::kObject>(env, method::SQLConnection_internalClose, self, responder);
}

// Inside a transaction nothing is sent; the lock type is compared exactly.
void Methods::SQLConnection_begin(MethodEnv* env, ScriptObject* self, String* option,
                                  ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  if (!isInTransaction(env, self)) {
    const bool known = !option || sameText(env, option, str::deferred) ||
                       sameText(env, option, str::exclusive) || sameText(env, option, str::immediate);
    if (!known) throwErrorByName(env, mn::ArgumentError, kInvalidLockType);
    String* text = blockString(env, str::kSQLBegin);
    if (option && option->length() != 0) text = String::concatStrings(text, option);
    text = String::concatStrings(text, blockString(env, str::kSQLEnd));
    callOwn<C::kObject, C::kString, C::kObject>(env, method::SQLConnection_internalBegin, self, text,
                                                responder);
  }
  setAllowCommitRollback(self, true);
}

void Methods::SQLConnection_commit(MethodEnv* env, ScriptObject* self, ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  checkTransactionActive(env, self);
  setAllowCommitRollback(self, false);
  callOwn<C::kObject, C::kObject>(env, method::SQLConnection_internalCommit, self, responder);
}

void Methods::SQLConnection_rollback(MethodEnv* env, ScriptObject* self, ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  checkTransactionActive(env, self);
  setAllowCommitRollback(self, false);
  callOwn<C::kObject, C::kObject>(env, method::SQLConnection_internalRollback, self, responder);
}

void Methods::SQLConnection_setSavepoint(MethodEnv* env, ScriptObject* self, String* name,
                                         ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  String* text = savepointText(env, self, str::kSQLSavepoint, name, true);
  callOwn<C::kObject, C::kString, C::kObject>(env, method::SQLConnection_internalSetSavepoint, self, text,
                                              responder);
}

void Methods::SQLConnection_releaseSavepoint(MethodEnv* env, ScriptObject* self, String* name,
                                             ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  checkTransactionActive(env, self);
  String* text = savepointText(env, self, str::kSQLReleaseSavepoint, name, false);
  callOwn<C::kObject, C::kString, C::kObject>(env, method::SQLConnection_internalReleaseSavepoint, self, text,
                                              responder);
}

void Methods::SQLConnection_rollbackToSavepoint(MethodEnv* env, ScriptObject* self, String* name,
                                                ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  checkTransactionActive(env, self);
  String* text = savepointText(env, self, str::kSQLRollbackTo, name, false);
  callOwn<C::kObject, C::kString, C::kObject>(env, method::SQLConnection_internalRollbackSavepoint, self,
                                              text, responder);
}

void Methods::SQLConnection_attach(MethodEnv* env, ScriptObject* self, String* name, Atom reference,
                                   ScriptObject* responder, ScriptObject* key) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkName(env, name);
  checkConnected(env, self);
  checkNotInTransaction(env, self);
  checkKey(env, self, key, reference);
  callOwn<C::kObject, C::kString, C::kAny, C::kObject, C::kObject>(env, method::SQLConnection_internalAttach,
                                                                   self, name, reference, responder, key);
}

void Methods::SQLConnection_detach(MethodEnv* env, ScriptObject* self, String* name,
                                   ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkName(env, name);
  checkConnected(env, self);
  checkNotInTransaction(env, self);
  callOwn<C::kObject, C::kString, C::kObject>(env, method::SQLConnection_internalDetach, self, name,
                                              responder);
}

void Methods::SQLConnection_analyze(MethodEnv* env, ScriptObject* self, String* resourceName,
                                    ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  callOwn<C::kObject, C::kString, C::kObject>(env, method::SQLConnection_internalAnalyze, self, resourceName,
                                              responder);
}

void Methods::SQLConnection_deanalyze(MethodEnv* env, ScriptObject* self, ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  checkNotInTransaction(env, self);
  callOwn<C::kObject, C::kObject>(env, method::SQLConnection_internalDeanalyze, self, responder);
}

void Methods::SQLConnection_compact(MethodEnv* env, ScriptObject* self, ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  checkNotInTransaction(env, self);
  callOwn<C::kObject, C::kObject>(env, method::SQLConnection_internalClean, self, responder);
}

void Methods::SQLConnection_cancel(MethodEnv* env, ScriptObject* self, ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  callOwn<C::kObject, C::kObject>(env, method::SQLConnection_internalCancel, self, responder);
}

// The key check against a new empty Object, so only its length can refuse.
void Methods::SQLConnection_reencrypt(MethodEnv* env, ScriptObject* self, ScriptObject* newKey,
                                      ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  checkNotInTransaction(env, self);
  checkKey(env, self, newKey, constructByName(env, mn::Object)->asAtom());
  if (!newKey)
    throwErrorByName(env, mn::ArgumentError, kNullParameter, blockString(env, str::newEncryptionKey));
  callOwn<C::kObject, C::kObject, C::kObject>(env, method::SQLConnection_internalRekey, self, newKey,
                                              responder);
}

// The kind by the identity of the class, in the order index, table,
// trigger, view; null asks for every kind.
void Methods::SQLConnection_loadSchema(MethodEnv* env, ScriptObject* self, ScriptObject* type, String* name,
                                       String* database, AotBool includeColumnSchema,
                                       ScriptObject* responder) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkConnected(env, self);
  struct SchemaKind {
    uint32_t className;
    uint32_t kind;
  };
  static constexpr SchemaKind kKinds[] = {{mn::SQLIndexSchema, str::index},
                                          {mn::SQLTableSchema, str::table},
                                          {mn::SQLTriggerSchema, str::trigger},
                                          {mn::SQLViewSchema, str::view}};
  String* kind = nullptr;
  if (type) {
    for (const SchemaKind& each : kKinds)
      if (type == builtin::objectByName(env, each.className)) {
        kind = blockString(env, each.kind);
        break;
      }
    if (!kind) throwErrorByName(env, mn::ArgumentError, kInvalidSchemaType);
  }
  callOwn<C::kObject, C::kString, C::kString, C::kString, C::kBoolean, C::kObject>(
      env, method::SQLConnection_internalLoadSchema, self, kind, name, database, includeColumnSchema,
      responder);
}

// ---- the row-change listeners ----

namespace {

// Whether the type is one of the row-change events and a listener of it is
// registered now.
bool isListenedRowChange(MethodEnv* env, ScriptObject* self, String* type) {
  for (uint32_t each : {str::update, str::insert, str::delete_}) {
    if (!sameText(env, type, each)) continue;
    constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString>;
    return aotCallPropertyBoolean(env, mn::hasEventListener, self, kSig,
                                  aotValues<kSig>(self, blockString(env, each)).data()) != 0;
  }
  return false;
}

}  // namespace

void Methods::SQLConnection_addEventListener(MethodEnv* env, ScriptObject* self, String* type,
                                             ScriptObject* listener, AotBool useCapture, int32_t priority,
                                             AotBool useWeakReference) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig =
      kSignature<C::kObject, C::kString, C::kFunction, C::kBoolean, C::kInt, C::kBoolean>;
  aotCallSuper(env, mn::addEventListener, kSig,
               aotValues<kSig>(self, type, listener, useCapture, priority, useWeakReference).data());
  if (isListenedRowChange(env, self, type))
    callOwn<C::kObject>(env, method::SQLConnection_registerUpdateNotification, self);
}

void Methods::SQLConnection_removeEventListener(MethodEnv* env, ScriptObject* self, String* type,
                                                ScriptObject* listener, AotBool useCapture) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isListenedRowChange(env, self, type))
    callOwn<C::kObject>(env, method::SQLConnection_unregisterUpdateNotification, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString, C::kFunction, C::kBoolean>;
  aotCallSuper(env, mn::removeEventListener, kSig, aotValues<kSig>(self, type, listener, useCapture).data());
}

}  // namespace velmora::abc::player
