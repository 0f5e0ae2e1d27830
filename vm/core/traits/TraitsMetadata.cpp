// Building the metadata table: a second walk of the trait list that records
// each trait's metadata position at its slot number or dispatch id, taken
// from the type's bindings so the numbering is the bindings' own.
//
// Invariant: only traits with the metadata attribute record a position.
#include "vm/core/traits/TraitsMetadata.h"

#include "vm/abc/PoolObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/TraitsReader.h"

namespace velmora {

TraitsMetadata* TraitsMetadata::build(Traits* owner) {
  AvmCore* core = owner->core();
  gc::GC* gc = core->gc();
  PoolObject* pool = owner->pool;
  if (pool && pool->verbose) {
    core->console()
        .writeCString("Generate TraitsMetadata for ")
        .writeString(owner->formatName(core))
        .writeCString("\n");
  }
  TraitsMetadata* baseTm = owner->base ? owner->base->getTraitsMetadata() : nullptr;
  // The bindings must be complete first: both the counts and the index of each trait are read from
  // them.
  TraitsBindings* tb = owner->getTraitsBindings();
  auto* tm = new (gc) TraitsMetadata(baseTm, pool);
  tm->slotCount = tb->slotCount;
  tm->methodCount = tb->methodCount;
  tm->classMetadataPos = owner->metadataPos;
  // One array serves both kinds: slots come first and dispatch ids follow from index slotCount.
  const uint32_t total = tm->slotCount + tm->methodCount;
  if (total) {
    // The entries point into byte code, so the array is allocated without the contains-pointers
    // flag. Zeroing makes every entry start as "no metadata".
    tm->m_positions = static_cast<const uint8_t**>(gc->alloc(total * sizeof(void*), gc::kGCZero));
    gc::GC::writeBarrier(gc, tm, &tm->m_positions, tm->m_positions);
  }
  const TraitsPosType posType = owner->posType();
  // These types have no trait list the reader can skip to. Their table stays all null, and lookups
  // pass on to the base.
  if (!pool || !owner->traitsPos() || posType == kTraitsCatch || posType == kTraitsNone ||
      posType == kTraitsParameterized)
    return tm;
  TraitsReader reader(pool, owner->traitsPos());
  if (!reader.skipToTraitList(posType)) return tm;
  for (uint32_t n = reader.u30(); n && reader.ok(); --n) {
    TraitRecord trait;
    if (!reader.readTrait(trait)) break;
    // Function traits bind nothing, so there is no number to record them under.
    if (!(trait.attributes & kTraitMetadata) || trait.kind == kTraitFunction) continue;
    Multiname name;
    if (!pool->resolveQNameAt(trait.nameIndex, name, nullptr)) continue;
    const Binding b = tb->findBinding(name);
    uint32_t index;
    switch (bindingKind(b)) {
      case kBindVar:
      case kBindConst:
        index = bindingId(b);
        break;
      case kBindMethod:
      case kBindGet:
      case kBindGetSet:
        // A pair shares one binding whose id is the getter's. With 3 slots and a pair at id 4, the
        // getter is recorded at 7 and the setter at 8.
        index = tm->slotCount + bindingId(b) + (trait.kind == kTraitSetter ? 1 : 0);
        break;
      case kBindSet:
        // A lone setter still sits one above the bound id, because the getter's id is reserved.
        index = tm->slotCount + bindingId(b) + 1;
        break;
      default:
        // Continues the trait loop, not the switch, so `index` is never used unset.
        continue;
    }
    if (index < total) tm->m_positions[index] = trait.metadata;
  }
  return tm;
}

const uint8_t* TraitsMetadata::find(uint32_t index, bool slots, PoolObject** where) const {
  for (const TraitsMetadata* tm = this; tm; tm = tm->base) {
    const uint32_t count = slots ? tm->slotCount : tm->methodCount;
    // A type that does not reach this number, or has no table, is passed over.
    if (index >= count || !tm->m_positions) continue;
    const uint8_t* pos = tm->m_positions[slots ? index : tm->slotCount + index];
    // An override without metadata of its own therefore answers with that of the nearest base that
    // has some.
    if (!pos) continue;
    *where = tm->pool;
    // The pool goes with the position, because a base may come from a different pool than the type
    // asked about.
    return pos;
  }
  *where = nullptr;
  return nullptr;
}

const uint8_t* TraitsMetadata::slotMetadataPos(uint32_t slot, PoolObject** where) const {
  return find(slot, true, where);
}
const uint8_t* TraitsMetadata::methodMetadataPos(uint32_t id, PoolObject** where) const {
  return find(id, false, where);
}

}  // namespace velmora
