// StreamPlaybackBuffer: the received messages of one playing stream, by
// media kind (TCMessage::mediaKind), waiting for their presentation time;
// the back-buffer lists of presented ones, the saved configuration
// messages, the AVC counters, the buffer-full rules, the flush and the
// truncation by time, and the request state the stream's commands keep.
//
// Threads: the main thread (the stream) and the sound output's thread (the
// stream's sound channel) both enter it, so every field is guarded by the
// buffer's own recursive lock, which every operation takes. Lock orders:
// the sound mix's lock before this one (flush takes both in that order);
// the stream's lock before this one. Nothing allocates, frees or calls
// script under this lock: messages that an operation drops are freed after
// it has left the lock, and the end-of-sequence packet is made before it
// enters.
//
// Invariants: the buffer owns every queued, back-buffer and saved message;
// a message is in at most one list (a saved pointer may name a message of
// the back buffer, which the full flush frees once); avcEndOfSequenceCount and avcFrameCount
// count exactly the AVC end-of-sequence and coded-frame messages of the
// video queue.
#pragma once

#include <cstdint>
#include <utility>

#include "media/messages/TCMessage.h"
#include "media/sound/CSoundDecomp.h"
#include "net/media/stream/LockedField.h"
#include "platform/threads/PlatformCriticalSection.h"

namespace media {
class CoreSoundMix;
}  // namespace media

namespace net {

class StatusTarget;
class StreamSoundChannel;

// "No time" in the buffer's 32-bit millisecond fields.
inline constexpr uint32_t kNoStreamTime = 0xFFFFFFFF;

// The format word of a flushed sound-format record: 44.1 kHz 16-bit
// stereo PCM, no samples.
inline constexpr uint8_t kFlushedSoundFormat = 15;

// The per-kind arrays' indexes (TCMessage::mediaKind).
enum MediaKind : int {
  kMediaAudio = 0,
  kMediaVideo = 1,
  kMediaData = 2,
  kMediaKind3 = 3,
  kMediaKinds = 4,
};

// Facts read off a message's type and first payload bytes.
bool isAudioMessage(const TCMessage& message);
bool isVideoMessage(const TCMessage& message);
// A video command frame: first byte 0x50..0x5F; its command is the second
// byte (-1 when there is none).
bool isVideoCommandFrame(const TCMessage& message);
int32_t videoCommand(const TCMessage& message);
bool isVideoKeyFrame(const TCMessage& message);
// A disposable inter frame (frame type 3), which a later due frame
// supersedes.
bool isDisposableFrame(const TCMessage& message);
// AVC: the first byte's low four bits are 7; the packet type is the second
// byte (0 sequence header, 1 coded frame, 2 end of sequence; 3 and 4 occur
// too), -1 without one.
bool isAvcVideoMessage(const TCMessage& message);
int32_t avcPacketType(const TCMessage& message);
bool isAvcEndOfSequence(const TCMessage& message);
// The frames avcFrameCount counts: packet type 1 with more than 3 bytes.
bool isCountedAvcFrame(const TCMessage& message);
// Packet type 0 or 2 (a sequence boundary), 1 or 3 (a coded frame), 4.
bool isAvcSequenceBoundary(const TCMessage& message);
bool isAvcCodedFrame(const TCMessage& message);
bool isAvcPacketType4(const TCMessage& message);
// The packet type of an AVC message with one; -1 asks for 0 or 2.
bool avcPacketTypeIs(const TCMessage& message, int32_t type);
bool isAacSequenceHeader(const TCMessage& message);

// Unsigned big-endian integers of n bytes; bytes beyond the 32 bits of a
// written value are 0.
uint32_t readBigEndian(const uint8_t* bytes, int n);
void writeBigEndian(uint32_t value, uint8_t* bytes, int n);

// Milliseconds of n samples at the format's rate, normalised to 44.1 kHz:
// (n << rate shift) x 10 / 441.
double soundSamplesToMilliseconds(double n, uint32_t format);

// The stream's sound channel as the playback clock reads it (the sound
// output keeps these; they are read without a lock of their own).
struct StreamSoundFacts {
  bool hasDecoder = false;
  double playedSamples = 0;
  // The wall time at which the played count last advanced.
  uint32_t lastAdvanceTime = 0;
  bool finished = false;
  // The sound format word; its rate code normalises sample counts to
  // 44.1 kHz.
  uint32_t format = 0;
};

// What the buffer asks of the stream that owns it. Called under the
// buffer's lock: an implementation takes no lock of the stream's and
// allocates nothing.
class PlaybackBufferOwner {
 public:
  virtual ~PlaybackBufferOwner() = default;
  // The buffer's "now" in milliseconds.
  virtual uint32_t nowMilliseconds() = 0;
  // The frames the video decompressor wants buffered (0 without one).
  virtual uint32_t decoderFramesNeeded() = 0;
  // Whether the decompressor may present with this many coded frames
  // queued (false without one).
  virtual bool decoderReady(uint32_t /*frameCount*/) { return false; }
  // The stream's live-delay target in milliseconds.
  virtual uint32_t liveDelayTarget() { return 0; }
  virtual bool canSeekInBuffer() = 0;
  virtual bool isPaused() = 0;
  // The movie version the stream's rules follow.
  virtual int32_t effectiveMovieVersion() = 0;
  virtual void setClockFromVideo(bool fromVideo) = 0;
  // The stream's presentation mode (1 while a seek's frames catch up).
  virtual int32_t presentationMode() = 0;
  virtual void setPresentationMode(int32_t mode) = 0;
  // A full reset of the buffer: the stream's presentation mode back to 0,
  // its clock from video, its decompressor flushed.
  virtual void playbackBufferReset() = 0;
  // Whether the stream plays a file of its own (its messages are not the
  // server's, so no request time follows them).
  virtual bool playsFileInput() { return false; }
  // The stream time follows a message's timestamp. Called after the
  // buffer's lock is left (the stream's lock comes before it).
  virtual void followMessageTime(uint32_t /*timestamp*/) {}
  // The stream's sound channel: false without one.
  virtual bool soundChannel(StreamSoundFacts* /*facts*/) { return false; }
  // Whether the stream is carried by a peer-stream object.
  virtual bool hasPeerStream() { return false; }
  // Whether the stream is fed from its input buffer (appended or file
  // bytes).
  virtual bool fedFromInput() { return false; }
  // A video command frame at the queue's head, for the stream's
  // presentation mode.
  virtual void handleCommandFrame(const TCMessage& /*message*/) {}
  // The sound channel took an audio message to play (the audio-played
  // meter). Sound thread.
  virtual void notePlayedAudio(uint32_t /*bytes*/, uint32_t /*timestamp*/) {}
  // The codec of the audio the channel plays (the info's "audiocodec").
  // Sound thread.
  virtual void noteAudioCodec(uint32_t /*codec*/) {}
};

// The request state towards the server that the stream's commands keep in
// the buffer. requestedTime and nextRequestTime (which the receive
// thread's truncation clears) are read and written under the buffer's
// lock; the rest belong to the player thread.
struct StreamRequestState {
  bool pauseWanted = false;
  bool pauseHold = false;
  bool pauseSent = false;
  uint32_t internalPauseCount = 0;
  int32_t requestedTime = -1;
  int32_t nextRequestTime = -1;
  bool stoppedMark = false;
};

class StreamPlaybackBuffer {
 public:
  // Which saved configuration message.
  enum SavedSlot : int {
    kSavedVideoConfig = 0,
    kSavedAudioConfig = 1,
    kSavedDataMessage = 2,
    kSavedSlots = 3
  };

  // The sound lock is the player's (null: none); the owner is bound later
  // (setOwner), once the stream is built. Ends with a full flush with
  // reportFlush set.
  explicit StreamPlaybackBuffer(platform::PlatformCriticalSection* soundLock = nullptr);
  // A full flush with reportFlush clear, the owner no longer asked.
  ~StreamPlaybackBuffer();
  StreamPlaybackBuffer(const StreamPlaybackBuffer&) = delete;
  StreamPlaybackBuffer& operator=(const StreamPlaybackBuffer&) = delete;

  platform::CriticalSection& lock() { return m_lock; }
  void setOwner(PlaybackBufferOwner* owner) { writeLocked(m_lock, m_owner, owner); }

  void setBufferTime(uint32_t milliseconds) { writeLocked(m_lock, m_bufferTime, milliseconds); }
  uint32_t bufferTime() { return readLocked(m_lock, m_bufferTime); }
  void setBufferedPlay(bool buffered) { writeLocked(m_lock, m_bufferedPlay, buffered); }
  bool bufferedPlay() { return readLocked(m_lock, m_bufferedPlay); }

  // --- Queues ---
  // The entry of received media (ownership passes; every message refused
  // is freed after the lock is left). Unless forced, a message is admitted
  // only with a buffer time, and while keepTimeHeld is set only the one
  // stamped requestedTime. While seeking in the buffer is possible,
  // messages older than their queue's tail and copies of it are refused;
  // unsupported sound formats, and video other than key frames and
  // command frames after a reset, are refused too. Timestamps compare as
  // unsigned 32-bit values with wrap.
  void addMessage(TCMessage* message, bool force);
  // Appends a message of any kind at its queue's tail (ownership passes),
  // counting AVC frames and end-of-sequence packets of the video queue.
  void append(TCMessage* message);
  // Appends a message of type 18 to the data queue; any other type is
  // deleted.
  void appendDataMessage(TCMessage* message);
  // The queue's head unlinked (the caller owns it), or null.
  TCMessage* takeHead(int kind);
  // Deletes the head; the new head, or null.
  TCMessage* popAndDelete(int kind);
  // A presented message joins the kind's back-buffer list (ownership
  // passes); the back buffer's own rules are the stream's.
  void appendToBackBuffer(TCMessage* message);
  // Replaces a saved message (ownership passes; null clears it).
  void setSaved(SavedSlot slot, TCMessage* message);
  bool hasSaved(SavedSlot slot);

  // --- Buffer state ---
  // Milliseconds between the smallest head and the largest tail stamp over
  // the kinds: 0 when nothing is queued, 1 when they are equal.
  uint32_t bufferLength();
  // The buffer-full test for an incoming message (may be null).
  bool isFull(const TCMessage* incoming);
  bool buffering() { return readLocked(m_lock, m_buffering); }
  void enterBuffering();
  // Starts the playback clock on audio alone: only while the clock has not
  // started, the audio is starved, audio is queued and no video is. The
  // clock then starts now at the first queued audio's timestamp.
  void startClockForAudio();
  // The unbuffered video follows the sound output: when the position and
  // the clock are both positive and the clock is behind, the clock's wall
  // start moves back by the difference and the clock runs.
  void catchClockUpTo(uint32_t position);
  bool clockStopped() { return readLocked(m_lock, m_clockStopped); }
  uint32_t clockStartWall() { return readLocked(m_lock, m_clockStartWall); }
  uint32_t clockStartTimestamp() { return readLocked(m_lock, m_clockStartTimestamp); }
  // After a seek in the back buffer: the presentation marks reset, the
  // owner's presentation mode back to 0 (nothing more when it was 0), the
  // queued command frames dropped and the timestamps and AVC composition
  // times that the seek rewrote put back from the messages' stream words.
  void restoreSeekMarks();
  uint32_t lastPresentedTimestamp() { return readLocked(m_lock, m_lastPresentedTimestamp); }
  bool pendingKind3Replace() { return readLocked(m_lock, m_pendingKind3Replace); }
  bool hasPendingKind3();
  // Set once an audio message was added.
  bool audioPresent() { return readLocked(m_lock, m_audioPresent); }
  // Set by a full reset, cleared by the first key frame added.
  bool waitingForKeyFrame() { return readLocked(m_lock, m_waitingForKeyFrame); }
  // The seek-data byte (a full reset sets it).
  bool seekData() { return readLocked(m_lock, m_seekData); }
  void setSeekData(bool value) { writeLocked(m_lock, m_seekData, value); }
  // When the full test passes: buffering ends and the full time is noted.
  void noteBufferFull(const TCMessage* incoming);
  // No more data will arrive; the first time, "NetStream.Buffer.Flush"
  // waits to be reported.
  void setEndOfData();
  bool endOfData() { return readLocked(m_lock, m_endOfData); }
  // Whether "NetStream.Buffer.Flush" waits, clearing it (the notification
  // pass reports it once).
  bool takeFlushNotice() { return exchangeLocked(m_lock, m_flushPending, false); }
  // The times the buffer last went empty and full, each given once.
  uint32_t takeBufferEmptyTime() { return exchangeLocked(m_lock, m_bufferEmptyTime, kNoStreamTime); }
  uint32_t takeBufferFullTime() { return exchangeLocked(m_lock, m_bufferFullTime, kNoStreamTime); }
  bool keepTimeHeld() { return readLocked(m_lock, m_keepTimeHeld); }
  void setKeepTimeHeld(bool held) { writeLocked(m_lock, m_keepTimeHeld, held); }

  // keepTime keeps the queues and the clock's reference and only starves
  // the audio; otherwise everything queued, presented and saved goes.
  void flush(bool reportFlush, bool keepTime);
  // Drops every message stamped at or after the time from the queues that
  // begin before it; with appendEndOfSequence, a video queue ending in AVC
  // gets a 6-byte end-of-sequence packet stamped with the time.
  void truncateFrom(uint32_t time, bool appendEndOfSequence);

  // --- Queries of the stream's info and properties ---
  int32_t queueLength(int kind);
  // The head's timestamp, kNoStreamTime when the queue is empty.
  uint32_t headTimestamp(int kind);
  uint32_t tailTimestamp(int kind);
  int32_t longestQueue();
  int32_t longestBackBuffer();
  int32_t backBufferLength(int kind);
  double queueBytes(int kind);
  double queueSpan(int kind);
  // The n-th video message (still the buffer's), null past the end.
  const TCMessage* videoMessageAt(int32_t index);
  // Index of the first command frame with command 1 or 3, -1 when none.
  int32_t findVideoCommandFrame();
  // Whether a command frame with command 4 is among the first four.
  bool videoCommandFrameNear();
  uint32_t avcFrameCount() { return readLocked(m_lock, m_avcFrameCount); }
  uint32_t avcEndOfSequenceCount() { return readLocked(m_lock, m_avcEndOfSequenceCount); }
  uint32_t nalCount() { return avcFrameCount(); }
  bool hasSequenceEnd() { return avcEndOfSequenceCount() != 0; }
  // Ready when nothing is queued; never while an end of sequence waits;
  // else as the decompressor says for the queued coded frames.
  bool videoReady();
  // Deletes the kind-3 queue. The stream's decompressor, once it has one,
  // is flushed with flushDecoder.
  void dropKind3Queue(bool flushDecoder);

  // --- The playback clock and the due messages ---
  // The clock in ms: the played audio's time while the sound plays, else
  // the wall clock from its start (stopped: the start fields' sum). Each
  // reading first applies a catch-up step when one is due.
  int32_t clock();
  // 16, 32 or 64 ms between catch-up steps of a video-only live stream
  // lagging beyond its live-delay target; 0 when it does not catch up.
  uint32_t catchUpInterval();
  void catchUpStep();
  // The next message of a kind when its time has come (the caller owns
  // it), else null; kinds above 3 give null. Runs on the sound thread for
  // audio: allocates nothing.
  TCMessage* nextDueMessage(int kind);
  // The head of a kind for presentation, unless the paused stream holds
  // it.
  TCMessage* takeForPresentation(int kind);
  // The video pass's tests: the head due at t; a later key frame due
  // before the limit.
  bool videoFrameDue(uint32_t t, bool hold);
  bool keyFrameDueBefore(const TCMessage& current, uint32_t limit, bool hold);
  // The sound output's bookkeeping of what it fed: the first fed audio's
  // timestamp (none: nothing fed since the flush), the drift correction
  // and the samples submitted.
  void setAudioFeedState(uint32_t baseTimestamp, double driftOffset, double samplesSubmitted);
  void setAudioStarved(bool starved) { writeLocked(m_lock, m_audioStarved, starved); }

  // --- Notifications the notification pass reports ---
  // A seek's notification (with the seek time) or a step's, each with the
  // play start's.
  void requestSeekNotify(uint32_t time);
  void requestStepNotify();
  bool seekNotifyPending() { return readLocked(m_lock, m_seekNotify); }
  bool stepNotifyPending() { return readLocked(m_lock, m_stepNotify); }
  bool playStartNotifyPending() { return readLocked(m_lock, m_playStartNotify); }
  uint32_t seekNotifyTime() { return readLocked(m_lock, m_seekNotifyTime); }
  // The stream's own pause, unpause and play-start notifications.
  void requestPauseNotify();
  void requestUnpauseNotify();
  void requestPlayStartNotify();
  // The notification pass (main thread): the events recorded since the
  // last pass, taken under the lock and then reported to the stream's
  // status in a fixed order, at most once every 100 ms of the owner's
  // clock. Nothing reaches script while the lock is held.
  void deliverNotifications(StatusTarget& stream);
  // The catch-up reference timestamp of a seek's frames (none: not
  // catching up).
  void setCatchUpReference(uint32_t timestamp) { writeLocked(m_lock, m_catchUpReference, timestamp); }
  bool isCatchingUp();
  bool sequenceEndPending() { return readLocked(m_lock, m_sequenceEndPending); }
  // The last presented timestamp, then none.
  uint32_t takeLastPresented() { return exchangeLocked(m_lock, m_lastPresentedTimestamp, kNoStreamTime); }
  uint32_t liveDelayTarget();

  // --- The sound channel (StreamSoundOutput.cpp) ---
  // The process's sound mix the channel plays in; its lock becomes the
  // buffer's sound lock when none was given.
  void setSoundMix(media::CoreSoundMix* mix);
  media::CoreSoundMix* soundMix() const { return m_soundMix; }
  // The channel (null: none). Main thread, or under the lock.
  StreamSoundChannel* soundChannel() const { return m_soundChannel; }
  // The stream's audio set-up hands over a new channel with the buffer's
  // reference: it plays the buffer's format record from silence (starved,
  // its counters at 0). Main thread.
  void attachSoundChannel(StreamSoundChannel* channel);
  // After the mix refused it: the channel goes, and the queued audio with
  // it. Main thread.
  void refuseSoundChannel();
  // After the mix took it: the decoder the mix made for the flushed format
  // is the channel's own and goes, so the fill only ever holds the cache's.
  // Main thread.
  void dropChannelDecoder();
  // The channel's fill (the sound thread, inside the mix's pass): the next
  // due audio message's bytes as the channel's block, or a block of
  // silence; false when it has nothing to play. Allocates nothing: the
  // decoders are the cache's, made on the main thread.
  bool fillSoundChannel(StreamSoundChannel& channel);
  // The per-tick pass (main thread): the channel leaves the mix once the
  // data ended and the buffer emptied, played audio goes to the back
  // buffer, the queued formats get their decoders; true when the stream
  // should open its channel (audio is wanted and the buffer is not
  // filling, or the data ended).
  bool manageSoundChannel();
  // Gives the channel a sound shifter when it has none.
  void ensureSoundShifter();
  // The counters the playback clock follows.
  double msFed() { return readLocked(m_lock, m_msFed); }
  double samplesSubmitted() { return readLocked(m_lock, m_samplesSubmitted); }
  uint32_t audioBaseTimestamp() { return readLocked(m_lock, m_audioBaseTimestamp); }
  double audioDriftOffset() { return readLocked(m_lock, m_audioDriftOffset); }
  bool audioStarved() { return readLocked(m_lock, m_audioStarved); }

  // --- Request state (the stream's commands) ---
  StreamRequestState& requestState() { return m_request; }
  // After a reset: pause bytes, counts and marks cleared, both times -1.
  void resetRequestState();
  int32_t requestedTime();
  void setRequestedTime(int32_t time);

  // --- The back buffer, in-buffer seeks and stepping (StreamBackBuffer.cpp)
  // The stream's history window: video kept this long behind the newest
  // key frame.
  static constexpr uint32_t kBackBufferWindow = 3000;
  // A copy of a presented message joins its kind's back buffer (never a
  // command frame 2 or 3, an AVC end of sequence, an older or repeated
  // one), and a video key frame trims what lies beyond the window behind
  // it; audio alone trims by the window. The copy is made before the lock.
  void keepInBackBuffer(const TCMessage& message, bool skipWindowTrim);
  // Played audio the sound decoder no longer reads goes to the back
  // buffer (through the owner's test) and is freed; with includeCurrent
  // the current message too once the decoder let it go.
  void releasePlayedAudio(bool includeCurrent, bool skipWindowTrim);
  // Serves a seek to the head of the video queue from the back buffer:
  // the frames from the key frame before it are decoded unseen between
  // command frames 2 and 3. False (nothing changed) when not possible.
  bool seekInBackBuffer();
  // The timestamp a step of n frames goes to, or -1.
  int64_t stepTargetTime(int32_t n);
  // Rebuilds the queues so that decoding runs up to target unseen; false
  // (nothing changed) when the video does not reach it.
  bool seekToTime(uint32_t target, bool forward, bool* moved, bool* openSeek);
  // The clock runs again from a wall time (its start timestamp kept).
  void restartClock(uint32_t wallStart);
  // The buffer-full test on the newest queued video message, else audio.
  void noteBufferFullOnNewest();
  // Over the audio and video back buffers: the largest tail minus the
  // smallest head in ms (0 empty, 1 equal or no time).
  double backBufferSpan();
  // The video back buffer's first message, else the audio one's.
  const TCMessage* backBufferStart();
  // A back-buffer message by kind and index (null past the end), and a
  // saved one.
  const TCMessage* backBufferAt(int kind, int32_t index);
  const TCMessage* saved(SavedSlot slot);
  // The step position and the step request (both -1 at first).
  int32_t stepPosition() { return readLocked(m_lock, m_stepPosition); }
  void setStepPosition(int32_t position) { writeLocked(m_lock, m_stepPosition, position); }
  int32_t stepRequest() { return readLocked(m_lock, m_stepRequest); }
  // The type-23 replace byte cleared, and the pending type-23 message
  // taken (the caller owns it).
  void clearPendingKind3Replace();
  TCMessage* takePendingKind3() { return exchangeLocked(m_lock, m_pendingKind3, nullptr); }
  void setAwaitingFirstVideo(bool value) { writeLocked(m_lock, m_awaitingFirstVideo, value); }

 private:
  // Messages an operation dropped, freed once the lock is left: the scope is
  // declared before the lock's scope, so it ends after it.
  struct Garbage {
    TCMessage* head = nullptr;
    void add(TCMessage* message) {
      message->next = head;
      message->streamLink = nullptr;
      head = message;
    }
    // A whole chain linked through next.
    void addChain(TCMessage* chain) {
      while (chain) {
        TCMessage* next = chain->next;
        add(chain);
        chain = next;
      }
    }
    ~Garbage();
    // A sound channel the buffer let go, released with the rest.
    StreamSoundChannel* channel = nullptr;
  };

  uint32_t bufferLengthLocked() const;
  void appendLocked(TCMessage* message);
  bool admits(const TCMessage& message, bool force) const;
  bool isStaleOrCopy(const TCMessage& message) const;
  void noteRequestTime(const TCMessage& message, bool force);
  // The type-23 rule: false when the message was kept elsewhere or
  // refused (into garbage); follow is set when the stream time follows it.
  bool passKind3(TCMessage* message, Garbage& garbage, uint32_t* follow);
  int32_t countOf(const TCMessage* list) const;
  bool inBackBuffer(const TCMessage* message) const;
  // Unlinks the head of a queue, keeping the AVC counters.
  TCMessage* unlinkHead(int kind);
  // A video message leaves the queue: the AVC counters follow.
  void uncountVideo(const TCMessage& message);
  uint32_t now();
  uint32_t framesNeeded();
  void keepTimeFlush(bool reportFlush);
  TCMessage* takeForPresentationLocked(int kind);
  TCMessage* nextDueAudio(bool haveChannel, const StreamSoundFacts& facts);
  TCMessage* nextDueVideo(Garbage& garbage);
  void dropCopiedAudio(const TCMessage& taken, Garbage& garbage);
  void startClockAt(uint32_t timestamp);
  bool isDue(uint32_t timestamp) { return int32_t(uint32_t(clock()) - timestamp) >= 0; }
  void fullReset(bool reportFlush, Garbage& garbage);
  // The channel's facts for the clock: the buffer's own channel, else the
  // owner's answer.
  bool channelFacts(StreamSoundFacts* facts);
  // Under both locks: the channel out of the mix and into garbage, its
  // cached decoder taken back, the format record and the played audio
  // reset.
  void dropSoundChannel(Garbage& garbage);
  // The fill's parts, under the lock.
  void restartAfterStarvation(StreamSoundChannel& channel);
  void changeFormat(StreamSoundChannel& channel, uint8_t formatWord);
  void feedSamples(double samples);
  void defaultFrameSamples();

  platform::CriticalSection m_lock;
  platform::PlatformCriticalSection* m_soundLock;
  PlaybackBufferOwner* m_owner = nullptr;

  TCMessage* m_queueHead[kMediaKinds] = {};
  TCMessage* m_queueTail[kMediaKinds] = {};
  // Linked through next, and through streamLink backwards.
  TCMessage* m_backHead[kMediaKinds] = {};
  TCMessage* m_backTail[kMediaKinds] = {};
  TCMessage* m_saved[kSavedSlots] = {};
  uint32_t m_avcEndOfSequenceCount = 0;
  uint32_t m_avcFrameCount = 0;

  uint32_t m_bufferTime = 0;
  bool m_buffering = true;
  bool m_bufferedPlay = false;
  bool m_endOfData = false;
  bool m_flushPending = false;
  uint32_t m_bufferEmptyTime = kNoStreamTime;
  uint32_t m_bufferFullTime = kNoStreamTime;
  bool m_keepTimeHeld = false;
  bool m_awaitingFirstVideo = false;
  bool m_seekData = false;
  bool m_waitingForKeyFrame = false;
  bool m_sequenceEndPending = false;
  bool m_seekNotify = false;
  bool m_stepNotify = false;
  bool m_playStartNotify = false;
  bool m_pauseNotify = false;
  bool m_unpauseNotify = false;
  uint32_t m_lastNotifyTime = 0;
  uint32_t m_seekNotifyTime = 0;
  uint32_t m_catchUpReference = kNoStreamTime;
  TCMessage* m_pendingKind3 = nullptr;
  bool m_pendingKind3Replace = false;
  bool m_audioPresent = false;

  // The playback clock's state, reset by a flush (the clock itself is the
  // stream's).
  bool m_clockStopped = true;
  uint32_t m_clockStartWall = 0;
  uint32_t m_clockStartTimestamp = 0;
  uint32_t m_lastPresentedTimestamp = kNoStreamTime;
  uint32_t m_lastCatchUpTime = 0;

  // The audio state, reset by a flush (the sound output is the stream's).
  bool m_audioWanted = false;
  bool m_audioStarved = false;
  double m_audioDriftOffset = 0;
  uint32_t m_audioBaseTimestamp = kNoStreamTime;
  double m_samplesSubmitted = 0;
  double m_msFed = 0;
  double m_msFedPending = 0;
  // The sound channel and what it plays: the format record (the current
  // format word, the block's bytes and frames), the stream's decoders, the
  // message the decoder reads and those played before it.
  media::CoreSoundMix* m_soundMix = nullptr;
  StreamSoundChannel* m_soundChannel = nullptr;
  media::SoundData m_soundFormat;
  media::SoundDecompCache m_decoderCache;
  TCMessage* m_currentAudio = nullptr;
  TCMessage* m_playedAudio = nullptr;  // linked through next

  StreamRequestState m_request;

  // The back buffer's parts (StreamBackBuffer.cpp), under the lock.
  int32_t m_stepPosition = -1;
  int32_t m_stepRequest = -1;
  void appendBackLocked(TCMessage* message);
  TCMessage* unlinkBackHead(int kind);
  // A normalised copy (ownership passes) joins its kind's back buffer,
  // unless it is older than or repeats the tail; then the trim.
  void keepLocked(TCMessage* copy, bool skipWindowTrim, Garbage& garbage);
  void trimBackBuffer(const TCMessage& kept, bool byKeyFrame, Garbage& garbage);
  void keepSaved(SavedSlot slot, TCMessage* message, Garbage& garbage);
  bool keepsInBackBuffer(const TCMessage& message) const;
  bool decoderReads(const TCMessage& message) const;
  void releasePlayedAudioLocked(bool includeCurrent, bool skipWindowTrim, Garbage& garbage);
  // The seek set-ups' parts: the AVC counters and the tail recomputed over
  // the video queue; the newest AVC sequence header of the history (else
  // the saved one); the back buffer cut before a message; the queued
  // messages up to a time dropped; the frames from start up to the target
  // re-stamped between command frames 2 and 3.
  void recountVideoLocked();
  TCMessage* newestVideoConfigLocked();
  void cutBackBufferBefore(int kind, TCMessage* first);
  void dropQueuedUpTo(int kind, uint32_t time, Garbage& garbage);
  // The end frame is returned.
  TCMessage* markCatchUpFrames(TCMessage* start, uint32_t target, const TCMessage* configCopy, bool inclusive,
                               Garbage& garbage);
  void prependQueue(int kind, TCMessage* message);
  TCMessage* moveToBackBuffer(int kind, uint32_t target, bool (*remember)(const TCMessage&),
                              Garbage& garbage);
  void joinHistory(int kind, TCMessage* first);
  void seekAudioTo(uint32_t target, Garbage& garbage);
  void seekDataTo(uint32_t target, Garbage& garbage);
};

}  // namespace net
