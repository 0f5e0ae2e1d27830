// The AMF0 writer: one marker per kind of value, objects as property lists.
#include "binding/amf/ClassicObjectOutput.h"

#include "binding/amf/AmfSupport.h"
#include "media/messages/AmfMarkers.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/DateObject.h"
#include "vm/builtins/DateValues.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

using enum net::AmfMarker;

// Encodes a value as AMF0: writeValue tests its kind in a fixed order, writes the marker and then
// the payload, and calls itself through the array and object bodies for nested values. Simple
// values are settled first; what remains goes through the reference table, so a repeated object
// becomes an index and a cycle ends. Table order has to match the order in which the reader adds
// objects, so whatever the reader does not enter must be written before that step.
void ClassicObjectOutput::writeShortText(String* text) {
  const Utf8StringCopy utf8(text);
  // The limit counts UTF-8 bytes, not characters: 30000 characters of three bytes each make 90000
  // and are refused. Testing first keeps a cut-off length from being written.
  if (uint32_t(utf8.length()) > amf::kMaxShort) throwRangeError();
  writeU16(uint32_t(utf8.length()));
  if (utf8.length()) write(utf8.c_str(), uint32_t(utf8.length()));
}

void ClassicObjectOutput::writeDynamicProperty(String* name, Atom value) {
  checkName(name);
  writeShortText(name);
  writeValue(value);
}

void ClassicObjectOutput::writeValue(Atom value) {
  PlayerToplevel* top = amf::playerToplevel(*this);
  AvmCore* core = top->core();
  if (atomIsUndefined(value)) return writeU8(kAmfUndefined);
  if (atomIsNull(value)) return writeU8(kAmfNull);
  if (atomIsBoolean(value)) {
    writeU8(kAmfBoolean);
    return writeU8(value == kTrueAtom ? 1 : 0);
  }
  if (atomIsNumber(value)) {
    writeU8(kAmfNumber);
    return writeDouble(atomToNumber(value));
  }
  if (atomIsString(value)) {
    const Utf8StringCopy utf8(static_cast<String*>(atomPtr(value)));
    const auto length = uint32_t(utf8.length());
    // 65535 bytes still take the 16-bit form; 65536 take the long one. An empty string is the
    // marker and a zero length.
    if (length > amf::kMaxShort) {
      writeU8(kAmfLongString);
      writeU32(length);
    } else {
      writeU8(kAmfString);
      writeU16(length);
    }
    if (length) write(utf8.c_str(), length);
    return;
  }
  // These go out as undefined ahead of enterReference: they take no table index, just as the
  // reader adds none for undefined.
  if (amf::isFunction(value) || top->isInstanceOfClassId(value, amf::kMovieClipClassId))
    return writeU8(kAmfUndefined);
  if (!atomIsObject(value)) return writeU8(kAmfUnsupported);  // a namespace
  auto* object = static_cast<ScriptObject*>(atomPtr(value));
  // A negative result means the object is met for the first time and its body follows. This comes
  // before the body is written, so a member that leads back here finds an index instead of
  // recursing without end.
  const int32_t index = enterReference(value);
  if (index >= 0) {
    if (uint32_t(index) > amf::kMaxShort) throwRangeError();
    writeU8(kAmfReference);
    return writeU16(uint32_t(index));
  }
  if (top->isInstanceOfClassId(value, amf::kXMLDocumentClassId)) {
    // The document travels as its string form, with a 32-bit length even when short, as
    // readXMLDocument expects.
    const Utf8StringCopy utf8(atomToString(core, object->defaultValueViaToString()));
    writeU8(kAmfXMLDocument);
    writeU32(uint32_t(utf8.length()));
    if (utf8.length()) write(utf8.c_str(), uint32_t(utf8.length()));
    return;
  }
  if (auto* date = dynamic_cast<DateObject*>(object)) {
    writeU8(kAmfDate);
    writeDouble(date->value());
    // Minutes west of Greenwich (UTC minus local time) when positive.
    const double offset = date->get(kDateTimezoneOffset);
    // An offset of 300 is written as 300; zero, a negative offset or NaN is written as 0. The
    // reader skips the field.
    return writeU16(offset > 0 ? uint32_t(doubleToInt32(offset)) : 0);
  }
  if (auto* array = dynamic_cast<ArrayObject*>(object)) {
    if (allowsStrictArrays() && isStrictArray(array)) return writeStrictArray(array);
    writeU8(kAmfEcmaArray);
    // This is the array's length, not a count of the pairs that follow; the end marker closes
    // those.
    writeU32(array->getLength());
    return writeObjectBody(object, true);
  }
  String* alias = amf::aliasForTraits(top, object->traits());
  // A plain Object stays anonymous even when an alias is registered for its class.
  if (object->traits() == top->objectClass()->instanceVTable()->traits || alias->length() == 0) {
    writeU8(kAmfObject);
  } else {
    writeU8(kAmfTypedObject);
    writeShortText(alias);
  }
  writeObjectBody(object, false);
}

// Walks the enumerable members, with index 0 both starting and ending the walk. Integer names and
// function values pass; another name must be all digits, so "12" passes while "x1" and "-1" fail
// at their first character.
bool ClassicObjectOutput::isStrictArray(ArrayObject* array) {
  AvmCore* core = toplevel()->core();
  for (int32_t i = array->nextNameIndex(0); i != 0; i = array->nextNameIndex(i)) {
    const Atom name = array->nextName(i);
    if (atomIsInteger(name) || amf::isFunction(array->nextValue(i))) continue;
    const Utf8StringCopy text(atomToString(core, name));
    for (int32_t c = 0; c < text.length(); ++c) {
      if (text.c_str()[c] < '0' || text.c_str()[c] > '9') return false;
    }
  }
  return true;
}

void ClassicObjectOutput::writeStrictArray(ArrayObject* array) {
  amf::nestingCheck(amf::playerToplevel(*this));
  const uint32_t length = array->getLength();
  writeU8(kAmfStrictArray);
  writeU32(length);
  // Each index must write exactly one value, since the reader counts elements and a strict array
  // has no end marker.
  for (uint32_t i = 0; i < length; ++i) {
    const Atom element = array->getUintProperty(i);
    if (amf::isFunction(element)) writeU8(kAmfUndefined);
    else writeValue(element);
  }
}

void ClassicObjectOutput::writeObjectBody(ScriptObject* object, bool isArray) {
  PlayerToplevel* top = amf::playerToplevel(*this);
  amf::nestingCheck(top);
  // Arrays skip the class description and write dynamic members only; for other objects the class
  // decides whether any follow its described names.
  bool dynamic = true;
  if (!isArray) {
    int32_t known;
    TraitsInfo& info = traitsFor(object->traits(), known);
    dynamic = info.isDynamic;
    AvmCore* core = top->core();
    // An externalizable class has no names, and AMF0 does not call its
    // writeExternal.
    for (String* name : info.names) {
      const Multiname multiname(core->callerPublicNamespace(), name);
      writeShortText(name);
      writeValue(top->getPropertyByBinding(object->asAtom(), &multiname, object->vtable));
    }
  }
  if (dynamic) writeDynamicMembers(object, false);
  // The reader takes a name before each marker, so the end marker needs this zero-length name in
  // front of it.
  writeU16(0);
  writeU8(kAmfObjectEnd);
}

}  // namespace velmora
