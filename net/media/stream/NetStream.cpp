// The stream's construction on a connection, its reset and close with the
// commands they send, the teardown order, the consumer lists and the
// routes the connection's receive thread delivers through, with the
// unbuffered audio the main thread hands on to timelines or the sound output.
#include "net/media/stream/NetStream.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "media/messages/TCBuffer.h"
#include "media/mix/StreamSoundPlayer.h"
#include "media/sound/SoundData.h"
#include "player/util/TextHelpers.h"
#include "vm/core/values/AtomConversions.h"

namespace net {

namespace {

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return player::asciiLower(x) == player::asciiLower(y);
         });
}

}  // namespace

namespace {

// The chunk writer's weight and the channel's bounds of each kind.
struct ChannelSetting {
  uint32_t weight;
  int32_t limit;
  int32_t dropCount;
};
constexpr ChannelSetting kChannelSettings[kMediaKinds] = {
    {100, 1000, 500},  // audio
    {1, -1, 1},        // video
    {10, -1, 1},       // data, and the stream's commands
    {10, -1, 1},       // kind 3
};

bool hasGroupPrefix(const std::string& specifier) {
  return specifier.size() >= 2 && (specifier[0] == 'G' || specifier[0] == 'g') && specifier[1] == ':';
}

uint8_t secondByte(const TCMessage& message) { return message.payload()[1]; }

}  // namespace

NetStream* NetStream::create(NetConnection* connection, const StreamEnvironment& environment,
                             StreamScriptPeer* peer) {
  // A closed connection deletes no stream any more: a stream made on one
  // has no connection.
  if (connection && connection->isClosed()) connection = nullptr;
  NetStream* stream =
      peer ? new NetStreamPlus(connection, environment, peer) : new NetStream(connection, environment);
  // Only a whole object joins the list: from here the receive thread may
  // call into it.
  if (connection) connection->attachStream(stream);
  return stream;
}

NetStream::NetStream(NetConnection* connection, const StreamEnvironment& environment)
    : m_channels{{connection, this}, {connection, this}, {connection, this}, {connection, this}},
      m_buffer(environment.soundLock),
      m_environment(environment),
      m_connection(connection),
      m_player(environment.player),
      m_securityContext(environment.securityContext),
      m_movieVersion(environment.movieVersion),
      m_soundOutput(*this, environment.soundHost),
      m_time(*this),
      m_statistics(*this, connection),
      m_outgoing(connection, millisecondsOf, this) {
  registerChunkStreams();
  m_buffer.setOwner(this);
  m_input.addFormat(std::make_unique<ByteStreamFormatFLV>(m_input, this));
}

void NetStream::reportSeekPoint(uint32_t timestamp, uint64_t position) {
  if (StreamScriptPeer* peer = scriptPeer()) peer->onSeekPoint(timestamp / 1000.0, double(position));
}

NetStream::~NetStream() {
  close();
  // The teardown after close: the texts, the registrations (each under its
  // lock); the members then go in reverse order, the buffer before the
  // channels.
  for (std::string& name : m_fields.streamNames) name.clear();
  m_groupSpecifier.clear();
  m_audioConsumers.clear();
  m_videoConsumers.clear();
}

void NetStream::registerChunkStreams() {
  NetConnectionTransport* transport = m_connection ? m_connection->transport() : nullptr;
  for (int kind = 0; kind < kMediaKinds; ++kind) {
    NetMessageChannel& channel = m_channels[kind];
    channel.attachChunkStream();
    channel.limit = kChannelSettings[kind].limit;
    channel.dropCount = kChannelSettings[kind].dropCount;
    if (!transport) continue;
    channel.setTransport(transport);
    transport->writer().addStream(channel.chunkStream(), kChannelSettings[kind].weight, uint32_t(kind));
    channel.chunkStreamAdded();
    // The outgoing queue's audio and video sources, beside their channels.
    if (TCChunkStream* source = m_outgoing.pullSource(kind))
      transport->writer().addStream(source, StreamOutgoingQueue::kSourceWeights[kind], uint32_t(kind));
  }
  if (transport) m_outgoing.sourcesAdded();
}

void NetStream::unregisterChunkStreams() {
  NetConnectionTransport* transport = m_connection ? m_connection->transport() : nullptr;
  if (!transport) return;
  // Once closed in the writer, a channel or source is never pulled again,
  // so it may go with the stream; the writer releases the sources.
  TCChunkWriter& writer = transport->writer();
  writer.closeStream(m_channels[kMediaAudio].chunkStream());
  writer.closeStream(m_outgoing.pullSource(kMediaAudio));
  writer.closeStream(m_outgoing.pullSource(kMediaVideo));
  for (int kind : {int(kMediaVideo), int(kMediaData), int(kMediaKind3)})
    writer.closeStream(m_channels[kind].chunkStream());
  for (NetMessageChannel& channel : m_channels) channel.setTransport(nullptr);
}

void NetStream::setStreamId(uint32_t id) {
  if (m_connection) {
    RankedScope streams(m_connection->streamListLock());
    m_streamId = id;
  } else {
    m_streamId = id;
  }
  for (NetMessageChannel& channel : m_channels) channel.retarget(id);
}

NetMessageChannel* NetStream::channelForKind(int kind) {
  return kind >= 0 && kind < kMediaKinds ? &m_channels[kind] : nullptr;
}

// --- Commands ---

bool NetStream::inGroup() const { return hasGroupPrefix(m_groupSpecifier); }

// --- Life cycle ---

void NetStream::reset() {
  m_statistics.logSummary();
  // The video views of the client belong to the outputs; the file input
  // goes here.
  destroyFileInput();
  m_buffer.setBufferTime(m_buffering.bufferTimeMilliseconds());
  if (m_commands.commandsMayGo()) m_commands.sendCommand(m_channels[kCommandChannel], "closeStream", nullptr);
  m_paused = false;
  m_playRequested = false;
  m_time.setSeconds(0);
  m_direction = kIdle;
  {
    platform::CriticalSectionScope frames(m_frameQueue.lock());
    m_frameQueue.setActive(false);
  }
  m_buffer.resetRequestState();
  m_buffering.setMaximumBufferTime(StreamBuffering::kMaximumBufferTime);
  destroyFileInput();
  m_fields.lastVideoCodec = 0;
  m_fields.lastAudioCodec = 0;
  m_fields.audioSampleAccess = false;
  m_fields.videoSampleAccess = false;
  m_statistics.reset();
  m_fields.droppedFrames = 0;
  m_notTransmitting = false;
}

void NetStream::close() {
  if (m_closed) return;
  m_closed = true;
  // First out of the list the receive thread finds streams in: once the
  // lock is released no delivery is running or can start.
  if (m_connection) {
    m_connection->detachStream(this);
    unregisterChunkStreams();
    // Its peer-to-peer flows close with it.
    if (NetConnectionTransport* transport = m_connection->transport())
      transport->peer().closeStream(m_streamId);
    reset();
    if (m_commands.commandsMayGo() && !inGroup()) {
      const double id = double(m_streamId);
      NetMessageChannel& channel =
          m_fields.peerCarried ? m_channels[kCommandChannel] : m_connection->connectionChannel();
      m_commands.sendCommand(channel, "deleteStream", &id);
    }
  }
  m_connection = nullptr;
  if (StreamClient* client = std::exchange(m_client, nullptr)) client->clearNativeBinding();
  for (StreamSource*& source : m_sources) {
    if (StreamSource* attached = std::exchange(source, nullptr)) attached->detachStream(*this);
  }
  // Out of the connection's list, nothing queues audio any more.
  m_soundOutput.close();
  destroyFileInput();
}

void NetStream::playbackBufferReset() {
  m_presentationMode = 0;
  m_time.setClockFromVideo(true);
  if (media::VideoDecompressor* decoder = m_video.decoder()) decoder->flush();
}

// --- State ---

void NetStream::rejoinConnection() {
  if (!m_connection || m_connection->isServerless() ||
      (m_connection->serverCapabilities() & NetConnection::kCapabilitySurvivesTransportLoss) == 0)
    return;
  // The channels' and the outgoing queue's new chunk streams, and the
  // queue's new connection, come with the move itself, which registers
  // them with the new connection's writer.
  setStreamId(0);
  const bool bufferless = m_buffer.bufferTime() == 0 || !m_buffer.requestState().pauseWanted;
  if (m_paused && bufferless) m_commands.sendBufferPause(true);
}

uint32_t NetStream::millisecondsOf(const void* stream) {
  return static_cast<NetStream*>(const_cast<void*>(stream))->nowMs();
}

uint32_t NetStream::nowMilliseconds() {
  if (m_connection) return m_connection->streamTime();
  return net::streamTimeMilliseconds(this);
}

platform::PlatformCriticalSection* NetStream::lockMediaQueues() {
  platform::PlatformCriticalSection* section = nullptr;
  if (m_frameQueue.active()) {
    section = &m_frameQueue.lock();
  } else if (m_buffer.bufferTime() != 0) {
    section = &m_buffer.lock();
  }
  if (section) platform::enterCriticalSection(*section);
  return section;
}

void NetStream::unlockMediaQueues(platform::PlatformCriticalSection* held) {
  if (held) platform::leaveCriticalSection(*held);
}

// --- Video command frames ---

bool NetStream::isMarkerCommandFrame(const TCMessage& message) {
  return TCMessage::mediaKind(message.type()) == kMediaVideo && isVideoCommandFrame(message) &&
         message.timestamp() == 1;
}

bool NetStream::handleVideoCommandFrame(const TCMessage& message, bool flag) {
  if (!isVideoCommandFrame(message)) return false;
  if (message.length() == 1) return true;
  if (m_frameQueue.active() || m_buffer.bufferTime() == 0) return true;
  const uint8_t command = secondByte(message);
  if (command == 0 || command == 2) {
    setPresentationMode(1);
  } else if ((command == 1 || command == 3) && !flag) {
    setPresentationMode(0);
    m_buffer.setSeekData(flag);
  }
  return true;
}

void NetStream::setFileInput(std::unique_ptr<StreamFileInput> input) {
  m_hasFileInput.store(input != nullptr, std::memory_order_release);
  m_fileInput = std::move(input);
}

void NetStream::destroyFileInput() {
  m_hasFileInput.store(false, std::memory_order_release);
  m_fileInput.reset();
}

// --- Consumers ---

void NetStream::addAudioConsumer(StreamAudioConsumer* consumer, uintptr_t data, bool replace) {
  m_audioConsumers.add(consumer, data, replace);
}

void NetStream::removeAudioConsumer(StreamAudioConsumer* consumer) { m_audioConsumers.remove(consumer); }

void NetStream::addVideoConsumer(StreamVideoConsumer* consumer, uintptr_t data, bool replace) {
  m_videoConsumers.add(consumer, data, replace);
}

void NetStream::removeVideoConsumer(StreamVideoConsumer* consumer) { m_videoConsumers.remove(consumer); }

// --- Status ---

bool NetStream::deliverClassicStatus(const StatusEvent& event, bool returnHandlerResult) {
  StreamClient::StatusHandled handled;
  const bool outerDeferral = std::exchange(m_fields.deferral, true);
  if (m_client) handled = m_client->deliverStatus(event);
  m_fields.deferral = outerDeferral;
  // A close the handler asked for runs now that the outermost handler
  // returned.
  if (!outerDeferral && std::exchange(m_fields.resetRequested, false)) reset();
  bool result = returnHandlerResult && handled.returnedTrue;
  const bool isError = sameTextIgnoringCase(event.level, "error");
  if (!handled.ran && isError && !result && m_connection) result = m_connection->sendStatus(event);
  return result;
}

bool NetStream::deliverCallResult(bool isResult, ResponderRecord& responder, const CommandValues& values,
                                  int32_t index) {
  // The responder is the connection's record, made by its script side.
  return m_connection && m_connection->deliverResponse(responder, isResult, values, index);
}

// --- Received media (receive thread, under the stream-list lock) ---

void NetStream::addToPlaybackBuffer(TCMessage* message) { m_buffer.addMessage(message, false); }

void NetStream::playAudioMessage(TCMessage* message) {
  std::unique_ptr<TCMessage> owned(message);
  platform::CriticalSectionScope hold(m_audioConsumers.lock());
  const bool hasPayload = message->length() > 0;
  if (hasPayload && !media::isSupportedSoundFormat(message->payload()[0])) return;
  m_time.updateFromMessage(message->type(), message->timestamp());
  if (hasPayload) m_fields.lastAudioCodec = message->payload()[0] >> 4;
  // Timelines and the sound output are the main thread's: the message
  // waits for its pass.
  m_soundOutput.queueUnbuffered(std::move(owned));
}

// --- Data messages and script callbacks ---

const std::string_view NetStream::kReservedHandlerNames[] = {"publish",
                                                             "play",
                                                             "receiveAudio",
                                                             "receiveVideo",
                                                             "pause",
                                                             "seek",
                                                             "close",
                                                             "attachAudio",
                                                             "attachVideo",
                                                             "send",
                                                             "call",
                                                             "onStatus",
                                                             "setBufferTime",
                                                             "play2",
                                                             "getBufferInfo",
                                                             "onPeerConnect",
                                                             "appendBytes",
                                                             "appendBytesAction",
                                                             {}};

bool NetStream::deliverDataMessage() {
  std::unique_ptr<TCMessage> message;
  if (!m_frameQueue.active()) {
    if (m_buffer.bufferTime() == 0 || (m_paused && !m_buffer.seekData())) return false;
    message.reset(m_buffer.nextDueMessage(kMediaData));
    if (!message) return false;
    const uint32_t tail = m_buffer.tailTimestamp(kMediaData);
    if (tail != kNoStreamTime && tail != message->timestamp()) m_buffer.setSeekData(false);
  } else {
    // A playing sound output holds data back to its position.
    message.reset(m_frameQueue.takeDue(kMediaData, m_soundOutput.playerPosition()));
    if (!message) return false;
  }
  if (!deliverCommandsAhead(*message)) return false;
  m_time.updateFromMessage(message->type(), message->timestamp());
  const uint8_t* payload = message->payload();
  int32_t length = int32_t(message->length());
  if (message->type() == kMessageDataAmf3) {
    if (length == 0 || payload[0] != 0) return false;
    ++payload;
    --length;
  }
  dispatchClassicDataMessage(payload, length, kReservedHandlerNames);
  return true;
}

bool NetStream::deliverCommandsAhead(const TCMessage& message) {
  if (m_connection) m_connection->deliverQueuedStreamResets(m_streamId);
  if (isClosed()) return false;
  m_commands.processCommandsArrivedBefore(message.arrival);
  return !isClosed();
}

void NetStream::multicastStreamReset() {
  StreamRequestState& request = m_buffer.requestState();
  if (m_buffer.bufferTime() != 0 && request.pauseHold && request.pauseSent && !fileStream()) {
    m_buffer.flush(false, true);
    m_buffer.setKeepTimeHeld(false);
    request.pauseSent = false;
  } else {
    m_buffer.flush(false, false);
  }
  m_fields.audioSampleAccess = false;
  m_fields.videoSampleAccess = false;
}

void NetStream::dispatchClassicDataMessage(const uint8_t* payload, int32_t length,
                                           const std::string_view* reserved) {
  StreamCommandTarget* target = commandTarget();
  if (!target) return;
  const std::unique_ptr<CommandValues> values = target->decodeValues(payload, length, kCommandValues);
  if (!values || values->count() == 0) return;
  const std::optional<std::string> name = values->text(0);
  if (!name) return;
  if (sameTextIgnoringCase(*name, "|RtmpSampleAccess")) {
    m_fields.audioSampleAccess = values->count() >= 2 && values->boolean(1).value_or(false);
    m_fields.videoSampleAccess = values->count() >= 3 && values->boolean(2).value_or(false);
    StreamSoundChannel* channel = m_buffer.soundChannel();
    if (channel && channel->sampleAccess) channel->sampleAccess->setGranted(m_fields.audioSampleAccess);
    return;
  }
  for (const std::string_view* r = reserved; r && !r->empty(); ++r)
    if (sameTextIgnoringCase(*name, *r)) return;
  target->invokeCommandHandler(*name, *values, 1, nullptr);
}

bool NetStream::isMetaDataMessage(const TCMessage& message) {
  StreamCommandTarget* target = commandTarget();
  if (!target) return false;
  const std::unique_ptr<CommandValues> values =
      target->decodeValues(message.payload(), int32_t(message.length()), kCommandValues);
  if (!values || values->count() == 0) return false;
  const std::optional<std::string> name = values->text(0);
  return name && sameTextIgnoringCase(*name, "onMetaData");
}

bool NetStream::askPeerConnect(NetStream& publisher, NetStream& subscriber) {
  StreamCommandTarget* target = publisher.commandTarget();
  return !target || target->askPeerConnect(subscriber) != StreamCommandTarget::PeerConnectAnswer::kFalse;
}

double NetStream::nextMessageDue() {
  const uint32_t now = nowMilliseconds();
  uint32_t smallest = kNoStreamTime;
  if (!m_frameQueue.active()) {
    const int32_t clock = m_buffer.clock();
    if (uint32_t(clock) == kNoStreamTime || m_paused || m_buffer.buffering()) return 4294967295.0;
    for (int kind : {int(kMediaVideo), int(kMediaKind3)}) {
      const uint32_t head = m_buffer.headTimestamp(kind);
      if (head != 0 && head != kNoStreamTime) smallest = std::min(smallest, head);
    }
    if (smallest == kNoStreamTime) return 4294967295.0;
    return double(uint32_t(now - uint32_t(clock) + smallest));
  }
  // The sound output's position is the base once the stream plays through
  // one; until then the base is 0.
  const uint32_t base = 0;
  const uint32_t heads[] = {m_frameQueue.headTimestamp(kMediaVideo), m_frameQueue.headTimestamp(kMediaData),
                            m_buffer.headTimestamp(kMediaKind3)};
  for (uint32_t head : heads) {
    if (head == kNoStreamTime) continue;
    const int32_t difference = int32_t(head - base);
    smallest = std::min(smallest, uint32_t(difference < 0 ? 1 : difference));
  }
  if (smallest == kNoStreamTime) return 4294967295.0;
  return double(uint32_t(now + smallest));
}

void NetStream::onUserControlEvent(int32_t eventType, uint32_t value, bool hasValue) {
  switch (eventType) {
    case 1:  // stream end
    case 2:  // stream dry
      m_buffer.setEndOfData();
      return;
    case 43:
    case 45:
      if (hasValue) m_buffering.truncateBuffer(value, false);
      return;
    case 44:
      if (hasValue) m_buffering.truncateBuffer(value, true);
      return;
    case 31:  // the server paused the stream, and its end
    case 32:
      m_statistics.markMeter(uint16_t(eventType));
      return;
    default:
      return;
  }
}

// --- NetStreamPlus ---

NetStreamPlus::~NetStreamPlus() {
  // The script object stops reaching this stream first; then out of every
  // list while this is still the whole object.
  if (StreamScriptPeer* peer = std::exchange(m_peer, nullptr)) peer->nativeStreamGone();
  close();
}

void NetStreamPlus::deliverStatus(const StatusEvent& event) {
  if (!m_peer) return;
  NetStreamFields& state = fields();
  const bool outerDeferral = std::exchange(state.deferral, true);
  m_peer->deliverStatus(event);
  state.deferral = outerDeferral;
  if (!outerDeferral && std::exchange(state.resetRequested, false)) reset();
}

}  // namespace net
