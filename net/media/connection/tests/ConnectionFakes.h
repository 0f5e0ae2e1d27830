// What the connection tests share: a small AMF0 reader for the values the
// connection hands its script object and for what it sends, a recording
// script object with script handlers, server commands written as bytes,
// and the messages the connection queued on its channel.
#pragma once

#include <bit>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media/messages/TCMessage.h"
#include "net/media/connection/NetConnection.h"

namespace net::connectiontest {

// Which fields count depends on kind: number serves kNumber and, as 0 or 1, kBoolean; text serves
// kString; names and values serve kObject. A default-made Value is undefined, which the reader
// relies on for that kind.
struct Value {
  enum Kind { kNumber, kBoolean, kString, kNull, kUndefined, kObject };
  Kind kind = kUndefined;
  double number = 0;
  std::string text;
  // An object's properties in order (two lists: a pair of an incomplete
  // type would not do).
  std::vector<std::string> names;
  // names[i] belongs to values[i], so code that adds a property must push to both lists.
  std::vector<Value> values;

  // Searches from the front, so the first of two equal names wins. A scalar has empty lists and
  // gives null. The pointer leads into values and ends with any change to that list.
  const Value* property(std::string_view name) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return &values[i];
    return nullptr;
  }
  // "code level" of a status object, or the text or number of a scalar.
  std::string describe() const {
    switch (kind) {
      case kNumber:
        // The cast drops the fraction, so 3.7 reads "3"; two numbers that differ only after the
        // point look the same in a recorded event.
        return std::to_string(int64_t(number));
      case kString:
        return text;
      case kNull:
        return "null";
      case kBoolean:
        return number ? "true" : "false";
      case kUndefined:
        return "undefined";
      case kObject:
        break;
    }
    const Value* code = property("code");
    const Value* level = property("level");
    // A property that is missing shows as "?", so an object with neither gives "? ?". The text
    // field is taken whatever the property's kind, so a numeric code shows as empty text.
    return (code ? code->text : "?") + " " + (level ? level->text : "?");
  }
};

// This and the helpers below fill Value by position (kind, number, text, names, values);
// reordering its fields means changing them all.
inline Value number(double n) { return Value{Value::kNumber, n, {}, {}, {}}; }
inline Value text(std::string t) { return Value{Value::kString, 0, std::move(t), {}, {}}; }
inline Value null() { return Value{Value::kNull, 0, {}, {}, {}}; }
inline Value boolean(bool b) { return Value{Value::kBoolean, double(b), {}, {}, {}}; }
// The list is taken by value so that the values can be moved out of it. Order and repeated names
// are kept.
inline Value object(std::vector<std::pair<std::string, Value>> properties) {
  Value out{Value::kObject, 0, {}, {}, {}};
  for (auto& [name, value] : properties) {
    out.names.push_back(name);
    out.values.push_back(std::move(value));
  }
  return out;
}

// Reads the AMF0 values of the subset the tests write; stops at the first
// value it cannot read.
class Reader {
 public:
  // The bytes are not copied and must outlive the reader; the values it hands out own their text
  // and may outlive both.
  Reader(const uint8_t* data, int32_t length) : m_start(data), m_data(data), m_end(data + length) {}
  // One value; false when it ends early or is of a kind not read here.
  bool readOne(Value& out) { return read(out); }
  // Meaningful after a successful read: a failed one leaves the position somewhere inside the
  // value it gave up on.
  int32_t consumed() const { return int32_t(m_data - m_start); }
  // The limit is tested before the read, so nothing past the last wanted value is consumed.
  // Reusing the moved-from value is sound because a successful read assigns it afresh.
  std::vector<Value> readAll(int32_t limit) {
    std::vector<Value> values;
    Value value;
    while (int32_t(values.size()) < limit && read(value)) values.push_back(std::move(value));
    return values;
  }

 private:
  // On false, out may already hold part of an object or array, so callers drop it.
  bool read(Value& out) {
    if (m_data >= m_end) return false;
    // The type marker is taken here, so the length checks in the cases concern the body alone.
    switch (*m_data++) {
      case 0:
        if (m_end - m_data < 8) return false;
        // The eight bytes are an IEEE 754 double, high byte first: 3F F0 and six zero bytes give
        // 1.
        out = number(std::bit_cast<double>(big(8)));
        return true;
      case 1:
        if (m_data >= m_end) return false;
        out = Value{Value::kBoolean, double(*m_data++ != 0), {}, {}, {}};
        return true;
      case 2: {
        std::string t;
        if (!name(t)) return false;
        out = text(std::move(t));
        return true;
      }
      case 8:  // an ECMA array reads as an object after its count
        if (m_end - m_data < 4) return false;
        // The count can be skipped because the pairs end with the same end marker as an object's.
        m_data += 4;
        [[fallthrough]];
      case 3: {
        out = object({});
        for (;;) {
          std::string key;
          if (!name(key)) return false;
          // An empty name followed by the byte 9 (00 00 09) ends the object. An empty name before
          // anything else fails the read, so a property cannot have an empty name here.
          if (key.empty()) {
            if (m_data >= m_end || *m_data++ != 9) return false;
            return true;
          }
          Value value;
          if (!read(value)) return false;
          out.names.push_back(std::move(key));
          out.values.push_back(std::move(value));
        }
      }
      case 10: {  // a strict array reads as an object named by index
        if (m_end - m_data < 4) return false;
        const uint64_t count = big(4);
        out = object({});
        // A count larger than the data holds ends in false, as an element takes at least its
        // marker byte.
        for (uint64_t i = 0; i < count; ++i) {
          Value value;
          if (!read(value)) return false;
          out.names.push_back(std::to_string(i));
          out.values.push_back(std::move(value));
        }
        return true;
      }
      case 5:
        out = null();
        return true;
      case 6:
        out = Value{};
        return true;
      default:
        return false;
    }
  }
  // Tests no bounds: callers first make sure that the bytes are there. The high byte comes first,
  // so 01 02 gives 1 << 8 | 2 = 258; eight bytes fill the result.
  uint64_t big(int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | *m_data++;
    return v;
  }
  // Reads a two-byte length and that many bytes, for property names and string values alike: 00 02
  // 6F 6B gives "ok". Length 0 succeeds with an empty string, which the object loop needs to see
  // its end.
  bool name(std::string& out) {
    if (m_end - m_data < 2) return false;
    const size_t length = size_t(big(2));
    if (size_t(m_end - m_data) < length) return false;
    out.assign(reinterpret_cast<const char*>(m_data), length);
    m_data += length;
    return true;
  }
  const uint8_t* m_start;
  const uint8_t* m_data;
  const uint8_t* m_end;
};

// Gives the connection typed access to decoded values without converting: a number asked for as
// text answers nothing, as does an index out of range. ScriptObject casts the CommandValues it
// receives back to this class, so it must be handed no other kind.
class Values : public CommandValues {
 public:
  explicit Values(std::vector<Value> values) : m_values(std::move(values)) {}
  int32_t count() const override { return int32_t(m_values.size()); }
  // The accessors rest on this check: null for a negative index or one past the end.
  const Value* at(int32_t i) const { return i >= 0 && i < count() ? &m_values[size_t(i)] : nullptr; }
  std::optional<std::string> text(int32_t i) const override {
    const Value* v = at(i);
    return v && v->kind == Value::kString ? std::optional<std::string>(v->text) : std::nullopt;
  }
  std::optional<double> number(int32_t i) const override {
    const Value* v = at(i);
    return v && v->kind == Value::kNumber ? std::optional<double>(v->number) : std::nullopt;
  }
  bool isObject(int32_t i) const override { return at(i) && at(i)->kind == Value::kObject; }
  std::optional<std::string> textProperty(int32_t i, std::string_view name) const override {
    // isObject also rules out a bad index, so at(i) is not null when it is dereferenced.
    const Value* p = isObject(i) ? at(i)->property(name) : nullptr;
    return p && p->kind == Value::kString ? std::optional<std::string>(p->text) : std::nullopt;
  }
  std::optional<double> numberProperty(int32_t i, std::string_view name) const override {
    const Value* p = isObject(i) ? at(i)->property(name) : nullptr;
    return p && p->kind == Value::kNumber ? std::optional<double>(p->number) : std::nullopt;
  }
  std::optional<bool> boolean(int32_t i) const override {
    const Value* v = at(i);
    return v && v->kind == Value::kBoolean ? std::optional<bool>(v->number != 0) : std::nullopt;
  }
  // An index past the end counts as undefined, in step with writeValue, which writes undefined for
  // it.
  bool isUndefined(int32_t i) const override { return !at(i) || at(i)->kind == Value::kUndefined; }
  void writeValue(TCBuffer& out, int32_t i) const override;

 private:
  std::vector<Value> m_values;
};

// The counterpart of Reader for the kinds of Value. Arrays became objects when read, so they go
// out as objects and the bytes may differ from those that came in.
inline void write(TCBuffer& out, const Value& value) {
  switch (value.kind) {
    case Value::kNumber:
      writeAmfNumber(out, value.number);
      return;
    case Value::kBoolean:
      writeAmfBoolean(out, value.number != 0);
      return;
    case Value::kString:
      writeAmfString(out, value.text);
      return;
    case Value::kNull:
      writeAmfNull(out);
      return;
    case Value::kUndefined:
      writeAmfUndefined(out);
      return;
    case Value::kObject:
      writeAmfObjectBegin(out);
      for (size_t i = 0; i < value.names.size(); ++i) {
        writeAmfPropertyName(out, value.names[i]);
        write(out, value.values[i]);
      }
      writeAmfObjectEnd(out);
      return;
  }
}

// Defined after write, which it calls and which itself needs Value complete.
inline void Values::writeValue(TCBuffer& out, int32_t i) const {
  if (const Value* v = at(i)) return write(out, *v);
  writeAmfUndefined(out);
}

// A responder record of the tests: the responder is a name.
struct NamedResponder : ResponderRecord {
  // In the initializer the inner name is the parameter, which is moved into the member of the same
  // name.
  NamedResponder(std::string name, int32_t id) : ResponderRecord(nullptr, id), name(std::move(name)) {}
  std::string name;
};

// Records what reaches the script: "onStatus code level[ description]"
// events, responder calls, command handlers run.
struct ScriptObject : ConnectionScriptObject {
  bool connected = false;
  bool hasConnected = true;
  bool bound = true;
  NetConnection* connection = nullptr;
  std::optional<std::string> uri;
  std::vector<std::string> events;
  // Runs inside the status delivery, after the event is recorded, so a test can act on the
  // connection from there.
  std::function<void()> onStatusHandler;
  // Script functions of the object: their return value.
  std::map<std::string, std::function<Value(const std::vector<Value>&)>> functions;
  // Responders with an "onResult" / "onStatus".
  std::map<std::string, bool> respondersWithHandlers;
  // The connected flag as it stood when the latest status arrived, before the handler ran; it
  // shows whether setConnected came before or after that status.
  bool connectedWhenStatusRan = false;

  void setConnected(bool value) override { connected = value; }
  bool isConnected() override { return connected; }
  bool hasConnectedProperty() override { return hasConnected; }
  void clearNativeBinding() override {
    bound = false;
    connection = nullptr;
  }
  // The flag and the line are stored before the handler runs, so statuses raised by the handler
  // follow this one in events. The answer is true even without a handler.
  bool status(std::string line) {
    connectedWhenStatusRan = connected;
    events.push_back("onStatus " + line);
    // A copy: the handler may replace itself.
    if (std::function<void()> handler = onStatusHandler) handler();
    return true;
  }
  bool deliverStatus(const StatusEvent& event) override {
    std::string line = std::string(event.code) + " " + std::string(event.level);
    if (!event.description.empty()) line += " " + std::string(event.description);
    // The field's name is added after a plus sign: code "NetGroup.Connect.Closed", level "status"
    // and field "group" without a description give "onStatus NetGroup.Connect.Closed status
    // +group".
    if (!event.field.empty()) line += " +" + std::string(event.field);
    return status(line);
  }
  bool deliverStatusInfo(const CommandValues& values, int32_t index) override {
    const Value* v = static_cast<const Values&>(values).at(index);
    return status(v ? v->describe() : "missing");
  }
  bool deliverResponse(ResponderRecord& record, bool isResult, const CommandValues& values,
                       int32_t index) override {
    const std::string& name = static_cast<NamedResponder&>(record).name;
    // A name not listed is entered as false by the lookup, so such a responder counts as having no
    // handlers and no event is recorded.
    if (!respondersWithHandlers[name]) return false;
    const Value* v = static_cast<const Values&>(values).at(index);
    events.push_back(name + (isResult ? ".onResult " : ".onStatus ") + (v ? v->describe() : "missing"));
    return true;
  }
  bool invokeCommandHandler(std::string_view name, const CommandValues& values, int32_t first,
                            TCBuffer* answer) override {
    auto found = functions.find(std::string(name));
    if (found == functions.end()) return false;
    std::vector<Value> arguments;
    for (int32_t i = first; i < values.count(); ++i)
      arguments.push_back(*static_cast<const Values&>(values).at(i));
    // Recorded before the call, so events caused by the function come after it; a handler run with
    // two arguments shows as "name(2)".
    events.push_back(std::string(name) + "(" + std::to_string(arguments.size()) + ")");
    Value result = found->second(arguments);
    // The result is encoded when the caller passed a buffer; otherwise it is dropped.
    if (answer) write(*answer, result);
    return true;
  }
  std::unique_ptr<CommandValues> decodeValues(const uint8_t* data, int32_t length,
                                              int32_t maxValues) override {
    return std::make_unique<Values>(Reader(data, length).readAll(maxValues));
  }
  RemotingClient::Delivery deliverRemoting(NetConnection&, std::string_view target, const uint8_t* data,
                                           int32_t length, bool isMessage, bool) override {
    Reader reader(data, length);
    Value value;
    if (!reader.readOne(value)) return {};
    RemotingClient::Delivery delivery;
    // Taken after the successful read, so it covers exactly the one value, marker included.
    delivery.consumed = reader.consumed();
    delivery.handled = true;
    const std::string t(target);
    // A second slash is required: "/5/onResult" answers call 5, since stoi stops at that slash,
    // while "/5" sets no call id.
    if (isMessage && t.size() > 1 && t[0] == '/' && t.find('/', 1) != std::string::npos)
      delivery.answeredCallId = std::stoi(t.substr(1));
    events.push_back("remoting " + t + "=" + value.describe());
    return delivery;
  }
  // Null clears the stored URI, which keeps "no URI" apart from an empty one.
  void setUri(const std::string* value) override {
    uri = value ? std::optional<std::string>(*value) : std::nullopt;
  }
  // "ppadInfo": the proxy it was set from.
  std::optional<ProxyInfo> ppadInfo;
  void setPpadInfo(const ProxyInfo& proxy) override { ppadInfo = proxy; }
  void deletePpadInfo() override { ppadInfo.reset(); }
  // A script connection's encoding; none: a classic movie's connection.
  std::optional<uint32_t> encoding;
  std::optional<uint32_t> scriptObjectEncoding() override { return encoding; }
  NetConnection* boundConnection() override { return connection; }
  void bindConnection(NetConnection* value) override {
    connection = value;
    bound = true;
  }
};

// A server command: the values as one type-20 message in the connection's
// channel, as the receive thread would deliver it.
inline void deliverCommand(NetConnection& connection, const std::vector<Value>& values,
                           uint8_t type = kMessageCommandAmf0) {
  TCBuffer out;
  // An AMF3-typed command carries a 0 byte before its values, which are still written as AMF0;
  // sentTypedCommands expects the same form.
  if (type == kMessageCommandAmf3) out.writeU8(0);
  for (const Value& value : values) write(out, value);
  connection.connectionChannel().deliver(
      connection.connectionChannel().makeMessage(type, out.data(), out.position(), 0));
}

// The values of each message the connection queued on its channel.
// A sent command: its message type and its values (an AMF3-typed one's
// after the leading byte, which must be 0).
struct SentCommand {
  uint8_t type = 0;
  std::vector<Value> values;
};

// Pulls until the channel has no more, so the messages are consumed: a second call returns just
// what was queued since.
inline std::vector<SentCommand> sentTypedCommands(NetConnection& connection) {
  std::vector<SentCommand> sent;
  for (;;) {
    uint32_t streamId = 0, timestamp = 0;
    std::unique_ptr<TCMessage> message(
        NetMessageChannel::pull(&connection.connectionChannel(), 2, &streamId, &timestamp));
    if (!message) break;
    const uint8_t* payload = message->payload();
    int32_t length = int32_t(message->length());
    if (message->type() == kMessageCommandAmf3) {
      if (length < 1 || payload[0] != 0) {
        // A malformed frame becomes a marker text instead of being skipped, so it shows up in a
        // test's comparison and the count of commands stays right.
        sent.push_back({message->type(), {text("<AMF3 frame without its 0 byte>")}});
        continue;
      }
      ++payload;
      --length;
    }
    // At most 64 values are kept for a message, and reading ends earlier at one the reader does
    // not know.
    sent.push_back({message->type(), Reader(payload, length).readAll(64)});
  }
  return sent;
}

// Drains the channel through sentTypedCommands, so a test that needs the message types has to call
// that one instead, not afterwards.
inline std::vector<std::vector<Value>> sentCommands(NetConnection& connection) {
  std::vector<std::vector<Value>> sent;
  for (SentCommand& command : sentTypedCommands(connection)) sent.push_back(std::move(command.values));
  return sent;
}

}  // namespace net::connectiontest
