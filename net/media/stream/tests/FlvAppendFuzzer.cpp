// libFuzzer target of the appended-bytes reader with the FLV reader: the
// input is cut into pieces whose sizes and the append actions between them
// come from the input itself. Whatever the bytes, no message may hold more
// payload than was appended, the kept bytes never exceed what arrived, and
// the address sanitizer catches a read outside the pieces (each piece is a
// copy of its own size, gone once appended).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "net/media/stream/ByteStreamFormatFLV.h"
#include "net/media/stream/StreamByteBuffer.h"

namespace {

struct Sink : net::AppendedMessageTarget, net::SeekPointListener {
  uint64_t appended = 0;
  void addAppendedMessage(net::TCMessage* message) override {
    if (message->length() > appended) std::abort();
    delete message;
  }
  uint32_t appendedStreamId() override { return 1; }
  void reportSeekPoint(uint32_t, uint64_t position) override {
    if (position > appended) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sink sink;
  net::StreamByteBuffer input(sink);
  input.addFormat(std::make_unique<net::ByteStreamFormatFLV>(input, &sink));
  // A valid header first half of the time, so the tag reader is reached.
  static constexpr uint8_t kHeader[13] = {'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0};
  size_t at = 0;
  if (size > 0 && (data[0] & 1)) {
    sink.appended += sizeof kHeader;
    input.appendBytes(kHeader);
    at = 1;
  }
  while (at < size) {
    const uint8_t control = data[at++];
    const size_t n = std::min<size_t>(size - at, control & 0x3F);
    const std::vector<uint8_t> piece(data + at, data + at + n);
    at += n;
    sink.appended += n;
    input.appendBytes(piece);
    if (input.keptBytes() > sink.appended) std::abort();
    switch (control >> 6) {
      case 1:
        input.endSequence();
        break;
      case 2:
        input.resetSeek();
        break;
      case 3:
        if ((control & 0x20) != 0) input.resetBegin();
        break;
      default:
        break;
    }
  }
  return 0;
}
