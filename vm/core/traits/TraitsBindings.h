// TraitsBindings: what the virtual machine looks names up in for one type:
// a table from {name, namespace} to Binding words holding only what this
// type introduces or re-binds (inherited names are found along the `base`
// chain), the slot table (declared type and position of every slot, bases'
// included) and the method table (one MethodInfo per dispatch id). Built
// lazily from the type's trait list, held weakly by its Traits and strongly
// by the core's cache of recent tables; a rebuild gives identical content.
//
// Invariants: slot positions follow SlotLayout.h (32-bit scalars, then
// pointers and atoms from an 8-byte boundary, then Numbers), so a slot's
// byte offset in the instance is what the declaration compiler wrote into
// the generated header; `slotAreaSize` is a multiple of 8. A build without
// a toplevel never raises: an illegal trait simply binds nothing.
#pragma once

#include <cstdint>

#include "vm/core/names/MultinameHashtable.h"
#include "vm/core/traits/QCache.h"

namespace velmora {

class MethodInfo;
class Multiname;
class String;
class Toplevel;
class Traits;

// The 32-bit result of a name lookup: kind in bits 0-2, index above.
using Binding = uint32_t;

enum BindingKind : uint32_t {
  kBindNone = 0,
  kBindMethod = 1,  // index: dispatch id
  kBindVar = 2,     // index: slot
  kBindConst = 3,   // index: slot (also class traits)
  kBindGet = 5,     // index: dispatch id of the getter
  kBindSet = 6,     // index: getter's id; the setter's is one more
  kBindGetSet = 7,
};

constexpr BindingKind bindingKind(Binding b) { return static_cast<BindingKind>(b & 7); }
constexpr uint32_t bindingId(Binding b) { return b >> 3; }
constexpr Binding makeBinding(uint32_t id, BindingKind kind) { return (id << 3) | kind; }
constexpr bool isAccessorBinding(Binding b) { return bindingKind(b) >= kBindGet; }

// How a slot stores its value (the low 3 bits of a slot's position word).
enum SlotStorage : uint32_t {
  kSlotAtom = 0,  // `*` and Object
  kSlotString = 1,
  kSlotNamespace = 2,
  kSlotObject = 3,
  kSlotInt = 4,
  kSlotUint = 5,
  kSlotBoolean = 6,
  kSlotNumber = 7,
};

// The storage of a declared type (null for `*`).
SlotStorage slotStorageOf(const Traits* type);
// Whether a slot of that storage holds a counted reference.
constexpr bool slotStorageIsCounted(SlotStorage s) { return s <= kSlotObject; }

class TraitsBindings final : public QCachedRecord {
 public:
  struct SlotInfo {
    Traits* type;           // null for `*`
    uint32_t positionWord;  // (byte offset / 4) * 8 + storage
  };

  // Builds the bindings of owner (the base's first). With a toplevel the
  // errors of an illegal trait list are raised; the slot and method tables
  // are made when asked for (resolution, or a resolved type).
  static TraitsBindings* build(Traits* owner, Toplevel* toplevel, bool withTables);
  ~TraitsBindings() override = default;

  // The binding of a qualified or namespace-set name along the chain
  // (kBindNone when absent, MultinameHashtable::kAmbiguousBinding when a
  // set matches several).
  Binding findBinding(const Multiname& name) const;
  // The same, and the traits that first declared it (climbing through
  // inherited protected bindings).
  Binding findBindingAndDeclarer(const Multiname& name, Traits** declarer) const;
  // The first binding of the local name in any namespace, chain order.
  Binding findBindingByLocalName(const String* name) const;

  // Whether the slot and method tables were made.
  bool ownsTables() const { return m_tables; }
  Traits* slotType(uint32_t slot) const { return m_slots[slot].type; }
  uint32_t slotOffset(uint32_t slot) const { return (m_slots[slot].positionWord >> 3) * 4; }
  SlotStorage slotStorage(uint32_t slot) const {
    return static_cast<SlotStorage>(m_slots[slot].positionWord & 7);
  }
  MethodInfo* methodAt(uint32_t id) const { return m_methods[id]; }
  // Offset of the first slot this type adds (its base's slots come before).
  uint32_t newSlotStart() const { return m_newSlotStart; }

  // Whether every base that declares slots comes from the owner's pool, so
  // the compiler's slot ids may be honoured.
  static bool allowsEarlyBinding(const Traits* traits);

  Traits* const owner;
  TraitsBindings* const base;
  MultinameHashtable bindings;
  uint32_t slotCount = 0;
  uint32_t methodCount = 0;
  uint32_t slotAreaSize = 0;

 private:
  friend class TraitsBindingsBuilder;
  TraitsBindings(gc::GC* gc, Traits* owner, TraitsBindings* base);

  SlotInfo* m_slots = nullptr;       // collected, slotCount entries
  MethodInfo** m_methods = nullptr;  // collected, methodCount entries
  uint32_t m_newSlotStart = 0;
  bool m_tables = false;
};

}  // namespace velmora
