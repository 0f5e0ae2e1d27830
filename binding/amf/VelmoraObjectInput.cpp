// The AMF3 reader: values by marker, the three reference tables, objects
// by their traits, and the version-10 types.
#include "binding/amf/VelmoraObjectInput.h"

#include <bit>
#include <cstring>

#include "binding/amf/AmfSupport.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/data/ObjectStreamClasses.h"
#include "media/messages/AmfMarkers.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/DateClass.h"
#include "vm/builtins/DateObject.h"
#include "vm/builtins/DateValues.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

using enum net::Amf3Marker;

namespace {

// The U29 from the bytes next() hands out: up to three bytes of seven bits
// with a continuation bit, then a fourth of eight.
template <class NextByte>
uint32_t decodeU29(NextByte next) {
  // Each continued byte makes room for the bits after it: 7 for the second and third bytes, 8 for
  // the fourth, which is used whole. The bytes 0x81 0x00 give (1 << 7) | 0 = 128, and four bytes
  // of 0xFF give 0x1FFFFFFF.
  uint32_t value = 0;
  for (int i = 0; i < 3; ++i) {
    const uint8_t b = next();
    if (b < 0x80) return value | b;
    value = (value | (b & 0x7F)) << (i < 2 ? 7 : 8);
  }
  return value | next();
}

}  // namespace

// A byte array's stream hands its bytes out in place; the byte at the
// position is taken without the stream's call when it lies before the end.
inline uint8_t VelmoraObjectInput::nextByte() {
  // file is null when the stream is not a byte array's; that case and a position at or past the
  // end are both left to readU8.
  ByteArrayFile* file = this->file();
  if (file && file->position < file->length()) return file->data()[file->position++];
  return readU8();
}

// readDouble, in place over a byte array's stream when its eight bytes lie
// before the end.
inline double VelmoraObjectInput::nextDouble() {
  ByteArrayFile* file = this->file();
  // The position is compared with the length before the subtraction, because both are unsigned and
  // a position past the end would wrap to a large remainder.
  if (!file || file->position >= file->length() || file->length() - file->position < 8) return readDouble();
  uint64_t bits;
  // Copied rather than read through a double pointer, since the position need not be aligned to
  // eight bytes.
  std::memcpy(&bits, file->data() + file->position, sizeof bits);
  file->position += 8;
  return std::bit_cast<double>(endian == 1 ? bits : __builtin_bswap64(bits));
}

// The centre of the recursion: arrays, objects, object vectors and dictionaries come back here for
// their parts, and each of those runs nestingCheck first.
Atom VelmoraObjectInput::readValue() {
  const uint8_t marker = nextByte();
  PlayerToplevel* top = this->top();
  switch (marker) {
    case kAmf3Undefined:
      return kUndefinedAtom;
    case kAmf3Null:
      return kNullObjectAtom;
    case kAmf3False:
      return kFalseAtom;
    case kAmf3True:
      return kTrueAtom;
    case kAmf3Integer: {
      // Sign-extended from bit 28: always in the range of an integer atom.
      const int32_t value = int32_t(readU29() << 3) >> 3;
      // Shifting up and back by 3 copies bit 28 into the top bits: 0x1FFFFFFF becomes -1 and
      // 0x10000000 becomes -268435456, while 5 stays 5.
      return makeIntAtom(value);
    }
    case kAmf3Double:
      return top->core()->doubleToAtom(nextDouble());
    case kAmf3String:
      return readString()->asAtom();
    case kAmf3XMLDocument:
    case kAmf3XML:
      return readText(marker);
    case kAmf3Date:
      return readDate();
    case kAmf3Array:
      return readArray();
    case kAmf3Object:
      return readObject();
    case kAmf3ByteArray:
      return readByteArray();
    default:
      break;
  }
  // Only the vector and dictionary markers are left below kAmf3MarkerCount. They are refused with
  // the same range error as an unknown marker when version-10 types are not allowed.
  if (marker >= kAmf3MarkerCount || !amf::allowsVersion10Types(top)) throwRangeError();
  return marker == kAmf3Dictionary ? readDictionary() : readVector(marker);
}

uint32_t VelmoraObjectInput::readLongU29() {
  ByteArrayFile* file = this->file();
  // Four bytes before the end hold any U29, so none of them needs a check.
  if (file && file->position < file->length() && file->length() - file->position >= 4) {
    const uint8_t* at = file->data() + file->position;
    const uint8_t* p = at;
    const uint32_t value = decodeU29([&] { return *p++; });
    // Moves on by the one to four bytes actually decoded, not by the four that were checked.
    file->position += static_cast<uint32_t>(p - at);
    return value;
  }
  return decodeU29([&] { return nextByte(); });
}

String* VelmoraObjectInput::readNewString(uint32_t length) {
  // The empty string is not entered in the string table. Entering it would shift the index of
  // every later string and break the references to them.
  if (length == 0) return top()->core()->emptyString();
  String* text = amf::readUtf8String(*this, length);
  addString(text);
  return text;
}

String* VelmoraObjectInput::readNewName(uint32_t length) {
  AvmCore* core = top()->core();
  // The end of a member list: the core's empty string is interned already.
  if (length == 0) {
    String* empty = core->emptyString();
    // The empty name also stays out of the table. It is remembered in m_emptyName, in interned
    // form.
    m_emptyName = empty->isInterned() ? empty : core->internString(empty);
    return m_emptyName;
  }
  // The interned string goes into the table instead of the one just decoded, so the entry itself
  // can serve as a member name.
  String* name = core->internString(amf::readUtf8String(*this, length));
  addString(name);
  return name;
}

bool VelmoraObjectInput::readInlineHeader(uint32_t& header, Atom& found) {
  header = readU29();
  // Bit 0 tells a value from a reference: 7 means the value follows, with 3 left in the upper
  // bits, while 6 refers to object 3. found is set only when the result is false.
  if (header & 1) return true;
  found = objectAt(header >> 1);
  return false;
}

Atom VelmoraObjectInput::readText(uint8_t marker) {
  uint32_t header;
  Atom found;
  if (!readInlineHeader(header, found)) return found;
  PlayerToplevel* top = this->top();
  // The upper bits of the header are the length of the text in bytes, not in characters.
  String* text = amf::readUtf8String(*this, header >> 1);
  ClassClosure* type = marker == kAmf3XML ? top->xmlClass() : top->getClassById(amf::kXMLDocumentClassId);
  ScriptObject* value = top->constructWithSignature(type, text);
  const Atom atom = value ? value->asAtom() : kNullObjectAtom;
  // Entered even when the constructor gave nothing, as null, so that later object indexes still
  // match the order of the stream.
  addObject(atom);
  return atom;
}

Atom VelmoraObjectInput::readNewDate() {
  // timeClip applies the Date range rule, which turns a time outside it into NaN and drops
  // fractions of a millisecond.
  const double time = timeClip(nextDouble());
  const Atom date = static_cast<DateClass*>(top()->dateClass())->newDate(time)->asAtom();
  addObject(date);
  return date;
}

Atom VelmoraObjectInput::readArray() {
  uint32_t header;
  Atom found;
  if (!readInlineHeader(header, found)) return found;
  PlayerToplevel* top = this->top();
  amf::nestingCheck(top);
  const uint32_t dense = header >> 1;
  // Every dense value takes at least its marker byte.
  amf::checkAvailable(*this, dense);
  ArrayObject* array = top->arrayClass()->newArray(dense);
  // Entered before any member is read, because a member may refer back to the array, and nested
  // objects must get higher indexes than their container.
  addObject(array->asAtom());
  Namespace* ns = publicNamespace();
  // Named members come first, as name and value pairs closed by an empty name; the dense values
  // follow without names. A header of 7 announces 3 dense values, and a pure array has the empty
  // name straight after the header.
  for (;;) {
    String* name = readName();
    if (name->length() == 0) break;
    const Atom value = readValue();
    setObjectProperty(array, ns, name, value);
  }
  // Array's own store (setUintProperty of an ArrayObject), without the
  // virtual call: newArray makes an instance of Array itself.
  for (uint32_t i = 0; i < dense; ++i) {
    const Atom value = readValue();
    array->storeElement(i, value);
  }
  return array->asAtom();
}

Atom VelmoraObjectInput::readByteArray() {
  uint32_t header;
  Atom found;
  if (!readInlineHeader(header, found)) return found;
  PlayerToplevel* top = this->top();
  auto* bytes =
      static_cast<ByteArrayObject*>(top->constructWithSignature(top->getClassById(amf::kByteArrayClassId)));
  addObject(bytes->asAtom());
  const uint32_t length = header >> 1;
  // The length is checked before setLength allocates room for it; the bytes are then read straight
  // into the new array's storage.
  amf::checkAvailable(*this, length);
  ByteArrayFile& file = bytes->file();
  file.setLength(length);
  if (length) read(file.data(), length);
  return bytes->asAtom();
}

Atom VelmoraObjectInput::readVector(uint8_t marker) {
  uint32_t header;
  Atom found;
  if (!readInlineHeader(header, found)) return found;
  PlayerToplevel* top = this->top();
  amf::nestingCheck(top);
  AvmCore* core = top->core();
  const uint32_t length = header >> 1;
  // The flag precedes the elements in the stream but is applied only after the last one is stored.
  const bool fixed = readBoolean();
  const uint32_t width = marker == kAmf3VectorDouble ? 8 : marker == kAmf3VectorObject ? 1 : 4;
  // Numeric elements have a fixed width and no markers, so 3 doubles need 24 bytes. An object
  // element needs at least its marker, so 3 of them need at least 3 bytes.
  amf::checkAvailable(*this, uint64_t(length) * width);
  VectorBaseObject* vector;
  if (marker == kAmf3VectorObject) {
    String* typeName = core->internString(readString());
    auto* vectors = static_cast<VectorClass*>(top->coreClass(kVectorCoreClass));
    // The type name "*" leaves the type argument null, which stands for the untyped vector; any
    // other name is looked up as a class alias.
    Atom elementType = kNullObjectAtom;
    if (!typeName->equalsLatin1("*")) elementType = amf::classForAlias(top, typeName)->asAtom();
    auto* type = static_cast<VectorClassBase*>(atomPtr(vectors->applyTypeArguments(1, &elementType)));
    vector = type->newVectorOfLength(length);
  } else {
    const CoreClassKind kind = marker == kAmf3VectorInt    ? kIntVectorCoreClass
                               : marker == kAmf3VectorUint ? kUIntVectorCoreClass
                                                           : kDoubleVectorCoreClass;
    vector = static_cast<VectorClassBase*>(top->coreClass(kind))->newVectorOfLength(length);
  }
  // Entered before the elements for the same reason as an array: an element of an object vector
  // may refer to the vector.
  addObject(vector->asAtom());
  for (uint32_t i = 0; i < length; ++i) {
    Atom element;
    switch (marker) {
      case kAmf3VectorInt:
        element = core->intToAtom(int32_t(readU32()));
        break;
      case kAmf3VectorUint:
        element = core->uintToAtom(readU32());
        break;
      case kAmf3VectorDouble:
        element = core->doubleToAtom(readDouble());
        break;
      default:
        element = readValue();
        break;
    }
    vector->setUintProperty(i, element);
  }
  vector->setFixed(fixed);
  return vector->asAtom();
}

Atom VelmoraObjectInput::readDictionary() {
  uint32_t header;
  Atom found;
  if (!readInlineHeader(header, found)) return found;
  PlayerToplevel* top = this->top();
  amf::nestingCheck(top);
  const uint32_t count = header >> 1;
  const bool weakKeys = readBoolean();
  // Every entry takes at least two marker bytes.
  amf::checkAvailable(*this, uint64_t(count) * 2);
  ScriptObject* dictionary =
      top->constructWithSignature(top->getClassById(amf::kDictionaryClassId), weakKeys);
  addObject(dictionary->asAtom());
  for (uint32_t i = 0; i < count; ++i) {
    // The value is read before the key is checked. String keys are interned, and non-null objects
    // are used as they are. Any other key, such as a number or a boolean, ends the read with an
    // ArgumentError.
    Atom key = readValue();
    const Atom value = readValue();
    if (atomIsString(key)) key = top->core()->internStringAtom(key)->asAtom();
    else if (!atomIsObject(key) || atomIsNull(key)) top->throwArgumentError(kParametersInvalidError);
    dictionary->setAtomProperty(key, value);
  }
  return dictionary->asAtom();
}

// Bit 2 of the header marks an externalizable class, bit 3 a dynamic one, and the bits from 4 up
// count the names. 0x2B (binary 101011) therefore means inline traits of a dynamic class with 2
// names.
TraitsInfo* VelmoraObjectInput::readTraits(uint32_t header) {
  PlayerToplevel* top = this->top();
  AvmCore* core = top->core();
  String* alias = readName();
  ClassClosure* type = amf::classForAlias(top, alias);
  const bool externalizable = header & 4;
  Binding externalMethod = 0;
  if (externalizable) {
    Traits* instanceTraits = type->instanceVTable()->traits;
    // The stream's flag is not enough: the class registered here must be externalizable too, or
    // there would be no readExternal to read the body.
    if (!amf::isExternalizable(top, instanceTraits))
      top->throwErrorOfClass(ErrorClass::kArgumentError, kUnableReadObjectStreamError, alias);
    const Multiname name(publicNamespace(), core->internLatin1("readExternal"));
    externalMethod = top->lookupBinding(instanceTraits, &name);
  }
  const uint32_t count = header >> 4;
  // Every name takes at least one byte.
  amf::checkAvailable(*this, count);
  // Entered only after the class checks and before the names are read. The description stores bare
  // pointers, so the alias, the class and each name are also given to keep.
  TraitsInfo& info = addTraits();
  info.name = alias;
  info.isDynamic = header & 8;
  info.externalMethod = externalMethod;
  info.classClosure = type;
  keep(alias->asAtom());
  keep(type->asAtom());
  info.names.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    String* name = readName();
    keep(name->asAtom());
    info.names.push_back(name);
  }
  return &info;
}

Atom VelmoraObjectInput::readNewObject(uint32_t header) {
  PlayerToplevel* top = this->top();
  amf::nestingCheck(top);
  // With bit 1 set the traits follow inline; otherwise the bits from 2 up are the index of earlier
  // traits. A header of 9 (binary 1001) uses traits 2.
  TraitsInfo* info = (header & 2) ? readTraits(header) : traitsAt(header >> 2);
  // A registered class's constructor is script.
  if (info->classClosure != top->objectClass()) storeHeldMembers();
  ClassClosure* type = info->classClosure;
  Atom* room = nullptr;
  uint32_t roomWords = 0;
  // Only a plain object comes with room for its members, which is handed to the batch below; for
  // other classes room stays null and roomWords 0.
  ScriptObject* object = type == top->objectClass() ? newPlainObjectFor(type, &room, &roomWords)
                                                    : top->constructWithSignature(type);
  if (!object) top->throwArgumentError(kParametersInvalidError);
  // Entered before its members or its external body are read, so that either may refer back to the
  // object.
  addObject(object->asAtom());
  // The names in the traits are not used here: the body belongs to the class's own method, which
  // decides how much of the stream it reads.
  if (info->externalMethod) {
    readExternal(object);
    return object->asAtom();
  }
  Namespace* ns = publicNamespace();
  MemberBatch members(*this, object, ns, room, roomWords);
  // The stream holds only the values, in the order of the traits' names, so every name must take
  // exactly one value. Dynamic members follow with their names, up to an empty one.
  for (String* name : info->names) members.set(name, readValue());
  if (info->isDynamic) {
    for (;;) {
      String* name = readName();
      if (name->length() == 0) break;
      const Atom value = readValue();
      members.set(name, value);
    }
  }
  // Has to run before the object is returned, since it completes the members handed to the batch.
  members.finish();
  return object->asAtom();
}

void VelmoraObjectInput::readExternal(ScriptObject* object) {
  // The script may look at objects that are still being read, so their held members are stored
  // before it runs.
  storeHeldMembers();
  PlayerToplevel* top = this->top();
  auto* view = static_cast<ObjectInputObject*>(
      top->constructWithSignature(top->getClassById(amf::kObjectInputClassId)));
  // The view and the namespace scope are set up just for this call; both guards end when the
  // method returns. The script reads from this same stream, and the next value starts wherever it
  // stops.
  const StreamBinding binding(view, this);
  const PublicNamespaceScope callersOwn(*this);
  top->callMethodWithSignature(object->asAtom(), "readExternal", static_cast<ScriptObject*>(view));
}

}  // namespace velmora
