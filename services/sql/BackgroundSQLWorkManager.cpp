// The per-connection SQL worker: cancel requests, the before-wait hook that
// posts them, shutdown and idle close; see BackgroundSQLWorkManager.h.
#include "services/sql/BackgroundSQLWorkManager.h"

#include "base/Check.h"
#include "services/sql/DialectConnection.h"

namespace services::sql {

using platform::CriticalSectionScope;

// Latches the first true answer, so an item that has seen the cancel keeps stopping even after
// completeCancel clears the shared flag. An item that first asks after that clearing gets false
// and runs normally.
bool BackgroundSQLWork::isCancelled() {
  if (m_cancelledSeen) return true;
  m_cancelledSeen = m_manager != nullptr && m_manager->isCancelRequested();
  return m_cancelledSeen;
}

BackgroundSQLWorkManager::BackgroundSQLWorkManager(CorePlayer* player, platform::BackgroundMessageSink& sink,
                                                   platform::FileManagerFactory& files,
                                                   platform::WaitClock* clock)
    : BackgroundWorkManager(player, sink, files, clock), m_sink(sink) {}

BackgroundSQLWorkManager::~BackgroundSQLWorkManager() {
  // The worker ends first, so beforeWait can no longer post the message that is deleted below.
  stopWorker();
  CriticalSectionScope scope(m_cancel);
  delete m_cancel.pendingCancel;
  m_cancel.pendingCancel = nullptr;
}

void BackgroundSQLWorkManager::queueWork(BackgroundSQLWork* work) {
  PLUMO_DCHECK(!m_cancel.heldByCurrentThread());  // work monitor first
  work->setManager(this);
  enqueueWork(work);
}

void BackgroundSQLWorkManager::requestCancel(std::unique_ptr<SqlCancelRequest> request) {
  {
    CriticalSectionScope scope(m_cancel);
    // Both fields count: once beforeWait has posted request A, pendingCancel is null but
    // cancelRequested stays true until delivery, so a request B arriving in between is still
    // dropped.
    if (!m_cancel.cancelRequested && !m_cancel.pendingCancel)
      m_cancel.pendingCancel = new CancelMessage(std::move(request));
    m_cancel.cancelRequested = true;
  }
  // Released before the work monitor is taken: the queue decides whether
  // the hook must run now.
  PLUMO_DCHECK(!m_cancel.heldByCurrentThread());
  // With work still queued the worker reaches beforeWait by itself once it runs dry; with an empty
  // queue it may already be waiting and must be woken to post the message.
  if (isQueueEmpty()) wakeWorker();
}

bool BackgroundSQLWorkManager::isCancelRequested() {
  CriticalSectionScope scope(m_cancel);
  return m_cancel.cancelRequested;
}

void BackgroundSQLWorkManager::setOpenDatabase(DialectConnection* database) {
  CriticalSectionScope scope(m_cancel);
  m_cancel.openDatabase = database;
}

DialectConnection* BackgroundSQLWorkManager::openDatabase() {
  CriticalSectionScope scope(m_cancel);
  return m_cancel.openDatabase;
}

void BackgroundSQLWorkManager::beforeWait() {
  PLUMO_DCHECK(m_monitor.heldByCurrentThread());
  CriticalSectionScope scope(m_cancel);
  CancelMessage* message = m_cancel.pendingCancel;
  if (!message) return;
  // Ownership passes to the sink with the post, so the pointer is cleared to keep the destructor
  // from deleting the message too.
  m_cancel.pendingCancel = nullptr;
  message->request().endConnectionWork();
  m_sink.post(message);
}

void BackgroundSQLWorkManager::completeCancel(CancelMessage& message) {
  {
    CriticalSectionScope scope(m_cancel);
    // Cleared before the report, and the monitor released, so complete() may itself request a new
    // cancel without it being folded into this one.
    m_cancel.cancelRequested = false;
  }
  message.request().complete();
}

void BackgroundSQLWorkManager::CancelMessage::deliver(platform::BackgroundWorkManager& manager) {
  static_cast<BackgroundSQLWorkManager&>(manager).completeCancel(*this);
}

void BackgroundSQLWorkManager::shutdown() {
  BackgroundWorkManager::shutdown();
  waitForWorkerEnd();
  DialectConnection* database = nullptr;
  {
    CriticalSectionScope scope(m_cancel);
    database = m_cancel.openDatabase;
    m_cancel.openDatabase = nullptr;
  }
  // Deleted outside the cancel monitor, after the pointer was detached under it, so openDatabase()
  // never returns a connection being destroyed.
  delete database;
}

void BackgroundSQLWorkManager::close() {
  DialectConnection* kept = nullptr;
  {
    CriticalSectionScope scope(m_cancel);
    kept = m_cancel.openDatabase;
    // While the base close runs the field is null, so a shutdown() reached from there would delete
    // nothing; the pointer is put back afterwards.
    m_cancel.openDatabase = nullptr;
  }
  BackgroundWorkManager::close();
  setOpenDatabase(kept);
}

}  // namespace services::sql
