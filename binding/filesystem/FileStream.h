// FileStream, the open stream of a script FileStream object, and
// FileStreamSync, the stream that does its file work on the main thread
// through a 4096-byte block buffer. A stream is a message-queue target and
// a DataInput and DataOutput, so every typed read and write works on it.
//
// Invariants: the block buffer always describes the block of the file that
// starts at (position - cursor): as a read cache its bytes [cursor, end)
// are the file's next unread bytes; as a write buffer (dirty) its bytes
// [0, cursor) are still to be written there and end is the next 4096-byte
// boundary of the file. Cached blocks end on 4096-byte boundaries, so a
// byte-wise reader or writer touches the file once per block. Only the
// message queue's reap deletes a stream, once it is closed.
#pragma once

#include <cstdint>

#include "binding/data/DataIO.h"
#include "platform/threads/BackgroundWorkManager.h"
#include "player/runtime/ASyncManager.h"
#include "player/services/CoreFileManager.h"

namespace velmora {

class FileStreamObject;
class ScriptObject;
class String;

// The player class of IllegalOperationError, which a stream throws for a
// call out of order.
inline constexpr int32_t kIllegalOperationErrorClass = 0;

// One event of an asynchronous stream as its notification hands it on:
// the type, the player class of the event, its numbers (bytesLoaded or
// bytesPending, then bytesTotal) or, for "ioError", the error id and text.
struct FileStreamEvent {
  const char* type;
  uint32_t classId;
  double first = 0;
  double second = 0;
  int32_t errorId = 0;
  String* text = nullptr;
};

// What a stream needs of the player that it is not given by the script:
// the file manager, the message queue and the File argument's path and
// checks (the File natives fill them).
class FileStreamHost {
 public:
  // The path of the File argument; false when it has none.
  virtual bool filePath(ScriptObject* file, player::PlumoFileString& path) = 0;
  // The capability check of creating a stream, and the File glue's
  // general, read and write checks; each throws its own error on refusal.
  virtual void checkFileSystemCapability() {}
  virtual void checkFileAccess(ScriptObject* /*file*/) {}
  virtual void checkReadAccess(ScriptObject* /*file*/) {}
  virtual void checkWriteAccess(ScriptObject* /*file*/) {}
  virtual CoreFileManager& fileManager() = 0;
  // Where an asynchronous stream's worker gets its own file manager.
  virtual platform::FileManagerFactory& workerFileManagers() = 0;
  virtual player::ASyncManager& messageQueue() = 0;
  virtual player::ListedPlayer* listedPlayer() { return nullptr; }
  // Builds the event and dispatches it on the owner when a listener can be
  // reached (bubbles and cancelable false), through the event class's
  // native constructor; a test's host may record the events instead.
  virtual void dispatchStreamEvent(FileStreamObject& owner, const FileStreamEvent& event);

 protected:
  ~FileStreamHost() = default;
};

class FileStream : public player::NetworkASync, public DataInput, public DataOutput {
 public:
  // The file manager's open flags.
  static constexpr uint32_t kRead = 0x01;
  static constexpr uint32_t kWrite = 0x02;
  static constexpr uint32_t kCreate = 0x10;
  static constexpr uint32_t kTruncate = 0x20;
  static constexpr uint32_t kAppend = 0x40;

  FileStream(FileStreamHost& host, FileStreamObject* owner, uint32_t openFlags);
  ~FileStream() override;

  // DataInput's available: the 32-bit count of bytes after the position.
  uint32_t available() override { return bytesAvailable(); }
  virtual uint32_t bytesAvailable() = 0;
  virtual void setPosition(uint64_t position) = 0;
  virtual uint64_t getPosition() = 0;
  virtual void truncate() = 0;
  virtual void listenersChanged() {}
  // Ends the file work: further reads and writes fail the checks (#2029).
  // Once detached from its owner it raises nothing.
  virtual void closeFile() = 0;
  virtual void setReadAhead(uint64_t) {}

  // The owner's top level, null once detached.
  Toplevel* toplevel() const override;
  CharsetCodePages& charsetCodePages() override { return m_charsets; }

  // Detaches the owner, ends the file work and closes the target, which the
  // message queue's reap then deletes.
  void closeStream();

  bool isClosed() const { return m_closed; }
  uint32_t openFlags() const { return m_openFlags; }
  FileStreamObject* owner() const { return m_owner; }

 protected:
  void markClosed() {
    m_closed = true;
    m_openFlags = 0;
  }
  bool appendMode() const { return (m_openFlags & kAppend) != 0; }
  // Releases the owner reference, sets the owner's stream field to null
  // and forgets the owner.
  void detachOwner();
  // Called first by detachOwner while an owner is attached.
  virtual void ownerDetaching() {}
  FileStreamHost& m_host;

 private:
  FileStreamObject* m_owner;
  bool m_closed = false;
  uint32_t m_openFlags;
  CharsetCodePages m_charsets;
};

class FileStreamSync final : public FileStream {
 public:
  static constexpr uint32_t kBlockSize = 4096;

  // Posted after a buffered write so the bytes reach the file at the next
  // servicing of the queue; dropped once the stream is closed.
  struct FlushMessage : player::NetworkASyncMessage<FlushMessage, FileStreamSync> {};

  FileStreamSync(FileStreamHost& host, FileStreamObject* owner, uint32_t openFlags);
  ~FileStreamSync() override;

  // Opens the path (its folders made first for modes that write); IOError
  // with the file manager's error id, the stream closed, when it cannot.
  void open(player::PlumoFileString& path);

  uint32_t bytesAvailable() override;
  void read(void* buffer, uint32_t count) override;
  void write(const void* buffer, uint32_t count) override;
  // IllegalOperationError #2037 in APPEND mode.
  void setPosition(uint64_t position) override;
  uint64_t getPosition() override { return m_position; }
  void truncate() override;
  void closeFile() override;
  void shutdownWorker() override { closeStream(); }

  void handleMessage(FlushMessage&);
  void flush();

 private:
  bool bufferedRead(uint8_t* destination, uint32_t length, uint32_t& count);
  bool bufferedWrite(const uint8_t* source, uint32_t length, uint32_t& count);
  // Flushes a buffer filled inside a write; the bytes of that write already
  // counted into an APPEND position are not counted again.
  void flushInsideWrite(uint32_t countedOfThisWrite);
  void seekToPosition();
  uint64_t seekToEnd();
  void measureSize();
  [[noreturn]] void throwFileError();

  player::IPlumoFileReadWriteTemp* m_file = nullptr;
  uint64_t m_position = 0;
  uint64_t m_knownSize = 0;
  uint8_t* m_buffer;
  uint32_t m_cursor = 0;
  uint32_t m_end = 0;
  bool m_dirty = false;
  bool m_flushPending = false;
  uint64_t m_blockStart = 0;  // where the write buffer's block begins
};

}  // namespace velmora
