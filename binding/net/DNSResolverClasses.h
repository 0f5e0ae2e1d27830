// The native side of plumo.net.dns.DNSResolver: the class object's queue
// of pending lookups (ResolveRequest), the thread object that serves them
// one at a time through a name-resolution backend on a worker thread, and
// the backends' factory. This platform has no backend
// (createPlatformNameResolver answers null), so without one every lookup
// posts an UnsupportedMessage, and its delivery on the main thread fails
// every queued lookup with an "error" ErrorEvent #2014. With a backend (a
// test's factory) the worker resolves one query name at a time and the
// answers come back in lookup order as "lookup" or "error" #3223 events;
// an idle worker reports a time-out every 4 s of its clock, and the first
// one ends it (the next lookup starts another).
//
// Invariants: the queue's first and last are both null or both set; its
// requests link from first to last through their next fields, the last's
// next is null; every link is a counted store. The queue, the current
// request and every script object change only on the main thread inside a
// core entry; the worker sees only the monitor's copy of the query name
// and type. No message is posted with the monitor held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GCObject.h"
#include "gc/roots/GCRoot.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "platform/threads/Monitor.h"
#include "platform/threads/PlatformThread.h"
#include "player/runtime/ASyncManager.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/strings/String.h"

namespace velmora {

class DNSResolverClass;

// A name-resolution backend (none on this platform). Destroying it
// releases it.
class PlatformNameResolver {
 public:
  virtual ~PlatformNameResolver() = default;
  // First and last on the worker thread.
  virtual void threadStarting() {}
  virtual void threadEnding() {}
  // On the worker: resolves the name; false with the platform's error
  // number in code.
  virtual bool lookup(const std::string& name, int32_t recordType, int32_t& code) = 0;
  // On the main thread after a successful lookup of an A, AAAA, MX, PTR or
  // SRV record: the event's resourceRecords (null: none).
  virtual ScriptObject* makeRecords(Toplevel* toplevel, int32_t recordType) = 0;
};

// Null: the platform has no name-resolution service.
std::unique_ptr<PlatformNameResolver> createPlatformNameResolver();

// Where a resolver class object takes its backends from, and the clock of
// its worker's idle waits (null: the monotonic clock).
class NameResolverFactory {
 public:
  virtual ~NameResolverFactory() = default;
  virtual std::unique_ptr<PlatformNameResolver> create() { return createPlatformNameResolver(); }
  virtual platform::WaitClock* workerClock() { return nullptr; }
};

class DNSResolverObject final : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;

  // Queues the lookup on the class object and posts its message; the
  // answer (here always the failure) comes as an event on a later service
  // of the message queue, never during the call.
  void doLookup(String* host, String* queryName, int32_t recordType);
};

// One pending lookup.
class ResolveRequest final : public gc::RCObject {
 public:
  ResolveRequest(DNSResolverObject* target, String* host, String* queryName, int32_t recordType);
  ~ResolveRequest() override;

  ResolveRequest* next() const { return m_next; }
  void setNext(ResolveRequest* next) { gc::writeBarrierRC(&m_next, next); }
  DNSResolverObject* target() const { return m_target; }
  String* host() const { return m_host; }
  String* queryName() const { return m_queryName; }
  int32_t recordType() const { return m_recordType; }

 private:
  ResolveRequest* m_next = nullptr;       // counted
  DNSResolverObject* m_target = nullptr;  // counted
  String* m_host = nullptr;               // counted
  String* m_queryName = nullptr;          // counted
  int32_t m_recordType = 0;
};

// The worker's side of the resolver: a message target rooted over its own
// memory, so the class object it serves and its current request stay
// alive with it. Without a backend its worker never starts.
class DNSResolverThread final : public gc::GCRoot, public player::NetworkASync {
 public:
  // The idle slice after which the worker reports a time-out.
  static constexpr uint32_t kIdleSliceMilliseconds = 4000;

  class UnsupportedMessage : public player::NetworkASyncMessage<UnsupportedMessage, DNSResolverThread> {};
  class CompleteMessage : public player::NetworkASyncMessage<CompleteMessage, DNSResolverThread> {
   public:
    CompleteMessage(bool succeeded, int32_t errorCode) : success(succeeded), code(errorCode) {}
    bool success;
    int32_t code;  // the platform's error number on failure
  };
  class TimeoutMessage : public player::NetworkASyncMessage<TimeoutMessage, DNSResolverThread> {};

  DNSResolverThread(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                    DNSResolverClass* resolverClass, std::unique_ptr<PlatformNameResolver> backend,
                    platform::WaitClock* clock);
  ~DNSResolverThread() override;

  bool hasBackend() const { return m_backend != nullptr; }
  // Starts the worker over the backend; false when it does not run.
  bool startWorker();
  // Hands the oldest queued request to the worker unless one is current.
  void dispatchNext();

  void handleMessage(UnsupportedMessage& message) { handleUnsupported(message); }
  void handleMessage(CompleteMessage& message);
  void handleMessage(TimeoutMessage& message);
  // Fails every queued lookup with ErrorEvent #2014, in queue order;
  // nothing while the target is closing (the lookups stay queued).
  void handleUnsupported(UnsupportedMessage& message);
  void onClosed() override;
  void shutdownWorker() override { wakeWorker(); }

  DNSResolverClass* resolverClass() const { return m_class; }
  void forgetClass() { m_class = nullptr; }

 private:
  struct WorkerState {
    bool hasPending = false;
    std::string pendingName;  // UTF-8
    int32_t pendingType = 0;
    bool done = false;
  };
  static void workerLoop(void* argument);
  void wakeWorker();

  DNSResolverClass* m_class = nullptr;  // counted, null once the class object went
  std::unique_ptr<PlatformNameResolver> m_backend;
  platform::Monitor<WorkerState> m_monitor;
  platform::PlatformThread m_lookupThread;
  bool m_workerStarted = false;
  ResolveRequest* m_currentRequest = nullptr;  // counted
};

class DNSResolverClass final : public PlayerClassClosure {
 public:
  explicit DNSResolverClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ~DNSResolverClass() override;
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // Whether a backend serves the lookups: false on this platform, before
  // and after any lookup.
  AotBool isSupported();
  // The source of backends (null: the platform's).
  void setResolverFactory(NameResolverFactory* factory) {
    m_factory = factory ? factory : &m_platformFactory;
  }

  // The lookup at the end of the queue; the thread object is made with the
  // first lookup.
  void appendRequest(ResolveRequest* request);
  // The oldest pending request, unlinked (its next cleared); null, with
  // nothing changed, when the queue is empty.
  ResolveRequest* takeNextRequest();
  ResolveRequest* firstRequest() const { return m_firstRequest; }
  ResolveRequest* lastRequest() const { return m_lastRequest; }
  // The thread object of the lookups, made when there is none.
  DNSResolverThread* resolverThread();
  DNSResolverThread* currentThread() const { return m_thread; }
  void threadClosed(DNSResolverThread* thread);

 private:
  ResolveRequest* m_firstRequest = nullptr;  // counted
  ResolveRequest* m_lastRequest = nullptr;   // counted
  DNSResolverThread* m_thread = nullptr;     // the message queue deletes it
  NameResolverFactory m_platformFactory;
  NameResolverFactory* m_factory = &m_platformFactory;
};

}  // namespace velmora
