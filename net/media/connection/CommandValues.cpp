// The AMF0 values the connection writes without the script side.
#include "net/media/connection/CommandValues.h"

#include <bit>

#include "media/messages/AmfMarkers.h"

namespace net {
namespace {

void writeText(TCBuffer& out, std::string_view text, bool longForm) {
  if (longForm) {
    out.writeU32(uint32_t(text.size()));
  } else {
    out.writeU16(uint16_t(text.size()));
  }
  out.writeBytes(text.data(), int32_t(text.size()));
}

}  // namespace

void writeAmfString(TCBuffer& out, std::string_view text) {
  const bool longForm = text.size() > 0xFFFF;
  out.writeU8(longForm ? kAmfLongString : kAmfString);
  writeText(out, text, longForm);
}

void writeAmfNumber(TCBuffer& out, double value) {
  out.writeU8(kAmfNumber);
  out.writeU64(std::bit_cast<uint64_t>(value));
}

void writeAmfBoolean(TCBuffer& out, bool value) {
  out.writeU8(kAmfBoolean);
  out.writeU8(value ? 1 : 0);
}

void writeAmfNull(TCBuffer& out) { out.writeU8(kAmfNull); }
void writeAmfUndefined(TCBuffer& out) { out.writeU8(kAmfUndefined); }
void writeAmfObjectBegin(TCBuffer& out) { out.writeU8(kAmfObject); }

void writeAmfPropertyName(TCBuffer& out, std::string_view name) {
  writeText(out, name.substr(0, 0xFFFF), false);
}

void writeAmfObjectEnd(TCBuffer& out) {
  out.writeU16(0);
  out.writeU8(kAmfObjectEnd);
}

void writeAmfCallAnswer(TCBuffer& out, double id, bool handled, const TCBuffer& result,
                        bool nullBeforeError) {
  writeAmfString(out, handled ? "_result" : "_error");
  writeAmfNumber(out, id);
  if (handled || nullBeforeError) writeAmfNull(out);
  if (handled && result.position() > 0) {
    out.writeBytes(result.data(), result.position());
  } else if (handled) {
    writeAmfUndefined(out);
  } else {
    writeAmfObjectBegin(out);
    writeAmfPropertyName(out, "code");
    writeAmfString(out, "NetConnection.Call.Failed");
    writeAmfPropertyName(out, "level");
    writeAmfString(out, "error");
    writeAmfObjectEnd(out);
  }
}

void CommandValues::writeValue(TCBuffer& out, int32_t index) const {
  if (const std::optional<double> value = number(index)) return writeAmfNumber(out, *value);
  if (const std::optional<std::string> value = text(index)) return writeAmfString(out, *value);
  if (const std::optional<bool> value = boolean(index)) return writeAmfBoolean(out, *value);
  writeAmfUndefined(out);
}

}  // namespace net
