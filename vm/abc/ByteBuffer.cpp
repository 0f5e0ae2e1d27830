// The u30 writer.
#include "vm/abc/ByteBuffer.h"

#include "vm/abc/AbcFormat.h"

namespace velmora {

void ByteBuffer::writeU30(ByteList& list, uint32_t value) {
  abcformat::writeU30([&](uint8_t byte) { list.add(byte); }, value);
}

}  // namespace velmora
