// The stream's command messages: what it sends (closeStream, deleteStream,
// the internal pause, replies, status commands to subscribers, the
// script's seek and pause) and the handling of every command it receives
// from the server or from a subscriber.
//
// Received payloads are decoded by the script side (StreamCommandTarget)
// to at most 64 values; a cut or malformed payload gives the values read
// before it, and fewer than three end the handling. Transaction ids that
// no responder waits for are dropped.
#include <cmath>
#include <memory>
#include <string>

#include "media/messages/TCBuffer.h"
#include "net/media/stream/StreamCommands.h"

#include "net/media/stream/NetStream.h"
#include "player/security/SecurityScopes.h"
#include "player/util/TextHelpers.h"
#include "vm/core/values/AtomConversions.h"

namespace net {

namespace {

using player::equalsIgnoreCase;

bool named(const std::string& name, const char* text) { return equalsIgnoreCase(name.c_str(), text); }

}  // namespace

// --- Sending ---

// Times beyond the 32-bit stamp wrap as the message header does.
uint32_t StreamCommands::commandTimestamp() {
  const double milliseconds = m_stream.time().seconds() * 1000.0;
  return milliseconds >= 0 ? velmora::doubleToUint32(std::trunc(milliseconds)) : 0;
}

bool StreamCommands::commandsMayGo() const {
  const NetConnection* connection = m_stream.connection();
  return connection && !connection->isClosed() && !connection->isServerless() &&
         !m_stream.publishesDirectly();
}

bool StreamCommands::mayAnswer() const {
  const NetConnection* connection = m_stream.connection();
  return connection && !connection->isClosed() && !connection->isServerless();
}

bool StreamCommands::peerWantsAmf3() {
  return m_stream.scriptPeer() && m_stream.scriptPeer()->objectEncoding() >= 3;
}

void StreamCommands::sendStreamCommand(NetMessageChannel& channel, bool amf3,
                                       const std::function<void(TCBuffer&)>& write, Stamp stamp) {
  // AMF3 framing: the same AMF0 values after a leading 0.
  TCBuffer out;
  if (amf3) out.writeU8(0);
  write(out);
  if (out.failed()) return;
  sendConnectionMessage(channel, amf3 ? kMessageCommandAmf3 : kMessageCommandAmf0, out.data(), out.position(),
                        stamp == Stamp::kStreamTime ? commandTimestamp() : m_stream.nowMs());
}

void StreamCommands::sendCall(NetMessageChannel& channel, std::string_view name, double id, bool amf3,
                              Stamp stamp, const std::function<void(TCBuffer&)>& writeRest) {
  sendStreamCommand(
      channel, amf3,
      [&](TCBuffer& out) {
        writeAmfString(out, name);
        writeAmfNumber(out, id);
        writeAmfNull(out);
        writeRest(out);
      },
      stamp);
}

void StreamCommands::sendCommand(NetMessageChannel& channel, std::string_view name, const double* number) {
  // reset's and close's commands follow the connection's encoding.
  const bool amf3 = m_stream.scriptPeer() && m_stream.connection()->objectEncoding() >= 3;
  sendCall(channel, name, 0, amf3, Stamp::kStreamTime, [&](TCBuffer& out) {
    if (number) writeAmfNumber(out, *number);
  });
}

void StreamCommands::sendBufferPause(bool force) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  if (m_stream.hasFileInput() || !commandsMayGo()) return;
  StreamRequestState& request = buffer.requestState();
  if (!force && (buffer.bufferTime() == 0 || !request.pauseWanted || !buffer.bufferedPlay())) return;
  const double position = double(buffer.requestedTime());
  buffer.setKeepTimeHeld(true);
  ++request.internalPauseCount;
  sendCall(commandChannel(), "pause", 0, peerWantsAmf3(), Stamp::kStreamTime, [&](TCBuffer& out) {
    writeAmfBoolean(out, true);
    writeAmfNumber(out, position);
  });
  request.pauseWanted = false;
}

void StreamCommands::sendStatusCommand(std::string_view level, std::string_view code,
                                       std::string_view description) {
  // To the server, or for a stream that stands for a subscribing peer to
  // that peer: the direct-publish flag does not hold it back.
  if (!mayAnswer()) return;
  const bool amf3 = m_stream.scriptPeer() && m_stream.connection()->objectEncoding() > 2;
  TCBuffer out;
  if (amf3) out.writeU8(0);
  writeAmfString(out, "onStatus");
  writeAmfNumber(out, 0);
  writeAmfNull(out);
  writeAmfObjectBegin(out);
  writeAmfPropertyName(out, "level");
  writeAmfString(out, level);
  writeAmfPropertyName(out, "code");
  writeAmfString(out, code);
  if (!description.empty()) {
    writeAmfPropertyName(out, "description");
    writeAmfString(out, description);
  }
  writeAmfObjectEnd(out);
  if (out.failed()) return;
  m_stream.sendMediaMessage(commandChannel().makeMessage(amf3 ? kMessageCommandAmf3 : kMessageCommandAmf0,
                                                         out.data(), out.position(), m_stream.nowMs()),
                            kMediaData, false);
}

double StreamCommands::commandTransactionId(const CommandValues& arguments) {
  StreamCommandTarget* target = m_stream.commandTarget();
  if (arguments.count() <= 2 || !arguments.isObject(2) || !target) return 0;
  const int32_t id = int32_t(m_stream.connection()->nextTransactionId());
  ResponderRecord* record = target->makeResponder(arguments, 2, id);
  if (!record) return 0;
  responderListPush(m_stream.connection()->responders(), record);
  m_stream.connection()->takeTransactionId();
  return double(id);
}

void StreamCommands::sendScriptCommand(std::string_view name, const CommandValues& arguments,
                                       const std::function<void(TCBuffer&)>& writeRest) {
  const double id = commandTransactionId(arguments);
  // Stamped with the stream layer's clock, not the stream time.
  sendCall(commandChannel(), name, id, peerWantsAmf3(), Stamp::kClock, writeRest);
}

void StreamCommands::sendSeekCommand(const CommandValues& arguments, bool raw) {
  // A stream published to peers has no server side to seek.
  if (!commandsMayGo()) return;
  sendScriptCommand(raw ? "seekRaw" : "seek", arguments, [&](TCBuffer& out) {
    for (int32_t i = 3; i < arguments.count(); ++i) arguments.writeValue(out, i);
  });
}

void StreamCommands::sendPauseCommand(const CommandValues& arguments, bool pause) {
  if (!mayAnswer()) return;
  // Whole seconds: servers read the position so.
  const double position = std::trunc(m_stream.time().seconds()) * 1000.0;
  sendScriptCommand("pauseRaw", arguments, [&](TCBuffer& out) {
    writeAmfBoolean(out, pause);
    writeAmfNumber(out, position);
  });
}

// --- Receiving ---

void StreamCommands::processCommands() {
  for (int32_t i = 0; i < NetStream::kCommandsPerPass && !m_stream.isClosed(); ++i) {
    std::unique_ptr<TCMessage> message(commandChannel().takeIncoming(kMessageCommandAmf0));
    if (!message) return;
    onCommandMessage(*message);
  }
}

void StreamCommands::processCommandsArrivedBefore(uint64_t arrival) {
  while (!m_stream.isClosed()) {
    std::unique_ptr<TCMessage> message(commandChannel().takeIncoming(kMessageCommandAmf0, arrival));
    if (!message) return;
    onCommandMessage(*message);
  }
}

void StreamCommands::onCommandMessage(const TCMessage& message) {
  NetStreamFields& fields = m_stream.fields();
  const uint8_t* data = message.payload();
  int32_t length = int32_t(message.length());
  if (message.type() == kMessageCommandAmf3) {
    if (!peerWantsAmf3() || length < 1 || data[0] != 0) return;
    ++data;
    --length;
  } else if (message.type() != kMessageCommandAmf0) {
    return;
  }
  StreamCommandTarget* target = m_stream.commandTarget();
  if (!target) return;
  // The whole handling runs in the client's context: its handlers and the
  // calls the server makes on it.
  player::SecurityContextScope context(m_stream.player(), target->securityContext());
  const std::unique_ptr<CommandValues> values = target->decodeValues(data, length, NetStream::kCommandValues);
  if (!values || values->count() < 3) return;
  const std::optional<std::string> name = values->text(0);
  if (!name) return;
  const std::optional<double> number = values->number(1);
  const int32_t id = number ? velmora::doubleToInt32(*number) : 0;

  if (named(*name, "_result") || named(*name, "_error")) {
    const bool isResult = named(*name, "_result");
    if (!m_stream.connection()) return;
    ResponderRecord* record = *m_stream.connection()->responders();
    while (record && record->callId != id) record = record->next;
    if (!record) return;
    if (!m_stream.deliverCallResult(isResult, *record, *values, 3) && !isResult)
      target->deliverStatusInfo(*values, 3);
    responderListRemove(m_stream.connection()->responders(), id);
    return;
  }
  if (named(*name, "onStatus")) return onStatusCommand(*values);
  if (named(*name, "receiveAudio")) {
    const std::optional<bool> receive = values->boolean(3);
    if (!receive) return;
    const bool was = std::exchange(fields.receiveAudio, *receive);
    // An empty audio message ends the audio at the subscriber.
    if (was && !*receive && mayAnswer())
      sendConnectionMessage(*m_stream.channelForKind(kMediaAudio), kMessageAudio, nullptr, 0,
                            commandTimestamp());
    return;
  }
  if (named(*name, "receiveVideo")) {
    if (const std::optional<bool> receive = values->boolean(3)) fields.receiveVideo = *receive;
    return;
  }
  if (named(*name, "closeStream")) return m_stream.leavePublisher();
  if (named(*name, "pause") || named(*name, "pauseRaw")) return onSubscriberPause(*values);
  if (named(*name, "play")) return m_stream.handlePeerPlay(*values);

  // A call of the server on the client.
  TCBuffer result;
  const bool handled = target->invokeCommandHandler(*name, *values, 3, id != 0 ? &result : nullptr);
  if (id != 0) answerCall(double(id), handled, result);
}

void StreamCommands::answerCall(double id, bool handled, const TCBuffer& result) {
  if (!mayAnswer()) return;
  // The error object follows the id directly: servers read it there.
  sendStreamCommand(commandChannel(), peerWantsAmf3(),
                    [&](TCBuffer& out) { writeAmfCallAnswer(out, id, handled, result, false); });
}

void StreamCommands::onStatusCommand(const CommandValues& values) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  StreamCommandTarget* target = m_stream.commandTarget();
  const std::optional<std::string> code = values.textProperty(3, "code");
  if (!code) return target->deliverStatusInfo(values, 3);
  StreamRequestState& request = buffer.requestState();
  const bool bufferedServerPlay =
      buffer.bufferTime() != 0 && buffer.bufferedPlay() && !m_stream.hasFileInput();
  bool deliver = true;
  if (bufferedServerPlay) {
    if (*code == "NetStream.Pause.Notify" && request.internalPauseCount >= 1) {
      // The answer to an internal pause: scripts never asked for it.
      --request.internalPauseCount;
      deliver = false;
    } else if (*code == "NetStream.Unpause.Notify") {
      deliver = false;
    } else if (*code == "NetStream.Play.Start") {
      request.stoppedMark = false;
    } else if (*code == "NetStream.Play.Stop") {
      request.stoppedMark = true;
    }
  }
  if (deliver) target->deliverStatusInfo(values, 3);
  if (*code == "NetStream.Publish.BadName" && !m_stream.isClosed()) m_stream.reset();
}

void StreamCommands::onSubscriberPause(const CommandValues& values) {
  NetStreamFields& fields = m_stream.fields();
  if (const std::optional<bool> paused = values.boolean(3)) {
    fields.subscriberPaused = *paused;
  } else if (values.isUndefined(3)) {
    fields.subscriberPaused = !fields.subscriberPaused;
  }
  // The published name without its first character.
  const std::string& published = fields.streamNames[0];
  const std::string name = published.empty() ? std::string() : published.substr(1);
  if (fields.subscriberPaused) {
    sendStatusCommand("status", "NetStream.Pause.Notify", "Pausing " + name);
    return;
  }
  sendStatusCommand("status", "NetStream.Unpause.Notify", "Unpausing " + name);
  sendStatusCommand("status", "NetStream.Play.Start", "Started playing " + name);
}

NetMessageChannel& StreamCommands::commandChannel() {
  return *m_stream.channelForKind(NetStream::kCommandChannel);
}

}  // namespace net
