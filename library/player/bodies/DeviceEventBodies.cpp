// The compiled members of the activity, full-screen, sensor, orientation
// and native-window events. Their own values are slots stored directly by
// the constructors; the sensor events' values are public variables. The
// sensor, orientation and window texts list no eventPhase.
#include "library/player/bodies/EventBodyParts.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/DeviceEvents.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/NativeWindowEvents.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {

using builtin::storeSlot;

// ---- ActivityEvent, FullScreenEvent ----

Atom Methods::ActivityEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                 AotBool cancelable, AotBool activating) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The base part takes the three values common to the events here; activating is not among them,
  // so it needs the store that follows.
  constructEvent(env, self, type, bubbles, cancelable);
  storeSlot(self, slot::ActivityEvent_m_activating, flagAtom(activating));
  // The constructor fills the object it was given through self, so it has no value of its own to
  // answer.
  return kAtomUndefined;
}

ScriptObject* Methods::ActivityEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithGetters(env, self, mn::ActivityEvent, {mn::ActivityEvent_get_activating});
}

// The class name comes first in the list and the property names after it. They are names, not
// values: the values belong to self, which is passed along with them.
String* Methods::ActivityEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(
      env, self,
      {str::ActivityEvent, str::type, str::bubbles, str::cancelable, str::eventPhase, str::activating});
}

// ActivityEvent's constructor gets the three basics only: activating
// starts false, and a clone does not carry it.
Atom Methods::FullScreenEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                   AotBool cancelable, AotBool fullScreen) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The order is the same in the constructors of this group: the shared event part first, then the
  // class's own slots.
  constructEvent(env, self, type, bubbles, cancelable);
  storeSlot(self, slot::FullScreenEvent_m_fullScreen, flagAtom(fullScreen));
  return kAtomUndefined;
}

// The extra constructor argument is named by its public getter, where the sensor, orientation and
// window events name slots. The copy matches as long as the getter answers what the constructor
// stored.
ScriptObject* Methods::FullScreenEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithGetters(env, self, mn::FullScreenEvent, {mn::FullScreenEvent_get_fullScreen});
}

// Unlike the sensor texts this one names eventPhase, placed between the three basics and the
// event's own flag.
String* Methods::FullScreenEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(
      env, self,
      {str::FullScreenEvent, str::type, str::bubbles, str::cancelable, str::eventPhase, str::fullScreen});
}

// ---- AccelerometerEvent, GeolocationEvent ----

// The time stamp is the first value, before the three accelerations.
Atom Methods::AccelerometerEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                      AotBool cancelable, double timestamp, double accelerationX,
                                      double accelerationY, double accelerationZ) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The core is fetched once because each of the four Numbers below has to be turned into an atom
  // before a slot can hold it.
  AvmCore* core = env->core();
  constructEvent(env, self, type, bubbles, cancelable);
  // This stamp stays a Number, so a fraction such as 1500.75 survives; GeolocationEvent turns its
  // own stamp into an int.
  storeSlot(self, slot::AccelerometerEvent_timestamp, core->doubleToAtom(timestamp));
  storeSlot(self, slot::AccelerometerEvent_accelerationX, core->doubleToAtom(accelerationX));
  storeSlot(self, slot::AccelerometerEvent_accelerationY, core->doubleToAtom(accelerationY));
  storeSlot(self, slot::AccelerometerEvent_accelerationZ, core->doubleToAtom(accelerationZ));
  return kAtomUndefined;
}

// The slots are listed in the order of the constructor's parameters after cancelable, the time
// stamp leading. Slot ids are plain integers and all four values are Numbers, so a swapped pair
// would still compile and would put, say, the x acceleration where the time stamp belongs. A new
// constructor parameter needs its slot at the same place in this list.
ScriptObject* Methods::AccelerometerEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(env, self, mn::AccelerometerEvent,
                        {slot::AccelerometerEvent_timestamp, slot::AccelerometerEvent_accelerationX,
                         slot::AccelerometerEvent_accelerationY, slot::AccelerometerEvent_accelerationZ});
}

// The names must match the public variables the constructor fills, since the text is built from
// names and not from slot ids.
String* Methods::AccelerometerEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::AccelerometerEvent, str::type, str::bubbles, str::cancelable, str::timestamp,
                    str::accelerationX, str::accelerationY, str::accelerationZ});
}

// The time stamp arrives as a Number and is kept as an int: ToInt32,
// truncation toward zero modulo 2^32, NaN and the infinities 0.
Atom Methods::GeolocationEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                    AotBool cancelable, double latitude, double longitude, double altitude,
                                    double hAccuracy, double vAccuracy, double speed, double heading,
                                    double timestamp) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  constructEvent(env, self, type, bubbles, cancelable);
  // The seven measurements are stored as they arrive: there is no range check on latitude,
  // longitude or heading, and a NaN stays a NaN. Only the time stamp at the end is converted.
  storeSlot(self, slot::GeolocationEvent_latitude, core->doubleToAtom(latitude));
  storeSlot(self, slot::GeolocationEvent_longitude, core->doubleToAtom(longitude));
  storeSlot(self, slot::GeolocationEvent_altitude, core->doubleToAtom(altitude));
  // The parameter names are shortened, but the slots carry the full names, which are also the ones
  // the text lists.
  storeSlot(self, slot::GeolocationEvent_horizontalAccuracy, core->doubleToAtom(hAccuracy));
  storeSlot(self, slot::GeolocationEvent_verticalAccuracy, core->doubleToAtom(vAccuracy));
  storeSlot(self, slot::GeolocationEvent_speed, core->doubleToAtom(speed));
  storeSlot(self, slot::GeolocationEvent_heading, core->doubleToAtom(heading));
  // Values outside the int range wrap: 3000000000 is stored as 3000000000 - 4294967296 =
  // -1294967296, while 1500.75 becomes 1500.
  storeSlot(self, slot::GeolocationEvent_timestamp, core->intToAtom(doubleToInt32(timestamp)));
  return kAtomUndefined;
}

// Eight slots in the constructor's parameter order, the time stamp last here and not first as in
// AccelerometerEvent. The stamp read from the slot is already an int, so converting it again in
// the new object's constructor changes nothing: -1294967296 stays -1294967296.
ScriptObject* Methods::GeolocationEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(
      env, self, mn::GeolocationEvent,
      {slot::GeolocationEvent_latitude, slot::GeolocationEvent_longitude, slot::GeolocationEvent_altitude,
       slot::GeolocationEvent_horizontalAccuracy, slot::GeolocationEvent_verticalAccuracy,
       slot::GeolocationEvent_speed, slot::GeolocationEvent_heading, slot::GeolocationEvent_timestamp});
}

// The time stamp named here is the stored int, so the text can differ from the Number given to the
// constructor, as when 1500.75 shows as 1500.
String* Methods::GeolocationEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::GeolocationEvent, str::type, str::bubbles, str::cancelable, str::latitude,
                    str::longitude, str::altitude, str::horizontalAccuracy, str::verticalAccuracy, str::speed,
                    str::heading, str::timestamp});
}

// ---- StageOrientationEvent ----

// No parameters for the bounds: the slots get what the bounds getters
// answer, null.
Atom Methods::StageOrientationEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                         AotBool cancelable, String* beforeOrientation,
                                         String* afterOrientation) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // The orientations are stored as given; no check is made here that they name a known
  // orientation.
  storeSlot(self, slot::StageOrientationEvent_m_beforeOrientation, stringAtom(beforeOrientation));
  storeSlot(self, slot::StageOrientationEvent_m_afterOrientation, stringAtom(afterOrientation));
  // The getter is asked on the object while it is still under construction, after the event part
  // and both orientations are in place. Code added to that getter would therefore run before the
  // constructor has finished.
  storeSlot(self, slot::StageOrientationEvent_m_beforeBounds,
            getNamed(env, mn::StageOrientationEvent_get_beforeBounds, self));
  storeSlot(self, slot::StageOrientationEvent_m_afterBounds,
            getNamed(env, mn::StageOrientationEvent_get_afterBounds, self));
  return kAtomUndefined;
}

// Just the two orientations are handed on, because the constructor has no parameters for the
// bounds. The new object's constructor fills its bounds slots itself, in the same way as the
// source's did.
ScriptObject* Methods::StageOrientationEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(
      env, self, mn::StageOrientationEvent,
      {slot::StageOrientationEvent_m_beforeOrientation, slot::StageOrientationEvent_m_afterOrientation});
}

// The bounds are left out of the text as well; it ends with the two orientations.
String* Methods::StageOrientationEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::StageOrientationEvent, str::type, str::bubbles, str::cancelable,
                    str::beforeOrientation, str::afterOrientation});
}

// ---- the native-window events ----

Atom Methods::NativeWindowBoundsEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                           AotBool cancelable, ScriptObject* beforeBounds,
                                           ScriptObject* afterBounds) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // Here the bounds do come from the caller, unlike StageOrientationEvent's. Neither is tested for
  // null in this constructor; both go through objectAtom to become slot values.
  storeSlot(self, slot::NativeWindowBoundsEvent_m_beforeBounds, objectAtom(beforeBounds));
  storeSlot(self, slot::NativeWindowBoundsEvent_m_afterBounds, objectAtom(afterBounds));
  return kAtomUndefined;
}

// Before comes ahead of after, as in the constructor. Both are objects of the same kind of
// parameter, so exchanging the two slots would raise no error and would make the copy report the
// change backwards.
ScriptObject* Methods::NativeWindowBoundsEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(
      env, self, mn::NativeWindowBoundsEvent,
      {slot::NativeWindowBoundsEvent_m_beforeBounds, slot::NativeWindowBoundsEvent_m_afterBounds});
}

// The text names both bounds, which StageOrientationEvent's does not.
String* Methods::NativeWindowBoundsEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::NativeWindowBoundsEvent, str::type, str::bubbles, str::cancelable, str::beforeBounds,
                    str::afterBounds});
}

Atom Methods::NativeWindowDisplayStateEvent_ctor(MethodEnv* env, ScriptObject* self, String* type,
                                                 AotBool bubbles, AotBool cancelable,
                                                 String* beforeDisplayState, String* afterDisplayState) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructEvent(env, self, type, bubbles, cancelable);
  // The states are kept as strings exactly as passed, with no comparison against a list of valid
  // states and no check that the two differ.
  storeSlot(self, slot::NativeWindowDisplayStateEvent_m_beforeDisplayState, stringAtom(beforeDisplayState));
  storeSlot(self, slot::NativeWindowDisplayStateEvent_m_afterDisplayState, stringAtom(afterDisplayState));
  return kAtomUndefined;
}

// The slot pair follows the constructor's order, the old state and then the new one; the two are
// both strings, so the order is all that tells them apart.
ScriptObject* Methods::NativeWindowDisplayStateEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return cloneWithSlots(env, self, mn::NativeWindowDisplayStateEvent,
                        {slot::NativeWindowDisplayStateEvent_m_beforeDisplayState,
                         slot::NativeWindowDisplayStateEvent_m_afterDisplayState});
}

// The names listed are the public ones, without the m_ prefix of the slots that hold the states.
String* Methods::NativeWindowDisplayStateEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::NativeWindowDisplayStateEvent, str::type, str::bubbles, str::cancelable,
                    str::beforeDisplayState, str::afterDisplayState});
}

}  // namespace velmora::abc::player
