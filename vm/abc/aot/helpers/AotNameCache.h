// The name cache of compiled code: for each multiname index of a pool, the
// record compiled code names a property by, parsed once and kept, the
// binding last looked up for it with the receiver VTable it was looked up
// for, and the last direct call made by that name: the callee the binding
// gave on a receiver VTable and the packing plan of the call. A name whose
// local part comes at run time (`o[name]` with a String) keeps the bindings
// its run-time names found, per receiver VTable and interned name. The call,
// property and keyed helpers read their names here instead of parsing the
// block's bytes on every call. Beside it, the call sites of a calling
// environment (MethodEnv::callSites): per name index that environment
// calls by, its own copy of the last direct call, so that a call site
// whose receivers keep one VTable finds its callee in one step, without
// the pool's table.
//
// Invariants: a cached binding is the one lookupBinding gives for (the
// VTable's traits, the name); traits bindings never change, nor do a
// resolved VTable's methods, so both records are checked by VTable identity
// alone and a receiver of any other VTable looks its binding up again. A
// plan also holds only while the callee's method keeps the function it was
// made for. Dynamic properties are never cached: a binding of kind none
// still goes to the receiver's own lookup each time. The table
// belongs to the pool (PoolObject::nameCache) and lives in collected memory
// scanned for pointers, so the VTables, environments and traits it holds
// are traced and stay valid while they are cached; the names' strings and
// namespaces are the pool's own.
#pragma once

#include <cstdint>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/convention/AotTypeSignature.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora {

class VTable;

// The shape of a direct call, one word: the signature word, the key (the
// result kind and the receiver rule the plan assumed) and, for a kept
// call, whether its plan is plain, so that a plain call site is checked by
// one comparison.
inline constexpr uint64_t kAotPlainCallShape = uint64_t(1) << 63;
constexpr uint64_t aotCallShape(AotTypeSignature sig, uint32_t key) { return uint64_t(key) << 32 | sig; }

// The last direct call by a name: on a receiver of `vtable`, the callee and
// the plan made for one shape of call.
struct AotDirectCall {
  VTable* vtable;  // null: none
  MethodEnv* callee;
  MethodInfo* method;  // the callee's
  uint64_t shape;      // aotCallShape of the plan's sig and key, with kAotPlainCallShape for a plain plan
  AotCallPlan plan;

  // Whether the call was kept for a receiver of the VTable with a call of
  // the shape; as a plain call when plain is kAotPlainCallShape, as any when
  // 0. (Each test on its own, as a hit is expected: the compiler's guess
  // that two words differ would otherwise lay the call out as the rare
  // path.)
  bool keptFor(const VTable* receiverVTable, uint64_t callShape, uint64_t plain) const {
    const uint64_t kept = plain ? shape : shape & ~kAotPlainCallShape;
    if (vtable != receiverVTable) [[unlikely]]
      return false;
    return kept == (callShape | plain);
  }
  // Whether the callee's method still has the function the plan was made
  // for (asked of a kept call only: an empty record has no method).
  bool planHolds() const { return method->handler() == plan.entry.function; }
  // Both: the call holds for such a receiver and call.
  bool holdsFor(const VTable* receiverVTable, uint64_t callShape, uint64_t plain) const {
    if (!keptFor(receiverVTable, callShape, plain)) [[unlikely]]
      return false;
    return planHolds();
  }
};

// The bindings one run-time-name index found, by the interned name and the
// receiver VTable: sets of two slots chosen by a hash of the pair, the
// pair found last first (a third pair of a set displaces the older).
// Collected memory scanned for pointers, so its VTables and names stay
// alive while kept and a slot never matches a new object at an old address.
struct AotRuntimeNameBindings {
  static constexpr uint32_t kSetBits = 6;
  static constexpr uint32_t kSets = 1u << kSetBits;
  struct Slot {
    VTable* vtable;  // null: empty
    String* name;    // interned
    Binding binding;
  };
  Slot slots[kSets * 2];

  Slot* setOf(const VTable* vtable, const String* name) {
    const uint64_t key = (uint64_t(uintptr_t(name)) >> 4) ^ (uint64_t(uintptr_t(vtable)) >> 6);
    return &slots[2 * ((key * 0x9E3779B97F4A7C15ull) >> (64 - kSetBits))];
  }
};

// One multiname index.
struct AotNameEntry {
  Multiname name;
  VTable* vtable;  // whose traits `binding` was looked up in; null: none yet
  Binding binding;
  uint32_t parsed;  // name holds the parsed record
  AotDirectCall call;
  AotRuntimeNameBindings* runtimeNames;  // made on the first run-time name
};

// The call sites of one calling environment, direct-mapped by the low bits
// of the name index (two names of one method that share a slot take it in
// turn); collected memory scanned for pointers, like the pool's table.
struct AotCallSites {
  static constexpr uint32_t kSlots = 8;
  struct Site {
    uint32_t index;  // the name index of the call; the call's vtable is null while the slot is empty
    AotDirectCall call;
  };
  Site sites[kSlots];

  Site& siteOf(uint32_t index) { return sites[index % kSlots]; }
};

// Keeps a direct call, made or found by the name of index, as the call site
// of env (the caller's environment) for that index.
void aotKeepCallSite(MethodEnv* env, uint32_t index, const AotDirectCall& call);

// The pool's entries, in pages made on first use (a pool names many more
// types and slots than compiled code ever looks up by name).
struct AotNameCache {
  static constexpr uint32_t kPageEntries = 32;
  struct Page {
    AotNameEntry entries[kPageEntries];
  };

  uint32_t count;  // multiname indexes covered (pageCount * kPageEntries at most)
  Page* pages[1];  // count / kPageEntries rounded up, allocated with the table
};

// The entry of index in env's pool, its name parsed. An index outside the
// pool's multinames raises VerifyError 1107.
AotNameEntry* aotNameEntrySlow(MethodEnv* env, uint32_t index);
inline AotNameEntry* aotNameEntry(MethodEnv* env, uint32_t index) {
  const AotNameCache* cache = env->method()->pool()->nameCache;
  if (cache && index < cache->count) {
    AotNameCache::Page* page = cache->pages[index / AotNameCache::kPageEntries];
    if (page) {
      AotNameEntry* entry = &page->entries[index % AotNameCache::kPageEntries];
      if (entry->parsed) return entry;
    }
  }
  return aotNameEntrySlow(env, index);
}

// The binding of the entry's name on a receiver of the VTable.
Binding aotNameBindingSlow(MethodEnv* env, AotNameEntry* entry, VTable* vtable);
inline Binding aotNameBinding(MethodEnv* env, AotNameEntry* entry, VTable* vtable) {
  return entry->vtable == vtable ? entry->binding : aotNameBindingSlow(env, entry, vtable);
}

// The binding of the entry's name completed with a run-time name (`name`,
// the entry's record with its local part set to that interned name) on a
// receiver of the VTable.
Binding aotRuntimeNameBindingSlow(MethodEnv* env, AotNameEntry* entry, VTable* vtable, const Multiname& name);
inline Binding aotRuntimeNameBinding(MethodEnv* env, AotNameEntry* entry, VTable* vtable,
                                     const Multiname& name) {
  if (AotRuntimeNameBindings* kept = entry->runtimeNames) {
    const AotRuntimeNameBindings::Slot* set = kept->setOf(vtable, name.name());
    if (set[0].vtable == vtable && set[0].name == name.name()) return set[0].binding;
    if (set[1].vtable == vtable && set[1].name == name.name()) return set[1].binding;
  }
  return aotRuntimeNameBindingSlow(env, entry, vtable, name);
}

// Keeps a direct call in the entry.
void aotNameKeepCall(MethodEnv* env, AotNameEntry* entry, const AotDirectCall& call);

}  // namespace velmora
