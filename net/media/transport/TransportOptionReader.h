// The transport options a script sets on the connection's classic object
// before connecting ("contentType", "proxyType", "combinePackets",
// "ppadPort", "uri", "ppadZone", "ppadOnly", "ppadWait"), read through an
// interface the object's side implements, since the transport knows no
// script values.
//
// Invariant: a property of another type than the option takes counts as
// missing, and a missing option keeps its default.
#pragma once

#include <cstdint>
#include <string>

#include "net/media/transport/TransportSeams.h"

namespace net {

// A property as the options read it. The implementer converts a number
// with the virtual machine's ToInt32 and says whether it is other than 0.
struct TransportOptionValue {
  enum Kind { kMissing, kText, kNumber, kBoolean };
  Kind kind = kMissing;
  std::string text;      // kText
  int32_t integer = 0;   // kNumber
  bool nonZero = false;  // kNumber: not 0; kBoolean: the value
};

class TransportOptionSource {
 public:
  virtual ~TransportOptionSource() = default;
  virtual TransportOptionValue property(const char* name) = 0;
};

// "HTTP" 1, "CONNECT" 2, "best" 3 (letter case aside), any other text 0.
int32_t proxyTypeFromText(const std::string& text);
// The options, with contentType set only when the object gives one.
TransportOptions readTransportOptions(TransportOptionSource& source);

}  // namespace net
