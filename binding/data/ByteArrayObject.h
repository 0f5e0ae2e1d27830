// ByteArrayClass and ByteArrayObject: the script class plumo.utils.ByteArray
// (player class 304) over the byte array stream, with the natives of the
// player block's ByteArray as members in their native forms (the member
// thunks call them directly) and the indexed access to single bytes.
//
// Invariants: every instance embeds exactly one ByteArrayFile, whose
// errors are raised with the instance's top level; `owner` (the object
// whose memory backs an external buffer) is a counted reference, held while
// the view exists and dropped by clear. The class object outlives its
// instances (their vtables hold it), so an instance may keep a reference to
// the class's character-set table.
#pragma once

#include <cstdint>

#include "binding/data/ByteArray.h"
#include "binding/core/PlayerClassClosure.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

class ByteArrayObject;

class ByteArrayClass : public PlayerClassClosure {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::ByteArray;

  explicit ByteArrayClass(VTable* cvtable);
  ~ByteArrayClass() override;

  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // The static defaultObjectEncoding accessors: stored unchecked, so a
  // later instance may start with any encoding (below 3 reads as AMF0).
  uint32_t defaultObjectEncoding() { return m_defaultObjectEncoding; }
  void setDefaultObjectEncoding(uint32_t version) { m_defaultObjectEncoding = version; }

  CharsetCodePages& charsetCodePages() { return m_charsets; }

 private:
  uint32_t m_defaultObjectEncoding = DataIOBase::kAmf3;
  CharsetCodePages m_charsets;
};

class ByteArrayObject : public PlayerScriptObject {
 public:
  ByteArrayObject(VTable* ivtable, ScriptObject* prototype, ByteArrayClass* type);
  ~ByteArrayObject() override;

  ByteArrayFile& file() { return m_file; }
  // The object whose memory an external buffer shows (the loader-info
  // glue sets it); kept alive while the view exists.
  void setOwner(ScriptObject* owner);
  ScriptObject* owner() const { return m_owner; }

  GlobalMemoryProvider* globalMemoryProvider() override { return &m_file; }

  // ---- indexed bytes ----
  Atom getAtomProperty(Atom name) override;
  void setAtomProperty(Atom name, Atom value) override;
  bool hasAtomProperty(Atom name) override;
  Atom getMultinameProperty(const Multiname* name) override;
  void setMultinameProperty(const Multiname* name, Atom value) override;
  bool hasMultinameProperty(const Multiname* name) override;
  Atom getUintProperty(uint32_t index) override;
  void setUintProperty(uint32_t index, Atom value) override;

  // ---- the natives, in the native forms of their declarations ----
  void readBytes(ScriptObject* bytes, uint32_t offset, uint32_t length);
  void writeBytes(ScriptObject* bytes, uint32_t offset, uint32_t length);
  void writeBoolean(AotBool value) { m_file.writeBoolean(value != 0); }
  void writeByte(int32_t value) { m_file.writeU8(uint32_t(value)); }
  void writeShort(int32_t value) { m_file.writeU16(uint32_t(value)); }
  void writeInt(int32_t value) { m_file.writeU32(uint32_t(value)); }
  void writeUnsignedInt(uint32_t value) { m_file.writeU32(value); }
  void writeFloat(double value) { m_file.writeFloat(float(value)); }
  void writeDouble(double value) { m_file.writeDouble(value); }
  void writeMultiByte(String* value, String* charSet);
  void writeUTF(String* value);
  void writeUTFBytes(String* value);
  AotBool readBoolean() { return m_file.readBoolean(); }
  int32_t readByte() { return int8_t(m_file.readU8()); }
  uint32_t readUnsignedByte() { return m_file.readU8(); }
  int32_t readShort() { return int16_t(m_file.readU16()); }
  uint32_t readUnsignedShort() { return m_file.readU16(); }
  int32_t readInt() { return int32_t(m_file.readU32()); }
  uint32_t readUnsignedInt() { return m_file.readU32(); }
  double readFloat() { return m_file.readFloat(); }
  double readDouble() { return m_file.readDouble(); }
  String* readMultiByte(uint32_t length, String* charSet);
  String* readUTF() { return m_file.readUTF(); }
  String* readUTFBytes(uint32_t length) { return m_file.readUTFBytes(length); }
  uint32_t length() { return m_file.length(); }
  void setLength(uint32_t value) { m_file.setLength(value); }
  void writeObject(Atom object) { m_file.writeObject(object); }
  Atom readObject() { return m_file.readObject(); }
  uint32_t bytesAvailable() { return m_file.available(); }
  uint32_t position() { return m_file.position; }
  // Positions of 2^31 and above are ignored.
  void setPosition(uint32_t offset);
  uint32_t objectEncoding() { return m_file.objectEncoding; }
  // 0 or 3; ArgumentError #2008 naming "objectEncoding" otherwise.
  void setObjectEncoding(uint32_t version);
  String* endian();
  // "bigEndian" or "littleEndian", exactly; ArgumentError #2008 naming
  // "type" otherwise.
  void setEndian(String* type);
  void clear();
  void compress(String* algorithm);
  void uncompress(String* algorithm);
  String* bytesToString();

 private:
  // The bytes of the movie character bound to the instance's class, when
  // there is one.
  void takeLibraryBytes();
  // TypeError #2007 naming the parameter when the pointer is null.
  void checkNull(const void* argument, const char* name);
  // Whether the algorithm names the raw form (IOError #2058 for a name
  // that is neither).
  bool rawAlgorithm(String* algorithm);

  ByteArrayFile m_file;
  ScriptObject* m_owner = nullptr;
};

}  // namespace velmora
