// Making, filling, parsing through and releasing a binding.
#include "vm/abc/AotBinding.h"

#include "base/Check.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "vm/abc/AbcParser.h"
#include "vm/abc/ScriptBuffer.h"
#include "vm/core/debug/Debugger.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora {

namespace {

// The memory is zeroed, so an id that no table entry names reads as null.
template <class Entry>
const Entry** allocArray(AvmCore* core, uint32_t count) {
  // Keeps the byte size below from wrapping even with a 32-bit size_t: at most (2^30 - 1) * 4 =
  // 2^32 - 4.
  if (count >= (1u << 30)) gc::abortTooLargeAllocation();
  const size_t words = count ? count : 1;
  return static_cast<const Entry**>(core->gc()->alloc(words * sizeof(void*), gc::kGCZero));
}

// Stores the address of each entry, not a copy, so the table must outlive the array. A null table
// stores nothing.
template <class Entry, class IdOf>
void fill(const Entry** array, uint32_t count, const Entry* first, IdOf idOf) {
  for (const Entry* e = first; e && idOf(*e) != -1; ++e) {
    const int32_t id = idOf(*e);
    // -1 has already ended the loop, so the sign test meets only -2 and below. With a count of 3,
    // ids 0 to 2 pass; with a count of 0, none does, though the array has one word.
    if (id < 0 || uint32_t(id) >= count)
      PLUMO_FATAL("native table entry %d lies outside the binding's %u slots", id, count);
    array[id] = e;
  }
}

}  // namespace

// The lookup arrays hold only nulls until the two fill functions run, so fill them before parsing.
AotBinding aotBindingMake(AvmCore* core, const AotAbcDescriptor* descriptor, uint32_t methodCount,
                          uint32_t classCount) {
  AotBinding binding{};
  binding.core = core;
  binding.descriptor = descriptor;
  binding.abcBytes = descriptor->abcBytes;
  binding.abcLength = descriptor->abcLength;
  binding.methodTable = descriptor->methodTable;
  binding.nativeMethods = allocArray<AotNativeMethodEntry>(core, methodCount);
  binding.nativeClasses = allocArray<AotNativeClassEntry>(core, classCount);
  binding.nativeMethodCount = methodCount;
  binding.nativeClassCount = classCount;
  return binding;
}

void aotBindingFillMethods(AotBinding& binding, const AotNativeMethodEntry* first) {
  fill(binding.nativeMethods, binding.nativeMethodCount, first,
       [](const AotNativeMethodEntry& e) { return e.methodId; });
}

void aotBindingFillClasses(AotBinding& binding, const AotNativeClassEntry* first) {
  fill(binding.nativeClasses, binding.nativeClassCount, first,
       [](const AotNativeClassEntry& e) { return e.classId; });
}

PoolObject* aotBindingParseStored(AotBinding& binding, Domain* domain) {
  AvmCore* core = binding.core;
  auto* buffer = new (core->gc()) ConstDataScriptBufferImpl(binding.abcBytes, binding.abcLength);
  // A refused block throws from here: the debugger is not told of a pool, and the arrays remain
  // for the caller to release.
  PoolObject* pool = AbcParser::decodeAbc(core, buffer, nullptr, domain, &binding, core->defaultApiVersion());
  if (Debugger* debugger = core->debugger()) debugger->newPool(pool, buffer);
  return pool;
}

void aotBindingRelease(AotBinding& binding) {
  // Frees the pointer array alone; the table entries it points to are untouched.
  if (binding.nativeMethods) gc::GC::freeObject(const_cast<AotNativeMethodEntry**>(binding.nativeMethods));
  if (binding.nativeClasses) gc::GC::freeObject(const_cast<AotNativeClassEntry**>(binding.nativeClasses));
  binding.nativeMethods = nullptr;
  binding.nativeClasses = nullptr;
  // With a zero count, a later fill stops at its first entry instead of writing through the null
  // array.
  binding.nativeMethodCount = 0;
  binding.nativeClassCount = 0;
}

}  // namespace velmora
