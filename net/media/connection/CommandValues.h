// The values of a command message as the connection reads them, and the
// few AMF0 values it writes itself (command names, ids, null, status
// objects, the connect object). Values of scripts are decoded and written
// by the script side (ConnectionScriptObject), which keeps them alive.
//
// Invariant: a CommandValues answers only for indexes below count(); every
// accessor of another kind or a missing property answers nullopt/false, so
// a short or lying message never reads past what was decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "media/messages/TCBuffer.h"

namespace net {

class CommandValues {
 public:
  virtual ~CommandValues() = default;
  virtual int32_t count() const = 0;
  virtual std::optional<std::string> text(int32_t index) const = 0;
  virtual std::optional<double> number(int32_t index) const = 0;
  virtual bool isObject(int32_t index) const = 0;
  // A text or number property of an object value.
  virtual std::optional<std::string> textProperty(int32_t index, std::string_view name) const = 0;
  virtual std::optional<double> numberProperty(int32_t index, std::string_view name) const = 0;
};

// AMF0 values written by the connection itself.
void writeAmfString(TCBuffer& out, std::string_view text);
void writeAmfNumber(TCBuffer& out, double value);
void writeAmfBoolean(TCBuffer& out, bool value);
void writeAmfNull(TCBuffer& out);
void writeAmfUndefined(TCBuffer& out);
// An anonymous object: begin, then name-value pairs (a name, then any
// value), then end.
void writeAmfObjectBegin(TCBuffer& out);
void writeAmfPropertyName(TCBuffer& out, std::string_view name);
void writeAmfObjectEnd(TCBuffer& out);

}  // namespace net
