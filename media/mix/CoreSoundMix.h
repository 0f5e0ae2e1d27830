// CoreSoundMix: the process's one software mix. It keeps the list of
// playing channels and a small ring of output buffers, and fills one output
// buffer at a time when the platform output asks: each channel is decoded at
// its own format, brought to the output format, shaped by its envelope and
// transforms, measured for peaks, and all are summed with saturation. The
// platform's subclass supplies the output (opening, stopping, queuing a
// filled buffer, its clock) and reports each queued buffer back through
// `bufferPlayed` with the delay until it sounds.
//
// Thread rule (the invariant): a pass (`fillBuffer`, `mixBuffer`,
// `bufferPlayed`) runs on the platform's pump thread under the sound lock
// and allocates nothing, runs no script and enters no heap: the channel
// buffers are allocated when the output opens. Only the main thread changes
// the channel list, under the lock, in `addChannel` and `reap`; the stop
// operations only set flags and walk the list, and unlinking and the
// hand-off of completions happen in `reap`.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "media/mix/CSoundChannel.h"
#include "platform/threads/PlatformCriticalSection.h"

namespace media {

inline constexpr int32_t kChannelBufferCount = 32;
inline constexpr int32_t kMaxOutputBuffers = 2;
inline constexpr int32_t kAccumulatorSamples = 1024;
inline constexpr int32_t kSpectrumFrames = 512;

// One output buffer as the platform queues it.
struct SoundBufferRecord {
  int32_t busy = 0;
  uint8_t* data = nullptr;
  int32_t bytes = 0;
  int32_t index = 0;
  int32_t consumed = 0;
  void* platformLink = nullptr;  // the platform's own two words
  uintptr_t platformSpare = 0;
};

class CoreSoundMix {
 public:
  // The sound lock is the owner's recursive critical section.
  explicit CoreSoundMix(platform::PlatformCriticalSection& soundLock);
  virtual ~CoreSoundMix();
  CoreSoundMix(const CoreSoundMix&) = delete;
  CoreSoundMix& operator=(const CoreSoundMix&) = delete;

  // Closing an idle output is the platform's choice; this one never does.
  virtual bool mayCloseWhenIdle() const { return false; }

  // The platform's output format word, buffer count (at most two) and size.
  void setOutputFormat(uint32_t format, int32_t bufferCount, int32_t bufferBytes);

  void openOutput();
  void closeOutput();
  void closeIfIdle();
  void closeIfOnlyChannel(const CSoundChannel* channel);
  void closeIfOnlyPlayer(const SoundMixPlayer* player);
  void prepareBuffers();
  void freeBuffers();
  // The pool buffer at the next index (made when missing: the platform
  // takes all 32 when it opens, so a pass never allocates).
  uint8_t* takeChannelBuffer();
  // The platform's part of opening: all pool buffers taken, the index reset.
  void takeAllChannelBuffers();

  void mixBuffer(int32_t index);
  void fillBuffer(int32_t index, bool silent);
  void bufferPlayed(int32_t index, int32_t delayMs);

  // Channel operations (main thread).
  bool addChannel(CSoundChannel* channel, int32_t movieVersion);
  bool startChannel(CSoundChannel* channel);
  void removeChannel(CSoundChannel* channel);
  void reap();
  void stopSound(const SoundData* sound);
  void stopMovieSounds(const void* classicOwner, const std::string_view* exportName);
  void stopAll();
  void shutdown();
  void stopPlayerSounds(const SoundMixPlayer* player);
  void stopPlayerSoundsFor(const void* context, const SoundMixPlayer* player, const SoundOwnerAccess& access);
  void stopMovieContent(const void* movie, const SoundOwnerAccess& access);
  bool isSoundPlaying(const SoundData* sound);
  bool hasInaccessibleSounds(const void* context, const SoundOwnerAccess& access);
  // Under the lock: the sample-access record of the first listed channel
  // whose samples scripts may not read, or null when every one may be.
  std::shared_ptr<const SampleAccessRecord> deniedSampleAccess();
  bool playerHasSounds(const SoundMixPlayer* player);
  void startPending(const SoundMixPlayer* player);
  void resumePlayer(const SoundMixPlayer* player);
  void resumeChannel(CSoundChannel* channel);
  void replaceTimeline(SoundMixTimeline* timeline);
  // The movie frame a streaming channel has reached; `fraction` receives the
  // interpolation within it (1.0 plus the frames beyond it in ms / 44.1).
  int32_t streamFrame(const CSoundChannel* channel, double* fraction);

  // The pass's time scaling of a streaming channel's decoded frames.
  int32_t timeScale(CSoundChannel* channel, uint8_t* out, int32_t room, int32_t decoded, int32_t mode);
  int32_t takeTimeScaled(CSoundChannel* channel, uint8_t* out, int32_t bytes);

  platform::PlatformCriticalSection& soundLock() { return m_soundLock; }
  bool isOutputRunning() const { return outputRunning(); }
  CSoundChannel* channels() const { return m_channels; }
  int32_t idleBuffers() const { return m_idleBuffers; }
  int32_t framesPerBuffer44k() const { return m_framesPerBuffer44k; }
  int32_t framesPerBufferOut() const { return m_framesPerBufferOut; }
  int32_t bufferCount() const { return m_bufferCount; }
  uint32_t outputFormat() const { return m_outputFormat; }
  const SoundBufferRecord& bufferRecord(int32_t index) const { return m_records[index]; }
  bool spectrumEnabled() const { return m_spectrumFlag.load(std::memory_order_relaxed); }
  const int16_t* spectrumLeft() const { return m_spectrumLeft; }
  const int16_t* spectrumRight() const { return m_spectrumRight; }
  const void* ownerTag(int32_t index) const { return m_ownerTags[index]; }

 protected:
  // The platform output.
  virtual bool outputRunning() const = 0;
  // Opens the output: takes the channel buffers (`takeAllChannelBuffers`),
  // starts its queue and primes it with `fillBuffer`(0, true) and
  // `fillBuffer`(1, true). Leaves it not running when it cannot.
  virtual void openPlatformOutput() = 0;
  virtual void stopPlatformOutput() = 0;
  // A filled buffer to be queued for playing.
  virtual void queueBuffer(SoundBufferRecord& record) = 0;
  // The platform's millisecond clock.
  virtual int64_t nowMilliseconds() const = 0;
  // Appends a started channel to the list with the mix's reference, past
  // the limits (`addChannel` has checked them).
  void linkChannel(CSoundChannel* channel);

 private:
  void stopWhere(bool (*matches)(const CSoundChannel&, const void*), const void* argument);
  void streamingFill(CSoundChannel& channel, int32_t index, uint8_t* buffer, int32_t frames);
  void scriptEventFill(CSoundChannel& channel, int32_t index, uint8_t* buffer, int32_t frames);
  void eventFill(CSoundChannel& channel, uint8_t* buffer, int32_t frames);
  void postProcess(CSoundChannel& channel, uint8_t* buffer);
  void mixingStage(int32_t index, int32_t count);
  void finishChannel(CSoundChannel& channel);
  void restartLoop(CSoundChannel& channel);

  CSoundChannel* m_channels = nullptr;
  int32_t m_idleBuffers = 0;
  int32_t m_framesPerBuffer44k = 0;
  int32_t m_bufferCount = 4;
  int32_t m_framesPerBufferOut = 0;
  int32_t m_bytesPerBuffer = 0;
  std::unique_ptr<uint8_t[]> m_outputBuffers[kMaxOutputBuffers];
  int32_t m_channelBufferBytes = 0;
  int32_t m_nextChannelBuffer = 0;
  std::unique_ptr<uint8_t[]> m_channelBuffers[kChannelBufferCount];
  int32_t m_accumulator[kAccumulatorSamples] = {};
  std::atomic<bool> m_spectrumFlag{false};  // set on the main thread, read by passes
  int16_t m_spectrumLeft[kSpectrumFrames] = {};
  int16_t m_spectrumRight[kSpectrumFrames] = {};
  const void* m_ownerTags[kChannelBufferCount] = {};
  SoundBufferRecord m_records[kMaxOutputBuffers];
  platform::PlatformCriticalSection& m_soundLock;
  uint32_t m_outputFormat = 0;
  int32_t m_bufferBytes = 4096;
};

}  // namespace media
