// The AMF3 writer: the marker of each kind of value, the reference forms,
// arrays cut at their first function, vectors, dictionaries and objects by
// their class descriptions.
#include "binding/amf/VelmoraObjectOutput.h"

#include <bit>
#include <cstring>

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
inline uint32_t encodeU29(uint32_t v, uint8_t* out) {
  // Seven bits go in each byte, highest first, and the top bit says that another byte follows: 300
  // (0x12C) becomes 0x82 0x2C.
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
  // The fourth byte needs no continuation bit and carries eight bits, so the shifts are 22, 15 and
  // 8: 0x200000 becomes 80 C0 80 00. Bits above the 29th would be lost here, so callers check the
  // range first.
  out[0] = uint8_t((v >> 22) | 0x80);
  out[1] = uint8_t(((v >> 15) & 0x7F) | 0x80);
  out[2] = uint8_t(((v >> 8) & 0x7F) | 0x80);
  out[3] = uint8_t(v & 0xFF);
  return 4;
}

}  // namespace

template <uint32_t kMost, class Put>
inline void VelmoraObjectOutput::emit(Put put) {
  // put runs exactly once on either path, and only the count it answers is committed. It may
  // therefore store scratch bytes past that count, as long as it stays within kMost.
  if (ByteArrayFile* file = this->file()) {
    if (uint8_t* at = file->roomInPlace(kMost)) return file->commitInPlace(put(at));
  }
  uint8_t bytes[kMost < 8 ? 8 : kMost];  // the stream's short moves take up to 8
  writeRaw(bytes, put(bytes));
}

inline void VelmoraObjectOutput::writeMarker(uint8_t marker) {
  emit<1>([&](uint8_t* out) {
    out[0] = marker;
    return 1u;
  });
}

void VelmoraObjectOutput::writeMarkedDouble(uint8_t marker, double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  // The stream's endian setting decides the order: 1 sends the bits as the machine holds them,
  // anything else reverses the eight bytes.
  const uint64_t ordered = endian == 1 ? bits : __builtin_bswap64(bits);
  emit<9>([&](uint8_t* out) {
    out[0] = marker;
    std::memcpy(out + 1, &ordered, sizeof ordered);
    return 9u;
  });
}

void VelmoraObjectOutput::writeU29(uint64_t value) {
  // The parameter is 64 bits wide so that a shifted length or index arrives whole and is refused
  // here, instead of wrapping to a small valid number.
  if (value > amf::kMaxU29) throwRangeError();
  emit<4>([&](uint8_t* out) { return encodeU29(uint32_t(value), out); });
}

void VelmoraObjectOutput::writeMarkedU29(uint8_t marker, uint64_t value) {
  // On an oversized value the marker still goes out before the throw, just as if marker and number
  // had been written one after the other.
  if (value > amf::kMaxU29) {
    writeMarker(marker);
    throwRangeError();
  }
  emit<5>([&](uint8_t* out) {
    out[0] = marker;
    return 1 + encodeU29(uint32_t(value), out + 1);
  });
}

void VelmoraObjectOutput::writeBytes(const uint8_t* bytes, uint32_t length) {
  // Bit 0 set means the content follows, clear means a reference: 5 bytes give the header 11. The
  // shift costs one bit, so the longest content accepted is 0x0FFFFFFF bytes.
  writeU29((uint64_t(length) << 1) | 1);
  if (length) write(bytes, length);
}

void VelmoraObjectOutput::writeString(String* text) { writeString(text, -1); }

void VelmoraObjectOutput::writeString(String* text, int32_t marker) {
  const bool head = marker >= 0;
  // Null and empty strings look the same on the wire, the header 1, and never enter the string
  // table. Entering them would shift the index of every later string.
  if (!text || text->length() == 0) {
    if (head) return writeMarkedU29(uint8_t(marker), 1);
    return writeU29(1);
  }
  // A non-negative answer is the index of an equal string written earlier, sent with bit 0 clear:
  // index 3 goes out as 6. A negative one means the text itself must follow.
  const int32_t index = enterString(text);
  if (index >= 0) {
    if (head) return writeMarkedU29(uint8_t(marker), uint64_t(index) << 1);
    return writeU29(uint64_t(index) << 1);
  }
  if (head) writeMarker(uint8_t(marker));
  writeText(text);
}

void VelmoraObjectOutput::writeText(String* text) {
  // The header counts UTF-8 bytes, not characters: a single "é" takes two bytes and so has the
  // header 5.
  const Utf8StringCopy utf8(text);
  writeBytes(reinterpret_cast<const uint8_t*>(utf8.c_str()), uint32_t(utf8.length()));
}

void VelmoraObjectOutput::writeDynamicProperty(String* name, Atom value) {
  checkName(name);
  writeString(name);
  writeAmf3Value(value);
}

bool VelmoraObjectOutput::layoutMatches(const AtomHashtable& table) const {
  // Equal counts, together with every remembered key found in its own pair, prove that the table
  // holds no other members. Pairs are numbered from 1, so pair 3 has its key at word 4 and its
  // value at word 5.
  if (table.count() != m_layout.count || table.capacityWords() != m_layout.words || table.hasDeleted())
    return false;
  const Atom* pairs = table.pairs();
  for (uint32_t k = 0; k < m_layout.count; ++k)
    if (pairs[2 * (m_layout.pairs[k] - 1)] != m_layout.keys[k]) return false;
  return true;
}

void VelmoraObjectOutput::writeTableMembers(const AtomHashtable& table, bool skipEmpty) {
  const Atom* pairs = table.pairs();
  const uint32_t count = table.count();
  // A count of 0 means that no layout is remembered. This path can ignore skipEmpty because a
  // layout holding an empty name is never remembered.
  if (m_layout.count && layoutMatches(table)) {
    // Nested objects written meanwhile remember no layout of their own, so
    // this one stays as it is read.
    const bool outer = m_layoutInUse;
    m_layoutInUse = true;
    for (uint32_t k = 0; k < m_layout.count; ++k) {
      const uint32_t pair = m_layout.pairs[k];
      // A value written may have run script that changed the table: the
      // rest is then looked for as the enumeration does.
      if (table.pairs() != pairs || table.count() != count || table.hasDeleted() ||
          pairs[2 * (pair - 1)] != m_layout.keys[k]) {
        m_layoutInUse = outer;
        // Resumes after the last pair handled, or from the start when k is 0. With pairs 1, 4, 6
        // and a change noticed at k = 2, the enumeration goes on after pair 4, so nothing is
        // written twice. No trace is taken, since this pass sees only part of the table.
        writeTableMembersAfter(table, k ? m_layout.pairs[k - 1] : 0, skipEmpty, nullptr);
        return;
      }
      // The value is read only now, after the check, so a change made by script during an earlier
      // member's write is the one sent.
      const Atom value = pairs[2 * (pair - 1) + 1];
      // Tested before the name is written, because a name without a value would put the reader out
      // of step.
      if (isFunctionValue(value)) continue;
      const uint8_t* name = m_layout.nameBytes[k];
      const uint32_t length = m_layout.nameLengths[k];
      // All four bytes are copied whatever the name's length, but only the length is committed;
      // the next write covers the rest.
      emit<4>([&](uint8_t* out) {
        std::memcpy(out, name, 4);
        return length;
      });
      writeAmf3Value(value);
    }
    m_layoutInUse = outer;
    return;
  }
  MemberTrace trace;
  const uint32_t met = writeTableMembersAfter(table, 0, skipEmpty, &trace);
  // Writing the values can run script, so the trace is trusted only if the table kept its storage
  // and count, has no deletions, and every member was met.
  if (table.pairs() == pairs && table.count() == count && !table.hasDeleted() && met == count)
    rememberLayout(table, trace);
}

void VelmoraObjectOutput::rememberLayout(const AtomHashtable& table, const MemberTrace& trace) {
  // An outer writeTableMembers loop is still reading m_layout by index; overwriting it for a
  // nested object would mix two shapes.
  if (m_layoutInUse) return;
  // The count is cleared first and set last, so every early return below leaves no layout
  // remembered, not a half-filled one.
  m_layout.count = 0;
  if (trace.count == 0 || trace.count > MemberLayout::kRoom) return;
  for (uint32_t k = 0; k < trace.count; ++k) {
    const Atom key = trace.keys[k];
    if (!atomIsString(key)) return;
    auto* name = static_cast<String*>(atomPtr(key));
    // layoutMatches compares key atoms by identity, which works only when equal names share one
    // interned string.
    if (!name->isInterned() || name->length() == 0) return;
    const int32_t index = stringIndex(name);
    if (index < 0 || (uint64_t(index) << 1) > amf::kMaxU29) return;
    m_layout.pairs[k] = trace.pairs[k];
    m_layout.keys[k] = key;
    // The name is stored ready to send as a reference: index 70 is shifted to 140 and kept as 81
    // 0C with length 2.
    m_layout.nameLengths[k] = uint8_t(encodeU29(uint32_t(index) << 1, m_layout.nameBytes[k]));
  }
  m_layout.words = table.capacityWords();
  m_layout.count = trace.count;
}

bool VelmoraObjectOutput::enterObject(ScriptObject* object, uint8_t marker) {
  // The object is entered before its contents are written, so a cycle that leads back to it finds
  // an index and ends as a reference instead of recursing.
  const int32_t index = enterReference(object->asAtom(), marker);
  if (index >= 0) {
    writeMarkedU29(marker, uint64_t(index) << 1);
    return false;
  }
  writeMarker(marker);
  return true;
}

void VelmoraObjectOutput::writeAmf3Value(Atom value) {
  switch (atomKind(value)) {
    case kIntegerType:
      // The mask keeps the low 29 bits, so a negative integer goes out in two's complement and
      // can't fail the range check: -1 becomes 0x1FFFFFFF, the bytes FF FF FF FF.
      return writeMarkedU29(kAmf3Integer, uint32_t(atomIntValue(value)) & amf::kMaxU29);
    case kDoubleType:
      return writeMarkedDouble(kAmf3Double, atomDoubleValue(value));
    case kBooleanType:
      return writeMarker(value == kTrueAtom ? kAmf3True : kAmf3False);
    case kStringType:
      // An atom below 8 has only its type bits and no pointer, so it must not be dereferenced; it
      // falls through to the undefined and null tests.
      if (value >= 8) return writeString(static_cast<String*>(atomPtr(value)), kAmf3String);
      break;
    case kObjectType:
      if (value >= 8) return writeObjectValue(static_cast<ScriptObject*>(atomPtr(value)));
      break;
    default:
      break;
  }
  if (atomIsUndefined(value)) return writeMarker(kAmf3Undefined);
  if (atomIsNull(value)) return writeMarker(kAmf3Null);
  top()->throwArgumentError(kParametersInvalidError);  // a namespace
}

void VelmoraObjectOutput::writeObjectValue(ScriptObject* object) {
  // An object written before goes by reference under the marker it was
  // entered with: the same as its kind gives again (native types and
  // classes do not change; functions and movie clips are never entered).
  // A dictionary's marker depends on the running movie's version as well,
  // so it takes the way below.
  uint8_t entered;
  const int32_t index = knownReference(object->asAtom(), entered);
  if (index >= 0 && entered != kAmf3Dictionary) return writeMarkedU29(entered, uint64_t(index) << 1);
  PlayerToplevel* top = this->top();
  const NativeKind kind = nativeKindOf(object);
  switch (kind) {
    case NativeKind::kFunction:
      return writeMarker(kAmf3Undefined);
    case NativeKind::kPlain:
      return writePlainObject(object);
    case NativeKind::kXML:
      if (enterObject(object, kAmf3XML)) writeText(static_cast<XMLObject*>(object)->toXMLString());
      return;
    case NativeKind::kDate:
      // The U29 1 (no reference) is one byte before the time.
      if (!enterObject(object, kAmf3Date)) return;
      return writeMarkedDouble(1, static_cast<DateObject*>(object)->value());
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
      // Where the movie's version doesn't allow the type, the break leads to writeObject below,
      // and the dictionary goes out as an ordinary object.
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
  // The reference points at the single remembered answer, which a nested object can replace, so
  // both flags are read before any content is written.
  const ClassTests& tests = classTestsOf(object->asAtom(), object->traits());
  if (tests.movieClip) return writeMarker(kAmf3Undefined);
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
  // Counts the elements before the first function. For [1, f, 3] that is one, giving the header 3;
  // f is dropped, and the last element goes into the named part as "2".
  uint32_t dense = 0;
  while (dense < array->denseCount() && !isFunctionValue(array->dense()[dense])) ++dense;
  writeU29((uint64_t(dense) << 1) | 1);
  // Enumeration indices run one ahead of element indices, so starting from dense resumes at the
  // first element left out of the dense part. An index of 0 ends the walk.
  for (int32_t i = array->nextNameIndex(int32_t(dense)); i != 0; i = array->nextNameIndex(i)) {
    const Atom value = array->nextValue(i);
    if (isFunctionValue(value)) continue;
    writeString(atomToString(core, array->nextName(i)));
    writeAmf3Value(value);
  }
  // The empty name closes the named part and is needed even when that part is empty; the dense
  // values come after it.
  writeU29(1);
  // Each element is looked up afresh, since writing an earlier one may run script that alters the
  // array. The number of values still equals the count already sent.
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
  // A vector without an element type is named "*". The type name comes after the fixed flag and
  // before the elements, and only object vectors have one.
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
    // Integer keys are sent as strings, so the key 7 is written as "7"; other keys keep their
    // type.
    entries.append(atomIsInteger(key) ? atomToString(core, key)->asAtom() : key);
    entries.append(dictionary->nextValue(i));
  }
  // Keys and values alternate in entries, so three members are six atoms and give the header 7. A
  // function among them is written as undefined, which keeps the pairs aligned.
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
  // A class description sent before goes by its index, with bit 0 set for an inline object and bit
  // 1 clear for the reference: index 2 becomes 9.
  if (known >= 0) {
    writeU29((uint64_t(known) << 2) | 1);
  } else {
    // Bit 2 marks an externalizable class, bit 3 a dynamic one, and the name count starts at bit
    // 4: a dynamic class with two names gives 3 + 8 + 32 = 43.
    const uint64_t external = info.externalMethod ? 0x07 : 0x03;
    writeU29(external | (uint64_t(info.isDynamic) << 3) | (uint64_t(info.names.size()) << 4));
    writeString(info.name);
    for (String* name : info.names) writeString(name);
  }
  if (info.externalMethod) {
    auto* view = static_cast<ObjectOutputObject*>(
        top->constructWithSignature(top->getClassById(amf::kObjectOutputClassId)));
    // The binding ties the view to this writer for the length of this block only, so it must be in
    // place before writeExternal is called.
    const StreamBinding binding(view, this);
    top->callMethodWithSignature(object->asAtom(), "writeExternal", static_cast<ScriptObject*>(view));
    return;
  }
  AvmCore* core = top->core();
  // The values carry no names here, so they must follow the order of info.names that the
  // description gave. Reading a property may run a getter.
  for (String* name : info.names) {
    const Multiname multiname(core->callerPublicNamespace(), name);
    writeAmf3Value(top->getPropertyByBinding(object->asAtom(), &multiname, object->vtable));
  }
  if (!info.isDynamic) return;
  // Empty names are skipped because the reader takes one as the end of the list, which the U29 1
  // below then writes, even when there are no dynamic members.
  writeDynamicMembers(object, true);
  writeU29(1);
}

}  // namespace velmora
