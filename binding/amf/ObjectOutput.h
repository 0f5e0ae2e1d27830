// ObjectOutput: the reference tables of one AMF writer. The AMF0 writer
// (ClassicObjectOutput) and the AMF3 writer (VelmoraObjectOutput) each
// derive from it; a concrete writer derives from both and so has one set of
// tables per encoding over one shared DataIOBase.
//
// Invariants: indexes are 0, 1, 2, ... in the order in which values are
// first entered. Every value entered as a key is held by the writer's atom
// list for the writer's life, so no key can be collected and its address
// taken by a later object that would then be written as a false reference.
#pragma once

#include <cstdint>
#include <deque>
#include <typeinfo>
#include <vector>

#include "binding/amf/ObjectInput.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora {

class AtomHashtable;
class ObjectEncodingClass;

// The indexes of a writer's table by key (an atom or a traits address, never
// 0), each with a tag byte its writer keeps beside it: open addressing with
// linear probing in a power-of-two array kept at most half full, one flat
// allocation instead of a node per entry.
class KeyIndexTable {
 public:
  // The index stored for the key (and its tag), or -1.
  int32_t find(uintptr_t key, uint8_t* tag = nullptr) const {
    if (m_slots.empty()) return -1;
    for (size_t i = slotOf(key);; i = (i + 1) & (m_slots.size() - 1)) {
      if (m_slots[i].key == key) {
        if (tag) *tag = m_slots[i].tag;
        return m_slots[i].index;
      }
      if (m_slots[i].key == 0) return -1;
    }
  }
  // Stores the next index (the count so far) for a key not in the table
  // and returns it.
  int32_t add(uintptr_t key, uint8_t tag = 0);
  // The index stored for the key; else -1, with the next index stored for
  // it (one probe where find and add take two).
  int32_t findOrAdd(uintptr_t key, uint8_t tag = 0) {
    if (2 * (m_count + 1) <= m_slots.size()) {
      size_t i = slotOf(key);
      for (; m_slots[i].key; i = (i + 1) & (m_slots.size() - 1))
        if (m_slots[i].key == key) return m_slots[i].index;
      m_slots[i] = Slot{key, int32_t(m_count++), tag};
      return -1;
    }
    const int32_t index = find(key);
    if (index < 0) add(key, tag);
    return index;
  }
  uint32_t count() const { return m_count; }

 private:
  struct Slot {
    uintptr_t key;
    int32_t index;
    uint8_t tag;
  };
  size_t slotOf(uintptr_t key) const {
    // Fibonacci hashing of the key without its three tag or alignment bits.
    return size_t(((key >> 3) * 0x9E3779B97F4A7C15ull) >> m_shift);
  }
  void place(const Slot& slot);
  std::vector<Slot> m_slots;
  uint32_t m_count = 0;
  uint32_t m_shift = 64;
};

// The indexes of a writer's strings by their characters, for the strings
// that are not the same object as one written before: open addressing with
// linear probing on the strings' hash codes in a power-of-two array kept at
// most half full. It holds no reference: the writer keeps every string it
// enters.
class TextIndexTable {
 public:
  // The index of the string entered with the same characters, or -1.
  int32_t find(const String* text, uint32_t hash) const {
    if (m_slots.empty()) return -1;
    for (size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
      const Slot& slot = m_slots[i];
      if (!slot.text) return -1;
      if (slot.hash == hash && slot.text->equals(text)) return slot.index;
    }
  }
  // Enters a string that find does not know.
  void add(String* text, uint32_t hash, int32_t index);

 private:
  struct Slot {
    String* text;
    uint32_t hash;
    int32_t index;
  };
  void place(const Slot& slot);
  std::vector<Slot> m_slots;
  uint32_t m_count = 0;
};

class ObjectOutput : public DataOutput {
 public:
  explicit ObjectOutput(gc::GC* gc);

  // What the writers tell apart by an object's native (C++) type, in the
  // order they test it.
  enum class NativeKind : uint8_t {
    kPlain,
    kFunction,
    kXML,
    kDate,
    kArray,
    kByteArray,
    kDictionary,
    kIntVector,
    kUIntVector,
    kDoubleVector,
    kObjectVector,
  };

  // One name/value pair of a dynamic member in this part's encoding;
  // TypeError #2007 naming "name" for a null name.
  virtual void writeDynamicProperty(String* name, Atom value) = 0;

 protected:
  // The stored index; else -1, with the table's entry count stored as the
  // key's index (tag beside it) and the key held.
  int32_t enterReference(Atom key, uint8_t tag = 0);
  // The index of an object entered before, with the tag it was entered
  // with; else -1.
  int32_t knownReference(Atom key, uint8_t& tag) const { return m_objects.find(key, &tag); }
  // The index of the string entered before that has the same characters
  // (the same string object is one probe); else -1, with the string
  // entered as the next one and held.
  int32_t enterString(String* text);
  // The index of the string entered before that has the same characters,
  // else -1 (nothing entered).
  int32_t stringIndex(String* text) const {
    const int32_t known = m_strings.find(text->asAtom());
    return known >= 0 ? known : m_texts.find(text, text->hashCode());
  }
  // The class description of the instance traits, built and entered on
  // first use; known is its index when it was there already, else -1.
  TraitsInfo& traitsFor(Traits* traits, int32_t& known);
  // The dynamic members of the object through writeDynamicProperty: those
  // the custom dynamic-property writer writes when one is set, else those
  // the object enumerates, less the ones whose value is a function (and with
  // skipEmpty those whose name is empty). The caller closes the list.
  void writeDynamicMembers(ScriptObject* object, bool skipEmpty);
  // The pairs of a table that writeTableMembersAfter met, in order, while
  // they fit.
  struct MemberTrace {
    static constexpr uint32_t kRoom = 16;
    void add(uint32_t pair, Atom key) {
      if (count < kRoom) {
        pairs[count] = pair;
        keys[count] = key;
      }
      ++count;
    }
    uint32_t count = 0;
    uint32_t pairs[kRoom];
    Atom keys[kRoom];
  };
  // The members of a plain object's table (embedded in the object) through
  // writeDynamicProperty, less those writeDynamicMembers leaves out. The
  // next pair is looked for afresh each time in the array the table holds
  // then, as the enumeration calls do, so a member that script adds while
  // the values are written (growing the table) is met the same.
  virtual void writeTableMembers(const AtomHashtable& table, bool skipEmpty) {
    writeTableMembersAfter(table, 0, skipEmpty, nullptr);
  }
  // Those members from the pair after pair number `after` (0: all), each
  // met told to trace when given; how many were met.
  uint32_t writeTableMembersAfter(const AtomHashtable& table, uint32_t after, bool skipEmpty,
                                  MemberTrace* trace);
  // TypeError #2007 naming "name" when the name is null.
  void checkName(String* name);
  // The native kind of the object. The type tests' answer is kept for the
  // last few native types met, so a graph of many objects of a few types
  // asks the run-time type once a type, not once an object.
  NativeKind nativeKindOf(ScriptObject* object) {
    const std::type_info* type = &typeid(*object);
    // Objects of script classes and plain Objects, the most of a graph.
    if (type == &typeid(ScriptObject)) return NativeKind::kPlain;
    for (const KnownKind& known : m_knownKinds)
      if (known.type == type) return known.kind;
    return nativeKindOfType(object);
  }
  // The stream's top level, asked of the stream once: every stream keeps
  // one top level for its life, and the ask is a virtual call through the
  // shared base on every value otherwise.
  PlayerToplevel* top() { return m_top ? m_top : firstTop(); }
  // Whether the value is a function object (the kind above).
  bool isFunctionValue(Atom value) {
    return atomIsObject(value) &&
           nativeKindOf(static_cast<ScriptObject*>(atomPtr(value))) == NativeKind::kFunction;
  }

 private:
  PlayerToplevel* firstTop();
  // nativeKindOf of a type not met yet: the type tests, remembered.
  NativeKind nativeKindOfType(ScriptObject* object);

  struct KnownKind {
    const std::type_info* type = nullptr;
    NativeKind kind = NativeKind::kPlain;
  };
  static constexpr uint32_t kKnownKinds = 4;

  KeyIndexTable m_objects;
  KeyIndexTable m_strings;  // by string object
  TextIndexTable m_texts;   // by characters
  KeyIndexTable m_traitsIndex;
  std::deque<TraitsInfo> m_traitsList;
  // The traits traitsFor answered last and their index (a graph's objects
  // come mostly in runs of one class).
  Traits* m_lastTraits = nullptr;
  int32_t m_lastTraitsIndex = -1;
  HeldAtoms m_kept;
  KnownKind m_knownKinds[kKnownKinds];
  uint32_t m_nextKnownKind = 0;
  PlayerToplevel* m_top = nullptr;
  // The ObjectEncoding class, asked of the top level once it is there (its
  // dynamicPropertyWriter is asked afresh for every object).
  ObjectEncodingClass* m_encodingClass = nullptr;
};

}  // namespace velmora
