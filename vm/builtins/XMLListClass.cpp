// The XMLList class object: instance creation and the `+` of XML values.
#include "vm/builtins/XMLListClass.h"

#include "vm/builtins/XMLListObject.h"
#include "vm/core/Toplevel.h"

namespace velmora {

XMLListClass::XMLListClass(VTable* cvtable) : ClassClosure(cvtable) {}

ScriptObject* XMLListClass::createInstance(VTable*, ScriptObject*) {
  return XMLListObject::create(this, kNullObjectAtom, nullptr);
}

Atom XMLListClass::concat(Atom left, Atom right) {
  XMLListObject* list = XMLListObject::create(this, kNullObjectAtom, nullptr);
  // Left goes first, for item order and because each appended list overwrites the target: with two
  // lists, the result keeps the right one's. A value that is neither XML nor XMLList adds nothing.
  list->append(left);
  list->append(right);
  return list->asAtom();
}

// Left must not be null: the toplevel, and through it the class that creates the result, is taken
// from it.
Atom XMLListClass::concatOperands(ScriptObject* left, ScriptObject* right) {
  Toplevel* toplevel = left->toplevel();
  auto* type = dynamic_cast<XMLListClass*>(toplevel->xmlListClass());
  if (!type) toplevel->throwVerifyError(kCorruptByteCode);
  return type->concat(left->asAtom(), right->asAtom());
}

}  // namespace velmora
