// FileStreamClass and FileStreamObject: the script class
// plumo.filesystem.FileStream (player class 329), an event dispatcher with
// its settings (byte order, object encoding, read-ahead) and at most one
// open stream, and the natives as members in their native forms.
//
// Invariants: every read native checks that a stream is open, not closed
// and opened for reading, every write native the same for writing, and
// position the first two (IOError #2029 otherwise); the settings are copied
// into a stream when it opens and whenever they change. The object owns its
// stream until it detaches it (re-opening, collection): the detached stream
// is closed and left to the message queue's reap.
#pragma once

#include <cstdint>

#include "binding/events/EventDispatcherClasses.h"
#include "binding/filesystem/FileStream.h"
#include "binding/filesystem/PlayerFileStreamHost.h"
#include "library/player/playerAbc/desktop/FileStreams.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

class FileStreamClass : public PlayerClassClosure {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::FileStream;
  static constexpr uint32_t kFileModeClassId = 17;

  explicit FileStreamClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  // Asks the host's capability check first, which throws what it refuses.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // The file manager's open flags of the mode: null is READ, otherwise the
  // current values of FileMode's READ, WRITE, UPDATE and APPEND in that
  // order; ArgumentError #2004 for anything else.
  uint32_t openFlagsOfMode(String* mode);

  // Where streams reach the player and the File arguments: the running
  // player's (a test may give its own). Without one, creating an instance
  // raises #2037.
  PlayerFileStreamHost playerHost{*this};
  FileStreamHost* host = &playerHost;
};

class FileStreamObject : public EventDispatcherObject {
 public:
  static constexpr uint64_t kUnlimited = ~uint64_t{0};

  FileStreamObject(VTable* ivtable, ScriptObject* prototype, FileStreamClass* type);
  ~FileStreamObject() override;

  FileStream* stream() const { return m_stream; }
  // Called by a stream as it detaches from its owner.
  void forgetStream() { m_stream = nullptr; }

  void listenersChanged(String* type) override;
  bool hasIoErrorListeners() const { return m_listening[0]; }
  bool hasProgressListeners() const { return m_listening[1]; }
  bool hasCompleteListeners() const { return m_listening[2]; }
  bool hasCloseListeners() const { return m_listening[3]; }

  // ---- the natives, in the native forms of their declarations ----
  void open(ScriptObject* file, String* fileMode);
  // File errors arrive as an "ioError" event, not as an exception.
  void openAsync(ScriptObject* file, String* fileMode);
  void close();
  void truncate();
  double position();
  // ArgumentError #2006 for a negative or NaN value, checked before the stream.
  void setPosition(double value);
  double readAhead();
  void setReadAhead(double value);
  uint32_t bytesAvailable();
  String* endian();
  void setEndian(String* type);
  uint32_t objectEncoding() { return m_objectEncoding; }
  void setObjectEncoding(uint32_t version);

  AotBool readBoolean() { return readable().readBoolean(); }
  int32_t readByte() { return int8_t(readable().readU8()); }
  int32_t readShort() { return int16_t(readable().readU16()); }
  int32_t readInt() { return int32_t(readable().readU32()); }
  uint32_t readUnsignedByte() { return readable().readU8(); }
  uint32_t readUnsignedShort() { return readable().readU16(); }
  uint32_t readUnsignedInt() { return readable().readU32(); }
  double readFloat() { return readable().readFloat(); }
  double readDouble() { return readable().readDouble(); }
  void readBytes(ScriptObject* bytes, uint32_t offset, uint32_t length);
  String* readMultiByte(uint32_t length, String* charSet);
  String* readUTF() { return readable().readUTF(); }
  String* readUTFBytes(uint32_t length) { return readable().readUTFBytes(length); }
  Atom readObject() { return readable().readObject(); }
  void writeBoolean(AotBool value) { writable().writeBoolean(value != 0); }
  void writeByte(int32_t value) { writable().writeU8(uint32_t(value)); }
  void writeShort(int32_t value) { writable().writeU16(uint32_t(value)); }
  void writeInt(int32_t value) { writable().writeU32(uint32_t(value)); }
  void writeUnsignedInt(uint32_t value) { writable().writeU32(value); }
  void writeFloat(double value) { writable().writeFloat(float(value)); }
  void writeDouble(double value) { writable().writeDouble(value); }
  void writeBytes(ScriptObject* bytes, uint32_t offset, uint32_t length);
  void writeMultiByte(String* value, String* charSet);
  void writeUTF(String* value);
  void writeUTFBytes(String* value);
  void writeObject(Atom object) { writable().writeObject(object); }

 private:
  // The three checks: IOError #2029 unless a stream is open and not closed
  // (and opened in the direction asked).
  FileStream& openStream();
  FileStream& readable();
  FileStream& writable();
  FileStream& checked(uint32_t direction);
  // The shared steps of opening: the arguments, the File's checks and the
  // previous stream closed; the flags and the path come back.
  uint32_t parseOpenArguments(ScriptObject* file, String* fileMode, player::PlumoFileString& path);
  void checkNull(const void* argument, const char* name);
  void copySettings();

  FileStream* m_stream = nullptr;
  FileStreamClass* m_type;  // outlives its instances (their vtables hold it)
  int32_t m_endian = 0;
  uint32_t m_objectEncoding = DataIOBase::kAmf3;
  uint64_t m_readAhead = kUnlimited;
  bool m_listening[4] = {};
};

}  // namespace velmora
