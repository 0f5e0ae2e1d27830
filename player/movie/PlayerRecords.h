// Small records beside the movie reader: the key event record with its
// mapping of platform keys to key codes, a timeline's initial sound state, and
// the header words of the local-connection shared block.
//
// Invariant: a key record's cached code is -1 until a lookup finds a code;
// a lookup that finds none (-1) is not cached, so it is asked again.
#pragma once

#include <cstdint>

namespace player {

struct KeyEventRecord {
  static constexpr int32_t kModifierCount = 7;
  static constexpr int32_t kNumericPadModifier = 4;  // the fifth modifier byte

  int32_t platformKey = 0;
  int32_t cachedKeyCode = -1;
  uint8_t special = 0;
  uint8_t modifiers[kModifierCount] = {};
  int32_t word = 0;
  int32_t lastWord = 0;

  void init(int32_t key, uint8_t specialKey, const uint8_t (&modifierBytes)[kModifierCount],
            int32_t givenWord);
  // The key code: cached after the first lookup that finds one.
  int32_t keyCode();
};

// The key code of a platform key, uncached (-1: a special key without code).
int32_t platformKeyCode(int32_t platformKey, bool special, bool numericPad);

// The two answers of a bitmap core's cache entry, for the cache item of the
// bitmap core: its size in bytes (row bytes times height) and its purge
// state, 0 while the core's first state byte is set, else 1 when the second
// is set, else 1 when it has pixels and 0 when not.
inline int64_t bitmapCacheByteSize(int32_t rowBytes, int32_t height) { return int64_t{rowBytes} * height; }
inline int32_t bitmapCachePurgeState(bool firstState, bool secondState, bool hasPixels) {
  if (firstState) return 0;
  return secondState || hasPixels ? 1 : 0;
}

// A timeline's sound state as it starts. The transform is the volume, then
// the left-to-left, left-to-right, right-to-left and right-to-right levels.
struct SoundState {
  uint8_t playing = 0;
  uint8_t stopped = 0;
  int32_t playbackFormat = 11;
  int32_t streamWords[5] = {};
  uint8_t streamMarker = 1;
  uint8_t streamStarted = 0;
  int32_t blockWord = 0;
  uint8_t blockFlag = 0;
  double streamTime = 0.0;
  int32_t latencyWord = 0;
  uint8_t latencyFlag = 0;
  int32_t mixWords[3] = {};
  int32_t transform[5] = {100, 100, 0, 0, 100};

  // Back to the starting state.
  void init() { *this = SoundState(); }
};

// The header of the local-connection shared block: marker, three words and a
// flag byte far into the block. The accessor holds the block it works on and
// the shared base part that copies of it point at.
class LcdSharedHeader {
 public:
  static constexpr int32_t kFlagOffset = 40976;
  static constexpr int32_t kMinimumBlockSize = kFlagOffset + 1;

  // Stores the block; with initialise and a block: marker 1, second word 1,
  // the flag byte cleared, fourth and third words 0.
  void attach(uint8_t* block, bool initialise);
  bool isValid() const;
  // Target becomes an accessor of the source's kind: the source's block goes
  // into the target's shared base part and the target's own block is cleared.
  static void copyAccessor(LcdSharedHeader& target, const LcdSharedHeader& source);

  uint8_t* block() const { return m_block; }
  uint8_t* sharedBase() const { return m_sharedBase; }

 private:
  uint8_t* m_sharedBase = nullptr;
  uint8_t* m_block = nullptr;
};

}  // namespace player
