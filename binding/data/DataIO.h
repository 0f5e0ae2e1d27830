// DataIOBase, DataInput and DataOutput: the typed reads and writes that
// every script byte stream shares (byte arrays, sockets, URL and file
// streams, the object readers and writers). A concrete stream supplies only
// its raw operations (available, read, write) and the top level its errors
// are raised with; everything above them is here once: the byte order, the
// typed values, UTF-8 with and without a 16-bit length, text in a named
// character set, and the byte-range transfers to and from a byte array.
//
// Invariants: `read` either copies exactly the count asked for or raises
// EOFError #2030, so the typed reads never check on their own; a typed
// write is one `write` of a local buffer already in the stream's byte order.
// Over a byte array's stream both move the bytes in place instead, with the
// same checks, and never keep the buffer's address past the one value.
// Errors are raised through toplevel(): EOFError (player class 6),
// MemoryError (class 2), RangeError #2006. No operation allocates for a
// length before the stream has shown that many bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "vm/core/values/Atom.h"

namespace player {
class VarHashTable;
}

namespace velmora {

class ByteArray;
class ByteArrayFile;
class DataInput;
class DataOutput;
class Namespace;
class String;
class Toplevel;

// The character-set names streams read and write in, to Windows code pages
// through the classic layer's table, which is built on its first use.
class CharsetCodePages {
 public:
  CharsetCodePages();
  ~CharsetCodePages();
  // The code page of the name (any case), -1 when the table lacks it.
  int32_t codePageOf(String* name);

 private:
  std::unique_ptr<player::VarHashTable> m_table;
};

// The error of a player class (EOFError, MemoryError, IOError), or a plain
// Error of the id while the top level cannot resolve that class.
[[noreturn]] void throwPlayerClassError(Toplevel* toplevel, int32_t classId, int32_t id);

class DataIOBase {
 public:
  static constexpr uint32_t kAmf0 = 0;
  static constexpr uint32_t kAmf3 = 3;
  // Player classes of the stream errors.
  static constexpr int32_t kIOErrorClass = 1;
  static constexpr int32_t kMemoryErrorClass = 2;
  static constexpr int32_t kEOFErrorClass = 6;

  virtual ~DataIOBase();
  virtual Toplevel* toplevel() const = 0;

  // MemoryError #1000.
  [[noreturn]] void throwMemoryError() const;
  // RangeError #2006.
  [[noreturn]] void throwRangeError() const;
  [[noreturn]] void throwPlayerError(int32_t classId, int32_t id) const {
    throwPlayerClassError(toplevel(), classId, id);
  }

  // The character-set table the stream uses.
  virtual CharsetCodePages& charsetCodePages() = 0;

  // The script accessors of every stream class: objectEncoding takes 0 or
  // 3 (ArgumentError #2008 naming "objectEncoding" otherwise); endian is
  // "bigEndian" or "littleEndian", exactly (TypeError #2007 naming "endian"
  // for null, ArgumentError #2008 naming "type" for other text). The static
  // forms serve classes that keep the two settings in fields of their own.
  static uint32_t checkedObjectEncoding(Toplevel* toplevel, uint32_t version);
  static String* endianName(Toplevel* toplevel, int32_t endian);
  static int32_t endianOfName(Toplevel* toplevel, String* type);
  void setObjectEncodingChecked(uint32_t version) {
    objectEncoding = checkedObjectEncoding(toplevel(), version);
  }
  String* endianName() const { return endianName(toplevel(), endian); }
  void setEndianName(String* type) { endian = endianOfName(toplevel(), type); }

  // The byte array's stream whose bytes the typed values are read and
  // written in place: the stream itself, or the one an object reader or
  // writer wraps; null for every other stream, which takes read and write.
  ByteArrayFile* inPlaceFile() const { return m_inPlaceFile; }

  // Below 3 AMF0, from 3 up AMF3; the script setters accept only 0 and 3.
  uint32_t objectEncoding = kAmf3;
  // 1 little-endian; any other value big-endian.
  int32_t endian = 0;

 protected:
  ByteArrayFile* m_inPlaceFile = nullptr;
  // The object readers' kept public namespace of their caller (one for the
  // AMF0 and the AMF3 reader over this stream: ObjectInput).
  Namespace* m_callerPublicNamespace = nullptr;
};

class DataInput : public virtual DataIOBase {
 public:
  ~DataInput() override;

  virtual uint32_t available() = 0;
  // Copies exactly count bytes and advances, or raises EOFError #2030.
  virtual void read(void* buffer, uint32_t count) = 0;

  [[noreturn]] void throwEOFError() const;
  void checkEOF(uint32_t count);

  bool readBoolean();
  uint8_t readU8();
  uint16_t readU16();
  uint32_t readU32();
  float readFloat();
  double readDouble();
  // length bytes as UTF-8 up to their first zero byte, past a leading UTF-8
  // mark; invalid bytes are the characters of their value. All length
  // bytes are consumed.
  String* readUTFBytes(uint32_t length);
  String* readUTF();
  // length bytes (an odd length less one for UTF-16) decoded from the
  // named character set: an unknown name reads Mac OS Roman.
  String* readMultiByte(uint32_t length, String* charSet);
  // Copies length bytes (0: all available) into target at offset,
  // lengthening target when it ends before them.
  void readBytes(ByteArray& target, uint32_t offset, uint32_t length);

  // One whole value: AMF3 when objectEncoding is above 2, else AMF0, through
  // a reader of its own (binding/amf/DataStreams.cpp).
  Atom readObject();

 private:
  // count bytes in place when the stream allows, else through read.
  void readRaw(void* buffer, uint32_t count);
};

class DataOutput : public virtual DataIOBase {
 public:
  ~DataOutput() override;

  // Writes count bytes at the stream's position and advances.
  virtual void write(const void* buffer, uint32_t count) = 0;

  void writeBoolean(bool value);
  void writeU8(uint32_t value);
  void writeU16(uint32_t value);
  void writeU32(uint32_t value);
  void writeFloat(float value);
  void writeDouble(double value);
  void writeUTFBytes(String* text);
  // RangeError #2006 (nothing written) above 65535 UTF-8 bytes.
  void writeUTF(String* text);
  // The text in the named character set ("?" for characters it lacks); an
  // unknown name writes Mac OS Roman.
  void writeMultiByte(String* text, String* charSet);
  // length bytes of source from offset (0: all from the offset on);
  // RangeError #2006 when fewer remain.
  void writeBytes(ByteArray& source, uint32_t offset, uint32_t length);

  // One whole value: AMF0 when objectEncoding is below 3, else AMF3,
  // through a writer of its own (binding/amf/DataStreams.cpp).
  void writeObject(Atom value);

 protected:
  // count bytes in place when the stream allows, else through write;
  // inline in ByteArray.h, where the byte array's stream is complete.
  inline void writeRaw(const void* buffer, uint32_t count);

 private:
  // One write of the value's bytes in the stream's byte order.
  template <class Word>
  void writeOrdered(Word value);
};

}  // namespace velmora
