// The screen-video decoder: the frame header, the grid kept across frames
// of one size, the palette and image blocks of both versions, and the
// picture copied into the frame bitmap.
#include "media/video/ZLibVideoDecompressor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "render/bitmap/SBitmapCore.h"

namespace media {

namespace {

// Decodes screen video, where a picture is a grid of blocks and a frame carries data for the
// blocks that changed. decodeFrame reads the header, has setUpGrid keep or rebuild the grid, and
// sends the block data through readImageBlocks to decodeBlock, which inflates it into the block's
// own buffer. Blocks live on between frames, so frames must be decoded in order: an empty block
// keeps its old pixels, and second-version data may build on what the block held before.
// copyIntoBitmap then assembles the blocks into the target's bitmap.
constexpr int32_t kCodecScreen = 3;
constexpr int32_t kCodecScreen2 = 6;
// A palette sent in a frame is accepted at exactly this inflated length, three bytes an entry.
constexpr int32_t kPaletteBytes = ZLibVideoDecompressor::kPaletteEntries * 3;

// The block format byte of the second version.
constexpr uint8_t kFormatPrimed = 0x01;   // raw deflate, primed with the block's earlier data
constexpr uint8_t kFormatPartial = 0x04;  // a band of rows: first row and count follow
// A mask over the low three format bits, not a format of its own: one set bit is enough to send
// the block to decodeStreamedBlock.
constexpr uint8_t kFormatStreamed = 0x07;
// Values of the two-bit field in bits 3 and 4 of the format byte. A byte of 0x15 thus means colour
// coded (2), with a band of rows (0x04), primed (0x01).
constexpr int32_t kColourPlain = 0;
constexpr int32_t kColourCoded = 2;

// The frame flags of the second version.
constexpr uint8_t kFlagPalette = 0x01;
constexpr uint8_t kFlagSecondImage = 0x02;

// Used until a frame brings a palette of its own. Entries are 0xRRGGBB, and a coded byte below
// 0x80 is an index into them.
constexpr uint32_t kDefaultPalette[ZLibVideoDecompressor::kPaletteEntries] = {
    0x000000, 0x333333, 0x666666, 0x999999, 0xcccccc, 0xffffff, 0x330000, 0x660000, 0x990000, 0xcc0000,
    0xff0000, 0x003300, 0x006600, 0x009900, 0x00cc00, 0x00ff00, 0x000033, 0x000066, 0x000099, 0x0000cc,
    0x0000ff, 0x333300, 0x666600, 0x999900, 0xcccc00, 0xffff00, 0x003333, 0x006666, 0x009999, 0x00cccc,
    0x00ffff, 0x330033, 0x660066, 0x990099, 0xcc00cc, 0xff00ff, 0xffff33, 0xffff66, 0xffff99, 0xffffcc,
    0xff33ff, 0xff66ff, 0xff99ff, 0xffccff, 0x33ffff, 0x66ffff, 0x99ffff, 0xccffff, 0xcccc33, 0xcccc66,
    0xcccc99, 0xccccff, 0xcc33cc, 0xcc66cc, 0xcc99cc, 0xccffcc, 0x33cccc, 0x66cccc, 0x99cccc, 0xffcccc,
    0x999933, 0x999966, 0x9999cc, 0x9999ff, 0x993399, 0x996699, 0x99cc99, 0x99ff99, 0x339999, 0x669999,
    0xcc9999, 0xff9999, 0x666633, 0x666699, 0x6666cc, 0x6666ff, 0x663366, 0x669966, 0x66cc66, 0x66ff66,
    0x336666, 0x996666, 0xcc6666, 0xff6666, 0x333366, 0x333399, 0x3333cc, 0x3333ff, 0x336633, 0x339933,
    0x33cc33, 0x33ff33, 0x663333, 0x993333, 0xcc3333, 0xff3333, 0x003366, 0x336600, 0x660033, 0x006633,
    0x330066, 0x663300, 0x336699, 0x669933, 0x993366, 0x339966, 0x663399, 0x996633, 0x6699cc, 0x99cc66,
    0xcc6699, 0x66cc99, 0x9966cc, 0xcc9966, 0x99ccff, 0xccff99, 0xff99cc, 0x99ffcc, 0xcc99ff, 0xffcc99,
    0x111111, 0x222222, 0x444444, 0x555555, 0xaaaaaa, 0xbbbbbb, 0xdddddd, 0xeeeeee,
};

// The working size of a block's pixels (and of the scratch buffer): room
// for three bytes a pixel and zlib's slack, in whole 16-byte steps.
int32_t blockRoom(int32_t blockWidth, int32_t blockHeight, int32_t least) {
  // A 16 x 16 block gives 256 * 312 / 100 + 64 = 862, rounded down to 848, above the 768 bytes its
  // pixels take. The largest block the header can state, 256 x 256, stays well within 32 bits.
  const int32_t room = ((blockHeight * blockWidth * 312) / 100 + 64) & ~15;
  return std::max(room, least);
}

// Grows a buffer to hold at least size bytes (its contents are not kept).
bool reserve(BlockBuffer& buffer, int32_t size) {
  if (buffer.capacity >= size) return true;
  // The new memory is obtained before the old is freed, so a failed allocation leaves the buffer
  // as it was.
  auto* data = static_cast<uint8_t*>(gc::systemNew(size_t(size), gc::kSystemMayFail));
  if (!data) return false;
  gc::freeIfNotNull(buffer.data);
  buffer.data = data;
  buffer.capacity = size;
  // Growing drops the old contents, so the length must not go on claiming them. A buffer that is
  // already large enough returns above with contents and length intact.
  buffer.length = 0;
  return true;
}

bool assign(BlockBuffer& buffer, const uint8_t* data, int32_t length) {
  if (!reserve(buffer, length)) return false;
  // A zero length may come with a buffer that was never allocated, so the copy is skipped.
  if (length > 0) std::memcpy(buffer.data, data, size_t(length));
  buffer.length = length;
  return true;
}

void writeBgr(uint8_t* out, uint32_t rgb) {
  out[0] = uint8_t(rgb);
  out[1] = uint8_t(rgb >> 8);
  out[2] = uint8_t(rgb >> 16);
}

// Inflates input into output on an open stream; the bytes produced and
// zlib's answer.
int inflateInto(z_stream& stream, const uint8_t* input, int32_t inputLength, uint8_t* output, int32_t room,
                int flush, int32_t* produced) {
  // zlib's input pointer is not const by default, but inflate does not write through it.
  stream.next_in = const_cast<Bytef*>(input);
  stream.avail_in = uInt(inputLength);
  stream.next_out = output;
  stream.avail_out = uInt(room);
  // The caller judges the status: output produced before an error or a full buffer is still
  // counted below.
  const int status = inflate(&stream, flush);
  *produced = room - int32_t(stream.avail_out);
  return status;
}

}  // namespace

// Big-endian reads over a frame; a read past the end fails the reader.
class ZLibVideoDecompressor::Reader {
 public:
  Reader(const uint8_t* data, size_t length, size_t at) : m_data(data), m_length(length), m_at(at) {}
  bool atEnd() const { return m_at >= m_length; }
  // The comparison keeps the unsigned subtraction from wrapping when the position has passed the
  // end.
  size_t left() const { return m_at < m_length ? m_length - m_at : 0; }
  // On failure the position stays put. The bytes 01 2C read as 300.
  bool readSize(int32_t* size) {
    if (left() < 2) return false;
    *size = int32_t(m_data[m_at]) << 8 | m_data[m_at + 1];
    m_at += 2;
    return true;
  }
  const uint8_t* here() const { return m_data + m_at; }
  // Unchecked: callers compare the size with left() first.
  void skip(size_t bytes) { m_at += bytes; }

 private:
  const uint8_t* m_data;
  size_t m_length;
  size_t m_at;
};

ZLibVideoDecompressor::ZLibVideoDecompressor(VideoContext* context, VideoDecompressorOwner* owner)
    : VideoDecompressor(context, owner) {}

int32_t ZLibVideoDecompressor::codecAt(int32_t index) const {
  if (index == 0) return kCodecScreen;
  if (index == 1) return kCodecScreen2;
  return -1;
}

// The index is not checked; it must lie within the palette.
uint32_t ZLibVideoDecompressor::defaultPaletteEntry(int32_t index) { return kDefaultPalette[index]; }

// Moves each five-bit channel to the top of its byte and leaves the low three bits zero, so 0x7C00
// becomes 0xF80000 and 0x7FFF becomes 0xF8F8F8, not full white.
uint32_t ZLibVideoDecompressor::colour15(uint32_t colour) {
  return ((colour >> 10) & 31) << 19 | ((colour >> 5) & 31) << 11 | (colour & 31) << 3;
}

// Expands one-byte palette indices and two-byte 15-bit colours into three-byte BGR pixels, and
// returns the bytes written. With the default palette, the input 05 FC 00 gives entry 5 (FF FF FF)
// and then 0x7C00 as 00 00 F8, six bytes in all. The loop stops before a pixel that would not fit
// whole.
int32_t ZLibVideoDecompressor::convertColourCoded(const uint8_t* input, int32_t inputLength,
                                                  const uint32_t* palette, uint8_t* output,
                                                  int32_t outputRoom) {
  int32_t written = 0;
  for (int32_t at = 0; at < inputLength && written + 3 <= outputRoom;) {
    const uint8_t lead = input[at++];
    uint32_t rgb = 0;
    if (lead & 0x80) {
      if (at >= inputLength) break;  // a colour cut in half
      rgb = colour15(uint32_t(lead & 0x7f) << 8 | input[at++]);
    } else {
      rgb = palette[lead];
    }
    writeBgr(output + written, rgb);
    written += 3;
  }
  return written;
}

// The high four bits of the first byte hold the frame type, 1 for a key frame: 0x13 passes, 0x23
// does not. Five bytes are the header up to the height.
bool ZLibVideoDecompressor::isKeyFrame(const uint8_t* data, size_t length) {
  return length >= 5 && (data[0] & 0xF0) == 0x10;
}

bool ZLibVideoDecompressor::decompressBlock(uint8_t* output, int32_t* outputLength, const uint8_t* input,
                                            int32_t inputLength) {
  // With empty input the length keeps the capacity passed in, not a produced count, so the callers
  // here rule out an empty block beforehand.
  if (inputLength == 0) return true;
  // The length goes in as the room available and comes out as the bytes produced. uncompress wants
  // a complete zlib stream that fits the room; otherwise the answer is false.
  uLongf length = uLongf(*outputLength);
  const bool inflated = uncompress(output, &length, input, uLong(inputLength)) == Z_OK;
  *outputLength = int32_t(length);
  return inflated;
}

int32_t ZLibVideoDecompressor::decodeMessage(const VideoPacket& packet, int32_t /*flag*/) {
  // Without a target the blocks are brought up to date and nothing is drawn, which still counts as
  // a new picture.
  return decodeFrame(nullptr, packet.data, packet.length, true) ? kNewPicture : kDecodedNothing;
}

bool ZLibVideoDecompressor::setUpGrid(int32_t width, int32_t height, int32_t blockWidth,
                                      int32_t blockHeight) {
  // An unchanged layout must keep its blocks, since later frames leave out the ones that did not
  // change.
  if (hasGrid() && width == m_imageWidth && height == m_imageHeight && blockWidth == m_blockWidth &&
      blockHeight == m_blockHeight)
    return true;
  // The scratch size follows the block size, so the old buffer goes and ensureScratch makes the
  // next one on demand. The floor of 1024 leaves room for an inflated palette even with the
  // smallest blocks.
  gc::freeIfNotNull(m_pScratch);
  m_pScratch = nullptr;
  m_scratchSize = blockRoom(blockWidth, blockHeight, 1024);
  return buildGrid(width, height, blockWidth, blockHeight);
}

bool ZLibVideoDecompressor::ensureScratch() {
  if (!m_pScratch)
    m_pScratch = static_cast<uint8_t*>(gc::systemNew(size_t(m_scratchSize), gc::kSystemMayFail));
  return m_pScratch != nullptr;
}

bool ZLibVideoDecompressor::decodeFrame(VideoFrameTarget* target, const uint8_t* data, size_t length,
                                        bool decodeOnly) {
  // Seven bytes are the least accepted, which also makes the read of the flags at data[5] valid.
  if (length <= 6 || (data[0] & 0xF0) == 0) return false;
  const int32_t codec = data[0] & 0x0F;
  if (codec != kCodecScreen && codec != kCodecScreen2) return false;
  // Sizes are 12 bits, with the block size in the four bits above them: data[1] = 0x31 and data[2]
  // = 0x40 give a width of 320 and blocks (3 + 1) * 16 = 64 wide.
  const int32_t width = int32_t(data[1] & 0x0F) << 8 | data[2];
  const int32_t height = int32_t(data[3] & 0x0F) << 8 | data[4];
  if (width == 0 || height == 0) return false;
  const int32_t blockWidth = ((data[1] >> 4) + 1) * 16;
  const int32_t blockHeight = ((data[3] >> 4) + 1) * 16;
  if (!setUpGrid(width, height, blockWidth, blockHeight)) return false;

  if (codec == kCodecScreen) {
    // The first version has no flags byte, so its blocks start at offset 5 rather than 6, and it
    // never touches the scratch buffer or the palette.
    Reader reader(data, length, 5);
    if (!readImageBlocks(reader, false)) return false;
  } else {
    if (!ensureScratch()) return false;
    // Filled once; a palette read from a frame then stays in force for later frames.
    if (m_palette.empty()) m_palette.assign(std::begin(kDefaultPalette), std::end(kDefaultPalette));
    clearChangedFlags();
    const uint8_t flags = data[5];
    Reader reader(data, length, 6);
    if (flags & kFlagPalette) readPalette(reader);
    if (!readImageBlocks(reader, true)) return false;
    if ((flags & kFlagSecondImage) && !reader.atEnd()) {
      clearChangedFlags();
      if (!readImageBlocks(reader, true)) return false;
    }
  }

  // The bitmap is sized even for decodeOnly, which skips just the copy. A bitmap that cannot be
  // prepared does not fail the frame, because the blocks are already updated.
  if (target && VideoDecompressor::prepareFrameBitmap(nullptr, *target, width, height, false, false) &&
      !decodeOnly)
    copyIntoBitmap(*target);
  ++m_decodedFrames;
  return true;
}

void ZLibVideoDecompressor::readPalette(Reader& reader) {
  int32_t size = 0;
  if (!reader.readSize(&size)) return;
  if (size == 0 || size_t(size) > reader.left()) return;
  int32_t inflated = m_scratchSize;
  // A palette that fails to inflate or has another length is ignored and the current one stays.
  if (decompressBlock(m_pScratch, &inflated, reader.here(), size) && inflated == kPaletteBytes) {
    for (int32_t i = 0; i < kPaletteEntries; ++i) {
      const uint8_t* rgb = m_pScratch + 3 * i;
      m_palette[size_t(i)] = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
  }
  // Skipped whether or not the palette was taken, so that the image blocks are read from their
  // proper place.
  reader.skip(size_t(size));
}

// Blocks come row by row, each behind a two-byte size. A failure ends the frame at once, but the
// blocks decoded before it keep their new pixels.
bool ZLibVideoDecompressor::readImageBlocks(Reader& reader, bool secondVersion) {
  for (int32_t row = 0; row < m_rows; ++row) {
    for (int32_t column = 0; column < m_columns; ++column) {
      int32_t size = 0;
      if (!reader.readSize(&size) || size_t(size) > reader.left()) return false;
      // Size zero means the block did not change; its pixels from earlier frames remain.
      if (size == 0) continue;
      const uint8_t* blockData = reader.here();
      reader.skip(size_t(size));
      if (!decodeBlock(*blockAt(row, column), blockData, size, secondVersion)) return false;
    }
  }
  return true;
}

bool ZLibVideoDecompressor::decodeBlock(ScreenVideoBlock& block, const uint8_t* data, int32_t size,
                                        bool secondVersion) {
  BlockBuffer& pixels = block.buffers[0];
  // Pixel memory is made when a block first receives data, so blocks that never do cost none.
  if (!reserve(pixels, blockRoom(m_blockHeight, m_blockWidth, 256))) return false;
  if (!secondVersion) {
    int32_t inflated = pixels.capacity;
    if (!decompressBlock(pixels.data, &inflated, data, size)) return false;
    if (inflated != 0) pixels.length = inflated;
    return true;
  }
  if (block.m_bChanged) return true;  // the first set of this frame already updated it
  const uint8_t format = data[0];
  const int32_t colourCoding = (format >> 3) & 3;
  // Colour codings 1 and 3 have no conversion: the frame fails rather
  // than show stale pixels.
  if (colourCoding != kColourPlain && colourCoding != kColourCoded) return false;
  // Stored before the call below, because decodeStreamedBlock takes the format from the block, not
  // from its data.
  block.flags = format;
  if (format & kFormatStreamed) return decodeStreamedBlock(block, data + 1, size - 1);
  if (size == 1) return true;  // a format byte without pixels: nothing changes

  int32_t produced = pixels.capacity;
  if (colourCoding == kColourPlain) {
    if (!decompressBlock(pixels.data, &produced, data + 1, size - 1)) return false;
  } else {
    int32_t coded = m_scratchSize;
    if (!decompressBlock(m_pScratch, &coded, data + 1, size - 1)) return false;
    // The coded bytes are kept before conversion because a later primed block in this coding was
    // deflated against them, not against the BGR pixels.
    if (!assign(block.buffers[2], m_pScratch, coded)) return false;
    // Output is held to the block's true size, which can be smaller than the buffer; a one-byte
    // index grows to three bytes here.
    produced = convertColourCoded(m_pScratch, coded, m_palette.data(), pixels.data,
                                  std::min(pixels.capacity, 3 * block.m_width * block.m_height));
  }
  if (produced == 0) return true;
  pixels.length = produced;
  block.m_bChanged = 1;
  // Keeps a copy of the whole block for later streamed data, which takes the rows outside its
  // band, and a plain block's dictionary, from it. Streamed blocks do not refresh this copy, so
  // they all build on the last block decoded here.
  return assign(block.buffers[1], pixels.data, produced);
}

bool ZLibVideoDecompressor::decodeStreamedBlock(ScreenVideoBlock& block, const uint8_t* data, int32_t size) {
  BlockBuffer& pixels = block.buffers[0];
  const BlockBuffer& saved = block.buffers[1];
  const uint8_t format = block.flags;
  const bool colourCoded = ((format >> 3) & 3) == kColourCoded;
  const int32_t rowBytes = 3 * block.m_width;
  const int32_t blockBytes = rowBytes * block.m_height;
  int32_t firstRow = 0;
  int32_t changedRows = 0;
  if (format & kFormatPartial) {
    if (size < 2) return false;
    firstRow = data[0];
    changedRows = data[1];
    data += 2;
    size -= 2;
    // Keeps the band inside the block; the copies and the offset of the band below rely on it.
    if (firstRow + changedRows > block.m_height) return false;
    block.values[0] = uint8_t(firstRow);
    block.values[1] = uint8_t(changedRows);
  }

  z_stream stream{};
  const bool raw = (format & kFormatPrimed) != 0;
  // Negative window bits select raw deflate without header or checksum, the mode in which zlib
  // accepts a dictionary before any input. From here on failures set ok instead of returning, so
  // that inflateEnd is reached.
  if ((raw ? inflateInit2(&stream, -MAX_WBITS) : inflateInit(&stream)) != Z_OK) return false;
  bool ok = true;
  int32_t copied = 0;
  int32_t produced = 0;
  if (raw && size > 0) {
    // The encoder deflated the block after its earlier data: that data
    // becomes the stream's window.
    const BlockBuffer& coded = block.buffers[2];
    const BlockBuffer& prime = colourCoded && coded.length > 0 ? coded : saved;
    // Primed data cannot be inflated without the earlier bytes, so a block that has none fails the
    // frame.
    ok = prime.length > 0 && inflateSetDictionary(&stream, prime.data, uInt(prime.length)) == Z_OK;
  }
  if (ok && (format & kFormatPartial)) {
    // The rows outside the band come from the block's last whole pixels.
    if (changedRows == 0) {
      copied = std::min(saved.length, pixels.capacity);
      if (copied > 0) std::memcpy(pixels.data, saved.data, size_t(copied));
    } else if (saved.length < blockBytes) {
      ok = false;
    } else {
      // For a 64 x 64 block with 16 rows from row 8, a row is 192 bytes: the head is 1536 bytes,
      // the tail starts at 4608 and has 7680, so copied is 9216. A full band adds 3072, which
      // makes the whole 12288.
      const int32_t head = firstRow * rowBytes;
      const int32_t tailAt = (firstRow + changedRows) * rowBytes;
      std::memcpy(pixels.data, saved.data, size_t(head));
      std::memcpy(pixels.data + tailAt, saved.data + tailAt, size_t(blockBytes - tailAt));
      copied = head + blockBytes - tailAt;
    }
  }
  if (ok && size > 0) {
    uint8_t* band = pixels.data + firstRow * rowBytes;
    // For a band with rows, the room ends where the band does, so inflated data cannot run over
    // the rows copied beneath it.
    const int32_t room = (changedRows != 0 ? changedRows : block.m_height - firstRow) * rowBytes;
    if (!colourCoded) {
      const int status = inflateInto(stream, data, size, band, room, Z_SYNC_FLUSH, &produced);
      // Z_BUF_ERROR is accepted because it means that input or output ran out, not that the data
      // is corrupt. Corrupt plain data blackens the band and the frame goes on, whereas corrupt
      // colour-coded data fails the frame.
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
        std::memset(band, 0, size_t(room));
        produced = 0;
      }
    } else {
      int32_t coded = 0;
      const int status = inflateInto(stream, data, size, m_pScratch, m_scratchSize, Z_FINISH, &coded);
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) ok = false;
      if (ok) produced = convertColourCoded(m_pScratch, coded, m_palette.data(), band, room);
    }
  }
  // Frees zlib's state on success and failure alike.
  if (inflateEnd(&stream) != Z_OK) ok = false;
  if (!ok) return false;
  const int32_t length = produced + copied;
  // When nothing was copied or produced, the block keeps its earlier length and is not marked as
  // changed.
  if (length != 0) {
    pixels.length = length;
    block.m_bChanged = 1;
  }
  return true;
}

void ZLibVideoDecompressor::copyIntoBitmap(VideoFrameTarget& target) const {
  render::SBitmapCore& bitmap = target.frameBitmap();
  if (bitmap.format == render::kBitmapPixelSource) return;
  // The loops below run by the grid's size, so a bitmap of another size would be written outside
  // its rows.
  if (bitmap.width != m_imageWidth || bitmap.height != m_imageHeight) return;
  bitmap.lockBits();
  if (!bitmap.bits) {
    // The lock is given back even when it yielded no pixels.
    bitmap.unlockBits();
    return;
  }
  for (int32_t row = m_rows - 1; row >= 0; --row) {
    // Block row 0 lies at the bottom of the picture and the rows inside a block also run upwards.
    // With a height of 240 and blocks 64 high, row 0 starts at bitmap row 239 and row 1 at 175.
    const int32_t bandBottom = m_imageHeight - 1 - row * m_blockHeight;
    for (int32_t column = 0; column < m_columns; ++column) {
      const ScreenVideoBlock& block = *blockAt(row, column);
      const BlockBuffer& pixels = block.buffers[0];
      for (int32_t j = 0; j < block.m_height; ++j) {
        // The column offset uses the full block width, while the pixels within a block are packed
        // by its own width.
        auto* out = reinterpret_cast<uint32_t*>(bitmap.bits + ptrdiff_t(bandBottom - j) * bitmap.rowBytes) +
                    column * m_blockWidth;
        for (int32_t i = 0; i < block.m_width; ++i) {
          // A block whose pixels never arrived (or arrived short) is black.
          const int32_t at = 3 * (j * block.m_width + i);
          // In a block 64 wide, pixel 5 of row 2 sits at 3 * (2 * 64 + 5) = 399 and needs a length
          // of at least 402.
          if (at + 3 > pixels.length) {
            out[i] = 0xFF000000u;
            continue;
          }
          const uint8_t* bgr = pixels.data + at;
          // Stored bytes are blue, green, red; the bitmap takes opaque 0xAARRGGBB.
          out[i] = 0xFF000000u | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
        }
      }
    }
  }
  // The whole picture is reported, with inclusive bounds, before the lock is given up.
  bitmap.updateMipRect(player::SRECT{0, m_imageWidth - 1, 0, m_imageHeight - 1});
  bitmap.unlockBits();
}

// The player is ignored, and the decoder comes back with a count of 0, so the caller must take the
// first reference.
VideoDecompressor* makeScreenVideoDecompressor(VideoPlayer* /*player*/, VideoContext* context,
                                               VideoDecompressorOwner* owner) {
  return new ZLibVideoDecompressor(context, owner);
}

}  // namespace media
