// The stream's notification pass and its data delivery while it loads
// metadata. Events are recorded in the playback buffer wherever they
// happen (the sound thread, the receive thread, the stream's locked
// operations); the pass runs on the main thread, takes and clears them
// under the buffer's lock and reports them only once the lock is left, so
// no script ever runs under it.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "media/messages/TCBuffer.h"
#include "net/media/connection/CommandValues.h"
#include "net/media/stream/NetStream.h"
#include "net/media/stream/StreamPlaybackBuffer.h"

namespace net {

namespace {

// A pass reports at most this often.
constexpr uint32_t kNotifyInterval = 100;

// The events of one pass, in the order scripts see them. The buffer's
// empty and full events take their two places in the order they happened.
enum NotifyEvent : int {
  kNotifyPause,
  kNotifyUnpause,
  kNotifySeek,
  kNotifyStep,
  kNotifyPlayStart,
  kNotifyPlayStop,
  kNotifyBufferFirst,
  kNotifyBufferSecond,
  kNotifyFlush,
  kNotifyEvents,
};

constexpr std::string_view kBufferEmpty = "NetStream.Buffer.Empty";
constexpr std::string_view kBufferFull = "NetStream.Buffer.Full";

// No values: a handler called with no argument.
class NoValues final : public CommandValues {
 public:
  int32_t count() const override { return 0; }
  std::optional<std::string> text(int32_t) const override { return std::nullopt; }
  std::optional<double> number(int32_t) const override { return std::nullopt; }
  bool isObject(int32_t) const override { return false; }
  std::optional<std::string> textProperty(int32_t, std::string_view) const override { return std::nullopt; }
  std::optional<double> numberProperty(int32_t, std::string_view) const override { return std::nullopt; }
};

}  // namespace

void StreamPlaybackBuffer::requestPauseNotify() {
  platform::CriticalSectionScope hold(m_lock);
  m_pauseNotify = true;
}

void StreamPlaybackBuffer::requestUnpauseNotify() {
  platform::CriticalSectionScope hold(m_lock);
  m_unpauseNotify = true;
}

void StreamPlaybackBuffer::requestPlayStartNotify() {
  platform::CriticalSectionScope hold(m_lock);
  m_playStartNotify = true;
}

void StreamPlaybackBuffer::deliverNotifications(StatusTarget& stream) {
  if (!m_owner) return;
  // Only this pass writes the last time, on the main thread. In the
  // clock's first 100 ms the difference wraps and nothing is held back.
  if (m_owner->nowMilliseconds() - kNotifyInterval < m_lastNotifyTime) return;
  std::array<std::string_view, kNotifyEvents> events{};
  uint32_t seekTime = 0;
  {
    platform::CriticalSectionScope hold(m_lock);
    m_lastNotifyTime = m_owner->nowMilliseconds();
    if (std::exchange(m_pauseNotify, false)) events[kNotifyPause] = "NetStream.Pause.Notify";
    if (std::exchange(m_unpauseNotify, false)) events[kNotifyUnpause] = "NetStream.Unpause.Notify";
    if (std::exchange(m_seekNotify, false)) {
      events[kNotifySeek] = "NetStream.Seek.Notify";
      seekTime = m_seekNotifyTime;
    }
    if (std::exchange(m_stepNotify, false)) events[kNotifyStep] = "NetStream.Step.Notify";
    if (std::exchange(m_playStartNotify, false)) {
      events[kNotifyPlayStart] = "NetStream.Play.Start";
      // The stopped mark stays: it accompanies every later play start.
      if (m_request.stoppedMark) {
        events[kNotifyPlayStop] = "NetStream.Play.Stop";
        events[kNotifyFlush] = "NetStream.Buffer.Flush";
      }
    }
    const uint32_t empty = std::exchange(m_bufferEmptyTime, kNoStreamTime);
    const uint32_t full = std::exchange(m_bufferFullTime, kNoStreamTime);
    int next = kNotifyBufferFirst;
    if (empty < full) {
      events[next++] = kBufferEmpty;
      if (full != kNoStreamTime) events[next] = kBufferFull;
    } else {
      if (full != kNoStreamTime) events[next++] = kBufferFull;
      if (empty != kNoStreamTime) events[next] = kBufferEmpty;
    }
    if (std::exchange(m_flushPending, false)) events[kNotifyFlush] = "NetStream.Buffer.Flush";
  }
  for (int i = 0; i < kNotifyEvents; ++i) {
    if (events[size_t(i)].empty()) continue;
    StatusEvent event{events[size_t(i)], "status"};
    std::string description;
    if (i == kNotifySeek) {
      description = "Seeking " + std::to_string(seekTime) + ";client-inBufferSeek";
      event.description = description;
    }
    stream.deliverStatus(event);
  }
}

bool NetStream::deliverMetadataMessage() {
  const std::unique_ptr<TCMessage> message(m_buffer.nextDueMessage(kMediaData));
  if (!message || !deliverCommandsAhead(*message)) return false;
  if (message->type() == kMessageDataAmf0 && message->length() == 0) {
    deliverPlayComplete();
    m_fields.loadMetadata = false;
    return true;
  }
  const uint8_t* payload = message->payload();
  int32_t length = int32_t(message->length());
  if (message->type() == kMessageDataAmf3 && length > 0) {
    if (payload[0] != 0) return false;
    ++payload;
    --length;
  }
  dispatchClassicDataMessage(payload, length, kReservedHandlerNames);
  return true;
}

void NetStream::deliverPlayComplete() {
  StreamCommandTarget* target = commandTarget();
  if (!target) return;
  std::unique_ptr<CommandValues> status;
  if (StreamScriptPeer* peer = scriptPeer()) {
    status = peer->createOnPlayStatusCompleteObject();
  } else {
    // Without a script peer the object is built here, with the same two
    // properties the stream class's method gives it.
    TCBuffer bytes;
    writeAmfObjectBegin(bytes);
    writeAmfPropertyName(bytes, "level");
    writeAmfString(bytes, "status");
    writeAmfPropertyName(bytes, "code");
    writeAmfString(bytes, "NetStream.Play.Complete");
    writeAmfObjectEnd(bytes);
    status = target->decodeValues(bytes.data(), int32_t(bytes.position()), 1);
  }
  // A failed build still calls the handler, with no object.
  const NoValues none;
  const CommandValues& argument = status ? *status : static_cast<const CommandValues&>(none);
  target->invokeCommandHandler("onPlayStatus", argument, 0, nullptr);
}

}  // namespace net
