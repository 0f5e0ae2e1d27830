// The stream's side of its history: the back-buffer wrappers that answer
// only while the stream may seek inside its buffer, the seek within the
// buffered media and frame stepping.
#include "net/media/stream/NetStream.h"

namespace net {

void NetStream::keepInBackBuffer(const TCMessage& message, bool skipWindowTrim) {
  if (canSeekInBuffer()) m_buffer.keepInBackBuffer(message, skipWindowTrim);
}

double NetStream::backBufferSpan() { return canSeekInBuffer() ? m_buffer.backBufferSpan() : 0; }

const TCMessage* NetStream::backBufferStart() {
  return canSeekInBuffer() ? m_buffer.backBufferStart() : nullptr;
}

bool NetStream::seekInBackBuffer() { return m_buffer.seekInBackBuffer(); }

}  // namespace net
