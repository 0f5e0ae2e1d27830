// What the sound mix asks of the layers above it. The mix sits below the
// player, so the player, its timelines, the script channel objects, the
// classic Sound objects and the security contexts reach it only through
// these interfaces, which the player's side implements and hands to each
// channel it makes.
//
// Thread rule (the invariant that matters): an operation marked "pass" is
// called by the mixing pass on the platform's pump thread with the sound
// lock held; it must not allocate, run script or enter the heap, and what it
// reads that the main thread writes must be atomic. Every other operation is
// called on the main thread.
#pragma once

#include <cstdint>

#include "media/sound/SoundConversion.h"

namespace media {

class CSoundChannel;

// The player a channel belongs to.
class SoundMixPlayer {
 public:
  // pass: the player's sound is suspended (its channels do not advance).
  virtual bool soundSuspended() const { return false; }
  // pass: the player's sound is muted (its channels advance in silence).
  virtual bool soundMuted() const { return false; }
  // pass: the player-wide transform that every channel of the player plays
  // through.
  virtual SoundXform globalSoundTransform() const { return {}; }
  // pass: a channel of the player reached its end; the player wakes to
  // look at its sounds.
  virtual void noteSoundTime() {}
  virtual void wakeForSound() {}
  // The player's count of playing sounds grows (a channel started).
  virtual void soundStarted() {}
  // A completed channel with a classic handle or a script object, handed
  // over with the mix's reference, which the player releases after raising
  // the completion.
  virtual void queueFinishedSound(CSoundChannel* channel) = 0;

 protected:
  ~SoundMixPlayer() = default;
};

// The timeline that started a sound.
class SoundMixTimeline {
 public:
  // pass: the timeline's transform walk: the identity combined, each as
  // outer, with the sound transform of the timeline itself (no display
  // object) or of each sound-carrying display object from the timeline's own
  // up to its stop object, innermost first.
  virtual SoundXform timelineSoundTransform() const { return {}; }
  // pass: the timeline's streaming sound has ended.
  virtual bool streamEnded() const { return false; }
  // The movie the timeline plays (an identity only).
  virtual const void* movie() const { return nullptr; }
  // The root timeline of the same movie, or null when this is the root.
  virtual SoundMixTimeline* rootTimeline() { return nullptr; }

 protected:
  ~SoundMixTimeline() = default;
};

// The script-side channel object of a sound a script plays.
class SoundChannelScript {
 public:
  // A script-generated sound: lets the script supply samples until the
  // generator holds enough; nothing for other sounds.
  virtual void fillScriptSamples() {}
  // pass: a script-generated sound's generator has finished.
  virtual bool generatorFinished() const { return true; }
  virtual const void* movie() const { return nullptr; }
  virtual bool belongsTo(const SoundMixPlayer* player) const = 0;
  // Gives up the channel's counted reference to the object.
  virtual void release() {}

 protected:
  ~SoundChannelScript() = default;
};

// The position word of a classic Sound object (in 44,100 Hz frames), the
// only script-side state a pass writes.
class ClassicSoundHandle {
 public:
  virtual void setSoundPosition(int32_t position) = 0;    // pass
  virtual void advanceSoundPosition(int32_t frames) = 0;  // pass

 protected:
  ~ClassicSoundHandle() = default;
};

// A streaming channel's source of blocks.
class SoundStreamFill {
 public:
  // pass: the next block of data for the channel (its sound, block frames,
  // gap); false when none is there yet.
  virtual bool fillChannel(CSoundChannel* channel) = 0;

 protected:
  ~SoundStreamFill() = default;
};

// The network stream whose audio a channel plays.
class SoundStreamSource {
 public:
  // pass: the time-scale mode (0: play at recorded speed; f > 0: drop about
  // one frame in f).
  virtual int32_t timeScaleMode() const { return 0; }

 protected:
  ~SoundStreamSource() = default;
};

// The security questions of the stop and query operations. Owners and
// contexts are the security contexts of the code involved, identities only.
class SoundOwnerAccess {
 public:
  virtual bool canAccessSound(const void* context, const void* owner) const = 0;
  // The first movie listed for the owner, or null.
  virtual const void* firstListedMovie(const void* owner) const = 0;

 protected:
  ~SoundOwnerAccess() = default;
};

}  // namespace media
