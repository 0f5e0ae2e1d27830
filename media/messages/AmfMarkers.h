// The AMF value markers: the one byte in front of every encoded value, in
// both encodings. These lists are the one table of the formats' marker
// numbers: the classic layer's AMF0 codec and the object readers and writers
// of the script classes both take them from here (AMF0 marker 17 switches to
// AMF3; AMF3 markers from 18 up are refused).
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

#define PLUMO_AMF3_MARKERS(X) \
  X(Undefined, 0)             \
  X(Null, 1)                  \
  X(False, 2)                 \
  X(True, 3)                  \
  X(Integer, 4)               \
  X(Double, 5)                \
  X(String, 6)                \
  X(XMLDocument, 7)           \
  X(Date, 8)                  \
  X(Array, 9)                 \
  X(Object, 10)               \
  X(XML, 11)                  \
  X(ByteArray, 12)            \
  X(VectorInt, 13)            \
  X(VectorUint, 14)           \
  X(VectorDouble, 15)         \
  X(VectorObject, 16)         \
  X(Dictionary, 17)

namespace net {

enum AmfMarker : uint8_t {
#define PLUMO_AMF0_ENUM(name, value) kAmf##name = value,
  PLUMO_AMF0_MARKERS(PLUMO_AMF0_ENUM)
#undef PLUMO_AMF0_ENUM
};

enum Amf3Marker : uint8_t {
#define PLUMO_AMF3_ENUM(name, value) kAmf3##name = value,
  PLUMO_AMF3_MARKERS(PLUMO_AMF3_ENUM)
#undef PLUMO_AMF3_ENUM
      kAmf3MarkerCount
};

}  // namespace net
