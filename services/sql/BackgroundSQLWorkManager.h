// The worker of one asynchronous SQL connection: a BackgroundWorkManager
// (a FIFO of work on one thread, a completion message per item, the idle
// close after 10,000 ms) with a cancel monitor beside the work monitor. The
// cancel monitor holds the pending cancel message, whether a cancel is
// requested, and the database the connection's open recorded, which the
// manager closes when it is shut down and keeps across an idle close.
//
// A cancel is requested on the main thread and posted by the worker when
// its queue has run dry (its before-wait hook), so the "cancel" completion
// comes after the completions of all work queued before it; while it is
// requested, every item that asks `isCancelled` stops as cancelled. Two
// requests before the completion make one message.
//
// Invariants (lock order): the work monitor is taken before the cancel
// monitor, never the other way; the debug checks in the functions that
// take the work monitor prove that no caller holds the cancel monitor.
// Exactly one report per cancel: its message is posted once, delivered
// once or deleted unposted with the manager.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/threads/BackgroundWorkManager.h"
#include "platform/threads/Monitor.h"

namespace services::sql {

class BackgroundSQLWorkManager;
class DialectConnection;

// What a cancel does for its connection, given by the front end.
class SqlCancelRequest {
 public:
  virtual ~SqlCancelRequest() = default;
  // On the worker, under the cancel monitor, just before the message is
  // posted: ends the connection's statements and an open transaction.
  virtual void endConnectionWork() = 0;
  // On the main thread: the "cancel" report.
  virtual void complete() = 0;
};

// A unit of work that belongs to a SQL connection.
class BackgroundSQLWork : public platform::BackgroundWork {
 public:
  // The manager of the worker it is queued on; null when it runs inline.
  BackgroundSQLWorkManager* manager() const { return m_manager; }
  void setManager(BackgroundSQLWorkManager* manager) { m_manager = manager; }
  bool runsInline() const { return m_runsInline; }
  void setRunsInline() { m_runsInline = true; }
  // Whether the connection's cancel was requested since this work began to
  // ask; once true it stays true. Inline work is never cancelled here.
  bool isCancelled();

 private:
  BackgroundSQLWorkManager* m_manager = nullptr;
  bool m_runsInline = false;
  bool m_cancelledSeen = false;
};

class BackgroundSQLWorkManager : public platform::BackgroundWorkManager {
 public:
  class CancelMessage final : public platform::BackgroundWorkMessage {
   public:
    explicit CancelMessage(std::unique_ptr<SqlCancelRequest> request) : m_request(std::move(request)) {}
    void deliver(platform::BackgroundWorkManager& manager) override;
    SqlCancelRequest& request() { return *m_request; }

   private:
    std::unique_ptr<SqlCancelRequest> m_request;
  };

  struct CancelState {
    CancelMessage* pendingCancel = nullptr;  // owned until posted
    bool cancelRequested = false;
    DialectConnection* openDatabase = nullptr;  // closed by shutdown
  };

  BackgroundSQLWorkManager(CorePlayer* player, platform::BackgroundMessageSink& sink,
                           platform::FileManagerFactory& files, platform::WaitClock* clock = nullptr);
  ~BackgroundSQLWorkManager() override;

  // Main thread.
  void queueWork(BackgroundSQLWork* work);
  // A cancel for the connection; a second one while one is requested is
  // folded into it (its request is dropped).
  void requestCancel(std::unique_ptr<SqlCancelRequest> request);
  // Any thread.
  bool isCancelRequested();
  // The database the open recorded (null clears), on the worker.
  void setOpenDatabase(DialectConnection* database);
  DialectConnection* openDatabase();
  // Any thread: a message of the connection's work to the main thread,
  // delivered after the messages posted before it.
  void postMessage(platform::BackgroundWorkMessage* message) { m_sink.post(message); }

  // The base shutdown, then the worker's end, then the recorded database
  // closed: nothing of the worker can touch it any more.
  void shutdown() override;
  // The idle close keeps the recorded database open for the next manager.
  void close() override;

 protected:
  void beforeWait() override;

 private:
  void completeCancel(CancelMessage& message);

  platform::BackgroundMessageSink& m_sink;
  platform::Monitor<CancelState> m_cancel;
};

}  // namespace services::sql
