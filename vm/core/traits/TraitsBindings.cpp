// Building a type's bindings from its trait list: the walk, the override
// rules, slot numbering with the same-pool rule, the slot layout, the method
// table and the interface imports; and the lookups along the chain.
//
// Invariant: the walk reads the published trait record format with bounds
// checks, and every decision depends only on the byte code, the bases'
// bindings and the remembered capacity, so a rebuild after a collection
// gives the same table, slots and methods.
#include "vm/core/traits/TraitsBindings.h"

#include <vector>

#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/traits/SlotLayout.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsReader.h"

namespace velmora {

namespace {

// Number has to be tested first: its value, 7, also passes the kSlotInt test and would be grouped
// with the 32-bit scalars.
SlotGroup slotGroupOf(SlotStorage storage) {
  if (storage == kSlotNumber) return SlotGroup::kNumber;
  if (storage >= kSlotInt) return SlotGroup::kScalar32;
  return SlotGroup::kPointer;
}

// The override legality table: whether a trait creating kind k may stand
// over an inherited binding of kind i, and whether it must then carry the
// override attribute.
bool overrideIsLegal(BindingKind inherited, BindingKind k, bool hasOverride) {
  // A single inherited half may be completed without the override attribute. Over an inherited
  // getter, a new getter must carry it and a new setter must not; once both halves are inherited,
  // either one needs it.
  switch (inherited) {
    case kBindNone:
      return !hasOverride;
    case kBindMethod:
      return k == kBindMethod && hasOverride;
    case kBindGet:
      return k != kBindMethod && hasOverride == (k == kBindGet);
    case kBindSet:
      return k != kBindMethod && hasOverride == (k == kBindSet);
    case kBindGetSet:
      return k != kBindMethod && hasOverride;
    default:
      return false;  // variables, constants and classes
  }
}

// Whether a class's binding satisfies an interface's.
bool satisfies(Binding classBinding, Binding interfaceBinding) {
  // An absent binding has kind 0 and fails both tests, so callers may pass a failed lookup
  // straight in.
  if (bindingKind(interfaceBinding) == kBindMethod) return bindingKind(classBinding) == kBindMethod;
  return isAccessorBinding(classBinding);
}

}  // namespace

SlotStorage slotStorageOf(const Traits* type) {
  // A null type means `*`, so a type that could not be resolved ends up as an atom slot too.
  if (!type) return kSlotAtom;
  switch (type->builtinType) {
    case kBuiltinObject:
      return kSlotAtom;
    case kBuiltinString:
      return kSlotString;
    case kBuiltinNamespace:
      return kSlotNamespace;
    case kBuiltinInt:
      return kSlotInt;
    case kBuiltinUint:
      return kSlotUint;
    case kBuiltinBoolean:
      return kSlotBoolean;
    case kBuiltinNumber:
      return kSlotNumber;
    default:
      return kSlotObject;
  }
}

TraitsBindings::TraitsBindings(gc::GC* gc, Traits* owner, TraitsBindings* base)
    : owner(owner), base(base), bindings(gc) {}

// The walk starts at the base, so it can run while the bindings of `traits` itself are still being
// built; it only asks the bases for theirs.
bool TraitsBindings::allowsEarlyBinding(const Traits* traits) {
  for (const Traits* t = traits->base; t; t = t->base) {
    TraitsBindings* tb = const_cast<Traits*>(t)->getTraitsBindings();
    const uint32_t baseSlots = t->base ? const_cast<Traits*>(t->base)->getTraitsBindings()->slotCount : 0;
    // A base counts only if it adds slots of its own. One from another pool with 3 slots over its
    // own base's 3 is harmless, while one with 4 over 3 turns early binding off.
    if (tb->slotCount > baseSlots && t->pool != traits->pool) return false;
  }
  return true;
}

Binding TraitsBindings::findBinding(const Multiname& name) const {
  for (const TraitsBindings* tb = this; tb; tb = tb->base) {
    // Zero can stand for "not here" because a real binding has a nonzero kind: even slot 0 as a
    // variable is the word 2. The nearest type wins, so a re-bound name hides the base's.
    if (Binding b = tb->bindings.getByMultiname(name)) return b;
  }
  return kBindNone;
}

Binding TraitsBindings::findBindingAndDeclarer(const Multiname& name, Traits** declarer) const {
  *declarer = nullptr;
  // Names with a runtime part, attribute names and names lacking a local name or namespace are
  // answered with none and a null declarer.
  if (name.isAttribute() || name.isRuntimeName() || name.isRuntimeNamespace() || !name.name() ||
      name.namespaceCount() == 0)
    return kBindNone;
  for (const TraitsBindings* tb = this; tb; tb = tb->base) {
    Namespace* found = nullptr;
    const Binding b = tb->bindings.getWithNamespace(name, &found);
    if (!b) continue;
    Traits* d = tb->owner;
    // startFromBase() copies the base's protected entries under this type's protected namespace,
    // so the table that answers need not belong to the type that declared the name.
    if (found && found == d->protectedNamespace()) {
      // Climb while the base's own protected name gives the same binding.
      while (d->base && d->base->protectedNamespace()) {
        const Multiname inherited(d->base->protectedNamespace(), name.name());
        // Whole words are compared. A method overridden at dispatch id 3 keeps the word 25 in each
        // type and the climb goes on, but a getter (kind 5) that became a pair (kind 7) further
        // down stops it there.
        if (d->base->getTraitsBindings()->findBinding(inherited) != b) break;
        d = d->base;
      }
    }
    *declarer = d;
    return b;
  }
  return kBindNone;
}

Binding TraitsBindings::findBindingByLocalName(const String* name) const {
  for (const TraitsBindings* tb = this; tb; tb = tb->base) {
    // Index 0 is never an entry: it starts the iteration and is also what nextIndex() returns at
    // the end.
    for (uint32_t i = tb->bindings.nextIndex(0); i; i = tb->bindings.nextIndex(i)) {
      const MultinameHashtable::Entry& e = tb->bindings.entryAt(i);
      // Names are compared by pointer, so an equal text held in another String object does not
      // match.
      if (e.name == name) return e.value;
    }
  }
  return kBindNone;
}

// ---------------------------------------------------------------- building

class TraitsBindingsBuilder {
 public:
  // Both the toplevel and the owner's pool may be null. Without a toplevel refuse() returns
  // instead of raising, and without a pool there is no trait list to walk.
  TraitsBindingsBuilder(Traits* owner, Toplevel* toplevel, bool withTables)
      : m_owner(owner),
        m_toplevel(toplevel),
        m_pool(owner->pool),
        m_core(owner->core()),
        m_withTables(withTables) {}

  TraitsBindings* run();

 private:
  struct NewSlot {
    uint32_t slot;
    Traits* type;
  };
  struct NewMethod {
    uint32_t id;
    uint32_t methodIndex;
  };

  bool verbose() const { return m_pool && m_pool->verbose; }
  void log(const char* a, String* b = nullptr, const char* c = nullptr);
  // Raises the error when building with a toplevel; otherwise the caller
  // skips the trait.
  void refuse(uint32_t id, String* a1 = nullptr, String* a2 = nullptr);
  String* typeName() const { return m_owner->formatName(m_core); }

  void startFromBase();
  void buildCatchSlot();
  void walkTraits();
  void slotTrait(const Multiname& name, uint32_t kind, uint32_t slotId, Traits* type, uint32_t traitCount);
  void methodTrait(const Multiname& name, BindingKind k, bool hasOverride, uint32_t methodIndex);
  // Takes the trait's own name, not the widened one from boundName().
  Binding inheritedBinding(const Multiname& name) const;
  // The name a trait is bound under: its namespace widened to every API
  // version that sees the trait. Inherited bindings are looked up under the
  // trait's own namespace, so a version that does not see a base's name
  // may define one of its own.
  Multiname boundName(const Multiname& name) const {
    return Multiname(m_core->compatibleNamespace(name.namespaceOrNull()), name.name());
  }
  void complete();
  void layoutSlots();
  void importInterfaces();
  void dump();

  Traits* const m_owner;
  Toplevel* const m_toplevel;
  PoolObject* const m_pool;
  AvmCore* const m_core;
  const bool m_withTables;
  TraitsBindings* m_tb = nullptr;
  uint32_t m_baseSlots = 0;
  std::vector<NewSlot> m_newSlots;
  std::vector<NewMethod> m_newMethods;
};

void TraitsBindingsBuilder::log(const char* a, String* b, const char* c) {
  PrintWriter& out = m_core->console();
  out.writeCString(a);
  if (b) out.writeString(b);
  if (c) out.writeCString(c);
}

// Code after a call must cope with a normal return, which is why the callers leave, skip the trait
// or reset their state themselves.
void TraitsBindingsBuilder::refuse(uint32_t id, String* a1, String* a2) {
  if (m_toplevel) throwVmError(m_core, m_toplevel, ErrorClass::kVerifyError, int32_t(id), a1, a2);
}

TraitsBindings* TraitsBindings::build(Traits* owner, Toplevel* toplevel, bool withTables) {
  TraitsBindingsBuilder builder(owner, toplevel, withTables);
  return builder.run();
}

TraitsBindings* TraitsBindingsBuilder::run() {
  if (verbose()) {
    log("Generate TraitsBindings for ", typeName(), "\n");
  }
  // The base comes first because new slots and dispatch ids are numbered on from its counts;
  // complete() comes last because the tables are sized by the final counts.
  startFromBase();
  if (m_owner->posType() == kTraitsCatch) {
    buildCatchSlot();
  } else {
    walkTraits();
  }
  complete();
  return m_tb;
}

void TraitsBindingsBuilder::startFromBase() {
  gc::GC* gc = m_core->gc();
  // Asking for the base's bindings builds them if needed, so a chain is built from the root down.
  TraitsBindings* baseTb = m_owner->base ? m_owner->base->getTraitsBindings() : nullptr;
  m_tb = new (gc) TraitsBindings(gc, m_owner, baseTb);
  // Zero means no capacity has been remembered yet, and the table starts at 2. A remembered 5
  // gives 32 at once, which spares a rebuild the growing.
  const uint8_t log2 = m_owner->bindingsCapacityLog();
  m_tb->bindings.init(log2 ? 1u << log2 : 2);
  if (!baseTb) return;
  // Continuing the base's counts keeps its slot numbers and dispatch ids valid in this type. With
  // 4 inherited methods, the first new one gets id 4.
  m_tb->slotCount = m_baseSlots = baseTb->slotCount;
  m_tb->methodCount = baseTb->methodCount;
  m_tb->slotAreaSize = baseTb->slotAreaSize;
  // The base's protected names are visible under this type's own.
  Namespace* baseProtected = m_owner->base->protectedNamespace();
  Namespace* ownProtected = m_owner->protectedNamespace();
  if (!baseProtected || !ownProtected) return;
  const MultinameHashtable& table = baseTb->bindings;
  // Reading only the base's own table is enough where the base has copied its own base's protected
  // names in the same way.
  for (uint32_t i = table.nextIndex(0); i; i = table.nextIndex(i)) {
    const MultinameHashtable::Entry& e = table.entryAt(i);
    if (e.ns == baseProtected) m_tb->bindings.add(e.name, ownProtected, e.value);
  }
}

void TraitsBindingsBuilder::buildCatchSlot() {
  TraitsReader reader(m_pool, m_owner->traitsPos());
  const uint32_t typeIndex = reader.u30();
  // A failed read leaves the type null, which makes the slot `*`.
  Traits* type = reader.ok() ? m_pool->resolveTypeName(typeIndex, m_toplevel, false) : nullptr;
  if (m_owner->name() && m_owner->ns()) {
    m_tb->bindings.add(m_owner->name(), m_core->compatibleNamespace(m_owner->ns()), makeBinding(0, kBindVar));
  }
  // The slot exists even when the catch has no name to bind, so code that addresses slot 0 by
  // number still finds it.
  m_newSlots.push_back({0, type});
  m_tb->slotCount = 1;
}

void TraitsBindingsBuilder::walkTraits() {
  // A type without a trait list keeps just what startFromBase() gave it.
  if (!m_pool || !m_owner->traitsPos()) return;
  TraitsReader reader(m_pool, m_owner->traitsPos());
  if (!reader.skipToTraitList(m_owner->posType())) {
    refuse(kCorruptByteCode);
    return;
  }
  const uint32_t count = reader.u30();
  // The count comes from the byte code and may be far too large; the ok() test ends the loop at
  // the first read outside the block.
  for (uint32_t t = 0; t < count && reader.ok(); ++t) {
    TraitRecord trait;
    // The failed read has already made the reader not ok, so the check after the loop reports it.
    if (!reader.readTrait(trait)) break;
    Multiname name;
    if (!m_pool->resolveQNameAt(trait.nameIndex, name, m_toplevel)) continue;
    // A QName of any name or any namespace (index 0) can never be looked
    // up, and the name table can hold neither: the trait is refused.
    if (!name.name() || !name.namespaceOrNull()) {
      refuse(kCorruptByteCode);
      continue;
    }
    switch (trait.kind) {
      case kTraitSlot:
      case kTraitConst: {
        Traits* type = m_pool->resolveTypeName(trait.typeOrMethod, m_toplevel, false);
        slotTrait(name, trait.kind, trait.id, type, count);
        break;
      }
      case kTraitClass: {
        const uint32_t index = trait.typeOrMethod;
        // The slot is typed by the class's traits, found by class index. An index outside the
        // pool's classes gives null, and so a `*` slot.
        Traits* type = index < m_pool->classes.length() ? m_pool->classes[index] : nullptr;
        slotTrait(name, trait.kind, trait.id, type, count);
        break;
      }
      case kTraitMethod:
        // The dispatch id in the record, trait.id, is not used for methods and accessors: ids come
        // from the inherited binding or from the running method count.
        methodTrait(name, kBindMethod, trait.attributes & kTraitOverride, trait.typeOrMethod);
        break;
      case kTraitGetter:
        methodTrait(name, kBindGet, trait.attributes & kTraitOverride, trait.typeOrMethod);
        break;
      case kTraitSetter:
        methodTrait(name, kBindSet, trait.attributes & kTraitOverride, trait.typeOrMethod);
        break;
      default:  // functions bind nothing
        break;
    }
  }
  // Also catches an unreadable trait count, which reads as 0 and lets the loop end without a pass.
  if (!reader.ok()) refuse(kCorruptByteCode);
}

void TraitsBindingsBuilder::slotTrait(const Multiname& name, uint32_t kind, uint32_t slotId, Traits* type,
                                      uint32_t traitCount) {
  if (m_owner->isInterface()) {
    refuse(kOnlyMethodsAllowed, typeName());
    return;
  }
  const Multiname bound = boundName(name);
  // The own table also holds the protected names copied from the base, so a slot that reuses one
  // of those is refused as well as a plain duplicate.
  if (m_tb->bindings.getByMultiname(bound) != kBindNone) {
    refuse(kCorruptByteCode);
    return;
  }
  uint32_t slot;
  // An id of 0 asks for no particular number. A compiler's number is honoured only when the
  // inherited slots it was counted against come from the same pool; otherwise the slot is numbered
  // here.
  if (slotId && TraitsBindings::allowsEarlyBinding(m_owner)) {
    // The number can raise slotCount, which sizes the slot table and the gap filling in
    // complete(), so it must not be taken unbounded from the byte code.
    if (slotId > traitCount) {
      refuse(kCorruptByteCode);
      return;
    }
    // Ids in the byte code start at 1 and slots at 0: id 3 is slot 2.
    slot = slotId - 1;
    // A number below the inherited count would make this trait share storage with a base's slot.
    if (slot < m_baseSlots) {
      refuse(kIllegalOverride, name.format(m_core), m_owner->base->formatName(m_core));
      return;
    }
    // Another trait of the list may already hold this number.
    for (const NewSlot& s : m_newSlots) {
      if (s.slot != slot) continue;
      refuse(kCorruptByteCode);
      return;
    }
    // Numbers may arrive in any order and leave gaps. With slotCount at 2, slot 4 raises it to 5;
    // slots 2 and 3 can still be claimed by later traits, and complete() fills whatever stays
    // open.
    if (slot >= m_tb->slotCount) m_tb->slotCount = slot + 1;
  } else {
    slot = m_tb->slotCount++;
  }
  m_newSlots.push_back({slot, type});
  // Class traits are bound as constants, like const traits.
  const BindingKind bk = kind == kTraitSlot ? kBindVar : kBindConst;
  m_tb->bindings.add(bound.name(), bound.namespaceOrNull(), makeBinding(slot, bk));
}

Binding TraitsBindingsBuilder::inheritedBinding(const Multiname& name) const {
  if (!m_tb->base) return kBindNone;
  Namespace* ns = name.namespaceOrNull();
  // The base's tables know protected names under the base's protected namespace, not this type's,
  // so the name is translated before the lookup.
  if (ns && ns == m_owner->protectedNamespace() && m_owner->base->protectedNamespace()) {
    return m_tb->base->findBinding(Multiname(m_owner->base->protectedNamespace(), name.name()));
  }
  return m_tb->base->findBinding(name);
}

void TraitsBindingsBuilder::methodTrait(const Multiname& name, BindingKind k, bool hasOverride,
                                        uint32_t methodIndex) {
  const Multiname bound = boundName(name);
  // The second half of an accessor finds the first half's binding here and joins its id pair
  // without an override test. A method skips this and goes by what is inherited.
  Binding binding = k == kBindMethod ? kBindNone : m_tb->bindings.getByMultiname(bound);
  if (binding == kBindNone) {
    binding = inheritedBinding(name);
    if (!overrideIsLegal(bindingKind(binding), k, hasOverride)) {
      if (verbose()) {
        log("illegal override in ", typeName(), ": ");
        log("", name.format(m_core), "\n");
      }
      refuse(kIllegalOverride, name.format(m_core), typeName());
      // Reached only when refuse() returned. Clearing the binding gives the member a fresh id
      // below, so it does not take over the inherited entry.
      binding = kBindNone;
    }
  }
  if (k == kBindMethod) {
    if (binding != kBindNone && bindingKind(binding) != kBindMethod) {
      refuse(kCorruptByteCode);
      return;
    }
    // An override keeps the inherited dispatch id, so a call made through the base's id reaches
    // the new method; only a new name uses up an id.
    if (binding == kBindNone) binding = makeBinding(m_tb->methodCount++, kBindMethod);
    m_newMethods.push_back({bindingId(binding), methodIndex});
  } else if (binding != kBindNone) {
    // The kinds are combined by OR below, which is meaningful for accessors only: a variable (2)
    // with a getter (5) would give 7 and pass for a getter and setter pair.
    if (!isAccessorBinding(binding)) {
      refuse(kCorruptByteCode);
      return;
    }
    // A getter bound at id 6 is the word 53; its setter turns the kind 5 into 5 | 6 = 7 and the
    // word into 55, with the id unchanged.
    binding = makeBinding(bindingId(binding), static_cast<BindingKind>(bindingKind(binding) | k));
  } else {
    binding = makeBinding(m_tb->methodCount, k);
    // Two ids are reserved even if one half is never defined, so the setter is always at the
    // getter's id plus one. The id of a missing half stays null in the method table.
    m_tb->methodCount += 2;
  }
  if (k != kBindMethod) m_newMethods.push_back({bindingId(binding) + (k == kBindSet ? 1 : 0), methodIndex});
  m_tb->bindings.add(bound.name(), bound.namespaceOrNull(), binding);
}

void TraitsBindingsBuilder::complete() {
  TraitsBindings* tb = m_tb;
  gc::GC* gc = m_core->gc();
  const bool tables = m_withTables;
  // Slot numbers no trait defined are `*` slots.
  for (uint32_t slot = m_baseSlots; slot < tb->slotCount; ++slot) {
    bool defined = false;
    for (const NewSlot& s : m_newSlots) defined |= s.slot == slot;
    if (defined) continue;
    if (verbose()) {
      PrintWriter& out = m_core->console();
      out.writeCString("WARNING: slot ");
      out.writeInt(int32_t(slot));
      log(" on ", typeName(), " not defined by compiler.  Using *\n");
    }
    m_newSlots.push_back({slot, nullptr});
  }
  if (tables) {
    // Set even when there are no slots or methods, so ownsTables() can tell an empty type from one
    // built without tables.
    tb->m_tables = true;
    if (tb->slotCount) {
      tb->m_slots = static_cast<TraitsBindings::SlotInfo*>(
          gc->alloc(sizeof(TraitsBindings::SlotInfo) * tb->slotCount, gc::kGCContainsPointers | gc::kGCZero));
      gc::GC::writeBarrier(gc, tb, &tb->m_slots, tb->m_slots);
      // Copying the inherited rows lets a slot be found by number without walking the chain. If
      // the base was built without tables, those rows stay zero.
      if (tb->base && tb->base->m_slots) {
        for (uint32_t i = 0; i < m_baseSlots; ++i) tb->m_slots[i] = tb->base->m_slots[i];
      }
    }
    if (tb->methodCount) {
      tb->m_methods = static_cast<MethodInfo**>(
          gc->alloc(sizeof(MethodInfo*) * tb->methodCount, gc::kGCContainsPointers | gc::kGCZero));
      gc::GC::writeBarrier(gc, tb, &tb->m_methods, tb->m_methods);
      if (tb->base && tb->base->m_methods) {
        for (uint32_t i = 0; i < tb->base->methodCount; ++i) tb->m_methods[i] = tb->base->m_methods[i];
      }
      // Runs after the base's entries are copied, so an override replaces the inherited method at
      // the same id.
      for (const NewMethod& m : m_newMethods) {
        MethodInfo* method =
            m.methodIndex < m_pool->methods.length() ? m_pool->methods[m.methodIndex] : nullptr;
        tb->m_methods[m.id] = method;
      }
    }
  }
  // The slot table must exist by now if it was asked for, since the positions are written into it.
  layoutSlots();
  // Needs the finished walk, because it looks for the class's own public members.
  importInterfaces();
  // Taken after the imports, which may have grown the table, and only on the first build. The log
  // starts at 1, so the stored value never equals the 0 that means unset; a capacity of 16 is
  // stored as 4.
  if (!m_owner->bindingsCapacityLog()) {
    uint8_t n = 1;
    while ((1u << n) < tb->bindings.capacity()) ++n;
    m_owner->setBindingsCapacityLog(n);
  }
  if (verbose()) dump();
}

void TraitsBindingsBuilder::layoutSlots() {
  TraitsBindings* tb = m_tb;
  const Traits* base = m_owner->base;
  uint32_t start = m_owner->sizeofInstance();
  if (!m_newSlots.empty() && base) {
    // With an instance size equal to the base's, the new slots begin at the base's hash table
    // offset if it has one, otherwise at the end of its total size.
    if (m_owner->sizeofInstance() == base->sizeofInstance()) {
      start = base->hashTableOffset() ? base->hashTableOffset() : base->totalSize();
    } else {
      start = m_owner->offsetofSlots();
    }
  }
  tb->m_newSlotStart = start;
  std::vector<SlotStorage> storage(m_newSlots.size());
  for (size_t i = 0; i < m_newSlots.size(); ++i) storage[i] = slotStorageOf(m_newSlots[i].type);
  // The layout is computed without a slot table too, because the byte count is needed for
  // slotAreaSize in either case.
  const uint32_t bytes = velmora::layoutSlots(
      uint32_t(m_newSlots.size()), [&](uint32_t i) { return slotGroupOf(storage[i]); },
      [&](uint32_t i, uint32_t offset) {
        if (!tb->m_slots) return;
        TraitsBindings::SlotInfo& info = tb->m_slots[m_newSlots[i].slot];
        gc::GC::writeBarrier(m_core->gc(), tb->m_slots, &info.type, m_newSlots[i].type);
        // For start 16, offset 8 and a Number the word is (24 / 4) * 8 + 7 = 55; slotOffset()
        // turns it back into 6 * 4 = 24. Offsets must be multiples of 4, or the division loses the
        // remainder.
        info.positionWord = ((start + offset) / 4) * 8 + storage[i];
      });
  tb->slotAreaSize += bytes;
}

void TraitsBindingsBuilder::importInterfaces() {
  // Interfaces import nothing, and a class does so only when flagged as bringing new interfaces.
  if (m_owner->isInterface() || !(m_owner->flags() & Traits::kNewInterfaces)) return;
  Traits* const* list = m_owner->secondarySupertypes();
  if (!list) return;
  Namespace* publicNs = m_core->versionedNamespace(m_core->publicNamespace(), m_pool ? m_pool->api : 0);
  for (; *list; ++list) {
    Traits* iface = *list;
    // An interface the base already implements was handled in the base's bindings, which
    // findBinding() reaches through the chain.
    if (!iface->isInterface() || (m_owner->base && m_owner->base->isSubtypeOf(iface))) continue;
    const MultinameHashtable& table = iface->getTraitsBindings()->bindings;
    for (uint32_t i = table.nextIndex(0); i; i = table.nextIndex(i)) {
      const MultinameHashtable::Entry e = table.entryAt(i);
      // A member already bound under the interface's own namespace is left as it is.
      if (satisfies(m_tb->findBinding(Multiname(e.ns, e.name)), e.value)) continue;
      const Binding pub = m_tb->findBinding(Multiname(publicNs, e.name));
      // The public member's binding is reused unchanged, so the interface's name leads to the same
      // dispatch ids. If nothing suitable exists, the name stays unbound and no error is raised
      // here.
      if (satisfies(pub, e.value)) m_tb->bindings.add(e.name, e.ns, pub);
    }
  }
}

void TraitsBindingsBuilder::dump() {
  PrintWriter& out = m_core->console();
  out.writeString(typeName());
  out.writeCString(" bindings\n");
  const MultinameHashtable& table = m_tb->bindings;
  for (uint32_t i = table.nextIndex(0); i; i = table.nextIndex(i)) {
    const MultinameHashtable::Entry& e = table.entryAt(i);
    out.writeString(e.name);
    out.writeCString(":");
    // Prints the raw word, so a method at dispatch id 3 shows as 25.
    out.writeInt(int32_t(e.value));
    out.writeCString("\n");
  }
  out.writeString(typeName());
  out.writeCString(" end bindings \n");
}

}  // namespace velmora
