// The resolver's queue, its thread object and the failure of every lookup
// on a platform without a name-resolution service (see DNSResolverClasses.h).
#include "binding/net/DNSResolverClasses.h"

#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/net/dns/DNSResolver.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "player/core/CorePlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "vm/core/errors/ExceptionFrame.h"

namespace velmora {

namespace p = abc::player;

namespace {

// "error" in the player's constant names.
constexpr uint32_t kErrorTypeString = 18;

// The ErrorEvent #2014 of one lookup on its resolver: through its
// listeners, or the dispatcher's unhandled-error report when none listens.
void dispatchLookupFailure(DNSResolverObject* target) {
  if (!target || !target->canDispatchEvents()) return;
  PlayerAvmCore* core = PlayerAvmCore::of(target->core());
  String* type = core->constantString(kErrorTypeString);
  String* text = core->getErrorMessage(kFeatureAvailableTimeError);
  runProtected(
      core,
      [&] {
        EventObject* event = target->constructEventById<"SbbSi">(p::cls::ErrorEvent, type, false, false, text,
                                                                 int32_t(kFeatureAvailableTimeError));
        if (!event) return;
        target->dispatchEventFunction(event);
        EventDispatcherObject::freeIfUnkept(event);
      },
      [](Exception*) {});
}

}  // namespace

std::unique_ptr<PlatformNameResolver> createPlatformNameResolver() { return nullptr; }

// ---- the resolver ----

void DNSResolverObject::doLookup(String* host, String* queryName, int32_t recordType) {
  auto* resolverClass = static_cast<DNSResolverClass*>(
      static_cast<PlayerToplevel*>(toplevel())->getClassById(p::cls::DNSResolver));
  if (!resolverClass) return;
  resolverClass->appendRequest(new (gc()) ResolveRequest(this, host, queryName, recordType));
  if (DNSResolverThread* thread = resolverClass->resolverThread())
    thread->post(new DNSResolverThread::UnsupportedMessage());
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
                                     DNSResolverClass* resolverClass)
    : GCRoot(gc), NetworkASync(manager, player) {
  gc::rcSlotAssignPlain(&m_class, resolverClass);
}

DNSResolverThread::~DNSResolverThread() {
  if (!m_class) return;
  m_class->threadClosed(this);
  gc::rcSlotAssignPlain(&m_class, nullptr);
}

void DNSResolverThread::onClosed() {
  // The next lookup makes a thread object of its own; this one serves nothing more.
  if (m_class) m_class->threadClosed(this);
}

void DNSResolverThread::handleUnsupported(UnsupportedMessage& /*message*/) {
  if (closed() || !m_class) return;
  while (ResolveRequest* request = m_class->takeNextRequest()) {
    // Unlinked, the request is counted by nobody: hold it while its
    // listeners run (they may allocate, and a reap would take it).
    gc::rcIncrement(request);
    dispatchLookupFailure(request->target());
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

AotBool DNSResolverClass::isSupported() { return createPlatformNameResolver() != nullptr; }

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
  // A platform service would serve the queue from the thread's worker;
  // without one the worker never starts and each lookup's message fails it.
  std::unique_ptr<PlatformNameResolver> service = createPlatformNameResolver();
  CorePlayer& player = PlayerAvmCore::of(core())->player();
  player::ASyncManager* queue = player.globals() ? player.globals()->messageQueue() : nullptr;
  if (!queue) return nullptr;
  m_thread = new DNSResolverThread(gc(), *queue, &player, this);
  return m_thread;
}

void DNSResolverClass::threadClosed(DNSResolverThread* thread) {
  if (m_thread == thread) m_thread = nullptr;
}

}  // namespace velmora
