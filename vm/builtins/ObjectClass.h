// ObjectClass: the class object of `Object`, the static natives that the
// compiled Object.prototype methods hand their receiver and arguments to,
// and createPlainInstance, by which native code makes a bare instance of a
// class (its prototype as delegate, no constructor run).
//
// Invariant: calling or constructing Object with a value that is neither
// null nor undefined returns that very value (no wrapping, no copy).
#pragma once

#include <cstdint>

#include "vm/core/objects/ClassClosure.h"

namespace velmora {

// A plain instance of the class's instance vtable whose delegate is the
// class's prototype.
ScriptObject* createPlainInstance(ClassClosure* classObject);

class ObjectClass final : public ClassClosure {
 public:
  // Its prototype is a plain Object instance without delegate.
  explicit ObjectClass(VTable* cvtable);

  Atom call(int32_t argc, Atom* argv) override;
  Atom construct(int32_t argc, Atom* argv) override;

  // The natives (o is the value the prototype method was called on; a
  // null name is the string "null").
  static bool hasOwnProperty(AvmCore* core, Toplevel* toplevel, Atom o, String* name);
  static bool propertyIsEnumerable(AvmCore* core, Atom o, String* name);
  // ReferenceError #1056 for a value that is not an object.
  static void setPropertyIsEnumerable(AvmCore* core, Toplevel* toplevel, Atom o, String* name,
                                      bool enumerable);
  static bool isPrototypeOf(AvmCore* core, Toplevel* toplevel, Atom o, Atom value);
  // TypeError #1009 / #1010 for null / undefined.
  static String* toString(AvmCore* core, Toplevel* toplevel, Atom o);
  using ClassClosure::toString;
};

}  // namespace velmora
