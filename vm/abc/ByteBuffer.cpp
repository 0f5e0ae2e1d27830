// The u30 writer.
#include "vm/abc/ByteBuffer.h"

namespace velmora {

void ByteBuffer::writeU30(ByteList& list, uint32_t value) {
  // Four groups of 7 bits at most carry a continuation bit; the fifth byte
  // is whatever is left (4 bits).
  for (int group = 0; group < 4 && value >= 0x80; ++group) {
    list.add(static_cast<uint8_t>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  list.add(static_cast<uint8_t>(value));
}

}  // namespace velmora
