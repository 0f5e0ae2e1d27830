// The signature record: allocation with its variable tail and its stores.
#include "vm/abc/MethodSignature.h"

#include <new>

#include "gc/barriers/WriteBarrier.h"

namespace velmora {

// Puts a record and its variable tail in one collected block: paramCount + 1 type pointers, then
// paramCount default atoms if asked for. Later stores into the tail go through write barriers.
MethodSignatureRecord* MethodSignatureRecord::create(gc::GC* gc, uint32_t paramCount, bool withDefaults) {
  const size_t tail =
      (size_t(paramCount) + 1) * sizeof(Traits*) + (withDefaults ? paramCount * sizeof(Atom) : 0);
  return new (gc, gc::GCTail{tail}) MethodSignatureRecord(paramCount, withDefaults);
}

MethodSignatureRecord::~MethodSignatureRecord() {
  gc::GC* gc = gc::GC::gcOf(this);
  // Without room for defaults the atom slots do not exist, so they must not be touched.
  if (!m_hasDefaults || gc->sweeping() || gc->destroying()) return;
  for (int32_t k = 0; k < optionalCount; ++k) releaseAtomSlot(&defaults()[k]);
}

void MethodSignatureRecord::setParamTraits(int32_t i, Traits* traits) {
  gc::GC::writeBarrier(gc::GC::gcOf(this), this, &args()[i], traits);
}

void MethodSignatureRecord::setDefault(int32_t k, Atom value) {
  writeBarrierAtom(gc::GC::gcOf(this), this, &defaults()[k], value);
}

}  // namespace velmora
