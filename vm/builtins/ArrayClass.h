// ArrayClass: the class object of `Array`. Calling `Array(...)` constructs
// exactly as `new Array(...)`; instances are ArrayObjects, and newArray is
// how native code makes result arrays (no constructor runs).
//
// Invariant: the class registers itself as its top level's Array class when
// it is made, so Toplevel::arrayClass() finds it from then on; its
// prototype is an empty ArrayObject whose delegate is Object's prototype.
#pragma once

#include <cstdint>

#include "vm/core/ClassClosure.h"

namespace velmora {

class ArrayObject;

class ArrayClass : public ClassClosure {
 public:
  explicit ArrayClass(VTable* cvtable);

  // Array(...) constructs.
  Atom call(int32_t argc, Atom* argv) override;
  // An empty ArrayObject without reserved room.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // A new empty array of this class with room for capacity elements.
  ArrayObject* newArray(uint32_t capacity = 0);
};

}  // namespace velmora
