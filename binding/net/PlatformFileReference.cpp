// This platform's file reference record and manager; see
// PlatformFileReference.h.
#include "binding/net/PlatformFileReference.h"

#include <utility>

#include "binding/net/FileReferenceClasses.h"
#include "player/core/OwnLoadStreams.h"
#include "player/core/PlayerLoadStreams.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"

namespace velmora {

// Supplies the platform's answers to the shared file reference code. The record derives its type
// from its name, and the host takes the file manager and connection from the player's parts. An
// upload goes through decideUploadForPlayer, whose verdict callback may run before it returns or
// later, so callers must be ready for both.
const char* PlatformFileReference::fileType() {
  if (!name()) return nullptr;
  const size_t dot = name()->rfind('.');
  if (dot == std::string::npos) return nullptr;
  // Only the last extension counts: "a.tar.gz" gives ".gz", and a name ending in a dot gives ".".
  // The returned pointer is into the stored type, so a later setType can invalidate it.
  setType(name()->substr(dot));
  return type()->c_str();
}

CoreFileManager* PlayerFileReferenceHost::fileManager() {
  return m_parts.globals ? m_parts.globals->fileManager() : nullptr;
}

void PlayerFileReferenceHost::appendToFileList(EventDispatcherObject* list, EventDispatcherObject* file) {
  // An object that is not a FileReferenceList is ignored.
  if (auto* files = dynamic_cast<FileReferenceListObject*>(list)) files->appendFile(file);
}

platform::curl::HostURLConnection* PlayerFileReferenceHost::uploadConnection() {
  return &m_parts.loadStreams.get().connection();
}

void decideUploadForPlayer(const player::PlayerParts& parts, FileReference& record,
                           std::function<void(bool)> verdict) {
  player::SecurityContext* requester = record.context();
  const char* url = record.uploadRequest().url.m_url.c_str();
  // Without a requester or a URL there is nothing to decide on, so the refusal is given at once.
  if (!requester || !url || !*url) return verdict(false);
  // The exact domain of the code decides; the record is sent only on a grant.
  auto* decision = new player::SecurityCallbackData(
      &parts.player, requester,
      [verdict = std::move(verdict)](player::SecurityCallbackData*, bool allowed) { verdict(allowed); },
      requester->urlText(), url, requester->effectiveUrlText(), url,
      player::SecurityCallbackData::kDomainExact, true, false);
  player::checkUrlStreamSecurity(parts.securityContexts, decision);
}

PlatformFileReferenceManager::PlatformFileReferenceManager(const player::PlayerParts& parts,
                                                           FileReferenceHost& host, ErrorAlert alert)
    : FileReferenceManager(parts, host), m_alert(std::move(alert)) {}

int32_t PlatformFileReferenceManager::download(FileReference*, const char*, const char*) {
  if (m_alert) m_alert("Download Error", "File downloads not supported.", false);
  // The answer is 0 even when no alert was supplied.
  return 0;
}

FileReference* PlatformFileReferenceManager::makeRecord(EventDispatcherObject* object) {
  return new PlatformFileReference(*this, object);
}

}  // namespace velmora
