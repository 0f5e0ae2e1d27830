// JPEGDecoder: JPEG streams from movie tags and loaded files into 32-bit
// opaque bitmaps, on libjpeg through the C shim. One decoder may stay open
// across several images: a tables-only stream loads the Huffman and
// quantisation tables once, and each later image arrives through setInput.
// An APP14 "Plumo" segment (version 0 0, an 8.8 factor) asks for the
// deblocking post-filter.
//
// Invariant: libjpeg's memory belongs to the decoder's pools, capped at
// kJpegMemoryLimit, and is released by destroy() or the destructor, also
// after any failure; every output size passes the player's size rule before
// the decompressor allocates for it. After a failed decode the decompressor
// is back at its start state with its tables, so a shared decoder stays
// usable. Bytes a source lends are read in place only during the call that
// reads them: before it returns, what counts as buffered is copied.
#pragma once

#include <cstdint>

#include "media/image/ImageInput.h"
#include "media/image/JpegShim.h"
#include "render/bitmap/SBitmapCore.h"

namespace media {

// libjpeg's message numbers the decoder acts on.
inline constexpr int32_t kJpegBadHuffmanTable = 8;
inline constexpr int32_t kJpegNoBackingStore = 49;
inline constexpr int32_t kJpegOutOfMemory = 54;
// What the library may allocate for one decoder, and the scans it may read.
inline constexpr long kJpegMemoryLimit = 128L << 20;
inline constexpr int32_t kJpegMaxScans = 500;

class JPEGDecoder {
 public:
  explicit JPEGDecoder(const ImagePlayer& player);
  ~JPEGDecoder();
  JPEGDecoder(const JPEGDecoder&) = delete;
  JPEGDecoder& operator=(const JPEGDecoder&) = delete;

  // Creates the decompressor on `input` and reads the first header, tables
  // only allowed. Sets *corrupt to 1 when that read meets a bad Huffman table.
  bool open(ImageByteSource& input, uint8_t* corrupt = nullptr);
  // The next image's bytes; what is buffered is consumed first.
  void setInput(ImageByteSource& input);
  int32_t imageWidth() const;
  int32_t imageHeight() const;
  // Reads the image header and sizes the bitmap (32 bits, no pixels).
  bool readInfo(render::SBitmapCore& bitmap);
  // Decodes one image at 1/scale (1, 2, 4 or 8). deblocking is the caller's
  // 8.8 factor (0: only when the stream asks). *corrupt becomes 1 when the
  // failure was out of memory.
  bool decode(render::SBitmapCore& bitmap, uint8_t* corrupt, uint16_t deblocking, int32_t scale);
  void destroy();

 private:
  // The header read of open and decode; notes the stream's deblocking segment.
  int32_t readHeader(bool requireImage);
  void noteDeblockingSegment();
  bool decodeRows(render::SBitmapCore& bitmap, bool deblock, uint32_t factor, int32_t& code);
  bool decodeDeblocked(render::SBitmapCore& bitmap, uint32_t factor, int32_t& code);
  // One output row of the locked bitmap's image; a failure drops its pixels.
  bool readRow(render::SBitmapCore& bitmap, uint8_t* into, int32_t& code);

  PlumoJpegShim m_shim{};
  const ImagePlayer& m_player;
  ImageByteSource* m_input = nullptr;
  bool m_open = false;
  bool m_headerRead = false;  // an image header is read and not yet decoded
  bool m_deblockingPresent = false;
  uint16_t m_deblockingFactor = 0;
};

}  // namespace media
