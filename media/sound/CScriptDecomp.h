// CScriptDecomp: the decoder of a sound whose samples script listeners
// write (codec 0x100). It keeps up to one second of 16-bit stereo frames at
// 44.1 kHz in a ring that the channel's request loop fills (`consume`, on
// the main thread) and the mix empties (`decompress`, on the mix thread).
// The ring's wrap point (`capacity`) follows the largest supply the script
// has made, so the loop asks for more while the ring holds less than
// capacity minus that supply.
//
// Invariant: every ring field is read and written under the decoder's own
// lock, the only lock the mix thread takes here, which `decompress` holds
// without allocating; the indices stay below `capacity`, which never
// exceeds the ring's 44,100 frames.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

#include "media/sound/CSoundDecomp.h"

namespace media {

class CScriptDecomp final : public CSoundDecomp {
 public:
  static constexpr int32_t kRingFrames = 44100;
  static constexpr int32_t kInitialCapacity = 88200;
  // The fewest frames a supply holds without ending the sound.
  static constexpr int32_t kFullSupplyFrames = 2048;

  // Frames from the ring into `out` (16-bit stereo); with nothing buffered
  // the frames asked for pass as a gap (`out` untouched), and 0 once ended
  // and empty. A skip (`out` null) only counts.
  int32_t decompress(void* out, int32_t frames) override;
  int32_t secondHook() override { return bufferedFrames(); }

  int32_t bufferedFrames();
  // The frames of a supply: `bytes` holds whole frames of two big-endian
  // floats (left, right), each scaled by 32,768, rounded half to even and
  // clamped. `outputFrames` is what the sound output buffers: the ring's
  // wrap point is never below it.
  void consume(std::span<const uint8_t> bytes, int32_t outputFrames);
  // The position the next request reports: the frames handed out since
  // the last reset, less those buffered then, plus those buffered now.
  int64_t eventPosition();

  int32_t capacity();
  int32_t largestSupply();
  bool ended() const { return m_ended.load(std::memory_order_acquire); }
  void setEnded() { m_ended.store(true, std::memory_order_release); }

 protected:
  // Set-up restarts the count of frames handed out and clears the end.
  void prepare(const SoundData* sound, bool reset) override;

 private:
  int32_t bufferedLocked() const;
  void growTo(int32_t capacity);

  std::mutex m_lock;
  int16_t m_ring[kRingFrames][2] = {};
  int64_t m_refillBase = 0;
  uint64_t m_framesOut = 0;
  std::atomic<bool> m_ended{false};
  int32_t m_writeIndex = 0;
  int32_t m_readIndex = 0;
  int32_t m_capacity = kInitialCapacity;
  int32_t m_largestSupply = 0;
};

}  // namespace media
