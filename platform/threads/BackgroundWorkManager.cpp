// The background worker: its loop, shutdown, idle close and the two
// messages it posts.
//
// Invariant: the worker waits only while the queue is empty and stop is
// clear; the idle time-out is posted only when nothing is undelivered, so a
// completion on its way to the main thread keeps the manager alive.
#include "platform/threads/BackgroundWorkManager.h"

namespace platform {
namespace {

// The services of one worker: one file manager, made on first use, for
// every item the worker runs.
class BackgroundServicesImpl final : public BackgroundServices {
 public:
  explicit BackgroundServicesImpl(FileManagerFactory& files) : m_files(files) {}
  ~BackgroundServicesImpl() override {
    if (m_fileManager) m_files.destroyFileManager(m_fileManager);
  }
  CoreFileManager* fileManager() override {
    if (!m_fileManager) m_fileManager = m_files.createFileManager();
    return m_fileManager;
  }

 private:
  FileManagerFactory& m_files;
  CoreFileManager* m_fileManager = nullptr;
};

void deleteChain(BackgroundWork* work) {
  while (work) {
    BackgroundWork* next = work->next;
    delete work;
    work = next;
  }
}

}  // namespace

BackgroundWorkManager::State::~State() { deleteChain(first); }

BackgroundWorkManager::BackgroundWorkManager(CorePlayer* player, BackgroundMessageSink& sink,
                                             FileManagerFactory& files, WaitClock* clock)
    : m_monitor(clock), m_player(player), m_sink(sink), m_files(files) {
  initPlatformThread(&m_thread, 0);
}

BackgroundWorkManager::~BackgroundWorkManager() {
  stopWorker();
  destroyPlatformThread(&m_thread);
}

void BackgroundWorkManager::stopWorker() {
  // The worker waits on the monitor, not on the thread's stop flag: end its
  // loop before the thread record joins it.
  {
    CriticalSectionScope scope(m_monitor);
    m_monitor.stop = true;
    m_monitor.notifyAll();
  }
  waitForWorkerEnd();
}

void BackgroundWorkManager::startWorker() {
  m_workerEnded.store(false);
  if (startPlatformThread(&m_thread, workerMain, this, 0) != 0) m_workerEnded.store(true);
}

void BackgroundWorkManager::enqueueWork(BackgroundWork* work) {
  CriticalSectionScope scope(m_monitor);
  work->next = nullptr;
  const bool wasEmpty = m_monitor.first == nullptr;
  if (wasEmpty) m_monitor.first = work;
  else m_monitor.last->next = work;
  m_monitor.last = work;
  if (wasEmpty) m_monitor.notifyAll();
}

void BackgroundWorkManager::wakeWorker() {
  CriticalSectionScope scope(m_monitor);
  m_monitor.notifyAll();
}

bool BackgroundWorkManager::isQueueEmpty() {
  CriticalSectionScope scope(m_monitor);
  return m_monitor.first == nullptr;
}

void BackgroundWorkManager::awaitHandOver() {
  CriticalSectionScope scope(m_monitor);
  while (!m_workerEnded.load() && !m_monitor.stop &&
         (m_monitor.first || m_monitor.current || m_monitor.posting))
    m_monitor.wait();
}

void BackgroundWorkManager::waitForWorkerEnd() {
  while (isPlatformThreadRunning(&m_thread)) stopPlatformThread(&m_thread, 500000);
}

void BackgroundWorkManager::shutdown() {
  m_sink.detachManager(*this);
  CriticalSectionScope scope(m_monitor);
  if (m_monitor.current) m_monitor.current->cancel();
  BackgroundWork* queued = m_monitor.first;
  m_monitor.first = m_monitor.last = nullptr;
  while (queued) {
    BackgroundWork* next = queued->next;
    queued->cancel();
    delete queued;
    queued = next;
  }
  m_monitor.stop = true;
  m_monitor.notifyAll();
}

void BackgroundWorkManager::close() {
  m_closing.store(true);
  shutdown();
}

void BackgroundWorkManager::workerMain(void* manager) {
  static_cast<BackgroundWorkManager*>(manager)->workerLoop();
}

BackgroundWork* BackgroundWorkManager::takeNextWork() {
  State& state = m_monitor;
  while (!state.first) {
    if (state.stop) return nullptr;
    beforeWait();
    bool timedOut = false;
    if (m_idleTimeout < 0) m_monitor.wait();
    else timedOut = m_monitor.waitMilliseconds(static_cast<uint32_t>(m_idleTimeout));
    if (!timedOut) {
      state.timedOut = false;
      continue;
    }
    state.timedOut = true;
    if (state.first) break;
    if (state.stop || m_undelivered != 0) continue;
    m_sink.post(new TimeoutMessage);
  }
  BackgroundWork* work = state.first;
  state.first = work->next;
  work->next = nullptr;
  return work;
}

void BackgroundWorkManager::workerLoop() {
  // The end of the worker, after the loop returns or the out-of-memory
  // abort unwinds it; locals go in reverse order: workerExited, then the
  // services with their file manager, then the worker-ended flag, after
  // which the main thread may reap the manager.
  struct EndedFlag {
    BackgroundWorkManager& manager;
    ~EndedFlag() {
      CriticalSectionScope scope(manager.m_monitor);
      manager.m_workerEnded.store(true);
      manager.m_monitor.notifyAll();  // for a main thread awaiting a hand-over
    }
  } ended{*this};
  BackgroundServicesImpl services(m_files);
  struct ExitNotice {
    BackgroundWorkManager& manager;
    ~ExitNotice() { manager.workerExited(); }
  } exitNotice{*this};
  for (;;) {
    BackgroundWork* work = nullptr;
    {
      CriticalSectionScope scope(m_monitor);
      work = takeNextWork();
      if (!work) return;
      m_monitor.current = work;
    }
    work->run(services);
    {
      CriticalSectionScope scope(m_monitor);
      m_monitor.current = nullptr;
      m_monitor.posting = true;
      ++m_undelivered;
    }
    m_sink.post(new CompletionMessage(work));
    {
      // Posted: a main thread awaiting the hand-over may go on.
      CriticalSectionScope scope(m_monitor);
      m_monitor.posting = false;
      m_monitor.notifyAll();
    }
  }
}

void BackgroundWorkManager::handleCompletion(BackgroundWork* work) {
  {
    CriticalSectionScope scope(m_monitor);
    --m_undelivered;
  }
  work->complete(m_player);
}

void BackgroundWorkManager::handleTimeout() {
  bool idle = false;
  {
    CriticalSectionScope scope(m_monitor);
    idle = m_monitor.timedOut && m_monitor.first == nullptr;
  }
  if (idle) close();
}

void BackgroundWorkManager::CompletionMessage::deliver(BackgroundWorkManager& manager) {
  manager.handleCompletion(m_work);
}

void BackgroundWorkManager::TimeoutMessage::deliver(BackgroundWorkManager& manager) {
  manager.handleTimeout();
}

}  // namespace platform
