// VTable creation, linking (one environment per dispatch id, shared with
// the base where the method is the same), the vector type application and
// the sampler's size estimate.
#include "vm/core/traits/VTable.h"

#include <algorithm>
#include <new>

#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora {

namespace {

bool poolIsVerbose(const MethodInfo* method) { return method->pool() && method->pool()->verbose; }

}  // namespace

VTable* VTable::create(gc::GC* gc, Traits* traits, VTable* base, Toplevel* toplevel) {
  // The method array is allocated as the object's tail and cannot grow later, so its size is fixed
  // by the method count at creation, with at least one entry.
  const uint32_t capacity = std::max<uint32_t>(1, traits->getTraitsBindings()->methodCount);
  return new (gc, gc::GCTail{size_t(capacity) * sizeof(MethodEnv*)}) VTable(toplevel, base, traits, capacity);
}

void VTable::setMethod(uint32_t dispatchId, MethodEnv* env) {
  // The index is not checked; callers must stay below the capacity.
  gc::GC::writeBarrier(gc::GC::gcOf(this), this, &methods()[dispatchId], env);
}

MethodEnv* VTable::makeMethodEnv(MethodInfo* method, ScopeChain* scope) {
  MethodEnv* env = MethodEnv::create(gc::GC::gcOf(this), method, scope);
  const int32_t id = method->methodId();
  // A method without an id, or a scope without an environment to register in, still gets a usable
  // MethodEnv, just an unregistered one.
  if (id < 0 || !scope->abcEnv) return env;
  // When registration is turned down, the new environment is returned all the same; only a verbose
  // pool prints the warning.
  if (!scope->abcEnv->registerMethod(uint32_t(id), env) && poolIsVerbose(method)) {
    PrintWriter& console = traits->core()->console();
    console.writeCString("WARNING: tried to re-register global MethodEnv for ")
        .writeString(method->getMethodName())
        .writeChar('\n');
  }
  return env;
}

void VTable::resolve(ScopeChain* scope) {
  if (linked) return;
  // Set before any work, so a nested or repeated call returns at once.
  linked = true;
  // Must come before the bindings are read, since methodAt() needs the method table that
  // resolution asks for.
  if (!traits->isResolved()) {
    traits->resolveWithBases(m_toplevel);
    gc::writeBarrier(&traits->declaringScope, scope->scopeTypeChain);
  }
  // An init that is already set is kept; newParameterizedVTable() relies on this to hand over the
  // template's.
  if (traits->init && !init) gc::writeBarrier(&init, makeMethodEnv(traits->init, scope));

  const TraitsBindings* tb = traits->getTraitsBindings();
  const TraitsBindings* baseTb = base ? base->traits->getTraitsBindings() : nullptr;
  // The bindings may report more methods than the tail was allocated for, so the smaller number
  // limits the writes.
  const uint32_t count = std::min(tb->methodCount, m_capacity);
  for (uint32_t i = 0; i < count; ++i) {
    MethodInfo* method = tb->methodAt(i);
    // The same MethodInfo at the same id means the method was not overridden, and the base's
    // environment is shared. It is copied as it stands, so the base must have been resolved before
    // this table.
    if (method && baseTb && i < baseTb->methodCount && baseTb->methodAt(i) == method &&
        i < base->m_capacity) {
      setMethod(i, base->methodAt(i));
    } else if (method) {
      setMethod(i, makeMethodEnv(method, scope));
    } else if (traits->pool && traits->pool->verbose) {
      // An id may be empty for a good reason, such as the undefined half of an accessor pair.
      traits->core()
          ->console()
          .writeCString("WARNING: empty disp_id ")
          .writeInt(int32_t(i))
          .writeCString(" on ");
      traits->core()->console().writeString(traits->formatName(traits->core())).writeChar('\n');
    }
  }
  if (base) {
    // The flag follows the base in both directions: it is cleared as well as set. Without a base
    // it is left alone.
    if (base->traits->flags() & Traits::kExternalTable) {
      traits->setFlag(Traits::kExternalTable);
    } else {
      traits->clearFlag(Traits::kExternalTable);
    }
  }
}

VTable* VTable::newParameterizedVTable(Traits* elementType, String* fullName, const VectorTemplate& from) {
  AvmCore* core = traits->core();
  PoolObject* pool = traits->pool;
  String* className = core->internString(core->concatOrNull(fullName, core->newConstantCString("$")));
  Namespace* ns = traits->ns();
  // An existing class traits of this name, the full name with "$" appended, is reused together
  // with its instance traits. Only the first application creates them.
  Traits* classTraits = pool->getTraits(Multiname(ns, className), m_toplevel, true);
  Traits* instanceTraits = classTraits ? classTraits->itraits : nullptr;
  if (!classTraits) {
    classTraits = Traits::newParameterizedTraits(traits, className, ns, traits->base);
    instanceTraits = pool->resolveParameterizedType(m_toplevel, traits->itraits, elementType);
    gc::writeBarrier(&classTraits->itraits, instanceTraits);
  }
  gc::GC* gc = gc::GC::gcOf(this);
  VTable* classVTable = create(gc, classTraits, from.classBase, m_toplevel);
  VTable* instanceVTable = create(gc, instanceTraits, from.instanceBase, m_toplevel);
  // Must precede the resolve below, which would otherwise create a new init environment.
  gc::writeBarrier(&instanceVTable->init, from.instanceInit);
  gc::writeBarrier(&classVTable->ivtable, instanceVTable);
  // Each table gets the template's scope retargeted to itself, while the AbcEnv stays the
  // template's.
  classVTable->resolve(from.classScope->retarget(classVTable, from.classScope->abcEnv));
  instanceVTable->resolve(from.instanceScope->retarget(instanceVTable, from.instanceScope->abcEnv));
  return classVTable;
}

uint64_t VTable::sizeEstimate() const {
  const TraitsBindings* tb = traits->getTraitsBindings();
  const TraitsBindings* baseTb = base ? base->traits->getTraitsBindings() : nullptr;
  // With 3 methods, of which one is its own and has 2 parameters, the sum is 28 + 12 + 48 + 16 =
  // 104.
  uint64_t bytes = 28 + 4 * uint64_t(tb->methodCount);
  // Without the tables methodAt() has nothing to read, so the loop is skipped and the estimate
  // stays at the fixed part.
  for (uint32_t i = 0; i < tb->methodCount && tb->ownsTables(); ++i) {
    MethodInfo* method = tb->methodAt(i);
    if (!method) continue;
    // Mirrors the sharing in resolve(): an environment taken from the base is not counted again
    // here.
    if (baseTb && baseTb->ownsTables() && i < baseTb->methodCount && baseTb->methodAt(i) == method) continue;
    // Compiled bodies live in the executable; the pool records no size
    // for them, so only the environment and its parameters count.
    const MethodSignatureRecord* signature = method->peekSignature();
    bytes += 48 + 8 * uint64_t(signature ? signature->paramCount : 0);
  }
  // A class's table includes the estimate of its instance table; the base's is not added.
  if (ivtable) bytes += ivtable->sizeEstimate() + 28;
  return bytes;
}

}  // namespace velmora
