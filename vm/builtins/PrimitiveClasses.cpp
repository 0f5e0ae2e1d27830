// Call and construction of the Boolean, int, uint and Namespace class
// objects.
//
// Invariant: integer results go through the core's atom makers, so a value
// outside the integer atom's 29-bit range is always a boxed double.
#include "vm/builtins/PrimitiveClasses.h"

#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

PrimitiveClass::PrimitiveClass(VTable* cvtable) : ClassClosure(cvtable) {
  if (ClassClosure* objectClass = Toplevel::objectClassOf(toplevel())) createVanillaPrototype(objectClass);
}

Atom BooleanClass::construct(int32_t argc, Atom* argv) {
  return argc < 1 ? kFalseAtom : booleanAtom(atomToBoolean(argv[1]));
}

Atom NumberClass::construct(int32_t argc, Atom* argv) {
  return argc < 1 ? makeIntAtom(0) : core()->doubleToAtom(atomToNumber(argv[1]));
}

Atom IntClass::construct(int32_t argc, Atom* argv) {
  return argc < 1 ? makeIntAtom(0) : core()->intToAtom(atomToInt32(argv[1]));
}

Atom UIntClass::construct(int32_t argc, Atom* argv) {
  return argc < 1 ? makeIntAtom(0) : core()->uintToAtom(atomToUint32(argv[1]));
}

NamespaceClass::NamespaceClass(VTable* cvtable) : PrimitiveClass(cvtable) {}

NamespaceClass::~NamespaceClass() { releaseAtomSlot(&m_extra); }

Atom NamespaceClass::call(int32_t argc, Atom* argv) {
  if (argc == 1 && atomIsNamespace(argv[1])) return argv[1];
  return construct(argc, argv);
}

Atom NamespaceClass::construct(int32_t argc, Atom* argv) {
  AvmCore* c = core();
  if (argc < 1) return c->newNamespaceFromAtom(c->emptyString()->asAtom())->asAtom();
  if (argc == 1) return c->newNamespaceFromAtom(argv[1])->asAtom();
  String* prefix = atomToString(c, argv[1]);
  String* uri = atomToString(c, argv[2]);
  if (prefix->length() && !uri->length()) {
    throwVmError(c, toplevel(), ErrorClass::kTypeError, kIllegalPrefixForNoNamespace, prefix);
  }
  // A QName argument names its own URI, which may be empty where its text
  // is not: the same refusal.
  Namespace* made = c->newNamespaceFromPrefix(argv[1], argv[2]);
  if (!made) throwVmError(c, toplevel(), ErrorClass::kTypeError, kIllegalPrefixForNoNamespace, prefix);
  return made->asAtom();
}

}  // namespace velmora
