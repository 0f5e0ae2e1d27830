// The class creators of the native class tables: nativeClassCreator<T> makes
// the class object of a class whose native class-object type is T, in the
// one sequence every creator follows: allocate T with room for the class
// side's slots (traits total size beyond T), construct it on the class-side
// vtable, register it with its top level where the class is one of the top
// level's core classes, then give it its prototype (a plain Object, none,
// the Function class's empty function, or whatever T's constructor made).
// NativeClassRole<T> says which, per type, in one table of specializations.
//
// Invariant: a creator never links the prototype to the base class's
// prototype (class creation does that afterwards), and never runs script.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

class VTable;

enum class NativePrototype : uint8_t {
  kPlain,          // a new Object instance whose delegate is Object.prototype
  kNone,           // stays null (Math)
  kByConstructor,  // T's constructor made it
  kEmptyFunction,  // the Function class's empty function (MethodClosure)
};

// The role of a native class-object type: which core class it registers as
// (kCoreClassCount: none) and how it gets its prototype.
template <class T>
struct NativeClassRole {
  static constexpr CoreClassKind kRegisters = kCoreClassCount;
  static constexpr NativePrototype kPrototype = NativePrototype::kPlain;
};

// The out-of-line steps shared by every creator.
void finishNativeClass(ClassClosure* made, CoreClassKind registers, NativePrototype prototype);

template <class T>
ClassClosure* nativeClassCreator(VTable* cvtable) {
  T* made = ScriptObject::createSized<T>(cvtable, cvtable);
  finishNativeClass(made, NativeClassRole<T>::kRegisters, NativeClassRole<T>::kPrototype);
  return made;
}

}  // namespace velmora
