// Bitmap characters: the DefineBits family keeps a window onto its tag and a
// core whose pixels are decoded lazily by decodeBitmapCharacter, again after
// the player's bitmap cache purged them; SBitmapCoreCacheItem is the core's
// entry in that cache. JPEGTables gives the movie its shared JPEG decoder.
//
// Invariant: every size read from a tag passes checkBitmapSize (width x
// height x 4 in 64 bits) before pixels are allocated; zlib data is inflated
// into exactly the expected size and never past it; short data leaves the
// core without pixels. Nothing is read outside the tag window.
#pragma once

#include <cstdint>
#include <memory>

#include "media/image/JPEGDecoder.h"
#include "player/display/DisplayRoles.h"
#include "render/bitmap/BitmapCacheItem.h"
#include "render/bitmap/SBitmapCore.h"

namespace player {

class ScriptPlayer;

// The kind data of a bitmap character: its core.
struct BitmapCharacterPart final : DisplayPart {
  render::SBitmapCore core;
};

// The bitmap reference of a bitmap object placed from the library (kind 12,
// tag 85): it draws the bitmap character's own core, so the object and the
// character share one set of pixels, decoded and purged together.
struct BitmapReferencePart final : DisplayPart {
  explicit BitmapReferencePart(CharacterDefinition* bitmapCharacter) : bitmap(bitmapCharacter) {}
  CharacterDefinition* bitmap;  // the library bitmap character (kind 1)
  uint8_t pixelSnapping = 2;    // 0 never, 1 always, 2 auto
  bool smoothing = false;
};

// The size rule of checkBitmapSize as the image decoders ask for it.
struct BitmapSizeRule final : media::ImagePlayer {
  bool isBitmapSizeAllowed(int64_t width, int64_t height) const noexcept override;
};

// The movie's shared JPEG state: one decoder that holds the JPEGTables tables.
struct SharedJpegState {
  BitmapSizeRule rule;
  std::unique_ptr<media::MemoryByteSource> source;
  media::JPEGDecoder decoder{rule};
};

class SBitmapCoreCacheItem final : public render::BitmapCacheItem {
 public:
  SBitmapCoreCacheItem(render::BitmapCacheList* list, ScriptPlayer* movie, render::SBitmapCore* core);
  ~SBitmapCoreCacheItem() override;

  int32_t kindIndex() const override { return 1; }
  uint32_t byteSize() const override;
  bool canPurge() const override;
  void purge() override;
  void regenerate() override;

  ScriptPlayer* movie() const { return m_movie; }
  bool usesSharedTables = false;  // a DefineBits core: its pixels are never purged

 private:
  ScriptPlayer* m_movie;
  render::SBitmapCore* m_core;
  bool m_regenerating = false;
};

// True when the sides make a bitmap of at most 2^31 - 1 bytes at 4 bytes a pixel.
bool checkBitmapSize(int64_t width, int64_t height);
bool isPngSignature(const uint8_t* data, int64_t length);

// Reads the core's tag again: with headerOnly the format, size and has-alpha
// (DefineBits decodes fully either way), else the pixels too.
void decodeBitmapCharacter(render::SBitmapCore& core, ScriptPlayer& movie, bool headerOnly);

// The bitmap core of a bitmap character, or null.
render::SBitmapCore* bitmapCoreOf(const CharacterDefinition* record);

}  // namespace player
