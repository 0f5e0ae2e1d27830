// The steps of the common creator sequence that do not depend on the native
// type: registration with the top level and the prototype.
//
// Invariant: every store of a class object or prototype goes through the
// counted barriers (setCoreClass, setPrototype, createVanillaPrototype).
#include "vm/builtins/NativeClassCreator.h"

#include "vm/core/objects/FunctionObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

void finishNativeClass(ClassClosure* made, CoreClassKind registers, NativePrototype prototype) {
  Toplevel* top = made->toplevel();
  if (registers != kCoreClassCount) top->setCoreClass(registers, made);
  switch (prototype) {
    case NativePrototype::kPlain:
      if (ClassClosure* objectClass = top->objectClass()) made->createVanillaPrototype(objectClass);
      break;
    case NativePrototype::kEmptyFunction:
      if (auto* functionClass = static_cast<FunctionClass*>(top->coreClass(kFunctionCoreClass))) {
        made->setPrototype(functionClass->createEmptyFunction()->asAtom());
      }
      break;
    case NativePrototype::kNone:
    case NativePrototype::kByConstructor:
      break;
  }
}

}  // namespace velmora
