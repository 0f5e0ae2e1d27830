// Traits: creation with the supertype display and secondary list, the
// subtype test's slow path, the weakly held tables, resolution (instance
// size, dynamic table, signatures, override and interface checks, slot
// release information) and the release of an instance's slots.
//
// Invariant: resolution runs once per type, after its supertypes, and is the
// only step that raises; everything it computes depends on the byte code
// and the bases alone.
#include "vm/core/traits/Traits.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "gc/roots/GCWeakRef.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/traits/SlotLayout.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/TraitsMetadata.h"
#include "vm/core/traits/TraitsReader.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

// Set on an overriding method whose receiver must be coerced.
constexpr uint32_t kCoerceReceiverFlag = 0x1000;
// Builtin types whose values are not carried as plain pointers.
constexpr uint32_t kNonPointerTypes = 0x823084;

// Shared empty list, holding only the terminator. A root type without interfaces points here, so
// loops over a secondary list can start without a null test.
Traits* const kNoSupertypes[1] = {nullptr};

// Null stands for the untyped `*`, which is not a pointer. Codes of 32 and above are answered
// before the shift, because shifting a 32-bit mask that far is undefined.
bool isPointerType(const Traits* t) {
  return t && (t->builtinType >= 32 || !((kNonPointerTypes >> t->builtinType) & 1));
}
bool isAtomType(const Traits* t) {
  return !t || t->builtinType == kBuiltinObject || t->builtinType == kBuiltinVoid;
}

bool contains(const std::vector<Traits*>& list, const Traits* t) {
  for (const Traits* x : list) {
    if (x == t) return true;
  }
  return false;
}

}  // namespace

// Everything the two setup calls read (core, base, pool, position and kind) is assigned before
// them. The base must already have its own display and secondary list, since both are copied or
// shared from there.
Traits* Traits::create(PoolObject* pool, Traits* base, uint32_t sizeofInstance, uint32_t offsetofSlots,
                       const uint8_t* traitsPos, TraitsPosType posType) {
  AvmCore* core = pool->core;
  gc::GC* gc = core->gc();
  auto* t = new (gc) Traits();
  t->m_core = core;
  t->base = base;
  t->pool = pool;
  t->m_traitsPos = traitsPos;
  // Both references start as the collector's empty weak reference instead of null, so
  // bindingsIfBuilt and metadataIfBuilt can call get() without a check.
  t->m_bindingsRef = gc->emptyWeakRef();
  t->m_metadataRef = gc->emptyWeakRef();
  t->m_sizeofInstance = sizeofInstance;
  t->m_offsetofSlots = offsetofSlots;
  t->m_posType = posType;
  if (pool->isBuiltin) t->m_flags |= kPoolFlag;
  t->setupDisplay();
  t->setupSecondaryList();
  return t;
}

// With a null position and the parameterized kind, the interface walk finds nothing to read and
// the instance size is taken over unchanged. Of templ's flags only the dynamic one is copied; its
// resolved flag must not be, as this type has yet to build its own tables.
Traits* Traits::newParameterizedTraits(Traits* templ, String* name, Namespace* ns, Traits* base) {
  Traits* t = create(templ->pool, base, templ->m_sizeofInstance, templ->m_offsetofSlots, nullptr,
                     kTraitsParameterized);
  t->m_flags |= templ->m_flags & kDynamic;
  t->setNamespace(ns);
  t->setName(name);
  return t;
}

Traits* Traits::newCatchScopeTraits(Toplevel* toplevel, PoolObject* pool, const uint8_t* traitsPos,
                                    String* name, Namespace* ns) {
  // The size of a plain object's fixed part, from Object's instance traits.
  Traits* object = pool->core->builtinTraits().traits[kBuiltinObject];
  const uint32_t size = object ? object->m_sizeofInstance : 0;
  // The same size is passed twice, so the slot area begins directly after the fixed part. There is
  // no base, which makes the scope type a root of its own.
  Traits* t = create(pool, nullptr, size, size, traitsPos, kTraitsCatch);
  t->m_flags |= kFinal;
  t->setNamespace(ns);
  t->setName(name);
  t->resolveWithBases(toplevel);
  return t;
}

// ---------------------------------------------------------------- hierarchy

void Traits::setupDisplay() {
  // A root occupies entry 1 of its own display. An interface does too, but reports offset 0, which
  // sends subtype tests against it through the cache and the secondary list.
  if (!base) {
    m_supertypes[1] = this;
    m_supertypeOffset = m_posType == kTraitsInterface ? 0 : 1;
    return;
  }
  // Entry 0 is left out of the copy because it is the base's positive cache, not an ancestor.
  for (uint32_t d = 1; d <= kDisplayDepth; ++d) m_supertypes[d] = base->m_supertypes[d];
  // Once the display is full, or the base already fell out of it, this type is secondary. A base
  // at offset 3 puts this type at entry 4; a base at offset 8 leaves it with offset 0, and so are
  // all types below it.
  if (!base->isPrimary() || base->m_supertypeOffset == kDisplayDepth) {
    m_supertypeOffset = 0;
    return;
  }
  m_supertypeOffset = static_cast<uint8_t>(base->m_supertypeOffset + 1);
  m_supertypes[m_supertypeOffset] = this;
}

// Collects the interfaces that the base does not already have, following their own interface lists
// too, and appends them to the base's list. The array is shared with the base when there is
// nothing to add.
void Traits::setupSecondaryList() {
  gc::GC* gc = m_core->gc();
  std::vector<Traits*> found;
  if (isInstanceType()) {
    std::vector<Traits*> work;
    work.reserve(128);
    work.push_back(this);
    while (!work.empty()) {
      Traits* t = work.back();
      work.pop_back();
      // Types without byte code or without an interface list end their branch of the walk here.
      if (!t->pool || !t->m_traitsPos || !t->isInstanceType()) continue;
      TraitsReader reader(t->pool, t->m_traitsPos);
      if (!reader.skipToInterfaces()) continue;
      for (uint32_t n = reader.u30(); n && reader.ok(); --n) {
        const uint32_t index = reader.u30();
        // The name is resolved without a toplevel, and an interface that yields null is left out
        // of the list.
        Traits* iface = reader.ok() ? t->pool->resolveTypeName(index, nullptr, false) : nullptr;
        // An interface the base implements is not walked further, as the base's list covers its
        // parents. The duplicate test also ends the walk when interfaces extend each other in a
        // circle.
        if (!iface || (base && base->isSubtypeOf(iface)) || contains(found, iface)) continue;
        found.push_back(iface);
        work.push_back(iface);
      }
    }
  }
  if (!base) {
    if (found.empty()) {
      m_secondarySupertypes = const_cast<Traits**>(kNoSupertypes);
      return;
    }
  }
  Traits* const* baseList = base ? base->m_secondarySupertypes : kNoSupertypes;
  const bool addBase = base && !base->isPrimary();
  if (found.empty() && !addBase) {
    // The base's own array is used here, so a list must not be changed in place once it is set.
    m_secondarySupertypes = const_cast<Traits**>(baseList);
    return;
  }
  // Lets implementsNewInterfaces skip types whose interfaces were all checked on a base.
  if (!found.empty()) m_flags |= kNewInterfaces;
  size_t baseCount = 0;
  while (baseList[baseCount]) ++baseCount;
  const size_t count = baseCount + found.size() + (addBase ? 1 : 0);
  // One entry more than count is allocated, and the zeroing makes it the null terminator. A
  // secondary base B with list [I] and a new interface J gives count 3 and [B, I, J, null].
  auto** list =
      static_cast<Traits**>(gc->alloc((count + 1) * sizeof(Traits*), gc::kGCContainsPointers | gc::kGCZero));
  size_t i = 0;
  // A primary base is found through the display; only a secondary one has to be listed to be found
  // at all.
  if (addBase) list[i++] = base;
  for (size_t k = 0; k < baseCount; ++k) list[i++] = baseList[k];
  for (Traits* t : found) list[i++] = t;
  gc::GC::writeBarrier(gc, this, &m_secondarySupertypes, list);
}

// Reached from isSubtypeOf once entry 0 has missed. Each cache remembers one type, so the latest
// answer of its kind replaces the one before. The method is const to callers but writes both
// caches.
bool Traits::isSecondarySubtype(const Traits* super) const {
  auto* self = const_cast<Traits*>(this);
  const uintptr_t negative = reinterpret_cast<uintptr_t>(super) | 1;
  if (m_negativeCache == negative) return false;
  // Comes before the negative store below, so a type can never be cached as not being its own
  // subtype.
  if (this == super) return true;
  gc::GC* gc = m_core->gc();
  for (Traits* const* p = m_secondarySupertypes; *p; ++p) {
    if (*p != super) continue;
    // With super's offset being 0, the next isSubtypeOf for the same super hits this entry on its
    // first compare.
    gc::GC::writeBarrier(gc, self, &self->m_supertypes[0], super);
    return true;
  }
  gc::GC::writeBarrier(gc, self, &self->m_negativeCache, reinterpret_cast<const void*>(negative));
  return false;
}

// Two different types match only if both are atoms or both are plain pointers. Distinct types that
// are neither never match.
bool Traits::sameRepresentation(const Traits* a, const Traits* b) {
  if (a == b) return true;
  if (isAtomType(a) && isAtomType(b)) return true;
  return isPointerType(a) && isPointerType(b);
}

// ---------------------------------------------------------------- tables

void Traits::setWeak(gc::GCWeakRef** slot, const void* object) {
  // Only a weak reference is stored, so the table can disappear while this type lives. Code that
  // uses a table must hold the returned pointer itself.
  gc::GC::writeBarrier(m_core->gc(), this, slot, gc::GC::getWeakRef(object));
}

TraitsBindings* Traits::bindingsIfBuilt() const { return static_cast<TraitsBindings*>(m_bindingsRef->get()); }
TraitsMetadata* Traits::metadataIfBuilt() const { return static_cast<TraitsMetadata*>(m_metadataRef->get()); }

TraitsBindings* Traits::buildBindings(Toplevel* toplevel, bool withTables) {
  TraitsBindings* tb = TraitsBindings::build(this, toplevel, withTables);
  setWeak(&m_bindingsRef, tb);
  if (m_core->tbCache) m_core->tbCache->add(tb);
  return tb;
}

// Before resolution the slot and method tables are not requested, so callers that need them must
// test ownsTables(). A rebuild after resolution requests them again.
TraitsBindings* Traits::getTraitsBindings() {
  if (TraitsBindings* tb = bindingsIfBuilt()) return tb;
  return buildBindings(nullptr, isResolved());
}

TraitsMetadata* Traits::getTraitsMetadata() {
  if (TraitsMetadata* tm = metadataIfBuilt()) return tm;
  TraitsMetadata* tm = TraitsMetadata::build(this);
  setWeak(&m_metadataRef, tm);
  if (m_core->tmCache) m_core->tmCache->add(tm);
  return tm;
}

// ---------------------------------------------------------------- resolution

void Traits::resolveWithBases(Toplevel* toplevel) {
  if (isResolved()) return;
  std::vector<Traits*> list;
  list.reserve(128);
  // Entry 1 is the root, so ancestors are listed from the top down. The type's own display entry
  // is skipped.
  for (uint32_t d = 1; d <= kDisplayDepth; ++d) {
    Traits* t = m_supertypes[d];
    if (t && t != this && !t->isResolved()) list.push_back(t);
  }
  for (Traits* const* p = m_secondarySupertypes; *p; ++p) {
    Traits* t = *p;
    if (t == this || t->isResolved() || contains(list, t)) continue;
    bool covered = false;
    // If a listed type is itself a subtype of t, resolving it resolves t on the way, so t need not
    // be listed.
    for (const Traits* x : list) covered |= x->isSubtypeOf(t);
    if (!covered) list.push_back(t);
  }
  // Each listed type resolves its own supertypes first.
  for (Traits* t : list) t->resolveWithBases(toplevel);
  resolveThis(toplevel);
}

// The steps depend on each other: the sizes come from the bindings, the override check needs
// resolved signatures, and the release information needs the total size and table offset. The flag
// is set last, so a type whose check raised stays unresolved.
void Traits::resolveThis(Toplevel* toplevel) {
  if (isResolved()) return;
  gc::GC* gc = m_core->gc();
  // Bindings built earlier may lack the tables; emptying the reference keeps them from being
  // handed out while the full ones are built.
  gc::GC::writeBarrier(gc, this, &m_bindingsRef, gc->emptyWeakRef());
  TraitsBindings* tb = buildBindings(toplevel, true);
  computeInstanceSize(tb);
  resolveSignatures(tb, toplevel);
  checkOverrides(tb, toplevel);
  buildSlotDestroyInfo(tb);
  m_flags |= kResolved;
}

void Traits::computeInstanceSize(const TraitsBindings* tb) {
  if (m_posType == kTraitsNone || m_posType == kTraitsParameterized) {
    m_totalSize = m_sizeofInstance;
    return;
  }
  // The last node of the chain that keeps this native size.
  const TraitsBindings* last = tb;
  while (last->base && last->base->owner->m_sizeofInstance == m_sizeofInstance) last = last->base;
  const uint32_t slotBytes = last->base ? tb->slotAreaSize - last->slotAreaSize : tb->slotAreaSize;
  m_totalSize = m_sizeofInstance + slotBytes;
  // A dynamic table is also inherited from a base, except from a base that is the root of its
  // chain. A non-dynamic type directly below a dynamic root therefore has none.
  const bool table = isDynamic() || (base && base->base && base->m_hashTableOffset);
  if (table && builtinType != kBuiltinXML && builtinType != kBuiltinXMLList) {
    // Slots end where the table begins, after rounding: a total of 44 puts the table at 48. An
    // offset of 0 means that there is no table.
    m_hashTableOffset = alignSlotArea(m_totalSize);
    m_totalSize = m_hashTableOffset + uint32_t(sizeof(AtomHashtable));
  }
}

void Traits::resolveSignatures(const TraitsBindings* tb, Toplevel* toplevel) {
  if (!tb->ownsTables()) return;
  for (uint32_t i = 0; i < tb->methodCount; ++i) {
    if (MethodInfo* m = tb->methodAt(i)) m->resolveSignature(toplevel);
  }
  if (init) init->resolveSignature(toplevel);
}

// Types are compared by identity, so neither a narrower return type nor a wider parameter is
// accepted. Besides answering, a successful check may set the receiver flag on over.
bool Traits::checkSignature(MethodInfo* virt, MethodInfo* over, Toplevel* toplevel) {
  if (virt == over) return true;
  MethodSignatureRecord* vs = virt->getMethodSignature(toplevel);
  MethodSignatureRecord* os = over->getMethodSignature(toplevel);
  PrintWriter& out = m_core->console();
  auto report = [&](const char* what) {
    out.writeCString(what);
    out.writeCString("   virt ")
        .writeString(virt->nameWithTraits(virt->declaringTraits()))
        .writeCString("\n");
    out.writeCString("   over ").writeString(over->nameWithTraits(this)).writeCString("\n");
    return false;
  };
  if (vs->returnTraits != os->returnTraits) return report("return types dont match\n");
  if (vs->paramCount != os->paramCount || vs->optionalCount != os->optionalCount) {
    out.writeCString("param count mismatch\n");
    out.writeCString("   virt params=")
        .writeInt(vs->paramCount)
        .writeCString(" optional=")
        .writeInt(vs->optionalCount);
    out.writeCString("\n   over params=")
        .writeInt(os->paramCount)
        .writeCString(" optional=")
        .writeInt(os->optionalCount);
    out.writeCString("\n");
    return report("");
  }
  Traits* receiver = vs->receiverType();
  // A receiver in the same machine form needs nothing. An override in a pointer type of a method
  // declared on Object is accepted but must coerce its receiver; any other difference is a
  // mismatch.
  if (!(receiver && isSubtypeOf(receiver) && sameRepresentation(receiver, this))) {
    if (!(receiver && receiver->builtinType == kBuiltinObject && isPointerType(this)))
      return report("param 0 incompatible\n");
    over->setFlags(kCoerceReceiverFlag);
  }
  // The flag travels down the override chain. If A overrides a method of Object and B overrides
  // A's, B's receiver matches A's in form, yet B's method is still marked. This relies on the base
  // being checked first.
  if (virt->hasFlag(kCoerceReceiverFlag)) over->setFlags(kCoerceReceiverFlag);
  // Parameter 0 is the receiver, handled above; paramCount does not include it, hence the
  // inclusive bound.
  for (int32_t i = 1; i <= vs->paramCount; ++i) {
    if (vs->paramTraits(i) == os->paramTraits(i)) continue;
    out.writeCString("param ").writeInt(i);
    return report(" incompatible\n");
  }
  return true;
}

bool Traits::implementsNewInterfaces(const TraitsBindings* tb) const {
  if (isInterface() || !(m_flags & kNewInterfaces)) return true;
  Namespace* publicNs = m_core->versionedNamespace(m_core->publicNamespace(), pool->api);
  for (Traits* const* p = m_secondarySupertypes; *p; ++p) {
    Traits* iface = *p;
    if (!iface->isInterface() || (base && base->isSubtypeOf(iface))) continue;
    const MultinameHashtable& table = iface->getTraitsBindings()->bindings;
    // Index 0 both starts the iteration and marks its end.
    for (uint32_t i = table.nextIndex(0); i; i = table.nextIndex(i)) {
      const MultinameHashtable::Entry e = table.entryAt(i);
      const Binding want = e.value;
      auto ok = [want](Binding b) {
        return bindingKind(want) == kBindMethod ? bindingKind(b) == kBindMethod : isAccessorBinding(b);
      };
      // A member is accepted under the interface's own namespace or under the public namespace of
      // the pool's API version.
      if (!ok(tb->findBinding(Multiname(e.ns, e.name))) && !ok(tb->findBinding(Multiname(publicNs, e.name))))
        return false;
    }
  }
  return true;
}

void Traits::checkOverrides(const TraitsBindings* tb, Toplevel* toplevel) {
  bool ok = true;
  const TraitsBindings* baseTb = tb->base;
  if (tb->ownsTables() && baseTb && baseTb->ownsTables()) {
    for (uint32_t i = 0; i < baseTb->methodCount; ++i) {
      MethodInfo* virt = baseTb->methodAt(i);
      MethodInfo* over = tb->methodAt(i);
      // The loop does not stop at a mismatch, so each one reaches the console before the single
      // error is raised, and the remaining overrides still get their receiver flags. Equal indexes
      // in both tables mean the same method slot.
      if (virt && over && virt != over && !checkSignature(virt, over, toplevel)) ok = false;
    }
  }
  if (!implementsNewInterfaces(tb)) ok = false;
  // Without a toplevel there is nothing to raise the error with, and resolution continues.
  if (ok || !toplevel) return;
  throwVmError(m_core, toplevel, ErrorClass::kVerifyError, kIllegalOverride,
               Multiname(m_ns, m_name).format(m_core), formatName(m_core));
}

// Records which 4-byte words after the fixed part begin a counted slot. Bit 0 marks the inline
// form, bit 1 says that a counted slot exists, and slot word n uses bit n + 2.
void Traits::buildSlotDestroyInfo(const TraitsBindings* tb) {
  m_slotDestroyInfo = 1;
  if (!tb->ownsTables() || m_totalSize <= m_sizeofInstance) return;
  const uint32_t end = m_hashTableOffset ? m_hashTableOffset : m_totalSize;
  const uint32_t bits = (end - m_sizeofInstance) / 4 + 2;
  std::vector<uint32_t> words((bits + 31) / 32, 0);
  bool any = false;
  for (uint32_t i = 0; i < tb->slotCount; ++i) {
    const uint32_t offset = tb->slotOffset(i);
    if (offset < m_sizeofInstance || offset >= end || !slotStorageIsCounted(tb->slotStorage(i))) continue;
    // With a fixed part of 16 bytes, a slot at offset 32 is slot word 4 and sets bit 6.
    const uint32_t bit = (offset - m_sizeofInstance) / 4 + 2;
    words[bit / 32] |= 1u << (bit % 32);
    any = true;
  }
  if (!any) return;
  words[0] |= 2;
  // The inline form has room for 62 slot words, or 248 bytes of slots.
  if (bits <= 64) {
    uint64_t inline_ = words[0] | (words.size() > 1 ? uint64_t(words[1]) << 32 : 0);
    m_slotDestroyInfo = uintptr_t(inline_ | 1);
    return;
  }
  gc::GC* gc = m_core->gc();
  // The block holds bits and no addresses, so it is allocated without the pointer-scanning flag.
  // Its aligned address has bit 0 clear, which tells it apart from the inline form.
  auto* array = static_cast<uint32_t*>(gc->alloc(words.size() * sizeof(uint32_t), gc::kGCZero));
  for (size_t k = 0; k < words.size(); ++k) array[k] = words[k];
  gc::GC::writeBarrier(gc, this, &m_slotDestroyInfo, array);
}

void Traits::setSlotDefaultStores(const void* stores) {
  gc::GC::writeBarrier(m_core->gc(), this, &m_slotDefaultStores, stores);
}

// Inline, a bit past 63 reads as clear. The array form has no bounds test, so callers must stay
// within the slot area.
bool Traits::slotInfoBit(uint32_t bit) const {
  if (m_slotDestroyInfo & 1) return bit < 64 && ((uint64_t(m_slotDestroyInfo) >> bit) & 1);
  const auto* words = reinterpret_cast<const uint32_t*>(m_slotDestroyInfo);
  return (words[bit / 32] >> (bit % 32)) & 1;
}

bool Traits::slotHasCountedReference(uint32_t slotWord) const { return slotInfoBit(slotWord + 2); }

void Traits::releaseInstanceSlots(void* object, size_t fixedFieldsStart) const {
  auto* bytes = static_cast<uint8_t*>(object);
  const uint32_t end = m_hashTableOffset ? m_hashTableOffset : m_totalSize;
  // Without counted slots, the fixed part and the slots are cleared in one go below.
  if (slotInfoBit(1)) {
    if (m_sizeofInstance > fixedFieldsStart)
      std::memset(bytes + fixedFieldsStart, 0, m_sizeofInstance - fixedFieldsStart);
    // Only the first word of a counted slot has its bit set, so the step after releasing one must
    // cover the whole pointer-sized word. An uncounted 8-byte slot is cleared as two 4-byte words.
    for (uint32_t offset = m_sizeofInstance; offset < end;) {
      if (!slotHasCountedReference((offset - m_sizeofInstance) / 4)) {
        std::memset(bytes + offset, 0, 4);
        offset += 4;
        continue;
      }
      uintptr_t word;
      std::memcpy(&word, bytes + offset, sizeof word);
      const uintptr_t tag = word & kAtomTagMask;
      // Values below 8 carry at most a tag and no address. The tag test leaves out atoms whose
      // upper bits are not a counted object, and the tag is masked off to get the object's
      // address.
      if (word >= 8 && tag <= kNamespaceType) gc::rcDecrement(reinterpret_cast<void*>(word & ~kAtomTagMask));
      std::memset(bytes + offset, 0, sizeof word);
      offset += sizeof word;
    }
  } else if (end > fixedFieldsStart) {
    std::memset(bytes + fixedFieldsStart, 0, end - fixedFieldsStart);
  }
  if (!m_hashTableOffset) return;
  // Here the instance holds only a pointer at the table's place, so it is cleared and the table
  // itself is not destroyed.
  if (m_flags & kExternalTable) {
    std::memset(bytes + m_hashTableOffset, 0, sizeof(void*));
    return;
  }
  reinterpret_cast<AtomHashtable*>(bytes + m_hashTableOffset)->destroy();
}

// ---------------------------------------------------------------- names

void Traits::setCountedField(void* slot, const void* value) {
  // The counting barrier keeps the reference counts right when a value is replaced, so these
  // fields must not be assigned directly.
  gc::GC::writeBarrierRC(m_core->gc(), this, slot, value);
}
void Traits::setName(String* name) { setCountedField(&m_name, name); }
void Traits::setNamespace(Namespace* ns) { setCountedField(&m_ns, ns); }
void Traits::setProtectedNamespace(Namespace* ns) { setCountedField(&m_protectedNamespace, ns); }

String* Traits::formatName(AvmCore* core) const {
  if (m_name) return formatQualifiedName(core, m_ns, m_name, false, false);
  char text[40];
  const int n = std::snprintf(text, sizeof text, "Traits@%llx",
                              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
  return core->newStringFromLatin1({text, size_t(n)});
}

// The first result is kept, so a name or namespace set afterwards does not show in it. A name
// ending in "Foo$" gives "Foo"; a second "$" would stay.
String* Traits::qualifiedName() {
  if (m_qualifiedName) return m_qualifiedName;
  String* text = Multiname(m_ns, m_name).format(m_core);
  const int32_t length = text->length();
  if (length && text->unitAt(length - 1) == '$') text = text->substring(0, length - 1);
  setCountedField(&m_qualifiedName, text);
  return m_qualifiedName;
}

// ---------------------------------------------------------------- slot by name

bool findSlotOffsetByName(uint32_t& out, const VTable* vtable, const char* name) {
  Traits* traits = vtable->traits;
  String* key = traits->core()->internUtf8(name);
  const TraitsBindings* tb = traits->getTraitsBindings();
  const Binding binding = tb->findBindingByLocalName(key);
  const BindingKind kind = bindingKind(binding);
  // An unresolved type may have the binding but no slot tables, and then this fails as well.
  if ((kind != kBindVar && kind != kBindConst) || !tb->ownsTables()) return false;
  const uint32_t slot = bindingId(binding);
  // The low three bits hold the storage and the rest the offset in 4-byte words: offset 24 with
  // storage 3 gives 6 * 8 + 3 = 51.
  out = (tb->slotOffset(slot) / 4) << 3 | tb->slotStorage(slot);
  return true;
}

}  // namespace velmora
