// Traits: the description of one side of one ActionScript type (instance or
// class side of a class, an interface, a script's global object, an
// activation or catch scope, null and void, or a type application). It
// records where the type comes from in the byte code, its base and its place
// in the type hierarchy, the size of its instances, its flags and its
// builtin type code; the name table and slot layout (TraitsBindings) and the
// metadata table (TraitsMetadata) are built lazily, held weakly and rebuilt
// with identical content after the collector dropped them.
//
// Invariants: `m_supertypes[1 + d]` is the ancestor at depth d (the type
// itself at its own depth, null below the display's end); a primary type's
// `supertypeOffset` names its own display entry, a secondary type's names
// the positive cache (entry 0), so the subtype test is one load and compare
// for primary types. The negative cache holds a type with bit 0 set (0 for
// none), so it is never mistaken for a plain pointer. Name, namespace,
// protected namespace and qualified name hold one reference count each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gc/collector/GCObject.h"
#include "vm/core/values/BuiltinType.h"

namespace gc {
class GCWeakRef;
}

namespace velmora {

class AvmCore;
class ClassClosure;
class MethodInfo;
class Namespace;
class PoolObject;
class ScopeTypeChain;
class ScriptObject;
class String;
class Toplevel;
class TraitsBindings;
class TraitsMetadata;
class VTable;

// What kind of type a traits is, and where its trait list starts.
enum TraitsPosType : uint8_t {
  kTraitsInstance = 0,       // at the instance record; traits after its header
  kTraitsClass = 1,          // at the class record; traits after the initializer index
  kTraitsScript = 2,         // at the script record; traits after the initializer index
  kTraitsCatch = 3,          // at the exception's type name; no trait list, one slot
  kTraitsActivation = 4,     // directly at the trait count
  kTraitsNone = 5,           // null and void: no trait list
  kTraitsParameterized = 6,  // a type application: no trait list of its own
  kTraitsInterface = 7,      // as an instance side
};

// The creation entry of a native class's class object (from the pool's
// native class table).
using NativeClassCreator = ClassClosure* (*)(VTable* cvtable);

class Traits : public gc::GCTracedObject {
 public:
  // Bits of flags().
  static constexpr uint8_t kDynamic = 0x01;
  static constexpr uint8_t kResolved = 0x02;
  static constexpr uint8_t kFinal = 0x04;
  static constexpr uint8_t kVerifierReserved = 0x08;
  static constexpr uint8_t kExternalTable = 0x10;
  static constexpr uint8_t kPoolFlag = 0x20;
  static constexpr uint8_t kNewInterfaces = 0x40;
  // Set once a walk of the type's own trait list found no declared slot
  // value to store, so later objects of the type skip the walk.
  static constexpr uint8_t kNoSlotDefaults = 0x80;

  // Depths of the primary-supertype display.
  static constexpr uint32_t kDisplayDepth = 8;

  // A zeroed, unresolved traits with its display and secondary list set
  // up; name and namespace are set by the caller.
  static Traits* create(PoolObject* pool, Traits* base, uint32_t sizeofInstance, uint32_t offsetofSlots,
                        const uint8_t* traitsPos, TraitsPosType posType);
  // A type application of templ (a vector instantiation): templ's pool and
  // sizes, no trait list, templ's dynamic flag.
  static Traits* newParameterizedTraits(Traits* templ, String* name, Namespace* ns, Traits* base);
  // The final, resolved traits of a catch block's scope object: one slot
  // named by name, typed by the exception type read at traitsPos.
  static Traits* newCatchScopeTraits(Toplevel* toplevel, PoolObject* pool, const uint8_t* traitsPos,
                                     String* name, Namespace* ns);

  // ---- the subtype test ----
  bool isSubtypeOf(const Traits* super) const {
    if (m_supertypes[super->m_supertypeOffset] == super) return true;
    if (super->m_supertypeOffset != 0) return false;
    return isSecondarySubtype(super);
  }
  // The slow path for a secondary super: caches, then the secondary list.
  bool isSecondarySubtype(const Traits* super) const;
  // Whether values of the two types (null for `*`) travel in the same
  // machine form.
  static bool sameRepresentation(const Traits* a, const Traits* b);

  // ---- lazily built tables ----
  // Built without a toplevel when not held: nothing is raised.
  TraitsBindings* getTraitsBindings();
  TraitsMetadata* getTraitsMetadata();
  // The built tables if the collector has not dropped them, else null.
  TraitsBindings* bindingsIfBuilt() const;
  TraitsMetadata* metadataIfBuilt() const;

  // ---- resolution ----
  // Resolves the supertypes not yet resolved, root first, then this type.
  void resolveWithBases(Toplevel* toplevel);
  bool isResolved() const { return m_flags & kResolved; }

  // Clears an instance's fixed part and slots, releasing the counted slots,
  // and frees its dynamic table (the destruction step of a script object).
  // object is the instance's first byte; fixedFieldsStart the offset of its
  // first field after the C++ dispatch pointer and count word (the object
  // model's `vtable` field).
  void releaseInstanceSlots(void* object, size_t fixedFieldsStart) const;

  // ---- names ----
  String* name() const { return m_name; }
  Namespace* ns() const { return m_ns; }
  Namespace* protectedNamespace() const { return m_protectedNamespace; }
  void setName(String* name);
  void setNamespace(Namespace* ns);
  void setProtectedNamespace(Namespace* ns);
  // For messages: the namespace-qualified name, or "Traits@" and the
  // address in hexadecimal when unnamed.
  String* formatName(AvmCore* core) const;
  // The qualified name with one trailing "$" removed; built once.
  String* qualifiedName();

  // ---- fields and accessors ----
  AvmCore* core() const { return m_core; }
  TraitsPosType posType() const { return m_posType; }
  uint8_t flags() const { return m_flags; }
  void setFlag(uint8_t bit) { m_flags |= bit; }
  void clearFlag(uint8_t bit) { m_flags &= static_cast<uint8_t>(~bit); }
  bool isDynamic() const { return m_flags & kDynamic; }
  bool isFinal() const { return m_flags & kFinal; }
  bool isInterface() const { return m_posType == kTraitsInterface; }
  bool isInstanceType() const { return m_posType == kTraitsInstance || m_posType == kTraitsInterface; }
  // Whether the type sits in the primary display of its subtypes.
  bool isPrimary() const { return m_supertypeOffset != 0; }
  const uint8_t* traitsPos() const { return m_traitsPos; }
  uint32_t sizeofInstance() const { return m_sizeofInstance; }
  uint32_t offsetofSlots() const { return m_offsetofSlots; }
  uint32_t hashTableOffset() const { return m_hashTableOffset; }
  uint32_t totalSize() const { return m_totalSize; }
  uint8_t bindingsCapacityLog() const { return m_bindingsCapacityLog; }
  void setBindingsCapacityLog(uint8_t log) { m_bindingsCapacityLog = log; }
  // The ancestor at depth d of the display (null past the type's depth).
  Traits* primarySupertype(uint32_t depth) const { return m_supertypes[1 + depth]; }
  // Null-terminated; interfaces and ancestors deeper than the display.
  Traits* const* secondarySupertypes() const { return m_secondarySupertypes; }
  // The two caches of the secondary test (null when empty).
  const Traits* secondaryCache() const { return m_supertypes[0]; }
  const Traits* negativeCache() const {
    return reinterpret_cast<const Traits*>(m_negativeCache & ~uintptr_t(1));
  }
  // The slot-release bit set of the slot words after sizeofInstance.
  bool slotHasCountedReference(uint32_t slotWord) const;
  uintptr_t slotDestroyInfoWord() const { return m_slotDestroyInfo; }
  // The kept stores of the type's own slot values (SlotDefaults.cpp): a
  // collected block, null until the first walk made it.
  const void* slotDefaultStores() const { return m_slotDefaultStores; }
  void setSlotDefaultStores(const void* stores);

  PoolObject* pool = nullptr;
  Traits* base = nullptr;
  // On a class side: the instance side of the same class.
  Traits* itraits = nullptr;
  MethodInfo* init = nullptr;
  NativeClassCreator nativeClassCreator = nullptr;
  const uint8_t* metadataPos = nullptr;
  ScopeTypeChain* declaringScope = nullptr;
  uint8_t builtinType = kBuiltinOther;

 private:
  friend class TraitsBindings;
  friend class TraitsResolver;
  Traits() = default;

  void setupDisplay();
  void setupSecondaryList();
  TraitsBindings* buildBindings(Toplevel* toplevel, bool withTables);
  // Resolution of this type alone (its supertypes are resolved).
  void resolveThis(Toplevel* toplevel);
  void computeInstanceSize(const TraitsBindings* tb);
  void resolveSignatures(const TraitsBindings* tb, Toplevel* toplevel);
  void checkOverrides(const TraitsBindings* tb, Toplevel* toplevel);
  // Whether over may stand for virt; reports a mismatch on the console.
  [[nodiscard]] bool checkSignature(MethodInfo* virt, MethodInfo* over, Toplevel* toplevel);
  bool implementsNewInterfaces(const TraitsBindings* tb) const;
  void buildSlotDestroyInfo(const TraitsBindings* tb);
  bool slotInfoBit(uint32_t bit) const;
  void setWeak(gc::GCWeakRef** slot, const void* object);
  void setCountedField(void* slot, const void* value);

  AvmCore* m_core = nullptr;
  // Entry 0: the positive cache of the secondary test; 1 + d: display depth d.
  Traits* m_supertypes[1 + kDisplayDepth] = {};
  uintptr_t m_negativeCache = 0;
  Traits** m_secondarySupertypes = nullptr;
  Namespace* m_ns = nullptr;
  String* m_name = nullptr;
  Namespace* m_protectedNamespace = nullptr;
  const uint8_t* m_traitsPos = nullptr;
  // Bit 0 set: the word is the bit set itself; else it points to 32-bit words.
  uintptr_t m_slotDestroyInfo = 1;
  gc::GCWeakRef* m_bindingsRef = nullptr;
  gc::GCWeakRef* m_metadataRef = nullptr;
  // The stores of the type's own declared slot values, as the first walk of
  // its trait list found them (collected; null until then): see
  // SlotDefaults.cpp.
  const void* m_slotDefaultStores = nullptr;
  String* m_qualifiedName = nullptr;
  uint32_t m_sizeofInstance = 0;
  uint32_t m_offsetofSlots = 0;
  uint32_t m_hashTableOffset = 0;
  uint32_t m_totalSize = 0;
  TraitsPosType m_posType = kTraitsNone;
  uint8_t m_bindingsCapacityLog = 0;
  uint8_t m_supertypeOffset = 0;
  uint8_t m_flags = 0;
};

// For native code that reaches declared slots by name: the slot-table word
// ((byte offset / 4) * 8 + storage, as TraitsBindings keeps it) of the first
// binding of the UTF-8 name, in any namespace, from the vtable's traits up
// through its bases. False, leaving out alone, when that binding is no slot.
[[nodiscard]] bool findSlotOffsetByName(uint32_t& out, const VTable* vtable, const char* name);

}  // namespace velmora
