// The sound decoder interface: one object reads one sound's data and hands
// out sample frames at the sound's own rate, width and channel count, or
// skips them. The factory makes a decoder for a codec code; the cache keeps
// one decoder per codec family for a stream.
//
// Decoders run on the mix thread under the mix lock: `decompress` never
// allocates; whatever a decoder needs is made at construction or `setup`.
// The sound's bytes are untrusted, and no decoder reads outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/sound/SoundData.h"

namespace media {

class CSoundDecomp {
 public:
  CSoundDecomp() = default;
  virtual ~CSoundDecomp();
  CSoundDecomp(const CSoundDecomp&) = delete;
  CSoundDecomp& operator=(const CSoundDecomp&) = delete;

  // Stores the sound, puts the reader at its data and lets the decoder
  // prepare. Called before the first decompress and whenever decoding starts
  // over at the data's beginning. The sound is never null.
  virtual void setup(const SoundData* sound, bool reset, int32_t argument);
  // Asked when a streaming block decodes short; nothing by default.
  virtual void restart(const SoundData* sound);
  // Up to `frames` frames into `out` (as the decoder delivers: 16-bit or
  // 8-bit), or with `out` null the same frames skipped; answers the frames it
  // reports produced.
  virtual int32_t decompress(void* out, int32_t frames);

  // Hooks whose callers are the MP3 and script decoders' users; every
  // decoder here answers them the same way.
  virtual int32_t firstHook() { return 0; }
  virtual int32_t secondHook() { return 0x40000000; }
  virtual void thirdHook() {}
  virtual int32_t fourthHook() { return 100; }
  // True while the decoder reads the sound's bytes in [start, start +
  // length) in place, so the owner must not move or free them.
  virtual bool isUsingRange(const uint8_t* /*start*/, size_t /*length*/) { return false; }

  // The two words of the pair at the current index (taken modulo 32).
  void pairAtIndex(uint32_t* first, uint32_t* second) const;

  const SoundData* sound() const { return m_sound; }

 protected:
  // The decoder's own part of set-up.
  virtual void prepare(const SoundData* sound, bool reset);

  uint32_t m_pairIndex = 0;
  uint32_t m_pairs[32][2] = {};
  const uint8_t* m_readPointer = nullptr;
  const SoundData* m_sound = nullptr;
  std::unique_ptr<uint8_t[]> m_workBuffer;  // optional, the decoder's own
};

// A new decoder for the codec code (format & 0xfff0), or null for a code
// that has none; every request for the script code makes a ring of its own.
std::unique_ptr<CSoundDecomp> createSoundDecomp(uint32_t codec);

// One decoder per codec family (PCM, ADPCM, MP3, Nellymoser), made on
// demand and owned by the cache.
class SoundDecompCache {
 public:
  void clear();  // forgets the decoders without deleting them
  CSoundDecomp* get(uint32_t codec, bool create);
  void destroy();
  bool holds(const CSoundDecomp* decoder) const;
  ~SoundDecompCache() { destroy(); }

 private:
  CSoundDecomp* m_decoders[4] = {};
};

}  // namespace media
