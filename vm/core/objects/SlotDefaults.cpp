// Applying slot defaults: walks each type's trait list in the block, finds
// every slot trait's place through the type's own bindings and stores its
// value in the slot's storage form.
//
// Invariant: a slot is written only when its trait is one this type itself
// declares (its number lies past the base's slots), so a malformed list can
// never make the walk write into another type's slots or past the object.
#include "vm/core/objects/SlotDefaults.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <vector>

#include "gc/collector/GC.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/values/Atom.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/TraitsReader.h"

namespace velmora {

namespace {

template <class T>
void storeScalar(char* slot, T value) {
  std::memcpy(slot, &value, sizeof value);
}

// Stores value (a legal default of the slot's type) unless a zeroed slot of
// that storage already means it; whether it stored.
bool storeDefault(gc::GC* gc, void* object, uint32_t offset, SlotStorage storage, Atom value) {
  char* slot = static_cast<char*>(object) + offset;
  switch (storage) {
    case kSlotAtom:
      // Every atom differs from the zeroed word (which reads as null), so
      // undefined, an untyped slot's start, is stored too.
      writeBarrierAtom(gc, object, reinterpret_cast<Atom*>(slot), value);
      return true;
    case kSlotString:
    case kSlotNamespace:
    case kSlotObject:
      // A legal default of these types is null or, for String and
      // Namespace, a constant of the type.
      if (atomIsNullOrUndefined(value)) return false;
      gc::GC::writeBarrierRC(gc, object, slot, atomPtr(value));
      return true;
    case kSlotInt:
      if (const int32_t v = atomToInt32(value)) {
        storeScalar(slot, v);
        return true;
      }
      return false;
    case kSlotUint:
      if (const uint32_t v = atomToUint32(value)) {
        storeScalar(slot, v);
        return true;
      }
      return false;
    case kSlotBoolean:
      if (atomToBoolean(value)) {
        storeScalar(slot, uint32_t(1));
        return true;
      }
      return false;
    case kSlotNumber: {
      // -0 compares equal to 0 and is left as the zeroed +0.
      const double v = atomToNumber(value);
      if (v == 0) return false;
      storeScalar(slot, v);
      return true;
    }
  }
  return false;
}

bool hasTraitList(TraitsPosType posType) {
  switch (posType) {
    case kTraitsInstance:
    case kTraitsClass:
    case kTraitsScript:
    case kTraitsActivation:
      return true;
    default:
      return false;  // interfaces declare no slots; the others have no list
  }
}

// One store of a declared value: the slot's place, its storage form and the
// value (the pool's constant, which the pool keeps alive as long as the
// type).
struct SlotDefaultStore {
  uint32_t offset;
  SlotStorage storage;
  Atom value;
};

// The stores a type's walk made, kept on the type so the next objects of
// it repeat them without decoding the trait list again.
struct SlotDefaultStores {
  uint32_t count;
  SlotDefaultStore stores[1];
};

void keepStores(Traits* traits, const std::vector<SlotDefaultStore>& made) {
  gc::GC* gc = traits->core()->gc();
  const size_t bytes = offsetof(SlotDefaultStores, stores) + made.size() * sizeof(SlotDefaultStore);
  auto* kept = static_cast<SlotDefaultStores*>(gc->alloc(bytes, gc::kGCZero | gc::kGCContainsPointers));
  kept->count = uint32_t(made.size());
  for (size_t i = 0; i < made.size(); ++i) kept->stores[i] = made[i];
  traits->setSlotDefaultStores(kept);
}

// Whether the walk stored a value (a type that declares none is marked, so
// later objects skip it; one that declares some keeps its stores, so later
// objects repeat them).
bool applyOwnDefaults(Traits* traits, void* object) {
  if (traits->flags() & Traits::kNoSlotDefaults) return false;
  if (const auto* kept = static_cast<const SlotDefaultStores*>(traits->slotDefaultStores())) {
    gc::GC* gc = traits->core()->gc();
    for (uint32_t i = 0; i < kept->count; ++i) {
      const SlotDefaultStore& store = kept->stores[i];
      storeDefault(gc, object, store.offset, store.storage, store.value);
    }
    return true;
  }
  PoolObject* pool = traits->pool;
  if (!pool || !traits->traitsPos() || !hasTraitList(traits->posType())) return false;
  TraitsBindings* tb = traits->getTraitsBindings();
  assert(tb->ownsTables() && "slot defaults need a resolved type");
  if (!tb->ownsTables()) return false;
  const uint32_t baseSlots = tb->base ? tb->base->slotCount : 0;
  if (tb->slotCount == baseSlots) {
    traits->setFlag(Traits::kNoSlotDefaults);
    return false;
  }
  gc::GC* gc = traits->core()->gc();
  TraitsReader reader(pool, traits->traitsPos());
  if (!reader.skipToTraitList(traits->posType())) return false;
  const uint32_t count = reader.u30();
  std::vector<SlotDefaultStore> made;
  for (uint32_t i = 0; i < count && reader.ok(); ++i) {
    TraitRecord trait;
    if (!reader.readTrait(trait)) return !made.empty();
    if (trait.kind != kTraitSlot && trait.kind != kTraitConst) continue;
    Multiname name;
    if (!pool->resolveQNameAt(trait.nameIndex, name, nullptr)) continue;
    const Binding binding = tb->bindings.getByMultiname(name);
    if (bindingKind(binding) != kBindVar && bindingKind(binding) != kBindConst) continue;
    const uint32_t slot = bindingId(binding);
    if (slot < baseSlots || slot >= tb->slotCount) continue;
    const Atom value =
        pool->getLegalDefaultValue(nullptr, trait.valueIndex, trait.valueKind, tb->slotType(slot));
    const SlotDefaultStore store{tb->slotOffset(slot), tb->slotStorage(slot), value};
    if (storeDefault(gc, object, store.offset, store.storage, store.value)) made.push_back(store);
  }
  // A list read only in part is walked again by the next object.
  if (!reader.ok()) return !made.empty();
  if (made.empty()) traits->setFlag(Traits::kNoSlotDefaults);
  else keepStores(traits, made);
  return !made.empty();
}

}  // namespace

void applySlotDefaults(Traits* traits, void* object) {
  if (!traits) return;
  applySlotDefaults(traits->base, object);
  applyOwnDefaults(traits, object);
}

}  // namespace velmora
