// SoundMixerClass: the class object of plumo.media.SoundMixer (player
// class 96), whose static natives act on the player's sound settings (the
// global buffer time and transform) and on the process's sound mix: stop
// the sounds the caller may reach, tell whether a playing sound is out of
// its reach, and the spectrum or waveform of what the mix last played.
//
// Invariant: channel state and the mix's slots are read under the mix's
// sound lock (the mix changes them on its own thread); the output snapshot
// is read without it (a torn snapshot only changes the values written).
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class SoundSeams;

class SoundMixerClass final : public PlayerClassClosure {
 public:
  explicit SoundMixerClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}

  // ---- natives ----
  int32_t bufferTime();
  // RangeError #2027 below 0, SecurityError #2070 for code that may not
  // reach the stage's owner.
  void setBufferTime(int32_t value);
  ScriptObject* soundTransform();
  // TypeError #2007 naming "sndTransform" for null; #2070 as bufferTime.
  void setSoundTransform(ScriptObject* transform);
  void stopAll();
  AotBool areSoundsInaccessible();
  // 512 floats (256 a channel) of the last mixed output or, in FFT mode,
  // of its spectrum; stretch picks every (2 - stretch)th sample for 0 and
  // 1, every sample for 2 and each sample stretch - 1 times from 3 on.
  // #2007 naming "sound" for null, #2027 naming "stretchFactor" below 0,
  // the standard refusal while the mix plays a sound out of reach.
  void computeSpectrum(ScriptObject* outputArray, AotBool fftMode, int32_t stretchFactor);

 private:
  SoundSeams* seams();
  void requireStageOwner();
};

// The mix's spectrum in place: the classic iterative radix-2 complex FFT
// over `pairs` (re, im) values with the positive exponent sign, no scaling,
// its twiddles and products in double precision stored as float.
void spectrumTransform(float* data, int32_t pairs);

}  // namespace velmora
