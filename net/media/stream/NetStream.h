// NetStream: the native object behind one media stream of a connection,
// and NetStreamPlus, the same with the ActionScript 3 stream object it
// reports to. A stream is not collected: the script side points at it, and
// the connection's receive thread and the sound output's thread reach it
// too, so it is made and destroyed explicitly (create, delete).
//
// Ownership and teardown: a stream made by create is in its connection's
// stream list until it is destroyed or the connection closes (which deletes
// it). Destruction first takes it out of every place another thread finds
// it (the connection's list, under the stream-list lock; its consumer
// lists, each under its own lock), then closes and frees. Queued status
// records name a stream by its id, never by pointer.
//
// Locks (recursive critical sections that an out-of-memory abort
// releases): the stream lock (the stream time), the playback buffer's,
// the two consumer lists', the frame-rate, meter and subscriber locks. The
// stream lock is taken before the buffer's. Each is held for a short read
// or write, never around a call into script or into the connection.
//
// Commands never leave a stream without a connection, on a serverless
// connection or with the direct-publish flag; close and reset still clear
// the stream's state.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/media/connection/NetConnection.h"
#include "net/media/stream/ByteMeter.h"
#include "net/media/stream/ByteStreamFormatFLV.h"
#include "net/media/stream/StreamBuffering.h"
#include "net/media/stream/StreamByteBuffer.h"
#include "net/media/stream/StreamCall.h"
#include "net/media/stream/StreamClock.h"
#include "net/media/stream/StreamCommands.h"
#include "net/media/stream/StreamConsumers.h"
#include "net/media/stream/StreamFrameQueue.h"
#include "net/media/stream/StreamOutgoingQueue.h"
#include "net/media/stream/StreamPlaybackBuffer.h"
#include "net/media/stream/StreamSoundChannel.h"
#include "net/media/stream/StreamSoundOutput.h"
#include "net/media/stream/StreamStatistics.h"
#include "net/media/stream/StreamTime.h"
#include "net/media/stream/StreamVideoDecoder.h"
#include "net/media/stream/StreamVideoPass.h"
#include "net/media/transport/NetMessageChannel.h"
#include "player/movie/FileStream.h"

class CorePlayer;

namespace media {
class StreamSoundHost;
class StreamSoundPlayer;
}  // namespace media

namespace player {
class SecurityContext;
class SettingsManager;
class ZVGlobals;
}  // namespace player

namespace net {

class NetStream;
class StreamDownloads;
class UrlRecordTable;

// What the stream's command messages need of the script object they reach
// (the classic client, or the ActionScript 3 peer): values of scripts stay
// on that side, behind CommandValues. Without an implementation nothing is
// decoded, so a command reaches no script.
class StreamCommandTarget {
 public:
  virtual ~StreamCommandTarget() = default;
  // Decodes at most maxValues AMF0 values; a cut or malformed payload ends
  // the values with those decoded before it.
  virtual std::unique_ptr<CommandValues> decodeValues(const uint8_t* /*data*/, int32_t /*length*/,
                                                      int32_t /*maxValues*/) {
    return nullptr;
  }
  // Calls "onStatus" with the decoded value as the information object.
  virtual void deliverStatusInfo(const CommandValues& /*values*/, int32_t /*index*/) {}
  // A call of the server: runs the object's method of this name with the
  // values from first on; false when there is none. When it ran and
  // answer is given, its return value is written there in AMF0 (nothing
  // written: undefined).
  virtual bool invokeCommandHandler(std::string_view /*name*/, const CommandValues& /*values*/,
                                    int32_t /*first*/, TCBuffer* /*answer*/) {
    return false;
  }
  // The object's "onPeerConnect" asked about a subscriber (its script
  // object given through the subscribing stream).
  enum class PeerConnectAnswer { kNoHandler, kTrue, kFalse, kOther };
  virtual PeerConnectAnswer askPeerConnect(NetStream& /*subscriber*/) {
    return PeerConnectAnswer::kNoHandler;
  }
  // The security context the object's handlers run in (null: none).
  virtual player::SecurityContext* securityContext() { return nullptr; }
  // The responder record of a stream call whose argument at index is an
  // object, holding it alive under the call id; null: none made.
  virtual ResponderRecord* makeResponder(const CommandValues& /*arguments*/, int32_t /*index*/,
                                         int32_t /*callId*/) {
    return nullptr;
  }
};

// The classic script object that is the stream's client: its handlers
// receive the stream's status, and its native data points at the stream.
class StreamClient : public StreamCommandTarget {
 public:
  struct StatusHandled {
    bool ran = false;           // an "onStatus" handler ran
    bool returnedTrue = false;  // and returned the boolean true
  };
  // Calls its "onStatus" with an information object of the event, in the
  // object's security context.
  virtual StatusHandled deliverStatus(const StatusEvent& event) = 0;
  // Clears its native data: the object no longer reaches the stream.
  virtual void clearNativeBinding() = 0;
};

// The ActionScript 3 stream object of a NetStreamPlus.
class StreamScriptPeer : public StreamCommandTarget {
 public:
  virtual int32_t objectEncoding() = 0;
  // Dispatches the event's status to the object's listeners.
  virtual void deliverStatus(const StatusEvent& event) = 0;
  // A seek point of appended FLV bytes: calls the client's "onSeekPoint"
  // with the time in seconds and the byte position, when it has one.
  virtual void onSeekPoint(double /*seconds*/, double /*position*/) {}
  // The play-status object of the end of the data while metadata loads
  // ("level" "status", "code" "NetStream.Play.Complete"), made by the
  // stream class's own method, as values holding that one object; null
  // when the method threw or answered no object.
  virtual std::unique_ptr<CommandValues> createOnPlayStatusCompleteObject() { return nullptr; }
  // The subscribers' script peers of a stream published directly to
  // peers, by index, and removing one.
  virtual int32_t peerStreamCount() { return 0; }
  virtual StreamScriptPeer* peerStreamAt(int32_t /*index*/) { return nullptr; }
  virtual void removePeerStreamAt(int32_t /*index*/) {}
  // The object left its publisher: it joins its connection's script-side
  // list of unconnected peer streams.
  virtual void joinUnconnectedPeerStreams() {}
  // A simple "render" event (not bubbling, not cancelable) after a new
  // picture was presented.
  virtual void dispatchRenderEvent() {}
  // Publishing to peers: the object's native stream (null: none), a
  // subscriber's object joining the list of peer streams, and the object
  // leaving the connection's unconnected peer streams (the first equal
  // element) once a publisher claimed it.
  virtual NetStream* nativeStream() { return nullptr; }
  // The object's native stream is being destroyed: the object no longer
  // reaches it.
  virtual void nativeStreamGone() {}
  virtual void appendPeerStream(StreamScriptPeer* /*subscriber*/) {}
  virtual void leaveUnconnectedPeerStreams() {}
};

// The peer-to-peer transport's flow a subscriber's media or one of a
// stream's channels goes on.
class StreamPeerFlow {
 public:
  virtual ~StreamPeerFlow() = default;
  // Whether the flow takes data now (a full flow drops video until the
  // next key frame).
  virtual bool canTakeData() = 0;
  // The share of the flow's messages delivered, 0 to 1.
  virtual double deliveryRatio() = 0;
  // The smoothed round trip of the flow's session, in ms.
  virtual uint32_t smoothedRoundTrip() = 0;
};

// A capture source attached to the stream (camera or microphone); told to
// let the stream go when it closes.
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  virtual void detachStream(NetStream& stream) = 0;
};

// The media file a stream on a serverless connection plays from (owned by
// the stream, destroyed by reset and close).
class StreamFileInput {
 public:
  virtual ~StreamFileInput() = default;
};

// The player's video views (the Video objects a classic movie attaches
// streams to).
class StreamVideoViews {
 public:
  virtual ~StreamVideoViews() = default;
  // Marks each view whose attached stream object is the client released
  // and calls its release operation.
  virtual void releaseViewsShowing(StreamClient& client) = 0;
};

// The peer-to-peer group side of a stream whose specifier names a group: a
// seam that the groups fill once they exist (issues 276 to 287); until then
// only tests give one (a fake).
class StreamGroupHooks {
 public:
  virtual ~StreamGroupHooks() = default;
  // 1 for a valid group specifier.
  virtual int32_t checkSpecifier(std::string_view specifier) = 0;
  // The stream plays the group's stream of that name; false: refused.
  virtual bool subscribe(NetStream& stream, std::string_view name) = 0;
  virtual void stopSubscription(NetStream& stream) = 0;
  // The stream publishes into the group under the name; false: refused.
  virtual bool publish(NetStream& stream, std::string_view name) = 0;
  virtual void unpublish(NetStream& stream) = 0;
};

// What a stream on a serverless connection plays files with: names
// resolved against the movie's URL, the player's URL classification and
// sandbox decision, and the file managers of the file reader.
class StreamFileAccess {
 public:
  virtual ~StreamFileAccess() = default;
  virtual UrlResolution resolve(std::string_view name) = 0;
  // Whether the stream's code may play the URL (a scripting URL never).
  virtual bool mayPlay(const UrlResolution& url) = 0;
  virtual platform::FileManagerFactory& fileManagers() = 0;
};

// The player's parts a stream uses.
struct StreamEnvironment {
  CorePlayer* player = nullptr;
  // The player's globals (the diagnostic log of the stream's summary line)
  // and its settings manager (the host's stream hook of the group gate);
  // null: no summary line, no gate.
  player::ZVGlobals* globals = nullptr;
  player::SettingsManager* settings = nullptr;
  // The creating code's context.
  player::SecurityContext* securityContext = nullptr;
  // The sound mix's lock, taken before the playback buffer's (null: none).
  platform::PlatformCriticalSection* soundLock = nullptr;
  int32_t movieVersion = 10;
  // The video decoders this build has (null: none) and the player as they
  // see it; the player's video views.
  const media::VideoDecompressorFactory* videoDecoders = nullptr;
  media::VideoPlayer* videoPlayer = nullptr;
  StreamVideoViews* videoViews = nullptr;
  // The process's sound mix the stream's audio plays in (null: the stream
  // stays silent; it outlives the stream, whose teardown takes its channel
  // out of it) and the player as the mix sees it. With a mix, soundLock is
  // the mix's lock.
  media::CoreSoundMix* soundMix = nullptr;
  media::SoundMixPlayer* soundPlayer = nullptr;
  // What the stream's sound output (the audio of a stream without a
  // buffer time that no timeline takes) plays through (null: that audio
  // stays silent). It outlives the stream.
  media::StreamSoundHost* soundHost = nullptr;
  // The peer-to-peer groups the stream plays and publishes through (null:
  // none, every group play and publish fails).
  StreamGroupHooks* groupHooks = nullptr;
  // Files on a serverless connection (null: none play).
  StreamFileAccess* fileAccess = nullptr;
  // The player's sample-access records by URL, shared by the sound
  // channels of its streams of one URL (null: each channel has its own).
  UrlRecordTable* urlRecords = nullptr;
  // The player's URL streams a serverless stream downloads network URLs
  // through (null: such URLs answer false). Files come first: without
  // fileAccess nothing plays.
  StreamDownloads* downloads = nullptr;
};

// The stream's figures and bytes that the stream's other operations keep
// (receiving, presenting, statistics, publishing to peers); construction
// and reset give them their starting values.
struct NetStreamFields {
  bool inputActive = false;
  // Scripts' flag (method indexes 5 and 6), the reset the script's close
  // asked for inside a status handler, the metadata step.
  bool scriptFlag = false;
  bool resetRequested = false;
  bool loadMetadata = false;
  // Set while the client's status handler runs: close then only asks.
  bool deferral = false;
  uint32_t liveDelayReference = 0;
  uint32_t liveDelayPosition = 0;
  uint32_t liveDelayTarget = 0;
  double timeOrigin = 0;
  double finalTime = 0;
  uint32_t lastSoundHandle = 0;
  uint32_t lastVideoCodec = 0;
  uint32_t lastAudioCodec = 0;
  uint32_t pendingBufferTime = 0;
  bool audioSampleAccess = false;
  bool videoSampleAccess = false;
  // The script's reliability choices for a stream on peer-to-peer flows
  // (single bytes the transport's thread reads without a lock; the audio
  // one a word of 0 or 1). A stream is fully reliable until a script says
  // otherwise.
  bool dataReliable = true;
  bool videoReliable = true;
  uint32_t audioReliable = 1;
  double droppedFrames = 0;
  // The peer-to-peer side: carried by the peer transport, the setting and
  // the four options, receive audio and video, subscriber paused.
  bool peerCarried = false;
  int32_t peerSetting = 2;
  bool peerOptions[4] = {true, true, false, false};
  bool receiveAudio = true;
  bool receiveVideo = true;
  bool subscriberPaused = false;
  // The published name, the subscribed name and the two nonces.
  std::string streamNames[4];
};

class NetStream : public AudioConsumerThreadList,
                  public VideoConsumerThreadList,
                  public TransportStream,
                  public StatusTarget,
                  public PlaybackBufferOwner,
                  public AppendedMessageTarget,
                  public SeekPointListener,
                  public player::FileStreamOwner {
 public:
  enum Direction : int32_t { kIdle = 0, kPublishing = 1, kPlaying = 2 };

  // The values a command message is read to, at most.
  static constexpr int32_t kCommandValues = 64;
  // Command messages of the stream's channel one pass handles.
  static constexpr int32_t kCommandsPerPass = 16;
  // Data messages the stream delivers to its script in one pass.
  static constexpr int32_t kDataMessagesPerPass = 17;
  // The server capability that allows seeking inside the buffer.
  static constexpr uint32_t kCapabilityInBufferSeek = 0x40;
  // A file's play buffer is full past the larger of its buffer time and
  // this; while held for a pause, only past this many video messages too.
  static constexpr uint32_t kFileFillMinimumMs = 100;
  static constexpr int32_t kFileFillHeldVideo = 127;

  // A NetStreamPlus reporting to the peer when one is given, else a plain
  // NetStream; either joins the connection's stream list (a closed
  // connection's stream has no connection).
  static NetStream* create(NetConnection* connection, const StreamEnvironment& environment,
                           StreamScriptPeer* peer = nullptr);

  ~NetStream() override;
  NetStream(const NetStream&) = delete;
  NetStream& operator=(const NetStream&) = delete;

  // --- Virtual operations ---
  void addAudioConsumer(StreamAudioConsumer* consumer, uintptr_t data, bool replace) override;
  void removeAudioConsumer(StreamAudioConsumer* consumer) override;
  // To the client's "onStatus".
  void deliverStatus(const StatusEvent& event) override { deliverClassicStatus(event, false); }
  // The classic delivery: an error no handler took goes on to the
  // connection's status delivery, anything else unhandled is dropped.
  // With returnHandlerResult, true when the handler returned true (or the
  // connection's delivery answered so).
  bool deliverClassicStatus(const StatusEvent& event, bool returnHandlerResult);
  // The ActionScript 3 peer; commands go in AMF3 only with one whose
  // object encoding is 3 or more.
  virtual StreamScriptPeer* scriptPeer() { return nullptr; }
  void addVideoConsumer(StreamVideoConsumer* consumer, uintptr_t data, bool replace) override;
  void removeVideoConsumer(StreamVideoConsumer* consumer) override;
  int32_t constantQuery() override { return 2; }
  // The result of a call the stream made, to the responder's handler (the
  // connection's responders); false when none ran.
  virtual bool deliverCallResult(bool isResult, ResponderRecord& responder, const CommandValues& values,
                                 int32_t index);
  // Where command messages' values are decoded and delivered: the client
  // (the script peer for a NetStreamPlus).
  virtual StreamCommandTarget* commandTarget() { return m_client; }

  // --- Life cycle ---
  // Stops all activity and sends closeStream.
  void reset() override;
  // Leaves the connection (closing the chunk streams, resetting, sending
  // deleteStream), lets the client and the sources go. Runs once; the
  // destructors run it first.
  void close();
  bool isClosed() const { return m_closed; }

  // --- State ---
  NetConnection* connection() const { return m_connection; }
  // The id the server gave the stream; queued outgoing messages take it.
  void setStreamId(uint32_t id);
  Direction direction() const { return m_direction; }
  void setDirection(Direction direction) { m_direction = direction; }
  bool isPausedByScript() const { return m_paused; }
  void setPausedByScript(bool paused) { m_paused = paused; }
  bool playRequested() const { return m_playRequested; }
  void setPlayRequested(bool requested) { m_playRequested = requested; }
  // Buffer times, buffer figures, seeking and stepping in the buffer.
  StreamBuffering& buffering() { return m_buffering; }
  // The playback clock and the stream time.
  StreamTime& time() { return m_time; }
  void setClient(StreamClient* client) { m_client = client; }
  StreamClient* client() const { return m_client; }
  void attachSource(int slot, StreamSource* source) { m_sources[size_t(slot) & 1] = source; }
  void setDirectPublish(bool direct) { m_directPublish = direct; }
  void setGroupSpecifier(std::string specifier) { m_groupSpecifier = std::move(specifier); }
  void setFileInput(std::unique_ptr<StreamFileInput> input);
  // Any thread.
  bool hasFileInput() const { return m_hasFileInput.load(std::memory_order_acquire); }
  void setNotTransmitting(bool value) { m_notTransmitting = value; }
  bool notTransmitting() const { return m_notTransmitting; }
  StreamPlaybackBuffer& playbackBuffer() { return m_buffer; }
  NetStreamFields& fields() { return m_fields; }
  CorePlayer* player() const { return m_player; }
  const StreamEnvironment& environment() const { return m_environment; }
  player::SecurityContext* securityContext() const { return m_securityContext; }
  // The registrations, as the outputs read them.
  ConsumerRegistrations<StreamAudioConsumer>& audioConsumers() { return m_audioConsumers; }
  ConsumerRegistrations<StreamVideoConsumer>& videoConsumers() { return m_videoConsumers; }

  // --- Clock, frame queue and meters ---
  StreamFrameQueue& frameQueue() { return m_frameQueue; }
  // The bytes a script appends, read by the FLV reader into the playback
  // buffer.
  StreamByteBuffer& byteInput() { return m_input; }
  // The stream's milliseconds (the connection's clock).
  uint32_t nowMs() { return nowMilliseconds(); }
  // The stream's milliseconds as a time source (the context is the
  // stream): its clock's and its outgoing queue's.
  static uint32_t millisecondsOf(const void* stream);
  // The decoding thread brackets its reads of queued frames with these:
  // the frame queue's lock while it is active, else the playback buffer's
  // while it has a buffer time, else none. Unlock takes what lock gave.
  platform::PlatformCriticalSection* lockMediaQueues();
  static void unlockMediaQueues(platform::PlatformCriticalSection* held);
  // The byte meters, loss figures and frame-rate counter.
  StreamStatistics& statistics() { return m_statistics; }

  // --- Video command frames ---
  // A video command frame stamped exactly 1 (a seek's marker).
  static bool isMarkerCommandFrame(const TCMessage& message);
  // True for a video command frame: on a buffered stream whose frame queue
  // is idle, a sequence boundary starts presentation mode 1 and a coded
  // frame with the flag clear ends it (clearing the seek-data byte).
  bool handleVideoCommandFrame(const TCMessage& message, bool flag);

  // --- Command messages ---
  // What the stream sends on its command channel and how it handles what
  // arrives there.
  StreamCommands& commands() { return m_commands; }
  // The connection's service hands the waiting command messages on.
  void processCommands() override { m_commands.processCommands(); }
  // A group stream changed publishers: the buffer starts over, or keeps
  // its time while the buffer holds a pause it sent, and the sample-access
  // permissions wait for the new publisher's.
  void multicastStreamReset() override;

  // --- TransportStream (receive thread, under the stream-list lock) ---
  uint32_t streamId() const override { return m_streamId; }
  NetMessageChannel* channelForKind(int kind) override;
  void countMessageBytes(uint32_t length, uint8_t type) override {
    m_statistics.countMessageBytes(length, type);
  }
  bool hasBufferTime() override { return m_buffer.bufferTime() != 0; }
  void addToPlaybackBuffer(TCMessage* message) override;
  // Unbuffered audio waits for the main thread's pass (the sound output's).
  void playAudioMessage(TCMessage* message) override;
  void queueIncoming(TCMessage* message, bool video) override;
  void onUserControlEvent(int32_t eventType, uint32_t value, bool hasValue) override;
  bool paused() override { return m_paused; }
  // --- Data messages and script callbacks (player thread) ---
  // The next due data message handed to the script: false when none was
  // due, or it was an AMF3 message without its leading 0.
  bool deliverDataMessage();
  // A data message's values to the script: "|RtmpSampleAccess" (in any
  // case) grants sample access, any other name is called on the client
  // unless it is reserved (compared without regard to case).
  void dispatchClassicDataMessage(const uint8_t* payload, int32_t length, const std::string_view* reserved);
  // While metadata loads: the next due data message to the client, the
  // end-of-data marker (an empty AMF0 data message) as its "onPlayStatus"
  // with the play-complete object, which ends the loading. False when none
  // was due or an AMF3 message lacked its leading 0.
  bool deliverMetadataMessage();
  // The commands the transport routed ahead of a data message go to the
  // script before it: the two wait in queues of their own, and a pass can
  // take a data message whose earlier command landed after the pass took
  // the commands. False when a handler closed the stream.
  bool deliverCommandsAhead(const TCMessage& message);
  // Whether a message's first value is the text "onMetaData" (any case).
  bool isMetaDataMessage(const TCMessage& message);
  // Whether the publisher admits a subscriber: unless its "onPeerConnect"
  // answers false.
  static bool askPeerConnect(NetStream& publisher, NetStream& subscriber);
  // The stream's own method names, never called by a data message.
  static const std::string_view kReservedHandlerNames[];

  // The stream time in ms at which the next video or kind-3 message is
  // due (from the frame queue while it is active), 4294967295 when none is
  // known.
  double nextMessageDue() override;

  // --- Video output ---
  // The decompressor for a video message (its first byte's low four bits
  // are the codec, recorded as the last video codec): the current one when
  // it decodes the codec, else the factory's, none for a codec without a
  // decoder.
  void selectVideoDecompressor(media::VideoContext* context, const TCMessage& message);
  media::VideoDecompressor* videoDecompressor() const { return m_video.decoder(); }
  // The player's video views that show the stream let it go, and the
  // peer-stream object with them.
  void releaseVideoViews();

  // --- Sound output ---
  // The sound channel of buffered audio, the sound player of unbuffered
  // audio and the sound transform.
  StreamSoundOutput& soundOutput() { return m_soundOutput; }
  void notePlayedAudio(uint32_t bytes, uint32_t timestamp) override;
  void noteAudioCodec(uint32_t codec) override { m_fields.lastAudioCodec = codec; }

  // --- StatusTarget ---
  bool hasScriptObject() override { return m_client != nullptr || scriptPeer() != nullptr; }

  // --- PlaybackBufferOwner (under the buffer's lock) ---
  uint32_t nowMilliseconds() override;
  uint32_t decoderFramesNeeded() override;
  bool decoderReady(uint32_t frameCount) override;
  uint32_t liveDelayTarget() override { return m_fields.liveDelayTarget; }
  bool canSeekInBuffer() override { return m_buffering.canSeekInBuffer(); }
  bool isPaused() override { return m_paused; }
  int32_t effectiveMovieVersion() override { return m_movieVersion; }
  void setClockFromVideo(bool fromVideo) override { m_time.setClockFromVideo(fromVideo); }
  int32_t presentationMode() override { return m_presentationMode; }
  // Stored when it differs.
  void setPresentationMode(int32_t mode) override {
    if (m_presentationMode != mode) m_presentationMode = mode;
  }
  void playbackBufferReset() override;

  // --- AppendedMessageTarget, SeekPointListener (main thread) ---
  void addAppendedMessage(TCMessage* message) override { m_buffer.addMessage(message, false); }
  uint32_t appendedStreamId() override { return m_streamId; }
  void reportSeekPoint(uint32_t timestamp, uint64_t position) override;
  bool playsFileInput() override { return hasFileInput(); }
  bool hasPeerStream() override { return m_fields.peerCarried; }
  bool fedFromInput() override { return m_fields.inputActive; }
  void handleCommandFrame(const TCMessage& message) override { handleVideoCommandFrame(message, false); }
  void followMessageTime(uint32_t timestamp) override { m_time.updateFromMessage(23, timestamp); }

  // --- Video presentation and the video pass
  // (StreamVideoPresentation.cpp, StreamVideoPass.cpp) ---
  // Hands a video message (or, without one, nothing) to every attached
  // Video object through the stream's decompressor; true when some object
  // decoded it. Command and info frames are counted, never decoded. A frame
  // decoded unseen before the one shown is decodeOnly: its decompressor
  // may decode ahead. The caller holds the video consumer lock.
  bool presentVideoMessage(const TCMessage* message, bool clearDirtyBit, bool noRedraw,
                           bool decodeOnly = false);
  // The appended-data byte (the frame queue is the source the video pass
  // reads), under the frame queue's lock.
  bool appendedData() { return m_frameQueue.active(); }
  // One pass of the connection's service (StreamVideoPass::run).
  bool videoPass() override { return m_videoPass.run(); }
  // The pass's marks, the frame step and the deferred buffer time.
  StreamVideoPass& videoPassState() { return m_videoPass; }
  // After the stream moved to another connection (one granting
  // capability 0x20): stream id 0 until the server gives one, and the
  // internal pause resent while paused.
  void rejoinConnection();
  // The frames the decompressor decoded so far (0 without one).
  uint32_t decodedFrameCount();
  // --- Publishing and statistics (StreamPublishing.cpp,
  // StreamStatistics.cpp) ---
  // Sends a message (ownership passes) of a media kind: with the
  // direct-publish flag a copy to every subscriber that takes it, else
  // through the outgoing queue when viaQueue is set, the queue is on and
  // the message is audio or video, else on the kind's channel.
  void sendMediaMessage(TCMessage* message, int kind, bool viaQueue);
  // "|RtmpSampleAccess" with the two permissions, as a data message.
  void sendSampleAccess();
  // The sample access, then the user control event stream begin.
  void sendStreamBegin();
  // "startTransmit" (start) or "stopTransmit" to the server, with the
  // paused byte and the buffer's requested time.
  void sendTransmitRequest(bool start);
  StreamOutgoingQueue& outgoingQueue() { return m_outgoing; }
  bool publishesDirectly() const { return m_directPublish; }
  // Whether the subscriber's script peer is in this stream's list of peer
  // streams.
  bool listsPeerStream(NetStream& subscriber);
  // The flow a subscriber's media goes on, and those of the stream's
  // channels (null: none; not owned).
  void setPeerFlow(StreamPeerFlow* flow) { m_peerFlow = flow; }
  // A subscriber whose flow was full waits for a key frame.
  bool waitingForKeyFrame() const { return m_waitingForKeyFrame; }
  // --- Script methods (StreamCommandHandler.cpp): what the stream command
  // entry (StreamMethods.h) runs on the stream once the script side has
  // read the call's arguments ---
  // Method 4: the script's buffer time, at least 200 ms on a serverless
  // connection.
  void setBufferTimeFromScript(double seconds);
  // Method 201: the channels take the server's id, and the server hears
  // the buffer length (setBufferLengthEvent) on the control channel.
  void assignServerStreamId(uint32_t id);
  // The ten bytes of the user control event "set buffer length".
  static std::array<uint8_t, 10> setBufferLengthEvent(uint32_t streamId, uint32_t bufferMs);
  // Method 0: a published name is unpublished, a peer-carried stream stops;
  // then the stream resets, or, inside its own status handler, only asks
  // to (deliverClassicStatus resets once the handler returned).
  void closeFromScript();
  // The gate of every method but close, construction and the stream id:
  // true when the stream is in a valid group and the player's host hook
  // rejects it (the caller throws Error 2154).
  bool rejectedByGroupGate();
  // Method 3: whether a send may go (publishing or carried by the peer
  // transport), and the data message whose values write writes (nothing on
  // a serverless connection); the send bookkeeping follows either way.
  bool maySendData() const { return m_direction == kPublishing || m_fields.peerCarried; }
  void sendDataMessage(bool amf3, const std::function<void(TCBuffer&)>& write);
  // Method 202 after the interceptions: name, transaction id (from the
  // responder made, else 0), null, the arguments; nothing from a direct
  // publisher.
  void sendRemoteCall(std::string_view name, bool amf3,
                      const std::function<ResponderRecord*(int32_t)>& makeResponder,
                      const std::function<void(TCBuffer&)>& writeArguments);
  // Method 343: the figures of the info object, in kStreamInfoNames order.
  std::array<double, 20> infoFigures();
  // Method 345: the stream leaves its server connection for another; both
  // must grant the server capability 0x20. False: refused, nothing
  // changed.
  bool moveToConnection(NetConnection& other);
  // The group side the environment gives, null: none.
  StreamGroupHooks* groupHooks() const { return m_environment.groupHooks; }
  const std::string& groupSpecifier() const { return m_groupSpecifier; }
  bool groupSpecifierValid();
  // Whether the specifier names a group.
  bool inGroup() const;

  // --- Play, publish and play2 (StreamTransitions.cpp) ---
  // A remote call (method 202) looked at by name first: "play", "play2",
  // "loadMetadata", "seek", "pause" and "publish" (any case) change the
  // stream's state, play files or appended bytes on a serverless
  // connection, and may be answered here or rewritten into "play".
  StreamCallOutcome interceptCall(std::string_view name, StreamCallArguments& arguments);
  bool transitionPending() const { return m_transitionPending; }
  double lastRequestedStart() const { return m_lastRequestedStart; }
  // The media file a serverless stream plays (null: none).
  player::FileStream* fileStream() const;
  // The per-tick pass of a stream's own playback: its media file's
  // service, data messages due to the script, the sound channel and the
  // buffer's notifications.
  void servicePlayback() override;
  // The peer-to-peer side: the peer ID or group specifier the stream was
  // made with, and the script's reliability choices.
  std::string peerTarget() override { return m_groupSpecifier; }
  bool peerDataReliable() override { return m_fields.dataReliable; }
  bool peerVideoReliable() override { return m_fields.videoReliable; }

  // --- player::FileStreamOwner (StreamTransitions.cpp) ---
  bool playBufferConfigured() override { return m_buffer.bufferTime() != 0; }
  bool isPlayBufferFull(uint32_t& bufferedMs) override;
  void appendToPlayBuffer(TCMessage* message) override { m_buffer.addMessage(message, false); }
  void markPlayBufferEnd() override { m_buffer.setEndOfData(); }
  void setSeekNotified() override {}
  void deliverDataMessage(TCMessage* message) override;
  void reportStatus(const char* code, const char* level, const double* detailsSeconds) override;
  void resetPlayback() override { reset(); }
  platform::FileManagerFactory& fileManagers() override;

  // The two commands a subscriber sends a stream published directly to
  // peers (StreamPeerPublishing.cpp).
  // A subscriber's close: the first stream of the connection published
  // directly to peers that lists this stream's script peer lets it go (its
  // published name cleared, its final time the publisher's clock position
  // in seconds), and it joins the connection's unconnected peer streams.
  void leavePublisher();
  // A subscriber's "play" on a stream published directly to peers.
  void handlePeerPlay(const CommandValues& values);
  // The channel of the stream's commands.
  static constexpr int kCommandChannel = kMediaData;

 protected:
  NetStream(NetConnection* connection, const StreamEnvironment& environment);

 private:
  // Each kind's channel joins the connection's chunk writer, and leaves
  // it.
  void registerChunkStreams();
  void unregisterChunkStreams();
  // The client's "onPlayStatus" with the play-complete object.
  void deliverPlayComplete();
  void destroyFileInput();

  // The channels, one per media kind; the third carries the commands.
  NetMessageChannel m_channels[kMediaKinds];
  StreamPlaybackBuffer m_buffer;
  StreamEnvironment m_environment;
  StreamVideoDecoder m_video{*this, m_buffer.lock()};
  StreamFrameQueue m_frameQueue;
  // After the buffer it fills, so it goes first.
  StreamByteBuffer m_input{*this};
  NetConnection* m_connection;
  CorePlayer* m_player;
  player::SecurityContext* m_securityContext;
  uint32_t m_streamId = 0;  // written under the connection's stream-list lock
  Direction m_direction = kIdle;
  std::unique_ptr<StreamFileInput> m_fileInput;
  // Whether m_fileInput is set, for the receive thread's truncation.
  std::atomic<bool> m_hasFileInput{false};
  int32_t m_movieVersion;
  bool m_paused = false;
  bool m_playRequested = false;
  // Read by the sound thread's fill too.
  std::atomic<int32_t> m_presentationMode{0};
  bool m_notTransmitting = false;
  StreamClient* m_client = nullptr;
  StreamSource* m_sources[2] = {};
  ConsumerRegistrations<StreamAudioConsumer> m_audioConsumers;
  // Made with the stream; its player goes at close.
  StreamSoundOutput m_soundOutput;
  ConsumerRegistrations<StreamVideoConsumer> m_videoConsumers;
  StreamTime m_time;
  StreamStatistics m_statistics;
  StreamCommands m_commands{*this};
  StreamBuffering m_buffering{*this};
  std::string m_groupSpecifier;
  bool m_directPublish = false;
  platform::CriticalSection m_subscriberLock;
  NetStreamFields m_fields;
  bool m_closed = false;
  StreamVideoPass m_videoPass{*this};

  // --- Publishing and statistics ---
  // The subscriber walk of sendMediaMessage.
  void sendToSubscribers(TCMessage* message, int kind);
  // The reply of a peer's play, on this stream to the peer; and the same
  // event to the publisher's status.
  void replyPeerPlay(NetStream& publisher, const char* code, const std::string& description);
  void stopPeerPlay();
  // A direct publisher lets every subscriber in its list go (each hears an
  // "onStatus" of the code and description, and joins its connection's
  // unconnected peer streams); how many there were.
  int32_t releasePeerStreams(std::string_view code, std::string_view description);
  // A direct publisher of a new name offers itself to the connection's
  // streams that wait for it: those it accepts are attached, started and
  // hear "NetStream.Play.PublishNotify", the refused ones
  // "NetStream.Play.Failed"; how many were attached (-1: this stream left
  // its connection while the script answered, and is not to be touched).
  int32_t offerToWaitingSubscribers(const std::string& name, const std::string& description);
  StreamOutgoingQueue m_outgoing;
  StreamPeerFlow* m_peerFlow = nullptr;
  bool m_waitingForKeyFrame = false;
  // The script methods' state (StreamCommandHandler.cpp,
  // StreamTransitions.cpp).
  bool m_transitionPending = false;
  double m_lastRequestedStart = 0;
  uint32_t m_pauseStart = 0;
  double m_publishStart = 0;
  StreamCallOutcome localCall(std::string_view name, StreamCallArguments& arguments);
  StreamCallOutcome serverCall(std::string_view name, StreamCallArguments& arguments);
  StreamCallOutcome playLocally(StreamCallArguments& arguments);
  // Opens the URL in the stream's media file: a file road at once, any
  // other URL as a download through the environment's URL streams.
  bool playUrl(const UrlResolution& url, bool fromStart);
  StreamCallOutcome playOnServer(StreamCallArguments& arguments);
  StreamCallOutcome play2OnServer(StreamCallArguments& arguments);
  StreamCallOutcome publish(StreamCallArguments& arguments);
  void publishDirectly(const std::string& name);
  void unpublishDirectly();
  void togglePause(StreamCallArguments& arguments);
};

class NetStreamPlus final : public NetStream {
 public:
  ~NetStreamPlus() override;
  StreamScriptPeer* scriptPeer() override { return m_peer; }
  StreamCommandTarget* commandTarget() override { return m_peer; }
  // To the script object, marked as inside its status handler meanwhile
  // (a close it asks for runs once the outermost handler returned);
  // dropped once the object is gone.
  void deliverStatus(const StatusEvent& event) override;
  // The script object goes: nothing reaches it from now on.
  void forgetScriptPeer() { m_peer = nullptr; }

 private:
  friend class NetStream;
  NetStreamPlus(NetConnection* connection, const StreamEnvironment& environment, StreamScriptPeer* peer)
      : NetStream(connection, environment), m_peer(peer) {}

  StreamScriptPeer* m_peer;
};

}  // namespace net
