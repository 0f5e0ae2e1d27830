// SoundMixer's static natives (see SoundMixerClasses.h).
#include "binding/media/SoundMixerClasses.h"

#include <cmath>
#include <memory>
#include <utility>

#include "player/core/DisplayProperties.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/media/SoundSeams.h"
#include "binding/media/SoundTransformClasses.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "media/mix/CoreSoundMix.h"
#include "player/security/PlayerSecurity.h"
#include "player/security/SecurityContext.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The snapshot length per channel, in samples. computeSpectrum stores left and right back to back,
// so the right channel starts at index 512.
constexpr int32_t kSnapshotSamples = 512;
// The transform size in complex pairs. It has to stay a power of two, because the bit reversal and
// the doubling passes of spectrumTransform split it by halves.
constexpr int32_t kSpectrumPairs = 2048;
constexpr int32_t kValuesPerChannel = 256;

// May the running code reach a sound made for the owner context?
class CallerAccess final : public media::SoundOwnerAccess {
 public:
  // A sound without an owner context is open to everyone. A null caller therefore reaches only
  // ownerless sounds, and a caller always reaches its own without asking canAccess.
  bool canAccessSound(const void* context, const void* owner) const override {
    const auto* caller = static_cast<const player::SecurityContext*>(context);
    const auto* target = static_cast<const player::SecurityContext*>(owner);
    return !target || caller == target || (caller && caller->canAccess(target, 0));
  }
  const void* firstListedMovie(const void*) const override { return nullptr; }
};

// The index of the j-th value in the channel's source by the stretch.
int32_t stretchedIndex(int32_t j, int32_t stretch) {
  // Stretch 0 doubles the index and stretch 1 keeps it, so the largest result is 255 * 2 = 510,
  // still inside the 512 samples. computeSpectrum refuses negative values beforehand; -1 would
  // give 3 * j and run past the end.
  if (stretch <= 1) return j * (2 - stretch);
  if (stretch == 2) return j;
  // Integer division repeats values: with stretch 5, j = 0 to 3 all read index 0 and j = 255 reads
  // index 63.
  return j / (stretch - 1);
}

}  // namespace

// Works on 2 * pairs floats in two stages: reorder the pairs by reversed index bits, then merge
// ever longer blocks. Indexes count from 1, so a pair sits at data[i - 1] (real) and data[i]
// (imaginary). `pairs` must be a power of two.
void spectrumTransform(float* data, int32_t pairs) {
  const int32_t n = pairs * 2;
  // Bit-reversal of the pairs.
  for (int32_t i = 1, j = 1; i < n; i += 2) {
    // Swapping only when j is ahead of i exchanges each couple once; a second swap would undo it.
    // With 4 pairs, only i = 3, j = 5 swaps, which exchanges pairs 1 and 2.
    if (j > i) {
      std::swap(data[j - 1], data[i - 1]);
      std::swap(data[j], data[i]);
    }
    int32_t m = pairs;
    // Adds one to the reversed counter: set bits are cleared from the top down, and the first
    // clear bit is then set. With 4 pairs, j runs 1, 5, 3, 7.
    while (m >= 2 && j > m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  for (int32_t mmax = 2; n > mmax;) {
    const int32_t step = mmax << 1;
    const double theta = 2 * M_PI / mmax;
    const double half = std::sin(0.5 * theta);
    // This equals cos(theta) - 1, taken from the half-angle sine because subtracting from a cosine
    // near 1 would lose digits in the later passes with small angles.
    const double wpr = -2.0 * half * half;
    const double wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int32_t m = 1; m < mmax; m += 2) {
      for (int32_t i = m; i <= n; i += step) {
        const int32_t j = i + mmax;
        // Both products are formed before any store, and the far element is written before the
        // near one, since each result needs the old values of both.
        const double tempr = wr * data[j - 1] - wi * data[j];
        const double tempi = wr * data[j] + wi * data[j - 1];
        data[j - 1] = float(data[i - 1] - tempr);
        data[j] = float(data[i] - tempi);
        data[i - 1] = float(data[i - 1] + tempr);
        data[i] = float(data[i] + tempi);
      }
      // The update of wi needs wr from before this rotation step, so it is saved first.
      const double previous = wr;
      wr = wr * wpr - wi * wpi + wr;
      wi = wi * wpr + previous * wpi + wi;
    }
    mmax = step;
  }
}

// Can return null when the core has no sound output, so callers test the result before using it.
SoundSeams* SoundMixerClass::seams() {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  return playerCore->operations().soundSeams(*playerCore);
}

void SoundMixerClass::requireStageOwner() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  player::SecurityContext* caller = top->currentSecurityContext();
  if (caller && caller->canAccessStageOwner()) return;
  AvmCore* c = core();
  top->throwErrorOfClass(ErrorClass::kSecurityError, kSecuritySandboxViolationCallerError,
                         securityContextUrl(c, caller),
                         securityContextUrl(c, PlayerAvmCore::of(c)->parts().security.rootSecurityContext()));
}

int32_t SoundMixerClass::bufferTime() {
  return PlayerAvmCore::of(core())->parts().displayProperties.soundBufferTime();
}

void SoundMixerClass::setBufferTime(int32_t value) {
  // The range check comes before the permission check, so a negative value raises the range error
  // even for code that may not set the time.
  static_cast<PlayerToplevel*>(toplevel())->checkNonNegative(value, "bufferTime");
  requireStageOwner();
  PlayerAvmCore::of(core())->parts().displayProperties.setSoundBufferTime(value);
}

ScriptObject* SoundMixerClass::soundTransform() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ScriptObject* made = top->constructWithSignature(top->getClassById(p::cls::SoundTransform));
  SoundSeams* sound = seams();
  // Without seams the script gets a default transform. The result is a new object on each call,
  // and changing it has no effect on the mix until it is assigned back.
  xformToTransform(sound ? sound->globalTransform() : media::SoundXform{},
                   *static_cast<SoundTransformObject*>(made));
  return made;
}

void SoundMixerClass::setSoundTransform(ScriptObject* transform) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!transform) top->checkNullArgument(kNullObjectAtom, "sndTransform");
  requireStageOwner();
  // Without seams the value is dropped silently, but only after the null and permission checks
  // have run.
  if (SoundSeams* sound = seams())
    sound->setGlobalTransform(transformToXform(*static_cast<SoundTransformObject*>(transform)));
}

void SoundMixerClass::stopAll() {
  SoundSeams* sound = seams();
  media::CoreSoundMix* mix = sound ? sound->soundMix() : nullptr;
  if (!mix) return;
  const CallerAccess access;
  mix->stopPlayerSoundsFor(static_cast<PlayerToplevel*>(toplevel())->currentSecurityContext(),
                           sound->mixPlayer(), access);
}

AotBool SoundMixerClass::areSoundsInaccessible() {
  SoundSeams* sound = seams();
  media::CoreSoundMix* mix = sound ? sound->soundMix() : nullptr;
  if (!mix) return 0;
  const CallerAccess access;
  return mix->hasInaccessibleSounds(static_cast<PlayerToplevel*>(toplevel())->currentSecurityContext(),
                                    access)
             ? 1
             : 0;
}

void SoundMixerClass::computeSpectrum(ScriptObject* outputArray, AotBool fftMode, int32_t stretchFactor) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!outputArray) top->checkNullArgument(kNullObjectAtom, "sound");
  top->checkNonNegative(stretchFactor, "stretchFactor");
  SoundSeams* sound = seams();
  media::CoreSoundMix* mix = sound ? sound->soundMix() : nullptr;
  player::SecurityContext* caller = top->currentSecurityContext();
  if (mix) {
    // The first slot whose sound the caller may not reach refuses.
    int32_t refusal = player::SecurityContext::kAccessAllowed;
    player::SecurityContext* refused = nullptr;
    {
      // The lock covers only the slot scan. The refusal is kept in locals and thrown after the
      // scope ends, so no strings are made and no error is raised while the mix thread is held up.
      platform::CriticalSectionScope lock(mix->soundLock());
      for (int32_t slot = 0; slot < 32 && !refused; ++slot) {
        auto* owner = static_cast<player::SecurityContext*>(const_cast<void*>(mix->ownerTag(slot)));
        if (!owner || owner == caller) continue;
        // checkAccess is used instead of a yes-or-no test because its code selects the error that
        // is thrown below.
        const int32_t code = caller ? caller->checkAccess(owner) : player::SecurityContext::kAccessRefused;
        if (code != player::SecurityContext::kAccessAllowed) {
          refusal = code;
          refused = owner;
        }
      }
    }
    AvmCore* c = core();
    if (refused) {
      top->throwSecurityRefusal(refusal, c->newStringFromLatin1("SoundMixer.computeSpectrum"),
                                securityContextUrl(c, caller), securityContextUrl(c, refused));
    }
    // A stream's sound whose server did not grant reading its samples.
    if (const std::shared_ptr<const media::SampleAccessRecord> denied = mix->deniedSampleAccess()) {
      top->throwSecurityRefusal(denied->permission(), c->newStringFromLatin1("SoundMixer.computeSpectrum"),
                                securityContextUrl(c, caller), c->newStringFromUtf8WithLength(denied->url()));
    }
  }
  ByteArrayFile& out = static_cast<ByteArrayObject*>(outputArray)->file();
  // 2,048 bytes are exactly the 2 * 256 floats written below. The resize follows the access
  // checks, so a refused call leaves the array untouched.
  out.setLength(kSnapshotSamples * 4);
  out.position = 0;
  float samples[2 * kSnapshotSamples] = {};
  // With no mix or no snapshot the samples stay zero, and the call still writes a full block of
  // silence.
  if (mix && mix->spectrumLeft() && mix->spectrumRight()) {
    for (int32_t i = 0; i < kSnapshotSamples; ++i) {
      samples[i] = float(mix->spectrumLeft()[i]) * (1.0f / 32768.0f);
      samples[kSnapshotSamples + i] = float(mix->spectrumRight()[i]) * (1.0f / 32768.0f);
    }
  }
  std::unique_ptr<float[]> spectrum(fftMode ? new float[2 * kSpectrumPairs] : nullptr);
  for (int32_t channel = 0; channel < 2; ++channel) {
    const float* source = samples + channel * kSnapshotSamples;
    if (fftMode) {
      // The buffer is shared by both channels and transformed in place, so the first channel's
      // result must be cleared. The 512 samples fill the first real parts; the remaining pairs
      // stay zero as padding.
      std::fill(spectrum.get(), spectrum.get() + 2 * kSpectrumPairs, 0.0f);
      for (int32_t i = 0; i < kSnapshotSamples; ++i) spectrum[2 * i] = source[i];
      spectrumTransform(spectrum.get(), kSpectrumPairs);
    }
    for (int32_t j = 0; j < kValuesPerChannel; ++j) {
      const int32_t index = stretchedIndex(j, stretchFactor);
      if (!fftMode) {
        out.writeFloat(index < kSnapshotSamples ? source[index] : 0.0f);
        continue;
      }
      const float v = index < kSpectrumPairs ? spectrum[2 * index] : 0.0f;
      // Only the real part counts, by magnitude. Zero is kept away from the logarithm, and
      // magnitudes up to 1 come out as 0. For v = -7.39 the level is about 2, and 0.5 is written.
      const double level = v > 0 ? std::log(double(v)) : v < 0 ? std::log(-double(v)) : 0.0;
      out.writeFloat(level > 0 ? float(0.25 * level) : 0.0f);
    }
  }
  // Rewinds so that the script reads from the first left value.
  out.position = 0;
}

}  // namespace velmora
