// The compiled members of the socket and DNS events, the SQL events and
// the application invocation, hosted-HTML exception, file-list and
// storage-volume events. The socket and DNS events set their own values
// through their setters and clone through their getters; the SQL,
// invocation and file-list events print as "Event" (no toString of their
// own). HTMLUncaughtScriptExceptionEvent copies the thrown value's stack
// trace at the first read of stackTrace.
#include "library/player/bodies/EventBodyParts.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/ApplicationEvents.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/NetworkEvents.h"
#include "library/player/playerAbc/events/SQLEvents.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora::abc::player {

using builtin::storeSlot;
using builtin::stringOrNull;

// ---- DatagramSocketDataEvent, ServerSocketConnectEvent, DNSResolverEvent ----

Atom Methods::DatagramSocketDataEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                           AotBool cancelable, String* srcAddress, int32_t srcPort,
                                           String* dstAddress, int32_t dstPort, ScriptObject* data) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The base part takes the three values common to events; the five that belong to this class
  // follow through its own properties.
  constructEvent(env, self, type, bubbles, cancelable);
  // The name constants say "get", but each names the property as a whole, so the same constant
  // serves the write here and the read in clone.
  aotSetPropertyString(env, mn::DatagramSocketDataEvent_get_srcAddress, self, srcAddress);
  // Both ports are passed on as the int received; no range is tested here.
  aotSetPropertyInt(env, mn::DatagramSocketDataEvent_get_srcPort, self, srcPort);
  aotSetPropertyString(env, mn::DatagramSocketDataEvent_get_dstAddress, self, dstAddress);
  aotSetPropertyInt(env, mn::DatagramSocketDataEvent_get_dstPort, self, dstPort);
  aotSetPropertyObject(env, mn::DatagramSocketDataEvent_get_data, self, data);
  return kAtomUndefined;
}

// The names stand in the order of the constructor's parameters after cancelable. A parameter added
// or moved there has to be added or moved here as well, or the copy receives values in the wrong
// places.
ScriptObject* Methods::DatagramSocketDataEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithGetters(
      env, self, mn::DatagramSocketDataEvent,
      {mn::DatagramSocketDataEvent_get_srcAddress, mn::DatagramSocketDataEvent_get_srcPort,
       mn::DatagramSocketDataEvent_get_dstAddress, mn::DatagramSocketDataEvent_get_dstPort,
       mn::DatagramSocketDataEvent_get_data});
}

String* Methods::DatagramSocketDataEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The first entry is the class name for the text, the rest are the names of the properties to
  // print, in constructor order.
  return formatted(env, self,
                   {str::DatagramSocketDataEvent, str::type, str::bubbles, str::cancelable, str::srcAddress,
                    str::srcPort, str::dstAddress, str::dstPort, str::data});
}

Atom Methods::ServerSocketConnectEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                            AotBool cancelable, ScriptObject* socket) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // A null socket is not rejected here; it is handed to the property like any other value.
  aotSetPropertyObject(env, mn::ServerSocketConnectEvent_get_socket, self, socket);
  return kAtomUndefined;
}

// Naming the class makes the copy a ServerSocketConnectEvent, so its listeners find the socket on
// it as well.
ScriptObject* Methods::ServerSocketConnectEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithGetters(env, self, mn::ServerSocketConnectEvent, {mn::ServerSocketConnectEvent_get_socket});
}

String* Methods::ServerSocketConnectEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::ServerSocketConnectEvent, str::type, str::bubbles, str::cancelable, str::socket});
}

Atom Methods::DNSResolverEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                    AotBool cancelable, String* host, ArrayObject* resourceRecords) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  aotSetPropertyString(env, mn::DNSResolverEvent_get_host, self, host);
  // The Array goes through the setter call for objects, as there is no separate one for Arrays
  // here.
  aotSetPropertyObject(env, mn::DNSResolverEvent_get_resourceRecords, self, resourceRecords);
  return kAtomUndefined;
}

// Host before resourceRecords, as the constructor takes them.
ScriptObject* Methods::DNSResolverEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithGetters(env, self, mn::DNSResolverEvent,
                          {mn::DNSResolverEvent_get_host, mn::DNSResolverEvent_get_resourceRecords});
}

String* Methods::DNSResolverEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The strings are property names, so the values printed are those the event's properties return
  // at the time of the call.
  return formatted(
      env, self,
      {str::DNSResolverEvent, str::type, str::bubbles, str::cancelable, str::host, str::resourceRecords});
}

// ---- SQLEvent, SQLUpdateEvent, SQLErrorEvent ----

Atom Methods::SQLEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                            AotBool cancelable) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // There is nothing to store beyond the base part; the class serves to give the event its own
  // type.
  constructEvent(env, self, type, bubbles, cancelable);
  return kAtomUndefined;
}

ScriptObject* Methods::SQLEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The empty list says that the class adds no values. The class name is still needed, since
  // without an override a copy would be a plain Event.
  return cloneWithSlots(env, self, mn::SQLEvent, {});
}

Atom Methods::SQLUpdateEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                  AotBool cancelable, String* table, double rowID) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // Unlike the socket events, both values go straight into their slots, without a property write.
  storeSlot(self, slot::SQLUpdateEvent__table, stringAtom(table));
  // The row id is a double from the parameter onwards, so integers above 2^53 are not all
  // distinguishable.
  storeSlot(self, slot::SQLUpdateEvent__rowID, env->core()->doubleToAtom(rowID));
  return kAtomUndefined;
}

// Reads through the getters although the constructor writes the slots, so the copy gets what a
// listener would see in table and rowID.
ScriptObject* Methods::SQLUpdateEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithGetters(env, self, mn::SQLUpdateEvent,
                          {mn::SQLUpdateEvent_get_table, mn::SQLUpdateEvent_get_rowID});
}

// The text and id handed to ErrorEvent come from the error, read by name
// (a null or undefined message stays null); without an error "" and 0.
Atom Methods::SQLErrorEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                 AotBool cancelable, ScriptObject* error) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // Both values are needed as arguments of the base constructor, so the error is read before the
  // event's base part exists; an exception raised by these reads leaves the constructor at once.
  // An error with a null message and id 7 gives null and 7, not "" and 7.
  const Atom text = error ? stringAtom(stringOrNull(env, getNamed(env, mn::message, error)))
                          : core->emptyString()->asAtom();
  const int32_t id = error ? aotGetPropertyInt(env, mn::errorID, error) : 0;
  // The receiver comes first, then ErrorEvent's arguments in order. constructEvent passes on no
  // text or id, which is why the list is spelled out here.
  constructSuper(env, {self->asAtom(), stringAtom(type), flagAtom(bubbles), flagAtom(cancelable), text,
                       core->intToAtom(id)});
  // The error itself is kept, null included, because clone and toString work from it.
  storeSlot(self, slot::SQLErrorEvent__error, objectAtom(error));
  return kAtomUndefined;
}

// The copy derives its text and id from the error again.
ScriptObject* Methods::SQLErrorEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The error is the constructor's one parameter after cancelable; text or id in this list would
  // not match it.
  return cloneWithGetters(env, self, mn::SQLErrorEvent, {mn::SQLErrorEvent_get_error});
}

String* Methods::SQLErrorEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The text and the id are not listed separately; the error property stands for them.
  return formatted(env, self, {str::SQLErrorEvent, str::type, str::bubbles, str::cancelable, str::error});
}

// ---- InvokeEvent, BrowserInvokeEvent ----

Atom Methods::InvokeEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                               AotBool cancelable, ScriptObject* dir, ArrayObject* argv, String* reason) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // The directory and the Array are kept by reference, so a later change to the Array shows in the
  // event.
  storeSlot(self, slot::InvokeEvent_m_dir, objectAtom(dir));
  storeSlot(self, slot::InvokeEvent_m_argv, objectAtom(argv));
  storeSlot(self, slot::InvokeEvent_m_reason, stringAtom(reason));
  return kAtomUndefined;
}

// Takes the slots' contents as they are, in constructor order, so the original and the copy share
// one directory object and one argument Array.
ScriptObject* Methods::InvokeEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(env, self, mn::InvokeEvent,
                        {slot::InvokeEvent_m_dir, slot::InvokeEvent_m_argv, slot::InvokeEvent_m_reason});
}

Atom Methods::BrowserInvokeEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                      AotBool cancelable, ArrayObject* arguments, String* sandboxType,
                                      String* securityDomain, AotBool isHTTPS, AotBool isUserEvent) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // Five values follow the base part, and clone repeats them in this order. Two neighbouring pairs
  // have the same type, the two Strings and the two Booleans, so an exchange within a pair would
  // compile unnoticed.
  storeSlot(self, slot::BrowserInvokeEvent_m_arguments, objectAtom(arguments));
  storeSlot(self, slot::BrowserInvokeEvent_m_sandboxType, stringAtom(sandboxType));
  storeSlot(self, slot::BrowserInvokeEvent_m_securityDomain, stringAtom(securityDomain));
  // flagAtom turns the AotBool into a Boolean atom, the form in which clone reads the slot back
  // and passes it on.
  storeSlot(self, slot::BrowserInvokeEvent_m_isHTTPS, flagAtom(isHTTPS));
  storeSlot(self, slot::BrowserInvokeEvent_m_isUserEvent, flagAtom(isUserEvent));
  return kAtomUndefined;
}

// The argument Array is shared between the event and its copy, not duplicated.
ScriptObject* Methods::BrowserInvokeEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(env, self, mn::BrowserInvokeEvent,
                        {slot::BrowserInvokeEvent_m_arguments, slot::BrowserInvokeEvent_m_sandboxType,
                         slot::BrowserInvokeEvent_m_securityDomain, slot::BrowserInvokeEvent_m_isHTTPS,
                         slot::BrowserInvokeEvent_m_isUserEvent});
}

// ---- HTMLUncaughtScriptExceptionEvent ----

// The type is the class's constant, bubbles false and cancelable true. A
// thrown value with a "stackTrace" property (the `in` test) leaves that
// Array to be copied at the first read; any other value gets a null stack
// trace. A thrown null or undefined also gets a null stack trace, where the
// `in` test would raise 1009 or 1010 and leave an event half made.
Atom Methods::HTMLUncaughtScriptExceptionEvent_ctor(MethodEnv* env, ScriptObject* self, Atom exceptionValue) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The type is read from the class at run time, so it arrives as an atom and goes to
  // constructSuper directly; constructEvent takes a String.
  ScriptObject* cls = builtin::definitionByName(env, mn::HTMLUncaughtScriptExceptionEvent);
  const Atom type = getNamed(env, mn::HTMLUncaughtScriptExceptionEvent_static_UNCAUGHT_SCRIPT_EXCEPTION, cls);
  constructSuper(env, {self->asAtom(), type, kFalseAtom, kTrueAtom});
  storeSlot(self, slot::HTMLUncaughtScriptExceptionEvent_exceptionValue, exceptionValue);
  Toplevel* top = env->toplevel();
  // The null test has to stand first: && then skips the `in` test for a thrown null or undefined.
  const bool hasTrace =
      !atomIsNullOrUndefined(exceptionValue) &&
      top->inOperator(builtin::blockNameText(env, mn::stackTrace), exceptionValue) == kTrueAtom;
  if (!hasTrace) {
    // Written through the property, whose setter also clears the pending Array, so that a later
    // read finds nothing to copy and returns null.
    aotSetPropertyAtom(env, mn::HTMLUncaughtScriptExceptionEvent_get_stackTrace, self, kNullObjectAtom);
    return kAtomUndefined;
  }
  // A stackTrace that is null or undefined becomes null here and the getter then has nothing to
  // copy; a value that is no Array raises a TypeError from the coercion.
  const Atom trace = top->coerceAtom(aotGetPropertyAtomOnAtom(env, mn::stackTrace, exceptionValue),
                                     top->arrayClass()->instanceVTable()->traits);
  // Just the reference is kept, so changes made to the thrown value's Array before the first read
  // do appear in the copy, and later ones do not.
  storeSlot(self, slot::HTMLUncaughtScriptExceptionEvent_m_stackTraceToCopy, trace);
  // Written to the slot directly: the property's setter would clear the pending Array stored on
  // the line above.
  storeSlot(self, slot::HTMLUncaughtScriptExceptionEvent_m_stackTrace, kNullObjectAtom);
  return kAtomUndefined;
}

// The first read copies the kept Array's values (for each in, pushed with
// AS3 push onto the new Array, read again for each value); later reads
// return that same copy.
ArrayObject* Methods::HTMLUncaughtScriptExceptionEvent_get_stackTrace(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom kept = slotAtom(self, slot::HTMLUncaughtScriptExceptionEvent_m_stackTraceToCopy);
  if (!atomIsNullOrUndefined(kept)) {
    // Cleared before the copying starts, so the copy is made at most once per pending Array. If a
    // push throws, later reads return what had been copied by then.
    storeSlot(self, slot::HTMLUncaughtScriptExceptionEvent_m_stackTraceToCopy, kNullObjectAtom);
    storeSlot(self, slot::HTMLUncaughtScriptExceptionEvent_m_stackTrace,
              env->toplevel()->arrayClass()->newArray(0)->asAtom());
    auto* source = static_cast<ScriptObject*>(atomPtr(kept));
    constexpr AotTypeSignature kPushSig = builtin::kSignature<AotTypeCode::kAny, AotTypeCode::kAny>;
    // Enumeration starts from 0 and ends when the index is no longer positive: ["a", "b"] gives 1,
    // 2, then 0. Values are appended in that order, so positions in the copy come from the pushes
    // and not from the source's indexes.
    for (int32_t i = source->nextNameIndex(0); i > 0; i = source->nextNameIndex(i)) {
      const Atom value = source->nextValue(i);
      const Atom copy = slotAtom(self, slot::HTMLUncaughtScriptExceptionEvent_m_stackTrace);
      aotCallPropertyVoidOnAtom(env, mn::as3Push, copy, kPushSig, aotValues<kPushSig>(copy, value).data());
    }
  }
  // Null when the thrown value had no trace or when null was assigned; otherwise the copy or the
  // assigned Array itself.
  const Atom trace = slotAtom(self, slot::HTMLUncaughtScriptExceptionEvent_m_stackTrace);
  return atomIsNullOrUndefined(trace) ? nullptr : static_cast<ArrayObject*>(atomPtr(trace));
}

// A copy still pending is abandoned.
void Methods::HTMLUncaughtScriptExceptionEvent_set_stackTrace(MethodEnv* env, ScriptObject* self,
                                                              ArrayObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::HTMLUncaughtScriptExceptionEvent_m_stackTrace, objectAtom(value));
  // Without this the next read would still see a pending Array and replace the value just assigned
  // with a copy of it.
  storeSlot(self, slot::HTMLUncaughtScriptExceptionEvent_m_stackTraceToCopy, kNullObjectAtom);
}

// From the thrown value alone: the stack trace is derived again.
ScriptObject* Methods::HTMLUncaughtScriptExceptionEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The class is looked up to serve as the receiver of the construct call. The constructor takes
  // the thrown value and nothing else and sets type and flags itself, so a stackTrace assigned
  // through the setter is not carried over to the copy.
  const Atom owner = builtin::findDefinition(env, mn::HTMLUncaughtScriptExceptionEvent);
  constexpr AotTypeSignature kSig = builtin::kSignature<AotTypeCode::kObject, AotTypeCode::kAny>;
  return aotConstructProperty(
      env, mn::HTMLUncaughtScriptExceptionEvent, kSig,
      aotValues<kSig>(owner, slotAtom(self, slot::HTMLUncaughtScriptExceptionEvent_exceptionValue)).data());
}

// ---- FileListEvent, StorageVolumeChangeEvent ----

Atom Methods::FileListEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                 AotBool cancelable, ArrayObject* files) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // Keeps the caller's Array, not a copy of it, and accepts null.
  storeSlot(self, slot::FileListEvent_files, objectAtom(files));
  return kAtomUndefined;
}

// A FileListEvent sharing the files, so a re-dispatched list keeps them
// (Event's clone would hand the listeners a plain Event without files).
ScriptObject* Methods::FileListEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(env, self, mn::FileListEvent, {slot::FileListEvent_files});
}

Atom Methods::StorageVolumeChangeEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                            AotBool cancelable, ScriptObject* rootDirectory,
                                            ScriptObject* storageVolume) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // The two objects are stored independently: nothing here tests that the directory belongs to the
  // volume, and either may be null.
  storeSlot(self, slot::StorageVolumeChangeEvent__rootDirectory, objectAtom(rootDirectory));
  storeSlot(self, slot::StorageVolumeChangeEvent__volume, objectAtom(storageVolume));
  return kAtomUndefined;
}

// Reads the slots, with the directory before the volume as in the constructor; both are declared
// as ScriptObject, so the compiler would not notice an exchange.
ScriptObject* Methods::StorageVolumeChangeEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(
      env, self, mn::StorageVolumeChangeEvent,
      {slot::StorageVolumeChangeEvent__rootDirectory, slot::StorageVolumeChangeEvent__volume});
}

String* Methods::StorageVolumeChangeEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Uses the property name storageVolume, although the slot behind the value is called `_volume`.
  return formatted(env, self,
                   {str::StorageVolumeChangeEvent, str::type, str::bubbles, str::cancelable,
                    str::rootDirectory, str::storageVolume});
}

}  // namespace velmora::abc::player
