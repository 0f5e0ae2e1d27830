// The compiled members of FilePromiseWrapper, what the clipboard hands the
// native side for each file promise: five method closures into the
// promise, and the forwarding of an asynchronous data source's events to
// private natives. Invariant: the listeners open adds and those close
// removes are the same nine (type, method closure) pairs in the same order,
// each decided by the promise's isAsync read at that moment.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/desktop/FilePromises.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/events/ProgressEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/events/UncaughtErrorEvents.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

// Slot constants count from one and getSlotAtom from zero, hence the minus 1 here and at both
// reads of _dataSource; storeSlot takes the constant as it stands. The result is null when the
// wrapper was built around null, and this helper does not check for that.
ScriptObject* promiseOf(ScriptObject* self) {
  return atomObjectOrNull(self->getSlotAtom(slot::FilePromiseWrapper__filePromise - 1));
}

// isAsync is a getter: read, not called (a call would call the Boolean).
bool promiseIsAsync(MethodEnv* env, ScriptObject* self) {
  ScriptObject* promise = promiseOf(self);
  // open and close reach this check through their isAsync test, so a null promise is caught before
  // the property read.
  checkNotNull(env, promise);
  return aotGetPropertyBoolean(env, mn::IFilePromise_get_isAsync, promise) != 0;
}

// A constant of the event class of the global name.
Atom eventType(MethodEnv* env, uint32_t eventClass, uint32_t constant) {
  // The class object is looked up first and the constant is then read from it, so (ProgressEvent,
  // PROGRESS) yields the value of ProgressEvent.PROGRESS. Nothing is cached: a pass over the table
  // repeats the lookup for each row that names a class.
  return builtin::getProperty(env, constant, builtin::definitionByName(env, eventClass)->asAtom());
}

// The nine (type, listener) pairs, each added or removed with two
// arguments, in the table's order.
void forEachListener(MethodEnv* env, ScriptObject* self, ScriptObject* dispatcher, uint32_t operation) {
  // close passes null when the stored source is no IEventDispatcher. There is then nothing to
  // detach from, and close still goes on to the promise's own close.
  if (!dispatcher) return;
  // The type column holds ids of two kinds: a string id when eventClass is 0, otherwise the name
  // id of a constant on that class. A string id put beside a class would be looked up as a name.
  // Adding and removing share the table, so a changed row takes effect in both.
  const struct {
    uint32_t eventClass;  // 0: the type is the block string
    uint32_t type;
    uint32_t listener;
  } rows[] = {
      {0, str::open, mn::FilePromiseWrapper_onDataSourceEvent},
      {0, str::close, mn::FilePromiseWrapper_onDataSourceEvent},
      {0, str::complete, mn::FilePromiseWrapper_onDataSourceEvent},
      {mn::ProgressEvent, mn::PROGRESS, mn::FilePromiseWrapper_onDataSourceProgress},
      {mn::ProgressEvent, mn::SOCKET_DATA, mn::FilePromiseWrapper_onDataSourceProgress},
      {mn::IOErrorEvent, mn::IO_ERROR, mn::FilePromiseWrapper_onDataSourceIOError},
      {mn::SecurityErrorEvent, mn::SECURITY_ERROR, mn::FilePromiseWrapper_onDataSourceSecurityError},
      {mn::HTTPStatusEvent, mn::HTTP_STATUS, mn::FilePromiseWrapper_onHTTPStatus},
      {mn::HTTPStatusEvent, mn::HTTP_RESPONSE_STATUS, mn::FilePromiseWrapper_onHTTPStatus},
  };
  for (const auto& row : rows) {
    const Atom type =
        row.eventClass ? eventType(env, row.eventClass, row.type) : blockString(env, row.type)->asAtom();
    // Reading the method as a property yields a closure bound to self, not a call.
    // removeEventListener matches on type and listener, so adding and removing have to obtain the
    // closure by the same read.
    const Atom listener = aotGetPropertyAtom(env, row.listener, self);
    // The remaining parameters keep their defaults, so useCapture is false in both operations.
    // Passing it for one alone would leave the removal without a match.
    callByName<K::kVoid>(env, operation, dispatcher, type, listener);
  }
}

}  // namespace

// The promise is stored before the closures are handed out, because the methods behind them find
// it through the slot. The constructor itself calls nothing on the promise and does not check it
// for null.
Atom Methods::FilePromiseWrapper_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* filePromise) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::FilePromiseWrapper__filePromise, objectAtom(filePromise));
  auto closure = [&](uint32_t name) { return atomObjectOrNull(aotGetPropertyAtom(env, name, self)); };
  // The native receives the five closures by position: open, close, reportError, relativePath,
  // isAsync. They share one type, so a swapped pair would still compile.
  callBlockMethod<K::kVoid>(
      env, method::FilePromiseWrapper_nativeInitMethodClosures, self, closure(mn::FilePromiseWrapper_open),
      closure(mn::FilePromiseWrapper_close), closure(mn::FilePromiseWrapper_reportError),
      closure(mn::FilePromiseWrapper_relativePath), closure(mn::FilePromiseWrapper_isAsync));
  return kAtomUndefined;
}

ScriptObject* Methods::FilePromiseWrapper_get_filePromise(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return promiseOf(self);
}

// Listeners can be attached only once the promise's open has returned the source, so events that a
// new source dispatches during that call are not forwarded.
ScriptObject* Methods::FilePromiseWrapper_open(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom source = callByName<K::kAtom>(env, mn::IFilePromise_open, promiseOf(self));
  storeSlot(self, slot::FilePromiseWrapper__dataSource, source);
  // The rest works on what the slot holds, the same value close reads later.
  const Atom stored = self->getSlotAtom(slot::FilePromiseWrapper__dataSource - 1);
  if (promiseIsAsync(env, self)) {
    // This is a coercion, stricter than the as-conversion in close: an asynchronous promise has to
    // supply a source that is an IEventDispatcher.
    auto* dispatcher = builtin::coercedTo(env, cls::IEventDispatcher, stored);
    callBlockMethod<K::kVoid>(env, method::FilePromiseWrapper_registerEventHandlers, self, dispatcher);
  }
  return atomObjectOrNull(stored);
}

// The listeners go before the promise is closed, so an event that closing the source sets off no
// longer reaches the natives. The slot keeps its source afterwards.
void Methods::FilePromiseWrapper_close(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (promiseIsAsync(env, self)) {
    const Atom source = self->getSlotAtom(slot::FilePromiseWrapper__dataSource - 1);
    // The as-conversion gives null for a source of another type or an empty slot, as when close
    // runs without an earlier open. The unregistering then does nothing.
    const Atom dispatcher =
        aotAsTypeAtom(env, source, builtin::definitionByName(env, mn::IEventDispatcher)->asAtom());
    callBlockMethod<K::kVoid>(env, method::FilePromiseWrapper_unregisterEventHandlers, self,
                              atomObjectOrNull(dispatcher));
  }
  callByName<K::kVoid>(env, mn::IFilePromise_close, promiseOf(self));
}

void Methods::FilePromiseWrapper_reportError(MethodEnv* env, ScriptObject* self, ScriptObject* e) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callByName<K::kVoid>(env, mn::IFilePromise_reportError, promiseOf(self), e);
}

// On the promise relativePath is a getter, here it is a method: that gives the native a closure it
// can call for the path. A null path stays null.
String* Methods::FilePromiseWrapper_relativePath(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return stringOrNull(env, aotGetPropertyAtom(env, mn::IFilePromise_get_relativePath, promiseOf(self)));
}

AotBool Methods::FilePromiseWrapper_isAsync(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return promiseIsAsync(env, self);
}

// ---- the data source's events ----

void Methods::FilePromiseWrapper_onDataSourceEvent(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, event);
  // One listener serves open, close and complete, so the type string is what tells the native
  // which of them occurred.
  String* type = stringOrNull(env, aotGetPropertyAtom(env, mn::type, event));
  callBlockMethod<K::kVoid>(env, method::FilePromiseWrapper_nativeOnDataSourceEvent, self, type);
}

void Methods::FilePromiseWrapper_onDataSourceProgress(MethodEnv* env, ScriptObject* self,
                                                      ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, event);
  // The event holds its counts as Numbers while the native takes 32-bit integers, so both are
  // narrowed before the call.
  const int32_t loaded = doubleToInt32(aotGetPropertyNumber(env, mn::bytesLoaded, event));
  const int32_t total = doubleToInt32(aotGetPropertyNumber(env, mn::bytesTotal, event));
  callBlockMethod<K::kVoid>(env, method::FilePromiseWrapper_nativeOnDataSourceProgress, self, loaded, total);
}

namespace {

// text, errorID and the event itself to the native of the error kind.
void forwardError(MethodEnv* env, ScriptObject* self, ScriptObject* event, uint32_t native) {
  // The parameter native is a method id, the one thing in which the two error listeners differ.
  // Both event classes supply text and errorID under the same names.
  checkNotNull(env, event);
  String* text = stringOrNull(env, aotGetPropertyAtom(env, mn::text, event));
  const int32_t id = aotGetPropertyInt(env, mn::errorID, event);
  callBlockMethod<K::kVoid>(env, native, self, text, id, event);
}

}  // namespace

void Methods::FilePromiseWrapper_onDataSourceIOError(MethodEnv* env, ScriptObject* self,
                                                     ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  forwardError(env, self, event, method::FilePromiseWrapper_nativeOnDataSourceIOError);
}

void Methods::FilePromiseWrapper_onDataSourceSecurityError(MethodEnv* env, ScriptObject* self,
                                                           ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  forwardError(env, self, event, method::FilePromiseWrapper_nativeOnDataSourceSecurityError);
}

void Methods::FilePromiseWrapper_onHTTPStatus(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkNotNull(env, event);
  const int32_t status = aotGetPropertyInt(env, mn::status, event);
  // This listener is registered for both HTTP_STATUS and HTTP_RESPONSE_STATUS. The number alone
  // does not say which one fired, so the event goes along with it.
  callBlockMethod<K::kVoid>(env, method::FilePromiseWrapper_nativeOnHTTPStatus, self, status, event);
}

void Methods::FilePromiseWrapper_registerEventHandlers(MethodEnv* env, ScriptObject* self,
                                                       ScriptObject* dispatcher) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  forEachListener(env, self, dispatcher, mn::addEventListener);
}

// Listeners are looked up on self and removed from dispatcher, so both have to be the objects used
// when registering.
void Methods::FilePromiseWrapper_unregisterEventHandlers(MethodEnv* env, ScriptObject* self,
                                                         ScriptObject* dispatcher) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  forEachListener(env, self, dispatcher, mn::removeEventListener);
}

}  // namespace velmora::abc::player
