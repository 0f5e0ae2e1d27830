// One worker thread that runs BackgroundWork items in order and brings each
// finished item back to the main thread as a message.
//
// The manager knows neither the player nor the message queue: it posts its
// messages through a BackgroundMessageSink (the message target that owns the
// manager implements it, and delivers each message back to the manager on
// the main thread, in posting order), it passes the player it was made for
// on to the items untouched, and it gets the worker's file manager from a
// FileManagerFactory. A manager idle for its timeout with nothing left to
// deliver posts a TimeoutMessage whose delivery closes it.
//
// Invariants: the queue, the current item, the stop and timed-out flags and
// the undelivered count are touched only inside the monitor; an item's run
// executes outside it, so enqueueing never waits for an item; every item
// that ran is completed (and then deleted) by exactly one CompletionMessage.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/threads/Monitor.h"
#include "platform/threads/PlatformThread.h"

// The player core's types; this layer only passes pointers to them on.
class CorePlayer;
class CoreFileManager;

namespace platform {

class BackgroundServices {
 public:
  virtual ~BackgroundServices() = default;
  // The worker's file manager, shared by all items of one manager.
  virtual CoreFileManager* fileManager() = 0;
};

class BackgroundWork {
 public:
  virtual ~BackgroundWork() = default;
  // On the worker, outside the monitor.
  virtual void run(BackgroundServices& services) = 0;
  // On the main thread, when the completion is delivered.
  virtual void complete(CorePlayer* player) = 0;
  // On the main thread, from shutdown; a running item should end early.
  virtual void cancel() = 0;

  BackgroundWork* next = nullptr;  // the queue link
};

// Makes the worker's file manager on first use and takes it back when the
// worker ends.
class FileManagerFactory {
 public:
  virtual ~FileManagerFactory() = default;
  virtual CoreFileManager* createFileManager() = 0;
  virtual void destroyFileManager(CoreFileManager* manager) = 0;
};

class BackgroundWorkManager;

class BackgroundWorkMessage {
 public:
  virtual ~BackgroundWorkMessage() = default;
  // On the main thread.
  virtual void deliver(BackgroundWorkManager& manager) = 0;
};

class BackgroundMessageSink {
 public:
  virtual ~BackgroundMessageSink() = default;
  // From any thread; the sink owns the message. It later calls deliver on
  // the main thread, unless the target is gone, and deletes the message.
  virtual void post(BackgroundWorkMessage* message) = 0;
  // From shutdown, on the main thread: a shared manager is forgotten, so
  // that the next request makes a fresh one.
  virtual void detachManager(BackgroundWorkManager& manager) = 0;
};

class BackgroundWorkManager {
 public:
  struct State {
    ~State();  // deletes the items still queued, oldest first, unrun
    BackgroundWork* first = nullptr;
    BackgroundWork* last = nullptr;
    BackgroundWork* current = nullptr;
    bool posting = false;  // a finished item's completion is being posted
    bool stop = false;
    bool timedOut = false;
  };

  class CompletionMessage final : public BackgroundWorkMessage {
   public:
    explicit CompletionMessage(BackgroundWork* work) : m_work(work) {}
    ~CompletionMessage() override { delete m_work; }
    void deliver(BackgroundWorkManager& manager) override;

   private:
    BackgroundWork* m_work;
  };

  class TimeoutMessage final : public BackgroundWorkMessage {
   public:
    void deliver(BackgroundWorkManager& manager) override;
  };

  static constexpr int32_t kIdleTimeoutMilliseconds = 10000;

  // A null clock is the monotonic one; tests pass one of their own.
  BackgroundWorkManager(CorePlayer* player, BackgroundMessageSink& sink, FileManagerFactory& files,
                        WaitClock* clock = nullptr);
  virtual ~BackgroundWorkManager();
  BackgroundWorkManager(const BackgroundWorkManager&) = delete;
  BackgroundWorkManager& operator=(const BackgroundWorkManager&) = delete;

  // Main thread.
  void startWorker();
  void enqueueWork(BackgroundWork* work);
  void wakeWorker();
  bool isQueueEmpty();
  // Blocks while the worker runs or has items queued: returns once every
  // item has run (its completion posted), the worker is stopping, or it has
  // ended; at once while no worker runs. A player on a virtual clock calls
  // it before each tick's messages, so the items complete after the same
  // ticks however fast the machine is.
  void awaitHandOver();
  void waitForWorkerEnd();
  virtual void shutdown();
  virtual void close();
  // Both the worker has ended and the manager is closing.
  bool isFinished() const { return m_workerEnded.load() && m_closing.load(); }

 protected:
  // On the worker, holding the monitor, before each wait.
  virtual void beforeWait() {}
  // On the worker, after its loop ended.
  virtual void workerExited() {}
  // Ends the worker's loop and waits until the worker has ended. A class
  // that overrides the worker's hooks calls it from its own destructor, so
  // the worker never calls a hook of an object half destroyed.
  void stopWorker();

  Monitor<State> m_monitor;

 private:
  static void workerMain(void* manager);
  void workerLoop();
  // Inside the monitor: the next item, or null when the worker is to end.
  BackgroundWork* takeNextWork();
  void handleCompletion(BackgroundWork* work);
  void handleTimeout();

  CorePlayer* m_player;
  BackgroundMessageSink& m_sink;
  FileManagerFactory& m_files;
  int32_t m_idleTimeout = kIdleTimeoutMilliseconds;  // -1 would wait without limit
  uint32_t m_undelivered = 0;                        // inside the monitor
  std::atomic<bool> m_workerEnded{true};
  std::atomic<bool> m_closing{false};
  PlatformThread m_thread;
};

}  // namespace platform
