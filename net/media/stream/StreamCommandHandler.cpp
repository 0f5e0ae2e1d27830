// The stream's side of its script methods (StreamMethods.h): the time
// setters' unit rule, the buffer time a script sets, the server's stream
// id with the buffer-length event, the script's close (deferred inside the
// stream's own status handler), the group gate, data messages and remote
// calls, and the info object's figures. The script side (the classic
// stream natives, the bridge) reads the call's arguments and makes the
// results; nothing here runs script but the status delivery.
#include <cmath>
#include <limits>

#include "media/messages/TCBuffer.h"
#include "net/media/stream/NetStream.h"
#include "net/media/stream/StreamMethods.h"
#include "player/core/SettingsManager.h"
#include "vm/core/values/AtomConversions.h"

namespace net {

namespace {

// A serverless stream buffers at least this much, so a file plays smoothly.
constexpr uint32_t kServerlessMinimumBufferTime = 200;
// The user control event that tells the server a stream's buffer length.
constexpr uint16_t kSetBufferLengthEvent = 3;

bool isGroupText(const std::string& specifier) {
  return specifier.size() >= 2 && (specifier[0] == 'G' || specifier[0] == 'g') && specifier[1] == ':';
}

void putBigEndian32(uint8_t* out, uint32_t value) {
  out[0] = uint8_t(value >> 24);
  out[1] = uint8_t(value >> 16);
  out[2] = uint8_t(value >> 8);
  out[3] = uint8_t(value);
}

}  // namespace

uint32_t streamMillisecondsFromSeconds(double seconds) {
  const double milliseconds = seconds * 1000.0;
  if (!(milliseconds > 0)) return 0;
  if (milliseconds >= double(std::numeric_limits<uint32_t>::max()))
    return std::numeric_limits<uint32_t>::max();
  return velmora::doubleToUint32(std::trunc(milliseconds));
}

void NetStream::setBufferTimeFromScript(double seconds) {
  uint32_t milliseconds = streamMillisecondsFromSeconds(seconds);
  if (m_connection && m_connection->isServerless() && milliseconds < kServerlessMinimumBufferTime)
    milliseconds = kServerlessMinimumBufferTime;
  m_buffering.setScriptBufferTime(milliseconds);
}

std::array<uint8_t, 10> NetStream::setBufferLengthEvent(uint32_t streamId, uint32_t bufferMs) {
  std::array<uint8_t, 10> bytes{};
  bytes[0] = uint8_t(kSetBufferLengthEvent >> 8);
  bytes[1] = uint8_t(kSetBufferLengthEvent);
  putBigEndian32(&bytes[2], streamId);
  putBigEndian32(&bytes[6], bufferMs);
  return bytes;
}

void NetStream::assignServerStreamId(uint32_t id) {
  setStreamId(id);
  // Published media queued for the server goes to the stream of that id.
  m_outgoing.setTargetStream(id);
  NetConnectionTransport* transport = m_connection ? m_connection->transport() : nullptr;
  if (!transport) return;
  const std::array<uint8_t, 10> event = setBufferLengthEvent(id, m_buffering.bufferTimeMilliseconds());
  transport->writer().sendUserControl(event.data(), int32_t(event.size()));
  transport->wake();
}

void NetStream::closeFromScript() {
  std::string& published = m_fields.streamNames[0];
  if ((m_directPublish || inGroup()) && !published.empty()) {
    const std::string description = published.substr(1) + " is now unpublished.";
    m_commands.sendStatusCommand("status", "NetStream.Play.UnpublishNotify", description);
    deliverStatus({.code = "NetStream.Unpublish.Success", .level = "status", .description = description});
    published.clear();
    // A direct publisher's subscribers leave it for the connection's
    // unconnected peer streams.
    if (!inGroup()) releasePeerStreams({}, {});
  }
  if (m_fields.peerCarried) deliverStatus({.code = "NetStream.Play.Stop", .level = "status"});
  if (m_fields.deferral) {
    m_fields.resetRequested = true;
    return;
  }
  reset();
}

bool NetStream::groupSpecifierValid() {
  return isGroupText(m_groupSpecifier) && m_environment.groupHooks &&
         m_environment.groupHooks->checkSpecifier(m_groupSpecifier) == 1;
}

bool NetStream::rejectedByGroupGate() {
  if (!m_connection || !groupSpecifierValid()) return false;
  return m_environment.settings && m_environment.settings->hostStreamHook(0, 1, nullptr) != 0;
}

void NetStream::sendDataMessage(bool amf3, const std::function<void(TCBuffer&)>& write) {
  if (!m_connection || !m_connection->isServerless()) {
    TCBuffer out;
    if (amf3) out.writeU8(0);
    write(out);
    // An outgoing data message of the stream: a direct publisher's goes
    // to its subscribers.
    if (!out.failed())
      sendMediaMessage(
          m_channels[kCommandChannel].makeMessage(amf3 ? kMessageDataAmf3 : kMessageDataAmf0, out.data(),
                                                  out.position(), m_commands.commandTimestamp()),
          kMediaData, false);
  }
  // The send bookkeeping of the outgoing queue follows every send; the
  // queue keeps none yet.
}

void NetStream::sendRemoteCall(std::string_view name, bool amf3,
                               const std::function<ResponderRecord*(int32_t)>& makeResponder,
                               const std::function<void(TCBuffer&)>& writeArguments) {
  // Nothing goes without a server (nor from a direct publisher): no
  // responder is made to wait for an answer that cannot come.
  if (!m_commands.commandsMayGo()) return;
  double id = 0;
  if (makeResponder) {
    const int32_t callId = int32_t(m_connection->nextTransactionId());
    if (ResponderRecord* record = makeResponder(callId)) {
      responderListPush(m_connection->responders(), record);
      m_connection->takeTransactionId();
      id = callId;
    }
  }
  m_commands.sendCall(m_channels[kCommandChannel], name, id, amf3, StreamCommands::Stamp::kStreamTime,
                      writeArguments);
}

bool NetStream::moveToConnection(NetConnection& other) {
  const auto movable = [](const NetConnection* connection) {
    return connection && !connection->isClosed() && !connection->isServerless() &&
           (connection->serverCapabilities() & NetConnection::kCapabilitySurvivesTransportLoss);
  };
  if (&other == m_connection || !movable(m_connection) || !movable(&other)) return false;
  unregisterChunkStreams();
  m_connection->detachStream(this);
  m_connection = &other;
  m_outgoing.moveTo(&other);
  for (NetMessageChannel& channel : m_channels) {
    channel.forgetChunkStream();
    channel.setConnection(&other);
  }
  other.attachStream(this);
  // Each channel gets a chunk stream of its own on the new writer; then
  // the stream rejoins (the new server knows no id of it yet).
  registerChunkStreams();
  rejoinConnection();
  return true;
}

std::array<double, 20> NetStream::infoFigures() {
  std::array<double, 20> figures{};
  {
    platform::CriticalSectionScope meters(m_statistics.meterLock());
    figures[0] = m_statistics.meter(StreamStatistics::kMeterAllReceived).windowRate();
    figures[2] = double(m_statistics.meter(StreamStatistics::kMeterAllReceived).averageRate());
    figures[3] = m_statistics.meter(StreamStatistics::kMeterAudioReceived).windowRate();
    figures[5] = m_statistics.meter(StreamStatistics::kMeterVideoReceived).windowRate();
    figures[7] = m_statistics.meter(StreamStatistics::kMeterDataReceived).windowRate();
  }
  figures[1] = m_statistics.byteCountOfKind(0);
  figures[4] = m_statistics.byteCountOfKind(kMessageAudio);
  figures[6] = m_statistics.byteCountOfKind(kMessageVideo);
  figures[8] = m_statistics.byteCountOfKind(kMessageDataAmf0);
  figures[9] = m_fields.droppedFrames;
  figures[10] = m_statistics.playbackBytesPerSecond();
  // Waiting media while playing: bytes from the playback buffer with a
  // buffer time, else from the frame queue while it takes appended data;
  // seconds from the frame queue first, then the buffer.
  if (m_direction == kPlaying) {
    const bool buffered = m_buffer.bufferTime() != 0;
    const bool queueActive = m_frameQueue.active();
    for (int kind = 0; kind < 3; ++kind) {
      if (buffered) figures[11 + kind] = m_buffer.queueBytes(kind);
      else if (queueActive) figures[11 + kind] = m_frameQueue.queueBytes(kind);
      const double queued = queueActive ? m_frameQueue.queueDuration(kind) : 0;
      figures[14 + kind] = (queued > 0 ? queued : m_buffer.queueSpan(kind)) / 1000.0;
    }
  }
  // No channel runs over a peer-to-peer flow yet: no round trip, and the
  // stored loss figures.
  figures[17] = 0;
  figures[18] = m_statistics.lossFigure(0);
  figures[19] = m_statistics.lossFigure(1);
  return figures;
}

}  // namespace net
