// SoundChannelClass and SoundChannelObject: the class object of
// plumo.media.SoundChannel (player class 351) and its native instance, the
// script's handle on one playing sound. While the sound plays the object
// holds a counted reference to its mix channel and the channel a counted
// back link to the object (the mix's `SoundChannelScript`); the object keeps
// the channel's transform, and answers position and peaks from the channel.
//
// Invariant: `m_channel` is set from a successful `startPlayback` until
// `stop` or destruction; after the mix has finished the channel (its
// completion delivered, the back link released) the object still answers
// position from it. The back link is a root as well as a count: the mix's
// channel is no collected object, so marking never reaches the object
// through it, and a playing channel that no script holds must not be
// swept; the root goes with the back link (completion, stop, the player's
// or the mix's teardown). Every release of a listed channel happens under
// the mix's sound lock, since the mix thread renders from it.
#pragma once

#include <cstdint>
#include <memory>

#include "binding/events/EventDispatcherClasses.h"
#include "media/mix/SoundMixRoles.h"
#include "media/sound/SoundConversion.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace gc {
class GCRoot;
}  // namespace gc

namespace media {
class CScriptDecomp;
class CSoundChannel;
class CoreSoundMix;
struct SoundData;
}  // namespace media

namespace velmora {

// What a channel plays: the sound object (kept counted while it plays), its
// sound record and the security context of the code that made it, which
// owns the mix channel.
struct SoundToPlay {
  ScriptObject* object = nullptr;
  media::SoundData* data = nullptr;
  const void* creatorContext = nullptr;
};

class SoundChannelObject final : public EventDispatcherObject, public media::SoundChannelScript {
 public:
  SoundChannelObject(VTable* ivtable, ScriptObject* prototype) : EventDispatcherObject(ivtable, prototype) {}
  ~SoundChannelObject() override;

  // ---- natives ----
  double position();
  double leftPeak();
  double rightPeak();
  ScriptObject* soundTransform();
  void setSoundTransform(ScriptObject* transform);
  void stop();

  // Starts the sound in the mix: `streaming` leaves the channel pending
  // until the sound's format is known, `startTimeMs` is the offset into
  // the sound. False when the mix refuses it (full, or no sound output);
  // the object then stays idle.
  bool startPlayback(const SoundToPlay& sound, bool streaming, int32_t loops, double startTimeMs);
  // The player's turn for a channel the mix has finished (main thread, no
  // lock held): "soundComplete" to the channel's object, the back link
  // released and the mix's reference dropped. A channel of another kind of
  // script object only loses the mix's reference.
  static void deliverCompletion(media::CSoundChannel* channel);

  media::CSoundChannel* mixChannel() const { return m_channel; }
  const media::SoundXform& transform() const { return m_transform; }

  // ---- the mix's view (media::SoundChannelScript) ----
  // A script sound's request loop: "sampleData" events on the sound while
  // its ring has room for another supply of the largest size seen; a short
  // or refused supply ends the sound. Listener errors and the refusal
  // (RangeError #2004) are reported as uncaught errors, never thrown.
  void fillScriptSamples() override;
  // pass: the script sound's ring is ended (a short buffer of one still
  // supplying is a gap, not the end).
  bool generatorFinished() const override;
  const void* movie() const override { return m_movie; }
  bool belongsTo(const media::SoundMixPlayer* player) const override { return player == m_mixPlayer; }
  // The back link goes: its count and its root.
  void release() override;

 private:
  // The channel leaves its mix and this object: `locked` takes the sound
  // lock around the release (not during destruction).
  void releaseChannel(bool locked);
  void releaseSound();
  // The channel's script-sound decoder, or null.
  media::CScriptDecomp* scriptDecoder() const;
  // One request: false when the loop ends.
  bool requestSamples(media::CScriptDecomp& decoder);

  media::SoundXform m_transform;
  double m_lastPosition = 0;
  ScriptObject* m_sound = nullptr;  // counted
  media::CSoundChannel* m_channel = nullptr;
  media::CoreSoundMix* m_mix = nullptr;
  const media::SoundMixPlayer* m_mixPlayer = nullptr;
  const void* m_movie = nullptr;
  // The back link's root and count on this object, while the mix holds it.
  std::unique_ptr<gc::GCRoot> m_backLink;
};

class SoundChannelClass final : public PlayerClassClosure {
 public:
  explicit SoundChannelClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
