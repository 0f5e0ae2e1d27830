// The classic NetConnection natives (id 2100): the constructor marks the
// object, connect and close go to the player's connection list, call sends
// a command, and the getters read the transport. The object's native data
// is a ClassicConnectionObject, the connection's view of the object: it
// builds and delivers the status events, runs the server's calls and
// decodes and writes values with the classic AMF0 codec.
//
// Invariant: the object owns its ClassicConnectionObject, and every
// NetConnection that points at it is registered with it; when the object
// dies each of them is told (onScriptObjectDestroyed) before the view is
// deleted, so no connection ever holds a dead view.
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ConnectionNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/sharedobjects/TCScriptVariableParser.h"
#include "classic/values/ScriptObject.h"
#include "gc/roots/GCRoot.h"
#include "player/util/TextHelpers.h"

namespace classic {
namespace {

enum ConnectionIndex : int32_t {
  kConnectionConnect = 0,
  kConnectionClose = 1,
  kConnectionCall = 2,
  kConnectionAddHeader = 3,
  kConnectedProxyType = 4,
  kUsingTls = 5,
  kProtocol = 6,
  kConnectionConstruct = 200,
  kScriptConnect = 300,
};

constexpr int32_t kMaxDecodedValues = 64;
// The most arguments a remoting reply's call gives its method: a decoded
// array's "length" is any 32-bit value, and each element takes a slot.
constexpr int32_t kMaxCallElements = 1 << 16;

std::string connectionText(ClassicCalls& calls, const ScriptAtom& value) {
  player::PlumoString text;
  calls.atomToPlumoString(value, text);
  return text.textOrEmpty();
}

ScriptObject* objectOf(const ScriptAtom& atom) {
  return atom.kind() == kAtomObject ? objectOfAtom(atom) : nullptr;
}

// Decoded values, each an owned atom, in storage the collector scans: a
// value that only this list holds stays while the message is handled.
class ClassicValues final : public net::CommandValues {
 public:
  explicit ClassicValues(ClassicCalls& calls)
      : m_calls(calls), m_root(calls.services().gc(), m_values, sizeof m_values) {}
  ~ClassicValues() override {
    for (int32_t i = 0; i < m_count; ++i) ScriptAtom::setUndefined(m_values[i]);
  }
  bool full() const { return m_count == kMaxDecodedValues; }
  // Takes the value (owned).
  void append(const ScriptAtom& value) { m_values[m_count++] = value; }
  const ScriptAtom* at(int32_t i) const { return i >= 0 && i < count() ? &m_values[i] : nullptr; }

  int32_t count() const override { return m_count; }
  std::optional<std::string> text(int32_t i) const override {
    const ScriptAtom* v = at(i);
    if (!v || !isStringKind(*v)) return std::nullopt;
    return connectionText(m_calls, *v);
  }
  std::optional<double> number(int32_t i) const override {
    const ScriptAtom* v = at(i);
    if (!v || (v->kind() != kAtomInteger && v->kind() != kAtomNumber)) return std::nullopt;
    return v->numberValue();
  }
  bool isObject(int32_t i) const override { return at(i) && objectOf(*at(i)); }
  std::optional<bool> boolean(int32_t i) const override {
    const ScriptAtom* v = at(i);
    if (!v || v->kind() != kAtomFalse) return std::nullopt;
    return v->booleanValue();
  }
  std::optional<std::string> textProperty(int32_t i, std::string_view name) const override {
    HeldAtom value;
    if (!property(i, name, value.atom) || !isStringKind(value.atom)) return std::nullopt;
    return connectionText(m_calls, value.atom);
  }
  std::optional<double> numberProperty(int32_t i, std::string_view name) const override {
    HeldAtom value;
    if (!property(i, name, value.atom)) return std::nullopt;
    if (value.atom.kind() != kAtomInteger && value.atom.kind() != kAtomNumber) return std::nullopt;
    return value.atom.numberValue();
  }

 private:
  bool property(int32_t i, std::string_view name, ScriptAtom& out) const {
    ScriptObject* object = isObject(i) ? objectOf(*at(i)) : nullptr;
    return object && m_calls.getVariableNamed(object, std::string(name).c_str(), out, 0, nullptr);
  }
  ClassicCalls& m_calls;
  ScriptAtom m_values[kMaxDecodedValues] = {};
  int32_t m_count = 0;
  gc::GCRoot m_root;
};

// A call's responder object, held (and reachable for the collector) while
// the call waits.
struct ClassicResponder final : net::ResponderRecord {
  ClassicResponder(gc::GC* gc, const ScriptAtom& object, int32_t id)
      : net::ResponderRecord(nullptr, id), root(gc, &responder, sizeof responder) {
    ScriptAtom::assign(responder, object);
  }
  ~ClassicResponder() override { ScriptAtom::setUndefined(responder); }
  ScriptAtom responder;
  gc::GCRoot root;
};

// Runs the function on the object with the decoded values from first on;
// with answer, its result is written there in AMF0. False, and nothing
// runs, when the object is no function.
bool runClassicHandler(ClassicNatives& natives, AmfValueHost& amf, ScriptObject* object,
                       ScriptObject* function, const net::CommandValues& values, int32_t first,
                       TCBuffer* answer) {
  if (!function->hasNativeFunction()) return false;
  const auto& all = static_cast<const ClassicValues&>(values);
  std::vector<ScriptAtom> arguments;
  for (int32_t i = first; i < all.count(); ++i) arguments.push_back(*all.at(i));
  HeldAtom self, result;
  ScriptAtom::setObject(self.atom, object, natives.services());
  natives.calls().callFunction(function, object, arguments, result.atom, false);
  if (answer) {
    TCScriptVariableParser writer(amf, false);
    writer.writeValue(result.atom, true);
    answer->writeBytes(writer.buffer().data(), writer.buffer().position());
  }
  return true;
}

class ClassicConnectionObject final : public net::ConnectionScriptObject {
 public:
  ClassicConnectionObject(ClassicNatives& natives, ClassicMediaConnections& media, ScriptObject* object)
      : m_natives(natives), m_media(media), m_object(object) {}
  ~ClassicConnectionObject() override = default;

  // The object died: every connection that points here lets it go.
  static void release(ScriptObject*, void* data) {
    auto* self = static_cast<ClassicConnectionObject*>(data);
    if (!self) return;
    while (!self->m_holders.empty()) self->m_holders.back()->onScriptObjectDestroyed();
    delete self;
  }

  // Holds the object on the stack for a call that may allocate: a
  // collection meanwhile must not take an object that only its connection
  // still points at, and this view with it.
  struct Pin {
    explicit Pin(ClassicConnectionObject& view) {
      ScriptAtom::setObject(held.atom, view.m_object, view.m_natives.services());
    }
    HeldAtom held;
  };

  net::NetConnection* connection() const { return m_connection; }
  ConnectionScriptSide* scriptSide() const { return m_scriptSide; }
  // Once a script side took the object, what it would hear is dropped
  // after it leaves: the bare peer has no handlers of its own to ask.
  void setScriptSide(ConnectionScriptSide* side) {
    m_scriptSide = side;
    m_forScript = m_forScript || side;
  }
  void setConnectArguments(std::span<const ScriptAtom> arguments) { m_connectArguments = arguments; }

  // --- net::ConnectionScriptObject ---
  void setConnected(bool connected) override {
    Pin pin(*this);
    HeldAtom value;
    ScriptAtom::setBoolean(value.atom, connected ? 1 : 0);
    m_object->setVariableNamed("isConnected", value.atom, kOverrideReadOnly);
  }
  bool isConnected() override {
    HeldAtom value;
    return variable("isConnected", value.atom) && value.atom.kind() == kAtomFalse &&
           value.atom.booleanValue();
  }
  bool hasConnectedProperty() override {
    HeldAtom value;
    return variable("isConnected", value.atom);
  }
  void clearNativeBinding() override { m_connection = nullptr; }
  bool deliverStatus(const net::StatusEvent& event) override {
    Pin pin(*this);
    HeldAtom info;
    ScriptObject* object = newObject(info.atom);
    if (!object) return false;
    setText(object, "code", event.code);
    setText(object, "level", event.level);
    if (!event.fieldText.empty()) setText(object, event.field, event.fieldText);
    if (!event.description.empty()) setText(object, "description", event.description);
    if (m_forScript) return m_scriptSide && m_scriptSide->deliverStatus(info.atom);
    return deliverInfo(info.atom, event.level == "error");
  }
  bool deliverStatusInfo(const net::CommandValues& values, int32_t index) override {
    Pin pin(*this);
    const ScriptAtom* info = static_cast<const ClassicValues&>(values).at(index);
    if (!info) return false;
    if (m_forScript) return m_scriptSide && m_scriptSide->deliverStatus(*info);
    const std::optional<std::string> level = values.textProperty(index, "level");
    return deliverInfo(*info, level && player::equalsIgnoreCase(level->c_str(), "error"));
  }
  bool deliverResponse(net::ResponderRecord& record, bool isResult, const net::CommandValues& values,
                       int32_t index) override {
    Pin pin(*this);
    const ScriptAtom* value = static_cast<const ClassicValues&>(values).at(index);
    HeldAtom argument;
    if (value) ScriptAtom::assign(argument.atom, *value);
    if (m_forScript)
      return m_scriptSide && m_scriptSide->deliverResponse(static_cast<ClassicResponder&>(record).responder,
                                                           isResult, argument.atom);
    ScriptObject* responder = objectOf(static_cast<ClassicResponder&>(record).responder);
    if (!responder) return false;
    HeldAtom result;
    return callHandler(responder, isResult ? "onResult" : "onStatus", argument.atom, result.atom);
  }
  bool invokeCommandHandler(std::string_view name, const net::CommandValues& values, int32_t first,
                            TCBuffer* answer) override {
    Pin pin(*this);
    if (m_forScript) return m_scriptSide && invokeScriptSide(name, values, first, answer);
    if (name.find('/') != std::string_view::npos) return invokeByPath(name, values, first, answer);
    return invokeClassicHandler(m_natives, m_media.amfHost(), m_object, name, values, first, answer);
  }
  std::unique_ptr<net::CommandValues> decodeValues(const uint8_t* data, int32_t length,
                                                   int32_t maxValues) override {
    Pin pin(*this);
    return decodeClassicValues(m_natives, m_media.amfHost(), data, length, maxValues);
  }
  // The object's own "maxPeerConnections" (the script side's setter
  // writes it here too), read as the script side's getter reads it: an
  // integer, else the default.
  uint32_t maxPeerConnections() override {
    HeldAtom value;
    if (!variable("maxPeerConnections", value.atom) || !value.atom.isInteger())
      return kDefaultMaxPeerConnections;
    return static_cast<uint32_t>(value.atom.integerValue());
  }
  // Only a script world makes streams for peers; a classic movie's
  // connection serves none.
  net::TransportStream* makeIncomingPeerStream() override {
    if (!m_forScript || !m_scriptSide) return nullptr;
    Pin pin(*this);
    return m_scriptSide->makeIncomingPeerStream();
  }
  bool scriptsAborted() override { return m_natives.calls().scriptsAborted(); }
  // A remoting reply's value: "PATH/method" goes to the responder whose
  // call id ends the path, a bare method to the object itself; an error
  // that no handler took goes on to "onStatus" (the object's, then
  // "System"'s).
  net::RemotingClient::Delivery deliverRemoting(net::NetConnection& connection, std::string_view target,
                                                const uint8_t* data, int32_t length, bool isMessage,
                                                bool) override {
    Pin pin(*this);
    net::RemotingClient::Delivery delivery;
    TCScriptVariableParser reader(data, size_t(std::max(length, 0)), m_media.amfHost(), false);
    HeldAtom value;
    if (reader.readValue(value.atom, true) == TCScriptVariableParser::kRefused || reader.buffer().failed())
      return delivery;
    delivery.consumed = reader.buffer().position();
    if (m_forScript) return deliverRemotingToScript(connection, target, value.atom, delivery);
    const size_t slash = target.rfind('/');
    const std::string method(slash == std::string_view::npos ? target : target.substr(slash + 1));
    const std::string_view path =
        slash == std::string_view::npos ? std::string_view() : target.substr(0, slash);
    ScriptObject* handler = path.empty() ? m_object : resolvePath(path);
    if (!handler) {
      // No object there: the path's last part is the id of the answered
      // call ("/12" answers call 12; a path without '/' answers none).
      const size_t idStart = path.rfind('/');
      if (idStart == std::string_view::npos) return delivery;
      const int32_t id = player::parseDecimalInt(std::string(path.substr(idStart + 1)).c_str());
      for (net::ResponderRecord* record = *connection.responders(); record && id > 0; record = record->next) {
        if (record->callId != id) continue;
        handler = objectOf(static_cast<ClassicResponder*>(record)->responder);
        delivery.answeredCallId = id;
        break;
      }
      if (!handler) return delivery;
    }
    HeldAtom result;
    const bool plainCall = isMessage && method != "onResult" && method != "onStatus" && method != "onError";
    if (plainCall ? callWithElements(handler, method.c_str(), value.atom, result.atom)
                  : callHandler(handler, method.c_str(), value.atom, result.atom)) {
      delivery.handled = true;
      return delivery;
    }
    bool error = method == "onError";
    if (method == "onStatus") {
      ScriptObject* info = objectOf(value.atom);
      HeldAtom level;
      error = info && m_natives.calls().getVariableNamed(info, "level", level.atom, 0, nullptr) &&
              connectionText(m_natives.calls(), level.atom) == "error";
    }
    if (error) delivery.handled = deliverInfo(value.atom, true);
    return delivery;
  }
  bool reportCallProhibited(net::ResponderRecord& record, std::string_view requester,
                            std::string_view target) override {
    if (!m_forScript || !m_scriptSide) return false;
    Pin pin(*this);
    return m_scriptSide->reportCallProhibited(static_cast<ClassicResponder&>(record).responder,
                                              std::string(requester).c_str(), std::string(target).c_str());
  }
  void setUri(const std::string* uri) override {
    Pin pin(*this);
    HeldAtom value;
    if (uri) setTextAtom(value.atom, *uri);
    m_object->setVariableNamed("uri", value.atom, 0);
  }
  // By its interned name: the variables are found by name, not by text.
  void deletePpadInfo() override {
    Pin pin(*this);
    m_object->deleteVariable(m_natives.calls().nameAtom("ppadInfo"));
  }
  void setPpadInfo(const net::ProxyInfo& proxy) override {
    Pin pin(*this);
    HeldAtom info, port;
    ScriptObject* object = newObject(info.atom);
    if (!object) return;
    setText(object, "ip", proxy.host);
    ScriptAtom::setNumber(port.atom, proxy.port, m_natives.services());
    object->setVariableNamed("port", port.atom, 0);
    for (const net::ProxyUserData& pair : proxy.userData) setText(object, pair.key, pair.value);
    m_object->setVariableNamed("ppadInfo", info.atom, 0);
  }
  player::SecurityContext* securityContext() override { return m_object->securityContext(); }
  net::NetConnection* boundConnection() override { return m_connection; }
  void bindConnection(net::NetConnection* connection) override { m_connection = connection; }
  // A script side's encoding, the last one heard once the side has left
  // (the setter refuses a change while connected).
  std::optional<uint32_t> scriptObjectEncoding() override {
    if (!m_forScript) return std::nullopt;
    if (m_scriptSide) m_scriptEncoding = m_scriptSide->objectEncoding();
    return m_scriptEncoding;
  }
  void writeConnectArguments(TCBuffer& out) override {
    for (const ScriptAtom& argument : m_connectArguments) writeValue(out, argument);
  }
  void holderAdded(net::NetConnection* connection) override { m_holders.push_back(connection); }
  void holderRemoved(net::NetConnection* connection) override {
    std::erase(m_holders, connection);
    if (m_connection == connection) m_connection = nullptr;
  }

 private:
  // A reply's value on the script side, by its response path: the
  // client's method, or "onResult"/"onStatus" (exactly) of the script
  // responder of the call whose id the path names; anything else goes
  // nowhere. Delivered or not, the value is taken.
  net::RemotingClient::Delivery deliverRemotingToScript(net::NetConnection& connection,
                                                        std::string_view target, const ScriptAtom& value,
                                                        net::RemotingClient::Delivery delivery) {
    delivery.handled = true;
    if (!m_scriptSide) return delivery;
    const ScriptResponsePath path = scriptResponsePath(target);
    if (path.kind == ScriptResponsePath::kClient) {
      m_scriptSide->callMethod(path.method.c_str(), &value, 1, nullptr);
      return delivery;
    }
    if (path.kind != ScriptResponsePath::kResponder) return delivery;
    for (net::ResponderRecord* record = *connection.responders(); record; record = record->next) {
      if (record->callId != path.callId) continue;
      delivery.answeredCallId = path.callId;
      const bool isResult = path.method == "onResult";
      if (isResult || path.method == "onStatus")
        m_scriptSide->deliverResponse(static_cast<ClassicResponder*>(record)->responder, isResult, value);
      break;
    }
    return delivery;
  }
  // A server's call by target path, from the root timeline when the path
  // starts with '/', else from this object: the whole path names the
  // function, the part before its last '/' (never empty) the object that
  // it runs on.
  bool invokeByPath(std::string_view path, const net::CommandValues& values, int32_t first,
                    TCBuffer* answer) {
    TargetPaths* paths = m_natives.host().targetPaths();
    const size_t last = path.rfind('/');
    if (!paths) return false;
    ScriptObject* start = path.front() == '/' ? paths->resolvePathFromRoot("_root") : m_object;
    if (!start) return false;
    HeldAtom heldStart, heldFunction;
    ScriptAtom::setObject(heldStart.atom, start, m_natives.services());
    ScriptObject* function = paths->resolveTargetPath(start, std::string(path).c_str(), 0, nullptr);
    if (!function) return false;
    ScriptAtom::setObject(heldFunction.atom, function, m_natives.services());
    ScriptObject* receiver =
        paths->resolveTargetPath(start, std::string(path.substr(0, last)).c_str(), 0, nullptr);
    return receiver &&
           runClassicHandler(m_natives, m_media.amfHost(), receiver, function, values, first, answer);
  }
  // A server's call on the script side: paths are not followed.
  bool invokeScriptSide(std::string_view name, const net::CommandValues& values, int32_t first,
                        TCBuffer* answer) {
    if (name.find('/') != std::string_view::npos) return false;
    const auto& all = static_cast<const ClassicValues&>(values);
    std::vector<ScriptAtom> arguments;
    for (int32_t i = first; i < all.count(); ++i) arguments.push_back(*all.at(i));
    HeldAtom result;
    if (!m_scriptSide->callMethod(std::string(name).c_str(), arguments.data(), int32_t(arguments.size()),
                                  &result.atom))
      return false;
    if (answer) writeValue(*answer, result.atom);
    return true;
  }
  bool variable(const char* name, ScriptAtom& out) {
    return m_natives.calls().getVariableNamed(m_object, name, out, 0, nullptr);
  }
  void setTextAtom(ScriptAtom& atom, std::string_view text) {
    ClassicPlayerServices& services = m_natives.services();
    ScriptAtom::setUndefined(atom);
    ScriptAtom::initStringFromText(atom, services, std::string(text).c_str(), services.codeVersion());
  }
  void setText(ScriptObject* object, std::string_view name, std::string_view text) {
    HeldAtom value;
    setTextAtom(value.atom, text);
    object->setVariableNamed(std::string(name).c_str(), value.atom, 0);
  }
  ScriptObject* newObject(ScriptAtom& holder) {
    ScriptObject* object = newScriptObject(m_natives.services(), 0);
    if (!object) return nullptr;
    ScriptAtom::setObject(holder, object, m_natives.services());
    m_natives.setInstanceOfGlobalClass(object, "Object", false);
    return object;
  }
  // Calls the handler of that name on the target with one argument; false
  // when it has none.
  bool callHandler(ScriptObject* target, const char* name, const ScriptAtom& argument, ScriptAtom& result) {
    return callObjectHandler(m_natives, target, name, argument, result);
  }
  // The object a reply's path names, as a target path from the object;
  // null when there is none.
  ScriptObject* resolvePath(std::string_view path) {
    TargetPaths* paths = m_natives.host().targetPaths();
    return paths ? paths->resolveTargetPath(m_object, std::string(path).c_str(), 0, nullptr) : nullptr;
  }
  // A remote call of a method: the elements of an object value are its
  // arguments, first element first; any other value gives none.
  bool callWithElements(ScriptObject* target, const char* name, const ScriptAtom& value, ScriptAtom& result) {
    ScriptObject* elements = objectOf(value);
    const int32_t count = elements ? std::clamp(elements->getLength(), 0, kMaxCallElements) : 0;
    HeldAtomArray arguments(m_natives.services().gc(), size_t(std::max(count, 1)));
    for (int32_t i = 0; i < count; ++i) elements->getElement(i, arguments[size_t(i)]);
    return callObjectHandler(m_natives, target, name, arguments.atoms().first(size_t(count)), result);
  }
  // "onStatus" of the object; an error no handler took goes to "System".
  bool deliverInfo(const ScriptAtom& info, bool error) {
    HeldAtom result;
    if (callHandler(m_object, "onStatus", info, result.atom)) return true;
    if (!error) return false;
    ClassicGlobalObjects* globals = m_natives.globals();
    ScriptObject* global = globals ? globals->getGlobalObject(false) : nullptr;
    HeldAtom system;
    if (!global || !m_natives.calls().getVariableNamed(global, "System", system.atom, 0, nullptr))
      return false;
    ScriptObject* systemObject = objectOf(system.atom);
    return systemObject && callHandler(systemObject, "onStatus", info, result.atom);
  }
  void writeValue(TCBuffer& out, const ScriptAtom& value) {
    TCScriptVariableParser writer(m_media.amfHost(), false);
    ScriptAtom copy;
    ScriptAtom::assign(copy, value);
    writer.writeValue(copy, true);
    ScriptAtom::setUndefined(copy);
    out.writeBytes(writer.buffer().data(), writer.buffer().position());
  }

  ClassicNatives& m_natives;
  ClassicMediaConnections& m_media;
  ScriptObject* m_object;  // owns this view
  net::NetConnection* m_connection = nullptr;
  ConnectionScriptSide* m_scriptSide = nullptr;  // not owned; it leaves before it goes
  bool m_forScript = false;
  uint32_t m_scriptEncoding = 0;
  std::vector<net::NetConnection*> m_holders;
  std::span<const ScriptAtom> m_connectArguments;
};

// The connection object along the receiver's prototype chain: the first
// object with a kind, which must be the connection kind.
ScriptObject* connectionObject(const ScriptAtom& receiver) {
  for (ScriptObject* object = objectOf(receiver); object; object = object->prototypeLink()) {
    if (object->kind() == 0) continue;
    return object->kind() == kNetConnectionObjectKind ? object : nullptr;
  }
  return nullptr;
}

// The object's view, made on its first connect.
ClassicConnectionObject* viewOf(ClassicNatives& natives, ClassicMediaConnections& media,
                                ScriptObject* object) {
  if (auto* view = static_cast<ClassicConnectionObject*>(object->nativeData())) return view;
  auto* view = new ClassicConnectionObject(natives, media, object);
  object->replaceNativeData(kNetConnectionObjectKind, view, &ClassicConnectionObject::release);
  return view;
}

void setTextResult(ClassicNativeCall* call, const char* text) {
  ClassicPlayerServices& services = call->player->services();
  ScriptAtom::setUndefined(call->result);
  ScriptAtom::initStringFromText(call->result, services, text, services.codeVersion());
}

const char* pathKindText(int32_t kind) {
  switch (kind) {
    case 1:
      return "HTTP";
    case 2:
      return "HTTPS";
    case 3:
      return "CONNECT";
    default:
      return "none";
  }
}

// The arguments are the command, then the extra connect arguments.
void connectObject(ClassicNativeCall* call, ClassicMediaConnections& media, ScriptObject* object,
                   std::span<const ScriptAtom> arguments) {
  if (arguments.empty()) return;
  ClassicNatives& natives = *call->player;
  ClassicConnectionObject* view = viewOf(natives, media, object);
  const ScriptAtom& url = arguments[0];
  net::ConnectRequest request;
  request.hasUrl = true;
  request.nullUrl = url.kind() == kAtomNull || url.kind() == kAtomUndefined;
  request.url = connectionText(natives.calls(), url);
  view->setConnectArguments(arguments.subspan(1));
  const bool started =
      media.connections().connect(*view, request, media.connectContext(object, call->timeline));
  view->setConnectArguments({});
  ScriptAtom::setBoolean(call->result, started ? 1 : 0);
}

void closeConnection(ClassicConnectionObject& view, ClassicMediaConnections& media) {
  if (net::NetConnection* connection = view.connection())
    connection->closeFromScript(media.connections().poster());
}

void callServer(ClassicNativeCall* call, ClassicMediaConnections& media, ClassicConnectionObject& view) {
  net::NetConnection* connection = view.connection();
  if (!connection || call->argc < 1) return;
  ClassicNatives& natives = *call->player;
  const std::string method = connectionText(natives.calls(), call->arg(0));
  std::function<net::ResponderRecord*(int32_t)> makeResponder;
  if (objectOf(call->arg(1))) {
    const ScriptAtom& responder = call->arg(1);
    gc::GC* gc = natives.services().gc();
    makeResponder = [gc, &responder](int32_t id) { return new ClassicResponder(gc, responder, id); };
  }
  auto write = [&](TCBuffer& out, ScriptAtom& value) {
    TCScriptVariableParser writer(media.amfHost(), false);
    writer.writeValue(value, true);
    out.writeBytes(writer.buffer().data(), writer.buffer().position());
  };
  auto writeArguments = [&](TCBuffer& out) {
    for (int32_t i = 2; i < call->argc; ++i) {
      HeldAtom copy;
      ScriptAtom::assign(copy.atom, call->argv[i]);
      write(out, copy.atom);
    }
  };
  // A remoting call's arguments travel as one Array.
  auto writeArgumentArray = [&](TCBuffer& out) {
    ScriptObject* array = natives.newArray();
    if (!array) return;
    HeldAtom held;
    ScriptAtom::setObject(held.atom, array, natives.services());
    for (int32_t i = 2; i < call->argc; ++i) array->pushValue(call->argv[i], 0);
    write(out, held.atom);
  };
  connection->call(method, makeResponder, writeArguments, writeArgumentArray);
}

// A header of the remoting packet: added or replaced, removed for an
// undefined value; nothing without an open head packet.
void addHeader(ClassicNativeCall* call, ClassicMediaConnections& media, ClassicConnectionObject& view) {
  net::NetConnection* connection = view.connection();
  net::FAPPacket* packet = connection ? connection->headPacket() : nullptr;
  if (!packet || packet->isClosed() || call->argc < 1 || !isStringKind(call->arg(0))) return;
  ClassicNatives& natives = *call->player;
  const std::string name = connectionText(natives.calls(), call->arg(0));
  HeldAtom value;
  if (call->argc > 2) {
    ScriptAtom::assign(value.atom, call->arg(2));
  } else {
    ScriptAtom::setNull(value.atom);
  }
  if (value.atom.kind() == kAtomUndefined) {
    packet->addHeader(name, false, nullptr, 0);
    return;
  }
  TCScriptVariableParser writer(media.amfHost(), false);
  writer.writeValue(value.atom, true);
  const bool mustUnderstand = call->arg(1).kind() == kAtomTrue;
  packet->addHeader(name, mustUnderstand, writer.buffer().data(), writer.buffer().position());
}

void getter(ClassicNativeCall* call, net::NetConnection* connection) {
  const bool connected = connection && connection->isConnected() && connection->transport();
  switch (call->methodIndex) {
    case kConnectedProxyType:
      ScriptAtom::setNull(call->result);
      if (connected) setTextResult(call, pathKindText(connection->transport()->pathKind()));
      return;
    case kUsingTls:
      ScriptAtom::setNull(call->result);
      if (connected) ScriptAtom::setBoolean(call->result, connection->transport()->secure() ? 1 : 0);
      return;
    case kProtocol:
      if (connected) setTextResult(call, connection->transport()->protocolName());
      return;
    default:
      return;
  }
}

}  // namespace

std::unique_ptr<net::CommandValues> decodeClassicValues(ClassicNatives& natives, AmfValueHost& amf,
                                                        const uint8_t* data, int32_t length,
                                                        int32_t maxValues) {
  auto values = std::make_unique<ClassicValues>(natives.calls());
  TCScriptVariableParser reader(data, size_t(std::max(length, 0)), amf, false);
  while (!values->full() && values->count() < maxValues && reader.buffer().remaining() > 0) {
    ScriptAtom value;
    const int32_t marker = reader.readValue(value, false);
    if (marker == TCScriptVariableParser::kRefused || reader.buffer().failed()) {
      ScriptAtom::setUndefined(value);
      break;
    }
    values->append(value);
  }
  return values;
}

std::unique_ptr<net::CommandValues> classicValuesHolding(ClassicCalls& calls, const ScriptAtom& value) {
  auto values = std::make_unique<ClassicValues>(calls);
  ScriptAtom copy;
  ScriptAtom::assign(copy, value);
  values->append(copy);
  return values;
}

const ScriptAtom* classicValueAt(const net::CommandValues& values, int32_t index) {
  return static_cast<const ClassicValues&>(values).at(index);
}

bool invokeClassicHandler(ClassicNatives& natives, AmfValueHost& amf, ScriptObject* object,
                          std::string_view name, const net::CommandValues& values, int32_t first,
                          TCBuffer* answer) {
  // Paths are not followed here: only the object's own functions answer.
  if (name.find('/') != std::string_view::npos) return false;
  HeldAtom handler;
  if (!natives.calls().getVariableNamed(object, std::string(name).c_str(), handler.atom, 0, nullptr))
    return false;
  ScriptObject* function = objectOf(handler.atom);
  return function && runClassicHandler(natives, amf, object, function, values, first, answer);
}

net::ResponderRecord* newClassicResponder(ClassicNatives& natives, const ScriptAtom& responder, int32_t id) {
  return new ClassicResponder(natives.services().gc(), responder, id);
}

void clearConnectionScriptSide(ScriptObject* object) {
  if (!object || object->kind() != kNetConnectionObjectKind) return;
  if (auto* view = static_cast<ClassicConnectionObject*>(object->nativeData())) view->setScriptSide(nullptr);
}

net::NetConnection* classicCoreConnection(ScriptObject* object) {
  if (!object || object->kind() != kNetConnectionObjectKind) return nullptr;
  auto* view = static_cast<ClassicConnectionObject*>(object->nativeData());
  return view ? view->connection() : nullptr;
}

ScriptResponsePath scriptResponsePath(std::string_view target) {
  ScriptResponsePath path;
  const size_t last = target.rfind('/');
  if (last == std::string_view::npos) {
    path.kind = ScriptResponsePath::kClient;
    path.method = std::string(target);
    return path;
  }
  path.method = std::string(target.substr(last + 1));
  const std::string_view head = target.substr(0, last);
  const size_t before = head.rfind('/');
  const std::string_view digits = before == std::string_view::npos ? head : head.substr(before + 1);
  // At most nine digits keep the id an int; a longer one names no call.
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return path;
  int32_t id = 0;
  for (char c : digits) id = id * 10 + (c - '0');
  if (id == 0) return path;
  path.kind = ScriptResponsePath::kResponder;
  path.callId = id;
  return path;
}

ConnectionScriptSide* connectionScriptSideOf(const net::NetConnection* connection) {
  auto* view = connection ? dynamic_cast<ClassicConnectionObject*>(connection->scriptObject()) : nullptr;
  return view ? view->scriptSide() : nullptr;
}

void netConnectionNative(ClassicNativeCall* call) {
  ClassicNatives& natives = *call->player;
  ClassicMediaConnections* media = natives.host().mediaConnections();
  if (call->methodIndex == kConnectionConstruct) {
    ScriptObject* object = objectOf(call->arg(0));
    if (!object) return;
    object->setKind(kNetConnectionObjectKind);
    HeldAtom type;
    ScriptAtom::initStringFromText(type.atom, natives.services(), "application/x-zqd",
                                   natives.services().codeVersion());
    object->setVariableNamed("contentType", type.atom, 0);
    return;
  }
  ScriptObject* object = connectionObject(call->thisValue);
  if (!media || !object) return;
  HeldAtom held;
  ScriptAtom::setObject(held.atom, object, natives.services());
  const std::span<const ScriptAtom> arguments(call->argv, size_t(std::max(call->argc, 0)));
  if (call->methodIndex == kConnectionConnect) return connectObject(call, *media, object, arguments);
  if (call->methodIndex == kScriptConnect) {
    // The script connection's connect: the command, the extra arguments,
    // then an object that carries the script side.
    ScriptObject* sideObject = arguments.empty() ? nullptr : objectOf(arguments.back());
    if (!sideObject || sideObject->kind() != kConnectionScriptSideKind) return;
    viewOf(natives, *media, object)
        ->setScriptSide(static_cast<ConnectionScriptSide*>(sideObject->nativeData()));
    return connectObject(call, *media, object, arguments.first(arguments.size() - 1));
  }
  auto* view = static_cast<ClassicConnectionObject*>(object->nativeData());
  switch (call->methodIndex) {
    case kConnectionClose:
      if (view) closeConnection(*view, *media);
      return;
    case kConnectionCall:
      if (view) callServer(call, *media, *view);
      return;
    case kConnectionAddHeader:
      if (view) addHeader(call, *media, *view);
      return;
    default:
      return getter(call, view ? view->connection() : nullptr);
  }
}

}  // namespace classic
