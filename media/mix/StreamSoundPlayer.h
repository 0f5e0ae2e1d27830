// StreamSoundPlayer: plays audio that arrives as timed messages (a
// stream's audio, a timeline's sound-stream blocks) rather than as a whole
// sound. Each message's first byte is the sound-format word; the player
// follows the format, decodes the payload, applies the owner's sound
// transform, compresses time when too much audio waits, and hands blocks of
// 16-bit PCM (`SoundBuffer`s) to its speaker (`PlatformSpeakerBase`). It
// holds output back until a target length is buffered, a target that its
// `JitterEstimator` learns from the messages' arrival.
//
// Thread rule (the invariant): `play`, `currentTime` and the rest run on
// the main thread; `bufferDone` runs on the speaker's thread too. The
// buffered length, the waiting and empty flags, the buffer list and the
// play time change only under the player's lock, and the speaker's calls
// that may call back or take the speaker's lock (`resume`, `stop`,
// `enqueue`, `bufferFreed`) are made outside it: the speaker's lock comes
// first.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "media/mix/JitterEstimator.h"
#include "media/sound/CSoundDecomp.h"
#include "media/sound/SoundConversion.h"
#include "media/sound/SoundData.h"
#include "media/sound/SoundShifter.h"
#include "platform/threads/PlatformCriticalSection.h"

namespace media {

class StreamSoundPlayer;

// One audio message: the format byte, then the codec data.
struct StreamAudioMessage {
  std::span<const uint8_t> bytes;
  uint32_t timestamp = 0;  // stream milliseconds
  uint32_t streamId = 0;   // 0xFFFFFF: the payload ends in a 20-byte transform record
};

inline constexpr uint32_t kTransformRecordStream = 0xFFFFFF;

// The format word of what a decoder gives for a stream's format: PCM as
// stored, every other codec 16-bit.
uint32_t streamDecodedFormat(uint32_t format);

// One block of PCM for the speaker.
struct SoundBuffer {
  SoundBuffer* queueLink = nullptr;  // the speaker's
  StreamSoundPlayer* owner = nullptr;
  SoundBuffer* next = nullptr;  // the player's list
  bool free = false;
  int32_t capacity = 0;
  int32_t bytes = 0;
  uint32_t endTime = 0;  // stream milliseconds: the message's timestamp plus the duration
  int32_t duration = 0;  // milliseconds
  std::unique_ptr<uint8_t[]> samples;
};

// The player's output. A speaker plays the owner's current format; it
// returns every buffer it took through `StreamSoundPlayer::bufferDone`
// once played, or at `stop`.
class PlatformSpeakerBase {
 public:
  explicit PlatformSpeakerBase(StreamSoundPlayer& owner) : m_owner(owner) {}
  virtual ~PlatformSpeakerBase() = default;
  PlatformSpeakerBase(const PlatformSpeakerBase&) = delete;
  PlatformSpeakerBase& operator=(const PlatformSpeakerBase&) = delete;

  virtual bool isAvailable() = 0;
  // Stops and discards output; every buffer still held goes back.
  virtual void stop() = 0;
  virtual void closeOutput() = 0;
  // Silence from now on, until `resume`.
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual bool isPaused() const = 0;
  virtual void enqueue(SoundBuffer* buffer) = 0;
  virtual void bufferCreated(SoundBuffer* buffer) = 0;
  virtual void bufferFreed(SoundBuffer* buffer) = 0;

 protected:
  StreamSoundPlayer& m_owner;
};

// What the player asks of the layers above it.
class StreamSoundHost {
 public:
  // The wall clock in milliseconds.
  virtual uint32_t nowMilliseconds() const = 0;
  virtual std::unique_ptr<PlatformSpeakerBase> makeSpeaker(StreamSoundPlayer& owner) = 0;
  // Nellymoser at 8 and 16 kHz is turned into PCM before it plays.
  virtual bool transcodesNellymoser() const { return false; }
  virtual SoundXform globalSoundTransform() const { return {}; }
  // Set while the speaker stops (the player's sound-stop flag).
  virtual void setSoundStopping(bool) {}

 protected:
  ~StreamSoundHost() = default;
};

// The object whose display position decides the sound transform.
class StreamSoundOwner {
 public:
  // The transforms of the owner's display nodes, combined; false when the
  // owner has no display node (nothing is applied then).
  virtual bool ownerSoundTransform(SoundXform* transform) const = 0;

 protected:
  ~StreamSoundOwner() = default;
};

class StreamSoundPlayer {
 public:
  StreamSoundPlayer(StreamSoundHost& host, StreamSoundOwner* owner);
  ~StreamSoundPlayer();
  StreamSoundPlayer(const StreamSoundPlayer&) = delete;
  StreamSoundPlayer& operator=(const StreamSoundPlayer&) = delete;

  // Plays one message; answers the milliseconds decoded, or when none the
  // block's samples counted at 44,100 Hz.
  int32_t play(const StreamAudioMessage& message, const SoundXform* transform = nullptr);
  // The stream milliseconds playing now.
  uint32_t currentTime();
  bool isPlaying();
  // The decoder when the current codec is `codec`, else null.
  CSoundDecomp* decoderFor(uint32_t codec) const;
  int32_t sampleRate() const { return m_sound.sampleRate(); }
  // Milliseconds of audio in a message.
  uint32_t messageDuration(const StreamAudioMessage& message);
  // A buffer played or discarded (the speaker's thread too).
  void bufferDone(SoundBuffer* buffer);

  // Stops the speaker and discards every block it still holds (under the
  // player's lock for the counts); the next message starts the output
  // again.
  void flush();
  // The milliseconds handed to the speaker that it still has to play (the
  // queued time).
  int32_t buffered();
  bool waiting();
  JitterEstimator& estimator() { return m_estimator; }
  PlatformSpeakerBase* speaker() const { return m_speaker.get(); }
  const SoundData& sound() const { return m_sound; }
  bool nativeNellymoser() const { return m_nativeNelly; }
  // The time-compression mode of the last decoded block (0: none).
  int32_t lastShiftMode() const { return m_lastMode; }

 private:
  // The transform is the caller's, or the one the message carried.
  int32_t decodeBlock(const StreamAudioMessage& message, const SoundXform* transform);
  SoundBuffer* takeBuffer(int32_t bytes);
  void stopOutput();
  void freeBuffers();
  bool transcode(const StreamAudioMessage& message, StreamAudioMessage* out);
  void applySoundTransform(const SoundXform* transform, uint8_t* samples, int32_t frames);

  StreamSoundHost& m_host;
  StreamSoundOwner* m_owner;
  platform::PlatformCriticalSection m_lock;
  int32_t m_buffered = 0;  // milliseconds handed to the speaker, not yet played
  bool m_waiting = true;
  bool m_empty = true;
  SoundBuffer* m_buffers = nullptr;
  JitterEstimator m_estimator;
  uint32_t m_lastPlayed = 0;
  uint32_t m_lastReported = 0;
  uint32_t m_mark = 0;  // wall clock when the last buffer finished; 0: none yet
  SoundData m_sound;
  std::unique_ptr<CSoundDecomp> m_decoder;
  int32_t m_skip = 0;
  // The Nellymoser transcoder: its decoder and record, and the PCM message
  // it makes.
  std::unique_ptr<CSoundDecomp> m_transcoder;
  SoundData m_transcoderSound;
  std::vector<uint8_t> m_transcoded;
  bool m_nativeNelly;
  std::unique_ptr<PlatformSpeakerBase> m_speaker;
  std::unique_ptr<SoundShifter> m_shifter;
  int32_t m_lastMode = 0;
};

}  // namespace media
