// The type signature by which compiled code describes a list of values it
// hands to a support routine: one 4-bit code per value, receiver slot first.
// Word form: codes from the top nibble down, ended by the first 0 code or by
// the end of the word. String form: two codes a byte, high nibble first,
// ended by the first 0 code. Invariant: a reader never looks past the code
// that ends the list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

// One code a value: the value as the caller holds it (its static type).
enum class AotTypeCode : uint8_t {
  kEnd = 0,
  kObject = 1,
  kClass = 2,
  kFunction = 3,
  kArray = 4,
  kString = 5,
  kNumber = 6,
  kInt = 7,
  kUint = 8,
  kBoolean = 9,
  kAny = 10,
  kNamespace = 11,
  kVectorInt = 12,
  kVectorUint = 13,
  kVectorNumber = 14,
  kVectorObject = 15,
};

// The word form; compiled code puts at most seven codes in one word.
using AotTypeSignature = uint32_t;
inline constexpr size_t kAotSignatureWordCodes = 8;

// The codes of a word: the nibbles from the top up to the first 0 (written
// out, so that a literal word folds to its count).
constexpr size_t aotSignatureWordCount(AotTypeSignature sig) {
  auto code = [sig](int i) { return (sig >> (28 - 4 * i)) & 0xF; };
  return code(0) == 0   ? 0
         : code(1) == 0 ? 1
         : code(2) == 0 ? 2
         : code(3) == 0 ? 3
         : code(4) == 0 ? 4
         : code(5) == 0 ? 5
         : code(6) == 0 ? 6
         : code(7) == 0 ? 7
                        : 8;
}

// Reads the codes of either form one at a time; next() returns End once the
// list is over and keeps returning it.
class AotSignatureReader {
 public:
  explicit AotSignatureReader(AotTypeSignature word) : m_word(word) {}
  explicit AotSignatureReader(const uint8_t* string) : m_string(string) {}

  AotTypeCode next();

 private:
  AotTypeSignature m_word = 0;
  const uint8_t* m_string = nullptr;
  uint32_t m_read = 0;  // codes read so far
  bool m_done = false;
};

// The codes of a list, at most max of them, into out; returns the count.
size_t aotDecodeSignature(AotSignatureReader reader, AotTypeCode* out, size_t max);

// The native form in which a value of the code travels.
AotNativeKind aotTypeCodeKind(AotTypeCode code);

}  // namespace velmora
