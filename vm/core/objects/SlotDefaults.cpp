// Applying slot defaults: walks each type's trait list in the block, finds
// every slot trait's place through the type's own bindings and stores its
// value in the slot's storage form.
//
// Invariant: a slot is written only when its trait is one this type itself
// declares (its number lies past the base's slots), so a malformed list can
// never make the walk write into another type's slots or past the object.
#include "vm/core/objects/SlotDefaults.h"

#include <cassert>
#include <cstring>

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

// Whether the walk stored a value (a type that declares none is marked, so
// later objects skip it).
bool applyOwnDefaults(Traits* traits, void* object) {
  if (traits->flags() & Traits::kNoSlotDefaults) return false;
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
  bool stored = false;
  for (uint32_t i = 0; i < count && reader.ok(); ++i) {
    TraitRecord trait;
    if (!reader.readTrait(trait)) return stored;
    if (trait.kind != kTraitSlot && trait.kind != kTraitConst) continue;
    Multiname name;
    if (!pool->resolveQNameAt(trait.nameIndex, name, nullptr)) continue;
    const Binding binding = tb->bindings.getByMultiname(name);
    if (bindingKind(binding) != kBindVar && bindingKind(binding) != kBindConst) continue;
    const uint32_t slot = bindingId(binding);
    if (slot < baseSlots || slot >= tb->slotCount) continue;
    const Atom value =
        pool->getLegalDefaultValue(nullptr, trait.valueIndex, trait.valueKind, tb->slotType(slot));
    stored |= storeDefault(gc, object, tb->slotOffset(slot), tb->slotStorage(slot), value);
  }
  if (!stored && reader.ok()) traits->setFlag(Traits::kNoSlotDefaults);
  return stored;
}

}  // namespace

void applySlotDefaults(Traits* traits, void* object) {
  if (!traits) return;
  applySlotDefaults(traits->base, object);
  applyOwnDefaults(traits, object);
}

}  // namespace velmora
