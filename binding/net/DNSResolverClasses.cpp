// The resolver's queue, its thread object with the worker over a backend,
// and the failure of every lookup on a platform without a name-resolution
// service (see DNSResolverClasses.h).
#include "binding/net/DNSResolverClasses.h"

#include "library/player/playerAbc/events/NetworkEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/net/dns/DNSResolver.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "player/core/PlayerParts.h"
#include "player/runtime/ZVGlobals.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/StringCopies.h"

class CorePlayer;

namespace velmora {

namespace p = abc::player;

namespace {

// "error" in the player's constant names.
constexpr uint32_t kErrorTypeString = 18;

// An event made by makeEvent, dispatched on the resolver that asked:
// through its listeners, or the dispatcher's unhandled-error report when
// none listens for an error.
template <class MakeEvent>
void dispatchResolverEvent(DNSResolverObject* target, MakeEvent&& makeEvent) {
  if (!target || !target->canDispatchEvents()) return;
  runProtected(
      target->core(),
      [&] {
        EventObject* event = makeEvent(PlayerAvmCore::of(target->core()));
        if (!event) return;
        target->dispatchEventFunction(event);
        EventDispatcherObject::freeIfUnkept(event);
      },
      [](Exception*) {});
}

// An "error" ErrorEvent of the id with its text.
void dispatchLookupError(DNSResolverObject* target, int32_t id, String* text) {
  dispatchResolverEvent(target, [&](PlayerAvmCore* core) {
    return target->constructEventById<"SbbSi">(p::cls::ErrorEvent, core->constantString(kErrorTypeString),
                                               false, false, text, id);
  });
}

// The record types whose records the backend makes.
constexpr int32_t kRecordTypesWithRecords[] = {1, 28, 15, 12, 33};  // A, AAAA, MX, PTR, SRV

bool hasRecordMaker(int32_t recordType) {
  for (int32_t type : kRecordTypesWithRecords)
    if (type == recordType) return true;
  return false;
}

}  // namespace

std::unique_ptr<PlatformNameResolver> createPlatformNameResolver() { return nullptr; }

// ---- the resolver ----

void DNSResolverObject::doLookup(String* host, String* queryName, int32_t recordType) {
  if (!host) static_cast<PlayerToplevel*>(toplevel())->checkNullArgument(kNullStringAtom, "host");
  auto* resolverClass = static_cast<DNSResolverClass*>(
      static_cast<PlayerToplevel*>(toplevel())->getClassById(p::cls::DNSResolver));
  if (!resolverClass) return;
  resolverClass->appendRequest(new (gc()) ResolveRequest(this, host, queryName, recordType));
  DNSResolverThread* thread = resolverClass->resolverThread();
  if (!thread) return;
  if (thread->hasBackend()) thread->dispatchNext();
  else thread->post(new DNSResolverThread::UnsupportedMessage());
}

ResolveRequest::ResolveRequest(DNSResolverObject* target, String* host, String* queryName, int32_t recordType)
    : m_recordType(recordType) {
  startCounting();
  gc::writeBarrierRC(&m_target, target);
  gc::writeBarrierRC(&m_host, host);
  gc::writeBarrierRC(&m_queryName, queryName);
}

ResolveRequest::~ResolveRequest() {
  gc::releaseRCPointer(&m_next);
  gc::releaseRCPointer(&m_target);
  gc::releaseRCPointer(&m_host);
  gc::releaseRCPointer(&m_queryName);
}

// ---- the thread object ----

DNSResolverThread::DNSResolverThread(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                                     DNSResolverClass* resolverClass,
                                     std::unique_ptr<PlatformNameResolver> backend,
                                     platform::WaitClock* clock)
    : GCRoot(gc), NetworkASync(manager, player), m_backend(std::move(backend)), m_monitor(clock) {
  gc::rcSlotAssignPlain(&m_class, resolverClass);
  platform::initPlatformThread(&m_lookupThread, 0);
}

DNSResolverThread::~DNSResolverThread() {
  wakeWorker();
  platform::destroyPlatformThread(&m_lookupThread);
  m_backend.reset();
  gc::rcSlotAssignPlain(&m_currentRequest, nullptr);
  if (!m_class) return;
  m_class->threadClosed(this);
  gc::rcSlotAssignPlain(&m_class, nullptr);
}

void DNSResolverThread::onClosed() {
  // The next lookup makes a thread object of its own; this one serves nothing more.
  if (m_class) m_class->threadClosed(this);
  wakeWorker();
}

void DNSResolverThread::wakeWorker() {
  platform::CriticalSectionScope hold(m_monitor);
  m_monitor.notifyAll();
}

bool DNSResolverThread::startWorker() {
  if (!m_backend || m_workerStarted) return m_workerStarted;
  markWorkerStarted();
  if (platform::startPlatformThread(&m_lookupThread, &DNSResolverThread::workerLoop, this, 1) != 0) {
    markWorkerFinished();
    return false;
  }
  m_workerStarted = true;
  return true;
}

void DNSResolverThread::dispatchNext() {
  if (m_currentRequest || closed() || !m_class) return;
  ResolveRequest* next = m_class->takeNextRequest();
  platform::CriticalSectionScope hold(m_monitor);
  WorkerState& state = m_monitor.state();
  state.done = false;
  if (!next) return;
  gc::rcSlotAssignPlain(&m_currentRequest, next);
  const Utf8StringCopy name(next->queryName());
  state.pendingName.assign(name.c_str() ? name.c_str() : "", size_t(name.length()));
  state.pendingType = next->recordType();
  state.hasPending = true;
  m_monitor.notifyAll();
}

void DNSResolverThread::workerLoop(void* argument) {
  auto* thread = static_cast<DNSResolverThread*>(argument);
  PlatformNameResolver& backend = *thread->m_backend;
  backend.threadStarting();
  while (!thread->closed()) {
    std::string name;
    int32_t type = 0;
    bool timedOut = false;
    {
      platform::CriticalSectionScope hold(thread->m_monitor);
      WorkerState& state = thread->m_monitor.state();
      while (!thread->closed() && (!state.hasPending || state.done)) {
        if (thread->m_monitor.waitMilliseconds(kIdleSliceMilliseconds) && !state.done) {
          timedOut = true;
          break;
        }
      }
      if (!timedOut) {
        name = state.pendingName;
        type = state.pendingType;
      }
    }
    if (thread->closed()) break;
    // Posted with the monitor released: a close under the queue's lock
    // takes the monitor to wake this loop.
    if (timedOut) {
      thread->post(new TimeoutMessage());
      continue;
    }
    int32_t code = 0;
    const bool success = backend.lookup(name, type, code);
    if (thread->closed()) break;
    {
      platform::CriticalSectionScope hold(thread->m_monitor);
      WorkerState& state = thread->m_monitor.state();
      state.done = true;
      state.hasPending = false;
      state.pendingType = 0;
      state.pendingName.clear();
    }
    thread->post(new CompleteMessage(success, code));
  }
  backend.threadEnding();
  thread->markWorkerFinished();
}

void DNSResolverThread::handleMessage(CompleteMessage& message) {
  if (closed() || !m_currentRequest) return;
  {
    platform::CriticalSectionScope hold(m_monitor);
    if (!m_monitor.state().done) return;
  }
  ResolveRequest* request = m_currentRequest;
  gc::rcIncrement(request);  // held while the listeners run
  gc::rcSlotAssignPlain(&m_currentRequest, nullptr);
  DNSResolverObject* target = request->target();
  if (message.success) {
    dispatchResolverEvent(target, [&](PlayerAvmCore* core) {
      ScriptObject* records = hasRecordMaker(request->recordType())
                                  ? m_backend->makeRecords(target->toplevel(), request->recordType())
                                  : nullptr;
      return target->constructEventById<"SbbSo">(p::cls::DNSResolverEvent, core->internLatin1("lookup"),
                                                 false, false, request->host(), records);
    });
  } else if (target) {
    PlayerAvmCore* core = PlayerAvmCore::of(target->core());
    PlayerErrorArguments arguments{};
    arguments[0] = core->newStringFromLatin1(std::to_string(message.code));
    dispatchLookupError(target, int32_t(kDNSLookupErrorPlatformError),
                        core->formatErrorMessage(kDNSLookupErrorPlatformError, arguments));
  }
  gc::rcDecrement(request);
  dispatchNext();
}

void DNSResolverThread::handleMessage(TimeoutMessage& /*message*/) {
  if (closed() || m_currentRequest) return;
  dispatchNext();
  if (m_currentRequest) return;
  // Idle for a whole slice: the worker ends, a later lookup starts another.
  close();
}

void DNSResolverThread::handleUnsupported(UnsupportedMessage& /*message*/) {
  if (closed() || !m_class) return;
  while (ResolveRequest* request = m_class->takeNextRequest()) {
    // Unlinked, the request is counted by nobody: hold it while its
    // listeners run (they may allocate, and a reap would take it).
    gc::rcIncrement(request);
    DNSResolverObject* target = request->target();
    if (target)
      dispatchLookupError(target, int32_t(kFeatureAvailableTimeError),
                          PlayerAvmCore::of(target->core())->getErrorMessage(kFeatureAvailableTimeError));
    gc::rcDecrement(request);
    if (!m_class) return;  // the class object went meanwhile
  }
}

// ---- the class object ----

DNSResolverClass::~DNSResolverClass() {
  if (m_thread) m_thread->forgetClass();
  m_thread = nullptr;
  gc::releaseRCPointer(&m_firstRequest);
  gc::releaseRCPointer(&m_lastRequest);
}

ScriptObject* DNSResolverClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<DNSResolverObject>(ivtable, ivtable, prototype);
}

AotBool DNSResolverClass::isSupported() {
  if (m_thread && m_thread->hasBackend()) return true;
  // Asked, then released at once.
  return m_factory->create() != nullptr;
}

void DNSResolverClass::appendRequest(ResolveRequest* request) {
  if (m_lastRequest) m_lastRequest->setNext(request);
  else gc::writeBarrierRC(&m_firstRequest, request);
  gc::writeBarrierRC(&m_lastRequest, request);
}

ResolveRequest* DNSResolverClass::takeNextRequest() {
  ResolveRequest* request = m_firstRequest;
  if (!request) return nullptr;
  // Counted for the steps below, which release the queue's references to it.
  gc::rcIncrement(request);
  gc::writeBarrierRC(&m_firstRequest, request->next());
  if (!m_firstRequest) gc::writeBarrierRC(&m_lastRequest, nullptr);
  request->setNext(nullptr);
  gc::rcDecrement(request);
  return request;
}

DNSResolverThread* DNSResolverClass::resolverThread() {
  if (m_thread) return m_thread;
  std::unique_ptr<PlatformNameResolver> backend = m_factory->create();
  player::ZVGlobals* globals = PlayerAvmCore::of(core())->parts().globals;
  player::ASyncManager* queue = globals ? globals->messageQueue() : nullptr;
  if (!queue) return nullptr;
  m_thread = new DNSResolverThread(gc(), *queue, &PlayerAvmCore::of(core())->parts().listed, this,
                                   std::move(backend), m_factory->workerClock());
  // Without a backend the worker never starts and each lookup's message fails it.
  if (m_thread->hasBackend()) m_thread->startWorker();
  return m_thread;
}

void DNSResolverClass::threadClosed(DNSResolverThread* thread) {
  if (m_thread == thread) m_thread = nullptr;
}

}  // namespace velmora
