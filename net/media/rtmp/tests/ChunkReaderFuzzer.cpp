// libFuzzer target of the chunk reader: any bytes after a valid server
// handshake, served in reads whose sizes the first input byte picks. The
// reader must end every input without an overrun (the address sanitizer
// catches one), return only messages whose bytes it has, and stop for good
// once it sets its error; every call takes bytes while there are some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "net/media/rtmp/TCChunkReader.h"
#include "net/media/rtmp/tests/ChunkWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace net;
  using namespace net::chunktest;
  if (size == 0) return 0;
  ByteSource source{serverHandshake()};
  source.bytes.insert(source.bytes.end(), data + 1, data + size);
  source.perCall = 1 + data[0] % 64;
  EventLog log;
  TCChunkReader reader(&ByteSource::read, &source, &EventLog::record, &log);
  int32_t more = 0;
  for (;;) {
    size_t before = source.position;
    std::unique_ptr<TCMessage> message(reader.readMessage(&more));
    if (message) {
      if (reader.error() || message->length() > TCChunkReader::kMaxMessageLength ||
          message->length() > uint32_t(message->capacity())) {
        std::abort();
      }
      continue;
    }
    if (reader.error() || source.position == source.bytes.size()) break;
    // A short read ends a call; one that took nothing would never end.
    if (source.position == before) std::abort();
  }
  if (reader.error() && reader.readMessage(&more)) std::abort();
  return 0;
}
