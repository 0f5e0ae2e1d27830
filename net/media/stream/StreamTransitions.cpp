// The stream's play, publish and play2 transitions (NetStream::
// interceptCall): on a serverless connection the stream plays a file
// through its FileStream (the stream is the file's owner, served each tick
// by servicePlayback) or the bytes a script appends, and nothing reaches a
// server; on a server connection it prepares its playback state, answers
// what it can from its buffer, rewrites "play2" into "play" where the
// transition allows, and publishes into groups or directly to peers.
//
// Units: time arguments are milliseconds; a play2 option in seconds is
// multiplied by 1000 in the rewrite. A negative "switch" offset becomes the
// stream time plus min(buffered length, 3 s), both in seconds.
#include <algorithm>
#include <cmath>
#include <string>

#include "net/media/stream/NetStream.h"
#include "net/media/stream/StreamDownload.h"
#include "player/util/TextHelpers.h"
#include "vm/core/values/AtomConversions.h"

namespace net {

namespace {

// A serverless stream buffers at least this much.
constexpr uint32_t kLocalMinimumBufferTime = 200;
// The most a negative switch offset reaches past the stream time.
constexpr double kSwitchLookAheadSeconds = 3.0;

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return player::asciiLower(x) == player::asciiLower(y);
         });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && sameName(text.substr(0, prefix.size()), prefix);
}

// The published name without its leading "/", or "NULL" without one.
std::string shownName(const std::string& published) {
  return published.empty() ? "NULL" : published.substr(1);
}

// The stream's media file, and the download that feeds it when the file
// comes from a network URL.
class FileStreamInput final : public StreamFileInput, public StreamDownloadFeed {
 public:
  FileStreamInput(player::FileStreamOwner& owner, int32_t movieVersion, StreamFileAccess& access)
      : stream(owner, movieVersion), access(access) {}
  ~FileStreamInput() override {
    if (download) download->detach();
  }
  void downloadData(const uint8_t* data, uint32_t length, int64_t totalLength) override {
    stream.onDownloadData(data, length, totalLength);
  }
  void downloadGone() override { download = nullptr; }
  // A redirect's target passes the player's decision the first URL passed.
  bool mayFollowRedirect(const char* url) override { return access.mayPlay(access.resolve(url)); }

  player::FileStream stream;
  StreamFileAccess& access;
  StreamDownloadURLStream* download = nullptr;
};

}  // namespace

player::FileStream* NetStream::fileStream() const {
  auto* input = dynamic_cast<FileStreamInput*>(m_fileInput.get());
  return input ? &input->stream : nullptr;
}

StreamCallOutcome NetStream::interceptCall(std::string_view name, StreamCallArguments& arguments) {
  if (m_connection && m_connection->isServerless()) return localCall(name, arguments);
  return serverCall(name, arguments);
}

// --- Serverless ---

StreamCallOutcome NetStream::localCall(std::string_view name, StreamCallArguments& arguments) {
  if (sameName(name, "play2") || sameName(name, "loadMetadata")) {
    const std::optional<std::string> streamName = arguments.textProperty(3, "streamName");
    if (!arguments.isObject(3) || !streamName) return StreamCallOutcome::done();
    if (sameName(name, "loadMetadata")) m_fields.loadMetadata = true;
    std::vector<StreamCallValue> play{StreamCallValue::ofText(*streamName)};
    if (const std::optional<double> start = arguments.numberProperty(3, "start"))
      play.push_back(StreamCallValue::ofNumber(*start * 1000.0));
    return StreamCallOutcome::play(std::move(play));
  }
  if (sameName(name, "play")) return playLocally(arguments);
  if (sameName(name, "seek") && m_direction == kPlaying) {
    const std::optional<double> number = arguments.number(3);
    if (!number) return StreamCallOutcome::done();
    const int32_t target = velmora::doubleToInt32(std::round(*number));
    if (player::FileStream* file = fileStream()) {
      if (target >= 0) {
        m_buffer.flush(true, false);
        file->requestSeek(target);
        m_playRequested = true;
      }
      return StreamCallOutcome::done();
    }
    if (target >= 0) {
      m_buffer.flush(true, false);
      m_playRequested = true;
    }
    const std::string point = std::to_string(target / 1000.0);
    deliverStatus(
        {.code = "NetStream.Seek.Notify", .level = "status", .field = "seekPoint", .fieldText = point});
    return StreamCallOutcome::done();
  }
  if (sameName(name, "pause") && m_direction == kPlaying) {
    const std::optional<bool> wanted = arguments.boolean(3);
    if (wanted && *wanted == m_paused) return StreamCallOutcome::done();
    togglePause(arguments);
    if (!m_fields.inputActive) return StreamCallOutcome::done();
    if (m_paused) {
      deliverStatus({.code = "NetStream.Pause.Notify", .level = "status", .description = "Pausing"});
    } else {
      deliverStatus({.code = "NetStream.Unpause.Notify", .level = "status", .description = "Unpausing"});
      deliverStatus({.code = "NetStream.Play.Start", .level = "status", .description = "Started playing"});
    }
  }
  return StreamCallOutcome::done();
}

void NetStream::togglePause(StreamCallArguments&) {
  m_paused = !m_paused;
  if (m_paused) {
    m_pauseStart = m_time.clock().position(nowMs());
    return;
  }
  // The clock moves on by the time spent paused.
  const uint32_t now = nowMs();
  const uint32_t position = m_pauseStart;
  m_time.clock().stop();
  m_time.clock().start(int32_t(position), int32_t(now));
}

StreamCallOutcome NetStream::playLocally(StreamCallArguments& arguments) {
  if (arguments.count() < 4) return StreamCallOutcome::done();
  const std::optional<double> startNumber = arguments.number(4);
  const bool fromStart = !startNumber || *startNumber != 0;
  const std::optional<std::string> name = arguments.text(3);
  reset();
  if (name) {
    if (m_environment.fileAccess)
      setFileInput(std::make_unique<FileStreamInput>(*this, m_movieVersion, *m_environment.fileAccess));
  } else {
    m_fields.inputActive = true;
    m_input.resetBegin();
  }
  m_buffering.setBufferTime(std::max(m_buffering.bufferTimeMilliseconds(), kLocalMinimumBufferTime));
  m_direction = kPlaying;
  m_buffer.flush(true, false);
  // Nothing waits for a requested time: a file plays from where it reads.
  m_buffer.setKeepTimeHeld(false);
  m_playRequested = true;
  std::optional<bool> result;
  if (name) {
    result = false;
    if (startsWithIgnoringCase(*name, "asfunction:")) {
      m_transitionPending = true;
    } else if (fileStream()) {
      const UrlResolution url = m_environment.fileAccess->resolve(*name);
      if (m_environment.fileAccess->mayPlay(url)) result = playUrl(url, fromStart);
    }
  }
  m_paused = false;
  return result ? StreamCallOutcome::answered(*result) : StreamCallOutcome::done();
}

bool NetStream::playUrl(const UrlResolution& url, bool fromStart) {
  auto* input = static_cast<FileStreamInput*>(m_fileInput.get());
  const bool fileRoad = url.m_protocol == kProtocolFile || url.m_protocol == kProtocolNetworkShare ||
                        url.m_protocol == kProtocolApp || url.m_protocol == kProtocolAppStorage;
  if (fileRoad) return input->stream.play(url);
  if (!m_environment.downloads) return false;
  const uint32_t flags = kDownloadRequestFlags | (fromStart ? 0 : kDownloadWithoutStartFlag);
  StreamDownloadURLStream* download =
      StreamDownloadURLStream::open(m_environment.downloads->downloadRoad(), url, flags, *input);
  if (!download) return false;
  input->download = download;
  // The media file waits for the download's first bytes.
  input->stream.play(url);
  if (!m_fields.scriptFlag) {
    download->startLoad();
    return true;
  }
  // The check's completion finds the download again by its id: the stream
  // may have played something else, or gone, meanwhile.
  player::ASyncManager* queue = &download->manager();
  const int32_t id = download->targetId();
  m_environment.downloads->checkPolicyFile(m_environment.securityContext, url, [queue, id] {
    if (StreamDownloadURLStream* waiting = StreamDownloadURLStream::find(*queue, id)) waiting->startLoad();
  });
  return true;
}

// --- Server connections ---

StreamCallOutcome NetStream::serverCall(std::string_view name, StreamCallArguments& arguments) {
  if (sameName(name, "play2") && arguments.isObject(3)) return play2OnServer(arguments);
  if (sameName(name, "play")) return playOnServer(arguments);
  if (sameName(name, "publish")) return publish(arguments);
  if (sameName(name, "seek") && m_direction == kPlaying && m_buffer.bufferTime() != 0) {
    const std::optional<double> number = arguments.number(3);
    if (!number) return {};
    const double target = std::trunc(*number);
    if (canSeekInBuffer()) {
      if (m_paused && !hasFileInput()) m_paused = false;
      m_buffer.flush(true, false);
      m_lastRequestedStart = target;
      m_playRequested = true;
      return {};
    }
    m_commands.sendSeekCommand(arguments, false);
    return StreamCallOutcome::done();
  }
  if (sameName(name, "pause")) {
    const std::optional<bool> wanted = arguments.boolean(3);
    if (m_direction == kIdle && wanted && !*wanted) {
      m_direction = kPlaying;
      return {};
    }
    if (m_direction != kPlaying) return {};
    m_paused = wanted ? *wanted : !m_paused;
    if (m_paused) m_pauseStart = m_time.clock().position(nowMs());
    // A stream that may seek in its buffer keeps its place and asks the
    // server through its own pause sender; any other call goes as it is.
    if (!canSeekInBuffer()) return {};
    m_commands.sendPauseCommand(arguments, m_paused);
    return StreamCallOutcome::done();
  }
  return {};
}

StreamCallOutcome NetStream::play2OnServer(StreamCallArguments& arguments) {
  const std::optional<std::string> transition = arguments.textProperty(3, "transition");
  const std::optional<std::string> streamName = arguments.textProperty(3, "streamName");
  const std::optional<double> start = arguments.numberProperty(3, "start");
  const std::optional<double> length = arguments.numberProperty(3, "len");
  const auto playFalse = [] { return StreamCallOutcome::play({StreamCallValue::ofBoolean(false)}); };
  const auto reset = [&] {
    if (!streamName) return playFalse();
    std::vector<StreamCallValue> play{StreamCallValue::ofText(*streamName)};
    if (length) {
      play.push_back(StreamCallValue::ofNumber(start ? *start * 1000.0 : -2));
      play.push_back(StreamCallValue::ofNumber(*length * 1000.0));
    } else if (start) {
      play.push_back(StreamCallValue::ofNumber(*start * 1000.0));
    }
    return StreamCallOutcome::play(std::move(play));
  };
  if (!transition || sameName(*transition, "reset")) return reset();
  if (sameName(*transition, "stop")) return playFalse();
  if (sameName(*transition, "append")) {
    if (!streamName) return playFalse();
    return StreamCallOutcome::play(
        {StreamCallValue::ofText(*streamName), StreamCallValue::ofNumber(start ? *start * 1000.0 : -2),
         StreamCallValue::ofNumber(length ? *length * 1000.0 : -1), StreamCallValue::ofBoolean(false)});
  }
  if (sameName(*transition, "resume")) {
    if (m_buffer.bufferLength() == 0 && m_time.seconds() == 0) return reset();
    arguments.setNumberProperty(3, "offset", m_lastRequestedStart * 0.001);
    m_buffer.requestState().pauseHold = true;
    m_transitionPending = true;
    return {};
  }
  if (sameName(*transition, "switch")) {
    if (const std::optional<double> offset = arguments.numberProperty(3, "offset")) {
      const double now = m_time.seconds();
      if (*offset < 0) {
        const double buffered = m_buffer.bufferLength() / 1000.0;
        arguments.setNumberProperty(3, "offset", now + std::min(buffered, kSwitchLookAheadSeconds));
      } else if (*offset <= now) {
        deliverStatus({.code = "NetStream.Play.Failed",
                       .level = "error",
                       .description = "Switch offset is earlier than current stream time"});
        return StreamCallOutcome::done();
      }
    }
  }
  m_transitionPending = true;
  return {};
}

StreamCallOutcome NetStream::playOnServer(StreamCallArguments& arguments) {
  m_transitionPending = true;
  if (!m_directPublish && m_direction == kPublishing) m_direction = kIdle;
  bool resetting = m_direction != kPlaying;
  if (const std::optional<bool> first = arguments.boolean(3)) {
    if (!*first) {
      m_transitionPending = false;
      resetting = true;
    }
    m_paused = false;
  }
  const std::optional<bool> seventh = arguments.boolean(7);
  if ((seventh && *seventh) || resetting ||
      (arguments.count() < 8 && !hasFileInput() && m_buffer.bufferTime() != 0 && canSeekInBuffer())) {
    m_time.setSeconds(0);
    resetting = true;
  }
  m_direction = kPlaying;
  m_buffer.setBufferTime(m_buffering.bufferTimeMilliseconds());
  // A buffered play is the buffer's buffered play; a new one starts from
  // an empty buffer that waits for no resent message (a fresh buffer holds
  // its time for one, which a play never sends).
  m_buffer.setBufferedPlay(m_buffering.bufferTimeMilliseconds() != 0);
  if (resetting) m_buffer.flush(false, false);
  if (groupSpecifierValid()) {
    StreamGroupHooks* hooks = m_environment.groupHooks;
    if (arguments.boolean(3)) {
      hooks->stopSubscription(*this);
      return StreamCallOutcome::done();
    }
    const std::optional<std::string> name = arguments.text(3);
    if (!name) return StreamCallOutcome::done();
    if (!hooks->subscribe(*this, *name)) {
      deliverStatus({.code = "NetStream.Play.Failed", .level = "error"});
      return StreamCallOutcome::done();
    }
    const std::string shown = !name->empty() && (*name)[0] == '/' ? name->substr(1) : *name;
    deliverStatus(
        {.code = "NetStream.Play.Reset", .level = "status", .description = "Playing and resetting " + shown});
    deliverStatus(
        {.code = "NetStream.Play.Start", .level = "status", .description = "Started playing " + shown});
    m_buffer.requestState().pauseHold = false;
    return StreamCallOutcome::done();
  }
  if (resetting && m_paused && !hasFileInput() && m_buffer.bufferTime() != 0) m_paused = false;
  const std::optional<double> start = arguments.number(4);
  m_lastRequestedStart = resetting && start ? *start : 0;
  return {};
}

StreamCallOutcome NetStream::publish(StreamCallArguments& arguments) {
  if (m_fields.peerCarried) {
    deliverStatus({.code = "NetStream.Publish.Failed", .level = "error"});
    return StreamCallOutcome::done();
  }
  const std::optional<bool> flag = arguments.boolean(3);
  m_direction = flag && !*flag ? kIdle : kPublishing;
  m_buffer.setBufferTime(m_buffering.bufferTimeMilliseconds());
  m_publishStart = m_time.clock().position(nowMs()) / 1000.0;
  m_paused = false;
  m_time.setSeconds(0);
  const bool group = groupSpecifierValid();
  if (!m_directPublish && !group) return {};
  std::string& published = m_fields.streamNames[0];
  if (m_direction == kIdle) {
    if (m_directPublish) {
      unpublishDirectly();
      return StreamCallOutcome::done();
    }
    const std::string description = shownName(published) + " is now unpublished.";
    m_environment.groupHooks->unpublish(*this);
    published.clear();
    deliverStatus({.code = "NetStream.Unpublish.Success", .level = "status", .description = description});
    return StreamCallOutcome::done();
  }
  const std::optional<std::string> name = arguments.text(3);
  if (group) {
    if (!name || name->empty() || !m_environment.groupHooks->publish(*this, *name)) {
      deliverStatus({.code = "NetStream.Publish.BadName", .level = "error"});
      return StreamCallOutcome::done();
    }
    published = "/" + *name;
    deliverStatus(
        {.code = "NetStream.Publish.Start", .level = "status", .description = *name + " is now published."});
    return StreamCallOutcome::done();
  }
  if (name && !name->empty()) publishDirectly(*name);
  return StreamCallOutcome::done();
}

void NetStream::unpublishDirectly() {
  std::string& published = m_fields.streamNames[0];
  const std::string description = shownName(published) + " is now unpublished.";
  // The subscribers of the name leave and hear it; then the publisher's own
  // subscribers, when there were any.
  if (releasePeerStreams("NetStream.Play.UnpublishNotify", description) > 0)
    m_commands.sendStatusCommand("status", "NetStream.Play.UnpublishNotify", description);
  published.clear();
  deliverStatus({.code = "NetStream.Unpublish.Success", .level = "status", .description = description});
}

void NetStream::publishDirectly(const std::string& name) {
  const std::string normalized = name[0] == '/' ? name : "/" + name;
  // Another direct publisher of the name on this connection gives it up.
  std::vector<NetStream*> others;
  m_connection->forEachStream([&](TransportStream& candidate) {
    auto* stream = dynamic_cast<NetStream*>(&candidate);
    if (stream && stream != this && stream->m_directPublish && stream->m_fields.streamNames[0] == normalized)
      others.push_back(stream);
  });
  for (NetStream* other : others) {
    other->unpublishDirectly();
    other->m_direction = kIdle;
  }
  if (!m_fields.streamNames[0].empty()) unpublishDirectly();
  m_fields.streamNames[0] = normalized;
  releasePeerStreams("NetStream.Play.UnpublishNotify", {});
  // The peers that asked for the name before it was published get it now.
  const std::string description = normalized.substr(1) + " is now published.";
  const int32_t attached = offerToWaitingSubscribers(normalized, description);
  if (attached < 0) return;
  if (attached > 0) m_commands.sendStatusCommand("status", "NetStream.Play.PublishNotify", description);
  deliverStatus({.code = "NetStream.Publish.Start", .level = "status", .description = description});
}

// --- The file's owner and the per-tick pass ---

bool NetStream::isPlayBufferFull(uint32_t& bufferedMs) {
  // A file fills the buffer past its buffer time, and past 100 ms at
  // least; while the buffer holds its messages for a pause it counts as
  // full only once it also holds more than 127 video messages.
  platform::CriticalSectionScope hold(m_buffer.lock());
  bufferedMs = m_buffer.bufferLength();
  if (bufferedMs <= std::max<uint32_t>(m_buffer.bufferTime(), kFileFillMinimumMs)) return false;
  return !m_buffer.requestState().pauseHold || m_buffer.queueLength(kMediaVideo) > kFileFillHeldVideo;
}

void NetStream::deliverDataMessage(TCMessage* message) {
  // The file's data-only step (the script loads the metadata only): its
  // data messages wait in the data queue for the metadata step, which
  // delivers each in its time; the empty one the file sends at its first
  // media is the end that the step reports as the play's completion.
  if (message) m_buffer.appendDataMessage(message);
}

void NetStream::reportStatus(const char* code, const char* level, const double*) {
  deliverStatus({.code = code, .level = level});
}

platform::FileManagerFactory& NetStream::fileManagers() {
  PLUMO_CHECK(m_environment.fileAccess);
  return m_environment.fileAccess->fileManagers();
}

void NetStream::servicePlayback() {
  if (player::FileStream* file = fileStream()) {
    // While the script loads the metadata only, the file hands over its
    // data and drops its media.
    if (m_fields.loadMetadata) file->deliverDataOnly();
    else file->service();
  }
  m_soundOutput.playUnbufferedAudio();
  if (m_direction != kPlaying) return;
  m_soundOutput.manageSoundChannel();
  // A bounded number a pass, so that a burst of due data (cue points all
  // stamped alike) does not hold the frame; the rest go next pass. The
  // metadata step ends the load when it meets its end, and ordinary
  // delivery takes over within the same pass.
  for (int32_t i = 0; i < kDataMessagesPerPass; ++i) {
    const bool delivered = m_fields.loadMetadata ? deliverMetadataMessage() : NetStream::deliverDataMessage();
    if (!delivered) break;
  }
  m_buffer.deliverNotifications(*this);
}

}  // namespace net
