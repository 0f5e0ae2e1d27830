// The channel record's life: made by its maker, listed by the mix, and
// deleted by the last release.
#include "media/mix/CSoundChannel.h"

#include <optional>

#include "media/mix/CoreSoundMix.h"
#include "media/sound/SoundShifter.h"

namespace media {

CSoundChannel::CSoundChannel(SoundMixPlayer* player, const void* owner) : player(player), owner(owner) {}

CSoundChannel::~CSoundChannel() {
  if (mix) {
    // The reap gives up the mix's reference; the extra one keeps it from
    // deleting the channel a second time.
    refCount.fetch_add(2, std::memory_order_relaxed);
    mix->removeChannel(this);
  }
  if (scriptObject) scriptObject->release();
}

void CSoundChannel::release() {
  if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void CSoundChannel::stop() {
  if (mix) mix->removeChannel(this);
}

// A listed channel's transform and time scaler change under the sound
// lock: a pass may be reading them.
void CSoundChannel::setTransform(const SoundXform& value) {
  std::optional<platform::CriticalSectionScope> lock;
  if (mix) lock.emplace(mix->soundLock());
  if (!transform) transform = std::make_unique<SoundXform>();
  *transform = value;
}

void CSoundChannel::enableTimeScaling() {
  std::optional<platform::CriticalSectionScope> lock;
  if (mix) lock.emplace(mix->soundLock());
  if (timeScaler) return;
  timeScaler = std::make_unique<DSPSoundShifter>();
  timeScaleStore.reset(new uint8_t[kTimeScaleStoreBytes]);
  timeScaleRead = 0;
  timeScaleFramesLeft = 0;
}

}  // namespace media
