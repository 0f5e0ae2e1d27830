// The sampler's records as script objects: StackFrame, Sample,
// NewObjectSample and DeleteObjectSample (their declared constant slots
// live in each native instance after its fields), and the two iterators
// that getSamples and getMemberNames answer.
//
// A SampleIterator reads the sampler's buffer in place. Invariant: it reads
// nothing once the sampler's generation differs from the one it was made
// under (a clear, stop or restart moves the generation and may free the
// buffer), and it checks again after every allocation it makes, since an
// allocation may run the sampler's callback, which may stop sampling.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "vm/core/objects/ScriptObject.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class MethodEnv;
class Sampler;
class TraitsBindings;
struct SampleRecord;

class StackFrameObject final : public PlayerScriptObject {
 public:
  using PlayerScriptObject::PlayerScriptObject;
};

// The records' common native part. The allocated object and its size are
// NewObjectSample's; they stand here so that every record class's slots
// follow the same native fields (a subclass adds none of its own).
class SampleObject : public PlayerScriptObject {
 public:
  using PlayerScriptObject::PlayerScriptObject;
  ~SampleObject() override;

 protected:
  friend class SampleIterator;
  ScriptObject* m_object = nullptr;  // counted; null when the record had none
  uint64_t m_size = 0;               // bytes; 0 when unknown
};

class NewObjectSampleObject final : public SampleObject {
 public:
  using SampleObject::SampleObject;
  // The allocated object, undefined when the record had none.
  Atom object();
  // The record's size; when that is 0, the object's size now (getSize's rule).
  double size();
};

class DeleteObjectSampleObject final : public SampleObject {
 public:
  using SampleObject::SampleObject;
};

// Class objects of the records: each makes its own native instance.
template <class Instance>
class SampleRecordClass : public PlayerClassClosure {
 public:
  explicit SampleRecordClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override {
    return ScriptObject::createSized<Instance>(ivtable, ivtable, prototype);
  }
};

using StackFrameClass = SampleRecordClass<StackFrameObject>;
using NewObjectSampleClass = SampleRecordClass<NewObjectSampleObject>;
using DeleteObjectSampleClass = SampleRecordClass<DeleteObjectSampleObject>;

// Sample's class object also keeps the private types of the two iterators,
// made on first use for its top level.
class SampleClass final : public SampleRecordClass<SampleObject> {
 public:
  enum IteratorKind { kSampleIterator, kSlotIterator, kIteratorKinds };
  using SampleRecordClass<SampleObject>::SampleRecordClass;
  // The iterator type's vtable: a final, sealed type of its own below
  // Object, with no slots, under a private name.
  VTable* iteratorVTable(IteratorKind kind, MethodEnv* env);

 private:
  VTable* m_iteratorVTables[kIteratorKinds] = {};
};

// for each over the samples in the buffer when it was made: the next index
// while samples remain and the generation holds, the next record's object
// as the value.
class SampleIterator final : public ScriptObject {
 public:
  SampleIterator(VTable* vtable, ScriptObject* delegate, Sampler* sampler);
  int32_t nextNameIndex(int32_t index) override;
  Atom nextValue(int32_t index) override;

 private:
  // Samples remain and the buffer is the one the iterator was made over.
  bool current() const;
  // The object of the record read from start, or null when it yields none
  // (of no kind, or the buffer went while it was made).
  ScriptObject* makeSample(const uint8_t* start, const SampleRecord& record);
  void ends() { m_remaining = 0; }

  Sampler* m_sampler;
  uint64_t m_generation;
  uint64_t m_remaining = 0;
  const uint8_t* m_cursor;
};

// for each over the bindings of a type and then of each base: a QName of
// each binding's name and namespace.
class SlotIterator final : public ScriptObject {
 public:
  SlotIterator(VTable* vtable, ScriptObject* delegate, TraitsBindings* bindings);
  int32_t nextNameIndex(int32_t index) override;
  Atom nextValue(int32_t index) override;
  // Ends the iteration; undefined.
  Atom nextName(int32_t index) override;

 private:
  TraitsBindings* m_bindings = nullptr;  // collected; null once ended
};

// getSize's rule: 4 for tag 0, undefined, Boolean, int and null pointers,
// 8 for a double, else the object's own byte size.
double sampledSizeOf(Atom value);
// Whether the object is a class object (its type derives from Class).
bool isClassObject(ScriptObject* object);

}  // namespace velmora
