// The endpoint's construction, sessions and lookup tables, timers, posted
// work, and its close and shutdown report. The packet builder and reader are
// in InstancePackets.cpp.
#include "net/p2p/transport/Instance.h"

#include <cstring>

#include "base/Check.h"
#include "net/p2p/transport/Interface.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/util/MemoryHooks.h"
#include "net/p2p/transport/util/Orderer.h"
#include "net/p2p/transport/util/Sockaddr.h"
#include "net/p2p/transport/util/SortedCollection.h"

namespace RTMFP {

namespace {

// Null counts as not open. The cast is unchecked, so the object must be a `Session`, as every
// entry of the session list is.
bool sessionIsOpen(RTMFPUtil::Object* object) {
  return object && static_cast<Session*>(object)->state() == Session::kOpen;
}

// Members are matched by identity, so two sessions to the same peer can both be in one set. The
// set retains each member until it is removed.
RTMFPUtil::Set* newSessionSet() {
  return new RTMFPUtil::Set(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                            RTMFPUtil::releaseObject);
}

}  // namespace

// Kinds 1 to 10 are the handshake's steps and 14 a session's address
// change (InstanceHandshake.cpp), 11 and 12 the flows' (Instance.cpp); an
// empty entry ignores its kind.
const Instance::WorkHandler Instance::kWorkHandlers[kWorkKindCount] = {
    dropWork,
    runBuildInitiatorKeying,
    runEnterKeying,
    runVerifyInitiatorKeying,
    runAcceptInitiator,
    runBuildResponderKeying,
    runSendResponderKeying,
    runVerifyResponderKeying,
    runCompleteOpen,
    runRebuildInitiatorKeying,
    runRestartInitiatorKeying,
    runWritable,
    runDeliver,
    reportShutdown,
    runAddressChanged,
};

// The four adapters are kept as plain pointers and never freed here. They must outlive the
// endpoint, because even the destructor can still post work to the platform.
Instance::Instance(IPlatformAdapter* platform, IAPIAdapter* api, ICryptoAdapter* crypto,
                   IMetadataAdapter* metadata)
    : m_timerList(this),
      m_platform(platform),
      m_api(api),
      m_crypto(crypto),
      m_metadata(metadata),
      m_interfaces(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_sessions(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_openingByTag(RTMFPUtil::dataHashLess, RTMFPUtil::dataEqual),
      m_openingByDiscriminator(RTMFPUtil::dataHashLess, RTMFPUtil::dataEqual),
      m_sessionsByAddress(RTMFPUtil::sockaddrHashLess, RTMFPUtil::sockaddrEqual),
      m_openByDiscriminator(RTMFPUtil::dataHashLess, RTMFPUtil::dataEqual),
      m_work(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_handshakes(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_sendFlows(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_noSession(this) {
  if (!platform || !api || !crypto || !metadata) PLUMO_FATAL("RTMFP endpoint made without an adapter");
  if (!crypto->generateRandomBytes(m_cookieSecret, kCookieSecretLength) ||
      !crypto->generateRandomBytes(m_cookieTail, kCookieTailLength)) {
    PLUMO_FATAL("RTMFP endpoint got no random bytes");
  }
  // Starts one millisecond in the past. If the clock reads 5000 this is 4999, so the first idle
  // firing, at least `kIdlePeriod` after 5000, finds its deadline passed unless something was sent
  // meanwhile.
  m_lastTransmission = now() - 1;
  // Neither timer retains the endpoint. The endpoint owns the timer list, so a retaining timer
  // would form a cycle and the reference count could never reach zero.
  setTimer(1000, 1000, onTick, this, false);
  m_idleTimer = setTimer(kIdlePeriod, kIdlePingInterval, onIdle, this, false);
}

// Calls `closeSessions` and not `close`, because `close` would check the calling thread against
// the one that drove the endpoint.
Instance::~Instance() {
  // The owner may end the endpoint from another thread once its own has
  // stopped driving it.
  closeSessions(Session::kCloseAbort);
  RTMFPUtil::releaseObject(m_groups);
  m_groups = nullptr;
  // The interfaces' queues may still hold the session-less handler, which
  // lives inside this object: they let go of it before it ends.
  m_interfaces.removeAll();
  // Sessions point back at the endpoint without a reference. Emptying the lists here lets sessions
  // and flows end while the lookup tables and timer list still exist, which the members' own
  // destruction order would not promise.
  m_sendFlows.removeAll();
  m_sessions.removeAll();
  m_handshakes.removeAll();
  m_work.removeAll();
}

// The first checked call binds the thread. The constructor does not call this, so an endpoint may
// be built on one thread and driven from another, but not moved once driven.
void Instance::checkThread() {
  if (!m_threadBound) {
    m_thread = std::this_thread::get_id();
    m_threadBound = true;
  }
  PLUMO_DCHECK(m_thread == std::this_thread::get_id());
}

// --- Interfaces and sending.

int32_t Instance::addInterface(int32_t interfaceKind) {
  checkThread();
  auto* interface = new Interface(this, interfaceKind);
  // The list takes its own reference, so the release below gives up only the maker's. If the
  // append failed, that release ends the interface and the caller gets the list's failure value.
  const int32_t id = m_interfaces.append(interface);
  interface->release();
  return id;
}

Interface* Instance::interfaceForID(int32_t interfaceId) const {
  // Turns away 0, 1 and negative IDs, including the -1 that a work item holds before it has an
  // interface.
  if (interfaceId <= 1) return nullptr;
  return static_cast<Interface*>(m_interfaces.objectAt(interfaceId));
}

bool Instance::interfaceExists(int32_t interfaceId) const { return interfaceForID(interfaceId) != nullptr; }

bool Instance::scheduleSend(ISession* session, int32_t priority, int32_t interfaceId) {
  Interface* interface = interfaceForID(interfaceId);
  return interface && interface->scheduleSend(session, priority);
}

bool Instance::onInterfaceWritable(int32_t interfaceId) {
  checkThread();
  Interface* interface = interfaceForID(interfaceId);
  if (!interface) return false;
  // The result follows the scale of `transmit`. A 1 moves the idle deadline but answers false; a 2
  // moves it and answers true, telling the caller that more is waiting.
  const int32_t result = interface->onWritable(interfaceId);
  if (result != 0) m_lastTransmission = now();
  return result == 2;
}

// --- Sessions.

uint32_t Instance::addSession(Session* session) {
  if (!session) return 0;
  // The list index becomes the session ID, so `sessionForID` needs no search. A result of 0 means
  // failure and can't be mistaken for a session, since 0 belongs to the session-less handler.
  const int32_t index = m_sessions.append(session);
  if (index < 0) return 0;
  session->setSessionId(uint32_t(index));
  return uint32_t(index);
}

ISession* Instance::sessionForID(uint32_t sessionId) {
  if (sessionId == 0) return &m_noSession;
  // IDs above INT32_MAX are refused before the cast: 0x80000000, for example, would become a
  // negative list index.
  if (sessionId == 1 || sessionId > uint32_t(INT32_MAX)) return nullptr;
  return static_cast<ISession*>(m_sessions.objectAt(int32_t(sessionId)));
}

// The list's reference may be the last one, so a caller that still needs the session must hold its
// own. The shutdown check runs even for a refused ID, and it is what completes a close when the
// last session leaves.
void Instance::removeSession(uint32_t sessionId) {
  if (sessionId > 1 && sessionId <= uint32_t(INT32_MAX)) m_sessions.removeAt(int32_t(sessionId));
  checkShutdownComplete();
}

void Instance::probeOpenSessions() {
  checkThread();
  RTMFPUtil::ReleasePool pool;
  // The sessions are first collected in a pool that retains them, because a ping may close a
  // session and change the list during the walk. Whether each is open is tested just before its
  // ping, as an earlier ping may have changed it.
  for (int32_t index = m_sessions.next(0); index > 0; index = m_sessions.next(index)) {
    pool.autorelease(m_sessions.objectAt(index)->retain());
  }
  for (int32_t index = pool.next(0); index > 0; index = pool.next(index)) {
    RTMFPUtil::Object* session = pool.objectAt(index);
    if (sessionIsOpen(session)) static_cast<Session*>(session)->sendKeepalivePing();
  }
}

// --- Lookup tables.

Session* Instance::sessionInTable(RTMFPUtil::Dictionary& table, const void* key) {
  return key ? static_cast<Session*>(table.objectForKey(key)) : nullptr;
}

void Instance::removeFromTable(RTMFPUtil::Dictionary& table, const void* key, Session* session) {
  // The entry goes only if it still names this session. If A registered a key that B holds now,
  // A's late removal leaves B's entry alone.
  if (key && session && table.objectForKey(key) == session) table.removeObjectForKey(key);
}

bool Instance::registerTag(RTMFPUtil::Data* tag, Session* session) {
  return tag && session && m_openingByTag.setObjectForKey(session, tag);
}
Session* Instance::sessionForTag(const RTMFPUtil::Data* tag) { return sessionInTable(m_openingByTag, tag); }
void Instance::unregisterTag(const RTMFPUtil::Data* tag, Session* session) {
  removeFromTable(m_openingByTag, tag, session);
}

bool Instance::registerOpeningDiscriminator(RTMFPUtil::Data* discriminator, Session* session) {
  return discriminator && session && m_openingByDiscriminator.setObjectForKey(session, discriminator);
}
Session* Instance::openingSessionForDiscriminator(const RTMFPUtil::Data* discriminator) {
  return sessionInTable(m_openingByDiscriminator, discriminator);
}
void Instance::unregisterOpeningDiscriminator(const RTMFPUtil::Data* discriminator, Session* session) {
  removeFromTable(m_openingByDiscriminator, discriminator, session);
}

bool Instance::registerAddress(const RTMFPUtil::Sockaddr* address, Session* session) {
  if (!address || !session) return false;
  // The key is a fresh copy, so the caller can change or reuse its own address without altering
  // the hash under which the table files the session.
  auto* key = new RTMFPUtil::Sockaddr();
  const bool registered = key->copyFrom(address) && m_sessionsByAddress.setObjectForKey(session, key);
  key->release();
  return registered;
}
Session* Instance::sessionForAddress(const RTMFPUtil::Sockaddr* address) {
  return sessionInTable(m_sessionsByAddress, address);
}
void Instance::unregisterAddress(const RTMFPUtil::Sockaddr* address, Session* session) {
  removeFromTable(m_sessionsByAddress, address, session);
}

bool Instance::addOpenSession(RTMFPUtil::Data* discriminator, Session* session) {
  if (!discriminator || !session) return false;
  auto* set = static_cast<RTMFPUtil::Set*>(m_openByDiscriminator.objectForKey(discriminator));
  if (set) return set->add(session);
  // The first open session for a discriminator makes the set. If either step fails, the release
  // below ends the set, so no unlisted set is left behind.
  set = newSessionSet();
  const bool added = set->add(session) && m_openByDiscriminator.setObjectForKey(set, discriminator);
  set->release();
  return added;
}

void Instance::removeOpenSession(const RTMFPUtil::Data* discriminator, Session* session) {
  if (!discriminator || !session) return;
  auto* set = static_cast<RTMFPUtil::Set*>(m_openByDiscriminator.objectForKey(discriminator));
  if (!set) return;
  set->removeIdentical(session);
  // An emptied set leaves the table at once, so a listed discriminator means at least one open
  // session. The set may be freed here and must not be used afterwards.
  if (set->count() == 0) m_openByDiscriminator.removeObjectForKey(discriminator);
}

Session* Instance::openSessionForDiscriminator(const RTMFPUtil::Data* discriminator) {
  if (!discriminator) return nullptr;
  auto* set = static_cast<RTMFPUtil::Set*>(m_openByDiscriminator.objectForKey(discriminator));
  // With several open sessions the set's own order decides. That order compares object addresses,
  // so the choice says nothing about which session is older or less busy.
  return set ? static_cast<Session*>(set->firstObject()) : nullptr;
}

// The tag is registered before it is returned, and the caller receives one reference of its own.
// Null means there was no session, no random bytes, or no room in the table.
RTMFPUtil::Data* Instance::newTag(Session* session) {
  if (!session) return nullptr;
  uint8_t bytes[16];
  auto* tag = new RTMFPUtil::Data();
  do {
    if (!m_crypto->generateRandomBytes(bytes, sizeof bytes)) {
      tag->release();
      return nullptr;
    }
    // A repeated round must start empty: without this, a collision would make the second tag 32
    // bytes long instead of 16.
    tag->setLength(0);
    tag->appendBytes(bytes, sizeof bytes);
  } while (m_openingByTag.objectForKey(tag));
  if (!registerTag(tag, session)) {
    tag->release();
    return nullptr;
  }
  return tag;
}

Session* Instance::findSession(const RTMFPUtil::Data* discriminator, const RTMFPUtil::List* addresses) {
  // A discriminator decides alone. When no open session matches it, the addresses are not tried,
  // so a session at a known address is not taken for the named peer.
  if (discriminator) return openSessionForDiscriminator(discriminator);
  if (!addresses) return nullptr;
  for (int32_t index = addresses->next(0); index > 0; index = addresses->next(index)) {
    if (Session* session = sessionForAddress(static_cast<RTMFPUtil::Sockaddr*>(addresses->objectAt(index)))) {
      return session;
    }
  }
  return nullptr;
}

// --- Timers.

RTMFPUtil::CallbackTimer* Instance::setTimer(uint32_t firstDelay, int32_t interval,
                                             RTMFPUtil::CallbackTimer::Callback callback,
                                             RTMFPUtil::Object* context, bool retainContext) {
  // The returned timer is borrowed from the list, so a caller that keeps it beyond its life there
  // needs its own reference.
  if (!callback) return nullptr;
  auto* timer = new RTMFPUtil::CallbackTimer(callback, context, retainContext);
  const bool scheduled = m_timerList.scheduleRepeatingTimer(timer, firstDelay, interval);
  // The list holds the timer now; a timer it refused goes with this release.
  return timer->release() && scheduled ? timer : nullptr;
}

int32_t Instance::nextTimeout(bool armed) {
  checkThread();
  m_armed = armed;
  if (armed) {
    uint32_t due = 0;
    // Remembers what the platform was told, for `timersChanged` to compare with. With no timer
    // pending, the deadline is the longest wait from now, so a timer added before then still
    // causes a wake-up.
    m_reportedDeadline = m_timerList.nextFireTime(&due) ? due : now() + uint32_t(kMaxTimeout);
  }
  return m_timerList.timeUntilNextTimer(kMaxTimeout);
}

void Instance::timersChanged() {
  if (!m_armed) return;
  uint32_t due = 0;
  // Only a move to an earlier time matters. If 7000 was reported and a timer is set for 6000, the
  // platform is told; a further one for 6500 leaves the earliest at 6000 and stays silent.
  if (!m_timerList.nextFireTime(&due) || !RTMFPUtil::timeBefore(due, m_reportedDeadline)) return;
  // Stored before the callback, so a nested timer change with the same deadline does not report it
  // again.
  m_reportedDeadline = due;
  m_platform->deadlineMovedEarlier();
}

void Instance::serviceTimers() {
  checkThread();
  // Timer changes made by the callbacks below need no wake-up, since the platform is not waiting.
  // Reports resume once `nextTimeout` is called with `armed` set.
  m_armed = false;
  // A callback may give up the owner's last reference; this one keeps the endpoint and its timer
  // list alive until the firing loop has returned.
  retain();
  m_timerList.fireDueTimers();
  release();
}

void Instance::onTick(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object* user) {
  ++static_cast<Instance*>(user)->m_tickCount;
}

void Instance::onIdle(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user) {
  auto* self = static_cast<Instance*>(user);
  // Sending does not touch the timer; the firing corrects itself instead. Were the period 30000
  // and the last transmission at 20000, a firing at 40000 would move itself to 50000. Past the
  // deadline, the timer keeps its repeat interval.
  const uint32_t deadline = self->m_lastTransmission + kIdlePeriod;
  if (RTMFPUtil::timeBefore(now, deadline)) {
    timer->setFireTime(deadline);
    return;
  }
  // The quietest session whose data is all acknowledged; ties keep the
  // earlier one in table order.
  struct Choice {
    Session* session = nullptr;
  } choice;
  // Walks the address table, so a session not registered under an address can't be chosen.
  // Returning true continues the walk.
  self->m_sessionsByAddress.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* context) {
        auto* best = static_cast<Choice*>(context);
        auto* session = static_cast<Session*>(value);
        if (session->hasUnacknowledgedData()) return true;
        if (!best->session || RTMFPUtil::timeBefore(session->lastSendTime(), best->session->lastSendTime())) {
          best->session = session;
        }
        return true;
      },
      &choice);
  if (!choice.session) return;
  // The ping may close the session and drop it from the tables, so a reference is held across the
  // call.
  choice.session->retain();
  choice.session->sendKeepalivePing();
  choice.session->release();
}

// --- Work.

void Instance::postWork(int32_t kind, RTMFPUtil::Object* item, bool addToList, void* context) {
  // The list keeps the item alive while the platform holds it, until `dropWork` removes it. It is
  // added before posting, so the item is already held when the platform sees it.
  if (item && addToList) m_work.append(item);
  m_platform->postWork(kind, item, context);
}

void Instance::doWork(int32_t kind, RTMFPUtil::Object* item) {
  checkThread();
  // The kind is a direct index into `kWorkHandlers`, so the table's order must match the numbers:
  // 11 reaches `runWritable`, 12 `runDeliver` and 13 `reportShutdown`. Unknown kinds are ignored
  // and their items stay listed.
  if (kind < 0 || kind >= kWorkKindCount || !kWorkHandlers[kind]) return;
  retain();
  kWorkHandlers[kind](*this, item);
  release();
}

void Instance::runWritable(Instance& instance, RTMFPUtil::Object* item) {
  static_cast<SendFlow*>(item)->runWritableNotification();
  // Dropped only after the notification has run, because the work list may hold the last reference
  // to the flow.
  dropWork(instance, item);
}

void Instance::runDeliver(Instance& instance, RTMFPUtil::Object* item) {
  static_cast<RecvFlow*>(item)->runModeChange();
  dropWork(instance, item);
}

void Instance::dropWork(Instance& instance, RTMFPUtil::Object* item) {
  // One entry goes per call, so an item posted and listed twice stays held until its second run.
  // An item in neither list is left alone, which lets handlers call this without knowing where it
  // was kept.
  const int32_t index = instance.m_work.indexOf(item);
  if (index > 0) instance.m_work.removeAt(index);
  const int32_t handshake = instance.m_handshakes.indexOf(item);
  if (handshake > 0) instance.m_handshakes.removeAt(handshake);
}

void Instance::reportShutdown(Instance& instance, RTMFPUtil::Object* item) {
  // The owner may release the endpoint inside this callback: `doWork` holds a reference until the
  // handler has returned.
  instance.m_platform->onShutdownComplete(kWorkShutdownComplete, item);
}

// --- The user's operations.

bool Instance::enableGroups() {
  if (m_groups) return true;
  if (!m_groupsMaker) return false;
  // Stored before `start`, so code that runs during the start already finds the controller here.
  m_groups = m_groupsMaker->makeGroupsController(this);
  if (!m_groups) return false;
  if (m_groups->start()) return true;
  IGroupsController* failed = m_groups;
  // Cleared before its groups close, so nothing called from `closeAll` can reach the failed
  // controller through the endpoint. A later call makes a new one and tries again.
  m_groups = nullptr;
  failed->closeAll();
  failed->release();
  return false;
}

RTMFPUtil::Object* Instance::openGroup(const char* specifier, const char* authorization, void* groupAdapter,
                                       void* context) {
  checkThread();
  // `enableGroups` comes last, so a call with missing arguments or on a closing endpoint does not
  // create a controller.
  if (m_closing || !specifier || !groupAdapter || !enableGroups()) return nullptr;
  RTMFPUtil::ReleasePool pool;
  auto* groupId = pool.autorelease(new RTMFPUtil::Data(specifier, uint32_t(strlen(specifier)), 0));
  // A null authorization passes no key, while an empty string passes a key of length zero. The
  // pool releases both objects on return, so the controller must retain what it keeps.
  RTMFPUtil::Data* key =
      authorization ? pool.autorelease(new RTMFPUtil::Data(authorization, uint32_t(strlen(authorization)), 0))
                    : nullptr;
  return m_groups->openGroup(groupId, key, groupAdapter, context);
}

bool Instance::encodeFlowMetadata(RTMFPUtil::Object* source, RTMFPUtil::Data** metadata) {
  if (!metadata) return false;
  *metadata = nullptr;
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  if (!m_metadata->encodeMetadata(source, &bytes, &length)) return false;
  // True with a null result means that the flow has no metadata, which callers must tell apart
  // from a failure.
  if (!bytes) return true;
  if (length > kMaxMetadataLength) {
    // No `Data` object has taken the buffer over yet, so it has to be freed by hand here. Within
    // the limit, the new object adopts it without a copy.
    rtmfpFree(bytes);
    return false;
  }
  *metadata = new RTMFPUtil::Data(bytes, length, RTMFPUtil::kDataRefer | RTMFPUtil::kDataOwned);
  return true;
}

SendFlow* Instance::openFlowInSession(Flow* flow, RTMFPUtil::Object* metadataSource, uint32_t bufferCapacity,
                                      int32_t priority, void* userContext) {
  if (!flow || flow->endpoint() != this) return nullptr;
  return openFlowOnSession(flow->session(), metadataSource, bufferCapacity, priority, userContext);
}

SendFlow* Instance::openFlowOnSession(Session* session, RTMFPUtil::Object* metadataSource,
                                      uint32_t bufferCapacity, int32_t priority, void* userContext) {
  checkThread();
  // The flow table is tested as well as the state, because `bind` is handed that table directly.
  if (m_closing || !session || session->instance() != this || session->state() != Session::kOpen ||
      !session->flowTable()) {
    return nullptr;
  }
  auto* flow = new SendFlow(this, userContext, nullptr, nullptr, bufferCapacity, priority);
  // Metadata goes on before the bind, so it is in place before the flow can send its first data.
  // If it fails, the flow is never bound and the release below ends it.
  const bool ready = applyFlowMetadata(flow, metadataSource) && flow->bind(session, session->flowTable());
  // The session's table holds a bound flow.
  flow->release();
  return ready ? flow : nullptr;
}

bool Instance::applyFlowMetadata(SendFlow* flow, RTMFPUtil::Object* metadataSource) {
  RTMFPUtil::Data* metadata = nullptr;
  if (!encodeFlowMetadata(metadataSource, &metadata)) return false;
  const bool applied = !metadata || flow->addOption(0, metadata->bytes(), metadata->length());
  RTMFPUtil::releaseObject(metadata);
  return applied;
}

SendFlow* Instance::openFlow(const struct sockaddr* const* addresses, int32_t count, uint32_t addressStep,
                             CryptoIdentity* peerIdentity, RTMFPUtil::Object* metadataSource,
                             uint32_t bufferCapacity, int32_t priority, void* userContext) {
  checkThread();
  // No addresses at all is allowed, with a count of 0; only a positive count without an array is
  // refused.
  if (m_closing || (count > 0 && !addresses)) return nullptr;
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  if (!m_crypto->encodeEndpointDiscriminator(peerIdentity, &bytes, &length)) return nullptr;
  // The adapter may succeed without giving bytes, and the flow then opens with no discriminator.
  // Otherwise the object takes over the adapter's buffer and frees it with its last reference.
  RTMFPUtil::Data* discriminator =
      bytes ? new RTMFPUtil::Data(bytes, length, RTMFPUtil::kDataRefer | RTMFPUtil::kDataOwned) : nullptr;
  SendFlow* flow = openWaitingFlow(addresses, count, addressStep, discriminator, metadataSource,
                                   bufferCapacity, priority, userContext);
  RTMFPUtil::releaseObject(discriminator);
  return flow;
}

SendFlow* Instance::openFlowToEndpointDiscriminator(const struct sockaddr* const* addresses, int32_t count,
                                                    uint32_t addressStep, const uint8_t* bytes,
                                                    uint32_t length, RTMFPUtil::Object* metadataSource,
                                                    uint32_t bufferCapacity, int32_t priority,
                                                    void* userContext) {
  checkThread();
  if (m_closing || !bytes || (count > 0 && !addresses)) return nullptr;
  // These bytes belong to the caller, so unlike in `openFlow` the object is made without the flags
  // that would take them over.
  auto* discriminator = new RTMFPUtil::Data(bytes, length, 0);
  SendFlow* flow = openWaitingFlow(addresses, count, addressStep, discriminator, metadataSource,
                                   bufferCapacity, priority, userContext);
  discriminator->release();
  return flow;
}

SendFlow* Instance::openWaitingFlow(const struct sockaddr* const* addresses, int32_t count,
                                    uint32_t addressStep, RTMFPUtil::Data* discriminator,
                                    RTMFPUtil::Object* metadataSource, uint32_t bufferCapacity,
                                    int32_t priority, void* userContext) {
  RTMFPUtil::ReleasePool pool;
  auto* flow =
      pool.autorelease(new SendFlow(this, userContext, discriminator, nullptr, bufferCapacity, priority));
  // The flow is listed before it starts, because `start` may bind it at once and take it off the
  // waiting list again. The pool keeps it valid until `isOpen` has been read.
  if (!applyFlowMetadata(flow, metadataSource) || m_sendFlows.append(flow) <= 0) return nullptr;
  flow->start(addresses, count, 0, addressStep);
  // Bound at once, the flow's session holds it; else the set does.
  return flow->isOpen() ? flow : nullptr;
}

void Instance::forEachSendFlow(Session* session, Session* other, const RTMFPUtil::Data* peerIdentity,
                               const RTMFPUtil::Sockaddr* address) {
  if (m_sendFlows.count() == 0) return;
  RTMFPUtil::List snapshot(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  // A flow that accepts the session may leave the waiting list during the walk. The copy keeps the
  // indexes steady and each flow alive until its turn is over.
  snapshot.appendList(&m_sendFlows);
  for (int32_t index = snapshot.next(0); index > 0; index = snapshot.next(index)) {
    static_cast<SendFlow*>(snapshot.objectAt(index))->offerSession(session, other, peerIdentity, address);
  }
}

void Instance::notifySendFlowsOfClose(Session* session) {
  if (m_sendFlows.count() == 0) return;
  RTMFPUtil::ReleasePool pool;
  // A flow may drop the last reference to the session while later flows still have to be told of
  // it. The pool is declared before the snapshot, so it is destroyed after it and the session
  // outlasts the copied flow references.
  pool.autorelease(session->retain());
  RTMFPUtil::List snapshot(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  snapshot.appendList(&m_sendFlows);
  for (int32_t index = snapshot.next(0); index > 0; index = snapshot.next(index)) {
    static_cast<SendFlow*>(snapshot.objectAt(index))->onSessionGone(session);
  }
}

void Instance::forgetWaitingSendFlow(SendFlow* flow) {
  const int32_t index = m_sendFlows.indexOf(flow);
  // The list may hold the last reference, so a flow that calls this for itself must be kept alive
  // by someone else.
  if (index > 0) m_sendFlows.removeAt(index);
}

void Instance::setDefaultSessionTimeout(uint32_t milliseconds) {
  // Zero restores the default and does not mean "no timeout".
  m_retransmissionLimit = milliseconds ? milliseconds : kDefaultRetransmissionLimit;
}

void Instance::setDefaultKeepalivePeriod(uint32_t milliseconds) {
  m_keepalive = milliseconds ? milliseconds : kDefaultKeepalive;
}

void Instance::setSessionLimit(int32_t limit) { m_sessionLimit = limit > 0 ? limit : kDefaultSessionLimit; }

void Instance::setHandshakeLimit(int32_t limit) {
  m_handshakeLimit = limit > 0 ? limit : kDefaultHandshakeLimit;
}

void Instance::shutdown() { close(Session::kCloseAbort); }

void Instance::close(int32_t mode) {
  checkThread();
  closeSessions(mode);
}

void Instance::closeSessions(int32_t mode) {
  // Set before anything closes, so a callback that tries to open a group or a flow during the
  // close gets null.
  m_closing = true;
  if (m_groups) {
    // Groups close their neighbours' flows before the sessions go.
    m_groups->retain();
    m_groups->closeAll();
    m_groups->release();
  }
  // Closing a session may remove it from the list, so the walk uses a retained copy. A second
  // close is allowed: an abort after a gentler mode reaches the sessions that are still listed.
  RTMFPUtil::ReleasePool sessions;
  for (int32_t index = m_sessions.next(0); index > 0; index = m_sessions.next(index)) {
    sessions.autorelease(m_sessions.objectAt(index)->retain());
  }
  for (int32_t index = sessions.next(0); index > 0; index = sessions.next(index)) {
    static_cast<Session*>(sessions.objectAt(index))->close(mode);
  }
  // With no sessions left to remove, `removeSession` would never run its check, so an endpoint
  // without sessions reports its shutdown from here.
  checkShutdownComplete();
}

void Instance::checkShutdownComplete() {
  // Having no sessions is not enough: the session-less handler must be idle too. An early call
  // changes nothing, so this can be called after any step that might have been the last.
  if (!m_closing || m_shutdownReported || m_sessions.count() != 0 || !m_noSession.isIdle()) return;
  // Set before posting, so later calls, including the one from the destructor, cannot report
  // twice. The report is posted and not called directly, so the owner hears of it outside the
  // close.
  m_shutdownReported = true;
  postWork(kWorkShutdownComplete, nullptr, false, nullptr);
}

}  // namespace RTMFP
