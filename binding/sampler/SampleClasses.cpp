// The sampler's record objects and iterators; see SampleClasses.h.
#include "binding/sampler/SampleClasses.h"

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/system/Sampling.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/SlotDefaults.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/traits/BuiltinTraits.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/values/VelmoraScriptableObject.h"
#include "vm/e4x/QNameClass.h"

namespace velmora {

namespace p = abc::player;

// Matches against the traits of the built-in Class type, so a class closure passes and an ordinary
// instance does not. typeOfSampled relies on this answer before it casts to ClassClosure.
bool isClassObject(ScriptObject* object) {
  return atomIsType(object->asAtom(), object->core()->builtinTraits().traits[kBuiltinClass]);
}

// Sizes are in bytes. A double counts 8, and a value with no measurable object behind it counts 4.
double sampledSizeOf(Atom value) {
  switch (atomKind(value)) {
    case kDoubleType:
      return 8;
    case kObjectType:
    case kStringType:
    case kNamespaceType:
      // A null still carries an object, string or namespace tag, so it has to be caught before the
      // pointer is followed.
      if (atomIsNull(value)) return 4;
      return double(static_cast<VelmoraScriptableObject*>(atomPtr(value))->byteSize());
    default:  // tag 0, undefined, Boolean, int
      return 4;
  }
}

// ---- the records ----

namespace {

// Stores a slot by its declared number (the generated slot ids count from 1).
void setSlot(ScriptObject* object, uint32_t slotId, Atom value) {
  // Slot ids count from 1 and the object's setter from 0, so id 1 goes to index 0. An id of 0
  // would wrap to the largest uint32_t and must not be passed. The value is coerced on the way in.
  object->coerceAndSetSlotAtom(slotId - 1, value);
}

}  // namespace

// Gives back the counted reference that makeSample stores through writeBarrierRC.
SampleObject::~SampleObject() { gc::releaseRCPointer(&m_object); }

// Undefined covers both an allocation recorded without its object and one whose object was gone
// when makeSample read the record again.
Atom NewObjectSampleObject::object() { return m_object ? m_object->asAtom() : kUndefinedAtom; }

// The size recorded at allocation wins. A recorded 0 means measuring the object as it is now; with
// no object held, undefined is measured and the answer is 4.
double NewObjectSampleObject::size() {
  if (m_size != 0) return double(m_size);
  return sampledSizeOf(m_object ? m_object->asAtom() : kUndefinedAtom);
}

// Built on first use and kept per kind, so iterators of one kind share a single vtable.
VTable* SampleClass::iteratorVTable(IteratorKind kind, MethodEnv* env) {
  if (m_iteratorVTables[kind]) return m_iteratorVTables[kind];
  Toplevel* top = toplevel();
  AvmCore* avm = core();
  gc::GC* collector = gc();
  VTable* objectVTable = top->objectInstanceVTable();
  Traits* base = objectVTable->traits;
  // The traits carry the instance size, which has to cover the fields of the C++ iterator class; a
  // new kind needs its own size here.
  const uint32_t size = kind == kSampleIterator ? sizeof(SampleIterator) : sizeof(SlotIterator);
  // No trait list: the type declares nothing, and its instances are the
  // native iterator's fields alone.
  Traits* traits = Traits::create(base->pool, base, size, size, nullptr, kTraitsInstance);
  traits->setFlag(Traits::kFinal);
  traits->setNamespace(avm->newNamespace(avm->internLatin1("plumo.sampler"), kPrivateNamespace));
  traits->setName(avm->internLatin1(kind == kSampleIterator ? "SampleIterator" : "SlotIterator"));
  traits->resolveWithBases(top);
  VTable* vtable = avm->newVTable(traits, objectVTable, top);
  vtable->resolve(ScopeChain::create(collector, vtable, env->abcEnv(),
                                     ScopeTypeChain::createEmpty(collector, traits), nullptr, nullptr));
  // Cached only once resolved, so a failure in the steps above leaves the entry empty and the next
  // call builds again.
  gc::writeBarrier(&m_iteratorVTables[kind], vtable);
  return vtable;
}

// ---- the samples ----

namespace {

// A new record object of the player class, its declared slot values stored.
template <class T>
T* newRecord(PlayerToplevel* top, uint32_t classId) {
  // The cast below is unchecked: classId must name a class whose instances really are T or derive
  // from it.
  ClassClosure* type = top->getClassById(classId);
  VTable* ivtable = type->instanceVTable();
  ScriptObject* made = type->createInstance(ivtable, type->prototypePtr());
  applySlotDefaults(ivtable->traits, made);
  return static_cast<T*>(made);
}

// The class a new object's sample names: Class for a class object,
// Function for a function, else the class its prototype names.
ClassClosure* typeOfSampled(Toplevel* top, ScriptObject* object) {
  AvmCore* avm = object->core();
  const BuiltinTraits& builtins = avm->builtinTraits();
  if (isClassObject(object)) return top->coreClass(kClassCoreClass);
  if (atomIsType(object->asAtom(), builtins.traits[kBuiltinFunction]))
    return top->coreClass(kFunctionCoreClass);
  ScriptObject* prototype = object->delegate;
  const Atom constructor = avm->constant(kConstructorString)->asAtom();
  // Without a prototype or a constructor property the type is unknown. The caller then leaves the
  // sample's type slot at its default.
  if (!prototype || !prototype->hasAtomProperty(constructor)) return nullptr;
  const Atom owner = prototype->getAtomProperty(constructor);
  if (!atomIsObject(owner) || atomIsNull(owner)) return nullptr;
  auto* type = static_cast<ScriptObject*>(atomPtr(owner));
  // The constructor property can hold any object, so it is confirmed to be a class before the
  // cast.
  return isClassObject(type) ? static_cast<ClassClosure*>(type) : nullptr;
}

}  // namespace

// getSamples fills m_remaining while m_cursor is being initialized. Members initialize in
// declaration order, so m_remaining must not be given an initializer that runs after m_cursor's,
// or the count would be lost.
SampleIterator::SampleIterator(VTable* vtable, ScriptObject* delegate, Sampler* sampler)
    : ScriptObject(vtable, delegate),
      m_sampler(sampler),
      m_generation(sampler->generation()),
      m_cursor(sampler->getSamples(&m_remaining)) {}

bool SampleIterator::current() const { return m_remaining > 0 && m_sampler->generation() == m_generation; }

// The index only counts turns; the position is in m_cursor. With two samples the calls give 1, 2
// and then 0, which ends the loop, provided nextValue runs after each nonzero answer.
int32_t SampleIterator::nextNameIndex(int32_t index) {
  if (current()) return index + 1;
  ends();
  return 0;
}

// Each successful call consumes one record whatever index is passed, so asking twice for the same
// index gives two different samples.
Atom SampleIterator::nextValue(int32_t) {
  if (!current()) {
    ends();
    return kUndefinedAtom;
  }
  // readSample moves m_cursor past the record; makeSample needs the start to read the same record
  // again.
  const uint8_t* start = m_cursor;
  SampleRecord record;
  Sampler::readSample(m_cursor, &record);
  --m_remaining;
  ScriptObject* sample = makeSample(start, record);
  // Null means an unknown record kind or a buffer that changed while the sample was being built.
  // Either way the iteration stops.
  if (!sample) {
    ends();
    return kUndefinedAtom;
  }
  return sample->asAtom();
}

ScriptObject* SampleIterator::makeSample(const uint8_t* start, const SampleRecord& record) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  AvmCore* avm = core();
  uint32_t classId;
  switch (record.kind) {
    case kStackSample:
      classId = p::cls::Sample;
      break;
    case kDeletionSample:
      classId = p::cls::DeleteObjectSample;
      break;
    case kTypedAllocationSample:
    case kAllocationSample:
      classId = p::cls::NewObjectSample;
      break;
    default:
      return nullptr;
  }
  const uint64_t generation = m_generation;
  // current() would not do here: nextValue has already lowered m_remaining, so it is 0 while the
  // last sample is built.
  auto unchanged = [&] { return m_sampler->generation() == generation; };
  auto* sample = newRecord<SampleObject>(top, classId);
  setSlot(sample, p::slot::Sample_time, avm->doubleToAtom(double(record.time)));
  // A deletion sample needs only numbers already copied into the record, so it returns without
  // checking the buffer and gets no stack.
  if (record.kind == kDeletionSample) {
    setSlot(sample, p::slot::DeleteObjectSample_id, avm->doubleToAtom(double(record.id)));
    setSlot(sample, p::slot::DeleteObjectSample_size, avm->doubleToAtom(double(record.size)));
    return sample;
  }
  // The buffer must still be the same one before the record is read again from start.
  if (!unchanged()) return nullptr;
  if (record.kind == kTypedAllocationSample) {
    // The object word is cleared when the object goes, which an allocation
    // above may have brought about: it is read again now, and counted at once.
    const uint8_t* again = start;
    SampleRecord now;
    Sampler::readSample(again, &now);
    if (now.object)
      gc::writeBarrierRC(&sample->m_object, static_cast<ScriptObject*>(const_cast<void*>(now.object)));
    if (ClassClosure* type = sample->m_object ? typeOfSampled(top, sample->m_object) : nullptr)
      setSlot(sample, p::slot::NewObjectSample_type, type->asAtom());
  }
  if (record.kind != kStackSample) {
    sample->m_size = record.size;
    setSlot(sample, p::slot::NewObjectSample_id, avm->doubleToAtom(double(record.id)));
  }
  // Stored before the loop, so a sample of depth 0 carries an empty array.
  ArrayObject* stack = top->arrayClass()->newArray(0);
  setSlot(sample, p::slot::Sample_stack, stack->asAtom());
  for (uint32_t i = 0; i < record.depth; ++i) {
    // Every object made may run the sampler's callback, which may end the
    // buffer: the entry is read after the frame is made, the buffer checked.
    auto* frame = newRecord<StackFrameObject>(top, p::cls::StackFrame);
    if (!unchanged()) return nullptr;
    const StackTraceElement element = record.stack[i];
    if (element.info == StackTraceElement::kFunctionIdMarker) {
      // A frame marked this way keeps its script id in two 32-bit halves, the low one in name and
      // the high one in fileName: name 5 and fileName 1 give 4294967296 + 5 = 4294967301.
      const uint64_t scriptId = uint64_t(uint32_t(element.name)) | uint64_t(uint32_t(element.fileName)) << 32;
      setSlot(frame, p::slot::StackFrame_scriptID, avm->doubleToAtom(double(scriptId)));
    } else {
      auto* name = reinterpret_cast<String*>(element.name);
      // The lookup runs only when no name was recorded, and needs both a method and an installed
      // hook; otherwise the name slot becomes null.
      if (!name && element.methodInfo() && avm->methodNameLookup)
        name = avm->methodNameLookup(avm, element.methodInfo());
      setSlot(frame, p::slot::StackFrame_name, name ? name->asAtom() : kNullStringAtom);
      auto* file = reinterpret_cast<String*>(element.fileName);
      setSlot(frame, p::slot::StackFrame_file, file ? file->asAtom() : kNullStringAtom);
      setSlot(frame, p::slot::StackFrame_scriptID, avm->doubleToAtom(0));
    }
    setSlot(frame, p::slot::StackFrame_line, avm->uintToAtom(uint32_t(element.line)));
    const Atom value = frame->asAtom();
    stack->push(&value, 1);
  }
  // Checked once more because the work after the last check in the loop, or making the array when
  // there are no frames, may also have changed the buffer.
  return unchanged() ? sample : nullptr;
}

// ---- member names ----

SlotIterator::SlotIterator(VTable* vtable, ScriptObject* delegate, TraitsBindings* bindings)
    : ScriptObject(vtable, delegate) {
  gc::writeBarrier(&m_bindings, bindings);
}

// Walks one table, then its base's, skipping empty ones. Indices start over in each table: if 7 is
// the last used entry, nextIndex(7) gives 0 and the search goes on from 0 in the base table. An
// index therefore has meaning only together with the current m_bindings, and nextValue must be
// called before the next step.
int32_t SlotIterator::nextNameIndex(int32_t index) {
  if (!m_bindings || index < 0) return 0;
  uint32_t next = m_bindings->bindings.nextIndex(uint32_t(index));
  while (next == 0) {
    gc::writeBarrier(&m_bindings, m_bindings->base);
    // m_bindings stays null once the chain runs out, so later calls also answer 0.
    if (!m_bindings) return 0;
    next = m_bindings->bindings.nextIndex(0);
  }
  return int32_t(next);
}

Atom SlotIterator::nextValue(int32_t index) {
  // Valid indices run from 1 to the capacity; 0 is kept for the end of the iteration.
  if (!m_bindings || index < 1 || uint32_t(index) > m_bindings->bindings.capacity()) return kUndefinedAtom;
  const MultinameHashtable::Entry& entry = m_bindings->bindings.entryAt(uint32_t(index));
  if (!entry.name) return kUndefinedAtom;
  auto* qnames = static_cast<QNameClass*>(toplevel()->qnameClass());
  return QNameObject::create(qnames, entry.ns, entry.name->asAtom(), false)->asAtom();
}

// Asking for a name ends the walk: with the bindings dropped, nextNameIndex answers 0 and
// nextValue undefined from then on.
Atom SlotIterator::nextName(int32_t) {
  gc::writeBarrier(&m_bindings, static_cast<TraitsBindings*>(nullptr));
  return kUndefinedAtom;
}

}  // namespace velmora
