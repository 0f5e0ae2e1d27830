// The received-bytes queue of a script URL stream (see the header).
#include "binding/net/URLStreamBuffer.h"

#include <algorithm>
#include <climits>

namespace velmora {

URLStreamBuffer::~URLStreamBuffer() = default;

void URLStreamBuffer::read(void* destination, uint32_t count) {
  if (m_held || available() < count) throwEOFError();
  m_bytes.read(destination, count, false);
}

void URLStreamBuffer::setExpectedTotal(uint32_t total) {
  m_bytes.setLimit(int32_t(std::min<uint32_t>(total, INT32_MAX)));
}

}  // namespace velmora
