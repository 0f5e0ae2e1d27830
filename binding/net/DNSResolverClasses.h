// The native side of plumo.net.dns.DNSResolver: the class object's queue
// of pending lookups (ResolveRequest), the thread object that would serve
// them through the platform's name-resolution service, and that service's
// factory. This platform has no such service (createPlatformNameResolver
// answers null), so the worker never starts: every lookup posts an
// UnsupportedMessage, and its delivery on the main thread fails every
// queued lookup with an "error" ErrorEvent #2014 on the resolver that asked.
//
// Invariants: the queue's first and last are both null or both set; its
// requests link from first to last through their next fields, the last's
// next is null; every link is a counted store. The queue changes only on
// the main thread inside a core entry (a served platform would call
// takeNextRequest with the thread's monitor held).
#pragma once

#include <cstdint>
#include <memory>

#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GCObject.h"
#include "gc/roots/GCRoot.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "player/runtime/ASyncManager.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/strings/String.h"

namespace velmora {

class DNSResolverClass;

// The platform's name-resolution service (none on this platform).
class PlatformNameResolver {
 public:
  virtual ~PlatformNameResolver() = default;
};

// Null: the platform has no name-resolution service.
std::unique_ptr<PlatformNameResolver> createPlatformNameResolver();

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
// memory, so the class object it serves stays alive with it. Its worker is
// never started here.
class DNSResolverThread final : public gc::GCRoot, public player::NetworkASync {
 public:
  class UnsupportedMessage : public player::NetworkASyncMessage<UnsupportedMessage, DNSResolverThread> {};

  DNSResolverThread(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                    DNSResolverClass* resolverClass);
  ~DNSResolverThread() override;

  void handleMessage(UnsupportedMessage& message) { handleUnsupported(message); }
  // Fails every queued lookup with ErrorEvent #2014, in queue order;
  // nothing while the target is closing (the lookups stay queued).
  void handleUnsupported(UnsupportedMessage& message);
  void onClosed() override;

  DNSResolverClass* resolverClass() const { return m_class; }
  void forgetClass() { m_class = nullptr; }

 private:
  DNSResolverClass* m_class = nullptr;  // counted, null once the class object went
};

class DNSResolverClass final : public PlayerClassClosure {
 public:
  explicit DNSResolverClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ~DNSResolverClass() override;
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // Whether the platform can resolve names: false here, before and after
  // any lookup.
  AotBool isSupported();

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
};

}  // namespace velmora
