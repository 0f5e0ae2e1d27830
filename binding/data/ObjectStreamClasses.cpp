// The natives of the object-stream views and of ObjectEncoding. Each view
// native acts on the bound stream with the data-stream operation of the same
// name; without a stream it throws Error #2037.
#include "binding/data/ObjectStreamClasses.h"

#include "gc/barriers/WriteBarrier.h"
#include "binding/amf/VelmoraObjectInput.h"
#include "binding/amf/VelmoraObjectOutput.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/data/DataIO.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

// The gate between a script's call and the native reader or writer: the view natives below fetch
// their stream through it on each call and keep no copy. StreamBinding sets the pointer for one
// native call and clears it afterwards, so a view used outside that extent ends here in an error
// and no stale pointer is followed.
template <class Stream>
Stream& StreamViewObject<Stream>::live() {
  if (!stream) toplevel()->throwPlainError(kFunctionsCalledIncorrectSequenceError);
  return *stream;
}

namespace {

ByteArrayFile& bytesArgument(ScriptObject* self, ScriptObject* bytes) {
  // A null object is turned into the null atom because the check works on atoms. It must come
  // before the cast, whose result is dereferenced at once.
  static_cast<PlayerToplevel*>(self->toplevel())
      ->checkNullArgument(bytes ? bytes->asAtom() : kNullObjectAtom, "bytes");
  return static_cast<ByteArrayObject*>(bytes)->file();
}

void checkNull(ScriptObject* self, String* value, const char* name) {
  static_cast<PlayerToplevel*>(self->toplevel())
      ->checkNullArgument(value ? value->asAtom() : kNullStringAtom, name);
}

}  // namespace

// ---- ObjectInput ----

void ObjectInputObject::readBytes(ScriptObject* bytes, uint32_t offset, uint32_t length) {
  // The argument is examined before the stream, so a null array is reported as such even on a view
  // that has no stream.
  ByteArrayFile& target = bytesArgument(this, bytes);
  VelmoraObjectInput& input = live();
  // Zero is replaced by the available count here, as DataInput::readBytes would also do. When
  // nothing is available it stays zero, and the target may still be lengthened to the offset.
  input.readBytes(target, offset, length ? length : input.available());
}
AotBool ObjectInputObject::readBoolean() { return live().readBoolean(); }
// The cast to a signed type extends the sign: byte 0xFE is returned as -2, while readUnsignedByte
// returns 254.
int32_t ObjectInputObject::readByte() { return int8_t(live().readU8()); }
uint32_t ObjectInputObject::readUnsignedByte() { return live().readU8(); }
// Likewise over 16 bits, after the byte order is applied: 0xFFFE is returned as -2.
int32_t ObjectInputObject::readShort() { return int16_t(live().readU16()); }
uint32_t ObjectInputObject::readUnsignedShort() { return live().readU16(); }
int32_t ObjectInputObject::readInt() { return int32_t(live().readU32()); }
uint32_t ObjectInputObject::readUnsignedInt() { return live().readU32(); }
double ObjectInputObject::readFloat() { return live().readFloat(); }
double ObjectInputObject::readDouble() { return live().readDouble(); }
String* ObjectInputObject::readMultiByte(uint32_t length, String* charSet) {
  // The name must be checked here, since the character-set lookup copies its text without a test
  // of its own.
  checkNull(this, charSet, "charSet");
  return live().readMultiByte(length, charSet);
}
String* ObjectInputObject::readUTF() { return live().readUTF(); }
String* ObjectInputObject::readUTFBytes(uint32_t length) { return live().readUTFBytes(length); }
uint32_t ObjectInputObject::bytesAvailable() { return live().available(); }
// Goes to the reader's readValue and not to DataInput::readObject, which would start a reader of
// its own and lose the reference tables built so far.
Atom ObjectInputObject::readObject() { return live().readValue(); }
uint32_t ObjectInputObject::objectEncoding() { return live().objectEncoding; }
void ObjectInputObject::setObjectEncoding(uint32_t version) { live().setObjectEncodingChecked(version); }
String* ObjectInputObject::endian() { return live().endianName(); }
void ObjectInputObject::setEndian(String* type) { live().setEndianName(type); }

// ---- ObjectOutput ----

void ObjectOutputObject::writeBytes(ScriptObject* bytes, uint32_t offset, uint32_t length) {
  ByteArrayFile& source = bytesArgument(this, bytes);
  // Binding to the base type makes name lookup find DataOutput::writeBytes even though the writer
  // class has a member of the same name.
  DataOutput& output = live();  // the stream's writeBytes, not the AMF3 writer's
  // An offset past the end makes the subtraction wrap to a huge count, which
  // DataOutput::writeBytes then refuses: 10 - 12 is 4294967294, with 0 bytes remaining. An offset
  // equal to the length gives 0 and writes nothing.
  output.writeBytes(source, offset, length ? length : source.length() - offset);
}
void ObjectOutputObject::writeBoolean(AotBool value) { live().writeBoolean(value != 0); }
// Only the low 8 bits reach the stream, so -1 and 255 both write 0xFF.
void ObjectOutputObject::writeByte(int32_t value) { live().writeU8(uint32_t(value)); }
void ObjectOutputObject::writeShort(int32_t value) { live().writeU16(uint32_t(value)); }
void ObjectOutputObject::writeInt(int32_t value) { live().writeU32(uint32_t(value)); }
void ObjectOutputObject::writeUnsignedInt(uint32_t value) { live().writeU32(value); }
// Script numbers are doubles, so the value is rounded to single precision before its bits are
// written.
void ObjectOutputObject::writeFloat(double value) { live().writeFloat(float(value)); }
void ObjectOutputObject::writeDouble(double value) { live().writeDouble(value); }
void ObjectOutputObject::writeMultiByte(String* value, String* charSet) {
  // The value is checked before the character set, so when both are null the error names "value".
  checkNull(this, value, "value");
  checkNull(this, charSet, "charSet");
  live().writeMultiByte(value, charSet);
}
void ObjectOutputObject::writeUTF(String* value) {
  checkNull(this, value, "value");
  live().writeUTF(value);
}
void ObjectOutputObject::writeUTFBytes(String* value) {
  checkNull(this, value, "value");
  live().writeUTFBytes(value);
}
void ObjectOutputObject::writeObject(Atom value) { live().writeAmf3Value(value); }
uint32_t ObjectOutputObject::objectEncoding() { return live().objectEncoding; }
void ObjectOutputObject::setObjectEncoding(uint32_t version) { live().setObjectEncodingChecked(version); }
String* ObjectOutputObject::endian() { return live().endianName(); }
void ObjectOutputObject::setEndian(String* type) { live().setEndianName(type); }

// ---- DynamicPropertyOutput ----

void DynamicPropertyOutputObject::writeDynamicProperty(String* name, Atom value) {
  live().writeDynamicProperty(name, value);
}

// ---- ObjectEncoding ----

ObjectEncodingClass::~ObjectEncodingClass() { gc::releaseRCPointer(&m_dynamicPropertyWriter); }

ScriptObject* ObjectEncodingClass::createInstance(VTable* ivtable, ScriptObject*) {
  Traits* traits = ivtable->traits;
  // The class named in the error comes from the instance traits, namespace and name together.
  const Multiname name(traits->ns(), traits->name());
  toplevel()->throwArgumentErrorString(kCannotInstantiateError, name.format(core()));
}

void ObjectEncodingClass::setDynamicPropertyWriter(ScriptObject* value) {
  // A plain assignment would leave the reference counts wrong: the barrier accounts for both the
  // former writer and the new one, and the destructor releases whichever is held last.
  gc::writeBarrierRC(&m_dynamicPropertyWriter, value);
}

// live() is defined in this source file and only declared in the header, so each stream type needs
// an explicit instantiation for other sources to link against it. A view over a further stream
// type needs its own line here.
template class StreamViewObject<VelmoraObjectInput>;
template class StreamViewObject<VelmoraObjectOutput>;
template class StreamViewObject<ObjectOutput>;

}  // namespace velmora
