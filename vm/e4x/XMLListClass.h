// XMLListClass: the class object of the E4X class XMLList. Its instances
// are XMLListObjects; calling and constructing it convert any value to a
// list (ToXMLList, which parses text); it also serves the `+` operator of
// two XML or XMLList values, which the core's atom operators call.
//
// Invariant: XMLList is final, so the instance vtable of this class object
// is the only one its lists ever have.
#pragma once

#include "vm/core/objects/ClassClosure.h"

namespace velmora {

class XMLListClass : public ClassClosure {
 public:
  // The class object over its class vtable; the creator of the builtin
  // classes gives it its prototype.
  explicit XMLListClass(VTable* cvtable);

  // A new, empty list with no target.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // Calling converts (a list comes back as itself); constructing makes a
  // new list (sharing a given list's items). No argument, null and
  // undefined give an empty list.
  Atom call(int32_t argc, Atom* argv) override;
  Atom construct(int32_t argc, Atom* argv) override;

  // ToXMLList: TypeError 1009 for null, 1010 for undefined; a list itself;
  // an XML value in a new list targeting its parent under its name; any
  // other value's text parsed (without the "<>" and "</>" marks around it)
  // into a list of its top-level nodes, each declaring the default XML
  // namespace (TypeError 1082 when none is set).
  Atom toXMLList(Atom value);

  // left + right for XML or XMLList operands: a new list of this class with
  // no target, holding left's items (or left itself), then right's.
  Atom concat(Atom left, Atom right);

  // The `+` of two XML or XMLList objects: concat on the XMLList class of
  // left's top level (VerifyError 1107 when its builtin block has no
  // XMLList class).
  static Atom concatOperands(ScriptObject* left, ScriptObject* right);
};

}  // namespace velmora
