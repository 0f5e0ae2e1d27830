// The file reference's and the file list's natives: the admission checks,
// the dialogs, loads, saves and downloads; see FileReferenceClasses.h. The
// uploads are in FileReferenceUpload.cpp, the file information and the
// privileges in FileReferenceInfo.cpp.
#include "binding/net/FileReferenceClasses.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/FileFilterClasses.h"
#include "binding/net/FileReference.h"
#include "binding/net/FileReferenceManager.h"
#include "binding/net/URLRequestClasses.h"
#include "player/core/EmbeddingSettings.h"
#include "player/core/PlayerRequests.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityUrl.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"

namespace velmora {

namespace p = abc::player;

namespace {

// A null text becomes an empty string, so callers can pass on a context's URL or an operation name
// that may be unset.
String* utf8(AvmCore* core, const char* text) { return core->newStringFromUtf8Z(text ? text : ""); }

// Leaves by exception and never returns, so the checks below need no else branch after it.
[[noreturn]] void throwIllegal(PlayerToplevel* top, int32_t id) {
  PlayerAvmCore::of(top->core())->throwPlayerError(top->getClassById(p::cls::IllegalOperationError), id);
}

// Looks up the manager already registered and may return null, which the dialog check takes as no
// dialog being open.
FileReferenceManager* existingManager(PlayerAvmCore& core) {
  return static_cast<FileReferenceManager*>(core.parts().fileDialogs.fileReferenceManager());
}

// The version of the code now running, not of the context bound to a record. A current security
// context must exist, because it is dereferenced directly.
int32_t callerVersion(PlayerToplevel* top) { return top->currentSecurityContext()->version(); }

}  // namespace

// Compares whole URLs, ignoring case for A to Z only; other bytes must match exactly. An entry
// "App.SWF" matches "app.swf", but not "app.swf?x=1", whose length is 11 against 7. A null URL
// matches no entry.
bool callerListed(const std::vector<std::string>& list, const char* url) {
  if (!url) return false;
  const std::string_view text(url);
  return std::any_of(list.begin(), list.end(), [&](const std::string& entry) {
    // The lengths must be compared first: std::equal is given no end for the second range and
    // would read past a shorter URL.
    return entry.size() == text.size() &&
           std::equal(entry.begin(), entry.end(), text.begin(), [](char a, char b) {
             const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
             return lower(a) == lower(b);
           });
  });
}

// Runs just the checks named in the admission's bits, in a fixed order, and throws at the first
// refusal. The busy mark comes last, so a refusal by an earlier check leaves the record as it was.
// Once a call that took the mark has returned, the caller must clear it on each later failure.
void admitFileOperation(PlayerToplevel* top, const FileAdmission& admission) {
  PlayerAvmCore* core = PlayerAvmCore::of(top->core());
  player::SecurityContext* caller = top->currentSecurityContext();
  player::ZVGlobals* globals = core->parts().globals;
  const uint32_t checks = admission.checks;
  const bool trusted = caller && caller->isApplicationOrRuntimeDomain();

  if ((checks & kAdmitNetworking) && core->parts().embedding.allowNetworking() == 2) {
    PlayerErrorArguments arguments{};
    arguments[0] = utf8(core, caller ? caller->urlText() : "");
    arguments[1] = utf8(core, admission.operation);
    arguments[2] = utf8(core, core->parts().embedding.allowNetworkingName());
    core->throwPlayerError(top->securityErrorClass(), kSecuritySandboxViolationCallError, arguments);
  }
  // Without globals the three switch checks are skipped. This one has no caller list; the upload
  // and download switches below let a listed caller through, provided the admission sets
  // callerLists.
  if ((checks & kAdmitTransferSwitch) && globals && globals->flagForNonApplicationContent(caller))
    throwIllegal(top, kSettingOwsCfgFileError);
  const char* callerUrl = caller ? caller->urlText() : nullptr;
  if ((checks & kAdmitUploadSwitch) && globals && globals->flag2ForNonApplicationContent(caller) &&
      !(admission.callerLists && callerListed(globals->uploadCallers, callerUrl)))
    throwIllegal(top, kSettingOwsCfgFileError);
  if ((checks & kAdmitDownloadSwitch) && globals && globals->downloadFlagForNonApplicationContent(caller) &&
      !(admission.callerLists && callerListed(globals->downloadCallers, callerUrl)))
    throwIllegal(top, kSettingOwsCfgFileError);
  if (checks & kAdmitUserInteraction) {
    // Player state and the platform's waiver only: nothing a movie sets.
    const bool userAction = core->parts().requests.handlingUserEvent() ||
                            core->parts().requests.userRequestRunning() ||
                            core->parts().securityContexts.host().userActionInProgress();
    // One reason is enough to pass: an application or runtime-domain caller, a user action in
    // progress, or the waiver in globals. With no caller and no globals, only the user action is
    // left.
    if (!trusted && !userAction && !(globals && globals->waiveUserAction))
      throwIllegal(top, kCertainActionsSuchThoseError);
  }
  if (checks & kAdmitNoDialog) {
    FileReferenceManager* manager = existingManager(*core);
    if (manager && manager->currentBrowse()) throwIllegal(top, kFileBrowsingSessionPerformedError);
  }
  // beginOperation changes the record, so it stands last in the condition and runs only when the
  // mark applies. With busyFromVersion10 set, a version 9 caller neither takes the mark nor is
  // refused for one already set, while a version 10 caller gets the error if beginOperation
  // returns false.
  if ((checks & kAdmitBusyMark) && admission.record &&
      (!admission.busyFromVersion10 || (caller && caller->version() >= 10)) &&
      !admission.record->beginOperation(admission.busyKind))
    throwIllegal(top, kDownloadUploadLoadSaveError);
}

// ---- the file reference object ----

ScriptObject* FileReferenceClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<FileReferenceObject>(ivtable, ivtable, prototype);
}

// Without a manager the object exists but has no record; operations that go through requireRecord
// then throw, while cancel does nothing and data gives null.
FileReferenceObject::FileReferenceObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype) {
  m_manager = FileReferenceManager::of(PlayerAvmCore::of(core())->parts().fileDialogs);
  if (!m_manager) return;
  m_record = m_manager->createFileReference(this);
  // Ownership matches the destructor, which deletes the record; the manager must not free it as
  // well.
  m_record->setOwnedByObject(true);
}

// Asks the record for its manager instead of using m_manager, because forgetManager clears the
// record's link when the manager goes first. The record must leave the manager's lists before it
// is deleted, or they would keep a dangling pointer.
FileReferenceObject::~FileReferenceObject() {
  if (FileReference* record = m_record) {
    m_record = nullptr;
    if (FileReferenceManager* manager = record->manager()) manager->remove(record);
    delete record;
  }
  m_manager = nullptr;
}

PlayerToplevel* FileReferenceObject::playerToplevel() const {
  return static_cast<PlayerToplevel*>(toplevel());
}

void FileReferenceObject::throwIllegalOperation(int32_t id) { throwIllegal(playerToplevel(), id); }

// For refusals after the busy mark was taken: a plain throw would leave the record busy and block
// its next operation. It does not return, so the switch in download needs no break after it.
void FileReferenceObject::refuseAfterMark(int32_t id) {
  if (m_record) m_record->endOperation();
  throwIllegalOperation(id);
}

FileReference& FileReferenceObject::requireRecord() {
  if (!m_record) throwIllegalOperation(kFeatureAvailableTimeError);
  return *m_record;
}

// The mark is taken before the filters are parsed, so a bad filter array must clear it before the
// exception goes on to the script. When the manager accepts the browse, the mark is still set on
// return; when it declines, the mark is cleared and the script gets false.
AotBool FileReferenceObject::browse(ArrayObject* typeFilter) {
  PlayerToplevel* top = playerToplevel();
  FileAdmission admission;
  admission.checks = kAdmitNetworking | kAdmitTransferSwitch | kAdmitUploadSwitch | kAdmitUserInteraction |
                     kAdmitNoDialog | kAdmitBusyMark;
  admission.operation = "FileReference.browse";
  admission.record = &requireRecord();
  admission.busyKind = kBrowse;
  admission.busyFromVersion10 = true;
  admitFileOperation(top, admission);
  std::vector<player::FileFilterEntry> filters;
  try {
    if (typeFilter && typeFilter->getLength() > 0) filters = parseFileFilterArray(top, typeFilter);
  } catch (...) {
    m_record->endOperation();
    throw;
  }
  if (m_manager->browse(m_record, std::move(filters))) return true;
  m_record->endOperation();
  return false;
}

// Does nothing without a record. The cancelled flag is set before the upload and the two workers
// are stopped.
void FileReferenceObject::cancel() {
  if (!m_record) return;
  const int32_t version = callerVersion(playerToplevel());
  m_record->setCancelled(true);
  m_record->cancelUpload();
  m_record->stopLoad();
  m_record->stopSave();
  // Same threshold as in browse and download, which take no mark for callers below version 10.
  if (version >= 10) m_record->endOperation();
}

// Admission is split into several calls to fix the order of refusals: switches, null request, user
// action, body type, then dialog and busy mark. The mark is not requested until the last call, so
// earlier failures have nothing to undo.
void FileReferenceObject::download(ScriptObject* request, String* defaultFileName) {
  PlayerToplevel* top = playerToplevel();
  FileAdmission admission;
  admission.checks = kAdmitTransferSwitch | kAdmitDownloadSwitch;
  admitFileOperation(top, admission);
  if (!request) top->checkNullArgument(kNullObjectAtom, "request");
  admission.checks = kAdmitUserInteraction;
  admitFileOperation(top, admission);
  auto* urlRequest = static_cast<URLRequestObject*>(request);
  // The record keeps a request body as text, so a ByteArray body is refused here, before the mark
  // is taken.
  if (top->isInstanceOfClassId(urlRequest->data(), p::cls::ByteArray)) {
    PlayerAvmCore::of(core())->throwPlayerError(top->argumentErrorClass(), kFileReferencePOSTDataTypeError);
  }
  FileReference& record = requireRecord();
  admission.checks = kAdmitNoDialog | kAdmitBusyMark;
  admission.record = &record;
  admission.busyKind = kDownload;
  admission.busyFromVersion10 = true;
  admitFileOperation(top, admission);

  int32_t result = 0;
  // Resolving the URL, checking the name and starting the download can all throw with the mark
  // set. A refusal through refuseAfterMark inside this block clears it twice, which does no harm
  // as endOperation only writes zero.
  try {
    const net::UrlResolution url = urlRequest->resolveUrl();
    const std::string urlText = url.m_url.c_str() ? url.m_url.c_str() : "";
    std::string name;
    if (defaultFileName) {
      // Only a proposal: the path always comes from the chooser.
      name = toUtf8String(defaultFileName);
      // The names "." and ".." contain none of the characters checkDownloadFileName forbids, so
      // they need their own test.
      if (!FileReference::checkDownloadFileName(name) || name == "." || name == "..")
        refuseAfterMark(kFileReferenceDownloadFileNameError);
    }
    player::SecurityContext* caller = top->currentSecurityContext();
    PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
    const int32_t kind =
        player::classifyUrlProtocol(playerCore->parts().securityContexts, urlText.c_str(), caller,
                                    &playerCore->parts().player, player::kRequestData, false);
    if (kind != player::kUrlAllowed) {
      top->throwSecurityRefusal(kind, utf8(core(), "FileReference.download"), utf8(core(), caller->urlText()),
                                utf8(core(), urlText.c_str()));
    }
    // The manager receives only the record, the URL and the name, so the body must be on the
    // record before this call.
    copyRequestPostData(record, request);
    result = m_manager->download(&record, urlText.c_str(), defaultFileName ? name.c_str() : nullptr);
  } catch (...) {
    record.endOperation();
    throw;
  }
  // Only 1 leaves the mark set. A code not listed, such as 0, clears the mark and returns without
  // an error to the script.
  switch (result) {
    case 1:
      return;
    case -1:
      refuseAfterMark(kFileBrowsingSessionPerformedError);
    case -2:
    case -3:
      refuseAfterMark(kInvalidRemoteURLProtocolError);
    case -4:
      refuseAfterMark(kFileReferenceDownloadFileNameError);
    default:
      record.endOperation();
      return;
  }
}

// Shared start of load and save: version, data, record, then switches. It does not take the busy
// mark; the caller does so next. Load passes the upload switch because it brings a file's bytes
// into the movie, save the download switch because it writes a file.
FileReference& FileReferenceObject::admitLoadOrSave(ScriptObject* data, uint32_t directionSwitch) {
  PlayerToplevel* top = playerToplevel();
  if (callerVersion(top) <= 9) throwIllegalOperation(kFeatureAvailableTimeError);
  if (!data) top->checkNullArgument(kNullObjectAtom, "data");
  FileReference& record = requireRecord();
  // The administrator's switches, their caller lists not consulted; these
  // refusals clear the mark too.
  FileAdmission admission;
  admission.checks = kAdmitTransferSwitch | directionSwitch;
  admission.callerLists = false;
  try {
    admitFileOperation(top, admission);
  } catch (...) {
    record.endOperation();
    throw;
  }
  return record;
}

void FileReferenceObject::load(ScriptObject* data) {
  PlayerToplevel* top = playerToplevel();
  FileReference& record = admitLoadOrSave(data, kAdmitUploadSwitch);
  FileAdmission admission;
  admission.checks = kAdmitBusyMark;
  admission.record = &record;
  admission.busyKind = kLoad;
  admitFileOperation(top, admission);
  // A record with no file chosen has fileInfo 0, which fails any mask, so load is refused until a
  // file is known. The worker's state is tested besides the mark because the two are kept
  // separately.
  if (!(record.fileInfo() & kMayLoad) || record.loadState() == TransferState::kRunning)
    refuseAfterMark(kFunctionsCalledIncorrectSequenceError);
  if (!record.startLoad(static_cast<ByteArrayObject*>(data)))
    refuseAfterMark(kFunctionsCalledIncorrectSequenceError);
}

// The worker is started before the dialog opens and waits at its gate for the dialog's decision.
// The name is checked before that, so a bad name leaves no worker to stop.
void FileReferenceObject::save(ScriptObject* data, String* defaultFileName) {
  PlayerToplevel* top = playerToplevel();
  FileReference& record = admitLoadOrSave(data, kAdmitDownloadSwitch);
  FileAdmission admission;
  admission.checks = kAdmitUserInteraction | kAdmitNoDialog | kAdmitBusyMark;
  admission.record = &record;
  admission.busyKind = kSave;
  admitFileOperation(top, admission);
  player::PlumoString name;
  if (defaultFileName) {
    const std::string text = toUtf8String(defaultFileName);
    if (!FileReference::checkDownloadFileName(text) || text == "." || text == "..")
      refuseAfterMark(kFileReferenceDownloadFileNameError);
    name.initFromText(text.c_str());
  }
  auto* bytes = static_cast<ByteArrayObject*>(data);
  if (!record.startSave(bytes)) refuseAfterMark(kFunctionsCalledIncorrectSequenceError);
  // On -1 no dialog will open the gate, so the waiting worker must be stopped before the refusal.
  // Other results return with the mark still set.
  if (m_manager->save(&record, name) == -1) {
    record.stopSave();
    refuseAfterMark(kFileBrowsingSessionPerformedError);
  }
}

// Gives null, not an error, when there is no record or the load is not done.
ScriptObject* FileReferenceObject::data() {
  if (callerVersion(playerToplevel()) <= 9) throwIllegalOperation(kFeatureAvailableTimeError);
  return m_record ? m_record->loadedData() : nullptr;
}

// ---- the file list ----

ScriptObject* FileReferenceListClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<FileReferenceListObject>(ivtable, ivtable, prototype);
}

FileReferenceListObject::FileReferenceListObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype) {}

// The file list is a counted reference and has to be released; the other two fields are just
// cleared.
FileReferenceListObject::~FileReferenceListObject() {
  m_callerContext = nullptr;
  m_callerMovie = 0;
  gc::releaseRCPointer(&m_fileList);
}

// Undoes the complement made by captureCaller. The stored word is not a usable pointer, so read it
// only through here; zero is reserved for no movie.
player::ScriptPlayer* FileReferenceListObject::callerMovie() const {
  return m_callerMovie ? reinterpret_cast<player::ScriptPlayer*>(~m_callerMovie) : nullptr;
}

// Must run during the script's own call, while the current context and movie are still the
// caller's. The context is stored through the write barrier so that the collector learns of the
// new reference.
void FileReferenceListObject::captureCaller() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  gc::GC::writeBarrier(gc(), this, &m_callerContext, top->currentSecurityContext());
  player::ScriptPlayer* movie = top->currentScriptPlayer();
  m_callerMovie = movie ? ~reinterpret_cast<uintptr_t>(movie) : 0;
}

void FileReferenceListObject::appendFile(ScriptObject* file) {
  if (!m_fileList || !file) return;
  // Writing at the index equal to the length appends: with two files the new one goes to index 2
  // and the length becomes 3.
  m_fileList->setUintProperty(m_fileList->getLength(), file->asAtom());
}

// A list has no record, hence no busy mark; the open-dialog check alone keeps a second browse out,
// and a filter error needs no cleanup.
AotBool FileReferenceListObject::browse(ArrayObject* typeFilter) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  FileAdmission admission;
  admission.checks =
      kAdmitNetworking | kAdmitTransferSwitch | kAdmitUploadSwitch | kAdmitUserInteraction | kAdmitNoDialog;
  admission.operation = "FileReferenceList.browse";
  admitFileOperation(top, admission);
  // The new array is made after admission, so a refused browse keeps the earlier list, while a
  // filter error or a missing manager leaves an empty one.
  gc::writeBarrierRC(&m_fileList, top->arrayClass()->newArray(0));
  std::vector<player::FileFilterEntry> filters;
  if (typeFilter && typeFilter->getLength() > 0) filters = parseFileFilterArray(top, typeFilter);
  FileReferenceManager* manager = FileReferenceManager::of(PlayerAvmCore::of(core())->parts().fileDialogs);
  if (!manager) return false;
  captureCaller();
  return manager->browseMultiple(this, std::move(filters));
}

}  // namespace velmora
