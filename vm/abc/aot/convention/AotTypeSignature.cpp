// Reading type signatures in word and string form, and the native form of
// each code. Invariant: the list ends at its first 0 code.
#include "vm/abc/aot/convention/AotTypeSignature.h"

namespace velmora {

AotTypeCode AotSignatureReader::next() {
  if (m_done) return AotTypeCode::kEnd;
  uint32_t code;
  if (m_string) {
    const uint8_t byte = m_string[m_read / 2];
    code = (m_read % 2 == 0) ? byte >> 4 : byte & 0xF;
  } else {
    code = m_read < kAotSignatureWordCodes ? (m_word >> (28 - 4 * m_read)) & 0xF : 0;
  }
  ++m_read;
  if (code == 0) m_done = true;
  return AotTypeCode(code);
}

size_t aotDecodeSignature(AotSignatureReader reader, AotTypeCode* out, size_t max) {
  size_t count = 0;
  for (AotTypeCode code = reader.next(); code != AotTypeCode::kEnd && count < max; code = reader.next())
    out[count++] = code;
  return count;
}

AotNativeKind aotTypeCodeKind(AotTypeCode code) {
  switch (code) {
    case AotTypeCode::kEnd:
      return AotNativeKind::kVoid;
    case AotTypeCode::kNumber:
      return AotNativeKind::kNumber;
    case AotTypeCode::kInt:
      return AotNativeKind::kInt;
    case AotTypeCode::kUint:
      return AotNativeKind::kUint;
    case AotTypeCode::kBoolean:
      return AotNativeKind::kBool;
    case AotTypeCode::kAny:
      return AotNativeKind::kAtom;
    default:
      return AotNativeKind::kPointer;
  }
}

}  // namespace velmora
