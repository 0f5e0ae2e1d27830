// CSoundChannel: one playing sound in the mix (an event sound, a sound a
// script plays, a timeline's streaming sound or a stream's audio). Its maker
// fills in what to play and how and hands it to `CoreSoundMix::addChannel`;
// the mixing pass reads and advances it in every buffer; the mix's channel
// operations stop it and `reap` unlinks it and hands it back.
//
// Invariant: the list links (`next`, `mix`) change only on the main thread
// under the sound lock, in `addChannel` and `reap`. What the main thread
// writes while a pass may read it (the stop and pending flags, the first
// buffer byte, the last-buffer time) and what the pass writes that the main
// thread reads (frames played, starved) are atomics. The reference count is
// atomic: the mix holds one while the channel is listed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "media/mix/SampleAccessRecord.h"
#include "media/mix/SoundMixRoles.h"
#include "media/sound/CSoundDecomp.h"
#include "media/sound/SoundConversion.h"
#include "media/sound/SoundData.h"

namespace media {

class CoreSoundMix;
class DSPSoundShifter;

inline constexpr int32_t kSoundEnvelopePoints = 8;
inline constexpr int32_t kNoOutPoint = 0x7fffffff;
inline constexpr int32_t kTimeScaleStoreBytes = 8192;
inline constexpr uint8_t kSyncNoMultiple = 1;
inline constexpr uint8_t kSyncStopSound = 2;

class CSoundChannel {
 public:
  CSoundChannel(SoundMixPlayer* player, const void* owner);
  CSoundChannel(const CSoundChannel&) = delete;
  CSoundChannel& operator=(const CSoundChannel&) = delete;

  void addRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
  // Deletes the channel at zero.
  void release();

  // Asks its mix to remove it (nothing when it is in none).
  void stop();
  void setTransform(const SoundXform& transform);
  void enableTimeScaling();

  bool isStreaming() const { return fill != nullptr; }

  SoundMixPlayer* player;
  CoreSoundMix* mix = nullptr;
  CSoundChannel* next = nullptr;
  std::atomic<int32_t> refCount{1};
  std::atomic<bool> stopRequested{false};
  const void* classicOwner = nullptr;
  SoundMixTimeline* timeline = nullptr;

  // The sound character: its identity, export name and whether it asks for
  // a completion report.
  const void* character = nullptr;
  std::string_view exportName;
  bool reportsCompletion = false;

  SoundData* sound = nullptr;
  int32_t envelopeCount = 0;
  SoundEnvelopePoint envelope[kSoundEnvelopePoints] = {};
  uint8_t syncFlags = 0;
  int32_t loopsRemaining = 0;
  int32_t inPoint = 0;
  int32_t outPoint = kNoOutPoint;
  SoundStreamFill* fill = nullptr;
  SoundMixTimeline* streamTimeline = nullptr;
  SoundStreamSource* streamSource = nullptr;

  int32_t framesMixed[2] = {};
  std::atomic<int32_t> framesPlayed{0};
  int32_t lastBufferFrames = 0;
  std::atomic<int64_t> lastBufferTime{0};

  int32_t blockFrames = 0;
  int32_t gap = 0;
  bool gapPending = false;
  std::atomic<bool> firstBuffer{true};
  bool silentBlock = false;
  std::atomic<bool> starved{false};

  int32_t movieVersion = 0;
  int32_t idle = 0;
  int32_t envelopeClock = 0;
  int32_t position = 0;
  int32_t end = 0;
  bool hasPreviousFrame = false;
  alignas(4) uint8_t previousFrame[4] = {};  // read as 16-bit samples

  std::unique_ptr<CSoundDecomp> decoder;
  SoundChannelScript* scriptObject = nullptr;
  std::unique_ptr<SoundXform> transform;
  std::atomic<bool> pendingStart{false};
  std::atomic<bool> wantsPeaks{false};
  std::atomic<int32_t> leftPeak{0};
  std::atomic<int32_t> rightPeak{0};
  std::atomic<bool> completed{false};
  ClassicSoundHandle* classicHandle = nullptr;
  const void* owner;
  // Whether scripts may read the samples, shared with the other channels
  // of the same source (null: the owner's access alone decides).
  std::shared_ptr<SampleAccessRecord> sampleAccess;

  std::unique_ptr<DSPSoundShifter> timeScaler;
  std::unique_ptr<uint8_t[]> timeScaleStore;  // made with the time scaler
  int32_t timeScaleRead = 0;                  // byte offset into the store
  int32_t timeScaleFramesLeft = 0;

 protected:
  // Deleted by its last release; a maker's subclass may own what the
  // channel points at (its sound record).
  virtual ~CSoundChannel();
};

}  // namespace media
