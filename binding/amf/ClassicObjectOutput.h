// ClassicObjectOutput: the AMF0 object writer. Every number is a double;
// strings over 65535 UTF-8 bytes take the long form; objects, arrays, dates
// and XML documents enter the object table before their bodies, so a
// member may refer to the object that contains it.
//
// Invariant: the 16-bit fields are never truncated: a reference index, a
// member name or a class alias past 65535 is refused with RangeError #2006
// before any of its bytes is written.
#pragma once

#include <cstdint>

#include "binding/amf/ObjectOutput.h"

namespace velmora {

class ArrayObject;

class ClassicObjectOutput : public ObjectOutput {
 public:
  explicit ClassicObjectOutput(gc::GC* gc) : ObjectOutput(gc) {}

  void writeValue(Atom value);
  void writeDynamicProperty(String* name, Atom value) override;
  // Whether dense arrays may go out as strict arrays (0x0A).
  virtual bool allowsStrictArrays() = 0;

 private:
  // A u16 length and the UTF-8 bytes (#2006 past 65535 bytes).
  void writeShortText(String* text);
  void writeStrictArray(ArrayObject* array);
  // The members and the end marker; arrays have no class description.
  void writeObjectBody(ScriptObject* object, bool isArray);
  bool isStrictArray(ArrayObject* array);
};

}  // namespace velmora
