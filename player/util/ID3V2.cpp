// The ID3 version 2 frame walk: header checks, per-frame flags of versions
// 2.3 and 2.4, unsynchronisation through the text reader, zlib inflation of
// compressed frames, and the four text encodings converted to UTF-8.
#include "player/util/ID3V2.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace player {

namespace {

constexpr int32_t kHeaderBytes = 10;
constexpr uint8_t kTagUnsync = 0x80, kTagExtendedHeader = 0x40, kTagFooter = 0x10;
// Version 2.4 format flags (the frame's second flag byte).
constexpr uint8_t kV4Group = 0x40, kV4Compressed = 0x08, kV4Encrypted = 0x04, kV4Unsync = 0x02,
                  kV4DataLength = 0x01;
constexpr uint16_t kV4Undefined = 0x8FB0;
// Version 2.3 format flags.
constexpr uint8_t kV3Compressed = 0x80, kV3Encrypted = 0x40, kV3Group = 0x20;
constexpr uint16_t kV3Undefined = 0x1F1F;

bool endsWithXxx(const char* id) { return std::memcmp(id + 1, "XXX", 3) == 0; }

}  // namespace

bool ID3V2::acceptableHeader(std::span<const uint8_t> data) {
  if (data.size() <= 9 || std::memcmp(data.data(), "ID3", 3) != 0) return false;
  const uint8_t version = data[3], flags = data[5];
  if (version < 2 || version > 4) return false;
  return (flags & ~(kTagUnsync | kTagExtendedHeader | kTagFooter)) == 0;
}

int32_t ID3V2::declaredTagSize(std::span<const uint8_t> data) {
  if (!acceptableHeader(data)) return -1;
  for (size_t i = 6; i < 10; ++i)
    if (data[i] & 0x80) return -1;  // not a syncsafe number
  Id3TextReader header(data);
  header.setPosition(6);
  return int32_t(header.readSyncsafe(4)) + kHeaderBytes;
}

int32_t ID3V2::readHeader(std::span<const uint8_t> data) {
  m_tagEnd = -1;
  m_version = 4;
  m_reader = Id3TextReader(std::span<const uint8_t>{});
  if (!acceptableHeader(data)) return -1;
  const uint8_t version = data[3], flags = data[5];
  Id3TextReader header(data);
  header.setPosition(6);
  const int32_t tagEnd = int32_t(header.readSyncsafe(4)) + kHeaderBytes;
  if (data.size() < size_t(tagEnd)) return 0;
  m_version = version;
  m_unsync = flags & kTagUnsync;
  m_tagEnd = tagEnd;
  m_reader = Id3TextReader(data.first(size_t(tagEnd)));
  m_reader.setPosition(kHeaderBytes);
  if (flags & kTagExtendedHeader) {
    if (version == 4) {
      const int32_t size = int32_t(m_reader.readSyncsafe(4));  // counts its own 4 bytes
      m_reader.setPosition(kHeaderBytes + std::max(size, 4));
    } else {
      const uint32_t size = m_reader.readBigEndian(4, m_unsync);
      m_reader.readBytes(int32_t(std::min<uint32_t>(size, uint32_t(tagEnd))), nullptr, m_unsync);
    }
  }
  return tagEnd;
}

int32_t ID3V2::nextFrame(const char** id, const char** text, int32_t movieVersion) {
  if (m_tagEnd < 0 || m_version == 2) return 0;
  for (;;) {
    bool deliver = false;
    if (!readFrame(&deliver, movieVersion)) return 0;
    if (!deliver) continue;
    *id = m_id;
    *text = reinterpret_cast<const char*>(m_text.data());
    return 1;
  }
}

bool ID3V2::readFrame(bool* deliver, int32_t movieVersion) {
  // Version 2.3 unsynchronises the whole tag, frame headers included; 2.4
  // only the frames' data.
  const bool headerUnsync = m_version == 3 && m_unsync;
  if (m_reader.position() >= m_reader.end()) return false;
  uint8_t id[4];
  if (m_reader.readBytes(4, id, headerUnsync) != 4 || id[0] == 0) return false;
  int64_t size = m_version == 4 ? m_reader.readSyncsafe(4) : m_reader.readBigEndian(4, headerUnsync);
  uint8_t flagBytes[2] = {};
  if (m_reader.readBytes(2, flagBytes, headerUnsync) != 2) return false;
  if (size > m_reader.end() - m_reader.position()) return false;
  std::memcpy(m_id, id, 4);
  m_id[4] = 0;
  const uint16_t flags = uint16_t(flagBytes[0] << 8 | flagBytes[1]);
  const uint8_t format = flagBytes[1];
  bool unsync = m_unsync, usable = true, compressed = false;
  uint32_t inflatedSize = 0;
  const auto skip = [&](int32_t n) {
    m_reader.readBytes(n, nullptr, headerUnsync);
    size -= n;
  };
  if (m_version == 4) {
    unsync = unsync || (format & kV4Unsync);
    if (format & kV4Group) skip(1);
    if (format & kV4Encrypted) skip(1), usable = false;
    if (flags & kV4Undefined) usable = false;
    if (format & kV4DataLength) {
      inflatedSize = m_reader.readSyncsafe(4);
      size -= 4;
    }
    compressed = format & kV4Compressed;
  } else {
    if (format & kV3Compressed) {
      inflatedSize = m_reader.readBigEndian(4, headerUnsync);
      size -= 4;
      compressed = true;
    }
    if (format & kV3Encrypted) skip(1), usable = false;
    if (flags & kV3Undefined) usable = false;
    if (format & kV3Group) skip(1);
  }
  if (size < 0) return false;
  const bool text = id[0] == 'T', link = id[0] == 'W', comment = std::memcmp(id, "COMM", 4) == 0;
  // A 2.3 frame's size counts its bytes with unsynchronisation undone; a
  // 2.4 frame's counts them as they stand in the tag.
  const auto readBody = [&](uint8_t* target) {
    if (m_version == 4) return m_reader.readBytes(int32_t(size), target, unsync);
    int32_t read = 0;
    while (read < size && m_reader.position() < m_reader.end())
      read += m_reader.readBytes(1, target ? target + read : nullptr, unsync);
    return read;
  };
  if (!usable || !(text || link || comment) || size == 0) {
    readBody(nullptr);
    return true;
  }
  std::vector<uint8_t> body(static_cast<size_t>(size));
  body.resize(size_t(readBody(body.data())));
  if (compressed) {
    // The declared size is bounded by the tag before anything is inflated.
    if (inflatedSize == 0 || inflatedSize > uint32_t(m_tagEnd)) return false;
    std::vector<uint8_t> inflated(inflatedSize);
    uLongf length = inflatedSize;
    if (uncompress(inflated.data(), &length, body.data(), uLong(body.size())) != Z_OK ||
        length != inflatedSize)
      return false;
    body = std::move(inflated);
  }
  if (body.empty()) return true;
  const uint8_t encoding = body[0];
  const size_t start = comment ? 4 : 1;
  if (encoding > 3 || start > body.size()) return true;
  const size_t room = 6 * (body.size() - start) + 2;
  if (m_text.size() < room) m_text.resize(room, 0);
  if (movieVersion >= 9) m_text[0] = 0;
  const size_t after = convertString(body, start, encoding);
  if (comment || endsWithXxx(m_id)) {
    // The value follows the description and replaces it; a link's value is
    // Latin-1 whatever the description's encoding.
    if (after < body.size()) convertString(body, after, link ? 0 : encoding);
    else if (movieVersion >= 9) m_text[0] = 0;
  }
  *deliver = true;
  return true;
}

size_t ID3V2::convertString(const std::vector<uint8_t>& body, size_t at, uint8_t encoding) {
  uint8_t* out = m_text.data();
  if (encoding == 0 || encoding == 3) {
    for (; at < body.size(); ++at) {
      const uint8_t b = body[at];
      if (b == 0) {
        ++at;
        break;
      }
      if (encoding == 3 || b < 0x80) {
        *out++ = b;
      } else {
        *out++ = uint8_t(0xC0 | b >> 6);
        *out++ = uint8_t(0x80 | (b & 0x3F));
      }
    }
    *out = 0;
    return at;
  }
  // UTF-16: encoding 1 may start with a byte-order mark (FF FE little-endian,
  // FE FF big-endian, both skipped); encoding 2 is big-endian.
  bool littleEndian = false;
  if (encoding == 1 && at + 1 < body.size()) {
    littleEndian = body[at] == 0xFF && body[at + 1] == 0xFE;
    if (littleEndian || (body[at] == 0xFE && body[at + 1] == 0xFF)) at += 2;
  }
  for (; at + 1 < body.size(); at += 2) {
    const uint16_t unit =
        littleEndian ? uint16_t(body[at + 1] << 8 | body[at]) : uint16_t(body[at] << 8 | body[at + 1]);
    if (unit == 0) {
      at += 2;
      break;
    }
    out = m_reader.encodeUtf8(unit, out);
  }
  // A zero unit flushes a high surrogate left waiting (as U+FFFD) and ends the text.
  m_reader.encodeUtf8(0, out);
  return at;
}

void trimTrailingSpace(char* text) {
  size_t length = std::strlen(text);
  while (length > 0 && std::strchr("\t\n\r ", text[length - 1])) text[--length] = 0;
}

}  // namespace player
