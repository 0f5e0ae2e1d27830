// XMPFile: finds the XMP packet of an ISO base media file, stored in the
// 'uuid' box of the XMP packet identifier. It walks only the top-level
// boxes, and only up to the box right after the movie box: any other box
// there ends the search for good. A box not all present yet makes the walk
// return false with failed clear, so the caller calls again later.
#pragma once

#include <cstdint>
#include <string_view>

#include "media/mp4/ISOFile.h"

namespace media {

class XMPFile final : public ISOFile {
 public:
  // Payloads of this size or more are skipped.
  static constexpr int64_t kMaxPacketBytes = 0x4000000;

  XMPFile() = default;
  ~XMPFile() override;

  bool parse(ISOStream& stream, int64_t fileLength, int64_t regionEnd) override;
  // Clears failed and found and frees the packet and the message buffer.
  void reset();

  bool failed() const { return m_failed; }
  bool found() const { return m_found; }
  // The packet without its terminating zeros.
  std::string_view text() const { return {m_text ? m_text : "", m_textLength}; }

 private:
  bool m_failed = false;
  bool m_found = false;
  char* m_text = nullptr;
  uint32_t m_textLength = 0;
};

}  // namespace media
