// Class objects: the prototype rules, the coercion fast path of a class
// call, construction, and the class `Class` that refuses construction.
#include "vm/core/objects/ClassClosure.h"

#include "vm/core/objects/SlotDefaults.h"

#include <cstdio>

#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/SlotDefaults.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

namespace {

constexpr uint32_t bit(BuiltinType code) { return 1u << code; }

// For each atom tag, the instance builtin types that accept the atom
// unchanged (index 0: any null atom, below 4).
constexpr uint32_t kAcceptedByTag[8] = {
    bit(kBuiltinNull),                          // null
    bit(kBuiltinObject),                        // object
    bit(kBuiltinObject) | bit(kBuiltinString),  // string
    bit(kBuiltinObject) | bit(kBuiltinNamespace),
    bit(kBuiltinVoid),  // undefined
    bit(kBuiltinObject) | bit(kBuiltinBoolean),
    bit(kBuiltinObject) | bit(kBuiltinNumber),  // integer
    bit(kBuiltinObject) | bit(kBuiltinNumber),  // double
};

// True lets call return the atom as it is; false only means the tag is no proof, and coerceIn then
// decides. An integer atom passes at once for Number or Object, but for any other type it takes
// the slower path.
bool tagProvesType(Atom atom, const Traits* type) {
  // Null atoms share row 0 whatever their tag, so a null string is not taken as proof of String.
  const uintptr_t row = atomIsNull(atom) ? 0 : atomKind(atom);
  // Types with a code of 32 or more have no bit in the masks, and shifting by such a code would be
  // undefined, so they are ruled out first.
  return type->builtinType < 32 && (kAcceptedByTag[row] & (1u << type->builtinType));
}

}  // namespace

ClassClosure::ClassClosure(VTable* cvtable) : ScriptObject(cvtable, nullptr) {}

// Gives back the one counted reference that the storing barriers took.
ClassClosure::~ClassClosure() { gc::releaseRCPointer(&prototype); }

VTable* ClassClosure::instanceVTable() const { return vtable->ivtable; }

Atom ClassClosure::getPrototype() const { return prototype ? prototype->asAtom() : kUndefinedAtom; }

void ClassClosure::setPrototype(Atom value) {
  if (atomIsNullOrUndefined(value)) {
    // Null is stored through the counting barrier too, so that the reference to the old prototype
    // is released.
    gc::GC::writeBarrierRC(gc(), this, &prototype, nullptr);
    return;
  }
  // raise does not return, so the store below sees only real objects; null was already handled
  // above.
  if (!atomIsObject(value)) raise(ErrorClass::kTypeError, kPrototypeNotPlainObject);
  gc::GC::writeBarrierRC(gc(), this, &prototype, atomPtr(value));
}

void ClassClosure::createVanillaPrototype(ClassClosure* objectClass) {
  ScriptObject* made = ScriptObject::createPlain(objectClass->instanceVTable(), objectClass->prototype);
  gc::GC::writeBarrierRC(gc(), this, &prototype, made);
}

uint64_t ClassClosure::byteSize() const { return ScriptObject::byteSize() + vtable->sizeEstimate(); }

Atom ClassClosure::call(int32_t argc, Atom* argv) {
  // Checked before argv[1] is read: argv[0] is the receiver slot and is not counted in argc, so
  // with argc 0 there is no argument to read.
  if (argc != 1) raise(ErrorClass::kArgumentError, kCoercionArgumentCount, core()->internIntString(argc));
  const Atom x = argv[1];
  const VTable* ivtable = instanceVTable();
  // A class without an instance side has no type to coerce to, so x comes back unchanged.
  Traits* itraits = ivtable ? ivtable->traits : nullptr;
  if (!itraits || tagProvesType(x, itraits)) return x;
  return Toplevel::coerceIn(toplevel(), x, itraits);
}

// The fallback is stored and not just returned, so making a first instance can change what
// getPrototype reports from undefined to Object.prototype.
ScriptObject* ClassClosure::prototypeForInstances() {
  if (prototype) return prototype;
  ClassClosure* objectClass = Toplevel::objectClassOf(toplevel());
  // While the Object class or its prototype does not exist yet, nothing is stored and null is
  // returned, so a later call tries again.
  if (objectClass && objectClass->prototype)
    gc::GC::writeBarrierRC(gc(), this, &prototype, objectClass->prototype);
  return prototype;
}

ScriptObject* ClassClosure::instanceOf(VTable* ivtable) {
  ScriptObject* instance = createInstance(ivtable, prototypeForInstances());
  // The declared values of the instance's slots, before any initializer runs.
  applySlotDefaults(ivtable->traits, instance);
  return instance;
}

ScriptObject* ClassClosure::newInstanceWithoutInitializer() {
  VTable* ivtable = instanceVTable();
  return ivtable ? instanceOf(ivtable) : nullptr;
}

Atom ClassClosure::construct(int32_t argc, Atom* argv) {
  VTable* ivtable = instanceVTable();
  if (!ivtable) return ScriptObject::construct(argc, argv);
  const Atom atom = instanceOf(ivtable)->asAtom();
  // The initializer takes its receiver from argv[0], so the new instance must be there before it
  // runs; this overwrites the caller's slot.
  argv[0] = atom;
  if (MethodEnv* init = ivtable->init) init->method()->invoker()(init, argc, argv);
  return atom;
}

String* ClassClosure::toString() {
  AvmCore* c = core();
  const VTable* ivtable = instanceVTable();
  // A class without an instance side or a name gives "[class ]".
  String* name = ivtable && ivtable->traits->name() ? ivtable->traits->name() : c->newStringFromLatin1("");
  String* text = c->concatOrNull(c->newStringFromLatin1("[class "), name);
  return c->concatOrNull(text, c->newStringFromLatin1("]"));
}

String* ClassClosure::formatDebugName(AvmCore* c) {
  if (traits()->name()) return traits()->formatName(c);
  char text[32];
  // At most 5 characters of prefix, 16 hex digits and the terminator, 22 bytes of the 32.
  std::snprintf(text, sizeof text, "CC{}@%llx", static_cast<unsigned long long>(asAtom()));
  return c->newStringFromLatin1(text);
}

Atom ClassClass::construct(int32_t, Atom*) {
  AvmCore* c = core();
  const Multiname name(c->callerPublicNamespace(), c->internLatin1("Class$"));
  raise(ErrorClass::kTypeError, kNotAConstructor, name.format(c));
}

}  // namespace velmora
