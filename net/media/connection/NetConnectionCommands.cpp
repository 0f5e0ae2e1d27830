// The connection's command traffic on the player thread: the prepared
// connect command, calls with their transaction ids, the pass over the
// server's commands and answers, the posted codes and the status record
// queue.
//
// Invariant: every handler may close the connection or let its script
// object go; after each delivery the pass reads m_scriptObject again and
// stops when it is gone. Nothing here deletes the connection: the service
// pass does, between connections.
#include <chrono>
#include <memory>

#include "media/messages/TCMessage.h"
#include "net/media/connection/NetConnection.h"
#include "net/media/connection/NetGroup.h"
#include "player/util/TextHelpers.h"
#include "vm/core/values/AtomConversions.h"

namespace net {

namespace {

// The information values of a group record's kind (the table of
// StatusRecord::Kind); the posting's message id is made into messageId.
std::span<const StatusValue> groupRecordValues(const StatusRecord& record, StatusValue (&values)[3],
                                               std::string& messageId) {
  const std::span<const uint8_t> bytes(record.bytes);
  const auto number = [](std::string_view name, double value) {
    return StatusValue{name, StatusValue::kNumber, value};
  };
  const auto text = [](std::string_view name, std::string_view value) {
    return StatusValue{name, StatusValue::kText, 0, value};
  };
  const auto message = [](std::string_view name, std::span<const uint8_t> value) {
    return StatusValue{name, StatusValue::kMessage, 0, {}, false, value};
  };
  const double index = double(record.index);
  switch (record.kind) {
    case StatusRecord::kGroupIndex:
      values[0] = number("index", index);
      return {values, 1};
    case StatusRecord::kGroupRequest:
      values[0] = number("index", index);
      values[1] = number("requestID", record.requestId);
      return {values, 2};
    case StatusRecord::kGroupObject:
      values[0] = number("index", index);
      values[1] = message("object", bytes);
      return {values, 2};
    case StatusRecord::kGroupPosting:
      messageId = sha256Hex(bytes);
      values[0] = message("message", bytes);
      values[1] = text("messageID", messageId);
      return {values, 2};
    case StatusRecord::kGroupRouted:
      values[0] = message("message", bytes);
      values[1] = text("from", record.peer);
      values[2] = StatusValue{"fromLocal", StatusValue::kBoolean, 0, {}, record.fromLocal};
      return {values, 3};
    case StatusRecord::kGroupNeighbor:
      values[0] = text("neighbor", record.neighbor);
      values[1] = text("peerID", record.peer);
      return {values, 2};
    default:
      return {};
  }
}

}  // namespace
namespace {

using player::equalsIgnoreCase;
using player::startsWithIgnoreCase;

constexpr int32_t kCommandsPerPass = 16;
constexpr int32_t kValuesPerMessage = 64;

void writeOptionalText(TCBuffer& out, const std::optional<std::string>& text) {
  if (text) {
    writeAmfString(out, *text);
  } else {
    writeAmfUndefined(out);
  }
}

// The codecs the connect command offers.
constexpr double kConnectCapabilities = 232;
constexpr double kConnectAudioCodecs = 119;
constexpr double kConnectVideoCodecs = 124;
constexpr double kConnectVideoFunction = 1;

}  // namespace

uint32_t NetConnection::streamTime() const {
  if (m_clock) return m_clock(m_clockContext);
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

int32_t NetConnection::objectEncoding() {
  const std::optional<uint32_t> encoding =
      m_scriptObject ? m_scriptObject->scriptObjectEncoding() : std::nullopt;
  return encoding ? int32_t(*encoding) : 0;
}

bool NetConnection::sendCommand(const std::function<void(TCBuffer&)>& writeValues) {
  const bool amf3 = outgoingAmfVersion() == 3;
  TCBuffer out;
  if (amf3) out.writeU8(0);
  writeValues(out);
  if (out.failed()) return false;
  sendConnectionMessage(m_channel, amf3 ? kMessageCommandAmf3 : kMessageCommandAmf0, out.data(),
                        out.position(), streamTime());
  return true;
}

TCMessage* NetConnection::makeConnectCommand(const ConnectFields& fields, bool ppad) {
  TCBuffer out;
  writeAmfString(out, "connect");
  writeAmfNumber(out, double(m_nextTransactionId));
  writeAmfObjectBegin(out);
  const std::string_view app =
      !fields.app.empty() && fields.app[0] == '/' ? std::string_view(fields.app).substr(1) : fields.app;
  writeAmfPropertyName(out, "app");
  writeAmfString(out, app);
  writeAmfPropertyName(out, "plumoVer");
  writeAmfString(out, fields.playerVersion);
  writeAmfPropertyName(out, "swfUrl");
  writeOptionalText(out, fields.swfUrl);
  writeAmfPropertyName(out, "tcUrl");
  writeAmfString(out, fields.tcUrl);
  writeAmfPropertyName(out, "ppad");
  writeAmfBoolean(out, ppad);
  writeAmfPropertyName(out, "capabilities");
  writeAmfNumber(out, kConnectCapabilities);
  writeAmfPropertyName(out, "audioCodecs");
  writeAmfNumber(out, kConnectAudioCodecs);
  writeAmfPropertyName(out, "videoCodecs");
  writeAmfNumber(out, kConnectVideoCodecs);
  writeAmfPropertyName(out, "videoFunction");
  writeAmfNumber(out, kConnectVideoFunction);
  writeAmfPropertyName(out, "pageUrl");
  writeOptionalText(out, fields.pageUrl);
  // A script connection names the encoding it speaks, which the server's
  // answer must repeat.
  if (const std::optional<uint32_t> encoding =
          m_scriptObject ? m_scriptObject->scriptObjectEncoding() : std::nullopt) {
    writeAmfPropertyName(out, "objectEncoding");
    writeAmfNumber(out, double(*encoding));
  }
  writeAmfObjectEnd(out);
  if (m_scriptObject) m_scriptObject->writeConnectArguments(out);
  if (out.failed()) return nullptr;
  return m_channel.makeMessage(kMessageCommandAmf0, out.data(), out.position(), streamTime());
}

void NetConnection::prepareConnectCommands(const ConnectFields& fields) {
  m_speaksToServer = true;
  TCMessage* viaProxy = makeConnectCommand(fields, true);
  TCMessage* direct = makeConnectCommand(fields, false);
  if (m_transport) {
    m_transport->setConnectCommands(viaProxy, direct);
  } else {
    delete viaProxy;
    delete direct;
  }
  ++m_nextTransactionId;
}

int64_t NetConnection::call(std::string_view method,
                            const std::function<ResponderRecord*(int32_t)>& makeResponder,
                            const std::function<void(TCBuffer&)>& writeArguments,
                            const std::function<void(TCBuffer&)>& writeArgumentArray) {
  if (m_serverless) return -1;
  if (FAPPacket* packet = headPacket(); packet && !packet->isClosed()) {
    std::string response = "/";
    uint32_t id = 0;
    if (makeResponder) {
      id = m_nextTransactionId++;
      responderListPush(&m_responders, makeResponder(int32_t(id)));
      response += std::to_string(id);
    }
    TCBuffer body;
    if (writeArgumentArray) writeArgumentArray(body);
    if (body.failed()) return -1;
    packet->addMessage(method, response, body.data(), body.position());
    return id;
  }
  uint32_t id = 0;
  if (makeResponder) {
    id = m_nextTransactionId++;
    responderListPush(&m_responders, makeResponder(int32_t(id)));
  }
  const bool sent = sendCommand([&](TCBuffer& out) {
    writeAmfString(out, method);
    writeAmfNumber(out, double(id));
    writeAmfNull(out);
    if (writeArguments) writeArguments(out);
  });
  return sent ? int64_t(id) : -1;
}

void NetConnection::sendSharedObjectMessage(uint8_t type, const uint8_t* bytes, size_t length) {
  if (m_closed || length > size_t(INT32_MAX)) return;
  sendConnectionMessage(m_channel, type, bytes, int32_t(length), streamTime());
}

void NetConnection::processSharedObjectMessages() {
  for (int32_t i = 0; i < kCommandsPerPass && m_sharedObjectReceiver; ++i) {
    std::unique_ptr<TCMessage> message(m_channel.takeIncoming(kMessageSharedObjectAmf0));
    if (!message) return;
    m_sharedObjectReceiver->receiveSharedObjectMessage(message->type(), message->payload(),
                                                       message->length());
  }
}

void NetConnection::processIncoming() {
  drainStatusQueue();
  processSharedObjectMessages();
  processConnectionCommands();
  processStreamCommands();
  serviceStreamPlayback();
}

void NetConnection::serviceStreamPlayback() {
  forEachListedStream([](TransportStream& stream) { stream.servicePlayback(); });
}

void NetConnection::forEachListedStream(const std::function<void(TransportStream&)>& visit) {
  // Each stream is found again in the list before it is visited: a script
  // a visit ran may have closed the connection, or the stream.
  std::vector<TransportStream*> streams;
  {
    RankedScope hold(m_streamLock);
    for (TransportStream* stream = m_streams; stream; stream = stream->nextStream) streams.push_back(stream);
  }
  for (TransportStream* stream : streams) {
    bool listed = false;
    {
      RankedScope hold(m_streamLock);
      for (TransportStream* s = m_streams; s && !listed; s = s->nextStream) listed = s == stream;
    }
    if (listed) visit(*stream);
  }
}

void NetConnection::processStreamCommands() {
  forEachStatusStream([](StatusTarget& target) { target.processCommands(); });
}

bool NetConnection::anyStreamBusy() {
  // Every stream, also one without a server's id (a stream playing a file
  // on a connection made to null).
  bool busy = false;
  forEachListedStream([&](TransportStream& stream) {
    if (auto* target = dynamic_cast<StatusTarget*>(&stream)) busy = target->videoPass() || busy;
  });
  return busy;
}

void NetConnection::forEachStatusStream(const std::function<void(StatusTarget&)>& visit) {
  // By id, each found again outside the list's lock: a handler may run
  // script, which may close the connection and with it the streams.
  std::vector<uint32_t> ids;
  {
    RankedScope streams(m_streamLock);
    for (TransportStream* stream = m_streams; stream; stream = stream->nextStream)
      if (stream->streamId() != 0) ids.push_back(stream->streamId());
  }
  for (const uint32_t id : ids)
    if (StatusTarget* target = statusTargetOfStream(id)) visit(*target);
}

void NetConnection::processConnectionCommands() {
  for (int32_t i = 0; i < kCommandsPerPass; ++i) {
    std::unique_ptr<TCMessage> message(m_channel.takeIncoming(kMessageCommandAmf0));
    if (!message) return;
    if (!m_scriptObject) continue;  // released unread
    if (!handleCommand(*message)) return;
  }
}

bool NetConnection::handleCommand(TCMessage& message) {
  const uint8_t* data = message.payload();
  int32_t length = int32_t(message.length());
  if (message.type() == kMessageCommandAmf3) {
    // AMF0-framed values behind one zero byte.
    if (length < 1 || data[0] != 0) return false;
    ++data;
    --length;
  }
  std::unique_ptr<CommandValues> values = m_scriptObject->decodeValues(data, length, kValuesPerMessage);
  // The object may have gone while its values were read.
  if (!m_scriptObject) return true;
  if (!values || values->count() < 3) return false;
  const std::optional<std::string> name = values->text(0);
  if (!name) return false;
  const double id = values->number(1).value_or(0);

  if (id == 1) {
    handleConnectAnswer(equalsIgnoreCase(name->c_str(), "_error"), *values);
    return true;
  }
  const bool isResult = equalsIgnoreCase(name->c_str(), "_result");
  if (isResult || equalsIgnoreCase(name->c_str(), "_error")) {
    // An id that is no integer matches no call.
    const int32_t callId = velmora::doubleToInt32(id);
    if (double(callId) != id) return true;
    ResponderRecord* record = m_responders;
    while (record && record->callId != callId) record = record->next;
    if (!record) return true;
    if (!deliverResponse(*record, isResult, *values, 3) && !isResult) sendStatusInfo(*values, 3);
    responderListRemove(&m_responders, callId);
    return true;
  }
  if (equalsIgnoreCase(name->c_str(), "onStatus")) {
    // The server saw this side's address change: the peer-to-peer
    // interface announces the new addresses.
    const std::optional<std::string> code = values->textProperty(3, "code");
    if (code && m_transport && equalsIgnoreCase(code->c_str(), "NetConnection.AddressChange.Notify"))
      m_transport->peer().addressesChanged();
    sendStatusInfo(*values, 3);
    return true;
  }
  TCBuffer result;
  const bool handled = invokeCommandHandler(*name, *values, 3, id != 0 ? &result : nullptr);
  if (id != 0) answerServerCall(id, handled, &result);
  return true;
}

void NetConnection::answerServerCall(double id, bool handled, TCBuffer* result) {
  sendCommand([&](TCBuffer& out) { writeAmfCallAnswer(out, id, handled, *result, true); });
}

void NetConnection::handleConnectAnswer(bool failed, const CommandValues& values) {
  if (!m_scriptObject || !m_scriptObject->hasConnectedProperty()) return;
  m_scriptObject->setConnected(!failed);
  if (!m_scriptObject) return;
  // The proxy the transport found and connected through, for the script.
  if (!failed && m_transport) {
    ProxyInfo proxy;
    if (m_transport->discoveredProxy(proxy)) m_scriptObject->setPpadInfo(proxy);
    if (!m_scriptObject) return;
  }
  // No further connect command goes out.
  if (!failed) setConnectHandoff(nullptr);
  // A peer-to-peer connection to a server is up now: its interface
  // enables its events and announces the device's addresses.
  if (!failed && m_transport) m_transport->peer().completeConnection();
  if (m_inStatusCallback) return;
  if (!failed && values.isObject(3)) {
    const double encoding = values.numberProperty(3, "objectEncoding").value_or(0);
    if (encoding != double(objectEncoding())) {
      m_inStatusCallback = true;
      if (m_scriptObject) m_scriptObject->setUri(nullptr);
      sendStatus({"NetConnection.Connect.Failed", "error", "objectEncoding error"});
      notifyClosed();
      if (m_transport) m_transport->close(1);
      m_inStatusCallback = false;
      return;
    }
  }
  if (!failed && values.isObject(2)) {
    if (std::optional<double> capabilities = values.numberProperty(2, "capabilities"))
      m_serverCapabilities = velmora::doubleToUint32(*capabilities);
  }
  m_inStatusCallback = true;
  sendStatusInfo(values, 3);
  m_inStatusCallback = false;
}

void NetConnection::deliverPostedCodes() {
  for (const std::string& code : takePostedCodes()) {
    // A code posted while a connect result is delivered is dropped.
    if (m_inStatusCallback) continue;
    m_inStatusCallback = true;
    sendStatus({code, "status"});
    m_inStatusCallback = false;
  }
}

void NetConnection::queueStatusEvent(std::string_view code, std::string_view level, StatusTarget* target) {
  auto* record = new StatusRecord;
  record->kind = StatusRecord::kConnection;
  record->code = code;
  record->level = level;
  if (target) {
    record->target = target;
    record->field = startsWithIgnoreCase(record->code.c_str(), "NetStream") ? "stream" : "group";
  }
  queueStatusRecord(record);
}

void NetConnection::queueStreamStatus(StatusRecord::Kind kind, std::string_view code, std::string_view level,
                                      uint32_t streamId) {
  auto* record = new StatusRecord;
  record->kind = kind;
  record->code = code;
  record->level = level;
  record->targetStreamId = streamId;
  if (kind == StatusRecord::kConnection || kind == StatusRecord::kStreamWithField) record->field = "stream";
  queueStatusRecord(record);
}

StatusTarget* NetConnection::statusTargetOfStream(uint32_t streamId) {
  RankedScope streams(m_streamLock);
  // A stream of the list that takes status (the list also holds streams
  // that only route media).
  return dynamic_cast<StatusTarget*>(findStream(streamId));
}

void NetConnection::queueStatusRecord(StatusRecord* record) {
  record->next = nullptr;
  RankedScope hold(m_statusLock);
  if (m_statusTail) {
    m_statusTail->next = record;
  } else {
    m_statusHead = record;
  }
  m_statusTail = record;
}

void NetConnection::queuePeerWork() {
  auto* record = new StatusRecord;
  record->kind = StatusRecord::kPeerWork;
  queueStatusRecord(record);
}

void NetConnection::queueGroupEvent(std::unique_ptr<RTMFPGroupEvent> event) {
  if (!event) return;
  auto* target = static_cast<StatusTarget*>(event->target);
  if (event->kind == StatusRecord::kConnection) {
    queueStatusEvent(event->code, event->level, target);
    return;
  }
  auto* record = new StatusRecord;
  record->kind = event->kind;
  if (event->kind == StatusRecord::kStreamReset) record->targetStreamId = event->streamId;
  else record->target = target;
  record->code = std::move(event->code);
  record->level = std::move(event->level);
  record->name = std::move(event->name);
  record->peer = std::move(event->peer);
  record->neighbor = std::move(event->neighbor);
  record->index = event->index;
  record->requestId = event->requestId;
  record->fromLocal = event->fromLocal;
  record->bytes = std::move(event->bytes);
  queueStatusRecord(record);
}

void NetConnection::forgetStatusTarget(StatusTarget* target) {
  RankedScope hold(m_statusLock);
  StatusRecord* previous = nullptr;
  for (StatusRecord* record = m_statusHead; record;) {
    StatusRecord* next = record->next;
    if (record->target == target && record->kind != StatusRecord::kConnection) {
      (previous ? previous->next : m_statusHead) = next;
      if (m_statusTail == record) m_statusTail = previous;
      delete record;
    } else {
      if (record->target == target) {
        record->target = nullptr;
        record->field.clear();
      }
      previous = record;
    }
    record = next;
  }
}

void NetConnection::drainStatusQueue() {
  for (;;) {
    std::unique_ptr<StatusRecord> record;
    {
      RankedScope hold(m_statusLock);
      record.reset(m_statusHead);
      if (!record) break;
      m_statusHead = record->next;
      if (!m_statusHead) m_statusTail = nullptr;
    }
    deliverStatusRecord(*record);
  }
  if (m_connectFailedPending.exchange(false) && m_scriptObject) {
    // Without a peer interface that is still active, a flagged failure is
    // reported on a connection that never connected and on one that did.
    sendStatus({"NetConnection.Connect.Failed", "error"});
    if (m_scriptObject) m_scriptObject->setConnected(false);
    RankedScope streams(m_streamLock);
    for (TransportStream* stream = m_streams; stream; stream = stream->nextStream) stream->reset();
  }
  serveIncomingPeers();
}

void NetConnection::deliverQueuedStreamResets(uint32_t streamId) {
  StatusRecord* resets = nullptr;
  StatusRecord** resetsTail = &resets;
  {
    RankedScope hold(m_statusLock);
    StatusRecord* previous = nullptr;
    for (StatusRecord* record = m_statusHead; record;) {
      StatusRecord* next = record->next;
      if (record->kind == StatusRecord::kStreamReset && record->targetStreamId == streamId) {
        (previous ? previous->next : m_statusHead) = next;
        if (m_statusTail == record) m_statusTail = previous;
        record->next = nullptr;
        *resetsTail = record;
        resetsTail = &record->next;
      } else {
        previous = record;
      }
      record = next;
    }
  }
  while (resets) {
    std::unique_ptr<StatusRecord> record(std::exchange(resets, resets->next));
    deliverStatusRecord(*record);
  }
}

void NetConnection::serveIncomingPeers() {
  PeerInterface::IncomingPeer incoming;
  for (;;) {
    // Only a running interface takes answers; until then the peers wait.
    const RtmfpInterfaceStatus* status = m_transport ? m_transport->peer().rtmfpStatus() : nullptr;
    if (!status || status->state() != RtmfpInterfaceStatus::kRunning) return;
    PeerInterface& peer = m_transport->peer();
    if (!peer.takeIncomingPeer(incoming)) return;
    // A refused peer's flow closes, so nothing of it stays waiting; a
    // connection without a script world to serve it refuses it too.
    const uint32_t most = m_scriptObject ? m_scriptObject->maxPeerConnections()
                                         : ConnectionScriptObject::kDefaultMaxPeerConnections;
    if (int64_t(peer.servedPeerCount()) >= int64_t(most)) {
      peer.answerIncomingPeer(incoming, nullptr);
      return;
    }
    TransportStream* stream = m_scriptObject ? m_scriptObject->makeIncomingPeerStream() : nullptr;
    // Script ran: the connection may have closed meanwhile, and the
    // stream with it.
    if (!m_transport) return;
    if (stream && !isListed(stream)) stream = nullptr;
    m_transport->peer().answerIncomingPeer(incoming, stream);
    if (stream)
      queueStreamStatus(StatusRecord::kConnection, "NetStream.Connect.Success", "status", stream->streamId());
  }
}

bool NetConnection::isListed(const TransportStream* stream) {
  RankedScope streams(m_streamLock);
  for (TransportStream* listed = m_streams; listed; listed = listed->nextStream)
    if (listed == stream) return true;
  return false;
}

uint32_t NetConnection::takeFreePeerStreamId() {
  RankedScope streams(m_streamLock);
  // Ids are 24 bits on the wire; past the last one the counter starts over.
  const uint32_t first = m_speaksToServer ? kServerPeerStreamIds : kDirectPublishStreamId + 1;
  for (;;) {
    if (m_nextPeerStreamId < first || m_nextPeerStreamId > 0xFFFFFF) m_nextPeerStreamId = first;
    const uint32_t id = m_nextPeerStreamId++;
    bool held = id == 0 || id == kDirectPublishStreamId;
    for (TransportStream* stream = m_streams; stream && !held; stream = stream->nextStream)
      held = stream->streamId() == id;
    if (!held) return id;
  }
}

void NetConnection::deliverStatusRecord(StatusRecord& record) {
  // Only the player thread destroys streams, so the target found here
  // stays for the delivery (which runs outside the stream-list lock).
  if (record.targetStreamId) {
    record.target = statusTargetOfStream(*record.targetStreamId);
    if (!record.target) return;
  }
  switch (record.kind) {
    case StatusRecord::kConnection:
      if (!m_scriptObject) return;
      if (equalsIgnoreCase(record.code.c_str(), "NetConnection.Connect.Success"))
        m_scriptObject->setConnected(true);
      sendStatus({record.code, record.level, {}, record.field, record.target});
      return;
    case StatusRecord::kPeerWork:
      if (m_transport) m_transport->peer().doPendingWork();
      return;
    default:
      break;
  }
  // The target kinds: a record without a target, or whose target has no
  // script object, goes without an event.
  if (!record.target || !record.target->hasScriptObject()) return;
  switch (record.kind) {
    case StatusRecord::kStreamError:
      record.target->deliverStatus({record.code, "error"});
      return;
    case StatusRecord::kStreamWithField:
      record.target->deliverStatus({record.code, record.level, {}, record.field, record.target});
      return;
    case StatusRecord::kStreamReset:
      record.target->deliverStatus({"NetStream.MulticastStream.Reset", "status"});
      // Script ran: a stream named by id is looked up again.
      if (StatusTarget* target =
              record.targetStreamId ? statusTargetOfStream(*record.targetStreamId) : record.target)
        target->multicastStreamReset();
      return;
    default:
      break;
  }
  // The named group kinds (7, 13 and above) carry "name".
  if (record.kind == StatusRecord::kGroupStreamName || record.kind >= StatusRecord::kGroupNamed) {
    record.target->deliverStatus({record.code, "status", {}, "name", nullptr, record.name});
    return;
  }
  std::string messageId;
  StatusValue values[3];
  StatusEvent event{record.code, "status"};
  event.values = groupRecordValues(record, values, messageId);
  record.target->deliverStatus(event);
}

void NetConnection::freeStatusQueue() {
  RankedScope hold(m_statusLock);
  while (StatusRecord* record = m_statusHead) {
    m_statusHead = record->next;
    delete record;
  }
  m_statusTail = nullptr;
}

}  // namespace net
