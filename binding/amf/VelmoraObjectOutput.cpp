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

void VelmoraObjectOutput::writeU29(uint64_t value) {
  if (value > amf::kMaxU29) throwRangeError();
  const auto v = uint32_t(value);
  uint8_t bytes[4];
  uint32_t n;
  if (v < 0x80) {
    bytes[0] = uint8_t(v);
    n = 1;
  } else if (v <= 0x3FFF) {
    bytes[0] = uint8_t((v >> 7) | 0x80);
    bytes[1] = uint8_t(v & 0x7F);
    n = 2;
  } else if (v <= 0x1FFFFF) {
    bytes[0] = uint8_t((v >> 14) | 0x80);
    bytes[1] = uint8_t(((v >> 7) & 0x7F) | 0x80);
    bytes[2] = uint8_t(v & 0x7F);
    n = 3;
  } else {
    bytes[0] = uint8_t((v >> 22) | 0x80);
    bytes[1] = uint8_t(((v >> 15) & 0x7F) | 0x80);
    bytes[2] = uint8_t(((v >> 8) & 0x7F) | 0x80);
    bytes[3] = uint8_t(v & 0xFF);
    n = 4;
  }
  write(bytes, n);
}

void VelmoraObjectOutput::writeBytes(const uint8_t* bytes, uint32_t length) {
  writeU29((uint64_t(length) << 1) | 1);
  if (length) write(bytes, length);
}

void VelmoraObjectOutput::writeString(String* text) {
  if (!text || text->length() == 0) {
    writeU29(1);
    return;
  }
  String* interned = toplevel()->core()->internString(text);
  const int32_t index = findString(interned);
  if (index >= 0) {
    writeU29(uint64_t(index) << 1);
    return;
  }
  addString(interned);
  writeText(interned);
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

bool VelmoraObjectOutput::enterObject(ScriptObject* object) {
  const int32_t index = findReference(object->asAtom());
  if (index >= 0) {
    writeU29(uint64_t(index) << 1);
    return false;
  }
  addReference(object->asAtom());
  return true;
}

void VelmoraObjectOutput::writeAmf3Value(Atom value) {
  PlayerToplevel* top = amf::playerToplevel(*this);
  if (atomIsUndefined(value)) return writeU8(kAmf3Undefined);
  if (atomIsNull(value)) return writeU8(kAmf3Null);
  if (atomIsBoolean(value)) return writeU8(value == kTrueAtom ? kAmf3True : kAmf3False);
  if (atomIsInteger(value)) {
    writeU8(kAmf3Integer);
    return writeU29(uint32_t(atomIntValue(value)) & amf::kMaxU29);
  }
  if (atomIsDouble(value)) {
    writeU8(kAmf3Double);
    return writeDouble(atomDoubleValue(value));
  }
  if (atomIsString(value)) {
    writeU8(kAmf3String);
    return writeString(static_cast<String*>(atomPtr(value)));
  }
  if (!atomIsObject(value)) top->throwArgumentError(kParametersInvalidError);  // a namespace
  auto* object = static_cast<ScriptObject*>(atomPtr(value));
  if (amf::isFunction(value) || top->isInstanceOfClassId(value, amf::kMovieClipClassId))
    return writeU8(kAmf3Undefined);
  if (top->isInstanceOfClassId(value, amf::kXMLDocumentClassId)) {
    writeU8(kAmf3XMLDocument);
    if (enterObject(object)) writeText(atomToString(top->core(), object->defaultValueViaToString()));
    return;
  }
  if (auto* xml = dynamic_cast<XMLObject*>(object)) {
    writeU8(kAmf3XML);
    if (enterObject(object)) writeText(xml->toXMLString());
    return;
  }
  if (auto* date = dynamic_cast<DateObject*>(object)) {
    writeU8(kAmf3Date);
    if (!enterObject(object)) return;
    writeU29(1);
    return writeDouble(date->value());
  }
  if (auto* array = dynamic_cast<ArrayObject*>(object)) {
    writeU8(kAmf3Array);
    if (enterObject(object)) writeArray(array);
    return;
  }
  if (auto* bytes = dynamic_cast<ByteArrayObject*>(object)) {
    writeU8(kAmf3ByteArray);
    // All of its bytes, whatever its position.
    if (enterObject(object)) writeBytes(bytes->file().data(), bytes->file().length());
    return;
  }
  if (dynamic_cast<DictionaryObject*>(object) && amf::allowsVersion10Types(top)) {
    writeU8(kAmf3Dictionary);
    if (enterObject(object)) writeDictionary(object);
    return;
  }
  if (auto* vector = dynamic_cast<VectorBaseObject*>(object)) {
    const uint8_t marker = dynamic_cast<IntVectorObject*>(object)      ? kAmf3VectorInt
                           : dynamic_cast<UIntVectorObject*>(object)   ? kAmf3VectorUint
                           : dynamic_cast<DoubleVectorObject*>(object) ? kAmf3VectorDouble
                                                                       : kAmf3VectorObject;
    writeU8(marker);
    if (enterObject(object)) writeVector(marker, vector);
    return;
  }
  writeU8(kAmf3Object);
  writeObject(object);
}

void VelmoraObjectOutput::writeArray(ArrayObject* array) {
  amf::nestingCheck(amf::playerToplevel(*this));
  AvmCore* core = toplevel()->core();
  uint32_t dense = 0;
  while (dense < array->denseCount() && !amf::isFunction(array->dense()[dense])) ++dense;
  writeU29((uint64_t(dense) << 1) | 1);
  for (int32_t i = array->nextNameIndex(int32_t(dense)); i != 0; i = array->nextNameIndex(i)) {
    const Atom value = array->nextValue(i);
    if (amf::isFunction(value)) continue;
    writeString(atomToString(core, array->nextName(i)));
    writeAmf3Value(value);
  }
  writeU29(1);
  for (uint32_t i = 0; i < dense; ++i) writeAmf3Value(array->getUintProperty(i));
}

void VelmoraObjectOutput::writeVector(uint8_t marker, VectorBaseObject* vector) {
  amf::nestingCheck(amf::playerToplevel(*this));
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
    typeName = amf::aliasForTraits(amf::playerToplevel(*this),
                                   static_cast<ClassClosure*>(type)->instanceVTable()->traits);
  } else {
    typeName = toplevel()->core()->internLatin1("*");
  }
  writeString(typeName);
  for (uint32_t i = 0; i < length; ++i) writeAmf3Value(objects->elementAt(i));
}

void VelmoraObjectOutput::writeDictionary(ScriptObject* dictionary) {
  amf::nestingCheck(amf::playerToplevel(*this));
  AvmCore* core = toplevel()->core();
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
  if (!enterObject(object)) return;
  PlayerToplevel* top = amf::playerToplevel(*this);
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
