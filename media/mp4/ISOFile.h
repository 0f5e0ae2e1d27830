// ISOFile: the base of the readers of ISO base media files (MP4 and its
// relatives). It owns the growable buffer of the message being built from
// the file, reads big-endian values from the stream and from memory, and
// reads box headers for the walks of its subclasses.
//
// Invariant: a read that the present bytes cannot satisfy sets the caller's
// error flag and never the reader's failed flag, so the walk can be retried
// when more bytes have arrived; only corrupt structure fails a file.
// Box types are compared as big-endian integers of their four characters.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "media/mp4/ISOStream.h"

namespace media {

constexpr uint32_t fourCC(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
         uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

// One box header as read at a box's start. end is the true end of the box
// (start plus size, or plus largesize), payload the bytes after the header
// up to it; a size smaller than its header gives a negative payload, and
// skipping it still moves the position to start plus size.
struct ISOBoxHeader {
  int64_t start = 0;
  int64_t end = 0;
  int64_t payload = 0;
  uint32_t type = 0;
};

enum class ISOHeaderResult {
  kBox,        // a box header was read
  kRegionEnd,  // size 0: the box runs to the region's end; the stream is there
  kCorrupt,    // a largesize that is negative or 0
  kShort,      // the header's bytes are not all present (error flag set)
};

class ISOFile {
 public:
  ISOFile() = default;
  virtual ~ISOFile();
  ISOFile(const ISOFile&) = delete;
  ISOFile& operator=(const ISOFile&) = delete;

  // regionEnd -1 walks the whole file from its start; fileLength is negative
  // when the file's length is not known. True once the reader has what it
  // looks for.
  virtual bool parse(ISOStream& stream, int64_t fileLength, int64_t regionEnd) = 0;

  // Reads count (1 to 8) bytes, most significant first. A count above 8, a
  // failed or short read set error and give 0.
  static uint64_t readBigEndian(ISOStream& stream, int count, bool& error);
  // Reads up to count bytes from cursor while it is below end, advancing it.
  static uint64_t readBigEndianFromMemory(const uint8_t*& cursor, int count, const uint8_t* end);
  // Three letters of a packed ISO 639-2/T code (value 0 becomes a space), NUL-terminated.
  static void languageCodeToText(uint16_t code, char (&out)[4]);
  // A box type's bytes as Latin-1 written as UTF-8, NUL-terminated.
  static void fourCCToText(char (&out)[9], uint32_t type);

  // The header at the stream's position; regionEnd is where a size-0 box ends.
  static ISOHeaderResult readBoxHeader(ISOStream& stream, int64_t regionEnd, ISOBoxHeader& header,
                                       bool& error);

  // The message being built: bytes appended grow the buffer (doubling, at
  // least 256 bytes); a length that would pass 2^32 - 1 appends nothing.
  bool appendMessage(std::span<const uint8_t> bytes);
  std::span<const uint8_t> message() const { return {m_messageBytes, m_messageLength}; }
  void clearMessage() { m_messageLength = 0; }

  // The AMF0 writers of the data messages. beginMessage starts an empty
  // message with room for 2048 bytes; takeMessage hands its bytes to the
  // caller, who frees them with gc::systemDelete, and leaves none.
  void beginMessage();
  void putByte(uint8_t byte) { appendMessage({&byte, 1}); }
  void putU16(uint32_t value);
  void putU32(uint32_t value);
  void putU29(uint32_t value);  // AMF3's variable-length integer
  void putDouble(double value);
  // A text up to its first NUL (a text that starts FF FF is empty; one that
  // starts FE FF is big-endian UTF-16, up to its first zero unit, written
  // as UTF-8 with U+FFFD for lone surrogates). With the marker, a text
  // above 65,535 bytes takes the long-string form; without it the text is
  // cut to 65,535 bytes, never inside a UTF-8 sequence.
  void putString(std::string_view text, bool withMarker);
  void putStringProperty(std::string_view name, std::string_view value);
  void putNumberProperty(std::string_view name, double value);
  uint8_t* takeMessage(uint32_t& length);

 protected:
  // Frees the message buffer and zeroes its fields.
  void releaseMessage();

 private:
  bool reserveMessage(uint64_t need);

  uint8_t* m_messageBytes = nullptr;
  uint32_t m_messageCapacity = 0;
  uint32_t m_messageLength = 0;
};

}  // namespace media
