// The page codec of one keyed database: its write and read key schedules,
// the page and usable sizes, and the transforms of a page between its plain
// form and its stored form. A stored page is, with U the usable size (page
// size minus the reserved bytes, which must be at least 32):
//   bytes 0 .. U-1      the content, encrypted
//   bytes U .. U+15     the 16-byte code (`pageMac`) of the plain content, encrypted
//   bytes U+16 .. U+31  the 16-byte nonce, in clear
// and page 1 keeps its bytes 16 to 23 (page size, format versions, reserved
// bytes, payload fractions) in clear. The keystream is AES-128 of a counter
// block that starts as the nonce and counts in its bytes 4 and 5 (16-bit
// little-endian, wrapping).
//
// Invariant: every encryption draws a fresh nonce (RAND_bytes); when none can
// be drawn the page is not written (a write error), never stored under a
// repeated nonce. While a re-key is under way, pages written under the new
// key are read back under it until the re-key commits or is undone.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "services/sql/KeySchedule.h"

namespace services::sql {

class CodecContext {
 public:
  static constexpr uint32_t kCodecBytes = 32;

  enum class ReadResult : uint8_t { Plain, Decoded, CodeMismatch };

  KeySchedule& writeSchedule() { return write_; }
  KeySchedule& readSchedule() { return read_; }

  // The sizes from page 1's header (its clear bytes 16 to 23); a database
  // whose reserved bytes are fewer than 32, or whose usable size is not a
  // multiple of 16, is stored in clear.
  void setSizes(uint32_t pageSize, uint32_t reservedBytes);
  uint32_t pageSize() const { return pageSize_; }
  bool encrypts() const { return encrypts_; }

  // The stored form of a database page (under the write schedule, or the
  // read schedule for a journal image of the page's unchanged contents)
  // into `out` (page size bytes); false when no nonce could be drawn. With
  // the no-key schedule the page is copied unchanged.
  bool encodePage(std::span<const uint8_t> page, uint32_t pageNumber, bool forJournal,
                  std::span<uint8_t> out);
  // Decodes a stored page in place (a journal image under the read
  // schedule); a code mismatch leaves the page content undefined.
  ReadResult decodePage(std::span<uint8_t> page, uint32_t pageNumber, bool fromJournal);

  // A re-key: the new key becomes the write schedule; pages written under it
  // are remembered until `commitRekey` (both schedules the new key) or
  // `undoRekey` (the write schedule the read one again; pages already under
  // the new key still read under it until they are rewritten).
  bool beginRekey(std::span<const uint8_t> newKey);
  bool commitRekey();
  bool undoRekey();
  void finishUndo() {
    newKeyPages_.clear();
    rekeyed_.clear();
  }

  // The code of a plain page's first `usable` bytes under a nonce.
  static bool pageMac(const KeySchedule& schedule, std::span<const uint8_t> content, const uint8_t nonce[16],
                      uint8_t code[16]);
  // XORs `data` with the keystream of the nonce.
  static bool applyKeystream(const KeySchedule& schedule, const uint8_t nonce[16], std::span<uint8_t> data);

 private:
  const KeySchedule& readScheduleOf(uint32_t pageNumber) const;

  KeySchedule write_;
  KeySchedule read_;
  KeySchedule rekeyed_;  // the new key of a re-key, while pages are under it
  std::unordered_set<uint32_t> newKeyPages_;
  bool rekeying_ = false;
  uint32_t pageSize_ = 0;
  uint32_t usable_ = 0;
  bool encrypts_ = false;
};

}  // namespace services::sql
