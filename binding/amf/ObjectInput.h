// ObjectInput: the reference tables of one AMF reader, and TraitsInfo, the
// class description that readers and writers keep per class. The AMF0
// reader (ClassicObjectInput) and the AMF3 reader (VelmoraObjectInput)
// each derive from ObjectInput; a concrete reader derives from both and so
// has one set of tables per encoding over one shared DataIOBase (its byte
// order and object encoding).
//
// Invariants: the tables only grow while the reader lives; an index not
// below a table's count is RangeError #2006. Every object, string and class
// a table or a traits record names is held by the reader's atom lists (a
// reader lives on the native stack, whose scan finds the lists' buffers),
// so nothing the stream has produced is collected while the reader can
// still hand it out by reference.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "binding/data/DataIO.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/AtomList.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

class ClassClosure;
class Namespace;
class PlayerToplevel;

// A growable list of atoms that holds a counted reference to each and
// releases them when it goes (on an unwinding exit too). It must live on the
// native stack or inside an object that does, where the collector's stack
// scan finds its buffer.
class HeldAtoms {
 public:
  explicit HeldAtoms(gc::GC* gc) : m_list(gc, 0) {}
  // The buffer goes with the list: nothing else refers to it.
  ~HeldAtoms() { m_list.atomListFree(); }
  HeldAtoms(const HeldAtoms&) = delete;
  HeldAtoms& operator=(const HeldAtoms&) = delete;

  void append(Atom value) {
    // Doubling: a list of every value of a large graph reallocates log times.
    if (m_list.length() == m_list.capacity()) m_list.atomListEnsureCapacity(2 * m_list.length() + 8);
    m_list.atomListAppend(value);
  }
  // Holds value in place of the entry at index.
  void replace(uint32_t index, Atom value) { m_list.atomListSplice(index, 1, 1, &value, 0); }
  uint32_t length() const { return m_list.length(); }
  Atom operator[](uint32_t index) const { return m_list[index]; }

 private:
  AtomList m_list;
};
class ScriptObject;
class Traits;

// One class description. A reader fills `classClosure`; a writer fills
// `traits`. `externalMethod` is the binding of readExternal (reader) or
// writeExternal (writer), 0 for a class that is not externalizable; an
// externalizable class has no `names`.
struct TraitsInfo {
  // The writer form of the class of these instance traits: alias, dynamic
  // flag, and the public, non-transient variables and read-write accessors
  // of the class and then of each base. ArgumentError #2004 for an
  // externalizable class without an alias.
  TraitsInfo(PlayerToplevel* toplevel, Traits* traits);
  // The reader form, filled by the reader.
  explicit TraitsInfo(PlayerToplevel* toplevel) : toplevel(toplevel) {}

  PlayerToplevel* toplevel;
  Traits* traits = nullptr;
  String* name = nullptr;  // interned alias; empty when none
  bool isDynamic = false;
  Binding externalMethod = 0;
  ClassClosure* classClosure = nullptr;
  std::vector<String*> names;  // interned
};

class ObjectInput : public DataInput {
 public:
  explicit ObjectInput(gc::GC* gc);

  // RangeError #2006 for an index not below the table's count.
  String* stringAt(uint32_t index);
  Atom objectAt(uint32_t index);
  // Inline: objects of one class name their traits by reference, one ask
  // an object.
  TraitsInfo* traitsAt(uint32_t index) {
    if (index >= m_traits.size()) throwRangeError();
    return m_traits[index].get();
  }

  // Stores the member through the public-namespace property set; a store
  // that throws (a sealed class without the member, a setter that throws)
  // is reported on the console with a newline and the value dropped.
  void setObjectProperty(ScriptObject* object, String* name, Atom value);
  // The same in the given public namespace (the caller's, asked once for
  // the members of one object). A member of a plain Object goes straight to
  // its dynamic table: Object's instance traits bind no public name, so the
  // full store finds no binding and lands in that table, raising nothing.
  void setObjectProperty(ScriptObject* object, Namespace* ns, String* name, Atom value);
  // The full store: the binding lookup, setters, and the report of a throw.
  void setObjectPropertyByLookup(ScriptObject* object, Namespace* ns, String* name, Atom value);

 protected:
  // The member stores of one object being read. A plain Object's members
  // with plain names are held in order (on the native stack, where the
  // collector's scan finds them) and stored in one step when the object is
  // complete, so that its table is built once; every other store happens at
  // once, and so does every member past the batch's room. No script sees
  // an object with members held back: a store that may run a setter, a
  // registered class's constructor and readExternal first store every open
  // batch's members (storeHeldMembers). Batches nest with the objects; one
  // that ends by an error drops what it holds (the object never leaves the
  // failed read).
  class MemberBatch {
   public:
    // Every member goes in the namespace ns (the caller's public one, asked
    // once for the object).
    MemberBatch(ObjectInput& input, ScriptObject* object, Namespace* ns)
        : m_input(input),
          m_object(object),
          m_ns(ns),
          m_outer(input.m_innermostBatch),
          m_holding(object->vtable->traits == input.objectTraits() && isPlainPublic(ns)) {
      input.m_innermostBatch = this;
    }
    ~MemberBatch() { m_input.m_innermostBatch = m_outer; }
    MemberBatch(const MemberBatch&) = delete;
    MemberBatch& operator=(const MemberBatch&) = delete;

    // Holds the member while the batch holds and has room, else stores it.
    void set(String* name, Atom value) {
      if (!m_holding || m_count == kRoom) return setAtOnce(name, value);
      m_pairs[2 * m_count] = name->asAtom();
      m_pairs[2 * m_count + 1] = value;
      ++m_count;
    }
    // Stores what the batch holds.
    void finish();

   private:
    friend class ObjectInput;
    static constexpr uint32_t kRoom = 16;  // pairs

    // The store of a member that is not held; a full batch first stores
    // what it holds and holds no more.
    void setAtOnce(String* name, Atom value);

    ObjectInput& m_input;
    ScriptObject* m_object;
    Namespace* m_ns;
    MemberBatch* m_outer;
    bool m_holding;
    uint32_t m_count = 0;
    Atom m_pairs[2 * kRoom];  // {name, value}; finish makes the names keys
  };
  // Stores the members every open batch holds.
  void storeHeldMembers();

  // The stream's top level, asked of the stream once: every stream keeps
  // one top level for its life, and the ask is a virtual call through the
  // shared base on every value otherwise.
  PlayerToplevel* top() { return m_top ? m_top : firstTop(); }
  // The caller's public namespace, asked once and kept, for both readers
  // of the stream, while the caller stays the same: a store, a registered
  // class's constructor or a setter that runs leaves the running code as it
  // found it; readExternal, whose reads run under the class's own code, and
  // each call of a reader that serves several asks afresh
  // (PublicNamespaceScope).
  Namespace* publicNamespace() {
    return m_callerPublicNamespace ? m_callerPublicNamespace : firstPublicNamespace();
  }
  // Forgets the kept namespace for its life and restores it after.
  class PublicNamespaceScope {
   public:
    explicit PublicNamespaceScope(ObjectInput& input)
        : m_input(input), m_saved(input.m_callerPublicNamespace) {
      input.m_callerPublicNamespace = nullptr;
    }
    ~PublicNamespaceScope() { m_input.m_callerPublicNamespace = m_saved; }
    PublicNamespaceScope(const PublicNamespaceScope&) = delete;
    PublicNamespaceScope& operator=(const PublicNamespaceScope&) = delete;

   private:
    ObjectInput& m_input;
    Namespace* m_saved;
  };
  // The string at the index, interned; the table keeps the interned string,
  // so a name met again by reference is not looked up again.
  String* internedStringAt(uint32_t index) {
    if (index < m_strings.length()) {
      auto* text = static_cast<String*>(atomPtr(m_strings[index]));
      if (text->isInterned()) return text;
    }
    return internStringAt(index);
  }
  void addString(String* string) { m_strings.append(string->asAtom()); }
  void addObject(Atom object) { m_objects.append(object); }
  // A new traits record, appended to the table; its strings and class are
  // held through keep().
  TraitsInfo& addTraits();
  // Holds a value for the reader's life.
  void keep(Atom value) { m_kept.append(value); }
  // A name in the unnamed public namespace: a plain Object's members in it
  // are its dynamic table's.
  static bool isPlainPublic(const Namespace* ns) {
    return ns->isPublic() && ns->uri() && ns->uri()->length() == 0;
  }

 private:
  PlayerToplevel* firstTop();
  Namespace* firstPublicNamespace();
  // internedStringAt past a string already interned.
  String* internStringAt(uint32_t index);
  // The instance traits of Object, asked once (the class holds them for the
  // top level's life).
  Traits* objectTraits() { return m_objectTraits ? m_objectTraits : firstObjectTraits(); }
  Traits* firstObjectTraits();

  HeldAtoms m_strings;
  HeldAtoms m_objects;
  HeldAtoms m_kept;
  MemberBatch* m_innermostBatch = nullptr;
  AtomHashtableRunMemo m_memberRun;  // the last batch's keys and their layout
  // Each record apart: its address stays while nested reads add more.
  std::vector<std::unique_ptr<TraitsInfo>> m_traits;
  PlayerToplevel* m_top = nullptr;
  Traits* m_objectTraits = nullptr;
};

}  // namespace velmora
