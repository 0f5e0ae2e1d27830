// The stream's construction on a connection, its reset and close with the
// commands they send, the teardown order, the consumer lists and the
// routes the connection's receive thread delivers through.
#include "net/media/stream/NetStream.h"

#include <chrono>
#include <utility>

#include "media/messages/TCBuffer.h"

namespace net {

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

// A stream time in milliseconds; times beyond the 32-bit stamp wrap as the
// message header does.
uint32_t millisecondsOf(double seconds) {
  const double milliseconds = seconds * 1000.0;
  if (!(milliseconds >= 0)) return 0;
  return uint32_t(uint64_t(milliseconds) & 0xFFFFFFFFu);
}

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
      m_connection(connection),
      m_player(environment.player),
      m_securityContext(environment.securityContext),
      m_movieVersion(environment.movieVersion) {
  registerChunkStreams();
  m_buffer.setOwner(this);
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
  }
}

void NetStream::unregisterChunkStreams() {
  NetConnectionTransport* transport = m_connection ? m_connection->transport() : nullptr;
  if (!transport) return;
  // Once closed in the writer, a channel is never pulled again, so it may
  // go with the stream.
  for (NetMessageChannel& channel : m_channels) {
    transport->writer().closeStream(channel.chunkStream());
    channel.setTransport(nullptr);
  }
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

bool NetStream::commandsMayGo() const {
  return m_connection && !m_connection->isClosed() && !m_connection->isServerless() && !m_directPublish;
}

uint32_t NetStream::streamTimeMilliseconds() { return millisecondsOf(streamTimeSeconds()); }

void NetStream::sendCommand(NetMessageChannel& channel, std::string_view name, const double* number) {
  // AMF3 only towards a script peer on a connection of object encoding 3
  // or more: the same values after a leading 0.
  const bool amf3 = scriptPeer() && m_connection->objectEncoding() >= 3;
  TCBuffer out;
  if (amf3) out.writeU8(0);
  writeAmfString(out, name);
  writeAmfNumber(out, 0);
  writeAmfNull(out);
  if (number) writeAmfNumber(out, *number);
  if (out.failed()) return;
  sendConnectionMessage(channel, amf3 ? kMessageCommandAmf3 : kMessageCommandAmf0, out.data(), out.position(),
                        streamTimeMilliseconds());
}

bool NetStream::inGroup() const { return hasGroupPrefix(m_groupSpecifier); }

// --- Life cycle ---

void NetStream::reset() {
  // The summary line of the statistics log and the video views of the
  // client belong to the outputs; the file input goes here.
  destroyFileInput();
  m_buffer.setBufferTime(m_bufferTime);
  if (commandsMayGo()) sendCommand(m_channels[kCommandChannel], "closeStream", nullptr);
  m_paused = false;
  m_playRequested = false;
  setStreamTimeSeconds(0);
  m_direction = kIdle;
  {
    platform::CriticalSectionScope frames(m_frameRateLock);
    m_fields.currentFrameRate = 0;
    m_fields.frameCounter = 0;
    for (uint32_t& time : m_fields.frameTimes) time = 0;
  }
  m_buffer.resetRequestState();
  m_maximumBufferTime = kMaximumBufferTime;
  destroyFileInput();
  m_fields.lastVideoCodec = 0;
  m_fields.lastAudioCodec = 0;
  m_fields.audioSampleAccess = false;
  m_fields.videoSampleAccess = false;
  for (double& figure : m_lossFigures) figure = 0;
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
    reset();
    if (commandsMayGo() && !inGroup()) {
      const double id = double(m_streamId);
      NetMessageChannel& channel =
          m_fields.peerCarried ? m_channels[kCommandChannel] : m_connection->connectionChannel();
      sendCommand(channel, "deleteStream", &id);
    }
  }
  m_connection = nullptr;
  if (StreamClient* client = std::exchange(m_client, nullptr)) client->clearNativeBinding();
  for (StreamSource*& source : m_sources) {
    if (StreamSource* attached = std::exchange(source, nullptr)) attached->detachStream(*this);
  }
  destroyFileInput();
}

void NetStream::playbackBufferReset() {
  m_presentationMode = 0;
  m_clockFromVideo = true;
}

// --- State ---

void NetStream::setBufferTime(uint32_t milliseconds) {
  m_bufferTime = milliseconds;
  m_buffer.setBufferTime(milliseconds);
}

double NetStream::streamTimeSeconds() {
  platform::CriticalSectionScope hold(m_streamLock);
  return m_streamTime;
}

void NetStream::setStreamTimeSeconds(double seconds) {
  platform::CriticalSectionScope hold(m_streamLock);
  m_streamTime = seconds;
}

uint32_t NetStream::nowMilliseconds() {
  if (m_connection) return m_connection->streamTime();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void NetStream::setFileInput(std::unique_ptr<StreamFileInput> input) {
  m_hasFileInput.store(input != nullptr, std::memory_order_release);
  m_fileInput = std::move(input);
}

void NetStream::destroyFileInput() {
  m_hasFileInput.store(false, std::memory_order_release);
  m_fileInput.reset();
}

void NetStream::truncateBuffer(uint32_t time, bool appendEndOfSequence) {
  if (hasFileInput() || m_buffer.bufferTime() == 0) return;
  m_buffer.truncateFrom(time, appendEndOfSequence);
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

void NetStream::deliverStatus(const StatusEvent& event) {
  if (m_client) m_client->deliverStatus(event);
}

bool NetStream::deliverCallResult(bool, ResponderRecord&, const CommandValues&, int32_t) { return false; }

// --- Received media (receive thread, under the stream-list lock) ---

void NetStream::countMessageBytes(uint32_t, uint8_t) {
  // The byte meters count here once the stream keeps them.
}

void NetStream::addToPlaybackBuffer(TCMessage* message) {
  // Queued as received; the admission rules of a playing stream (key
  // frames after a reset, the pause hold, the request times) sit in front
  // of this once the receive path has them.
  if (message->type() == kMessageDataAmf0) {
    m_buffer.appendDataMessage(message);
  } else {
    m_buffer.append(message);
  }
}

void NetStream::playAudioMessage(TCMessage* message) {
  // Unbuffered audio goes to the sound output, which the stream does not
  // have yet: the message is dropped, as audio for no output is.
  delete message;
}

void NetStream::queueIncoming(TCMessage* message, bool) {
  // The frame queue of unbuffered video and data is not built yet.
  delete message;
}

void NetStream::onUserControlEvent(int32_t eventType, uint32_t value, bool hasValue) {
  switch (eventType) {
    case 1:  // stream end
    case 2:  // stream dry
      m_buffer.setEndOfData();
      return;
    case 43:
    case 45:
      if (hasValue) truncateBuffer(value, false);
      return;
    case 44:
      if (hasValue) truncateBuffer(value, true);
      return;
    default:
      return;
  }
}

// --- NetStreamPlus ---

NetStreamPlus::~NetStreamPlus() {
  // Out of every list while this is still the whole object.
  close();
  m_peer = nullptr;
}

void NetStreamPlus::deliverStatus(const StatusEvent& event) {
  if (m_peer) m_peer->deliverStatus(event);
}

}  // namespace net
