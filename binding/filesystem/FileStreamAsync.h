// FileStreamAsync: the stream of FileStream.openAsync. Its worker
// (FileStreamWorker) opens the file, reads ahead and writes the queued
// bytes on a thread of its own; the script's reads and writes on the main
// thread only touch the worker's memory and never wait for it. The
// worker's NotifyMessage brings the main thread to handleNotify, which
// turns the reports into the events "ioError", "progress",
// "outputProgress", "complete" and "close" on the owner, in that order.
//
// Invariants: while events can still reach its listeners the stream holds
// a counted reference to its owner in a root of the owner's collector
// (updateOwnerRetention, main thread only), so an abandoned FileStream
// object is collected only once nothing is left to tell it; the worker
// never touches the owner or any other script object; the stream is
// deleted only by the message queue's reap, once it is closed and its
// worker has ended, and messages to a closed stream are dropped.
#pragma once

#include <cstdint>
#include <optional>

#include "gc/roots/GCRoot.h"
#include "binding/filesystem/FileStream.h"
#include "binding/filesystem/FileStreamWorker.h"

namespace velmora {

class FileStreamAsync final : public FileStream, private FileStreamWorker::Client {
 public:
  // The worker's one pending notification; dropped once the stream closes.
  struct NotifyMessage : player::NetworkASyncMessage<NotifyMessage, FileStreamAsync> {};

  FileStreamAsync(FileStreamHost& host, FileStreamObject* owner, uint32_t openFlags,
                  const player::PlumoFileString& path);
  ~FileStreamAsync() override;

  // Starts the worker (file errors arrive as an "ioError" event).
  void start();

  uint32_t bytesAvailable() override { return m_worker.bytesAvailable(); }
  // EOFError #2030 at once when fewer bytes are buffered.
  void read(void* buffer, uint32_t count) override;
  void write(const void* buffer, uint32_t count) override;
  // IllegalOperationError #2037 in APPEND mode.
  void setPosition(uint64_t position) override;
  uint64_t getPosition() override { return m_worker.position(); }
  void truncate() override;
  void listenersChanged() override { updateOwnerRetention(); }
  // Asks for the close: the queued writes are still done, "close" follows.
  void closeFile() override;
  void setReadAhead(uint64_t bytes) override { m_worker.setReadAhead(bytes); }
  // Teardown: closed and aborted, so nothing more is reported.
  void shutdownWorker() override;
  // Teardown's repeated call while the worker runs: with less than two
  // seconds left the queued writes are abandoned.
  void waitForWorker(int32_t remainingMilliseconds, int32_t totalMilliseconds) override;
  // The worker's next hand-over (a player on a virtual clock, each tick).
  void awaitHandOver() override { m_worker.awaitHandOver(); }

  void handleMessage(NotifyMessage&) { handleNotify(); }
  void handleNotify();

 private:
  static constexpr int32_t kAbandonWritesMilliseconds = 2000;

  void postNotifyMessage() override { post(new NotifyMessage); }
  bool reportsDropped() const override { return closed(); }
  void workerEnded() override { markWorkerFinished(); }
  void ownerDetaching() override;
  // Holds or releases the counted owner reference as the stream's state asks.
  void updateOwnerRetention();
  void holdOwner(FileStreamObject* owner);
  void releaseOwner();
  void dispatchEvents(FileStreamObject* owner, const FileStreamWorker::Reports& reports);

  player::PlumoFileString m_path;  // the main thread's copy, for the ioError text
  FileStreamWorker m_worker;
  std::optional<gc::GCRoot> m_ownerRoot;
  FileStreamObject* m_ownerReference = nullptr;  // counted; what the root covers
};

}  // namespace velmora
