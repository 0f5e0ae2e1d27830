// FileBackgroundWork: one asynchronous operation of a File (copy, move,
// delete of a file or a directory, move to the trash, directory listing)
// as a unit of the platform globals' shared background worker. The record
// is made and queued on the main thread with copies of every path it needs,
// runs its file-system work on the worker with the worker's own file
// manager, and reports back on the main thread as an event on its File.
//
// Invariants: the File pointer and its counted reference change only on the
// main thread; the worker only reads the atomic attached mark, once, at the
// start of run, so a record detached meanwhile (cancel, the File's end, the
// worker's shutdown) finishes its file-system effect and reports nothing.
// The record is a collector root over its own memory, so the File it names
// stays alive until it is detached.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "platform/threads/BackgroundWorkManager.h"
#include "player/services/PlumoFileString.h"

namespace velmora {

class FileObject;

class FileBackgroundWork : public gc::GCRoot, public platform::BackgroundWork {
 public:
  // Pending on the File from here on: path is a copy of its path.
  FileBackgroundWork(FileObject& file, const player::PlumoFileString& path);
  ~FileBackgroundWork() override;

  // Detached work does nothing; the file-system work of the kind.
  void run(platform::BackgroundServices& services) final;
  // The File's "complete" or "ioError" event (the listing's own).
  void complete(CorePlayer* player) override;
  // From the worker's shutdown on the main thread: the File is let go at
  // once, so no later step touches it off the main thread.
  void cancel() override { detach(); }

  // The File forgets its pending work and the work its File (main thread).
  void detach();
  FileObject* file() const { return m_file; }
  int32_t errorId() const { return m_errorId; }

  // The check of copies and moves: whether the destination is the source
  // or a folder that contains it, both brought to canonical form first.
  static bool destinationContainsSource(CoreFileManager& files, const player::PlumoFileString& source,
                                        const player::PlumoFileString& destination);

 protected:
  // On the worker: the kind's work; failures set errorId.
  virtual void runWork(CoreFileManager& files) = 0;
  // The file manager's last error, or the fallback when it left none.
  void failWith(CoreFileManager& files, int32_t fallback);
  // Detaches, then dispatches "ioError" with errorId or "complete".
  void reportOutcome();

  int32_t m_errorId = 0;
  player::PlumoFileString m_path;

 private:
  FileObject* m_file;  // counted; main thread only
  std::atomic<bool> m_attached{true};
};

// copyToAsync and moveToAsync.
class TransferBackgroundWork : public FileBackgroundWork {
 public:
  TransferBackgroundWork(FileObject& file, const player::PlumoFileString& path,
                         const player::PlumoFileString& destination, bool overwrite, bool move)
      : FileBackgroundWork(file, path), m_destination(destination), m_overwrite(overwrite), m_move(move) {}

 protected:
  void runWork(CoreFileManager& files) override;

 private:
  player::PlumoFileString m_destination;
  bool m_overwrite;
  bool m_move;
};

class CopyBackgroundWork final : public TransferBackgroundWork {
 public:
  CopyBackgroundWork(FileObject& file, const player::PlumoFileString& path,
                     const player::PlumoFileString& destination, bool overwrite)
      : TransferBackgroundWork(file, path, destination, overwrite, false) {}
};

class MoveBackgroundWork final : public TransferBackgroundWork {
 public:
  MoveBackgroundWork(FileObject& file, const player::PlumoFileString& path,
                     const player::PlumoFileString& destination, bool overwrite)
      : TransferBackgroundWork(file, path, destination, overwrite, true) {}
};

class FileDeleteBackgroundWork final : public FileBackgroundWork {
 public:
  using FileBackgroundWork::FileBackgroundWork;

 protected:
  void runWork(CoreFileManager& files) override;
};

class DirectoryDeleteBackgroundWork final : public FileBackgroundWork {
 public:
  DirectoryDeleteBackgroundWork(FileObject& file, const player::PlumoFileString& path, bool contents)
      : FileBackgroundWork(file, path), m_deleteDirectoryContents(contents) {}

 protected:
  void runWork(CoreFileManager& files) override;

 private:
  bool m_deleteDirectoryContents;
};

class MoveToTrashBackgroundWork final : public FileBackgroundWork {
 public:
  using FileBackgroundWork::FileBackgroundWork;

 protected:
  void runWork(CoreFileManager& files) override;
};

// The listing collects the entry names on the worker; its completion makes
// the child Files with the listed File's access flags and redline, as the
// synchronous listing does, and dispatches a FileListEvent.
class DirectoryListBackgroundWork final : public FileBackgroundWork {
 public:
  DirectoryListBackgroundWork(FileObject& file, const player::PlumoFileString& path, uint32_t childFlags,
                              uint32_t childRedline)
      : FileBackgroundWork(file, path), m_childFlags(childFlags), m_childRedline(childRedline) {}

  void complete(CorePlayer* player) override;
  const std::vector<std::string>& names() const { return m_names; }

 protected:
  void runWork(CoreFileManager& files) override;

 private:
  std::vector<std::string> m_names;  // UTF-8, in the listing's order
  uint32_t m_childFlags;
  uint32_t m_childRedline;
};

}  // namespace velmora
