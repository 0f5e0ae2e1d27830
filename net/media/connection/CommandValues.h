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
  // A boolean value; nullopt for any other kind.
  virtual std::optional<bool> boolean(int32_t /*index*/) const { return std::nullopt; }
  // Undefined, as is every index at or past count().
  virtual bool isUndefined(int32_t index) const { return index < 0 || index >= count(); }
  // Writes the value unchanged in AMF0. The base knows numbers, texts and
  // booleans and writes undefined for anything else.
  virtual void writeValue(TCBuffer& out, int32_t index) const;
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
// The answer to a call of the server: "_result", the id, null and the
// handler's AMF0 result (undefined when it wrote none), or "_error", the
// id and the "NetConnection.Call.Failed" object, after a null when
// nullBeforeError.
void writeAmfCallAnswer(TCBuffer& out, double id, bool handled, const TCBuffer& result, bool nullBeforeError);

}  // namespace net
