// The slow paths of the name cache: making the table and its pages, parsing
// a name the first time it is asked for, looking a binding up for a VTable
// the entry has not seen. Invariant: every store of a pointer into the
// table passes the collector's write barrier of the memory that holds it.
#include "vm/abc/aot/helpers/AotNameCache.h"

#include <cstring>

#include "gc/collector/GC.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

constexpr int kTableFlags = gc::kGCZero | gc::kGCContainsPointers;

// The table covering at least count indexes; an older, smaller one keeps
// its pages.
AotNameCache* tableFor(PoolObject* pool, uint32_t count) {
  AotNameCache* old = pool->nameCache;
  if (old && count <= old->count) return old;
  gc::GC* gc = pool->core->gc();
  const uint32_t pageCount = (count + AotNameCache::kPageEntries - 1) / AotNameCache::kPageEntries;
  const size_t bytes =
      offsetof(AotNameCache, pages) + sizeof(AotNameCache::Page*) * (pageCount ? pageCount : 1);
  auto* table = static_cast<AotNameCache*>(gc->alloc(bytes, kTableFlags));
  table->count = pageCount * AotNameCache::kPageEntries;
  if (old)
    std::memcpy(table->pages, old->pages,
                sizeof(AotNameCache::Page*) * (old->count / AotNameCache::kPageEntries));
  gc::GC::writeBarrier(gc, pool, &pool->nameCache, table);
  return table;
}

}  // namespace

AotNameEntry* aotNameEntrySlow(MethodEnv* env, uint32_t index) {
  PoolObject* pool = env->method()->pool();
  const uint32_t count = pool->multinameOffsets.length();
  if (index >= count) throwVmError(pool->core, env->toplevel(), ErrorClass::kVerifyError, kCorruptByteCode);
  AotNameCache* table = tableFor(pool, count);
  gc::GC* gc = pool->core->gc();
  AotNameCache::Page*& page = table->pages[index / AotNameCache::kPageEntries];
  if (!page) {
    auto* made = static_cast<AotNameCache::Page*>(gc->alloc(sizeof(AotNameCache::Page), kTableFlags));
    gc::GC::writeBarrier(gc, table, &page, made);
  }
  AotNameEntry* entry = &page->entries[index % AotNameCache::kPageEntries];
  Multiname name;
  pool->parseMultiname(index, name);
  gc->writeBarrierTrapAddress(entry);
  entry->name = name;
  entry->parsed = 1;
  return entry;
}

Binding aotNameBindingSlow(MethodEnv* env, AotNameEntry* entry, VTable* vtable) {
  const Binding binding = env->toplevel()->lookupBinding(vtable->traits, &entry->name);
  env->core()->gc()->writeBarrierTrapAddress(entry);
  entry->vtable = vtable;
  entry->binding = binding;
  return binding;
}

Binding aotRuntimeNameBindingSlow(MethodEnv* env, AotNameEntry* entry, VTable* vtable,
                                  const Multiname& name) {
  const Binding binding = env->toplevel()->lookupBinding(vtable->traits, &name);
  gc::GC* gc = env->core()->gc();
  AotRuntimeNameBindings* kept = entry->runtimeNames;
  if (!kept) {
    kept = static_cast<AotRuntimeNameBindings*>(gc->alloc(sizeof(AotRuntimeNameBindings), kTableFlags));
    gc->writeBarrierTrapAddress(entry);
    entry->runtimeNames = kept;
  }
  // The newest pair of a set goes first, the one it displaces second.
  AotRuntimeNameBindings::Slot* set = kept->setOf(vtable, name.name());
  gc->writeBarrierTrapAddress(kept);
  set[1] = set[0];
  set[0] = {vtable, name.name(), binding};

  return binding;
}

void aotNameKeepCall(MethodEnv* env, AotNameEntry* entry, const AotDirectCall& call) {
  env->core()->gc()->writeBarrierTrapAddress(entry);
  entry->call = call;
}

void aotKeepCallSite(MethodEnv* env, uint32_t index, const AotDirectCall& call) {
  gc::GC* gc = env->core()->gc();
  AotCallSites* sites = env->callSites();
  if (!sites) {
    sites = static_cast<AotCallSites*>(gc->alloc(sizeof(AotCallSites), kTableFlags));
    env->setCallSites(sites);
  }
  gc->writeBarrierTrapAddress(sites);
  AotCallSites::Site& site = sites->siteOf(index);
  site.index = index;
  site.call = call;
}

}  // namespace velmora
