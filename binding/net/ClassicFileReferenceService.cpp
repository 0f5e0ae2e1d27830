// The classic side of the player's file references; see
// ClassicFileReferenceService.h.
#include "binding/net/ClassicFileReferenceService.h"

#include <utility>

#include "binding/net/FileReference.h"
#include "binding/net/FileReferenceClasses.h"
#include "binding/net/FileReferenceManager.h"
#include "player/core/EmbeddingSettings.h"
#include "player/core/PlayerRequests.h"
#include "player/core/PlayerState.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/PlayerSecurity.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityUrl.h"
#include "player/services/CoreFileManager.h"

namespace velmora {

namespace {

// Carries out the classic file natives by turning each record number back into the FileReference
// at that address and driving it directly or through its manager. A number must come from
// createRecord and must not be used once releaseRecord has deleted the record. Number 0 is the
// only bad value that is detected; it yields false, default values or no action. Upload and
// download judge the URL against the context of the code running now, and have the record bind its
// security context before the transfer starts.
FileReference* recordOf(uintptr_t record) { return reinterpret_cast<FileReference*>(record); }

}  // namespace

// The classic view is made before the record, so a failing factory returns 0 without leaving an
// unused record in the manager.
uintptr_t ClassicFileReferenceService::createRecord(gc::RCObject* object) {
  FileReferenceManager* manager = FileReferenceManager::of(m_parts.fileDialogs);
  if (!manager || !object || !m_objects) return 0;
  std::unique_ptr<player::ClassicFileObject> classic = m_objects(object);
  if (!classic) return 0;
  FileReference* record = manager->createFileReference(nullptr);
  record->setOwnedByObject(true);
  record->setClassicObject(std::move(classic));
  return reinterpret_cast<uintptr_t>(record);
}

void ClassicFileReferenceService::releaseRecord(uintptr_t number) {
  FileReference* record = recordOf(number);
  if (!record) return;
  // Nothing it started may report to the object that is going.
  record->setCancelled(true);
  record->cancelUpload();
  // The record leaves the manager before it is deleted, so the manager keeps no pointer to freed
  // memory.
  if (FileReferenceManager* manager = record->manager()) manager->remove(record);
  delete record;
}

player::ClassicFileSettings ClassicFileReferenceService::settings(uintptr_t number) {
  FileReference* record = recordOf(number);
  player::SecurityContext* caller = m_parts.state.currentContext;
  // The lists name the content of the object's own context.
  player::ClassicFileObject* classic = record ? record->classicObject() : nullptr;
  // Without a record, or once the classic object is no longer alive, the caller's own URL is
  // matched against the lists.
  player::SecurityContext* owner = classic && classic->alive() ? classic->securityContext() : caller;
  const char* ownerUrl = owner ? owner->urlText() : nullptr;
  player::ZVGlobals* globals = m_parts.globals;
  player::ClassicFileSettings out;
  if (globals) {
    out.disabled = globals->flagForNonApplicationContent(caller);
    // Two contexts meet here: the flag is asked for the running code, but the exemption goes by
    // the owner's URL. With the flag set, uploads stay open only if the owner is listed in
    // uploadCallers; downloads work the same way with their own list.
    out.uploadsBlocked =
        globals->flag2ForNonApplicationContent(caller) && !callerListed(globals->uploadCallers, ownerUrl);
    out.downloadsBlocked = globals->downloadFlagForNonApplicationContent(caller) &&
                           !callerListed(globals->downloadCallers, ownerUrl);
  }
  out.networkingNone = m_parts.embedding.allowNetworking() == 2;
  // Player state and the platform's waiver only: nothing a movie sets.
  out.userAction = (caller && caller->isApplicationOrRuntimeDomain()) ||
                   m_parts.requests.handlingUserEvent() || m_parts.requests.userRequestRunning() ||
                   m_parts.securityContexts.host().userActionInProgress() ||
                   (globals && globals->waiveUserAction);
  return out;
}

bool ClassicFileReferenceService::browse(uintptr_t number,
                                         const std::vector<player::FileFilterEntry>* filters) {
  FileReference* record = recordOf(number);
  FileReferenceManager* manager = record ? record->manager() : nullptr;
  if (!manager) return false;
  return manager->browse(record, filters ? *filters : std::vector<player::FileFilterEntry>());
}

// Takes the list object instead of a record number, because the records are made only after files
// have been chosen.
bool ClassicFileReferenceService::browseMultiple(gc::RCObject* list,
                                                 const std::vector<player::FileFilterEntry>* filters) {
  FileReferenceManager* manager = FileReferenceManager::of(m_parts.fileDialogs);
  if (!manager || !list || !m_lists) return false;
  return manager->browseMultipleClassic(m_lists(list),
                                        filters ? *filters : std::vector<player::FileFilterEntry>());
}

bool ClassicFileReferenceService::mayUpload(uintptr_t number) {
  FileReference* record = recordOf(number);
  return record && (record->fileInfo() & FileReferenceObject::kMayUpload);
}

// True means only that the upload was started. Every false except the one for number 0 has already
// been reported to the record, as an I/O or a security failure.
bool ClassicFileReferenceService::upload(uintptr_t number, const std::string& url,
                                         const std::string& fieldName, bool testUpload) {
  FileReference* record = recordOf(number);
  if (!record) return false;
  player::SecurityContext* caller = m_parts.state.currentContext;
  net::UrlResolution resolved;
  if (!url.empty()) m_parts.security.resolveUrl(resolved, url.c_str(), caller, false);
  // An empty URL was never resolved, so it is tested again before the protocol is looked at.
  if (url.empty() || resolved.m_protocol != net::kProtocolHttp) {
    record->report(FileReference::kUploadFailed, FileReference::kDetailIo);
    return false;
  }
  // A std::string must not be built from a null pointer, hence the fallback to empty text.
  const std::string urlText = resolved.m_url.c_str() ? resolved.m_url.c_str() : "";
  // The resolved address is classified, not the text script passed, so the check covers the same
  // address the request carries.
  const int32_t kind = player::classifyUrlProtocol(m_parts.securityContexts, urlText.c_str(), caller,
                                                   &m_parts.player, player::kRequestData, false);
  if (kind != player::kUrlAllowed) {
    record->report(FileReference::kUploadFailed, FileReference::kDetailSecurity);
    return false;
  }
  FileUploadRequest& request = record->uploadRequest();
  // Starting from a fresh request keeps values of an earlier upload by the same record from
  // carrying over.
  request = FileUploadRequest();
  request.fieldName = fieldName;
  request.testUpload = testUpload;
  request.url = resolved;
  record->setUrlText(urlText);
  record->bindSecurityContext();
  // startUpload takes no arguments, so the request, URL text and context have to be set before it.
  record->startUpload();
  return true;
}

bool ClassicFileReferenceService::download(uintptr_t number, const std::string& url,
                                           const std::string* name) {
  FileReference* record = recordOf(number);
  FileReferenceManager* manager = record ? record->manager() : nullptr;
  if (!manager) return false;
  // A bad name is refused without a report, unlike a refused URL below. A null name skips the
  // check and is passed on as null.
  if (name && !FileReference::checkDownloadFileName(*name)) return false;
  player::SecurityContext* caller = m_parts.state.currentContext;
  const int32_t kind = player::classifyUrlProtocol(m_parts.securityContexts, url.c_str(), caller,
                                                   &m_parts.player, player::kRequestData, false);
  // Bound before the verdict is acted on, so a security failure is also reported with the context
  // in place.
  record->bindSecurityContext();
  if (kind != player::kUrlAllowed) {
    record->setUrlText(url);
    record->report(FileReference::kDownloadFailed, FileReference::kDetailSecurity);
    return false;
  }
  return manager->download(record, url.c_str(), name ? name->c_str() : nullptr) == 1;
}

// Unlike releaseRecord this keeps the record, so its number stays valid. The flag is set first, so
// whatever the stops set off finds the record already cancelled.
void ClassicFileReferenceService::cancel(uintptr_t number) {
  FileReference* record = recordOf(number);
  if (!record) return;
  record->setCancelled(true);
  record->cancelUpload();
  record->stopLoad();
  record->stopSave();
}

player::ClassicFileInfo ClassicFileReferenceService::info(uintptr_t number) {
  player::ClassicFileInfo out;
  FileReference* record = recordOf(number);
  if (!record) return out;
  out.name = record->name();
  out.postData = record->postData();
  // Without a path only the name and post data are filled in; the other fields keep their
  // defaults.
  if (!record->path()) return out;
  if (const char* type = record->fileType()) out.type = type;
  // Starts at 0 because the outcome of fileSize is not looked at.
  uint32_t size = 0;
  record->fileSize(size);
  out.size = double(size);
  if (CoreFileManager* files = record->host().fileManager()) {
    player::PlumoFileString path(record->path()->c_str());
    double created = 0, modified = 0;
    // Both dates are taken over together or not at all.
    if (files->fileTimes(path, created, modified)) {
      out.created = created;
      out.modified = modified;
    }
  }
  out.creator = record->creator();
  return out;
}

void ClassicFileReferenceService::setPostData(uintptr_t number, const std::string& text) {
  if (FileReference* record = recordOf(number)) record->setPostData(text);
}

}  // namespace velmora
