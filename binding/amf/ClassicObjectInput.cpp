// The AMF0 reader: one value per marker, objects by their property lists.
#include "binding/amf/ClassicObjectInput.h"

#include "binding/amf/AmfSupport.h"
#include "media/messages/AmfMarkers.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/DateClass.h"
#include "vm/builtins/DateObject.h"
#include "vm/builtins/DateValues.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora {

using enum net::AmfMarker;

// Decodes AMF0 by recursion: readValue takes a marker byte and either reads a simple value itself
// or calls the body reader for that marker, and the object and array bodies call readValue again
// for what they contain. Objects, arrays, dates and XML documents join the object table in stream
// order, and a reference picks one by that position. Bytes are consumed strictly in sequence, so
// one read too many or too few shifts everything after it. Members pass through a batch that has
// to be finished before the object is returned.
Atom ClassicObjectInput::readValue(uint8_t* markerOut) {
  const uint8_t marker = readU8();
  if (markerOut) *markerOut = marker;
  AvmCore* core = toplevel()->core();
  switch (marker) {
    case kAmfNumber:
      return core->doubleToAtom(readDouble());
    case kAmfBoolean:
      return booleanAtom(readBoolean());
    case kAmfString:
      return readUTFBytes(readU16())->asAtom();
    case kAmfLongString: {
      const uint32_t length = readU32();
      // The 32-bit length can claim up to 4 GB, so it is compared with what the stream has left
      // before the text is read.
      amf::checkAvailable(*this, length);
      return readUTFBytes(length)->asAtom();
    }
    case kAmfObject:
    case kAmfEcmaArray:
    case kAmfTypedObject:
      return readObjectBody(marker);
    case kAmfNull:
      return kNullObjectAtom;
    case kAmfReference:
      return objectAt(readU16());
    case kAmfStrictArray:
      return readStrictArray();
    case kAmfDate:
      return readDate();
    case kAmfXMLDocument:
      return readXMLDocument();
    default:
      return kUndefinedAtom;
  }
}

Atom ClassicObjectInput::readObjectBody(uint8_t marker) {
  PlayerToplevel* top = amf::playerToplevel(*this);
  amf::nestingCheck(top);
  ScriptObject* object;
  Atom* room = nullptr;
  uint32_t roomWords = 0;
  if (marker == kAmfEcmaArray) {
    const uint32_t count = readU32();
    ArrayObject* array = top->arrayClass()->newArray(0);
    array->setLength(count);
    object = array;
  } else if (marker == kAmfTypedObject) {
    String* alias = amf::readUtf8Name(*this, readU16());
    // A registered class's constructor is script.
    storeHeldMembers();
    // The constructor runs before the members are read, so it sees none of the stream's values.
    object = top->constructWithSignature(amf::classForAlias(top, alias));
    if (!object) top->throwArgumentError(2004);
  } else {
    object = newPlainObjectFor(top->objectClass(), &room, &roomWords);
  }
  // The first object of a stream gets index 0, so a member that is a reference to 0 yields this
  // same, still incomplete object.
  addObject(object->asAtom());
  Namespace* ns = publicNamespace();
  MemberBatch members(*this, object, ns, room, roomWords);
  for (;;) {
    String* name = amf::readUtf8Name(*this, readU16());
    uint8_t valueMarker = 0;
    const Atom value = readValue(&valueMarker);
    // An end marker and a real undefined both read as undefined, so the marker decides, not the
    // value. The list closes with the bytes 00 00 09: a zero-length name, which is dropped, and
    // the end marker.
    if (valueMarker == kAmfObjectEnd) break;
    members.set(name, value);
  }
  // The batch's destructor stores nothing, so without this call the members still held would be
  // lost.
  members.finish();
  return object->asAtom();
}

Atom ClassicObjectInput::readStrictArray() {
  PlayerToplevel* top = amf::playerToplevel(*this);
  amf::nestingCheck(top);
  ArrayObject* array = top->arrayClass()->newArray(0);
  addObject(array->asAtom());
  const uint32_t count = readU32();
  // Every element takes at least its marker byte.
  amf::checkAvailable(*this, count);
  // With 10 bytes left, a count of 1000000 has already thrown here, before the array is sized.
  array->setLength(count);
  for (uint32_t i = 0; i < count; ++i) array->setUintProperty(i, readValue());
  return array->asAtom();
}

Atom ClassicObjectInput::readDate() {
  const double time = timeClip(readDouble());
  readU16();  // the writer's time zone, which the value does not need
  auto* dates = static_cast<DateClass*>(toplevel()->dateClass());
  const Atom date = dates->newDate(time)->asAtom();
  addObject(date);
  return date;
}

Atom ClassicObjectInput::readXMLDocument() {
  PlayerToplevel* top = amf::playerToplevel(*this);
  const uint32_t length = readU32();
  amf::checkAvailable(*this, length);
  String* text = readUTFBytes(length);
  ScriptObject* document = top->constructWithSignature(top->getClassById(amf::kXMLDocumentClassId), text);
  // A null takes a table slot too; otherwise every later reference would be off by one.
  const Atom atom = document ? document->asAtom() : kNullObjectAtom;
  addObject(atom);
  return atom;
}

}  // namespace velmora
