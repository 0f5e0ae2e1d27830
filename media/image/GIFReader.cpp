// GIFReader on giflib's record interface: the record loop and the graphic
// control rules are this file's, giflib decodes rows, which are placed here
// in the interlaced order and clipped to the logical screen.
#include "media/image/GIFReader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace media {

namespace {

constexpr uint8_t kGraphicControl = 0xf9;

void fillTable(render::BitmapColorTable& table, const ColorMapObject* map) {
  table = render::BitmapColorTable{};
  if (map == nullptr) return;
  table.count = std::clamp(map->ColorCount, 0, 256);
  for (int32_t i = 0; i < table.count; ++i) {
    const GifColorType& c = map->Colors[i];
    table.entries[i] = 0xff000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
  }
}

}  // namespace

// giflib's input function: the next bytes of the data, never past its end.
struct GifReadAccess {
  static int read(GifFileType* gif, GifByteType* into, int count) {
    auto* reader = static_cast<GIFReader*>(gif->UserData);
    const size_t left = reader->m_data.size() - reader->m_position;
    const size_t taken = std::min(left, size_t(std::max(count, 0)));
    if (taken != 0) std::memcpy(into, reader->m_data.data() + reader->m_position, taken);
    reader->m_position += taken;
    return int(taken);
  }
};

GIFReader::GIFReader(std::span<const uint8_t> data, render::SBitmapCore* bitmap, const ImagePlayer& player)
    : m_data(data), m_bitmap(bitmap), m_player(player) {}

GIFReader::~GIFReader() {
  if (m_gif != nullptr) DGifCloseFile(m_gif, nullptr);
}

bool GIFReader::readHeader() {
  if (m_gif != nullptr || m_data.size() < 13) return false;
  if (std::memcmp(m_data.data(), "GIF87a", 6) != 0 && std::memcmp(m_data.data(), "GIF89a", 6) != 0)
    return false;
  int error = 0;
  m_gif = DGifOpen(this, GifReadAccess::read, &error);
  if (m_gif == nullptr) return false;
  m_screenWidth = uint16_t(m_gif->SWidth);
  m_screenHeight = uint16_t(m_gif->SHeight);
  m_backgroundIndex = uint8_t(m_gif->SBackGroundColor);
  // The size field counts even when no global table follows: it sizes the
  // index mask of images without a table of their own.
  m_globalColorCount = 2 << (m_data[10] & 7);
  fillTable(m_globalColors, m_gif->SColorMap);
  m_globalColors.count = m_globalColorCount;
  return true;
}

bool GIFReader::decodeFirstImage() {
  if (m_gif == nullptr) return false;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(m_gif, &record) == GIF_ERROR) return false;
    if (record == IMAGE_DESC_RECORD_TYPE) return decodeImage();
    if (record != EXTENSION_RECORD_TYPE || !readExtension()) return false;
  }
}

bool GIFReader::readExtension() {
  int label = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(m_gif, &label, &block) == GIF_ERROR) return false;
  if (label == kGraphicControl) {
    if (block == nullptr || block[0] != 4) return false;
    if (block[1] & 1) m_transparentIndex = block[4];
  }
  while (block != nullptr)
    if (DGifGetExtensionNext(m_gif, &block) == GIF_ERROR) return false;
  return true;
}

bool GIFReader::decodeImage() {
  if (DGifGetImageDesc(m_gif) == GIF_ERROR) return false;
  const GifImageDesc& image = m_gif->Image;
  render::BitmapColorTable colors = m_globalColors;
  if (image.ColorMap != nullptr) fillTable(colors, image.ColorMap);
  const int32_t colorMask = std::max(colors.count, 1) - 1;

  render::SBitmapCore* bitmap = m_bitmap;
  if (bitmap != nullptr && bitmap->bits == nullptr) {
    if (m_transparentIndex >= 0) colors.entries[m_transparentIndex] = 0;
    if (m_player.isBitmapSizeAllowed(m_screenWidth, m_screenHeight))
      bitmap->allocateBits(render::kBitmap8Bit, m_screenWidth, m_screenHeight, &colors, false, false);
    bitmap->hasAlpha = m_transparentIndex >= 0;
  }
  if (bitmap != nullptr && (bitmap->bits == nullptr || bitmap->format != render::kBitmap8Bit))
    bitmap = nullptr;
  m_bitmap = bitmap;
  if (bitmap != nullptr) {
    bitmap->lockBits();
    for (int32_t y = 0; y < bitmap->height; ++y)
      std::memset(bitmap->publishedBits + size_t(y) * bitmap->rowBytes, m_backgroundIndex,
                  size_t(bitmap->width));
  }

  m_left = image.Left;
  m_top = image.Top;
  m_width = image.Width;
  bool ok = true;
  if (size_t(image.Width) * size_t(image.Height) == 0) {
    // No pixels: the data is still read through to its terminator.
    GifByteType* block = nullptr;
    int codeSize = 0;
    ok = DGifGetCode(m_gif, &codeSize, &block) != GIF_ERROR;
    while (ok && block != nullptr) ok = DGifGetCodeNext(m_gif, &block) != GIF_ERROR;
  } else {
    std::vector<uint8_t> line(size_t(image.Width));
    // Interlaced rows arrive in four passes: every 8th from 0, every 8th
    // from 4, every 4th from 2, every 2nd from 1.
    static constexpr int32_t kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int32_t passes = image.Interlace ? 4 : 1;
    for (int32_t pass = 0; pass < passes && ok; ++pass) {
      const int32_t start = image.Interlace ? kStart[pass] : 0, step = image.Interlace ? kStep[pass] : 1;
      for (int32_t row = start; row < image.Height && ok; row += step) {
        ok = DGifGetLine(m_gif, line.data(), image.Width) != GIF_ERROR;
        if (ok) storeRow(line.data(), row, colorMask);
      }
    }
  }
  if (bitmap != nullptr) bitmap->unlockBits();
  return ok;
}

void GIFReader::storeRow(const uint8_t* line, int32_t row, int32_t colorMask) {
  if (m_bitmap == nullptr) return;
  const int32_t y = m_top + row;
  if (y >= m_bitmap->height) return;
  uint8_t* out = m_bitmap->publishedBits + size_t(y) * m_bitmap->rowBytes;
  const int32_t end = std::min(m_width, m_bitmap->width - m_left);
  for (int32_t x = 0; x < end; ++x) out[m_left + x] = uint8_t(line[x] & colorMask);
}

}  // namespace media
