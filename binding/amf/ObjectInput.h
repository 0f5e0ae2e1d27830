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
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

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

  // RangeError #2006 for an index not below the table's count. Inline:
  // most strings and objects of a graph are references to ones met before.
  String* stringAt(uint32_t index) {
    if (index >= m_strings.length()) throwRangeError();
    return static_cast<String*>(atomPtr(m_strings[index]));
  }
  Atom objectAt(uint32_t index) {
    if (index >= m_objects.length()) throwRangeError();
    return m_objects[index];
  }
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
  //
  // An object whose first member names the first key of the run stored
  // last (the objects of one shape a graph is made of) gets that run's
  // final table array at once, and each member that follows the run goes
  // to its place as it is read (atomHashtableOpenRun); the object takes
  // the array when the run is complete. While runs complete, the next
  // plain object is made with the array as room in its own allocation
  // (newPlainObjectFor). The members are held as well, so a member off the
  // run, a store of what is held before the run is complete, or an error
  // gives the array up and the batch goes on as above.
  class MemberBatch {
   public:
    // Every member goes in the namespace ns (the caller's public one, asked
    // once for the object); room is the object's room for a table array of
    // roomWords atoms, if it has one.
    MemberBatch(ObjectInput& input, ScriptObject* object, Namespace* ns, Atom* room = nullptr,
                uint32_t roomWords = 0)
        : m_input(input),
          m_object(object),
          m_ns(ns),
          m_outer(input.m_innermostBatch),
          m_holding(object->vtable->traits == input.objectTraits() && isPlainPublic(ns)),
          m_room(room),
          m_roomWords(roomWords) {
      input.m_innermostBatch = this;
    }
    ~MemberBatch() {
      if (m_run == kPlacing) stopPlacing();
      m_input.m_innermostBatch = m_outer;
    }
    MemberBatch(const MemberBatch&) = delete;
    MemberBatch& operator=(const MemberBatch&) = delete;

    // Holds the member while the batch holds and has room, else stores it.
    void set(String* name, Atom value) {
      if (!m_holding || m_count == kRoom) return setAtOnce(name, value);
      const Atom key = name->asAtom();
      if (m_run == kPlacing) place(key, value);
      else if (m_count == 0 && m_run == kNotTried) startPlacing(key, value);
      m_pairs[2 * m_count] = key;
      m_pairs[2 * m_count + 1] = value;
      ++m_count;
    }
    // Stores what the batch holds.
    void finish();

   private:
    friend class ObjectInput;
    static constexpr uint32_t kRoom = AtomHashtableRunMemo::kMaxKeys;  // pairs
    enum RunState : uint8_t { kNotTried, kPlacing, kDone };

    // The store of a member that is not held; a full batch first stores
    // what it holds and holds no more.
    void setAtOnce(String* name, Atom value);
    // The member at the batch's count into the open run when it is the
    // run's next key, else the run is given up.
    void place(Atom key, Atom value) {
      const AtomHashtableRunMemo& run = m_input.m_memberRun;
      if (m_count < run.count && run.keys[m_count] == key)
        return atomHashtablePlaceInRun(m_array, run, m_count, value);
      stopPlacing();
    }
    // Opens the run for the first member when it is the run's first key.
    void startPlacing(Atom key, Atom value);
    // Gives the open run's table up (the held members stay held).
    void stopPlacing();

    ObjectInput& m_input;
    ScriptObject* m_object;
    Namespace* m_ns;
    MemberBatch* m_outer;
    bool m_holding;
    RunState m_run = kNotTried;
    Atom* m_room;
    uint32_t m_roomWords;
    uint32_t m_count = 0;
    AtomHashtable* m_table = nullptr;  // the object's, while placing
    Atom* m_array = nullptr;           // the run's table array (m_room or made), while placing
    Atom m_pairs[2 * kRoom];           // {name, value}; finish makes the names keys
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
  // A new plain Object: what Object's construction makes, without the
  // class's calls (its instance vtable is asked once).
  ScriptObject* newPlainObject(ClassClosure* objectClass) {
    VTable* vtable = m_objectVTable ? m_objectVTable : firstObjectVTable();
    return ScriptObject::createPlain(vtable, objectClass->prototypePtr());
  }
  // The same with room for the table array of the run stored last while
  // the plain objects read last completed that run (*room and *words; null
  // and 0 otherwise), for the batch of its members.
  ScriptObject* newPlainObjectFor(ClassClosure* objectClass, Atom** room, uint32_t* words) {
    *room = nullptr;
    *words = m_runsComplete ? m_memberRun.words : 0;
    if (!*words) return newPlainObject(objectClass);
    VTable* vtable = m_objectVTable ? m_objectVTable : firstObjectVTable();
    return ScriptObject::createPlainWithRoom(vtable, objectClass->prototypePtr(), *words, room);
  }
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
  Traits* objectTraits() { return m_objectVTable ? m_objectVTable->traits : firstObjectVTable()->traits; }
  VTable* firstObjectVTable();

  HeldAtoms m_strings;
  HeldAtoms m_objects;
  HeldAtoms m_kept;
  MemberBatch* m_innermostBatch = nullptr;
  // The keys and layout of the last run stored; not replaced while a batch
  // places members by it (m_openRuns of them).
  AtomHashtableRunMemo m_memberRun;
  uint32_t m_openRuns = 0;
  bool m_runsComplete = false;  // the last plain object's members completed the run
  // Each record apart: its address stays while nested reads add more.
  std::vector<std::unique_ptr<TraitsInfo>> m_traits;
  PlayerToplevel* m_top = nullptr;
  VTable* m_objectVTable = nullptr;  // Object's instance vtable
};

}  // namespace velmora
