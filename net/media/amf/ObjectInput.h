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
#include <deque>
#include <vector>

#include "net/media/data/DataIO.h"
#include "vm/core/objects/AtomList.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora {

class ClassClosure;
class PlayerToplevel;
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
  ~ObjectInput() override;

  // RangeError #2006 for an index not below the table's count.
  String* stringAt(uint32_t index);
  Atom objectAt(uint32_t index);
  TraitsInfo* traitsAt(uint32_t index);

  // Stores the member through the public-namespace property set; a store
  // that throws (a sealed class without the member, a setter that throws)
  // is reported on the console with a newline and the value dropped.
  void setObjectProperty(ScriptObject* object, String* name, Atom value);

 protected:
  void addString(String* string);
  void addObject(Atom object);
  // A new traits record, appended to the table; its strings and class are
  // held through keep().
  TraitsInfo& addTraits();
  // Holds a value for the reader's life.
  void keep(Atom value);

 private:
  AtomList m_strings;
  AtomList m_objects;
  AtomList m_kept;
  std::deque<TraitsInfo> m_traits;  // stable addresses while nested reads add more
};

}  // namespace velmora
