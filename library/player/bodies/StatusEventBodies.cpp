// The compiled members of the status, net-status, timer, sync and
// net-filter events and of the progress, sample-data and shader events.
// Constructors store their own values directly and share the objects they
// are given; the clones read the slots, except SampleDataEvent's and
// ShaderEvent's, which read the getters. NetFilterEvent prints under the
// name NetTransformEvent.
#include "library/player/bodies/EventBodyParts.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/ProgressEvents.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora::abc::player {

using builtin::storeSlot;

// ---- StatusEvent, NetStatusEvent, TimerEvent, SyncEvent, NetFilterEvent ----

Atom Methods::StatusEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                               AotBool cancelable, String* code, String* level) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The Event part is set up first from type, bubbles and cancelable. If that throws, the code and
  // level slots have not been written yet.
  constructEvent(env, self, type, bubbles, cancelable);
  // Neither string is compared with a set of known values here, so an unexpected code or level is
  // stored as it comes.
  storeSlot(self, slot::StatusEvent_m_code, stringAtom(code));
  storeSlot(self, slot::StatusEvent_m_level, stringAtom(level));
  return kAtomUndefined;
}

// The slots are listed in the order in which the constructor takes its values after cancelable:
// code, then level. Both are strings, so exchanging them would raise no type error and would only
// show as a copy with the two swapped. A further constructor argument needs its slot at the
// matching place in this list.
ScriptObject* Methods::StatusEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(env, self, mn::StatusEvent, {slot::StatusEvent_m_code, slot::StatusEvent_m_level});
}

// The first string is the name to print, the others are property names in printing order. No
// values are passed, so they have to be looked up on self by these names. eventPhase is printed
// although the constructor takes no such argument.
String* Methods::StatusEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(
      env, self,
      {str::StatusEvent, str::type, str::bubbles, str::cancelable, str::eventPhase, str::code, str::level});
}

Atom Methods::NetStatusEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                  AotBool cancelable, Atom info) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // info is already an atom, so it needs no conversion and gets no type test: undefined, null or a
  // primitive value is stored just like an object.
  storeSlot(self, slot::NetStatusEvent_m_info, info);
  return kAtomUndefined;
}

// The copy is shallow: when info is an object, the original and its clone refer to the same one,
// and a change made through either is visible in both.
ScriptObject* Methods::NetStatusEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(env, self, mn::NetStatusEvent, {slot::NetStatusEvent_m_info});
}

String* Methods::NetStatusEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(
      env, self, {str::NetStatusEvent, str::type, str::bubbles, str::cancelable, str::eventPhase, str::info});
}

Atom Methods::TimerEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                              AotBool cancelable) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The event adds no state of its own, so there is nothing to store after the Event part.
  constructEvent(env, self, type, bubbles, cancelable);
  return kAtomUndefined;
}

ScriptObject* Methods::TimerEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The empty list is deliberate: with no slots beyond those of Event, type, bubbles and
  // cancelable are all the constructor needs.
  return cloneWithSlots(env, self, mn::TimerEvent, {});
}

String* Methods::TimerEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self, {str::TimerEvent, str::type, str::bubbles, str::cancelable, str::eventPhase});
}

Atom Methods::SyncEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                             AotBool cancelable, ArrayObject* changeList) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // The slot holds the caller's array itself, not a snapshot. Entries pushed or removed after
  // construction therefore show up in the event.
  storeSlot(self, slot::SyncEvent_m_changeList, objectAtom(changeList));
  return kAtomUndefined;
}

ScriptObject* Methods::SyncEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(env, self, mn::SyncEvent, {slot::SyncEvent_m_changeList});
}

String* Methods::SyncEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(
      env, self,
      {str::SyncEvent, str::type, str::bubbles, str::cancelable, str::eventPhase, str::changeList});
}

Atom Methods::NetFilterEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                  AotBool cancelable, ScriptObject* header, ScriptObject* data) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // header and data are stored as references and independently of each other; nothing here
  // requires both to be given or checks that they belong together.
  storeSlot(self, slot::NetFilterEvent_header, objectAtom(header));
  storeSlot(self, slot::NetFilterEvent_data, objectAtom(data));
  return kAtomUndefined;
}

// The class is looked up as NetFilterEvent, unlike the name that toString prints. The printed
// label must not be used to find the class.
ScriptObject* Methods::NetFilterEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(env, self, mn::NetFilterEvent,
                        {slot::NetFilterEvent_header, slot::NetFilterEvent_data});
}

String* Methods::NetFilterEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::NetTransformEvent, str::type, str::bubbles, str::cancelable, str::eventPhase,
                    str::header, str::data});
}

// ---- ProgressEvent, OutputProgressEvent, SampleDataEvent, ShaderEvent ----

Atom Methods::ProgressEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                 AotBool cancelable, double bytesLoaded, double bytesTotal) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // Byte counts travel as doubles, so a count beyond 32 bits stays exact: 5000000000 is stored as
  // that number. There is no range check and no comparison of the two, so loaded may exceed total,
  // and a negative value or NaN is kept too.
  storeSlot(self, slot::ProgressEvent_m_bytesLoaded, env->core()->doubleToAtom(bytesLoaded));
  storeSlot(self, slot::ProgressEvent_m_bytesTotal, env->core()->doubleToAtom(bytesTotal));
  return kAtomUndefined;
}

// Loaded comes before total, as in the constructor. Both are numbers, so a swapped list would go
// unnoticed by the types: 512 of 2048 would be copied as 2048 of 512.
ScriptObject* Methods::ProgressEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(env, self, mn::ProgressEvent,
                        {slot::ProgressEvent_m_bytesLoaded, slot::ProgressEvent_m_bytesTotal});
}

String* Methods::ProgressEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::ProgressEvent, str::type, str::bubbles, str::cancelable, str::eventPhase,
                    str::bytesLoaded, str::bytesTotal});
}

Atom Methods::OutputProgressEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                       AotBool cancelable, double bytesPending, double bytesTotal) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // These are this class's own slots, separate from those of ProgressEvent, even for bytesTotal.
  // Code that reads one class's slots cannot be reused for the other.
  storeSlot(self, slot::OutputProgressEvent_m_bytesPending, env->core()->doubleToAtom(bytesPending));
  storeSlot(self, slot::OutputProgressEvent_m_bytesTotal, env->core()->doubleToAtom(bytesTotal));
  return kAtomUndefined;
}

ScriptObject* Methods::OutputProgressEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(env, self, mn::OutputProgressEvent,
                        {slot::OutputProgressEvent_m_bytesPending, slot::OutputProgressEvent_m_bytesTotal});
}

// The pending count takes the place that bytesLoaded has in ProgressEvent's text; both print
// bytesTotal last.
String* Methods::OutputProgressEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::OutputProgressEvent, str::type, str::bubbles, str::cancelable, str::eventPhase,
                    str::bytesPending, str::bytesTotal});
}

Atom Methods::SampleDataEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                   AotBool cancelable, double position, ScriptObject* data) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // position needs the core to become a number atom, while data is only wrapped as an object
  // reference. The samples are not copied, so later writes to data are seen through the event.
  storeSlot(self, slot::SampleDataEvent_m_position, env->core()->doubleToAtom(position));
  storeSlot(self, slot::SampleDataEvent_m_data, objectAtom(data));
  return kAtomUndefined;
}

// Going through the getters means that the copy receives what position and data report, which can
// differ from the stored slots if a subclass overrides a getter. The names keep the constructor's
// order.
ScriptObject* Methods::SampleDataEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithGetters(env, self, mn::SampleDataEvent,
                          {mn::SampleDataEvent_get_position, mn::SampleDataEvent_get_data});
}

String* Methods::SampleDataEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::SampleDataEvent, str::type, str::bubbles, str::cancelable, str::eventPhase,
                    str::position, str::data});
}

Atom Methods::ShaderEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                               AotBool cancelable, ScriptObject* bitmapData, ScriptObject* byteArray,
                               ScriptObject* vector) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // The three objects are stored independently: any of them may be null, and nothing here enforces
  // that just one is given.
  storeSlot(self, slot::ShaderEvent_m_bitmapData, objectAtom(bitmapData));
  storeSlot(self, slot::ShaderEvent_m_byteArray, objectAtom(byteArray));
  storeSlot(self, slot::ShaderEvent_m_vector, objectAtom(vector));
  return kAtomUndefined;
}

// As the constructor takes three object references in a row, the getter order bitmapData,
// byteArray, vector decides which value lands in which slot of the copy.
ScriptObject* Methods::ShaderEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithGetters(
      env, self, mn::ShaderEvent,
      {mn::ShaderEvent_get_bitmapData, mn::ShaderEvent_get_byteArray, mn::ShaderEvent_get_vector});
}

String* Methods::ShaderEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::ShaderEvent, str::type, str::bubbles, str::cancelable, str::eventPhase,
                    str::bitmapData, str::byteArray, str::vector});
}

}  // namespace velmora::abc::player
