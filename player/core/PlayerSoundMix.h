// PlayerSoundMix: the seam over the sound mix and the channels of streaming
// sound, with what a timeline's streaming sound stands at.
//
// Invariant: called on the main thread, except the pass over finished
// channels, which may run on any thread that runs a mixer operation.
#pragma once

#include <cstdint>

#include "player/display/TimelineLists.h"

namespace gc {
class RCObject;
}  // namespace gc

namespace player {

class ScriptPlayer;
class PlayerSoundLists;

// What a timeline's streaming sound stands at.
struct StreamSoundState {
  bool hasChannel = false;
  bool started = false;
  bool stopped = false;
  bool held = false;
  bool ended = false;
  bool streamingSoundLoad = false;  // the timeline's movie is a streaming sound load
  int32_t samplesPerFrame = 0;
  int32_t blockSamples = 0;  // samples per block of the stream head
  int32_t rateCode = 0;      // 0 to 3: 5.5, 11, 22, 44 kHz
};

struct StreamPosition {
  int32_t frame = 0;    // the stream frame the sound has reached
  int32_t delayMs = 0;  // until it reaches the next one
};

// A channel of the sound mix as the player's list of finished sounds holds
// it: the mixer's channel record derives from it. The link is the list's
// (guarded by the player's lock); the channel's count, its classic sound
// object and its script channel object stay the mixer's.
struct FinishedSound {
  FinishedSound* nextFinished = nullptr;
};

// The sound mix and the channels of streaming sound. The pass over
// finished channels may run on any thread that runs a mixer operation.
class PlayerSoundMix {
 public:
  virtual ~PlayerSoundMix() = default;
  virtual bool exists() { return false; }
  virtual bool outputOpen() { return false; }
  virtual void serviceChannels() {}
  virtual void serviceBuffer() {}
  virtual StreamSoundState streamState(ListedScriptThread*) { return {}; }
  virtual StreamPosition streamPosition(ListedScriptThread*) { return {}; }
  // The pass over finished channels: every finished channel with a classic
  // sound object or a script channel object goes to its own player
  // (PlayerSoundLists::pushFinishedSound) with the reference the list then
  // holds.
  virtual void passFinishedChannels(PlayerSoundLists&) {}
  // The channel's classic sound object while its handle still resolves
  // (0: none, or collected).
  virtual uintptr_t classicSoundObject(FinishedSound*) { return 0; }
  // The channel's script channel object (none: null), and the release of
  // the channel's counted reference to it, which clears the field.
  virtual gc::RCObject* scriptChannelObject(FinishedSound*) { return nullptr; }
  virtual void releaseScriptChannelObject(FinishedSound*) {}
  // Drops the list's reference; the channel is deleted when none is left.
  virtual void releaseChannel(FinishedSound*) {}
  // Resumes the player's channels after a pause.
  virtual void resumeChannels() {}
  // Stops every sound of the player, and the streaming sound of every timeline.
  virtual void stopPlayerSounds() {}
  // Marks every sound that the movie started stopped (a loaded movie's
  // content is stopped).
  virtual void stopMovieSounds(ScriptPlayer*) {}
};

}  // namespace player
