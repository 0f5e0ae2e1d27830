// The assembled player's local connections; see HostLocalConnections.h.
#include "host/assembly/HostLocalConnections.h"

#include <unistd.h>

#include "base/Log.h"
#include "gc/collector/GC.h"
#include "player/core/CorePlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/services/CoreFileManager.h"

namespace host {

// The managers receive this object as their host while it is still being constructed, along with
// the real user id of the process.
HostLocalConnections::HostLocalConnections(CorePlayer& player, net::LocalConnectionSegments& segments,
                                           classic::AmfValueHost& amf)
    : m_player(player), m_amf(amf), m_managers(segments, *this, uint32_t(getuid())) {}

// Runs in the destructor's body, before any member is destroyed, so a call back into this object
// during the teardown still finds its members alive.
HostLocalConnections::~HostLocalConnections() { m_managers.destroy(); }

// Only the value 2 answers true; the setting is read from the player at each call.
bool HostLocalConnections::networkingNone() { return m_player.embedding().allowNetworking() == 2; }

void HostLocalConnections::warnPerUserLocked() {
  base::logText(
      "Warning 102: LocalConnection.isPerUser cannot change once connect, send or close has used it.\n");
}

std::string HostLocalConnections::filePath(player::SecurityContext* context) {
  player::ZVGlobals* globals = m_player.globals();
  // Missing globals lead to a null file manager, which the check below turns into an empty path.
  CoreFileManager* files = globals ? globals->fileManager() : nullptr;
  if (!context || !files) return {};
  player::PlumoFileString path;
  // A URL that yields no path and one that yields an empty path look alike to the caller: both
  // give "".
  if (!files->pathOfFileUrl(context->effectiveUrlText(), path) || path.isEmpty()) return {};
  return path.utf8() ? path.utf8() : "";
}

void* HostLocalConnections::suspendSecurityContext() {
  // The caller keeps the returned pointer and passes it to restoreSecurityContext; until then the
  // player has no current context. Null is a valid saved value.
  player::SecurityContext* saved = m_player.currentContext();
  m_player.setCurrentContext(nullptr);
  return saved;
}

void HostLocalConnections::restoreSecurityContext(void* context) {
  // The cast holds only for a pointer that suspendSecurityContext returned.
  m_player.setCurrentContext(static_cast<player::SecurityContext*>(context));
}

void HostLocalConnections::reapZeroCountTable() {
  if (gc::GC* collector = m_player.collector()) collector->zctReap(true);
}

void HostLocalConnections::collectFully() {
  gc::GC* collector = m_player.collector();
  if (!collector) return;
  // Collects first, then marks a collection pending, so the flag is set on return whatever the
  // collection did to it.
  collector->collect(true);
  collector->setCollectionPending(true);
}

void HostLocalConnections::reportSandboxViolation(const net::LocalConnectionViolation& v) {
  m_player.securityContexts().reportLocalFileViolation(v.localUrl.c_str(), v.remoteName.c_str(),
                                                       v.localIsReceiver, v.localVersion, v.remoteVersion);
}

}  // namespace host
