// VelmoraObjectInput: the AMF3 object reader, with its string, object and
// traits tables (ObjectInput). Externalizable objects read themselves: their
// readExternal gets a plumo.utils.ObjectInput view of this reader, valid
// only while that call runs.
//
// Invariants: objects, arrays, vectors, dictionaries and byte arrays enter
// the object table before their contents are read, dates, XML and XML
// documents once complete; only classes registered under an alias are
// constructed (any other alias reads as a plain Object), and readExternal
// runs only for a class that implements plumo.utils.IExternalizable
// (ArgumentError #2173 otherwise). Unknown markers are RangeError #2006, and
// so are the version-10 types (vectors, dictionaries) for a movie of
// version 9 or below.
#pragma once

#include <cstdint>

#include "binding/amf/ObjectInput.h"
#include "binding/data/ByteArray.h"

namespace velmora {

class VelmoraObjectInput : public ObjectInput {
 public:
  explicit VelmoraObjectInput(gc::GC* gc) : ObjectInput(gc) {}

  Atom readValue();
  // The variable-length 29-bit integer. One or two bytes in place (most
  // references, lengths and object headers) are taken without a call.
  uint32_t readU29() {
    ByteArrayFile* file = this->file();
    if (file && file->position < file->length() && file->length() - file->position >= 2) {
      const uint8_t* at = file->data() + file->position;
      if (at[0] < 0x80) {
        ++file->position;
        return at[0];
      }
      if (at[1] < 0x80) {
        file->position += 2;
        return uint32_t(at[0] & 0x7F) << 7 | at[1];
      }
    }
    return readLongU29();
  }
  // Inline, as readObject: most strings of a graph are references.
  String* readString() {
    const uint32_t header = readU29();
    if (!(header & 1)) return stringAt(header >> 1);
    return readNewString(header >> 1);
  }
  // Inline: after a graph's first objects most are references to objects
  // met before.
  Atom readObject() {
    const uint32_t header = readU29();
    if (!(header & 1)) return objectAt(header >> 1);
    return readNewObject(header);
  }

 private:
  // The stream's in-place file, asked of the shared base once: every
  // stream sets it when it is made and keeps it, and the base is virtual,
  // so the ask is a chain of loads on every byte otherwise.
  ByteArrayFile* file() {
    if (!m_fileKnown) [[unlikely]] {
      m_file = inPlaceFile();
      m_fileKnown = true;
    }
    return m_file;
  }
  // readU29 past its two-byte form.
  uint32_t readLongU29();
  // readU8, in place over a byte array's stream.
  uint8_t nextByte();
  double nextDouble();
  // The U29 header of an object-table form; a reference (bit 0 clear) is
  // resolved into `found` and answers false.
  bool readInlineHeader(uint32_t& header, Atom& found);
  // A member or class-description name: readString's string, interned,
  // kept interned in the string table. Inline: most names are references
  // to names met before.
  // The empty name ends every member list: it is kept once made.
  String* readName() {
    const uint32_t header = readU29();
    if (!(header & 1)) return internedStringAt(header >> 1);
    if (header == 1 && m_emptyName) return m_emptyName;
    return readNewName(header >> 1);
  }
  // readName past its reference form: the name of that length inline.
  String* readNewName(uint32_t length);
  // readObject past its reference form.
  Atom readNewObject(uint32_t header);
  // readString past its reference form: the string of that length.
  String* readNewString(uint32_t length);
  Atom readText(uint8_t marker);
  // Inline in its reference form (the dates a graph shares).
  Atom readDate() {
    const uint32_t header = readU29();
    if (!(header & 1)) return objectAt(header >> 1);
    return readNewDate();
  }
  Atom readNewDate();
  Atom readArray();
  Atom readByteArray();
  Atom readVector(uint8_t marker);
  Atom readDictionary();
  TraitsInfo* readTraits(uint32_t header);
  void readExternal(ScriptObject* object);

  ByteArrayFile* m_file = nullptr;
  bool m_fileKnown = false;
  String* m_emptyName = nullptr;  // interned; the core holds it
};

}  // namespace velmora
