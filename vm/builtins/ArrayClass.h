// ArrayClass: the class object of `Array`. Calling `Array(...)` constructs
// exactly as `new Array(...)`; instances are ArrayObjects, and newArray is
// how native code makes result arrays (no constructor runs).
//
// The class also carries the static natives behind Array's prototype
// methods (pop, reverse, concat, shift, slice, unshift, splice, sort,
// sortOn, indexOf, lastIndexOf and the iteration natives). They take any
// receiver: simple dense Arrays go through the dense list directly, every
// other object through its public "length" and its indexed operations, and
// a receiver that is no object gets a neutral result. The Vector natives of
// the same names run these bodies on their vectors.
//
// Invariant: the class registers itself as its top level's Array class when
// it is made, so Toplevel::arrayClass() finds it from then on; its
// prototype is an empty ArrayObject whose delegate is Object's prototype.
#pragma once

#include <cstdint>

#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ClassClosure.h"

namespace velmora {

class String;

class ArrayClass : public ClassClosure {
 public:
  explicit ArrayClass(VTable* cvtable);

  // Array(...) constructs.
  Atom call(int32_t argc, Atom* argv) override;
  // An empty ArrayObject without reserved room.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // A new empty array of this class with room for capacity elements.
  ArrayObject* newArray(uint32_t capacity = 0);
  // ArrayObject::createWithMembers for this class's instances.
  ArrayObject* newArrayWithMembers(const Atom* elements, uint32_t elementCount, const Atom* members,
                                   uint32_t count, AtomHashtableRunMemo* memo,
                                   const ArrayObject::PendingTexts* texts = nullptr);

  // ToUint32 of the object's public "length" (the caller's API version).
  static uint32_t objectLength(Toplevel* toplevel, ScriptObject* object);
  // The object's public property of an interned name, read as getproperty.
  static Atom publicProperty(Toplevel* toplevel, ScriptObject* object, String* name);
  // The receiver as an Array instance (any subclass), else null.
  ArrayObject* asArray(Atom receiver);

  // ---- the Array$ natives: the receiver is any value ----
  Atom pop(Atom receiver);
  Atom reverse(Atom receiver);
  ArrayObject* concat(Atom receiver, ArrayObject* args);
  Atom shift(Atom receiver);
  // Null for a receiver that is no object.
  ArrayObject* slice(Atom receiver, double start, double end);
  uint32_t unshift(Atom receiver, ArrayObject* args);
  // args: start, deleteCount, the items to insert. Null for no arguments.
  ArrayObject* splice(Atom receiver, ArrayObject* args);
  // The receiver, the index array, the number 0 (a failed uniqueness test)
  // or undefined (ArraySorter.cpp).
  Atom sort(Atom receiver, ArrayObject* args);
  Atom sortOn(Atom receiver, Atom names, Atom options);
  int32_t indexOf(Atom receiver, Atom search, int32_t from);
  int32_t lastIndexOf(Atom receiver, Atom search, int32_t from);
  // The callback is called with (element, index, receiver) and `this`
  // thisObject; only the Boolean true counts as true.
  AotBool every(Atom receiver, ScriptObject* callback, Atom thisObject);
  ArrayObject* filter(Atom receiver, ScriptObject* callback, Atom thisObject);
  void forEach(Atom receiver, ScriptObject* callback, Atom thisObject);
  ArrayObject* map(Atom receiver, ScriptObject* callback, Atom thisObject);
  AotBool some(Atom receiver, ScriptObject* callback, Atom thisObject);

 private:
  // Sets the public "length" through the top level (the Array setter for
  // arrays); n may pass 2^32 - 1 for an object that is no Array.
  void setObjectLength(ScriptObject* object, double n);
  // The object receiver of pop and shift with its length; null for a value
  // that is no object, and for an empty object, whose length is then
  // written as 0.
  ScriptObject* nonEmptyObject(Atom receiver, uint32_t& len);
  // Runs the callback over the receiver's elements 0 to length - 1 (the
  // length read once), handing each element and result to step, which
  // returns false to stop. False when the loop did not run to its end.
  template <class Step>
  bool iterate(ScriptObject* object, ScriptObject* callback, Atom thisObject, bool allowClosureThis,
               Step step);
};

}  // namespace velmora
