// The RegExp class object: calling and constructing, instances of its
// instance vtable, and the match arrays' property names.
//
// Invariant: every RegExpObject it makes is sized by the instance traits, so
// subclasses' slots lie after the native part.
#include "vm/builtins/RegExpClass.h"

#include "gc/barriers/WriteBarrier.h"
#include "vm/builtins/RegExpObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

RegExpClass::RegExpClass(VTable* cvtable) : ClassClosure(cvtable) {
  AvmCore* c = core();
  gc::writeBarrierRCInit(&m_indexName, c->internLatin1("index"));
  gc::writeBarrierRCInit(&m_inputName, c->internLatin1("input"));
  // The Object class may be absent here; the prototype made below then gets a null delegate.
  ClassClosure* objectClass = toplevel()->objectClass();
  ScriptObject* objectPrototype = objectClass ? objectClass->prototypePtr() : nullptr;
  VTable* ivtable = instanceVTable();
  // The prototype is a RegExpObject itself, so asRegExp accepts it like an instance. The vtable is
  // passed twice: createSized takes one, the object's constructor the other.
  setPrototype(ScriptObject::createSized<RegExpObject>(ivtable, ivtable, objectPrototype,
                                                       c->newStringFromLatin1("(?:)"), c->emptyString())
                   ->asAtom());
}

RegExpClass::~RegExpClass() {
  gc::releaseRCPointer(&m_indexName);
  gc::releaseRCPointer(&m_inputName);
}

RegExpClass* RegExpClass::of(Toplevel* top) { return static_cast<RegExpClass*>(top->regExpClass()); }

// The tag test must come first, since only an object atom holds a ScriptObject pointer; the cast
// then gives null for objects of other classes.
RegExpObject* RegExpClass::asRegExp(Atom value) {
  if (!atomIsObject(value)) return nullptr;
  return dynamic_cast<RegExpObject*>(static_cast<ScriptObject*>(atomPtr(value)));
}

RegExpObject* RegExpClass::newRegExp(String* source, String* flags) {
  VTable* ivtable = instanceVTable();
  return ScriptObject::createSized<RegExpObject>(ivtable, ivtable, prototypeForInstances(), source, flags);
}

// Uses the vtable and prototype it is given, not this class's own, so a subclass's object gets the
// size and delegate of the subclass.
ScriptObject* RegExpClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  AvmCore* c = core();
  return ScriptObject::createSized<RegExpObject>(ivtable, ivtable, prototype, c->emptyString(),
                                                 c->emptyString());
}

Atom RegExpClass::call(int32_t argc, Atom* argv) {
  // Arguments start at argv[1] and argc doesn't count argv[0]; the argc tests guard each read.
  // RegExp(r) is r itself, while RegExp(r, "i") goes on to construct and raises the TypeError.
  if (argc >= 1 && asRegExp(argv[1]) && (argc < 2 || argv[2] == kUndefinedAtom)) return argv[1];
  return construct(argc, argv);
}

Atom RegExpClass::construct(int32_t argc, Atom* argv) {
  AvmCore* c = core();
  const Atom pattern = argc >= 1 ? argv[1] : kUndefinedAtom;
  const Atom flags = argc >= 2 ? argv[2] : kUndefinedAtom;
  VTable* ivtable = instanceVTable();
  if (RegExpObject* other = asRegExp(pattern)) {
    // Only undefined counts as no flags: new RegExp(r, "") raises too.
    if (flags != kUndefinedAtom) toplevel()->throwTypeError(kRegExpFlagsWithRegExp);
    return ScriptObject::createSized<RegExpObject>(ivtable, ivtable, prototypeForInstances(), other)
        ->asAtom();
  }
  String* source = pattern == kUndefinedAtom ? c->emptyString() : atomToString(c, pattern);
  // Null and "" differ: null lets the flags be read from the source, "" states that there are
  // none.
  String* flagText = flags == kUndefinedAtom ? nullptr : atomToString(c, flags);
  return newRegExp(source, flagText)->asAtom();
}

}  // namespace velmora
