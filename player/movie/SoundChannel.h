// CSoundChannel: one playing sound in the mix, an event sound of a sound
// character or the stream of a timeline. The movie reader makes channels
// and sets what the tags say (the sound, its format, the SOUNDINFO, the
// stream's start and blocks); the sound mix (sound decoding, above the
// player) plays them. A stream channel pulls its blocks through its
// timeline: `pullStream` on the mix's thread.
//
// Invariant: the count is atomic, since the mix's thread holds references
// too. A stream channel's timeline is cleared under the mix lock before the
// timeline or its movie's bytes go, so a pull after that delivers nothing.
#pragma once

#include <atomic>
#include <cstdint>

#include "player/movie/PlayerRecords.h"
#include "player/movie/SParser.h"

namespace player {

class ScriptThread;
struct CharacterDefinition;
// The classic layer's Sound object; the movie reader only passes it on.
class ScriptSoundObject;

// What a stream block tells the channel's decoder (sound decoding).
class SoundDecoderControl {
 public:
  // A new block: the format (its latency 0 for the call), the timeline's
  // stream-restarted flag as the reset and the whole-scan flag.
  virtual void beginBlock(const StreamFormat& format, bool reset, bool wholeScan) = 0;
  virtual void skipSamples(int32_t samples) = 0;

 protected:
  ~SoundDecoderControl() = default;
};

class CSoundChannel {
 public:
  CSoundChannel() = default;
  CSoundChannel(const CSoundChannel&) = delete;
  CSoundChannel& operator=(const CSoundChannel&) = delete;

  void addRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
  // Deletes the channel at zero.
  void release() {
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  // The stream callback: one frame of sound. 1 delivered (or the End
  // reached), 0 the stream waits; a channel without a stream answers 0.
  int32_t pullStream();

  std::atomic<int32_t> refCount{1};
  ScriptThread* ownerTimeline = nullptr;
  ScriptThread* reportTimeline = nullptr;  // the timeline its completion is reported to
  CharacterDefinition* sound = nullptr;
  StreamFormat* format = nullptr;
  SoundInfo info{};         // in point and out point (44.1 kHz samples), loops, sync flags, envelope
  int32_t startSample = 0;  // a stream's first sample
  ScriptThread* streamTimeline = nullptr;  // the callback's timeline; null: no stream
  int32_t blockSamples = 0;
  int32_t blockSeek = 0;
  uint8_t blockHasSeek = 0;
  SoundDecoderControl* decoder = nullptr;
  int32_t decoderWord = 0;  // the decoding state's word cleared by a block without a decoder
  ScriptSoundObject* scriptSound = nullptr;
  SecurityContext* securityContext = nullptr;

 private:
  ~CSoundChannel() = default;
};

// The timeline's audio output for network stream audio (sound decoding).
struct StreamAudioMessage;
// Where a timeline's network stream audio comes from: an identity only
// (a new source gives the timeline a new stream audio player).
class StreamAudioSource {
 public:
  virtual ~StreamAudioSource() = default;
};
class StreamAudioPlayer {
 public:
  virtual ~StreamAudioPlayer() = default;
  virtual int32_t play(ScriptThread* timeline, const StreamAudioMessage* message, void* sourceAudioState) = 0;
};

}  // namespace player
