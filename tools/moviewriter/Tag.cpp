// Tag headers; see Tag.h.
#include "tools/moviewriter/Tag.h"

#include "base/Check.h"

namespace moviewriter {

namespace {
constexpr uint32_t kLongMarker = 0x3F;
}

void writeTagHeader(BitWriter& out, uint16_t code, uint32_t length, bool forceLong) {
  PLUMO_CHECK(code < 1024);
  if (!forceLong && length < kLongMarker) {
    out.u16(uint16_t(code << 6 | length));
    return;
  }
  out.u16(uint16_t(code << 6 | kLongMarker));
  out.u32(length);
}

void writeTag(BitWriter& out, const Tag& tag) {
  const uint32_t length = tag.declaredLength.value_or(uint32_t(tag.body.size()));
  writeTagHeader(out, tag.code, length, tag.forceLong || tag.declaredLength.has_value());
  out.bytes(tag.body);
}

std::vector<uint8_t> encodeTag(const Tag& tag) {
  BitWriter out;
  writeTag(out, tag);
  return out.take();
}

}  // namespace moviewriter
