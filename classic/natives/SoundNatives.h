// The classic Sound natives (id 500): construction with an optional
// target, the scope's pan, volume and transform, attach, start and stop,
// loading into a private level with its byte counts, duration, position
// and the "id3" object, the policy-check flag and the inaccessible-sounds
// query. They reach the player through ClassicNativeHost::sounds; without
// one a Sound is made but every other method does nothing.
#pragma once

#include <cstdint>
#include <optional>

namespace classic {

class ScriptObject;
struct ClassicNativeCall;

// The method indexes of id 500.
enum SoundMethod : int32_t {
  kSoundGetPan = 0,
  kSoundGetTransform = 1,
  kSoundGetVolume = 2,
  kSoundSetPan = 3,
  kSoundSetTransform = 4,
  kSoundSetVolume = 5,
  kSoundStop = 6,
  kSoundAttach = 7,
  kSoundStart = 8,
  kSoundGetDuration = 9,
  kSoundSetDuration = 10,
  kSoundGetPosition = 11,
  kSoundSetPosition = 12,
  kSoundLoad = 13,
  kSoundBytesLoaded = 14,
  kSoundBytesTotal = 15,
  kSoundsInaccessible = 16,
  kSoundConstruct = 17,
  kSoundGetPolicyCheck = 18,
  kSoundSetPolicyCheck = 19,
  kSoundGetId3 = 32,
};

void classicSoundNatives(ClassicNativeCall* call);
// The native code of the "id3", "duration" and "position" accessors: the
// method index is the function's native data.
void soundPropertyAccessor(ScriptObject* function, void* record);

// Where start(seconds) puts a streamed sound load of frames of frameMs
// milliseconds with framesLoaded frames: the frame it plays from and the
// sound word (44.1 kHz samples) of that frame's start; none for frames of
// no length.
struct StreamedSoundStart {
  int32_t frame;
  uint32_t soundWord;
};
std::optional<StreamedSoundStart> streamedSoundStart(double seconds, double frameMs, int32_t framesLoaded);

}  // namespace classic
