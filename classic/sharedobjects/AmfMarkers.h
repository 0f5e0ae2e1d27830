// The AMF0 value markers: one byte in front of every encoded value. The list
// is the one table of the format's marker numbers; the AMF3 codec shares it
// for the markers the two encodings have in common (17 switches to AMF3).
#pragma once

#include <cstdint>

#define PLUMO_AMF0_MARKERS(X) \
  X(Number, 0)                \
  X(Boolean, 1)               \
  X(String, 2)                \
  X(Object, 3)                \
  X(MovieClip, 4)             \
  X(Null, 5)                  \
  X(Undefined, 6)             \
  X(Reference, 7)             \
  X(EcmaArray, 8)             \
  X(ObjectEnd, 9)             \
  X(StrictArray, 10)          \
  X(Date, 11)                 \
  X(LongString, 12)           \
  X(Unsupported, 13)          \
  X(RecordSet, 14)            \
  X(XMLDocument, 15)          \
  X(TypedObject, 16)          \
  X(AvmPlusObject, 17)

namespace classic {

enum AmfMarker : uint8_t {
#define PLUMO_AMF0_ENUM(name, value) kAmf##name = value,
  PLUMO_AMF0_MARKERS(PLUMO_AMF0_ENUM)
#undef PLUMO_AMF0_ENUM
};

}  // namespace classic
