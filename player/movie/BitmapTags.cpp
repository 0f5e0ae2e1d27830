// The DefineBits family and JPEGTables, the lazy decode of bitmap
// characters and their entry in the player's bitmap cache.
#include "player/movie/BitmapTags.h"

#include <algorithm>
#include <cstring>

#include "media/image/GIFReader.h"
#include "media/image/PNGReader.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "render/bitmap/ExactInflater.h"

namespace player {

namespace {

// Defers bitmap decoding: defineBits only records where a tag lies in the movie buffer, and
// decodeBitmapCharacter later parses that window from the tag header on and picks a decoder by tag
// code. The cache item ties the pixels to the player's cache, which can purge them and have them
// rebuilt by the same decode from the same window. DefineBits data also needs the decoder that
// jpegTables prepared and stored on the movie. A decode that fails leaves the core without pixels.
enum : int32_t {
  kDefineBitsTag = 6,
  kLossless = 20,
  kJpeg2 = 21,
  kJpeg3 = 35,
  kLossless2 = 36,
  kJpeg4 = 90,
};

constexpr int32_t kAlphaBlock = 2048;

// Does nothing when the movie has no player.
void requestQuit(ScriptPlayer& movie) {
  if (movie.seams().player) movie.seams().player->setQuitRequest();
}

// DefineBitsLossless and DefineBitsLossless2: the rows inflated straight into the pixels.
void decodeLossless(render::SBitmapCore& core, SParser& reader, const uint8_t* window, int32_t code,
                    bool headerOnly) {
  // One format byte and two 16-bit sizes.
  if (!reader.needInTag(5)) return;
  const int32_t format = reader.getByte(), width = reader.getWord(), height = reader.getWord();
  const bool alpha = code == kLossless2;
  if (format != render::kBitmap8Bit && format != render::kBitmapRGB555 && format != render::kBitmap32Bit)
    return;
  core.format = format;
  core.width = width;
  core.height = height;
  core.hasAlpha = alpha;
  // A header-only call ends here with format, size and alpha set but no pixels; so does a size
  // that is refused.
  if (headerOnly || !checkBitmapSize(width, height)) return;
  render::BitmapColorTable table;
  int32_t tableEntries = 0;
  if (format == render::kBitmap8Bit) {
    if (!reader.needInTag(1)) return;
    // The byte holds the count less one, so 255 means 256 entries, which is what the entries
    // buffer has room for.
    tableEntries = reader.getByte() + 1;
  }
  render::ExactInflater inflater(window + reader.position(),
                                 static_cast<size_t>(reader.tagEnd() - reader.position()));
  if (tableEntries) {
    const int32_t entryBytes = alpha ? 4 : 3;
    uint8_t entries[256 * 4];
    // The colour table heads the same compressed stream as the rows, so it must be read first. Its
    // entries are three bytes, or four with alpha: 10 20 30 in hex becomes 0xFF102030.
    if (!inflater.read(entries, static_cast<uint32_t>(tableEntries * entryBytes))) return;
    for (int32_t i = 0; i < tableEntries; ++i) {
      const uint8_t* e = entries + i * entryBytes;
      const uint32_t a = alpha ? e[3] : 0xFF;
      table.entries[i] = a << 24 | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
    }
    table.count = tableEntries;
  }
  if (!core.allocateBits(format, width, height, tableEntries ? &table : nullptr, false, false)) return;
  core.hasAlpha = alpha;
  core.lockBits();
  bool ok = true;
  for (int32_t y = 0; ok && y < height; ++y) {
    uint8_t* row = core.bits + static_cast<int64_t>(y) * core.rowBytes;
    // Takes rowBytes, not just the bytes of the visible pixels, so the stream has to carry any row
    // padding too.
    ok = inflater.read(row, static_cast<uint32_t>(core.rowBytes));
    if (!ok) break;
    render::SBitmapCore::swapPixelBytes(row, core.rowBytes, format);
    // Without alpha the top byte of a pixel is not meaningful and is forced opaque: 0x00123456
    // becomes 0xFF123456. This follows the swap, since the mask expects alpha in the top byte.
    if (format == render::kBitmap32Bit && !alpha) {
      uint32_t* pixel = reinterpret_cast<uint32_t*>(row);
      for (int32_t x = 0; x < width; ++x) pixel[x] |= 0xFF000000u;
    }
  }
  core.unlockBits();
  // One short row drops the whole bitmap; no partly filled image is kept.
  if (!ok) core.freeBits(false);
}

// Each pixel takes its byte of the alpha plane; no colour channel stays above it.
void applyAlphaPlane(render::SBitmapCore& core, const uint8_t* data, int64_t length) {
  if (core.format != render::kBitmap32Bit || !core.bits) return;
  render::ExactInflater inflater(data, static_cast<size_t>(std::max<int64_t>(0, length)));
  uint8_t block[kAlphaBlock];
  const int64_t total = static_cast<int64_t>(core.width) * core.height;
  for (int64_t done = 0; done < total;) {
    const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(kAlphaBlock, total - done));
    if (!inflater.read(block, count)) return;
    for (uint32_t i = 0; i < count; ++i, ++done) {
      // The plane is one byte per pixel with no row padding, so the position comes from the
      // running count: at width 100, pixel 250 is row 2, column 50.
      const int64_t y = done / core.width, x = done % core.width;
      uint32_t& pixel = reinterpret_cast<uint32_t*>(core.bits + y * core.rowBytes)[x];
      const uint32_t a = block[i];
      // For example, 0xFF80C020 with alpha 0x40 becomes 0x40404020.
      const uint32_t r = std::min((pixel >> 16) & 0xFF, a), g = std::min((pixel >> 8) & 0xFF, a),
                     b = std::min(pixel & 0xFF, a);
      pixel = a << 24 | r << 16 | g << 8 | b;
    }
  }
  core.hasAlpha = true;
}

// DefineBitsJPEG2, 3 and 4: PNG, GIF or JPEG data, then for 3 and 4 an alpha plane.
void decodeJpegFamily(render::SBitmapCore& core, ScriptPlayer& movie, SParser& reader, const uint8_t* window,
                      int32_t code, bool headerOnly) {
  int64_t imageEnd = reader.tagEnd();
  uint16_t deblock = 0;
  if (code == kJpeg3 || code == kJpeg4) {
    if (!reader.needInTag(4)) return;
    imageEnd = std::min<int64_t>(imageEnd, static_cast<int64_t>(reader.position()) + 4 + reader.getDWord());
    if (code == kJpeg4) {
      if (!reader.needInTag(2)) return;
      deblock = reader.getWord();
      // The deblocking word lies between the length and the image, so the end moves on by its two
      // bytes.
      imageEnd += 2;
    }
  }
  const int32_t start = reader.position();
  // Keeps a length that disagrees with the tag from reaching outside it; the image size below
  // cannot be negative.
  imageEnd = std::clamp<int64_t>(imageEnd, start, reader.tagEnd());
  const std::span<const uint8_t> image(window + start, static_cast<size_t>(imageEnd - start));
  const bool alphaFollows = code == kJpeg3 || (code == kJpeg4 && imageEnd < reader.tagEnd());
  const BitmapSizeRule rule;
  // The data's own signature picks the reader, whatever the tag code; PNG and GIF return before
  // the alpha plane is considered.
  if (isPngSignature(image.data(), static_cast<int64_t>(image.size()))) {
    media::PNGReader png(image, &core, rule);
    if (!png.readHeader()) return;
    if (headerOnly) {
      core.format = render::kBitmap32Bit;
      core.width = png.width();
      core.height = png.height();
      core.hasAlpha = png.hasAlpha();
      return;
    }
    png.decode();
    return;
  }
  if (isGifSignature(image.data(), static_cast<int32_t>(image.size()))) {
    media::GIFReader gif(image, &core, rule);
    if (!gif.readHeader()) return;
    if (headerOnly) {
      core.format = render::kBitmap8Bit;
      core.width = gif.screenWidth();
      core.height = gif.screenHeight();
      core.hasAlpha = true;
      return;
    }
    gif.decodeFirstImage();
    return;
  }
  media::MemoryByteSource source(image);
  media::JPEGDecoder decoder(rule);
  uint8_t corrupt = 0;
  if (!decoder.open(source, &corrupt)) {
    if (corrupt) requestQuit(movie);
    return;
  }
  if (headerOnly) {
    if (!decoder.readInfo(core)) return;
    core.hasAlpha = alphaFollows;
    return;
  }
  if (!decoder.decode(core, &corrupt, deblock, 1)) {
    core.freeBits(false);
    return;
  }
  if (alphaFollows) applyAlphaPlane(core, window + imageEnd, reader.tagEnd() - imageEnd);
}

}  // namespace

bool checkBitmapSize(int64_t width, int64_t height) {
  // Counts four bytes per pixel whatever the format: 32768 by 16384 comes to 2^31, one byte over
  // the limit, and is refused.
  return width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF &&
         width * height * 4 <= 0x7FFFFFFF;
}

bool BitmapSizeRule::isBitmapSizeAllowed(int64_t width, int64_t height) const noexcept {
  return checkBitmapSize(width, height);
}

bool isPngSignature(const uint8_t* data, int64_t length) {
  static constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  return length >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

render::SBitmapCore* bitmapCoreOf(const CharacterDefinition* record) {
  if (!record || record->kind != kBitmapCharacter || !record->kindData.bitmap.bitmap) return nullptr;
  return &static_cast<BitmapCharacterPart*>(record->kindData.bitmap.bitmap)->core;
}

SBitmapCoreCacheItem::SBitmapCoreCacheItem(render::BitmapCacheList* list, ScriptPlayer* movie,
                                           render::SBitmapCore* core)
    : m_movie(movie), m_core(core) {
  cache = list;
  kind = 1;
}

// Without this the cache list would keep a pointer to a dead item.
SBitmapCoreCacheItem::~SBitmapCoreCacheItem() { unlinkFromCache(); }

uint32_t SBitmapCoreCacheItem::byteSize() const {
  return static_cast<uint32_t>(static_cast<int64_t>(m_core->height) * m_core->rowBytes);
}

bool SBitmapCoreCacheItem::canPurge() const {
  // Pixels decoded through the movie's shared JPEG tables stay in memory.
  if (usesSharedTables) return false;
  if (m_core->external) return true;
  return m_core->bits != nullptr;
}

void SBitmapCoreCacheItem::purge() { m_core->freeBits(false); }

void SBitmapCoreCacheItem::regenerate() {
  // The decode calls back into this item through markUsed and insertIntoCache; a nested regenerate
  // returns at once.
  if (m_regenerating) return;
  m_regenerating = true;
  decodeBitmapCharacter(*m_core, *m_movie, false);
  m_regenerating = false;
}

void decodeBitmapCharacter(render::SBitmapCore& core, ScriptPlayer& movie, bool headerOnly) {
  if (!core.cacheItem) {
    render::BitmapCacheList* list = movie.seams().player ? movie.seams().player->bitmapCache() : nullptr;
    core.cacheItem = new SBitmapCoreCacheItem(list, &movie, &core);
  } else if (!headerOnly) {
    // Asking only for the header does not count as use.
    core.cacheItem->markUsed();
  }
  if (core.bits || core.external) return;
  core.freeBits(false);
  const uint8_t* window = core.sourceData;
  const int32_t length = core.sourceLength;
  SParser reader;
  // Positions are relative to the window, so window plus position addresses the tag's bytes in the
  // decoders.
  reader.attach({window, static_cast<size_t>(std::max(0, length))}, 0, length);
  const int32_t code = reader.readTagHeader(length);
  if (code < 0) {
    requestQuit(movie);
    return;
  }
  if (reader.needInTag(2)) {
    reader.getWord();  // the character id
    auto* item = static_cast<SBitmapCoreCacheItem*>(core.cacheItem);
    switch (code) {
      case kDefineBitsTag:
        if (SharedJpegState* state = movie.jpegState.get()) {
          item->usesSharedTables = true;
          const int32_t start = reader.position();
          media::MemoryByteSource source({window + start, static_cast<size_t>(reader.tagEnd() - start)});
          // The decoder was opened on the tables and now gets only new input; the source is local,
          // so decoding must finish in this block.
          state->decoder.setInput(source);
          uint8_t corrupt = 0;
          if (!state->decoder.decode(core, &corrupt, 0, 1)) {
            core.freeBits(false);
            if (corrupt) requestQuit(movie);
          }
        }
        break;
      case kLossless:
      case kLossless2:
        decodeLossless(core, reader, window, code, headerOnly);
        break;
      case kJpeg2:
      case kJpeg3:
      case kJpeg4:
        decodeJpegFamily(core, movie, reader, window, code, headerOnly);
        break;
      default:
        break;
    }
  }
  // Header-only results have no pixels and stay out of the cache.
  if (core.bits || core.external) core.cacheItem->insertIntoCache();
}

void ScriptThread::defineBits(int32_t code) {
  CharacterDefinition* record = beginDefinition(kBitmapCharacter, code);
  if (!record) return;
  // The window starts at the tag's own header, which the decoder reads again.
  record->data = m_movie->buffer() + tagStart();
  record->dataLength = tagEnd() - tagStart();
  auto* part = new BitmapCharacterPart;
  part->core.sourceData = record->data;
  part->core.sourceLength = record->dataLength;
  record->kindData.bitmap.bitmap = part;
}

void ScriptThread::jpegTables() {
  // The first tables that open win; later JPEGTables tags are ignored.
  if (m_movie->jpegState) return;
  auto state = std::make_unique<SharedJpegState>();
  const std::span<const uint8_t> tables(m_movie->buffer() + position(),
                                        static_cast<size_t>(std::max(0, tagEnd() - position())));
  state->source = std::make_unique<media::MemoryByteSource>(tables);
  // The state is stored only after a successful open, so after a failure a later tag can still
  // supply tables.
  if (state->decoder.open(*state->source)) m_movie->jpegState = std::move(state);
}

}  // namespace player
