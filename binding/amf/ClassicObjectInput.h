// ClassicObjectInput: the AMF0 object reader. Markers it does not know
// (movie clip, undefined, a lone object end, unsupported, record set, the
// switch to AMF3 and everything above) read as undefined and consume no
// further byte; references, names and aliases are 16 bits wide.
//
// Invariant: an object or array enters the object table before its members
// are read, so a member may refer to the object that contains it; a date or
// XML document enters once complete.
#pragma once

#include <cstdint>

#include "binding/amf/ObjectInput.h"

namespace velmora {

class ClassicObjectInput : public ObjectInput {
 public:
  explicit ClassicObjectInput(gc::GC* gc) : ObjectInput(gc) {}

  // One AMF0 value; its marker byte goes through markerOut when given.
  Atom readValue(uint8_t* markerOut = nullptr);

 protected:
  // The body of an object (0x03), ECMA array (0x08) or typed object (0x10),
  // after its marker; an XML document's u32 length and text.
  Atom readObjectBody(uint8_t marker);
  Atom readXMLDocument();

 private:
  Atom readStrictArray();
  Atom readDate();
};

}  // namespace velmora
