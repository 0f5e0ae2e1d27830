// The assembled player's shared objects (see HostSharedObjects.h).
#include "host/assembly/HostSharedObjects.h"

#include "binding/net/SharedObjectClasses.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ConnectionNatives.h"
#include "classic/sharedobjects/ConnectionSharedObjects.h"
#include "classic/sharedobjects/SharedObject.h"
#include "classic/sharedobjects/AmfValueHost.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "gc/collector/GC.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDecisionCallout.h"
#include "player/security/SecurityDomain.h"

namespace host {

namespace {

classic::MovieSandbox sandboxOf(int32_t type) {
  switch (type) {
    case player::kSandboxLocalWithFile:
    case player::kSandboxLocalTrusted:
      return classic::MovieSandbox::kLocal;
    case player::kSandboxLocalWithNetwork:
      return classic::MovieSandbox::kLocalWithNetwork;
    default:
      return classic::MovieSandbox::kRemote;
  }
}

}  // namespace

HostSharedObjects::HostSharedObjects(CorePlayer& player, classic::ClassicPlayerNames& names,
                                     classic::ClassicCalls& calls, classic::ClassicNatives& natives,
                                     classic::ClassicAmfHost& amf)
    : m_player(player), m_names(names), m_calls(calls), m_natives(natives), m_amf(amf) {
  if (player::ZVGlobals* zv = player.globals()) {
    m_factory = &zv->fileManagers();
    m_files = m_factory->createFileManager();
  }
  m_store = std::make_unique<classic::SharedObjectStore>(*this, player.collector());
  if (!m_files) return;  // no files: no store the natives may use
  m_names.attachSharedData(m_store.get());
  m_open = true;
}

HostSharedObjects::~HostSharedObjects() {
  close();
  m_store.reset();
  if (m_files) m_factory->destroyFileManager(m_files);
}

void HostSharedObjects::close() {
  if (!m_open) return;
  m_open = false;
  // Objects are left only while the player is: once its collector has
  // finalized them, nothing of the player is asked.
  if (m_store->head()) {
    if (!shuttingDown()) m_store->syncAll(1, false);
    m_store->closeAll();
  }
  m_connectionSides.clear();
  if (m_names.sharedData() == m_store.get()) m_names.attachSharedData(nullptr);
}

classic::AmfValueHost& HostSharedObjects::amfHost() { return m_amf; }

void HostSharedObjects::newObject(classic::ScriptAtom& holder) {
  classic::ScriptObject* made = m_amf.newPlainObject();
  classic::ScriptAtom::setObject(holder, made, m_amf.services());
  m_natives.setInstanceOfGlobalClass(made, "Object", true);
}

double HostSharedObjects::now() { return double(m_player.clock().milliseconds()); }

double HostSharedObjects::frameInterval() { return m_player.clock().frameInterval(); }

// A player whose heap ran out writes nothing more.
bool HostSharedObjects::shuttingDown() { return m_player.runControl().isMemoryAborted(); }

classic::ScriptObject* HostSharedObjects::sharedObjectClass() {
  classic::ScriptObject* global = m_natives.existingGlobalObject();
  if (!global) return nullptr;
  classic::HeldAtom value;
  if (!m_calls.getVariableNamed(global, "SharedObject", value.atom, 0, nullptr)) return nullptr;
  // The global object holds the class.
  return value.atom.kind() == classic::kAtomObject ? classic::objectOfAtom(value.atom) : nullptr;
}

// The running code's context, else the root movie as a local file or
// remote movie by its URL. A context whose security domain names its own
// storage folder (application content) stores there, not under its URL's
// host; the domains' callouts name it whatever the object's name.
classic::SharedObjectOrigin HostSharedObjects::origin() {
  classic::SharedObjectOrigin origin;
  if (player::SecurityContext* context = m_player.currentContext()) {
    origin.movieUrl = context->urlText();
    origin.sandbox = sandboxOf(context->sandboxType());
    origin.privileged = context->isPrivileged();
    if (player::SecurityDecisionCallout* callout = context->getDecisionCallout())
      origin.storageFolder = callout->storageFolderName(context, "").value_or(std::string());
    return origin;
  }
  if (player::ScriptPlayer* root = m_player.rootPlayer()) origin.movieUrl = root->url.m_url.textOrEmpty();
  if (origin.movieUrl.rfind("file:", 0) == 0) origin.sandbox = classic::MovieSandbox::kLocal;
  return origin;
}

int32_t HostSharedObjects::allowNetworking() { return m_player.embedding().allowNetworking(); }

classic::SharedObjectConnection* HostSharedObjects::connectionOf(classic::ScriptObject* netConnection) {
  net::NetConnection* connection = classic::classicCoreConnection(netConnection);
  if (!m_open || !connection) return nullptr;
  // A side whose connection closed holds nothing and is told nothing more.
  std::erase_if(m_connectionSides, [](const auto& side) { return !side->connected(); });
  for (const auto& side : m_connectionSides)
    if (side->netConnection() == connection) return side.get();
  m_connectionSides.push_back(std::make_unique<classic::ConnectionSharedObjects>(*connection, *m_store));
  return m_connectionSides.back().get();
}

classic::SharedObject* HostSharedObjects::newSharedObject(classic::ScriptObject* scriptObject) {
  return velmora::newCoreSharedObject(*m_store, scriptObject);
}

void HostSharedObjects::markOwnersDirty(classic::ScriptObject* array) {
  if (m_open) m_store->markOwnersDirty(array);
}

void HostSharedObjects::onPropertyReplaced(classic::ScriptObject* array, const classic::ScriptAtom& name) {
  if (m_open) m_store->elementStored(array, name);
}

// A reap of the zero-count table, or a full collection; both scan the stack
// so that what the running natives hold stays.
void HostSharedObjects::collect(bool full) {
  gc::GC* collector = m_player.collector();
  if (!collector) return;
  if (full) collector->collect(true);
  else collector->zctReap(true);
}

}  // namespace host
