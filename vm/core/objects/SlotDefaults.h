// Slot defaults: stores the declared values of a type's slots (`var x:int =
// 7`, `const NAME:String = "n"`) into a newly created object of that type:
// an instance, a class object, a global object or an activation. Nothing in
// this system runs byte code, so the stores are made natively, once, when the
// object is created and before any of its initializers runs.
//
// The values are read from the block's own trait records (value index and
// kind, decoded through the type's pool) and the places from the type's
// bindings, so no second table repeats what the block already says.
// ClassClosure::construct applies them to every new instance and the
// method environment to every new activation; a type found to declare no
// value to store is marked (Traits::kNoSlotDefaults) and not walked again,
// and one that declares some keeps the stores of its first walk (place,
// storage form, value) on the type, so its later objects repeat them
// without decoding the list again.
//
// Invariant: only values that differ from what a zeroed slot already means
// are stored (false, 0, +0 and -0, a null String, Namespace or class-typed
// reference); an untyped or Object slot always gets its atom, undefined and
// null included, since the zeroed word is neither. Every reference is stored
// through the counted barriers, so the object's counts and the incremental
// marker stay right.
#pragma once

namespace velmora {

class Traits;

// Stores the defaults of traits and of every base, root first. traits is
// resolved; object is the first byte of a collected allocation laid out by
// traits (totalSize bytes), normally still zeroed.
void applySlotDefaults(Traits* traits, void* object);

}  // namespace velmora
