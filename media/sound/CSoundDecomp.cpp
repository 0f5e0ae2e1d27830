// The decoder base, the factory and the per-stream decoder cache.
#include "media/sound/CSoundDecomp.h"

#include "base/Check.h"
#include "media/sound/CAdpcmDecomp.h"
#include "media/sound/CMp3Decomp.h"
#include "media/sound/CNellyDecomp.h"
#include "media/sound/CPCMDecomp.h"
#include "media/sound/CScriptDecomp.h"

namespace media {

CSoundDecomp::~CSoundDecomp() = default;

// The shared part of set-up: the sound must be non-null because its data pointer is read here, and
// both fields are set before the decoder's own `prepare` runs.
void CSoundDecomp::setup(const SoundData* sound, bool reset, int32_t /*argument*/) {
  PLUMO_CHECK(sound != nullptr);
  m_sound = sound;
  m_readPointer = sound->data;
  prepare(sound, reset);
}

void CSoundDecomp::restart(const SoundData* /*sound*/) {}

int32_t CSoundDecomp::decompress(void* /*out*/, int32_t /*frames*/) { return 0; }

void CSoundDecomp::prepare(const SoundData* /*sound*/, bool /*reset*/) {}

void CSoundDecomp::pairAtIndex(uint32_t* first, uint32_t* second) const {
  const uint32_t* pair = m_pairs[m_pairIndex % 32];
  *first = pair[0];
  *second = pair[1];
}

std::unique_ptr<CSoundDecomp> createSoundDecomp(uint32_t codec) {
  switch (codec) {
    case kSoundPcm:
    case kSoundPcmLittleEndian:
      return std::make_unique<CPCMDecomp>();
    case kSoundAdpcm:
      return std::make_unique<CAdpcmDecomp>();
    case kSoundMp3:
      return std::make_unique<CMp3Decomp>();
    case kSoundNelly16k:
    case kSoundNelly8k:
    case kSoundNelly:
      return std::make_unique<CNellyDecomp>();
    case kSoundScript:
      return std::make_unique<CScriptDecomp>();
    default:
      return nullptr;
  }
}

namespace {

// The cache slot of a codec's family, or -1.
int32_t cacheSlot(uint32_t codec) {
  switch (codec) {
    case kSoundPcm:
    case kSoundPcmLittleEndian:
      return 0;
    case kSoundAdpcm:
      return 1;
    case kSoundMp3:
      return 2;
    case kSoundNelly16k:
    case kSoundNelly8k:
    case kSoundNelly:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

// Afterwards `destroy` no longer reaches these decoders, so deleting them is up to whoever still
// holds them.
void SoundDecompCache::clear() {
  for (CSoundDecomp*& decoder : m_decoders) decoder = nullptr;
}

// Null for a code without a slot, or for an empty slot when `create` is false. A decoder found
// here keeps its last sound until `setup` runs again.
CSoundDecomp* SoundDecompCache::get(uint32_t codec, bool create) {
  const int32_t slot = cacheSlot(codec);
  if (slot < 0) return nullptr;
  if (!m_decoders[slot] && create) m_decoders[slot] = createSoundDecomp(codec).release();
  return m_decoders[slot];
}

void SoundDecompCache::destroy() {
  for (CSoundDecomp*& decoder : m_decoders) {
    delete decoder;
    // Nulling lets the destructor follow an explicit `destroy` without a double delete, and lets
    // `get` fill the slot again.
    decoder = nullptr;
  }
}

bool SoundDecompCache::holds(const CSoundDecomp* decoder) const {
  // Empty slots are null, so a null argument would otherwise match one.
  if (!decoder) return false;
  for (const CSoundDecomp* held : m_decoders)
    if (held == decoder) return true;
  return false;
}

}  // namespace media
