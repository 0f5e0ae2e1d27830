// The asynchronous message queue: worker threads post messages to targets
// (NetworkASync) and the main thread delivers them, in arrival order, under a
// time budget. The manager is the registry of targets and owns the end of
// their lives: a target is closed, and deleted by a reap once its worker has
// finished.
//
// Invariants: the queue (first, last, processingQueue, the held-back list)
// and the last target id change only under the manager's lock, and no
// delivery or wake-up runs under it; processingQueue is set exactly while a
// drain delivers or a flush empties the queue, and is cleared on every way
// out of either, which moves what was held back behind the queue; the registry
// changes only on the main thread; every queued message is deleted exactly
// once (delivered, dropped, flushed or with the manager).
#pragma once

#include <cstdint>
#include <thread>

#include "platform/threads/BackgroundWorkManager.h"
#include "platform/threads/Monitor.h"
#include "platform/threads/PlatformCriticalSection.h"
#include "player/runtime/ListedPlayer.h"

namespace net {
class PlatformSocket;
}  // namespace net

namespace player {

class NetSocket;
class NetworkASync;
class ScriptPlayer;
class URLStream;

// The platform's side of the queue.
class ASyncHost {
 public:
  virtual ~ASyncHost() = default;
  // Called on the posting thread when the queue stops being empty; it must
  // only make the main thread drain later, never drain itself.
  virtual void wakeMainThreadForMessages(NetworkASync* target) = 0;
  virtual bool isMemoryAborted(ListedPlayer*) { return false; }
  virtual void destroyAfterMemoryAbort(ListedPlayer*) {}
  virtual int32_t timerMilliseconds();
};

// The wake-up of a headless main loop: an eventfd that the loop polls.
class EventFdWakeUp : public ASyncHost {
 public:
  EventFdWakeUp();
  ~EventFdWakeUp() override;
  EventFdWakeUp(const EventFdWakeUp&) = delete;
  EventFdWakeUp& operator=(const EventFdWakeUp&) = delete;

  void wakeMainThreadForMessages(NetworkASync* target) override;
  int fd() const { return m_fd; }
  // The wake-ups since the last call (0 when none is pending); waits up to
  // timeoutMilliseconds (-1: without limit) for one.
  uint64_t takeWakeUps(int timeoutMilliseconds);

 private:
  int m_fd;
};

class ASyncManager;

// The main loop's service of an EventFdWakeUp: once a wake-up is pending, a
// platform drain with the long budget, which does nothing while a tick
// suspends the queue (the frame check's drain takes the messages then).
class ServiceASyncOnMainThread {
 public:
  static constexpr int32_t kBudgetMilliseconds = 3600000;

  ServiceASyncOnMainThread(ASyncManager& manager, EventFdWakeUp& wakeUp)
      : m_manager(manager), m_wakeUp(wakeUp) {}
  // Waits up to timeoutMilliseconds (-1: without limit) for a wake-up and
  // drains after one; whether one came.
  bool doService(int timeoutMilliseconds);

 private:
  ASyncManager& m_manager;
  EventFdWakeUp& m_wakeUp;
};

class NetworkASyncMessageImpl {
 public:
  virtual ~NetworkASyncMessageImpl() = default;
  virtual void deliver(NetworkASync* target) = 0;

  NetworkASyncMessageImpl* m_next = nullptr;
  int32_t m_targetId = 0;
};

// A message of class Msg for targets of class Target, which handle it with
// handleMessage(Msg&).
template <class Msg, class Target>
class NetworkASyncMessage : public NetworkASyncMessageImpl {
 public:
  void deliver(NetworkASync* target) override {
    static_cast<Target*>(target)->handleMessage(static_cast<Msg&>(*this));
  }
};

// What a drain does with the messages other threads post while it runs.
enum class PostsDuringDrain {
  Delivered,  // the drain takes them as they arrive
  // They wait for the next drain, so a worker woken by a delivery reports
  // at the same later drain however fast it runs: a virtual clock's order.
  HeldBack,
};

struct MessageQueue {
  NetworkASyncMessageImpl* first = nullptr;
  NetworkASyncMessageImpl* last = nullptr;  // valid only while first is not null
  bool processingQueue = false;
  // Set while a drain that holds back other threads' posts runs on drainer.
  bool holdingBack = false;
  std::thread::id drainer;
  NetworkASyncMessageImpl* heldFirst = nullptr;
  NetworkASyncMessageImpl* heldLast = nullptr;  // valid only while heldFirst is not null
};

class ASyncManager {
 public:
  // The longest that removePlayer waits for workers.
  static constexpr int32_t kWorkerWaitMilliseconds = 60000;

  explicit ASyncManager(ASyncHost& host) : m_host(host) {}
  ~ASyncManager();  // deletes the queued messages, not the targets
  ASyncManager(const ASyncManager&) = delete;
  ASyncManager& operator=(const ASyncManager&) = delete;

  int32_t nextTargetId();
  void addTarget(NetworkASync* target);
  NetworkASync* findTarget(int32_t id);
  NetworkASync* findClosedTarget(int32_t id);
  // From any thread, through NetworkASync::post.
  void post(NetworkASync* target, NetworkASyncMessageImpl* message);
  void processMessages(int32_t budgetMilliseconds, PostsDuringDrain posts = PostsDuringDrain::Delivered);
  void processMessagesUnlessSuspended(int32_t budgetMilliseconds);
  void suspend() { ++m_suspendCount; }
  void resume() { --m_suspendCount; }
  int32_t suspendCount() const { return m_suspendCount; }
  void reapClosedTargets(ListedPlayer* player);
  // Closes the URL streams that work for the movie and, with includeSockets,
  // the targets (sockets among them) whose movie it is. Calls no target
  // under the lock.
  void closeTargetsOfMovie(ScriptPlayer* movie, bool includeSockets);
  // Closes the player's URL streams that do not ask to stay open.
  void closePlayerStreams(ListedPlayer* player);
  void removePlayer(ListedPlayer* player);
  void closeAllTargets();

  bool isQueueEmpty();
  // Waits for each open target's awaitHandOver in turn (main thread): a
  // player on a virtual clock calls it before each tick's messages.
  void awaitHandOvers();
  ASyncHost& host() { return m_host; }
  // The registry in list order, for the main thread's walks (the socket
  // poll); what a walk calls must not reap.
  NetworkASync* firstTarget() const { return m_targets; }

 private:
  friend class NetworkASync;
  class ProcessingScope;
  bool deliverOne(NetworkASyncMessageImpl* message);
  void flushQueue();
  // Takes out the queued messages whose target is closed or gone.
  void dropMessagesToClosedTargets();
  // Waits until a worker of the player's former targets reports its end or
  // remaining milliseconds pass; false when none was running.
  bool waitForWorkerEnd(ListedPlayer* player, int32_t remaining);
  void workerFinished(NetworkASync* target);
  // Closes target unless it is closed already.
  static void closeTarget(NetworkASync* target);
  // The removal's close: a URL stream ends its work, then the target closes.
  static void closeTargetAndStream(NetworkASync* target);

  ASyncHost& m_host;
  NetworkASync* m_targets = nullptr;
  platform::CriticalSection m_lock;
  struct WorkerState {};
  platform::Monitor<WorkerState> m_workers;  // where workers report their end
  MessageQueue m_queue;
  int32_t m_suspendCount = 0;  // main thread only
  int32_t m_lastTargetId = 0;
};

// A message target. The manager deletes it (reapClosedTargets) once it is
// closed and its worker has finished; nothing else may.
class NetworkASync {
 public:
  NetworkASync(ASyncManager& manager, ListedPlayer* player);
  virtual ~NetworkASync() = default;
  NetworkASync(const NetworkASync&) = delete;
  NetworkASync& operator=(const NetworkASync&) = delete;

  bool isReapable() const { return m_workerFinished && m_closed; }
  virtual void onClosed() {}
  virtual void shutdownWorker() {}
  virtual void waitForWorker(int32_t /*remainingMilliseconds*/, int32_t /*totalMilliseconds*/) {}
  // Blocks while the target's worker is busy with work it will report:
  // returns once the worker hands something over or waits with nothing to
  // do. At once for a target whose reports come at no such step.
  virtual void awaitHandOver() {}
  // The target as a URL stream or a socket when it is one.
  virtual URLStream* asURLStream() { return nullptr; }
  virtual NetSocket* asNetSocket() { return nullptr; }

  // From any thread; the message is owned by the queue from here on.
  void post(NetworkASyncMessageImpl* message);
  // Closes the target: later posts are dropped, and so are queued messages.
  // A stream's close ends its work first.
  virtual void close();

  int32_t targetId() const { return m_targetId; }
  bool closed() const { return m_closed; }
  NetworkASync* nextTarget() const { return m_nextTarget; }
  ListedPlayer* player() const { return m_player; }
  ASyncManager& manager() const { return m_manager; }
  // The movie the target works for (null: none). It is kept with its top
  // bit inverted, so a conservative scan never takes it for a reference.
  ScriptPlayer* movie() const { return reinterpret_cast<ScriptPlayer*>(m_movie ^ kHiddenBit); }
  void setMovie(ScriptPlayer* movie) { m_movie = reinterpret_cast<uintptr_t>(movie) ^ kHiddenBit; }

  // A subclass calls markWorkerStarted just before it starts a worker, and
  // the worker calls markWorkerFinished as the last thing it does.
  void markWorkerStarted() { m_workerFinished = false; }
  void markWorkerFinished();
  bool workerFinished() const { return m_workerFinished; }

 private:
  friend class ASyncManager;
  static constexpr uintptr_t kHiddenBit = uintptr_t{1} << (sizeof(uintptr_t) * 8 - 1);
  ASyncManager& m_manager;
  std::atomic<bool> m_workerFinished{true};
  std::atomic<bool> m_closed{false};
  int32_t m_targetId;
  NetworkASync* m_nextTarget = nullptr;
  ListedPlayer* m_player;
  ListedPlayer* m_formerPlayer = nullptr;  // the player a removal took it from
  uintptr_t m_movie = kHiddenBit;
};

// What the queue asks of a URL stream; the stream classes derive from it
// and override close to end their work before the target closes.
class URLStream : public NetworkASync {
 public:
  using NetworkASync::NetworkASync;
  URLStream* asURLStream() override { return this; }
  // The movie the stream loads for.
  virtual ScriptPlayer* streamMovie() const = 0;
  // True when the player's reset leaves the stream open.
  virtual bool keepOpen() const = 0;

  // What the player asks of a stream while it loads (defaults: a stream
  // with nothing to tell). startLoad begins the transfer of a stream that
  // waited in the player's start queue.
  virtual void startLoad() {}
  virtual uint32_t requestFlags() const { return 0; }
  // Makes the movie object that receives the bytes when there is none yet.
  virtual void ensureTargetMovie() {}
  // The classic object (an atom word, 0 none) that the request's data goes to.
  virtual uintptr_t targetObject() const { return 0; }
  // The movie that asked for the load (the request's requester link).
  virtual ScriptPlayer* requester() const { return nullptr; }
  // The response's header block (null: none), and the word of the stream's
  // sound sub-record (false: the stream has none).
  virtual const char* responseHeaders() const { return nullptr; }
  virtual bool soundRecordWord(uintptr_t* /*word*/) const { return false; }
  // The end of the transfer: finishing, then done with the request released.
  virtual void beginFinishing() {}
  virtual void markDone() {}
  virtual void releaseRequest() {}
};

// What the queue asks of a socket: state 0 closes it (the target closes
// with it), nothing happens when it is in that state already.
class NetSocket : public NetworkASync {
 public:
  using NetworkASync::NetworkASync;
  NetSocket* asNetSocket() override { return this; }
  virtual void setConnectionState(int32_t state, int32_t flag) = 0;
  // The socket as the platform's TCP socket when it is one.
  virtual net::PlatformSocket* asPlatformSocket() { return nullptr; }
};

// A target that carries a background worker's messages: it is the sink of
// the BackgroundWorkManager attached to it, and delivers each message back
// to that manager on the main thread.
class BackgroundWorkTarget : public NetworkASync, public platform::BackgroundMessageSink {
 public:
  class Message : public NetworkASyncMessage<Message, BackgroundWorkTarget> {
   public:
    explicit Message(platform::BackgroundWorkMessage* message) : m_message(message) {}
    ~Message() override { delete m_message; }
    platform::BackgroundWorkMessage* m_message;
  };

  using NetworkASync::NetworkASync;
  void attachManager(platform::BackgroundWorkManager* manager) { m_workManager = manager; }
  platform::BackgroundWorkManager* workManager() const { return m_workManager; }

  void post(platform::BackgroundWorkMessage* message) override { NetworkASync::post(new Message(message)); }
  void detachManager(platform::BackgroundWorkManager& manager) override;
  void handleMessage(Message& message);
  void shutdownWorker() override;
  // Every queued item run (a player on a virtual clock, each tick).
  void awaitHandOver() override {
    if (m_workManager) m_workManager->awaitHandOver();
  }

 private:
  platform::BackgroundWorkManager* m_workManager = nullptr;
};

}  // namespace player
