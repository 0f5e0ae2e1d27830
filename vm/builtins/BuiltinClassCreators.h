// The native class-object types of the builtin block with their roles in the
// common creator sequence: which core class of the top level each registers
// as, and how it gets its prototype. The generated class table of the block
// includes this header and names nativeClassCreator<T> for each type.
//
// Invariant: one specialization per type, here and nowhere else; a type
// without one registers as nothing and gets a plain prototype.
#pragma once

#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/DateClass.h"
#include "vm/builtins/DateObject.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/builtins/MathClass.h"
#include "vm/builtins/NativeClassCreator.h"
#include "vm/builtins/ObjectClass.h"
#include "vm/builtins/PrimitiveClasses.h"
#include "vm/builtins/RegExpClass.h"
#include "vm/builtins/RegExpObject.h"
#include "vm/builtins/StringClass.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/e4x/XMLListClass.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/e4x/QNameClass.h"
#include "vm/e4x/XMLClass.h"
#include "vm/e4x/XMLNatives.h"
#include "vm/e4x/XMLObject.h"

namespace velmora {

// One row per type: the type, the core class it registers as, its prototype.
#define PLUMO_NATIVE_CLASS_ROLE(Type, Registers, Prototype)                   \
  template <>                                                                 \
  struct NativeClassRole<Type> {                                              \
    static constexpr CoreClassKind kRegisters = Registers;                    \
    static constexpr NativePrototype kPrototype = NativePrototype::Prototype; \
  };

// Object's constructor makes the root prototype (no delegate); Function's
// makes Function.prototype; the primitive classes' common constructor makes
// their plain prototypes; Array registers itself and makes an ArrayObject
// prototype; Error's constructor makes an ErrorObject prototype, while its
// subclasses (no row) get plain ones, not linked to Error's.
PLUMO_NATIVE_CLASS_ROLE(ObjectClass, kObjectCoreClass, kByConstructor)
PLUMO_NATIVE_CLASS_ROLE(ClassClass, kClassCoreClass, kPlain)
PLUMO_NATIVE_CLASS_ROLE(FunctionClass, kFunctionCoreClass, kByConstructor)
PLUMO_NATIVE_CLASS_ROLE(NamespaceClass, kNamespaceCoreClass, kByConstructor)
PLUMO_NATIVE_CLASS_ROLE(BooleanClass, kBooleanCoreClass, kByConstructor)
PLUMO_NATIVE_CLASS_ROLE(NumberClass, kNumberCoreClass, kByConstructor)
PLUMO_NATIVE_CLASS_ROLE(IntClass, kIntCoreClass, kByConstructor)
PLUMO_NATIVE_CLASS_ROLE(UIntClass, kUIntCoreClass, kByConstructor)
PLUMO_NATIVE_CLASS_ROLE(ArrayClass, kCoreClassCount, kByConstructor)
PLUMO_NATIVE_CLASS_ROLE(MethodClosureClass, kMethodClosureCoreClass, kEmptyFunction)
PLUMO_NATIVE_CLASS_ROLE(MathClass, kCoreClassCount, kNone)
PLUMO_NATIVE_CLASS_ROLE(errors::ErrorClass, kCoreClassCount, kByConstructor)
// String registers as the class of primitive strings with a plain
// prototype; RegExp's constructor makes its RegExpObject prototype.
PLUMO_NATIVE_CLASS_ROLE(StringClass, kStringCoreClass, kPlain)
PLUMO_NATIVE_CLASS_ROLE(RegExpClass, kCoreClassCount, kByConstructor)

// Date's constructor makes its prototype, a DateObject whose value is NaN.
PLUMO_NATIVE_CLASS_ROLE(DateClass, kCoreClassCount, kByConstructor)

// The vector classes register themselves (Vector.<*> only while its slot is
// empty) and make their plain prototypes.
PLUMO_NATIVE_CLASS_ROLE(VectorClass, kCoreClassCount, kByConstructor)
PLUMO_NATIVE_CLASS_ROLE(ObjectVectorClass, kCoreClassCount, kByConstructor)
PLUMO_NATIVE_CLASS_ROLE(IntVectorClass, kCoreClassCount, kByConstructor)
PLUMO_NATIVE_CLASS_ROLE(UIntVectorClass, kCoreClassCount, kByConstructor)
PLUMO_NATIVE_CLASS_ROLE(DoubleVectorClass, kCoreClassCount, kByConstructor)

#undef PLUMO_NATIVE_CLASS_ROLE

}  // namespace velmora
