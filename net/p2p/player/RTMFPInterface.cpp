// The RTMFP interface's life: construction, connect, the network loop with
// its dispatch, posted work, the synchronous call, closing and clean-up.
#include "net/p2p/player/RTMFPInterface.h"

#include <strings.h>

#include <cstring>

#include "net/p2p/groups/core/SwarmRequest.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/util/Sockaddr.h"

namespace net {

namespace {

// Runs an RTMFP connection. Connecting builds the endpoint, the groups controller and the flows;
// the network loop then waits on one select set, serves one ready entry per turn and follows it
// with timers and pending writes. Other threads reach the loop by queueing work records under a
// lock, or by a synchronous call that blocks until the loop has answered. The status moves from
// running through shutting down to closed, and closing ends in a clean-up that releases what
// connecting made.
constexpr const char* kRelaySoftwarePrefix = "Vantric Plumo Player; ";

// A work record that carries the interface to the network thread.
struct OwnerRecord : RTMFPInterface::WorkRecord {
  // The posted functions are plain pointers without captures, so the record has to bring the
  // interface along.
  RTMFPInterface* owner = nullptr;
};

}  // namespace

RTMFPInterface::RTMFPInterface(RTMFPConnectionHost* host, Settings settings, player::PlayerClock* clock)
    : m_host(host),
      m_clock(clock ? *clock : m_platformClock),
      m_settings(std::move(settings)),
      // Ephemeral keys, so the certificate also accepts the ancillary data
      // by which players reach a server.
      m_crypto(std::make_unique<RTMFP::BasicCryptoAdapter>(true, nullptr, nullptr,
                                                           m_settings.handshakeKey.data())),
      m_metadata(std::make_unique<RTMFP::RTMPMetadataAdapter>(true)),
      m_flows(host, m_crypto.get()) {
  PLUMO_CHECK(host);
  m_timerContext.owner = this;
  platform::initPlatformEvent(&m_callDone, nullptr);
  platform::initPlatformEvent(&m_done, nullptr);
  // Added in the constructor so that these six take the fixed places ahead of the group sockets,
  // which join the set later.
  for (CoreSelectEventBase* entry : std::initializer_list<CoreSelectEventBase*>{
           &m_closeEvent, &m_socketEntry, &m_relayEntry, &m_workEvent, &m_flowsEvent, &m_callEvent})
    m_select.add(*entry);
  if (const char* text = m_crypto->nearPeerIdText()) m_nearIdText = text;
}

RTMFPInterface::~RTMFPInterface() {
  // The clean-up may still signal m_done, so the events are destroyed last. Records left in the
  // queue are deleted without being run.
  cleanUp();
  while (WorkRecord* record = takeRecord()) delete record;
  platform::destroyPlatformEvent(&m_callDone);
  platform::destroyPlatformEvent(&m_done);
}

// --- Connect.

bool RTMFPInterface::connect(const char* host, int32_t port, const char* url) {
  if (m_status.state() == RtmfpInterfaceStatus::kRunning) return true;
  m_serverless = url && strcasecmp(url, "rtmfp:") == 0;
  m_serverHost = host ? host : "";
  m_port = port;
  PlatformSocketAddress any;
  any.setAnyAddress(kFamilyIPv4);
  // A socket that cannot be opened or bound does not fail the connect; the send paths test isOpen
  // before using it.
  if (m_socket.open(kFamilyIPv4) && m_socket.bind(any)) m_socketEntry.setSocket(&m_socket);
  else m_socket.close();
  m_now = uint32_t(m_clock.milliseconds());
  if (!m_crypto->isUsable()) return false;
  // An earlier attempt may have returned false after making the endpoint, so a retry keeps it
  // instead of making a second one. The same holds for the controller below.
  if (!m_endpoint) {
    m_endpoint = new RTMFP::Instance(this, &m_api, m_crypto.get(), m_metadata.get());
    m_endpoint->setGroupsControllerMaker(&m_groupsMaker);
  }
  if (!m_groupsController) {
    m_groupsController = new RTMFP::PlumoGroupsController(m_endpoint, &m_controllerAdapter, this);
    // The tag is what receiveFrom was given as its interface id when it read a group socket.
    m_groupInput = [this](int32_t tag, const uint8_t* bytes, uint32_t length, const sockaddr* source,
                          uint32_t) {
      if (m_groupsController) m_groupsController->receiveDatagram(tag, bytes, length, source);
    };
    // A stream whose target is a group publishes and plays through a
    // group stream, whose events name the stream by its id.
    m_flows.setGroupStreamMaker([this](RTMFPStreamRecord& stream) -> RTMFP::PlumoGroup* {
      const char* specifier = stream.target.specifierData();
      // Null tells the flows that this stream gets no group stream.
      if (!m_groupsController || !specifier) return nullptr;
      return m_groupsController->joinGroup(
          specifier, RTMFPNetStreamPlumoGroupsAdapter::contextOfStream(stream.id), &m_netStreamAdapter);
    });
  }
  m_flows.setEndpoint(m_endpoint);
  m_flows.setServer(m_serverHost, m_port);
  // The same text as at construction; only written when it differs, so
  // the player thread may read it meanwhile.
  if (const char* text = m_crypto->nearPeerIdText(); text && m_nearIdText != text) m_nearIdText = text;
  m_directInterface = m_endpoint->addInterface(kDirectKind);
  // A relay that cannot be set up does not fail the connect; the connection goes on with the
  // direct interface.
  if (!m_settings.turnServer.empty()) setUpRelay();
  m_endpoint->setDefaultSessionTimeout(kDefaultSessionTimeout);
  m_endpoint->setDefaultKeepalivePeriod(kDefaultKeepalive);
  if (!m_serverless) {
    RTMFP::SendFlow* control = nullptr;
    // Stream id 0 is the control channel and carries the url. This path returns with the state
    // running, but completeConnection is not called here.
    if (m_flows.openFlow(0, RTMFPFlowSet::kData, nullptr, url, &control) != 0) return false;
    m_status.setState(RtmfpInterfaceStatus::kRunning);
    return true;
  }
  // Without a server there is no answer to wait for, so the flows are ready at once and the
  // connection is completed below.
  m_api.setFlowsReady();
  // Running before anything tells the player thread the connection is up:
  // what it does on the connected flag or the success event asks for it.
  m_status.setState(RtmfpInterfaceStatus::kRunning);
  completeConnection();
  m_host->queueStatusEvent("NetConnection.Connect.Success", "status");
  return true;
}

void RTMFPInterface::completeConnection() {
  // Set before the connected mark, so that whoever sees the connection as up finds its events
  // already on.
  m_eventsOn.store(true, std::memory_order_release);
  m_status.markConnected();
  m_host->queueSendPeerInfo();
  // The groups reach the server through the control channel's flow.
  auto* record = new OwnerRecord;
  record->owner = this;
  postPlayerFunction(
      [](WorkRecord* work) {
        RTMFPInterface* self = static_cast<OwnerRecord*>(work)->owner;
        // This runs on a later turn of the loop, when closeGroups may already have taken the
        // controller away.
        if (self->m_groupsController) self->m_groupsController->setServerFlow(self->m_flows.serverFlow());
      },
      record);
}

std::string RTMFPInterface::farIdText() {
  const char* text = m_api.farIdentity().peerIdText();
  return text ? text : "";
}

std::string RTMFPInterface::controlNonceText(bool near) {
  RTMFP::SendFlow* control = m_flows.serverFlow();
  // The nonces are read from the control flow, so the answer is empty until the connection is
  // running, its flows are ready and that flow exists.
  if (m_status.state() != RtmfpInterfaceStatus::kRunning || !m_api.flowsReady() || !control) return {};
  const player::PlumoString text = RTMFPAPIAdapter::nonceText(control, near);
  // The text may have no buffer, and a std::string cannot be built from a null pointer.
  return text.c_str() ? std::string(text.c_str(), text.length()) : std::string();
}

bool RTMFPInterface::relayedAddress(sockaddr_in* out) {
  *out = sockaddr_in{};
  // The output was zeroed first, so this exit, and a call below that never runs, leave the family
  // unset and the answer false.
  if (!m_turnClient) return false;
  // The relay's address lives with the client on the network thread.
  m_call.object = out;
  synchronousCall([](RTMFPInterface* self) {
    sockaddr_storage address{};
    uint32_t length = 0;
    // The client is tested again because this runs on the network thread, where cleanUp drops it.
    // Only an IPv4 address is copied, as the output has no room for a larger one.
    if (self->m_turnClient && self->m_turnClient->getRelayedAddress(&address, &length) &&
        address.ss_family == AF_INET)
      memcpy(self->m_call.object, &address, sizeof(sockaddr_in));
  });
  return out->sin_family == AF_INET;
}

void RTMFPInterface::sendPeerInfo(InterfaceAddressSource& source, bool amf3) {
  // Without the direct socket there is no local port to announce, so nothing is sent.
  if (!m_socket.isOpen()) return;
  sockaddr_in relayed{};
  relayedAddress(&relayed);
  const std::vector<std::string> addresses = peerInfoAddresses(
      source, uint16_t(m_socket.localPort()), relayed.sin_family == AF_INET ? &relayed : nullptr);
  m_host->sendCommand(makeSetPeerInfoCommand(addresses, amf3).release());
}

void RTMFPInterface::setUpRelay() {
  m_turnAdapter = std::make_unique<RTMFPTURNClientAdapter>(static_cast<RTMFPRelayOwner*>(this));
  if (!m_turnAdapter->resolveServer(m_settings.turnServer.c_str(), m_settings.turnPort)) return;
  m_turnClient = new RTMFP::SimpleTURNClient(m_endpoint, m_turnAdapter.get(), this);
  m_turnClient->setSoftware((kRelaySoftwarePrefix + m_settings.playerVersion).c_str());
  // On failure here the client exists but has no open relay socket and no interface, which is why
  // sendDatagram tests the socket as well as the client.
  if (!m_turnAdapter->openRelaySocket()) return;
  m_turnAdapter->startAllocation(m_turnClient);
  m_relayEntry.setSocket(&m_turnAdapter->relaySocket());
  m_relayedInterface = m_endpoint->addInterface(kRelayedKind);
}

// --- The loop.

bool RTMFPInterface::isReady(const CoreSelectEventBase& entry, int32_t id) const {
  // An entry without a socket takes no part in the wait, so its index must not be compared.
  return entry.descriptor() >= 0 && entry.index == id;
}

int32_t RTMFPInterface::run() {
  if (m_status.state() == RtmfpInterfaceStatus::kClosed) return 0;
  int32_t result = 0;
  while (m_status.state() != RtmfpInterfaceStatus::kClosed) {
    // While a write is owed the timeout is 0, so the wait only polls and the turn reaches the
    // writable calls below without delay.
    const bool writing = m_directWriteInterest || m_relayedWriteInterest;
    const int32_t timeout = writing      ? 0
                            : m_endpoint ? m_endpoint->nextTimeout(false)
                                         : RTMFP::Instance::kMaxTimeout;
    bool failed = false;
    const int32_t id = m_select.wait(timeout, failed);
    m_now = uint32_t(m_clock.milliseconds());
    if (failed) {
      // The wait cannot be trusted again, so the loop ends here instead of
      // waiting for a shutdown report that only a wait could deliver.
      closeAll();
      result = -1;
      break;
    }
    if (isReady(m_closeEvent, id)) {
      // The loop carries on after this: timers and sends still run while shutting down, until
      // onShutdownComplete marks the state closed.
      closeAll();
    } else if (isReady(m_socketEntry, id)) {
      receiveFrom(m_socket, m_directInterface);
    } else if (isReady(m_relayEntry, id)) {
      receiveFrom(m_turnAdapter->relaySocket(), m_relayedInterface);
    } else if (isReady(m_workEvent, id)) {
      // signalWork can wake the loop with nothing queued, so an empty queue is normal here.
      if (WorkRecord* record = takeRecord()) runRecord(record);
    } else if (isReady(m_flowsEvent, id)) {
      flowsReadyStep();
    } else if (isReady(m_callEvent, id)) {
      // Taking the pointer by exchange lets either the loop or the withdrawing caller have it, so
      // a call is not run after its caller gave up.
      if (CallFunction function = m_callFunction.exchange(nullptr, std::memory_order_acq_rel)) function(this);
      platform::signalPlatformEvent(&m_callDone);
    } else if (id > 0) {
      // Ids of the fixed entries were handled above; an id that matches no group socket is
      // ignored.
      m_groupSockets.receiveReady(
          id, [this](PlatformPrimitiveSocketUDP& socket, int32_t tag) { receiveFrom(socket, tag, true); });
    }
    if (!m_endpoint) continue;
    m_endpoint->serviceTimers();
    // The answer says whether more is waiting to be written; true keeps the next wait at 0.
    if (m_directWriteInterest) m_directWriteInterest = m_endpoint->onInterfaceWritable(m_directInterface);
    if (m_relayedWriteInterest) m_relayedWriteInterest = m_endpoint->onInterfaceWritable(m_relayedInterface);
  }
  cleanUp();
  return result;
}

void RTMFPInterface::receiveFrom(PlatformPrimitiveSocketUDP& socket, int32_t interfaceId, bool group) {
  // One byte over the buffer tells a datagram that did not fit.
  uint8_t buffer[kReceiveBufferSize + 1];
  PlatformSocketAddress source;
  const int count = socket.receiveFrom(buffer, sizeof buffer, source);
  if (count < 0) return;
  // A datagram of exactly kReceiveBufferSize bytes passes. One byte more is counted and dropped,
  // since what lay beyond the buffer is already lost.
  if (uint32_t(count) > kReceiveBufferSize) {
    m_oversized.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  m_received.fetch_add(1, std::memory_order_relaxed);
  if (m_turnClient && interfaceId == m_relayedInterface) {
    m_turnClient->receive(buffer, uint32_t(count), source.sockaddrPointer(), source.length(), interfaceId);
    return;
  }
  if (group) {
    if (m_groupInput)
      m_groupInput(interfaceId, buffer, uint32_t(count), source.sockaddrPointer(), source.length());
    return;
  }
  if (m_endpoint)
    m_endpoint->onReceivePacket(buffer, uint32_t(count), source.sockaddrPointer(), source.length(),
                                interfaceId);
}

void RTMFPInterface::flowsReadyStep() {
  bool tookData = false;
  // A copy: a flow may leave the list while it is written.
  const std::list<RTMFP::SendFlow*> pending = m_flows.pendingFlows();
  for (RTMFP::SendFlow* flow : pending) {
    while (flow->isWritable() && m_api.onWritable(flow, flow->userContext())) tookData = true;
  }
  // Only a turn in which no flow took data asks the host for its next queued message, and only
  // without a server.
  if (!tookData && m_serverless) m_host->sendQueuedMessage();
}

void RTMFPInterface::closeAll() {
  const uint32_t state = m_status.state();
  // The state only moves forward: a repeated close leaves shutting down as it is and never reopens
  // a closed connection.
  if (state != RtmfpInterfaceStatus::kShuttingDown && state != RtmfpInterfaceStatus::kClosed)
    m_status.setState(RtmfpInterfaceStatus::kShuttingDown);
  m_flows.setClosing();
  m_host->releaseStreamFlows();
  if (m_endpoint) {
    m_endpoint->shutdown();
    return;
  }
  // Without an endpoint nothing is left to shut down.
  onShutdownComplete(0, nullptr);
}

void RTMFPInterface::closeGroups() {
  // The member is emptied before the releases, so anything they call back into finds no request
  // left. Each release matches the retain in fileObjectRequest.
  for (auto& [id, request] : std::exchange(m_objectRequests, {})) request->release();
  // Cleared before the close for the same reason: the datagram and group stream functions test
  // this pointer.
  if (RTMFP::PlumoGroupsController* controller = std::exchange(m_groupsController, nullptr)) {
    controller->close();
    controller->release();
  }
  m_groupInput = nullptr;
}

int32_t RTMFPInterface::fileObjectRequest(RTMFP::SwarmRequest* request) {
  // Ids start at 1, so 0 can stand for no request.
  if (!request) return 0;
  // Ids stay positive and unused: a wrap starts again at 1.
  while (m_objectRequests.count(m_nextRequestId) || m_nextRequestId <= 0)
    m_nextRequestId = m_nextRequestId <= 0 ? 1 : m_nextRequestId + 1;
  const int32_t id = m_nextRequestId++;
  request->retain();
  m_objectRequests[id] = request;
  return id;
}

// The map's reference passes to the caller, who has to release it. A second take of the same id
// gives null, so a request can be answered only once.
RTMFP::SwarmRequest* RTMFPInterface::takeObjectRequest(int32_t id) {
  auto found = m_objectRequests.find(id);
  if (found == m_objectRequests.end()) return nullptr;
  RTMFP::SwarmRequest* request = found->second;
  m_objectRequests.erase(found);
  return request;
}

RTMFP::IGroupsController* RTMFPInterface::GroupsMaker::makeGroupsController(RTMFP::Instance* instance) {
  auto* controller = new RTMFP::GroupsController(instance);
  controller->setStreamMaker(&m_streams);
  return controller;
}

void RTMFPInterface::cleanUp() {
  // Both the end of run and the destructor come here, so each pointer is cleared when it is
  // released and a second pass finds nothing to do. The relay client, the timer and the groups go
  // before the endpoint they were made with.
  m_groupSockets.closeAll();
  if (m_turnClient) {
    m_turnClient->close();
    m_turnClient->release();
    m_turnClient = nullptr;
  }
  if (RTMFPUtil::CallbackTimer* timer = std::exchange(m_addressTimer, nullptr)) {
    timer->cancel();
    timer->release();
  }
  closeGroups();
  if (m_endpoint) {
    m_endpoint->release();
    m_endpoint = nullptr;
  }
  // The entry lets go of the relay socket before the adapter that owns it is destroyed.
  m_relayEntry.setSocket(static_cast<PlatformPrimitiveSocketUDP*>(nullptr));
  m_turnAdapter.reset();
  m_socket.close();
  // If the endpoint's shutdown report already closed the state, m_done was signalled there and is
  // not signalled again.
  if (m_status.state() == RtmfpInterfaceStatus::kClosed) return;
  m_status.setState(RtmfpInterfaceStatus::kClosed);
  platform::signalPlatformEvent(&m_done);
}

// --- Work records, the call and closing.

void RTMFPInterface::queueRecord(WorkRecord* record) {
  {
    platform::CriticalSectionScope hold(m_queueLock);
    if (m_queueTail) m_queueTail->next = record;
    else m_queueHead = record;
    m_queueTail = record;
  }
  // Signalled after the lock is released, so the woken loop does not run straight into it.
  m_workEvent.signal();
}

RTMFPInterface::WorkRecord* RTMFPInterface::takeRecord() {
  platform::CriticalSectionScope hold(m_queueLock);
  WorkRecord* record = m_queueHead;
  if (!record) return nullptr;
  m_queueHead = record->next;
  // Without this the next record would be linked behind one that has already been deleted.
  if (!m_queueHead) m_queueTail = nullptr;
  return record;
}

void RTMFPInterface::runRecord(WorkRecord* record) {
  // Kind 0 is the endpoint's own work and is dropped once the endpoint is gone. Posted functions
  // still run then, so they have to test the members they use.
  if (record->kind != 0) record->function(record);
  else if (m_endpoint) m_endpoint->doWork(record->workKind, record->workItem);
  delete record;
}

void RTMFPInterface::postWork(int32_t kind, RTMFPUtil::Object* item, void*) {
  auto* record = new WorkRecord;
  // The item is stored as given; no reference is taken here.
  record->workKind = kind;
  record->workItem = item;
  queueRecord(record);
}

void RTMFPInterface::postPlayerFunction(void (*function)(WorkRecord* record), WorkRecord* record) {
  record->kind = 1;
  record->function = function;
  queueRecord(record);
}

void RTMFPInterface::signalWork() { m_workEvent.signal(); }

void RTMFPInterface::kickFlows() {
  // Before the flows are ready a wake-up would find nothing it may send, so none is made.
  if (m_api.flowsReady()) m_flowsEvent.signal();
}

// Must not be called on the network thread: the loop would be waiting for itself to serve the
// call.
void RTMFPInterface::synchronousCall(CallFunction function) {
  if (m_status.state() != RtmfpInterfaceStatus::kRunning) return;
  m_callFunction.store(function, std::memory_order_release);
  if (!m_callEvent.signal()) {
    // The loop was not woken, so the function is withdrawn lest a later signal run it with
    // arguments that are gone.
    m_callFunction.store(nullptr, std::memory_order_release);
    return;
  }
  // The loop may end before it serves the call (the connection went down
  // meanwhile): once it has, a call it never took is taken back unrun.
  while (platform::waitPlatformEvent(&m_callDone, kCallPollMilliseconds)) {
    // A non-null exchange means the loop never took the call. If it is null, the loop has it, and
    // the wait must go on because the function may still be using the caller's locals.
    if (m_status.state() == RtmfpInterfaceStatus::kClosed &&
        m_callFunction.exchange(nullptr, std::memory_order_acq_rel))
      return;
  }
}

// Wraps any callable for the single call slot. False means it did not run, because the connection
// was not running or ended first.
bool RTMFPInterface::runOnNetworkThread(const std::function<void()>& work) {
  bool ran = false;
  struct Call {
    const std::function<void()>* work;
    bool* ran;
  } call{&work, &ran};
  // There is one slot, shared with relayedAddress, so two threads must not make such calls at the
  // same time.
  m_call.object = &call;
  synchronousCall([](RTMFPInterface* self) {
    auto* pending = static_cast<Call*>(self->m_call.object);
    (*pending->work)();
    *pending->ran = true;
  });
  return ran;
}

void RTMFPInterface::requestClose() {
  if (m_status.state() == RtmfpInterfaceStatus::kRunning) m_closeEvent.signal();
}

void RTMFPInterface::closeAndWait() {
  if (m_status.state() != RtmfpInterfaceStatus::kRunning) return;
  m_closeEvent.signal();
  m_nearIdText.clear();
  // Woken by onShutdownComplete or by cleanUp, whichever closes the state. This blocks without
  // limit, so it must not be called on the network thread that does the closing.
  platform::waitPlatformEvent(&m_done, platform::kWaitForever);
}

// --- The platform adapter.

void RTMFPInterface::notifyWhenWritable(int32_t interfaceKind) {
  if (interfaceKind == kDirectKind) m_directWriteInterest = true;
  if (interfaceKind == kRelayedKind) m_relayedWriteInterest = true;
}

bool RTMFPInterface::sendDatagram(const uint8_t* bytes, uint32_t length, const struct sockaddr* address,
                                  uint32_t addressLength, int32_t interfaceKind) {
  const uint32_t state = m_status.state();
  // Shutting down still sends, so that the endpoint's closing messages go out. Every path returns
  // true, so a dropped datagram is not reported to the caller.
  if (state != RtmfpInterfaceStatus::kRunning && state != RtmfpInterfaceStatus::kShuttingDown) return true;
  if (!address) return true;
  if (interfaceKind == kDirectKind) {
    PlatformSocketAddress destination;
    destination.setFromSockaddr(address, addressLength);
    // The direct socket is opened for IPv4 only, so other families are dropped.
    if (address->sa_family == AF_INET && m_socket.isOpen() && destination.isValid())
      m_socket.sendTo(bytes, length, destination);
  } else if (interfaceKind == kRelayedKind && m_turnClient && m_turnAdapter->relaySocket().isOpen()) {
    m_turnClient->sendToPeer(bytes, length, address);
  }
  return true;
}

void RTMFPInterface::sendGroupPacket(const uint8_t* bytes, uint32_t length,
                                     const RTMFPUtil::Sockaddr* destination) {
  if (!destination || destination->family() != AF_INET || !m_socket.isOpen()) return;
  PlatformSocketAddress address;
  address.setFromSockaddr(destination->getSockaddr(), destination->sockaddrLength());
  if (address.isValid()) m_socket.sendTo(bytes, length, address);
}

void RTMFPInterface::onShutdownComplete(int32_t, RTMFPUtil::Object*) {
  // Only the first report counts; one that comes after the state is closed neither changes it nor
  // signals m_done again.
  if (m_status.state() != RtmfpInterfaceStatus::kShuttingDown) return;
  m_status.setState(RtmfpInterfaceStatus::kClosed);
  platform::signalPlatformEvent(&m_done);
}

// --- The relay's address timer.

void RTMFPInterface::armAddressTimer() {
  // The flag stays set until the timer fires, so a burst of network changes posts one record and
  // not one per change.
  if (m_addressTimerArmed.exchange(true, std::memory_order_acq_rel)) return;
  auto* record = new OwnerRecord;
  record->owner = this;
  postPlayerFunction(
      [](WorkRecord* work) {
        RTMFPInterface* self = static_cast<OwnerRecord*>(work)->owner;
        if (!self->m_endpoint) return;
        // A live timer is pushed back; a cancelled one is released and replaced.
        if (self->m_addressTimer && !self->m_addressTimer->isCancelled()) {
          self->m_addressTimer->reschedule(kAddressTimerDelay);
        } else {
          if (self->m_addressTimer) self->m_addressTimer->release();
          self->m_addressTimer =
              self->m_endpoint->setTimer(kAddressTimerDelay, 0, onAddressTimer, &self->m_timerContext, false);
          // The member holds its own reference, given up in onAddressTimer when the timer fires or
          // in cleanUp.
          if (self->m_addressTimer) self->m_addressTimer->retain();
        }
        self->m_endpoint->probeOpenSessions();
      },
      record);
}

void RTMFPInterface::onAddressTimer(RTMFPUtil::CallbackTimer* timer, uint32_t, RTMFPUtil::Object* user) {
  RTMFPInterface* self = static_cast<TimerContext*>(user)->owner;
  // Only the current timer's reference is given up here, so a timer that has been replaced is not
  // released twice.
  if (self->m_addressTimer == timer) {
    self->m_addressTimer = nullptr;
    timer->release();
  }
  // From here on the next network change can arm the timer again.
  self->m_addressTimerArmed.store(false, std::memory_order_release);
  self->m_host->setAddressChanged();
}

void RTMFPInterface::relayNetworkChange() {
  auto* record = new OwnerRecord;
  record->owner = this;
  postPlayerFunction(
      [](WorkRecord* work) {
        RTMFPInterface* self = static_cast<OwnerRecord*>(work)->owner;
        if (self->m_turnClient && self->m_turnAdapter)
          self->m_turnAdapter->startAllocation(self->m_turnClient);
        // This posts another record, so the timer is set on a later turn, after the new allocation
        // has been started.
        self->armAddressTimer();
      },
      record);
}

}  // namespace net
