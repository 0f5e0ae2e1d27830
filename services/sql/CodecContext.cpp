// The page transforms (see the header).
#include "services/sql/CodecContext.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstring>

namespace services::sql {

// Turns plain pages into their stored form and back once the sizes are known. Encoding copies the
// page, draws a nonce, computes the code over the plain content, then encrypts content and code
// together; decoding decrypts first and checks the code on the result. Both leave the bytes as
// they are while `encrypts_` is false: 4096 with 32 reserved gives 4064 usable bytes and encrypts,
// but 4096 with 40 leaves 4056, no multiple of 16, and does not. During a re-key, `newKeyPages_`
// decides page by page which schedule reads.
void CodecContext::setSizes(uint32_t pageSize, uint32_t reservedBytes) {
  pageSize_ = pageSize;
  encrypts_ = pageSize >= 512 && reservedBytes >= kCodecBytes && reservedBytes < pageSize &&
              (pageSize - reservedBytes) % 16 == 0;
  usable_ = encrypts_ ? pageSize - reservedBytes : 0;
}

bool CodecContext::applyKeystream(const KeySchedule& schedule, const uint8_t nonce[16],
                                  std::span<uint8_t> data) {
  uint8_t counter[16], stream[16];
  std::memcpy(counter, nonce, sizeof counter);
  for (size_t at = 0; at < data.size(); at += 16) {
    if (!schedule.aesEncryptBlock(counter, stream)) return false;
    const size_t piece = data.size() - at < 16 ? data.size() - at : 16;
    for (size_t i = 0; i < piece; ++i) data[at + i] ^= stream[i];
    // The carry goes from byte 4 into byte 5, so FF 00 becomes 00 01. A 65536-byte page needs
    // fewer than 4096 blocks, so no counter value repeats within it.
    const uint16_t next = uint16_t((counter[4] | counter[5] << 8) + 1);
    counter[4] = uint8_t(next);
    counter[5] = uint8_t(next >> 8);
  }
  OPENSSL_cleanse(stream, sizeof stream);
  return true;
}

bool CodecContext::pageMac(const KeySchedule& schedule, std::span<const uint8_t> content,
                           const uint8_t nonce[16], uint8_t code[16]) {
  if (!schedule.aesEncryptBlock(nonce, code)) return false;
  uint8_t block[16];
  for (size_t at = 0; at + 16 <= content.size(); at += 16) {
    for (size_t i = 0; i < 16; ++i) block[i] = code[i] ^ content[at + i];
    if (!schedule.aesEncryptBlock(block, code)) return false;
  }
  return true;
}

bool CodecContext::encodePage(std::span<const uint8_t> page, uint32_t pageNumber, bool forJournal,
                              std::span<uint8_t> out) {
  const KeySchedule& schedule = forJournal ? read_ : write_;
  std::memcpy(out.data(), page.data(), page.size());
  // The mark follows the key of each database write, even when the page is then stored plain; a
  // journal image uses the read key and must not touch it.
  if (!forJournal) {
    if (rekeying_) newKeyPages_.insert(pageNumber);
    else newKeyPages_.erase(pageNumber);
  }
  if (!encrypts_ || schedule.noKey() || page.size() != pageSize_) return true;
  uint8_t* nonce = out.data() + usable_ + 16;
  if (RAND_bytes(nonce, 16) != 1) return false;
  if (!pageMac(schedule, page.first(usable_), nonce, out.data() + usable_)) return false;
  if (!applyKeystream(schedule, nonce, out.first(usable_ + 16))) return false;
  // The keystream covered these header bytes too; restoring them lets the sizes be read before
  // anything can be decoded.
  if (pageNumber == 1) std::memcpy(out.data() + 16, page.data() + 16, 8);
  return true;
}

const KeySchedule& CodecContext::readScheduleOf(uint32_t pageNumber) const {
  return newKeyPages_.count(pageNumber) != 0 ? rekeyed_ : read_;
}

CodecContext::ReadResult CodecContext::decodePage(std::span<uint8_t> page, uint32_t pageNumber,
                                                  bool fromJournal) {
  const KeySchedule& schedule = fromJournal ? read_ : readScheduleOf(pageNumber);
  if (!encrypts_ || schedule.noKey() || page.size() != pageSize_) return ReadResult::Plain;
  uint8_t nonce[16], clear[8], code[16];
  std::memcpy(nonce, page.data() + usable_ + 16, sizeof nonce);
  std::memcpy(clear, page.data() + 16, sizeof clear);
  if (!applyKeystream(schedule, nonce, page.first(usable_ + 16))) return ReadResult::CodeMismatch;
  // Must come before the code check: the code was computed over the plain header bytes, and the
  // keystream has just altered them.
  if (pageNumber == 1) std::memcpy(page.data() + 16, clear, sizeof clear);
  if (!pageMac(schedule, page.first(usable_), nonce, code)) return ReadResult::CodeMismatch;
  const bool matches = CRYPTO_memcmp(code, page.data() + usable_, sizeof code) == 0;
  OPENSSL_cleanse(code, sizeof code);
  return matches ? ReadResult::Decoded : ReadResult::CodeMismatch;
}

bool CodecContext::beginRekey(std::span<const uint8_t> newKey) {
  if (!rekeyed_.expandKey(newKey) || !write_.copyFrom(rekeyed_)) return false;
  rekeying_ = true;
  newKeyPages_.clear();
  return true;
}

bool CodecContext::commitRekey() {
  rekeying_ = false;
  newKeyPages_.clear();
  const bool copied = read_.copyFrom(write_);
  rekeyed_.clear();
  return copied;
}

bool CodecContext::undoRekey() {
  rekeying_ = false;
  // `newKeyPages_` and `rekeyed_` stay, because `readScheduleOf` still needs them for pages not
  // yet rewritten.
  return write_.copyFrom(read_);
}

}  // namespace services::sql
