// The movie's two content entries, deliverContent and contentDone: what a
// load brought is recognised (a movie or XML text, a JPEG, a PNG or a GIF
// from version 8 on, an MP3 file of a sound load by the frame scan; a "RIFF"
// file is no sound), a movie served as an attachment is refused, and image
// and MP3 files become a small movie made with the MovieWriter, handed to
// pushData as if it had been downloaded: an image a bitmap shown in frame 1,
// an event sound a sound character, a stream one SoundStreamBlock a frame.
//
// Invariant: the bytes come from the network. A header that cannot be read
// makes nothing, nothing is read past the bytes held, the bytes kept to
// recognise a load are bounded, and a stream passes through a ring buffer of
// 10,000 bytes.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "media/sound/MP3FrameHeader.h"
#include "player/movie/BitmapTags.h"
#include "player/movie/MovieWriter.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/TagCodes.h"

namespace player {

namespace {

enum MadeTag : int32_t {
  kEndTag = 0,
  kDefineShapeTag = 2,
  kSoundStreamHeadTag = 18,
  kSoundStreamBlockTag = 19,
  kDefineBitsJpeg2Tag = 21,
  kPlaceObject2Tag = 26,
  kPlaceBitmapTag = 85,
  kDefineBitsJpeg4Tag = 90,
  kMadeSoundTag = 1022,
};

constexpr uint32_t kMp3Format = 0x2F;  // MP3, 44 kHz, 16-bit, stereo
constexpr int32_t kStreamPiece = 5000;
constexpr int32_t kLargestStreamFrame = 1050;
constexpr int32_t kId3Window = 128;
constexpr int32_t kMixRate = 44100;
// A sound load is scanned for its first frame over at most this much after
// its ID3v2 block (itself counted up to kLargestId3Block); a load that
// recognises nothing in its first kSignatureBytes keeps no more.
constexpr int64_t kSoundSniffLimit = 1 << 20;
constexpr int64_t kLargestId3Block = 16 << 20;
constexpr size_t kSignatureBytes = 8;
// A RECT field holds at most 31 bits: sides up to this many twips.
constexpr int64_t kLargestTwips = (int64_t{1} << 30) - 1;
// One straight edge moves at most this far (its field size has 4 bits).
constexpr int32_t kLongestEdge = 65535;

bool startsWith(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool startsWithRiff(const std::vector<uint8_t>& bytes) {
  static constexpr char kRiff[] = "riff";
  if (bytes.size() < 4) return false;
  for (int i = 0; i < 4; ++i) {
    if (std::tolower(bytes[i]) != kRiff[i]) return false;
  }
  return true;
}

uint32_t bigEndian16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
uint32_t bigEndian32(const uint8_t* p) { return bigEndian16(p) << 16 | bigEndian16(p + 2); }

// The width and height in a JPEG's first frame header (SOFn), or false.
bool jpegSize(std::span<const uint8_t> bytes, int64_t* width, int64_t* height) {
  size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return false;
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the data
    const size_t length = bigEndian16(&bytes[at + 2]);
    if (length < 2) return false;
    const bool frameHeader =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frameHeader) {
      if (length < 7 || at + 9 > bytes.size()) return false;
      *height = bigEndian16(&bytes[at + 5]);
      *width = bigEndian16(&bytes[at + 7]);
      return true;
    }
    at += 2 + length;
  }
  return false;
}

bool imageSize(int32_t kind, std::span<const uint8_t> bytes, int64_t* width, int64_t* height) {
  switch (kind) {
    case kContentJpeg:
      return jpegSize(bytes, width, height);
    case kContentPng:  // IHDR first: the signature, the chunk's length and type, then width and height
      if (bytes.size() < 24 || std::memcmp(&bytes[12], "IHDR", 4) != 0) return false;
      *width = bigEndian32(&bytes[16]);
      *height = bigEndian32(&bytes[20]);
      return true;
    case kContentGif:  // the logical screen
      if (bytes.size() < 10) return false;
      *width = bytes[6] | bytes[7] << 8;
      *height = bytes[8] | bytes[9] << 8;
      return true;
    default:
      return false;
  }
}

// "FWS", the version, a length patched at the end, the frame rectangle,
// the frame rate 12.0 and the frame count.
void writeMadeHeader(MovieWriter& writer, int32_t version, int32_t width, int32_t height, int32_t frames) {
  writer.writeBytes({reinterpret_cast<const uint8_t*>("FWS"), 3});
  writer.writeByte(static_cast<uint32_t>(version));
  writer.writeU32(0);
  writer.writeRect(0, width, 0, height);
  writer.writeU16(0x0C00);
  writer.writeU16(static_cast<uint32_t>(frames));
}

constexpr int32_t kRateOffset = 17;  // the frame rate of a header with a 15-bit RECT

void finishMadeMovie(MovieWriter& writer) { writer.patchU32(4, static_cast<uint32_t>(writer.length)); }

void writeEmptyTag(MovieWriter& writer, int32_t code) {
  writer.beginTag(code, false);
  writer.endTag();
}

// A side of the image's rectangle as straight edges that each fit their field.
void writeSide(MovieWriter& writer, int64_t delta, bool vertical) {
  while (delta != 0) {
    const int64_t step = std::clamp<int64_t>(delta, -kLongestEdge, kLongestEdge);
    writer.writeStraightEdge(static_cast<int32_t>(step), vertical);
    delta -= step;
  }
}

// The bitmap fill's matrix: scale 20 (pixels to twips), no rotation, no translation.
void writeScaleMatrix(MovieWriter& writer) {
  constexpr int32_t kScale = 20 << 16;
  const int32_t bits = magnitudeBits(kScale) + 1;
  writer.beginBits();
  writer.writeBits(1, 1);
  writer.writeBits(bits, 5);
  writer.writeBits(kScale, bits);
  writer.writeBits(kScale, bits);
  writer.writeBits(0, 1);
  writer.writeBits(0, 5);
  writer.endBits();
}

void writeImageShape(MovieWriter& writer, int32_t fillType, int32_t width, int32_t height) {
  writer.beginTag(kDefineShapeTag, true);
  writer.writeU16(2);
  writer.writeRect(0, width, 0, height);
  writer.writeByte(2);
  for (uint32_t bitmap : {65535u, 1u}) {
    writer.writeByte(static_cast<uint32_t>(fillType));
    writer.writeU16(bitmap);
    writeScaleMatrix(writer);
  }
  writer.writeByte(0);  // no line styles
  writer.beginBits();
  writer.writeBits(2, 4);  // NumFillBits
  writer.writeBits(0, 4);  // NumLineBits
  // Move to (width, height) with fill style 1 = 2.
  writer.writeBits(0, 1);
  writer.writeBits(0b00101, 5);
  const int32_t moveBits = std::max(magnitudeBits(width), magnitudeBits(height)) + 1;
  writer.writeBits(moveBits, 5);
  writer.writeBits(width, moveBits);
  writer.writeBits(height, moveBits);
  writer.writeBits(2, 2);
  writeSide(writer, -int64_t{width}, false);
  writeSide(writer, -int64_t{height}, true);
  writeSide(writer, width, false);
  writeSide(writer, height, true);
  writer.writeBits(0, 6);  // end of shape
  writer.endBits();
  writer.endTag();
}

}  // namespace

bool ScriptPlayer::refuseAttachment(const uint8_t* bytes, int32_t length) {
  if (!isMovieSignature(bytes, length) || !m_seams.stream) return false;
  const char* disposition = m_seams.stream->responseHeader(this, "Content-Disposition");
  if (!disposition) return false;
  std::string value(disposition);
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
  if (value.find("attachment") == std::string::npos) return false;
  if (hasLoader) {
    if (m_seams.script) m_seams.script->attachmentRefused(this, url.m_url.c_str());
  } else if (m_seams.player) {
    m_seams.player->logPolicyFileMessage(100, 3, url.m_url.c_str());
  }
  loadState = kLoadStopped;
  refused = 1;
  return true;
}

void ScriptPlayer::deliverContent(const uint8_t* bytes, int32_t length) {
  if (!bytes || length < 1 || refused) return;
  contentByteCount += length;
  if (rawBytes.empty() &&
      (isMovieSignature(bytes, length) || isXmlDeclaration(bytes, length) || hasDataTarget)) {
    contentKind = kContentMovie;
  }
  if (refuseAttachment(bytes, length)) return;
  if (contentKind == kContentMovie && hasLoader && m_seams.security &&
      m_seams.security->refuseExecutableBytes(this))
    return;
  if (contentKind != kContentMovie && !discard && !policyFile) {
    if (contentKind == kContentNone) {
      if (recognitionGivenUp || (!isSoundLoad() && rawBytes.size() >= kSignatureBytes)) {
        // Nothing was recognised at the start, and no later byte can change that.
        if (m_seams.script) m_seams.script->reportProgress(this, length);
        return;
      }
      appendRawBytes(bytes, length);
      examineRawBytes();
      if (contentKind == kContentMovie) {
        if (m_seams.script) m_seams.script->reportProgress(this, length);
        return;
      }
    } else {
      appendRawBytes(bytes, length);
    }
    if (contentKind == kContentStreamSound) {
      std::vector<uint8_t> chunk;
      chunk.swap(rawBytes);
      // What lies before the first frame (an ID3v2 block, junk) is for the ID3 reader only.
      const auto before = static_cast<int32_t>(mp3Ring ? 0 : std::min<int64_t>(mp3ScanFrom, chunk.size()));
      convertStreamChunk(chunk.data(), static_cast<int32_t>(chunk.size()), before);
      checkFirstFrame();
    }
    if (m_seams.script) m_seams.script->reportProgress(this, length);
    return;
  }
  if (completionDeferred == 4) {
    // Counted when resumeDeferred delivers them again.
    contentByteCount -= length;
    heldBytes.insert(heldBytes.end(), bytes, bytes + length);
    return;
  }
  if (isSoundLoad()) return;
  pushData(bytes, length);
  checkFirstFrame();
  if (m_seams.script) m_seams.script->reportProgress(this, length);
}

void ScriptPlayer::examineRawBytes() {
  const auto size = static_cast<int32_t>(rawBytes.size());
  if (isMovieSignature(rawBytes.data(), size) || isXmlDeclaration(rawBytes.data(), size)) {
    contentKind = kContentMovie;
    const bool refusedBytes = hasLoader && m_seams.security && m_seams.security->refuseExecutableBytes(this);
    if (!isSoundLoad() && !refusedBytes) {
      std::vector<uint8_t> bytes;
      bytes.swap(rawBytes);
      pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
      checkFirstFrame();
    }
    rawBytes.clear();
    rawBytes.shrink_to_fit();
    return;
  }
  const bool version8 = loadingMovieVersion >= 8;
  if (startsWith(rawBytes, {0xFF, 0xD8})) {
    contentKind = kContentJpeg;
  } else if (version8 && isPngSignature(rawBytes.data(), size)) {
    contentKind = kContentPng;
  } else if (version8 && isGifSignature(rawBytes.data(), size)) {
    contentKind = kContentGif;
  } else if (isSoundLoad() && size > 3 && !startsWithRiff(rawBytes)) {
    int64_t resume = mp3ScanFrom;
    const int64_t first = media::findMp3Frame(rawBytes, mp3ScanFrom, &resume);
    if (first >= 0) {
      contentKind = (requestFlags & kRequestStreamSound) ? kContentStreamSound : kContentEventSound;
      mp3ScanFrom = first;
    } else {
      mp3ScanFrom = resume;
      const int64_t id3 = std::min(media::id3v2BlockLength(rawBytes), kLargestId3Block);
      if (size > id3 + kSoundSniffLimit) {
        // No frame in all that: the load completes without a sound.
        rawBytes.clear();
        rawBytes.shrink_to_fit();
        recognitionGivenUp = 1;
      }
    }
  }
  if (contentKind != kContentNone && m_seams.security) m_seams.security->setContentSecurity(this);
}

void ScriptPlayer::contentDone() {
  if (contentKind == kContentNone && m_seams.security) m_seams.security->setContentSecurity(this);
  switch (contentKind) {
    case kContentJpeg:
    case kContentPng:
    case kContentGif:
      convertImage();
      checkFirstFrame();
      break;
    case kContentEventSound:
      convertEventSound();
      checkFirstFrame();
      break;
    case kContentStreamSound:
      checkFirstFrame();
      break;
    default:
      if (!isSoundLoad() && !rawBytes.empty()) {
        std::vector<uint8_t> bytes;
        bytes.swap(rawBytes);
        pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
        checkFirstFrame();
      }
      break;
  }
  rawBytes.clear();
  rawBytes.shrink_to_fit();
}

namespace {

int32_t madeVersion(int32_t loadingVersion) { return loadingVersion >= 8 ? 8 : loadingVersion == 7 ? 7 : 6; }

}  // namespace

void ScriptPlayer::convertImage() {
  int64_t width = 0, height = 0;
  if (!imageSize(contentKind, rawBytes, &width, &height)) return;
  if (contentKind == kContentJpeg) {
    const int32_t effective = m_seams.player ? m_seams.player->effectiveMovieVersion() : movieVersion();
    const int64_t largest = effective < 10 ? 2880 : 8192;
    width = std::min(width, largest);
    height = std::min(height, largest);
  }
  // A side of nothing, or one that no RECT can hold, makes no movie.
  if (width <= 0 || height <= 0 || width * 20 > kLargestTwips || height * 20 > kLargestTwips) return;
  const auto twipsWide = static_cast<int32_t>(width * 20), twipsHigh = static_cast<int32_t>(height * 20);
  const int32_t version = madeVersion(loadingMovieVersion);
  const bool jpeg = contentKind == kContentJpeg;
  // A JPEG goes in behind the four bytes FF D9 FF D8, an EOI and the SOI,
  // which stand in for the file's own SOI: the decoder skips a leading EOI,
  // and a second SOI would end the decode.
  static constexpr uint8_t kEoiSoi[4] = {0xFF, 0xD9, 0xFF, 0xD8};
  const std::span<const uint8_t> image = std::span<const uint8_t>(rawBytes).subspan(jpeg ? 2 : 0);
  const auto imageLength = static_cast<uint32_t>(image.size() + (jpeg ? 4 : 0));
  MovieWriter writer;
  writeMadeHeader(writer, version, twipsWide, twipsHigh, 1);
  if (hasLoader) {
    writer.beginTag(kFileAttributesTag, false);
    writer.writeU32(8);
    writer.endTag();
    writer.beginTag(kDefineBitsJpeg4Tag, true);
    writer.writeU16(1);
    writer.writeU32(imageLength + 2);
    writer.writeU16(static_cast<uint32_t>(std::lrint(std::clamp(loaderDeblocking, 0.0, 255.0) * 256)));
  } else {
    writer.beginTag(kDefineBitsJpeg2Tag, true);
    writer.writeU16(1);
  }
  if (jpeg) writer.writeBytes(kEoiSoi);
  writer.writeBytes(image);
  writer.endTag();
  if (hasLoader) {
    writer.beginTag(kPlaceBitmapTag, false);
    writer.writeU16(1);
    writer.writeU16(1);
    writer.writeRect(0, twipsWide, 0, twipsHigh);
    writer.endTag();
  } else {
    writeImageShape(writer, version >= 8 ? 0x43 : 0x41, twipsWide, twipsHigh);
    writer.beginTag(kPlaceObject2Tag, false);
    writer.writeByte(2);
    writer.writeU16(1);
    writer.writeU16(2);
    writer.endTag();
  }
  writeEmptyTag(writer, kShowFrameTag);
  writeEmptyTag(writer, kEndTag);
  finishMadeMovie(writer);
  pushData(writer.buffer, writer.length);
}

void ScriptPlayer::convertEventSound() {
  const int64_t first = media::findMp3Frame(rawBytes, 0, nullptr);
  if (first < 0) return;
  int64_t samples = 0;
  int64_t at = first;
  for (media::Mp3Frame frame; media::nextMp3Frame(rawBytes, &at, &frame);)
    samples += frame.header.samplesPerFrame;
  MovieWriter writer;
  writeMadeHeader(writer, madeVersion(loadingMovieVersion), 20, 20, 1);
  writer.beginTag(kMadeSoundTag, true);
  writer.writeU16(1);
  writer.writeByte(kMp3Format);
  writer.writeU32(static_cast<uint32_t>(std::min<int64_t>(samples, UINT32_MAX)));
  writer.writeU16(0);
  writer.writeBytes(std::span(rawBytes).subspan(static_cast<size_t>(first)));
  writer.endTag();
  writeEmptyTag(writer, kShowFrameTag);
  writeEmptyTag(writer, kEndTag);
  finishMadeMovie(writer);
  pushData(writer.buffer, writer.length);
  if (m_seams.sound) m_seams.sound->offerId3(classicTarget, rawBytes, 3);
}

void ScriptPlayer::convertStreamChunk(const uint8_t* bytes, int32_t length, int32_t skip) {
  if (m_seams.sound) m_seams.sound->offerId3(classicTarget, {bytes, static_cast<size_t>(length)}, 2);
  if (!mp3Ring) mp3Ring = std::make_unique<Mp3Ring>();
  Mp3Ring& ring = *mp3Ring;
  MovieWriter writer;
  bool wroteHeader = false;
  int32_t rate = 0, frameSamples = 0;
  uint8_t frame[kLargestStreamFrame];
  for (int32_t offset = std::max(skip, 0); offset < length;) {
    const int32_t piece = std::min(kStreamPiece, length - offset);
    offset += ring.write(bytes + offset, piece);
    if (ring.size > kId3Window - 1 && m_seams.sound) {
      uint8_t window[kId3Window];
      Mp3Ring view = ring;  // the 128 bytes before the write position
      view.skip(view.size - kId3Window);
      view.read(window, kId3Window, false);
      m_seams.sound->offerId3(classicTarget, window, 4);
    }
    while (ring.size >= media::kMp3HeaderLength) {
      const int32_t held = ring.read(frame, kLargestStreamFrame, false);
      media::MpegFrameInfo header;
      if (!media::readMp3FrameHeader({frame, static_cast<size_t>(held)}, &header) ||
          media::frameBytes(header) > kLargestStreamFrame) {
        ring.skip(1);  // a byte that starts no frame
        continue;
      }
      const int32_t frameLength = media::frameBytes(header);
      if (frameLength > held) break;  // the rest of the frame comes later
      ring.skip(frameLength);
      const int64_t converted = sampleRemainder + int64_t{header.samplesPerFrame} * kMixRate;
      const auto n = static_cast<int32_t>(converted / header.sampleRate);
      sampleRemainder = converted % header.sampleRate;
      if (mp3Frames == 0) {
        writeMadeHeader(writer, madeVersion(loadingMovieVersion), 200, 200, 1000);
        // The stream's length is not known: the header declares the most a movie may hold.
        writer.patchU32(4, 0x7FFFFFFF);
        if (m_seams.player) outOfDataTime = m_seams.player->milliseconds();
        writer.beginTag(kSoundStreamHeadTag, false);
        writer.writeByte(kMp3Format);
        writer.writeByte(kMp3Format);
        writer.writeU16(static_cast<uint32_t>(n));
        writer.writeU16(0);
        writer.endTag();
        wroteHeader = true;
        rate = header.sampleRate;
        frameSamples = header.samplesPerFrame;
      }
      writeEmptyTag(writer, kShowFrameTag);
      const int32_t blockLength = 4 + frameLength;
      if (mp3Frames == 0) {
        writer.beginTag(kSoundStreamBlockTag, true);
        for (int32_t i = 0; i < blockLength; ++i) writer.writeByte(0);
        writer.endTag();
      }
      writer.beginTag(kSoundStreamBlockTag, true);
      writer.writeU16(static_cast<uint32_t>(n));
      writer.writeU16(0);
      writer.writeBytes({frame, static_cast<size_t>(frameLength)});
      writer.endTag();
      ++mp3Frames;
      mp3DurationTotal += static_cast<double>(header.samplesPerFrame) / header.sampleRate;
      mp3DurationMean = mp3DurationTotal / mp3Frames;
    }
  }
  if (wroteHeader) writer.patchU16(kRateOffset, static_cast<uint32_t>(rate / frameSamples) << 8);
  if (writer.length > 0) pushData(writer.buffer, writer.length);
}

}  // namespace player
