// The classic global objects (see the header). A global object is built
// under its context with the player's building-global state set, gets every
// property with attributes 0 (or the ones named), and ends with each of
// them marked don't-enumerate.
#include "classic/globals/ClassicGlobalObjects.h"

#include <cmath>
#include <limits>

#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptProperty.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDomain.h"
#include "player/util/SavedFlag.h"

namespace classic {

namespace {

constexpr uint32_t kHiddenLink = 0x80;
constexpr uint32_t kFixed = kDontEnumerate | kDontDelete;

// The builtin natives the global object is made of: (class id, index).
constexpr int32_t kObjectClass = 101, kObjectIndex = 9;
constexpr int32_t kCapabilitiesClass = 11, kQueryIndex = 0;
constexpr int32_t kNetConnectionClass = 2100;
constexpr const char* kNetConnectionMethods[] = {
    "connect",  "close",  "call",  "addHeader", "connectedProxyType", "usingTLS",
    "protocol", "nearID", "farID", "nearNonce", "farNonce",
};
constexpr int32_t kDateData = 256;

ScriptAtom objectAtom(ScriptObject* object) {
  ScriptAtom atom;
  if (object) atom.m_data = ScriptAtom::taggedWord(object, kAtomObject);
  return atom;
}

// The NetConnection constructor: a fresh connection object.
void constructNetConnection(ScriptObject*, void* record) {
  auto* call = static_cast<NativeCallInfo*>(record);
  ScriptObject* self = objectOfAtom(call->thisValue);
  if (!self) return;
  ClassicPlayerServices& services = call->player->services();
  ScriptAtom no;
  ScriptAtom::initBoolean(no, 0);
  self->setVariableNamed("isConnected", no, kFixed | kReadOnly);
  self->setKind(ClassicGlobalObjects::kNetConnectionKind);
  ScriptAtom type;
  ScriptAtom::initStringFromText(type, services, "application/x-zqd", services.codeVersion());
  self->setVariableNamed("contentType", type, 15);
}

void constructNothing(ScriptObject*, void*) {}

}  // namespace

ClassicGlobalObjects::ClassicGlobalObjects(ClassicCalls& calls, ClassicGlobalHost& host)
    : m_calls(calls), m_host(host), m_root(calls.services().gc(), nullptr, 0) {}

ClassicGlobalObjects::~ClassicGlobalObjects() {
  m_root.setRange(nullptr, 0);
  for (Entry& entry : m_globals) gc::rcDecrement(entry.global);
}

ScriptObject* ClassicGlobalObjects::heldGlobal(const player::SecurityContext* context) const {
  for (const Entry& entry : m_globals)
    if (entry.context == context) return entry.global;
  return nullptr;
}

void ClassicGlobalObjects::rootEntries() {
  m_root.setRange(m_globals.empty() ? nullptr : m_globals.data(), m_globals.size() * sizeof(Entry));
}

void ClassicGlobalObjects::holdGlobal(player::SecurityContext* context, ScriptObject* global) {
  gc::rcIncrement(global);
  m_globals.push_back({global, context});
  rootEntries();
}

void ClassicGlobalObjects::forgetContext(player::SecurityContext* context) {
  for (auto it = m_globals.begin(); it != m_globals.end(); ++it) {
    if (it->context != context) continue;
    ScriptObject* global = it->global;
    m_globals.erase(it);
    rootEntries();
    gc::rcDecrement(global);
    return;
  }
}

namespace {

player::SecurityDomain* currentDomainOf(player::SecurityContext* context) {
  return context ? context->getSecurityDomain(player::SecurityContext::kCurrentDomain) : nullptr;
}

}  // namespace

bool ClassicGlobalObjects::registerClass(const char* linkageName, ScriptObject* constructor) {
  player::SecurityDomain* domain = currentDomainOf(m_calls.services().currentSecurityContext());
  if (!domain || !linkageName) return false;
  player::ClassNameTable& table = domain->getNameTable();
  if (auto* previous = static_cast<ScriptObject*>(table.find(linkageName))) {
    previous->setRegisteredClassName(nullptr);
    table.remove(linkageName);
  }
  if (!constructor) return true;
  table.enter(gc::GC::gcOf(domain), linkageName, constructor);
  constructor->setRegisteredClassName(linkageName);
  return true;
}

ScriptObject* ClassicGlobalObjects::registeredClass(player::SecurityContext* context,
                                                    const char* exportName) {
  player::SecurityDomain* domain = currentDomainOf(context);
  return domain && exportName ? static_cast<ScriptObject*>(domain->getNameTable().find(exportName)) : nullptr;
}

void ClassicGlobalObjects::contextGlobals(std::vector<ContextGlobal>& out) {
  out.clear();
  for (const Entry& entry : m_globals) out.push_back({entry.context, entry.global, nullptr});
}

ScriptObject* ClassicGlobalObjects::getGlobalObject(bool create) {
  player::SecurityContext* context = m_calls.services().currentSecurityContext();
  if (!context) return nullptr;
  if (ScriptObject* global = heldGlobal(context)) return global;
  return create ? createGlobalObject() : nullptr;
}

ScriptObject* ClassicGlobalObjects::plainObject() { return newScriptObject(m_calls.services(), 0); }

ScriptObject* ClassicGlobalObjects::createGlobalObject() {
  ClassicPlayerServices& services = m_calls.services();
  player::SecurityContext* context = services.currentSecurityContext();
  if (!context) return nullptr;
  if (ScriptObject* global = heldGlobal(context)) return global;
  player::SavedFlag building(m_building, true);
  ScriptObject* global = plainObject();
  holdGlobal(context, global);
  const ScriptAtom self = objectAtom(global);
  global->setVariableNamed("_global", self, 0);

  if (ScriptObject* object = m_host.builtinFunction(kObjectClass, kObjectIndex, true)) {
    global->setVariableNamed("Object", objectAtom(object), 0);
    setObjectClass(object, "Function", true);
  }
  if (ScriptObject* function = m_host.builtinFunction(kObjectClass, kObjectIndex, true)) {
    global->setVariableNamed("Function", objectAtom(function), kHiddenLink);
    setObjectClass(function, "Function", true);
  }
  m_host.defineGlobalNatives(global);
  m_host.buildServerString();
  global->setNumberNamed("NaN", std::numeric_limits<double>::quiet_NaN());
  global->setNumberNamed("Infinity", std::numeric_limits<double>::infinity());
  defineClassicGlobals(nullptr, global);
  m_host.defineHostGlobals(global);

  global->deleteVariable(m_calls.nameAtom("_global"));
  ScriptPropertyIterator records;
  records.init(global, false);
  while (ScriptProperty* record = records.next()) record->addFlags(kDontEnumerate, global->m_records);
  if (ScriptNativeFunction getter = m_host.privateBytesGetter()) {
    ScriptProperty* system = global->findVariableNamed("System");
    if (ScriptObject* object = system ? objectOfAtom(system->value) : nullptr)
      object->addNativeAccessorNamed("privateBytes", getter, nullptr, nullptr, kDontEnumerate);
  }
  return global;
}

void ClassicGlobalObjects::defineClassicGlobals(player::ScriptThread*, ScriptObject* global) {
  ScriptAtom constructor;
  if (ScriptNativeFunction date = m_host.dateConstructor()) {
    makeNativeClass(constructor, date, kDateData, nullptr);
    global->setVariableNamed("Date", constructor, 0);
  }
  ScriptObject* system = plainObject();
  global->setVariableNamed("System", objectAtom(system), 0);
  defineCapabilities(system);
  defineNetConnection(global);
  makeNativeClass(constructor, constructNothing, 0, nullptr);
  global->setVariableNamed("SharedObject", constructor, 0);
  // A plain object: the stream natives (2101) make it a stream when a
  // stream is constructed on it.
  makeNativeClass(constructor, constructNothing, 0, nullptr);
  global->setVariableNamed("NetStream", constructor, 0);
  // The same for a group: the group native (2108) binds it to its group.
  makeNativeClass(constructor, constructNothing, 0, nullptr);
  global->setVariableNamed("NetGroup", constructor, 0);
}

void ClassicGlobalObjects::defineCapabilities(ScriptObject* system) {
  ClassicPlayerServices& services = m_calls.services();
  ScriptObject* capabilities = plainObject();
  system->setVariableNamed("capabilities", objectAtom(capabilities), 0);
  ScriptAtom yes, no;
  ScriptAtom::initBoolean(yes, 1);
  ScriptAtom::initBoolean(no, 0);
  for (const char* name : {"hasAudio", "hasMP3", "hasAudioEncoder", "hasVideoEncoder", "hasAccessibility"})
    capabilities->setVariableNamed(name, yes, kFixed);
  capabilities->setVariableNamed("hasTLS", no, kFixed);
  const struct {
    const char* name;
    double value;
  } numbers[] = {
      {"screenResolutionX", 800}, {"screenResolutionY", 600}, {"screenDPI", 72}, {"pixelAspectRatio", 1.0}};
  for (const auto& n : numbers) {
    ScriptAtom number;
    ScriptAtom::initNumber(number, n.value, services);
    capabilities->setVariableNamed(n.name, number, kFixed);
  }
  ScriptAtom color;
  ScriptAtom::initStringFromText(color, services, "color", services.codeVersion());
  capabilities->setVariableNamed("screenColor", color, kFixed);
  // The query fills in the rest once and goes again.
  ScriptObject* query = m_host.builtinFunction(kCapabilitiesClass, kQueryIndex, false);
  if (!query) return;
  const ScriptAtom queryName = m_calls.nameAtom("Query");
  capabilities->setVariable(queryName, objectAtom(query), 0);
  HeldAtom result;
  m_calls.callFunction(query, capabilities, {}, result.atom);
  capabilities->deleteVariable(queryName);
}

void ClassicGlobalObjects::defineNetConnection(ScriptObject* global) {
  ClassicPlayerServices& services = m_calls.services();
  ScriptAtom constructor;
  ScriptObject* prototype = nullptr;
  makeNativeClass(constructor, constructNetConnection, 0, &prototype);
  global->setVariableNamed("NetConnection", constructor, 0);
  ScriptAtom none;
  ScriptAtom::initStringFromText(none, services, "none", services.codeVersion());
  prototype->setVariableNamed("proxyType", none, 0);
  for (int32_t i = 0; i < int32_t(std::size(kNetConnectionMethods)); ++i)
    if (ScriptObject* method = m_host.builtinFunction(kNetConnectionClass, i, false))
      prototype->setVariableNamed(kNetConnectionMethods[i], objectAtom(method), kFixed);
}

ScriptObject* ClassicGlobalObjects::makeNativeClass(ScriptAtom& outConstructorAtom,
                                                    ScriptNativeFunction function, int32_t nativeData,
                                                    ScriptObject** outPrototype) {
  ScriptObject* constructor = plainObject();
  ScriptObject* prototype = plainObject();
  setObjectClass(prototype, "Object", false);
  prototype->setVariableNamed("constructor", objectAtom(constructor), kFixed);
  constructor->setVariableNamed("prototype", objectAtom(prototype), kFixed);
  constructor->setNativeFunction(function);
  // The data word is a number, not a collected pointer: it is kept as the
  // constructor's native index.
  if (nativeData) constructor->setNativeIndex(nativeData);
  setObjectClass(constructor, "Function", true);
  outConstructorAtom = objectAtom(constructor);
  if (outPrototype) *outPrototype = prototype;
  return constructor;
}

void ClassicGlobalObjects::setObjectClassAtom(ScriptObject* object, const ScriptAtom& className,
                                              bool hidden) {
  if (!object) return;
  ScriptObject* global = heldGlobal(object->securityContext());
  ScriptProperty* classRecord = global ? global->findVariable(className) : nullptr;
  ScriptObject* classObject = classRecord ? objectOfAtom(classRecord->value) : nullptr;
  ScriptProperty* prototypeRecord = classObject ? classObject->findVariableNamed("prototype") : nullptr;
  if (!prototypeRecord || !objectOfAtom(prototypeRecord->value)) return;
  const ScriptAtom prototype = prototypeRecord->value;
  object->setVariableNamed("constructor", objectAtom(classObject), kFixed);
  object->setVariableNamed("__proto__", prototype, hidden ? kHiddenLink : 0);
}

void ClassicGlobalObjects::setObjectClass(ScriptObject* object, const char* className, bool hidden) {
  setObjectClassAtom(object, m_calls.nameAtom(className), hidden);
}

ScriptObject* ClassicGlobalObjects::newArrayObject() {
  ScriptObject* array = plainObject();
  array->setKind(ScriptObject::kArrayKind);
  array->setLength(0, true);
  setObjectClass(array, "Array", false);
  return array;
}

ScriptObject* ClassicGlobalObjects::newObject(ClassicPlayerNames&) {
  ScriptObject* object = plainObject();
  setObjectClass(object, "Object", false);
  return object;
}

ScriptObject* ClassicGlobalObjects::newArray(ClassicPlayerNames& names, std::span<const ScriptAtom> values) {
  ScriptObject* array = newArrayObject();
  for (size_t i = 0; i < values.size(); ++i) {
    ScriptAtom index;
    index.m_data = names.indexNameAtom(int32_t(i), false);
    array->setVariable(index, values[i], 0);
  }
  array->setLength(int32_t(values.size()), true);
  return array;
}

}  // namespace classic
