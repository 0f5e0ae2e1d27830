// Id3TextReader: the byte, number and text reads of the ID3 tag parser:
// bytes that can undo ID3 unsynchronisation, syncsafe and big-endian
// numbers, and big-endian UTF-16 text converted to UTF-8.
//
// Invariant: nothing is read outside [0, end): a byte there reads as 0, so a
// tag cut short (an unsynchronised 0xFF as its last byte, an odd UTF-16
// length) gives short results, never a read beyond the data. Every lone
// surrogate becomes U+FFFD, so the UTF-8 written is always valid.
#pragma once

#include <cstdint>
#include <span>

namespace player {

class Id3TextReader {
 public:
  explicit Id3TextReader(std::span<const uint8_t> data);

  // Up to n passes while the position is before the end: with unsync set, a
  // pass that drops the 0x00 written after a 0xFF reads nothing; otherwise
  // one byte is read and stored in target (when not null). So n counts the
  // bytes as they stand in the tag. Returns the bytes read.
  int32_t readBytes(int32_t n, uint8_t* target, bool unsync);
  // The unsynchronisation step, then up to n bytes of 7 bits, high first;
  // 0 when n is below 1 or the position is at the end.
  uint32_t readSyncsafe(int32_t n);
  // The unsynchronisation step, then n bytes through readBytes, high first;
  // 0 when n is below 1 or the position is at the end.
  uint32_t readBigEndian(int32_t n, bool unsync);
  // After a 0xFF was read with unsync set, drops the 0x00 that the writer
  // put after it: true when one was dropped.
  bool skipUnsyncByte();

  // Writes the UTF-8 of one UTF-16 unit (0 to 6 bytes; out has room for 6)
  // and returns the end of what was written. A high surrogate waits for its
  // partner; a lone surrogate of either kind becomes U+FFFD.
  uint8_t* encodeUtf8(uint16_t unit, uint8_t* out);
  // Converts big-endian UTF-16 from in until inEnd (a final odd byte is not
  // read), stopping after a zero unit or before the first unit that does not
  // fit (a surrogate pair is never split), and writes a terminating NUL;
  // returns where the input stopped. Three bytes per unit plus the NUL
  // always fit. A high surrogate left at the input's end becomes U+FFFD.
  const uint8_t* utf16ToUtf8(std::span<uint8_t> out, const uint8_t* in, const uint8_t* inEnd);

  int32_t position() const { return m_position; }
  void setPosition(int32_t position) { m_position = position; }
  int32_t end() const { return m_end; }

 private:
  uint8_t byteAt(int32_t index) const { return index >= 0 && index < m_end ? m_data[index] : 0; }
  uint8_t takeByte(bool unsync);

  const uint8_t* m_data;
  int32_t m_position = 0;
  int32_t m_end;  // the first position not to read
  uint16_t m_pendingHighSurrogate = 0;
  uint8_t m_lastByte = 0;
};

}  // namespace player
