// Small records beside the movie reader: the key event record with its
// mapping of platform keys to key codes, a sound's stream format and a
// timeline's sound state, and the header words of the local-connection
// shared block.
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

class SecurityContext;
class CSoundChannel;

// The record a sound channel reads its samples through: a sound
// character's kind data, and the stream of a timeline's sound state. The
// format byte holds the compression in bits 4-7, the rate in bits 2-3,
// 16-bit samples in bit 1 and stereo in bit 0. A plain aggregate, so that it
// can sit in the character record's kind-data union; value-initialise it.
struct StreamFormat {
  int32_t format;
  int32_t sampleCount;  // DefineSound: SoundSampleCount; a stream: the head's StreamSoundSampleCount
  const uint8_t* data;  // the first byte of the samples
  int32_t dataLength;
  int32_t latency;                   // MP3: SeekSamples or LatencySeek (uint16); 0 otherwise
  uint8_t streamMarker;              // 1 for a stream, 0 for a sound character
  int32_t samplesPerFrame;           // a stream: the head's sample count, 0 for a streaming sound load
  uint8_t wholeScan;                 // the MP3 decoder counts the samples of every frame, not only the first
  double decodedLength;              // a sound character's, from the sound code
  SecurityContext* securityContext;  // the movie's script object's, stored when a channel starts

  int32_t compression() const { return (format >> 4) & 15; }
};

inline constexpr int32_t kCompressionMp3 = 2;
inline constexpr int32_t kPlaybackFormatUnset = 11;

// A timeline's sound state, made on first use. The transform is the
// volume, then the left-to-left, left-to-right, right-to-left and
// right-to-right levels (percent).
struct SoundState {
  uint8_t buffering = 0;  // the stream waits for enough data before it goes on
  uint8_t ended = 0;      // the stream reached the timeline's End tag
  int32_t playbackFormat = kPlaybackFormatUnset;
  StreamFormat stream{0, 0, nullptr, 0, 0, 1, 0, 0, 0.0, nullptr};
  CSoundChannel* streamChannel = nullptr;  // counted; null when none
  int32_t streamFrame = 0;                 // frames whose sound went to the channel
  int32_t nextTag = 0;                     // where the pull callback reads on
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
