// The AMF3 writer: the marker of each kind of value, the reference forms,
// arrays cut at their first function, vectors, dictionaries and objects by
// their class descriptions.
#include "binding/amf/VelmoraObjectOutput.h"

#include "binding/amf/AmfSupport.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/data/ObjectStreamClasses.h"
#include "media/messages/AmfMarkers.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/utils/DictionaryClasses.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/DateObject.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/e4x/XMLObject.h"

namespace velmora {

using enum net::Amf3Marker;

namespace {

// The U29's bytes (at most 4) at out; how many.
uint32_t encodeU29(uint32_t v, uint8_t* out) {
  if (v < 0x80) {
    out[0] = uint8_t(v);
    return 1;
  }
  if (v <= 0x3FFF) {
    out[0] = uint8_t((v >> 7) | 0x80);
    out[1] = uint8_t(v & 0x7F);
    return 2;
  }
  if (v <= 0x1FFFFF) {
    out[0] = uint8_t((v >> 14) | 0x80);
    out[1] = uint8_t(((v >> 7) & 0x7F) | 0x80);
    out[2] = uint8_t(v & 0x7F);
    return 3;
  }
  out[0] = uint8_t((v >> 22) | 0x80);
  out[1] = uint8_t(((v >> 15) & 0x7F) | 0x80);
  out[2] = uint8_t(((v >> 8) & 0x7F) | 0x80);
  out[3] = uint8_t(v & 0xFF);
  return 4;
}

}  // namespace

void VelmoraObjectOutput::writeU29(uint64_t value) {
  if (value > amf::kMaxU29) throwRangeError();
  uint8_t bytes[4];
  writeRaw(bytes, encodeU29(uint32_t(value), bytes));
}

void VelmoraObjectOutput::writeMarkedU29(uint8_t marker, uint64_t value) {
  if (value > amf::kMaxU29) {
    writeU8(marker);
    throwRangeError();
  }
  uint8_t bytes[5] = {marker};
  writeRaw(bytes, 1 + encodeU29(uint32_t(value), bytes + 1));
}

void VelmoraObjectOutput::writeBytes(const uint8_t* bytes, uint32_t length) {
  writeU29((uint64_t(length) << 1) | 1);
  if (length) write(bytes, length);
}

void VelmoraObjectOutput::writeString(String* text) { writeString(text, -1); }

void VelmoraObjectOutput::writeString(String* text, int32_t marker) {
  uint8_t bytes[5] = {uint8_t(marker)};
  const uint32_t head = marker >= 0 ? 1 : 0;
  if (!text || text->length() == 0) {
    bytes[head] = 1;
    writeRaw(bytes, head + 1);
    return;
  }
  String* name = interned(text);
  const int32_t index = enterString(name);
  if (index >= 0) {
    if (head) return writeMarkedU29(bytes[0], uint64_t(index) << 1);
    return writeU29(uint64_t(index) << 1);
  }
  if (head) writeRaw(bytes, head);
  writeText(name);
}

void VelmoraObjectOutput::writeText(String* text) {
  const Utf8StringCopy utf8(text);
  writeBytes(reinterpret_cast<const uint8_t*>(utf8.c_str()), uint32_t(utf8.length()));
}

void VelmoraObjectOutput::writeDynamicProperty(String* name, Atom value) {
  checkName(name);
  writeString(name);
  writeAmf3Value(value);
}

bool VelmoraObjectOutput::enterObject(ScriptObject* object, uint8_t marker) {
  const int32_t index = enterReference(object->asAtom());
  if (index >= 0) {
    writeMarkedU29(marker, uint64_t(index) << 1);
    return false;
  }
  writeU8(marker);
  return true;
}

void VelmoraObjectOutput::writeAmf3Value(Atom value) {
  PlayerToplevel* top = this->top();
  if (atomIsUndefined(value)) return writeU8(kAmf3Undefined);
  if (atomIsNull(value)) return writeU8(kAmf3Null);
  if (atomIsBoolean(value)) return writeU8(value == kTrueAtom ? kAmf3True : kAmf3False);
  if (atomIsInteger(value)) return writeMarkedU29(kAmf3Integer, uint32_t(atomIntValue(value)) & amf::kMaxU29);
  if (atomIsDouble(value)) {
    writeU8(kAmf3Double);
    return writeDouble(atomDoubleValue(value));
  }
  if (atomIsString(value)) return writeString(static_cast<String*>(atomPtr(value)), kAmf3String);
  if (!atomIsObject(value)) top->throwArgumentError(kParametersInvalidError);  // a namespace
  auto* object = static_cast<ScriptObject*>(atomPtr(value));
  const NativeKind kind = nativeKindOf(object);
  switch (kind) {
    case NativeKind::kFunction:
      return writeU8(kAmf3Undefined);
    case NativeKind::kPlain:
      return writePlainObject(object);
    case NativeKind::kXML:
      if (enterObject(object, kAmf3XML)) writeText(static_cast<XMLObject*>(object)->toXMLString());
      return;
    case NativeKind::kDate:
      if (!enterObject(object, kAmf3Date)) return;
      writeU29(1);
      return writeDouble(static_cast<DateObject*>(object)->value());
    case NativeKind::kArray:
      if (enterObject(object, kAmf3Array)) writeArray(static_cast<ArrayObject*>(object));
      return;
    case NativeKind::kByteArray: {
      // All of its bytes, whatever its position.
      const ByteArrayFile& file = static_cast<ByteArrayObject*>(object)->file();
      if (enterObject(object, kAmf3ByteArray)) writeBytes(file.data(), file.length());
      return;
    }
    case NativeKind::kDictionary:
      if (!amf::allowsVersion10Types(top)) break;
      if (enterObject(object, kAmf3Dictionary)) writeDictionary(object);
      return;
    case NativeKind::kIntVector:
      return writeVectorValue(kAmf3VectorInt, object);
    case NativeKind::kUIntVector:
      return writeVectorValue(kAmf3VectorUint, object);
    case NativeKind::kDoubleVector:
      return writeVectorValue(kAmf3VectorDouble, object);
    case NativeKind::kObjectVector:
      return writeVectorValue(kAmf3VectorObject, object);
  }
  writeObject(object);
}

// Movie clips and XML documents are told apart by class here, not by native
// type: neither class derives from a native type that the switch above
// writes by its own rule, so the class tests are asked of plain objects
// only (a graph's dates and arrays between its objects would otherwise
// displace the one remembered answer every time).
void VelmoraObjectOutput::writePlainObject(ScriptObject* object) {
  const ClassTests& tests = classTestsOf(object->asAtom(), object->traits());
  if (tests.movieClip) return writeU8(kAmf3Undefined);
  if (!tests.xmlDocument) return writeObject(object);
  if (enterObject(object, kAmf3XMLDocument))
    writeText(atomToString(top()->core(), object->defaultValueViaToString()));
}

const VelmoraObjectOutput::ClassTests& VelmoraObjectOutput::classTestsOf(Atom value, Traits* traits) {
  if (m_lastClassTests.traits == traits) return m_lastClassTests;
  PlayerToplevel* top = this->top();
  m_lastClassTests = {traits, top->isInstanceOfClassId(value, amf::kMovieClipClassId),
                      top->isInstanceOfClassId(value, amf::kXMLDocumentClassId)};
  return m_lastClassTests;
}

void VelmoraObjectOutput::writeVectorValue(uint8_t marker, ScriptObject* object) {
  if (enterObject(object, marker)) writeVector(marker, static_cast<VectorBaseObject*>(object));
}

void VelmoraObjectOutput::writeArray(ArrayObject* array) {
  amf::nestingCheck(top());
  AvmCore* core = top()->core();
  uint32_t dense = 0;
  while (dense < array->denseCount() && !isFunctionValue(array->dense()[dense])) ++dense;
  writeU29((uint64_t(dense) << 1) | 1);
  for (int32_t i = array->nextNameIndex(int32_t(dense)); i != 0; i = array->nextNameIndex(i)) {
    const Atom value = array->nextValue(i);
    if (isFunctionValue(value)) continue;
    writeString(atomToString(core, array->nextName(i)));
    writeAmf3Value(value);
  }
  writeU29(1);
  for (uint32_t i = 0; i < dense; ++i) writeAmf3Value(array->getUintProperty(i));
}

void VelmoraObjectOutput::writeVector(uint8_t marker, VectorBaseObject* vector) {
  amf::nestingCheck(top());
  const uint32_t length = vector->getLength();
  writeU29((uint64_t(length) << 1) | 1);
  writeU8(vector->getFixed() ? 1 : 0);
  switch (marker) {
    case kAmf3VectorInt:
      for (uint32_t i = 0; i < length; ++i)
        writeU32(uint32_t(static_cast<IntVectorObject*>(vector)->elementAt(i)));
      return;
    case kAmf3VectorUint:
      for (uint32_t i = 0; i < length; ++i) writeU32(static_cast<UIntVectorObject*>(vector)->elementAt(i));
      return;
    case kAmf3VectorDouble:
      for (uint32_t i = 0; i < length; ++i)
        writeDouble(static_cast<DoubleVectorObject*>(vector)->elementAt(i));
      return;
    default:
      break;
  }
  auto* objects = static_cast<ObjectVectorObject*>(vector);
  String* typeName;
  if (ScriptObject* type = objects->elementType()) {
    typeName = amf::aliasForTraits(top(), static_cast<ClassClosure*>(type)->instanceVTable()->traits);
  } else {
    typeName = top()->core()->internLatin1("*");
  }
  writeString(typeName);
  for (uint32_t i = 0; i < length; ++i) writeAmf3Value(objects->elementAt(i));
}

void VelmoraObjectOutput::writeDictionary(ScriptObject* dictionary) {
  amf::nestingCheck(top());
  AvmCore* core = top()->core();
  HeapHashtable* table = static_cast<DictionaryObject*>(dictionary)->table();
  // The entries are taken first and held: a weak key that the collector
  // took while the values are written would leave fewer entries than the
  // count said.
  HeldAtoms entries(core->gc());
  for (int32_t i = dictionary->nextNameIndex(0); i != 0; i = dictionary->nextNameIndex(i)) {
    const Atom key = dictionary->nextName(i);
    entries.append(atomIsInteger(key) ? atomToString(core, key)->asAtom() : key);
    entries.append(dictionary->nextValue(i));
  }
  writeU29((uint64_t(entries.length() / 2) << 1) | 1);
  writeU8(table && table->hasWeakKeys() ? 1 : 0);
  for (uint32_t i = 0; i < entries.length(); ++i) writeAmf3Value(entries[i]);
}

void VelmoraObjectOutput::writeObject(ScriptObject* object) {
  if (!enterObject(object, kAmf3Object)) return;
  PlayerToplevel* top = this->top();
  amf::nestingCheck(top);
  int32_t known;
  TraitsInfo& info = traitsFor(object->traits(), known);
  if (known >= 0) {
    writeU29((uint64_t(known) << 2) | 1);
  } else {
    const uint64_t external = info.externalMethod ? 0x07 : 0x03;
    writeU29(external | (uint64_t(info.isDynamic) << 3) | (uint64_t(info.names.size()) << 4));
    writeString(info.name);
    for (String* name : info.names) writeString(name);
  }
  if (info.externalMethod) {
    auto* view = static_cast<ObjectOutputObject*>(
        top->constructWithSignature(top->getClassById(amf::kObjectOutputClassId)));
    const StreamBinding binding(view, this);
    top->callMethodWithSignature(object->asAtom(), "writeExternal", static_cast<ScriptObject*>(view));
    return;
  }
  AvmCore* core = top->core();
  for (String* name : info.names) {
    const Multiname multiname(core->callerPublicNamespace(), name);
    writeAmf3Value(top->getPropertyByBinding(object->asAtom(), &multiname, object->vtable));
  }
  if (!info.isDynamic) return;
  writeDynamicMembers(object, true);
  writeU29(1);
}

}  // namespace velmora
