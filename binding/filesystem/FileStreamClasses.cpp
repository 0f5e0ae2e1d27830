// The script class FileStream: its settings, its checks and its natives;
// see FileStreamClasses.h.
#include "binding/filesystem/FileStreamClasses.h"

#include <cmath>

#include "binding/data/ByteArray.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/filesystem/FileStreamAsync.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace {

// The natives of the script class check their arguments and the stream's state, then hand the work
// to the one stream the object holds. Opening runs the host's checks, closes the previous stream
// and attaches a synchronous or asynchronous one. Byte order, object encoding and read-ahead live
// on the object, so they survive re-opening and can be set with no stream open. The listener flags
// kept here are what an asynchronous stream consults when it decides whether to keep its owner
// alive.
constexpr double kTwoTo64 = 18446744073709551616.0;

// The listener flags' types in the order they are compared; "outputProgress"
// is compared but has no flag.
constexpr const char* kListenedTypes[] = {"ioError", "progress", "outputProgress", "complete", "close"};
// Indexes into m_listening, parallel to kListenedTypes; -1 marks a type that has no slot and must
// not be used as an index.
constexpr int kFlagOfType[] = {0, 1, -1, 2, 3};

}  // namespace

// ---- the class ----

ScriptObject* FileStreamClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  if (!host)
    throwPlayerClassError(toplevel(), kIllegalOperationErrorClass, kFunctionsCalledIncorrectSequenceError);
  host->checkFileSystemCapability();
  return ScriptObject::createSized<FileStreamObject>(ivtable, ivtable, prototype, this);
}

// The first constant equal to the mode wins. A mode equal to UPDATE's value gives 0x01 | 0x02 |
// 0x10 = 0x13: without kTruncate the existing contents stay, and both the read and the write check
// run on opening.
uint32_t FileStreamClass::openFlagsOfMode(String* mode) {
  if (!mode) return FileStream::kRead;
  struct Mode {
    const char* constant;
    uint32_t flags;
  };
  static constexpr Mode kModes[] = {
      {"READ", FileStream::kRead},
      {"WRITE", FileStream::kWrite | FileStream::kCreate | FileStream::kTruncate},
      {"UPDATE", FileStream::kRead | FileStream::kWrite | FileStream::kCreate},
      {"APPEND", FileStream::kWrite | FileStream::kCreate | FileStream::kAppend},
  };
  // The constants' current values, read from the class by name.
  ClassClosure* fileMode = toplevel()->classById(int32_t(kFileModeClassId));
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  for (const Mode& m : kModes) {
    if (!fileMode) break;
    const Atom value = top->getPublicProperty(fileMode->asAtom(), m.constant);
    // The constant is read at run time and may hold a value of another type, so the string test
    // must precede the cast.
    if (atomIsString(value) && static_cast<String*>(atomPtr(value))->equals(mode)) return m.flags;
  }
  toplevel()->throwArgumentError(kParametersInvalidError);
}

// ---- the instance ----

FileStreamObject::FileStreamObject(VTable* ivtable, ScriptObject* prototype, FileStreamClass* type)
    : EventDispatcherObject(ivtable, prototype), m_type(type) {}

// The stream outlives this object until the queue reaps it, so it has to drop its owner pointer
// here.
FileStreamObject::~FileStreamObject() {
  if (m_stream) m_stream->closeStream();
}

void FileStreamObject::listenersChanged(String* type) {
  for (size_t i = 0; i < std::size(kListenedTypes); ++i) {
    if (!type->equalsLatin1(kListenedTypes[i])) continue;
    // The flag is asked afresh from the dispatcher rather than toggled, so removing one of two
    // listeners leaves it set.
    if (kFlagOfType[i] >= 0) m_listening[kFlagOfType[i]] = hasListenersFor(type->asAtom(), false);
    break;
  }
  // Comes after the flag update because an asynchronous stream reads the flags again inside this
  // call.
  if (m_stream) m_stream->listenersChanged();
}

void FileStreamObject::checkNull(const void* argument, const char* name) {
  if (!argument) toplevel()->throwTypeError(kNullParameterError, core()->internLatin1(name));
}

// Direction 0 asks for no flag, so only the open and closed tests count. A READ stream (0x01)
// asked for kWrite gives 0x01 & 0x02 = 0 and throws.
FileStream& FileStreamObject::checked(uint32_t direction) {
  if (!m_stream || m_stream->isClosed() || (m_stream->openFlags() & direction) != direction)
    throwPlayerClassError(toplevel(), DataIOBase::kIOErrorClass, kURLStreamObjectDoesStreamError);
  return *m_stream;
}

FileStream& FileStreamObject::openStream() { return checked(0); }
FileStream& FileStreamObject::readable() { return checked(FileStream::kRead); }
FileStream& FileStreamObject::writable() { return checked(FileStream::kWrite); }

void FileStreamObject::copySettings() {
  if (!m_stream) return;
  m_stream->endian = m_endian;
  m_stream->objectEncoding = m_objectEncoding;
}

// The previous stream is closed only after every check has passed, so a refused open leaves it
// usable. The mode is resolved before the access checks because its flags select which of them
// run.
uint32_t FileStreamObject::parseOpenArguments(ScriptObject* file, String* fileMode,
                                              player::PlumoFileString& path) {
  checkNull(file, "file");
  FileStreamHost& host = *m_type->host;
  if (!host.filePath(file, path))
    throwPlayerClassError(toplevel(), kIllegalOperationErrorClass, kFunctionsCalledIncorrectSequenceError);
  const uint32_t flags = m_type->openFlagsOfMode(fileMode);
  host.checkFileAccess(file);
  if (flags & FileStream::kRead) host.checkReadAccess(file);
  if (flags & FileStream::kWrite) host.checkWriteAccess(file);
  // Re-opening closes the previous stream without events.
  if (m_stream) m_stream->closeStream();
  return flags;
}

void FileStreamObject::open(ScriptObject* file, String* fileMode) {
  player::PlumoFileString path;
  const uint32_t flags = parseOpenArguments(file, fileMode, path);
  auto* stream = new FileStreamSync(*m_type->host, this, flags);
  // A failed open closes the stream (the reap deletes it) and throws.
  stream->open(path);
  // Attached only after a successful open; when opening throws, the object is left without a
  // stream.
  m_stream = stream;
  copySettings();
}

void FileStreamObject::openAsync(ScriptObject* file, String* fileMode) {
  player::PlumoFileString path;
  const uint32_t flags = parseOpenArguments(file, fileMode, path);
  auto* stream = new FileStreamAsync(*m_type->host, this, flags, path);
  m_stream = stream;
  copySettings();
  // The settings and the read-ahead limit must be in place before start() sets the worker running.
  stream->setReadAhead(m_readAhead);
  stream->start();
}

void FileStreamObject::close() {
  // Uses closeFile, not closeStream, so the owner stays attached and an asynchronous stream can
  // still deliver "close". With no stream the call does nothing.
  if (m_stream) m_stream->closeFile();
}

void FileStreamObject::truncate() { writable().truncate(); }

// A double holds integers exactly only up to 2^53, so larger positions may come back rounded.
double FileStreamObject::position() { return double(openStream().getPosition()); }

void FileStreamObject::setPosition(double value) {
  // NaN needs its own test because NaN < 0 is false. Fractions round down, so 10.7 becomes 10,
  // while -0.5 is refused.
  if (std::isnan(value) || value < 0) toplevel()->throwArgumentError(kIndexOutOfBoundsError);
  FileStream& stream = openStream();
  // Positions at 2^64 and above are the largest one, which no file reaches.
  stream.setPosition(value >= kTwoTo64 ? ~uint64_t{0} : uint64_t(std::floor(value)));
}

double FileStreamObject::readAhead() { return m_readAhead == kUnlimited ? INFINITY : double(m_readAhead); }

void FileStreamObject::setReadAhead(double value) {
  if (std::isnan(value) || value < 0) toplevel()->throwArgumentError(kIndexOutOfBoundsError);
  // The limit is tested before the cast because converting a double of 2^64 or more to uint64_t is
  // undefined. Infinity is stored as kUnlimited and reads back as Infinity.
  m_readAhead = value >= kTwoTo64 ? kUnlimited : uint64_t(std::floor(value));
  if (m_stream) m_stream->setReadAhead(m_readAhead);
}

uint32_t FileStreamObject::bytesAvailable() { return readable().bytesAvailable(); }

String* FileStreamObject::endian() { return DataIOBase::endianName(toplevel(), m_endian); }

void FileStreamObject::setEndian(String* type) {
  m_endian = DataIOBase::endianOfName(toplevel(), type);
  copySettings();
}

void FileStreamObject::setObjectEncoding(uint32_t version) {
  m_objectEncoding = DataIOBase::checkedObjectEncoding(toplevel(), version);
  copySettings();
}

void FileStreamObject::readBytes(ScriptObject* bytes, uint32_t offset, uint32_t length) {
  // The stream is checked before the argument, so a closed stream raises #2029 even when bytes is
  // null. A length of 0 asks for whatever is available at this moment, 100 bytes if 100 are there.
  FileStream& stream = readable();
  checkNull(bytes, "bytes");
  stream.readBytes(static_cast<ByteArrayObject*>(bytes)->file(), offset,
                   length ? length : stream.bytesAvailable());
}

void FileStreamObject::writeBytes(ScriptObject* bytes, uint32_t offset, uint32_t length) {
  FileStream& stream = writable();
  checkNull(bytes, "bytes");
  // Unlike in readBytes, a length of 0 is passed on unchanged.
  stream.writeBytes(static_cast<ByteArrayObject*>(bytes)->file(), offset, length);
}

String* FileStreamObject::readMultiByte(uint32_t length, String* charSet) {
  FileStream& stream = readable();
  checkNull(charSet, "charSet");
  return stream.readMultiByte(length, charSet);
}

void FileStreamObject::writeMultiByte(String* value, String* charSet) {
  FileStream& stream = writable();
  // Checked before charSet, so when both are null the error names "value".
  checkNull(value, "value");
  checkNull(charSet, "charSet");
  stream.writeMultiByte(value, charSet);
}

void FileStreamObject::writeUTF(String* value) {
  FileStream& stream = writable();
  checkNull(value, "value");
  stream.writeUTF(value);
}

void FileStreamObject::writeUTFBytes(String* value) {
  FileStream& stream = writable();
  checkNull(value, "value");
  stream.writeUTFBytes(value);
}

}  // namespace velmora
