// The script class ByteArray: its natives and indexed bytes; see
// ByteArrayObject.h.
#include "binding/data/ByteArrayObject.h"

#include "gc/barriers/WriteBarrier.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/ArrayIndexName.h"
#include "vm/core/values/AtomConversions.h"
#include "player/display/CharacterDefinition.h"
#include "player/core/PlayerParts.h"
#include "player/core/ScriptRunState.h"

namespace velmora {

namespace {

// A byte index: a non-negative integer atom or an array-index string.
bool byteIndexOf(Atom name, uint32_t& index) { return atomToArrayIndex(name, index); }

// A name for which isAttribute or isRuntimeName holds is not taken as a byte index, and a null
// name() is ruled out before toArrayIndex is called on it. The callers then hand such names to
// ScriptObject's own lookup.
bool byteIndexOf(const Multiname* name, uint32_t& index) {
  return !name->isAttribute() && !name->isRuntimeName() && name->name() && name->name()->toArrayIndex(index);
}

}  // namespace

// ---- the class ----

ByteArrayClass::ByteArrayClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}

ByteArrayClass::~ByteArrayClass() = default;

// Passing this lets the new instance take its top level, character-set table and starting object
// encoding from the class.
ScriptObject* ByteArrayClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<ByteArrayObject>(ivtable, ivtable, prototype, this);
}

// ---- the instance ----

ByteArrayObject::ByteArrayObject(VTable* ivtable, ScriptObject* prototype, ByteArrayClass* type)
    : PlayerScriptObject(ivtable, prototype), m_file(type->toplevel(), type->charsetCodePages()) {
  // Read once per instance, so changing the class default later affects only arrays created
  // afterwards.
  m_file.objectEncoding = type->defaultObjectEncoding();
  // The bytes arrive through append, which leaves position at 0, so the first read starts at the
  // first byte.
  takeLibraryBytes();
}

void ByteArrayObject::takeLibraryBytes() {
  // Only a player's top level has movies; a bare core's arrays start empty.
  auto* top = dynamic_cast<PlayerToplevel*>(toplevel());
  if (!top) return;
  // A class bound to another kind of character is not this class's
  // business: the array then starts empty, as any other.
  player::CharacterDefinition* linked = top->findInMovies(traits(), -1);
  // The length is tested as a signed value before the cast below, because a negative one would
  // become a count near 2^32.
  if (!linked || linked->kind != player::kBinaryDataCharacter || !linked->data || linked->dataLength <= 0)
    return;
  // Copied, not viewed: the movie that defined the bytes may be unloaded
  // (its bytes freed) while the array lives on.
  m_file.append(linked->data, uint32_t(linked->dataLength));
}

// The owner is released before m_file is destroyed. ~ByteArray neither reads nor frees an external
// buffer, so it no longer needs the owner's bytes.
ByteArrayObject::~ByteArrayObject() { gc::releaseRCPointer(&m_owner); }

// A write that makes m_file copy its external bytes does not come back here, so the reference
// stays until clear, another setOwner or destruction.
void ByteArrayObject::setOwner(ScriptObject* owner) { gc::writeBarrierRC(&m_owner, owner); }

void ByteArrayObject::checkNull(const void* argument, const char* name) {
  if (!argument) toplevel()->throwTypeError(kNullParameterError, core()->internLatin1(name));
}

// ---- indexed bytes ----

Atom ByteArrayObject::getAtomProperty(Atom name) {
  uint32_t index;
  if (byteIndexOf(name, index)) return getUintProperty(index);
  return ScriptObject::getAtomProperty(name);
}

void ByteArrayObject::setAtomProperty(Atom name, Atom value) {
  uint32_t index;
  if (byteIndexOf(name, index)) return setUintProperty(index, value);
  ScriptObject::setAtomProperty(name, value);
}

// With 4 bytes, index 3 gives an integer atom and is present, while index 4 gives undefined and is
// absent unless ScriptObject has such a property.
bool ByteArrayObject::hasAtomProperty(Atom name) {
  return ScriptObject::hasAtomProperty(name) || getAtomProperty(name) != kUndefinedAtom;
}

Atom ByteArrayObject::getMultinameProperty(const Multiname* name) {
  uint32_t index;
  if (byteIndexOf(name, index)) return core()->intToAtom(m_file.byteAt(index));
  return ScriptObject::getMultinameProperty(name);
}

void ByteArrayObject::setMultinameProperty(const Multiname* name, Atom value) {
  uint32_t index;
  if (byteIndexOf(name, index)) return setUintProperty(index, value);
  ScriptObject::setMultinameProperty(name, value);
}

// The length decides, because getMultinameProperty reads 0 past the end and so cannot tell a
// missing byte from a zero one.
bool ByteArrayObject::hasMultinameProperty(const Multiname* name) {
  uint32_t index;
  if (byteIndexOf(name, index)) return index < m_file.length();
  return ScriptObject::hasMultinameProperty(name);
}

// hasAtomProperty relies on the undefined result past the end.
Atom ByteArrayObject::getUintProperty(uint32_t index) {
  return index < m_file.length() ? core()->intToAtom(m_file.byteAt(index)) : kUndefinedAtom;
}

void ByteArrayObject::setUintProperty(uint32_t index, Atom value) {
  // Converted before byteForWrite gives the address, since converting an object may run script
  // that resizes the array and moves its buffer. Only the low eight bits are kept: 300 stores 44
  // and -1 stores 255.
  const uint8_t byte = uint8_t(atomToInt32(value));
  *m_file.byteForWrite(index) = byte;
}

// ---- natives ----

void ByteArrayObject::readBytes(ScriptObject* bytes, uint32_t offset, uint32_t length) {
  checkNull(bytes, "bytes");
  // A length of 0 asks for everything from this array's position to its end. The cast is not
  // checked at run time, so bytes must be a ByteArrayObject.
  m_file.readBytes(static_cast<ByteArrayObject*>(bytes)->m_file, offset,
                   length ? length : m_file.available());
}

void ByteArrayObject::writeBytes(ScriptObject* bytes, uint32_t offset, uint32_t length) {
  checkNull(bytes, "bytes");
  ByteArrayFile& source = static_cast<ByteArrayObject*>(bytes)->m_file;
  // A length of 0 means the rest of the source after offset, whatever the source's position: 10
  // bytes with offset 4 give 6.
  m_file.writeBytes(source, offset, length ? length : source.length() - offset);
}

void ByteArrayObject::writeMultiByte(String* value, String* charSet) {
  checkNull(value, "value");
  checkNull(charSet, "charSet");
  m_file.writeMultiByte(value, charSet);
}

void ByteArrayObject::writeUTF(String* value) {
  checkNull(value, "value");
  m_file.writeUTF(value);
}

void ByteArrayObject::writeUTFBytes(String* value) {
  checkNull(value, "value");
  m_file.writeUTFBytes(value);
}

String* ByteArrayObject::readMultiByte(uint32_t length, String* charSet) {
  checkNull(charSet, "charSet");
  return m_file.readMultiByte(length, charSet);
}

// A position past the length is accepted: available is then 0, and a later write there lengthens
// the array.
void ByteArrayObject::setPosition(uint32_t offset) {
  if (offset < 0x80000000u) m_file.position = offset;
}

void ByteArrayObject::setObjectEncoding(uint32_t version) { m_file.setObjectEncodingChecked(version); }

String* ByteArrayObject::endian() { return m_file.endianName(); }

void ByteArrayObject::setEndian(String* type) { m_file.setEndianName(type); }

// releaseBuffer goes first because it raises while subscribers exist, which leaves position and
// owner untouched. It also ends the view before the reference that keeps the viewed memory alive
// is dropped.
void ByteArrayObject::clear() {
  m_file.releaseBuffer();
  m_file.position = 0;
  gc::releaseRCPointer(&m_owner);
}

bool ByteArrayObject::rawAlgorithm(String* algorithm) {
  checkNull(algorithm, "algorithm");
  if (algorithm->equalsLatin1("zlib")) return false;
  if (algorithm->equalsLatin1("deflate")) return true;
  m_file.throwPlayerError(DataIOBase::kIOErrorClass, kDecompressionError);
}

// The name is checked before the stream is touched, so an unknown algorithm raises even for an
// empty array.
void ByteArrayObject::compress(String* algorithm) { m_file.compress(rawAlgorithm(algorithm)); }

void ByteArrayObject::uncompress(String* algorithm) { m_file.uncompress(rawAlgorithm(algorithm)); }

// The player's System.useCodePage setting; a machine without a player (the
// block's own tests) reads UTF-8.
String* ByteArrayObject::bytesToString() {
  auto* player = dynamic_cast<PlayerAvmCore*>(core());
  // The setting matters only for bytes without a UTF-8 or UTF-16 mark, since toText looks for
  // those first.
  return m_file.toText(player && player->parts().scriptRun.useCodePage());
}

}  // namespace velmora
