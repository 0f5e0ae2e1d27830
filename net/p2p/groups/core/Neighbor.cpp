// The neighbour link: opening its control flows, the join and the accept,
// the control messages, member exchanges, keep-alives, directed sends and
// the close that ends every flow.
#include "net/p2p/groups/core/Neighbor.h"

#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/core/GroupHeard.h"
#include "net/p2p/groups/core/GroupsController.h"
#include "net/p2p/groups/core/JoinMessage.h"
#include "net/p2p/groups/core/MemberExchange.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/util/MemoryHooks.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

using RTMFPUtil::Data;

namespace {

// The flows' bytes-per-second rates, 0 for a missing flow.
double rateOf(const Flow* flow) { return flow ? flow->currentRate() : 0.0; }

// Visitor for a set of receiving flows: adds each rate to the double behind the context. True goes
// on to the next flow.
bool sumRecvRates(RTMFPUtil::Object* member, void* context) {
  *static_cast<double*>(context) += static_cast<Flow*>(member)->currentRate();
  return true;
}

// The context is cleared before the close, so that nothing the close sets off is reported to a
// neighbour that is itself closing.
bool closeRecvFlow(RTMFPUtil::Object* member, void*) {
  static_cast<RecvFlow*>(member)->setUserContext(nullptr);
  static_cast<RecvFlow*>(member)->close();
  return true;
}

}  // namespace

// Keeps a reference to the peer ID but takes none on the group. Both times start at now, so the
// first keep-alive falls due a full period after creation instead of at once. The group address is
// derived from the peer ID here and serves later for choosing members near the peer and for naming
// the sender of directed messages.
Neighbor::Neighbor(Group* group, Data* peerId)
    : m_group(group),
      m_peerId(peerId),
      m_postingsToAnnounce(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                           RTMFPUtil::releaseObject),
      m_queuedRequests(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_sendToIn(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                 RTMFPUtil::releaseObject),
      m_streamFlowsIn(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                      RTMFPUtil::releaseObject),
      m_lastKeepAlive(group->seconds()),
      m_openedAt(group->seconds()) {
  m_peerId->retain();
  m_hasAddress =
      group->instance()->cryptoAdapter()->hashToGroupAddress(peerId->bytes(), peerId->length(), &m_address);
}

// Drops the references still held and closes no flow; ending the flows is the work of `close`,
// which leaves the pointers set for this.
Neighbor::~Neighbor() {
  if (m_openTimer) m_openTimer->cancel();
  // The ending timer holds a reference: it is gone or going by now.
  RTMFPUtil::releaseObject(m_replicationOut);
  RTMFPUtil::releaseObject(m_replicationIn);
  RTMFPUtil::releaseObject(m_controlOut);
  RTMFPUtil::releaseObject(m_controlIn);
  for (RTMFPUtil::Object* flow :
       {static_cast<RTMFPUtil::Object*>(m_sendToOut), static_cast<RTMFPUtil::Object*>(m_postingOut),
        static_cast<RTMFPUtil::Object*>(m_postingIn), static_cast<RTMFPUtil::Object*>(m_postingDataOut),
        static_cast<RTMFPUtil::Object*>(m_postingDataIn)}) {
    RTMFPUtil::releaseObject(flow);
  }
  m_peerId->release();
}

uint32_t Neighbor::seconds() const { return m_group->seconds(); }

// Opens the outgoing control flow, either at our own wish (`incoming` null, using the addresses
// heard for the peer) or in answer to the peer's flow, on that flow's session. It may be called
// again: with a flow already there it just asks for another writable notification. `attachControl`
// needs this, since the notification runs `sendJoin`, which can now send the accept.
bool Neighbor::openControl(RecvFlow* incoming) {
  if (m_state & kClosing) return false;
  if (!m_controlOut) {
    GroupsController* controller = m_group->controller();
    RTMFPUtil::List addresses(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
    if (!incoming) {
      if (Group::Heard* record = m_group->heard(m_peerId, false)) record->addresses().copyToList(&addresses);
    }
    m_controlOut = controller->openFlow(kGroupMetadataControl, incoming ? incoming->session() : nullptr,
                                        m_peerId->bytes(), m_peerId->length(), kControlBuffer,
                                        kControlPriority, this, &addresses);
    if (!m_controlOut) {
      close();
      return false;
    }
    m_controlOut->retain();
    m_controlOut->setKind(kGroupFlowControl);
    if (incoming) m_controlOut->setReturnAssociation(incoming->flowId(), incoming->session());
    // Filed under the outgoing flow; `close` removes it by the same key.
    controller->addNeighbor(this, m_controlOut);
    m_openTimer = m_group->instance()->setTimer(kOpenTimeout, 0, onOpenTimeout, this, false);
  }
  m_controlOut->requestWritableNotification();
  return true;
}

// Takes the peer's control flow, one per neighbour. It is stored before `openControl` runs, so
// that the next `sendJoin` finds it and answers with the accept.
bool Neighbor::attachControl(RecvFlow* flow) {
  if (!flow || m_controlIn || (m_state & kClosing)) return false;
  m_controlIn = static_cast<RecvFlow*>(flow->retain());
  flow->setKind(kGroupFlowControl);
  flow->setUserContext(flowContextOf(this));
  return openControl(flow);
}

void Neighbor::onOpenTimeout(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object* user) {
  auto* neighbor = static_cast<Neighbor*>(user);
  neighbor->m_openTimer = nullptr;  // a one-shot timer leaves the list
  // The pointer was cleared above, so this close does not cancel a timer that has already fired.
  if (!neighbor->isOpen()) neighbor->close();
}

bool Neighbor::writeControl(const uint8_t* bytes, uint32_t length) {
  return m_controlOut && m_controlOut->write(bytes, length);
}

// Runs on each writable notification of the control flow and does whatever is still due, with one
// flag each for the join and the accept. When we open first, the first run sends the join alone,
// as there is no incoming flow to accept; after the peer's flow is attached, a second run sends
// the accept and opens the link.
void Neighbor::sendJoin() {
  if (m_state & kClosing) return;
  if (!(m_state & kJoinSent)) {
    RTMFPUtil::ReleasePool pool;
    ICryptoAdapter* crypto = m_group->instance()->cryptoAdapter();
    Data* proof = nullptr;
    if (Data* key = m_group->authorizationKey()) {
      // The proof is the keyed digest of the session's far nonce, which is
      // the peer's near nonce.
      const int32_t size = m_controlOut->getFarNonce(nullptr, 0);
      // This first call asks for the nonce's size; the second, below, must return that same size
      // or no proof is made.
      const int32_t digestLength = crypto->getHashLength();
      if (size > 0 && digestLength > 0) {
        proof = pool.autorelease(new Data());
        auto* nonce = pool.autorelease(new Data());
        if (!nonce->setLength(uint32_t(size)) || !proof->setLength(uint32_t(digestLength)) ||
            m_controlOut->getFarNonce(nonce->bytes(), uint32_t(size)) != size ||
            !crypto->computeHMACSHA256(key->bytes(), key->length(), nonce->bytes(), uint32_t(size),
                                       proof->bytes())) {
          // Without a proof the join is still sent, just lacking that option. The pool owns both
          // buffers, so clearing the pointer loses nothing.
          proof = nullptr;
        }
      }
    }
    Data message;
    if (!JoinMessage::append(m_group->groupId(), proof, m_peerId, &message) ||
        !writeControl(message.bytes(), message.length())) {
      close();
      return;
    }
    m_state |= kJoinSent;
  }
  if (!(m_state & kAcceptSent) && m_controlIn) {
    // A failed write returns before the flag is set, so a later run tries the accept again.
    if (!sendControlByte(kAccept)) return;
    m_state |= kAcceptSent;
    sendReceiveMode();
  }
  tryOpen();
}

// Tells the peer how this side receives; the peer's `onControlMessage` keeps it as kPeerNearest
// and recomputes its coverage.
void Neighbor::sendReceiveMode() {
  sendControlByte(m_group->receiveMode() == Group::kReceiveExact ? kReceiveExact : kReceiveNearest);
}

// Opens the link once both control flows exist and our join is sent; it does not wait for the
// peer's accept byte. It is called from several places because either side's step can come last,
// and calls after the first return true at once.
bool Neighbor::tryOpen() {
  if (m_state & kOpen) return true;
  if (!m_controlOut || !m_controlIn || !(m_state & kJoinSent) || (m_state & kClosing)) return false;
  // Set before the group is told, so that a call coming back here during `neighborOpened` does not
  // open the link twice.
  m_state |= kOpen;
  m_openedAt = seconds();
  if (m_openTimer) m_openTimer->cancel();
  m_openTimer = nullptr;
  RTMFPUtil::ReleasePool pool;
  // Keeps this object alive should the group close and drop it during `neighborOpened`.
  pool.autorelease(retain());
  m_group->neighborOpened(this, m_peerId);
  exchangeMembers(false);
  return true;
}

// Handles one message on the control flow. Until our own join is sent the message is ignored.
// After that any message, whatever its first byte, may complete the opening and refreshes the
// peer's heard record, but its content counts only on an open link.
void Neighbor::onControlMessage(const uint8_t* bytes, uint32_t length) {
  if (!(m_state & kJoinSent) || !bytes || length == 0) return;
  tryOpen();
  if (Group::Heard* record = m_group->heard(m_peerId, true)) record->touch(seconds());
  if (!isOpen()) return;
  switch (bytes[0]) {
    case kMemberExchange:
      receiveMemberExchange(bytes, length);
      break;
    case kReceiveExact:
      m_state &= uint8_t(~kPeerNearest);
      m_group->updateCoverage();
      break;
    case kReceiveNearest:
      m_state |= kPeerNearest;
      m_group->updateCoverage();
      break;
    case kKeepAlive:
      trimOnKeepAlive();
      break;
    default:
      // The accept and unknown bytes only open and touch.
      break;
  }
}

void Neighbor::keepAlive() {
  // The signed difference keeps the test right when the seconds counter wraps. With a period of 10
  // and a last keep-alive at 4294967290, the due time wraps to 4; at second 2 the difference is
  // -2, so nothing is sent yet.
  if (!isOpen() || int32_t(seconds() - (m_lastKeepAlive + kKeepAliveSeconds)) < 0) return;
  // The time moves on only after a successful write, so a failed one is tried again at the next
  // call.
  if (sendControlByte(kKeepAlive)) m_lastKeepAlive = seconds();
}

// Closes on age alone and, unlike `trimOnKeepAlive`, does not ask whether the peer is still among
// the chosen; that is for the caller to settle.
void Neighbor::checkTrim() {
  if (isOpen() && int32_t(seconds() - (m_openedAt + Group::kTrimAfterSeconds)) >= 0) close();
}

// On a keep-alive, drops a link that has been open long enough and is no longer among the
// neighbours chosen around the local address. Younger links are spared, and so are all links when
// no selection can be made. The set compares by identity, so this works on the very record object
// the group holds for the peer.
void Neighbor::trimOnKeepAlive() {
  if (int32_t(seconds() - (m_openedAt + Group::kTrimAfterSeconds)) < 0) return;
  RTMFPUtil::Set kept(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                      RTMFPUtil::releaseObject);
  if (!m_group->selectNeighbors(m_group->controller()->localAddress(), &kept, false)) return;
  Group::Heard* record = m_group->heard(m_peerId, false);
  if (!record || !kept.contains(record)) close();
}

// Appends the members chosen around the peer's own address, in the layout `nextRecord` reads. With
// no selection it adds nothing and still succeeds, so the exchange goes out with its header alone.
// On failure part of a record may remain in the message, which `exchangeMembers` then does not
// send.
bool Neighbor::appendMemberRecords(Data* message) {
  RTMFPUtil::Set chosen(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                        RTMFPUtil::releaseObject);
  if (!m_group->selectNeighbors(m_address, &chosen, false)) return true;
  RTMFPUtil::List records(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  chosen.copyToList(&records);
  for (int32_t index = records.next(0); index > 0; index = records.next(index)) {
    auto* record = static_cast<Group::Heard*>(records.objectAt(index));
    Data* id = record->peerId();
    Data encodings;
    RTMFPUtil::List addresses(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
    record->addresses().copyToList(&addresses);
    bool built = true;
    for (int32_t at = addresses.next(0); at > 0 && built; at = addresses.next(at)) {
      auto* address = static_cast<RTMFPUtil::Sockaddr*>(addresses.objectAt(at));
      // A link-local address means something only on its own link, so it is not passed on to third
      // parties.
      if (MemberExchangeReader::isLinkLocal(*address)) continue;
      uint8_t encoded[32];
      built = encodings.appendBytes(encoded, uint32_t(address->encodeAddress(encoded)));
    }
    // The age is in whole seconds: heard at 93 and sent at 100 gives 7. The address option is
    // written even when empty, and the receiver then keeps the addresses it already has.
    built = built && RTMFPUtil::vluAppend(id->length(), message) &&
            message->appendBytes(id->bytes(), id->length()) &&
            RTMFPUtil::vluAppend(uint32_t(seconds() - record->lastHeard()), message) &&
            RTMFPUtil::appendOption(10, encodings.bytes(), encodings.length(), message) &&
            RTMFPUtil::vluAppend(0, message);
    if (!built) return false;
  }
  return true;
}

// Builds the whole message before writing any of it, so a failed step sends nothing. The header
// options come first, then the zero that ends them, then the records; without that zero the first
// record would be read as more options.
bool Neighbor::exchangeMembers(bool askReply) {
  if (!m_controlOut) return false;
  Data message;
  const uint8_t type = kMemberExchange;
  bool built = message.appendBytes(&type, 1);
  if (built && askReply) built = RTMFPUtil::appendOption(0, nullptr, 0, &message);
  if (built && m_group->isOverConnected()) built = RTMFPUtil::appendOption(15, nullptr, 0, &message);
  uint8_t peerAddress[sizeof(struct sockaddr_storage)];
  uint32_t addressLength = sizeof peerAddress;
  RTMFPUtil::Sockaddr far;
  // An unknown far address just leaves out option 13; it does not fail the exchange.
  if (built && m_controlOut->getPeerAddress(peerAddress, &addressLength) &&
      far.setSockaddr(reinterpret_cast<const struct sockaddr*>(peerAddress))) {
    uint8_t encoded[32];
    const int length = far.encodeAddress(encoded);
    built = RTMFPUtil::appendOption(13, encoded, uint32_t(length), &message);
  }
  RTMFPUtil::Set advertised(RTMFPUtil::sockaddrHashLess, RTMFPUtil::sockaddrEqual, RTMFPUtil::retainObject,
                            RTMFPUtil::releaseObject);
  m_group->advertisedAddresses(&advertised);
  if (built && advertised.count() > 0) {
    Data encodings;
    RTMFPUtil::List list(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
    advertised.copyToList(&list);
    for (int32_t index = list.next(0); index > 0 && built; index = list.next(index)) {
      uint8_t encoded[32];
      const int length = static_cast<RTMFPUtil::Sockaddr*>(list.objectAt(index))->encodeAddress(encoded);
      built = encodings.appendBytes(encoded, uint32_t(length));
    }
    built = built && RTMFPUtil::appendOption(10, encodings.bytes(), encodings.length(), &message);
  }
  built = built && RTMFPUtil::vluAppend(0, &message) && appendMemberRecords(&message);
  return built && writeControl(message.bytes(), message.length());
}

// Takes in what the peer says of itself, then of other members, and finally replies if asked. The
// over-connected flag is cleared before parsing, so it reflects this message alone and stays clear
// when the header is refused.
void Neighbor::receiveMemberExchange(const uint8_t* bytes, uint32_t length) {
  m_state &= uint8_t(~kPeerOverConnected);
  MemberExchangeReader reader(bytes, length);
  MemberExchangeReader::Header header;
  if (!reader.readHeader(&header)) return;
  if (header.overConnected) m_state |= kPeerOverConnected;
  if (header.hasObserved) m_observed.copyFrom(&header.observed);
  // The peer's addresses: the session's far address and what it names.
  RTMFPUtil::List addresses(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  auto* far = new RTMFPUtil::Sockaddr();
  if (currentAddress(far)) {
    far->setOrigin(2);
    addresses.append(far);
  }
  far->release();
  if (header.hasAddresses) {
    // The session address added above counts towards the limit, leaving room for seven more if it
    // was found. Link-local addresses are kept here, as the peer names them for itself.
    MemberExchangeReader::decodeAddresses(header.addresses, header.addressesLength, 0,
                                          MemberExchangeReader::kMaxAddresses, false, &addresses);
  }
  if (Group::Heard* record = m_group->heard(m_peerId, true)) {
    RTMFPUtil::Set set(RTMFPUtil::sockaddrHashLess, RTMFPUtil::sockaddrEqual, RTMFPUtil::retainObject,
                       RTMFPUtil::releaseObject);
    set.addAllFromList(&addresses);
    record->setAddresses(&set, header.hasAddresses);
  }
  // Rounds milliseconds up to seconds, so 1500 becomes 2 and a record is not dropped for a
  // fraction of a second.
  const uint32_t lifetime = (m_group->heardLifetime() + 999) / 1000;
  MemberExchangeReader::Record entry;
  while (reader.nextRecord(&entry) == MemberExchangeReader::kRecord) {
    // A stale record is skipped, and the walk goes on to the next.
    if (entry.age > lifetime) continue;
    RTMFPUtil::ReleasePool pool;
    auto* id = pool.autorelease(new Data(entry.peerId, entry.peerIdLength, 0));
    Group::Heard* record = m_group->heard(id, true);
    // One second is added to the reported age, so at second 100 an age of 7 counts as heard at 92.
    // A report passed from member to member therefore grows older at each step and cannot stay
    // fresh just by being repeated.
    if (!record || !record->touch(seconds() - (entry.age + 1)) || !entry.hasAddresses) continue;
    RTMFPUtil::List given(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
    MemberExchangeReader::decodeAddresses(entry.addresses, entry.addressesLength, 0,
                                          MemberExchangeReader::kMaxAddresses, true, &given);
    // With no usable address left, the record keeps the ones it had.
    if (given.count() == 0) continue;
    RTMFPUtil::Set set(RTMFPUtil::sockaddrHashLess, RTMFPUtil::sockaddrEqual, RTMFPUtil::retainObject,
                       RTMFPUtil::releaseObject);
    set.addAllFromList(&given);
    record->setAddresses(&set, true);
    // The record links its neighbour only once open: an opening one is
    // found by peer ID.
    if (Neighbor* opening = m_group->neighbor(id); opening && !opening->isOpen())
      opening->addCandidateAddresses(&given);
  }
  // The reply goes out after the records are taken in, so it can already draw on them. It does not
  // ask for a reply itself, which keeps two peers from answering each other without end.
  if (header.replyRequested) exchangeMembers(false);
  m_group->earlyConnect();
}

// Opens a sending flow back to the peer on the session of its control flow, so no peer ID or
// address is needed, and ties it to that flow. The result carries a reference that the caller must
// store and later release.
SendFlow* Neighbor::openReturnFlow(uint32_t metadataType, int32_t priority, uint32_t kind) {
  if (!m_controlIn) return nullptr;
  SendFlow* flow = m_group->controller()->openFlow(metadataType, m_controlIn->session(), nullptr, 0,
                                                   kControlBuffer, priority, this);
  if (!flow) return nullptr;
  flow->setKind(kind);
  flow->setReturnAssociation(m_controlIn->flowId(), m_controlIn->session());
  return static_cast<SendFlow*>(flow->retain());
}

// The directed flow is opened at the first send. If it fails later, `onGroupSendFlowFailed`
// empties the slot and the next send opens a new one.
bool Neighbor::sendTo(const uint8_t* bytes, uint32_t length, const int32_t* lifetime) {
  if (!isOpen() || !m_controlIn) return false;
  if (!m_sendToOut)
    m_sendToOut = openReturnFlow(kGroupMetadataDirected, kDirectedPriority, kGroupFlowDirected);
  return m_sendToOut && m_sendToOut->write(bytes, length, lifetime);
}

// Adds to the addresses already known instead of replacing them.
void Neighbor::addCandidateAddresses(const RTMFPUtil::List* addresses) {
  if (!addresses || addresses->count() == 0) return;
  if (Group::Heard* record = m_group->heard(m_peerId, true)) record->addresses().addAllFromList(addresses);
  // An open still waiting for its session tries them too: it may have
  // started before any address of the peer was known.
  if (m_controlOut && !isOpen()) m_group->controller()->addFlowCandidates(m_controlOut, addresses);
}

bool Neighbor::currentAddress(RTMFPUtil::Sockaddr* address) const {
  // Prefers the outgoing flow, and falls back on the incoming one when there is none. The cast
  // gives both branches one type.
  const Flow* flow = m_controlOut ? static_cast<const Flow*>(m_controlOut) : m_controlIn;
  if (!flow || !address) return false;
  struct sockaddr_storage storage {};
  uint32_t length = sizeof storage;
  return flow->getPeerAddress(&storage, &length) &&
         address->setSockaddr(reinterpret_cast<const struct sockaddr*>(&storage));
}

uint32_t Neighbor::roundTripTime() const { return m_controlOut ? m_controlOut->sessionSmoothedRTT() : 0; }

CryptoIdentity* Neighbor::copyFarIdentity() const {
  const Flow* flow = m_controlOut ? static_cast<const Flow*>(m_controlOut) : m_controlIn;
  return flow ? flow->copyFarCertificate() : nullptr;
}

double Neighbor::flowRate(NeighborFlowRate which) const {
  switch (which) {
    case kRatePostingSendData:
      return rateOf(m_postingDataOut);
    case kRatePostingSendControl:
      return rateOf(m_postingOut);
    case kRatePostingReceiveData:
      return rateOf(m_postingDataIn);
    case kRatePostingReceiveControl:
      return rateOf(m_postingIn);
    case kRateRoutingSend:
      return rateOf(m_sendToOut);
    case kRateRoutingReceive: {
      double sum = 0;
      // A peer may have several directed flows open, so their rates are summed, while the other
      // kinds have one flow each. The cast lets a const method walk the set; the visitor changes
      // no member of it.
      const_cast<RTMFPUtil::Set&>(m_sendToIn).forEach(sumRecvRates, &sum);
      return sum;
    }
    case kRateReplicationSend:
      return rateOf(m_replicationOut);
    case kRateReplicationReceive:
      return rateOf(m_replicationIn);
    default:
      return 0;
  }
}

// Ends the link once. The closing flag is set before anything else is touched, so calls that come
// back during the teardown return at once, and the object holds itself until the group has been
// told. Each flow closed here loses its context first, so its end is not reported back to this
// neighbour.
void Neighbor::close() {
  if (m_state & kClosing) return;
  const bool wasOpen = m_state & kOpen;
  m_state |= kClosing;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  if (m_openTimer) m_openTimer->cancel();
  m_openTimer = nullptr;
  if (m_controlOut) {
    m_group->controller()->removeNeighbor(m_controlOut);
    m_controlOut->setUserContext(nullptr);
    m_controlOut->close();
  }
  if (m_controlIn) {
    m_controlIn->setUserContext(nullptr);
    m_controlIn->close();
  }
  for (Flow* flow :
       {static_cast<Flow*>(m_sendToOut), static_cast<Flow*>(m_postingOut), static_cast<Flow*>(m_postingIn),
        static_cast<Flow*>(m_postingDataOut), static_cast<Flow*>(m_postingDataIn)}) {
    if (!flow) continue;
    flow->setUserContext(nullptr);
    flow->close();
  }
  m_postingsToAnnounce.removeAll();
  // The safe walk holds references while closing, so a flow stays valid even if the set changes
  // meanwhile.
  m_sendToIn.forEachSafe(closeRecvFlow, nullptr, RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  m_sendToIn.removeAll();
  m_streamFlowsIn.forEachSafe(closeRecvFlow, nullptr, RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  m_streamFlowsIn.removeAll();
  if (m_replicationOut) {
    m_replicationOut->setUserContext(nullptr);
    m_replicationOut->close();
  }
  m_queuedRequests.removeAll();
  endReplication();
  // Told last, when the flows are down. `wasOpen` lets the group tell a link that had opened from
  // an attempt that never did.
  m_group->neighborClosed(this, m_peerId, wasOpen);
}

// --- Flows.

bool Neighbor::acceptGroupFlow(uint32_t kind, RecvFlow* flow) {
  // A flow of another kind may arrive before the link has opened, so opening is tried here; if it
  // still cannot open, the flow is refused.
  if (!flow || !tryOpen()) return false;
  switch (kind) {
    case kGroupFlowDirected:
      return flow->accept(kControlBuffer, flowContextOf(this), RecvFlow::kInOrder) && m_sendToIn.add(flow);
    case kGroupFlowStreamControl:
      return flow->accept(kControlBuffer, flowContextOf(this), RecvFlow::kInOrder) &&
             m_streamFlowsIn.add(flow);
    case kGroupFlowReplication:
      // One replication flow at a time: a second is refused until the first has ended and emptied
      // the slot.
      if (m_replicationIn || !flow->accept(kPostingBuffer, flowContextOf(this), RecvFlow::kInOrder))
        return false;
      flow->setRatePeriod(kReplicationRateWindow);
      m_replicationIn = static_cast<RecvFlow*>(flow->retain());
      return true;
    case kGroupFlowPosting:
    case kGroupFlowPostingData: {
      // The slot is a reference to the member pointer, so both posting kinds share the check and
      // the store below.
      RecvFlow*& slot = kind == kGroupFlowPosting ? m_postingIn : m_postingDataIn;
      if (slot || !flow->accept(kPostingBuffer, flowContextOf(this), RecvFlow::kInOrder)) return false;
      slot = static_cast<RecvFlow*>(flow->retain());
      return true;
    }
    default:
      return false;
  }
}

// Sends a message to its handler by kind, and only if the flow is the one held for that kind; a
// message from a flow already let go is dropped. The object holds itself because a handler may
// close the link.
void Neighbor::onGroupFlowMessage(uint32_t kind, RecvFlow* flow, const uint8_t* bytes, uint32_t length) {
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  if (kind == kGroupFlowControl && flow == m_controlIn) {
    onControlMessage(bytes, length);
    return;
  }
  if (kind == kGroupFlowPosting && flow == m_postingIn) {
    onPostingMessage(bytes, length);
    return;
  }
  if (kind == kGroupFlowPostingData && flow == m_postingDataIn) {
    onPostingData(bytes, length);
    return;
  }
  if (kind == kGroupFlowReplication && flow == m_replicationIn) {
    onReplicationMessage(bytes, length);
    return;
  }
  if (kind == kGroupFlowStreamControl && m_streamFlowsIn.contains(flow)) {
    onStreamAnnouncement(flow, bytes, length);
    return;
  }
  if (kind == kGroupFlowDirected && m_sendToIn.contains(flow)) {
    // The sender is the address derived from the peer's ID, not something read from the message.
    const RTMFPUtil::UINT256 sender(m_address);
    m_group->deliverRoutedMessage(sender, bytes, length);
  }
}

// The control and posting flows carry the link, so the end of one closes it. Directed, stream and
// replication flows may end alone and are merely forgotten.
void Neighbor::onGroupRecvFlowEnded(uint32_t kind, RecvFlow* flow) {
  if (kind == kGroupFlowControl || kind == kGroupFlowPosting || kind == kGroupFlowPostingData) {
    close();
    return;
  }
  if (kind == kGroupFlowDirected) m_sendToIn.removeIdentical(flow);
  if (kind == kGroupFlowStreamControl) m_streamFlowsIn.removeIdentical(flow);
  if (kind == kGroupFlowReplication && flow == m_replicationIn) {
    RTMFPUtil::ReleasePool pool;
    // The pool takes over the slot's reference, so the flow lives to the end of this block while
    // `failOutstanding` already finds the slot empty.
    pool.autorelease(m_replicationIn);
    m_replicationIn = nullptr;
    failOutstanding();
  }
}

// The first message on a stream flow names its stream, and the flow then passes to that stream. It
// leaves the set at once, so later messages no longer come here; the extra reference keeps it
// alive after the set has let go.
void Neighbor::onStreamAnnouncement(RecvFlow* flow, const uint8_t* bytes, uint32_t length) {
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(flow->retain());
  m_streamFlowsIn.removeIdentical(flow);
  IGroupStream* stream = m_group->openStream(bytes, length);
  // The stream may already be closed when `openStream` returns, for instance because the user
  // ended it on being told; the flow is then closed, as it is when the stream refuses it.
  if (stream && !stream->isClosed() && stream->attachNeighborFlow(this, flow)) return;
  flow->setUserContext(nullptr);
  flow->close();
}

// For the control flow this drives the join; for replication it passes on what `nextRequest`
// answers. The hold is needed because `sendJoin` may close the link.
bool Neighbor::onGroupFlowWritable(uint32_t kind, SendFlow* flow) {
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  if (kind == kGroupFlowControl && flow == m_controlOut) sendJoin();
  if (kind == kGroupFlowReplication && flow == m_replicationOut) return nextRequest();
  return false;
}

// Losing a control or posting flow closes the link. For the other two the slot is emptied before
// its reference is dropped, so nothing can reach a dead flow through it.
void Neighbor::onGroupSendFlowFailed(uint32_t kind, SendFlow* flow, uint32_t) {
  if (kind == kGroupFlowControl || kind == kGroupFlowPosting || kind == kGroupFlowPostingData) {
    close();
    return;
  }
  if (kind == kGroupFlowDirected && flow == m_sendToOut) {
    m_sendToOut = nullptr;
    flow->release();
  }
  if (kind == kGroupFlowReplication && flow == m_replicationOut) {
    m_replicationOut = nullptr;
    // These two flags describe what was said on the lost flow, so they are cleared along with it.
    m_state &= uint8_t(~kWeWantObjects);
    m_replication &= uint8_t(~kWeUnchoked);
    flow->release();
  }
}

}  // namespace RTMFP
