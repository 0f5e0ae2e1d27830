// VelmoraObjectOutput: the AMF3 object writer. Values that the machine
// holds as 29-bit integers go out as integers (0x04), every other number as
// a double; functions and movie clips as undefined; strings, objects and
// class descriptions by reference when written before through this writer.
//
// Invariant: a U29 above 0x1FFFFFFF is refused (RangeError #2006) before
// any of its bytes is written; an externalizable object writes itself
// through a plumo.utils.ObjectOutput view of this writer, valid only while
// its writeExternal runs.
#pragma once

#include <cstdint>

#include "binding/amf/ObjectOutput.h"

namespace velmora {

class ArrayObject;
class ByteArrayFile;
class VectorBaseObject;

class VelmoraObjectOutput : public ObjectOutput {
 public:
  explicit VelmoraObjectOutput(gc::GC* gc) : ObjectOutput(gc) {}

  void writeAmf3Value(Atom value);
  void writeU29(uint64_t value);
  // The marker and the U29 in one write.
  void writeMarkedU29(uint8_t marker, uint64_t value);
  void writeString(String* text);
  void writeDynamicProperty(String* name, Atom value) override;

 private:
  // The stream's in-place file, asked of the shared base once: every stream
  // sets it when it is made and keeps it, and the base is virtual, so the
  // ask is a chain of loads on every value otherwise.
  ByteArrayFile* file() {
    if (!m_fileKnown) [[unlikely]] {
      m_file = inPlaceFile();
      m_fileKnown = true;
    }
    return m_file;
  }
  // The bytes that put makes (a callable that stores at most kMost bytes at
  // its argument and answers how many): in place at the file's position
  // when its buffer has room for kMost, else through writeRaw.
  template <uint32_t kMost, class Put>
  void emit(Put put);
  void writeMarker(uint8_t marker);
  // The marker and the double, in the stream's byte order.
  void writeMarkedDouble(uint8_t marker, double value);
  // Writes the marker with the reference and answers false when the object
  // was written before; else writes the marker, enters the object and
  // answers true.
  bool enterObject(ScriptObject* object, uint8_t marker);
  // The string after the marker (none: -1), both in one write where the
  // string goes by reference or is empty.
  void writeString(String* text, int32_t marker);
  // writeAmf3Value of an object atom.
  void writeObjectValue(ScriptObject* object);
  void writeVectorValue(uint8_t marker, ScriptObject* object);
  void writeText(String* text);
  void writeArray(ArrayObject* array);
  void writeVector(uint8_t marker, VectorBaseObject* vector);
  void writeDictionary(ScriptObject* dictionary);
  void writeObject(ScriptObject* object);
  void writePlainObject(ScriptObject* object);
  void writeBytes(const uint8_t* bytes, uint32_t length);
  // Whether objects of the traits are movie clips or XML documents (the
  // classes written by their own rules), for the last traits asked about.
  struct ClassTests {
    Traits* traits = nullptr;
    bool movieClip = false;
    bool xmlDocument = false;
  };
  const ClassTests& classTestsOf(Atom value, Traits* traits);

  // The members of a plain object's table; those of a table laid out as
  // the last one remembered (the same capacity, the same keys at the same
  // pairs and no others: the objects of one shape a graph is made of) go
  // with the names' bytes remembered, checking the table between values.
  void writeTableMembers(const AtomHashtable& table, bool skipEmpty) override;
  bool layoutMatches(const AtomHashtable& table) const;
  // Remembers the layout of a table whose members were all met by trace:
  // every key a non-empty interned name already in the string table.
  void rememberLayout(const AtomHashtable& table, const MemberTrace& trace);
  struct MemberLayout {
    static constexpr uint32_t kRoom = MemberTrace::kRoom;
    uint32_t count = 0;  // members, which are all the pairs in use; 0: none remembered
    uint32_t words = 0;  // the table's capacity in atoms
    uint32_t pairs[kRoom];
    Atom keys[kRoom];
    uint8_t nameBytes[kRoom][4];  // the name's U29 reference
    uint8_t nameLengths[kRoom];
  };

  ClassTests m_lastClassTests;
  MemberLayout m_layout;
  // Set while a remembered layout is being written from (left set by a
  // throw through that loop, which only stops later layouts being
  // remembered).
  bool m_layoutInUse = false;
  ByteArrayFile* m_file = nullptr;
  bool m_fileKnown = false;
};

}  // namespace velmora
