// The shared objects of one media connection; see ConnectionSharedObjects.h.
#include "classic/sharedobjects/ConnectionSharedObjects.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string_view>

#include "classic/calls/ClassicCalls.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/sharedobjects/AmfValueHost.h"
#include "classic/sharedobjects/SharedObjectPaths.h"
#include "classic/sharedobjects/SharedObjectStore.h"
#include "classic/sharedobjects/TCScriptVariableParser.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"

namespace classic {

namespace {

// At most this many values of one server call are read.
constexpr int32_t kMaxCallValues = 64;

// The shared object's own methods, events and data: a server's call never
// reaches them, whatever the script defined under these names.
constexpr std::string_view kReservedCallNames[] = {"connect", "send",      "flush",       "close",
                                                   "getSize", "setFps",    "onSync",      "onStatus",
                                                   "data",    "deleteAll", "getDiskUsage"};

bool isReservedCallName(const char* name) {
  return std::any_of(std::begin(kReservedCallNames), std::end(kReservedCallNames),
                     [&](std::string_view reserved) { return equalsIgnoringAsciiCase(name, reserved); });
}

}  // namespace

ConnectionSharedObjects::ConnectionSharedObjects(net::NetConnection& connection, SharedObjectStore& store)
    : m_connection(&connection), m_store(store) {
  connection.setSharedObjectReceiver(this);
}

ConnectionSharedObjects::~ConnectionSharedObjects() {
  if (m_connection) m_connection->setSharedObjectReceiver(nullptr);
  m_connection = nullptr;
  m_store.onConnectionLost(this);
}

void ConnectionSharedObjects::sendMessage(uint8_t type, const uint8_t* bytes, size_t length, double) {
  if (m_connection) m_connection->sendSharedObjectMessage(type, bytes, length);
}

void ConnectionSharedObjects::registerSharedObject(SharedObject* object) {
  if (std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end()) m_objects.push_back(object);
}

void ConnectionSharedObjects::unregisterSharedObject(SharedObject* object) { std::erase(m_objects, object); }

void ConnectionSharedObjects::reportStatus(std::string_view code, std::string_view level) {
  if (m_connection) m_connection->sendStatus(net::StatusEvent{code, level});
}

void ConnectionSharedObjects::dispatchCall(ScriptObject* target, const uint8_t* bytes, size_t length,
                                           int32_t encoding) {
  if (!target || length == 0) return;
  if (encoding >= 3) {
    // AMF0-framed values behind one zero byte.
    if (bytes[0] != 0) return;
    ++bytes;
    --length;
  }
  SharedObjectHost& host = m_store.host();
  TCScriptVariableParser reader(bytes, length, host.amfHost(), false);
  // On the native stack, which the collector scans: each read may
  // collect, and nothing else holds the values read before.
  HeldAtom values[kMaxCallValues];
  int32_t count = 0;
  while (count < kMaxCallValues && reader.buffer().remaining() > 0) {
    reader.readValue(values[count].atom, false);
    if (reader.buffer().failed()) return;
    ++count;
  }
  if (count == 0 || !isStringKind(values[0].atom)) return;
  ClassicCalls& calls = host.calls();
  char* name = ScriptAtom::toUtf8Copy(values[0].atom);
  HeldAtom self, handler, result;
  ScriptAtom::setObject(self.atom, target, host.amfHost().services());
  const bool found =
      name && !isReservedCallName(name) && calls.getVariableNamed(target, name, handler.atom, 0, nullptr);
  gc::freeIfNotNull(name);
  // Only the object's own script functions answer the server.
  if (!found || handler.atom.kind() != kAtomObject || !target->isCallable(handler.atom)) return;
  std::vector<ScriptAtom> args;
  for (int32_t i = 1; i < count; ++i) args.push_back(values[i].atom);
  calls.callFunction(objectOfAtom(handler.atom), target, std::span<const ScriptAtom>(args), result.atom);
}

void ConnectionSharedObjects::receiveSharedObjectMessage(uint8_t type, const uint8_t* bytes, size_t length) {
  m_store.dispatchMessage(type, bytes, length, this);
}

void ConnectionSharedObjects::sharedObjectConnectionClosed() {
  m_connection = nullptr;
  m_objects.clear();
  m_store.onConnectionLost(this);
}

}  // namespace classic
