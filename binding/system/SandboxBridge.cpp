// The sandbox bridges' value copy (see SandboxBridge.h). The bytes live in
// a native byte stream bound to the giving top level; the writer and the
// reader are AMF3 codecs over it, each bound to its own side.
#include "binding/system/SandboxBridge.h"

#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/system/Security.h"
#include "binding/amf/AmfSupport.h"
#include "binding/amf/VelmoraObjectInput.h"
#include "binding/amf/VelmoraObjectOutput.h"
#include "binding/data/ByteArray.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora {

namespace {

namespace p = abc::player;

// The giver's AMF3 writer, appending to the stream up to the byte cap.
class BridgeOutput final : public VelmoraObjectOutput {
 public:
  BridgeOutput(ByteArrayFile& bytes, Toplevel* receiving)
      : VelmoraObjectOutput(bytes.toplevel()->core()->gc()), m_bytes(bytes), m_receiving(receiving) {
    objectEncoding = kAmf3;
    endian = 0;
  }
  void write(const void* buffer, uint32_t count) override {
    if (count > kBridgeCopyByteCap - m_bytes.length())
      throwPlayerClassError(m_receiving, kMemoryErrorClass, kSystemOutOfMemory);
    m_bytes.write(buffer, count);
  }
  Toplevel* toplevel() const override { return m_bytes.toplevel(); }
  CharsetCodePages& charsetCodePages() override { return m_bytes.charsetCodePages(); }

 private:
  ByteArrayFile& m_bytes;
  Toplevel* m_receiving;
};

// The receiver's AMF3 reader over the same bytes, from the start.
class BridgeInput final : public VelmoraObjectInput {
 public:
  BridgeInput(ByteArrayFile& bytes, Toplevel* receiving)
      : VelmoraObjectInput(receiving->core()->gc()), m_bytes(bytes), m_receiving(receiving) {
    objectEncoding = kAmf3;
    endian = 0;
  }
  uint32_t available() override { return m_position < m_bytes.length() ? m_bytes.length() - m_position : 0; }
  void read(void* buffer, uint32_t count) override {
    if (count > available()) throwEOFError();
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i) out[i] = m_bytes.byteAt(m_position + i);
    m_position += count;
  }
  Toplevel* toplevel() const override { return m_receiving; }
  CharsetCodePages& charsetCodePages() override { return m_bytes.charsetCodePages(); }

 private:
  ByteArrayFile& m_bytes;
  Toplevel* m_receiving;
  uint32_t m_position = 0;
};

bool isInstanceOf(Atom value, ClassClosure* cls) {
  return cls && atomIsObject(value) && !atomIsNull(value) && atomIsType(value, cls->instanceVTable()->traits);
}

// A new instance of the receiver's class (Error or RegExp) carrying the
// dynamic properties of what was read.
Atom rebuildInstance(ClassClosure* cls, Atom read) {
  Atom argv[1] = {cls->asAtom()};
  const Atom made = cls->construct(0, argv);
  if (!atomIsObject(read) || atomIsNull(read)) return made;
  auto* from = static_cast<ScriptObject*>(atomPtr(read));
  auto* to = static_cast<ScriptObject*>(atomPtr(made));
  for (int32_t i = from->nextNameIndex(0); i != 0; i = from->nextNameIndex(i))
    to->setAtomProperty(from->nextName(i), from->nextValue(i));
  return made;
}

void copyValues(uint32_t count, const Atom* values, Toplevel* giving, Toplevel* receiving, Atom* out,
                bool copyingFailure);

// The copy of a value the giving side threw while its values were written;
// a plain Error of the receiver when that value cannot be copied either, so
// a failing copy never recurses.
Exception* copyThrownOrPlainError(Atom thrown, Toplevel* giving, Toplevel* receiving, bool copyingFailure) {
  if (!copyingFailure) {
    Atom copy = kUndefinedAtom;
    bool copied = false;
    runProtected(
        receiving->core(),
        [&] {
          copyValues(1, &thrown, giving, receiving, &copy, true);
          copied = true;
        },
        [&](Exception*) {});
    if (copied) return newExceptionRecord(receiving->core(), copy);
  }
  Atom argv[1] = {receiving->errorClass()->asAtom()};
  return newExceptionRecord(receiving->core(), receiving->errorClass()->construct(0, argv));
}

// The writer's nesting check raised a stack overflow: the graph is too deep
// to copy, which is the receiver's own StackOverflowError (as the byte cap
// is its MemoryError), not a copy of the giver's.
bool isStackOverflow(Atom thrown) {
  if (!atomIsObject(thrown) || atomIsNull(thrown)) return false;
  auto* from = static_cast<PlayerToplevel*>(static_cast<ScriptObject*>(atomPtr(thrown))->toplevel());
  ClassClosure* overflow = from->getClassById(p::cls::StackOverflowError);
  return overflow && isInstanceOf(thrown, overflow);
}

void copyValues(uint32_t count, const Atom* values, Toplevel* giving, Toplevel* receiving, Atom* out,
                bool copyingFailure) {
  CharsetCodePages charsets;
  ByteArrayFile bytes(giving, charsets);
  // What the giving side throws while its values are written (a getter, a
  // custom writer) reaches the receiver only as a copy.
  Exception* failure = nullptr;
  runProtected(
      giving->core(),
      [&] {
        BridgeOutput writer(bytes, receiving);
        for (uint32_t i = 0; i < count; ++i)
          if (!amf::isFunction(values[i])) writer.writeAmf3Value(values[i]);
      },
      [&](Exception* thrown) { failure = thrown; });
  if (failure) {
    const Atom thrown = failure->value();
    // The receiver's own errors (the byte cap) need no copy.
    if (atomIsObject(thrown) && !atomIsNull(thrown) &&
        static_cast<ScriptObject*>(atomPtr(thrown))->toplevel() == receiving)
      throwException(receiving->core(), failure);
    if (isStackOverflow(thrown))
      throwErrorWithArgs(receiving->core(),
                         static_cast<PlayerToplevel*>(receiving)->getClassById(p::cls::StackOverflowError),
                         kStackOverflow);
    throwException(receiving->core(), copyThrownOrPlainError(thrown, giving, receiving, copyingFailure));
  }
  BridgeInput reader(bytes, receiving);
  for (uint32_t i = 0; i < count; ++i) {
    const Atom value = values[i];
    if (amf::isFunction(value)) {
      out[i] = makeBridgeProxyFunction(value, kNullObjectAtom, giving, receiving);
      continue;
    }
    const Atom read = reader.readValue();
    if (isInstanceOf(value, giving->errorClass())) out[i] = rebuildInstance(receiving->errorClass(), read);
    else if (isInstanceOf(value, giving->regExpClass()))
      out[i] = rebuildInstance(receiving->regExpClass(), read);
    else out[i] = read;
  }
}

}  // namespace

void copyBridgeValues(uint32_t count, const Atom* values, Toplevel* giving, Toplevel* receiving, Atom* out) {
  copyValues(count, values, giving, receiving, out, false);
}

Atom copyBridgeValue(Atom value, Toplevel* giving, Toplevel* receiving) {
  Atom copy = kUndefinedAtom;
  copyBridgeValues(1, &value, giving, receiving, &copy);
  return copy;
}

Exception* copyBridgeException(Atom thrown, Toplevel* giving, Toplevel* receiving) {
  return newExceptionRecord(receiving->core(), copyBridgeValue(thrown, giving, receiving));
}

Atom makeBridgeProxyFunction(Atom function, Atom receiver, Toplevel* home, Toplevel* receiving) {
  if (!amf::isFunction(function)) return kNullObjectAtom;
  ClassClosure* security = static_cast<PlayerToplevel*>(receiving)->getClassById(p::cls::Security);
  MethodClosure* create =
      security ? declaredMethodClosure(security, "createSandboxBridgeProxyFunction") : nullptr;
  if (!create) return kNullObjectAtom;
  Atom result = kNullObjectAtom;
  runProtected(
      receiving->core(),
      [&] {
        Atom argv[5] = {security->asAtom(), function, receiver, home->global()->asAtom(),
                        receiving->global()->asAtom()};
        result = create->call(4, argv);
      },
      [&](Exception*) { result = kNullObjectAtom; });
  return result;
}

// ---- DoorObject ----

namespace {

// Runs body in the giving top level's core; what it throws is thrown again
// here as the receiving side's copy.
template <class Body>
void carried(Toplevel* giving, Toplevel* receiving, Body&& body) {
  Exception* failure = nullptr;
  runProtected(giving->core(), body, [&](Exception* thrown) { failure = thrown; });
  if (failure) throwException(receiving->core(), copyBridgeException(failure->value(), giving, receiving));
}

}  // namespace

DoorObject::DoorObject(VTable* ivtable, ScriptObject* prototype, ScriptObject* wrapped)
    : PlayerScriptObject(ivtable, prototype) {
  gc::writeBarrierRC(&m_wrapped, wrapped);
}

DoorObject::~DoorObject() { gc::releaseRCPointer(&m_wrapped); }

Atom DoorObject::received(Atom value) {
  if (amf::isFunction(value))
    return makeBridgeProxyFunction(value, m_wrapped->asAtom(), m_wrapped->toplevel(), toplevel());
  return copyBridgeValue(value, m_wrapped->toplevel(), toplevel());
}

Atom DoorObject::getMultinameProperty(const Multiname* name) {
  Atom value = kUndefinedAtom;
  Toplevel* home = m_wrapped->toplevel();
  // Through the wrapped object's own class: getter, slot, method closure or
  // dynamic property.
  carried(home, toplevel(),
          [&] { value = home->getPropertyByBinding(m_wrapped->asAtom(), name, m_wrapped->vtable); });
  return received(value);
}

Atom DoorObject::callProperty(const Multiname* name, int32_t argc, Atom* argv) {
  Toplevel* home = m_wrapped->toplevel();
  // argv[0] is the receiver: the wrapped object on its own side.
  AOT_SCRATCH_WORDS(words, gc(), size_t(argc) + 1);
  Atom* copies = words.atoms();
  copies[0] = m_wrapped->asAtom();
  copyBridgeValues(uint32_t(argc), argv + 1, toplevel(), home, copies + 1);
  Atom result = kUndefinedAtom;
  carried(home, toplevel(), [&] {
    VTable* vtable = m_wrapped->vtable;
    const Binding b = vtable->traits->getTraitsBindings()->findBinding(*name);
    result = home->callPropertyByBinding(m_wrapped->asAtom(), name, argc, copies, vtable, b);
  });
  return copyBridgeValue(result, home, toplevel());
}

Atom DoorObject::getAtomProperty(Atom name) {
  AvmCore* avm = core();
  const Multiname multiname(avm->callerPublicNamespace(), avm->internAtomString(name));
  return getMultinameProperty(&multiname);
}

bool DoorObject::hasAtomProperty(Atom name) {
  AvmCore* avm = core();
  const Multiname multiname(avm->callerPublicNamespace(), avm->internAtomString(name));
  return hasMultinameProperty(&multiname);
}

// The "in" test on the wrapped object: a name its class declares, or a
// dynamic property along its prototype chain.
bool DoorObject::hasMultinameProperty(const Multiname* name) {
  bool found = false;
  carried(m_wrapped->toplevel(), toplevel(), [&] {
    found = m_wrapped->traits()->getTraitsBindings()->findBinding(*name) != kBindNone;
    for (ScriptObject* o = m_wrapped; o && !found; o = o->delegate) found = o->hasMultinameProperty(name);
  });
  return found;
}

Atom DoorObject::nextName(int32_t index) { return m_wrapped->nextName(index); }

int32_t DoorObject::nextNameIndex(int32_t index) { return m_wrapped->nextNameIndex(index); }

Atom DoorObject::nextValue(int32_t index) {
  Atom value = kUndefinedAtom;
  carried(m_wrapped->toplevel(), toplevel(), [&] { value = m_wrapped->nextValue(index); });
  return received(value);
}

DoorObject* makeDoorObject(Toplevel* receiving, ScriptObject* object) {
  // The proxy declares nothing: its operations are its own, so the plain
  // object's vtable serves as its class description.
  VTable* ivtable = receiving->objectInstanceVTable();
  return ScriptObject::createSized<DoorObject>(ivtable, ivtable, receiving->objectClass()->prototypePtr(),
                                               object);
}

}  // namespace velmora
