// ID3V2: the ID3 version 2 tag at the start of MP3 data, read one text
// frame at a time as (frame id, UTF-8 text). Text frames (T...), comments
// (COMM) and links (W...) are delivered; a frame carrying a description
// (TXXX, WXXX, COMM) delivers its value. Compressed frames are inflated,
// encrypted ones skipped. trimTrailingSpace is the trimmer the callers apply
// to the texts.
//
// Invariant: nothing is read outside the tag as the data holds it. A frame
// that claims more than the rest of the tag, or a compressed frame that
// claims to inflate beyond the tag's own size, ends the walk; the frames
// delivered before it stay delivered.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "player/util/Id3TextReader.h"

namespace player {

class ID3V2 {
 public:
  ID3V2() = default;
  virtual ~ID3V2() = default;
  ID3V2(const ID3V2&) = delete;
  ID3V2& operator=(const ID3V2&) = delete;

  // The tag header at the start of data: -1 when there is no acceptable tag
  // (not "ID3", a major version other than 2, 3 or 4, undefined flags), 0
  // when the tag is longer than the data, otherwise the tag's whole size.
  int32_t readHeader(std::span<const uint8_t> data);
  // The whole size (header included) that the tag header at the start of
  // data declares, however little of the tag the data holds; -1 when the
  // header is not acceptable or its size is no syncsafe number.
  static int32_t declaredTagSize(std::span<const uint8_t> data);
  // The next text frame: 1 with its id and text (valid until the next call
  // or the tag's end), 0 when no further frame can be delivered (version
  // 2.2 tags deliver none). From movie version 9 a description-carrying
  // frame without a value delivers an empty text; older movies get the
  // description.
  int32_t nextFrame(const char** id, const char** text, int32_t movieVersion);
  int32_t majorVersion() const { return m_version; }

 private:
  // "ID3", a major version of 2 to 4 and only defined flags.
  static bool acceptableHeader(std::span<const uint8_t> data);
  // Reads one frame's header and body; false ends the walk. A frame that is
  // not delivered leaves *deliver false.
  bool readFrame(bool* deliver, int32_t movieVersion);
  // Converts one string of the encoding from the body's position on into
  // the text buffer; returns the position after its terminator.
  size_t convertString(const std::vector<uint8_t>& body, size_t at, uint8_t encoding);

  Id3TextReader m_reader{std::span<const uint8_t>{}};
  int32_t m_tagEnd = -1;
  uint8_t m_version = 4;
  bool m_unsync = false;
  char m_id[5] = {};
  std::vector<uint8_t> m_text;
};

// Replaces the trailing tabs, line feeds, carriage returns and spaces of a
// NUL-terminated text with NULs.
void trimTrailingSpace(char* text);

}  // namespace player
