// The top-level walk of XMPFile.
#include "media/mp4/XMPFile.h"

#include <cstring>

#include "gc/alloc/SystemMemory.h"

namespace media {

namespace {

// BE7ACFCB-97A9-42E8-9C71-999491E3AFAC, the XMP packet box's identifier.
constexpr uint64_t kXMPIdHigh = 0xBE7ACFCB97A942E8ull;
constexpr uint64_t kXMPIdLow = 0x9C71999491E3AFACull;

}  // namespace

XMPFile::~XMPFile() { reset(); }

void XMPFile::reset() {
  m_failed = m_found = false;
  if (m_text) gc::systemDelete(m_text);
  m_text = nullptr;
  m_textLength = 0;
  releaseMessage();
}

// A regionEnd of -1 asks for a top-level walk: it restarts at offset 0 on every call and takes the
// stream's present size as its end, so nothing carries over from a call that ran short. The failed
// check must precede reset(), which would clear the flag.
bool XMPFile::parse(ISOStream& stream, int64_t fileLength, int64_t regionEnd) {
  if (m_failed) return false;
  const bool topLevel = regionEnd == -1;
  if (topLevel) {
    reset();
    if (!stream.seek(0, ISOStream::kSeekStart) || !stream.size(regionEnd)) return false;
  }
  // The walk's end without the packet: for good when the whole file was seen.
  auto ended = [&](bool forGood) {
    if (forGood) m_failed = true;
    return topLevel ? m_found : true;
  };
  bool passedMovie = false;
  for (;;) {
    if (m_found) return true;
    int64_t position = 0;
    if (!stream.tell(position)) return ended(true);
    // With a fileLength of 100, a walk standing at 99 or beyond has no box left to find, so the
    // search fails for good. Running out of the bytes present, tested next, leaves failed clear.
    if (fileLength >= 0 && position >= fileLength - 1) return ended(true);
    if (position >= regionEnd) return topLevel ? false : true;
    ISOBoxHeader header;
    bool error = false;
    switch (readBoxHeader(stream, regionEnd, header, error)) {
      case ISOHeaderResult::kShort:
        return false;
      case ISOHeaderResult::kCorrupt:
        m_failed = true;
        return false;
      case ISOHeaderResult::kRegionEnd:
        return topLevel ? m_found : true;
      case ISOHeaderResult::kBox:
        break;
    }
    int64_t payload = header.payload;
    if (header.type == fourCC("moov")) {
      // A further movie box also lands here and keeps the search open.
      passedMovie = true;
    } else if (header.type == fourCC("uuid") && payload >= 16) {
      int64_t available = 0;
      if (!stream.size(available)) return false;
      // The whole box must be present before its identifier is read. One that ends past the known
      // file length can never be completed, so it fails for good.
      if (available < header.end) {
        if (fileLength >= 0 && header.end > fileLength) m_failed = true;
        return false;
      }
      const uint64_t high = readBigEndian(stream, 8, error);
      const uint64_t low = readBigEndian(stream, 8, error);
      if (error) return false;
      // The identifier's 16 bytes are consumed; the remainder is both the packet's length and the
      // distance to skip.
      payload -= 16;
      if (high == kXMPIdHigh && low == kXMPIdLow && payload < kMaxPacketBytes) {
        m_text = static_cast<char*>(gc::systemNew(size_t(payload) + 4));
        uint32_t got = 0;
        if (!stream.read(reinterpret_cast<uint8_t*>(m_text), uint32_t(payload), got) || got != payload) {
          gc::systemDelete(m_text);
          // Nulled so that the next reset() doesn't free it twice.
          m_text = nullptr;
          return false;
        }
        std::memset(m_text + payload, 0, 4);
        m_textLength = uint32_t(payload);
        m_found = true;
        // The packet is already read, so the seek below must not move past it again.
        payload = 0;
      } else if (passedMovie) {
        m_failed = true;
        return false;
      }
    } else if (passedMovie) {
      m_failed = true;
      return false;
    }
    if (payload && !stream.seek(payload, ISOStream::kSeekCurrent)) return false;
  }
}

}  // namespace media
