// The option table: one row per property with its type and its default.
#include "net/media/transport/TransportOptionReader.h"

#include <strings.h>

namespace net {
namespace {

// A boolean, or a number other than 0; missing or of another type: false.
bool flagOf(const TransportOptionValue& value) {
  // Text never counts as true, so the string "1" gives false.
  return (value.kind == TransportOptionValue::kBoolean || value.kind == TransportOptionValue::kNumber) &&
         value.nonZero;
}

}  // namespace

// An unknown text falls back to 0, no proxy, rather than failing the connect.
int32_t proxyTypeFromText(const std::string& text) {
  if (strcasecmp(text.c_str(), "HTTP") == 0) return 1;
  if (strcasecmp(text.c_str(), "CONNECT") == 0) return 2;
  if (strcasecmp(text.c_str(), "best") == 0) return 3;
  return 0;
}

TransportOptions readTransportOptions(TransportOptionSource& source) {
  TransportOptions options;
  using Value = TransportOptionValue;
  if (Value v = source.property("contentType"); v.kind == Value::kText) options.contentType = v.text;
  // The default stays unless the property is text, so a number 1 does not select the HTTP proxy.
  if (Value v = source.property("proxyType"); v.kind == Value::kText)
    options.proxyType = proxyTypeFromText(v.text);
  options.combinePackets = flagOf(source.property("combinePackets"));
  // Only the low 16 bits are kept: 65603 becomes 67 and -1 becomes 65535.
  if (Value v = source.property("ppadPort"); v.kind == Value::kNumber)
    options.discoveryPort = int32_t(uint16_t(v.integer));
  if (Value v = source.property("uri"); v.kind == Value::kText) options.uri = v.text;
  if (Value v = source.property("ppadZone"); v.kind == Value::kNumber) options.discoveryZone = v.integer;
  options.discoveryOnly = flagOf(source.property("ppadOnly"));
  // Comes after "ppadOnly" because the default wait depends on it: 250 when only discovery is
  // wanted, else 100. Any number given is taken as it is, 0 included.
  const Value wait = source.property("ppadWait");
  if (wait.kind == Value::kNumber) options.discoveryWait = wait.integer;
  else options.discoveryWait = options.discoveryOnly ? 250 : 100;
  return options;
}

}  // namespace net
