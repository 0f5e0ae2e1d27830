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
  // Writes the marker with the reference and answers false when the object
  // was written before; else writes the marker, enters the object and
  // answers true.
  bool enterObject(ScriptObject* object, uint8_t marker);
  // The string after the marker (none: -1), both in one write where the
  // string goes by reference or is empty.
  void writeString(String* text, int32_t marker);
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

  ClassTests m_lastClassTests;
};

}  // namespace velmora
