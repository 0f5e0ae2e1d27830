// The player's file-reference manager: the start operations, the lists and
// the per-tick service; see FileReferenceManager.h.
#include "binding/net/FileReferenceManager.h"

#include <optional>
#include <string>
#include <utility>

#include "binding/core/PlayerToplevel.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/net/BrowseInfo.h"
#include "binding/net/FileReference.h"
#include "player/core/PlayerState.h"
#include "player/security/SecurityContext.h"
#include "player/services/CoreFileManager.h"

namespace velmora {

namespace {

// Unlinks the record from a list threaded through one of its links.
void unlink(FileReference*& head, FileReference* file, FileReference* FileReference::*next) {
  // The walk holds the address of the link that leads to each record, so the head and a middle
  // link are rewritten the same way. Removing B from A, B, C makes A's link point at C. A record
  // that is not listed changes nothing.
  for (FileReference** at = &head; *at; at = &((*at)->*next)) {
    if (*at != file) continue;
    *at = file->*next;
    // The record's own link is cleared, so a loop that may unlink its current record has to read
    // the next one beforehand.
    file->*next = nullptr;
    return;
  }
}

// Follows nextActive, so it answers for the active list only, not for the list of every record.
bool contains(FileReference* head, FileReference* file) {
  for (; head; head = head->nextActive) {
    if (head == file) return true;
  }
  return false;
}

}  // namespace

FileReferenceManager::FileReferenceManager(const player::PlayerParts& parts, FileReferenceHost& host)
    : m_parts(parts), m_host(host) {}

FileReferenceManager::~FileReferenceManager() {
  // The browse can point at a record, so it goes while the records still exist.
  m_browse.reset();
  m_active = nullptr;
  while (FileReference* file = m_files) {
    // The head moves on and the links are cleared before the record is let go, so the loop never
    // reads a deleted record and the list never shows one.
    m_files = file->nextFile;
    file->nextFile = nullptr;
    file->nextActive = nullptr;
    // A record still bound to its object is the object's to delete.
    if (file->heard() || file->ownedByObject()) file->forgetManager();
    else delete file;
  }
}

FileReferenceManager* FileReferenceManager::of(player::PlayerFileDialogs& dialogs) {
  return static_cast<FileReferenceManager*>(dialogs.ensureFileReferenceManager());
}

void FileReferenceManager::install(std::unique_ptr<BrowseInfo> browse) {
  // Stored before it starts, so the manager already counts as busy while start runs. Callers must
  // have checked that m_browse is empty, because the move would replace a browse in progress.
  m_browse = std::move(browse);
  m_browse->start();
}

bool FileReferenceManager::browse(FileReference* file, std::vector<player::FileFilterEntry> filters) {
  // A refused browse pins nothing: its object would stay alive until some
  // later report let it go.
  if (!file || m_browse) return false;
  file->pin();
  file->bindSecurityContext();
  auto browse = std::make_unique<SingleFileBrowse>(file, std::move(filters));
  // The initial path has to be set before install, which starts the browse.
  if (file->path()) browse->setInitialPath(*file->path());
  install(std::move(browse));
  return true;
}

bool FileReferenceManager::browseMultipleClassic(std::unique_ptr<player::ClassicFileList> list,
                                                 std::vector<player::FileFilterEntry> filters) {
  if (m_browse || !list) return false;
  // No record is pinned here: the browse takes over the list and gets the context current at the
  // time of the call.
  install(std::make_unique<MultipleSelectionBrowseClassic>(m_parts, std::move(list),
                                                           m_parts.state.currentContext, std::move(filters)));
  return true;
}

bool FileReferenceManager::browseMultiple(EventDispatcherObject* list,
                                          std::vector<player::FileFilterEntry> filters) {
  if (m_browse || !list) return false;
  player::SecurityContext* context = nullptr;
  player::ScriptPlayer* movie = nullptr;
  // The caller's context and movie are read now, while its code is still running; both stay null
  // when no code context is current.
  auto* top = static_cast<PlayerToplevel*>(list->toplevel());
  if (PlayerCodeContext* code = top->currentCodeContext()) {
    context = code->securityContext;
    movie = code->movie;
  }
  install(std::make_unique<MultipleSelectionBrowsePlus>(*this, list, context, movie, std::move(filters)));
  return true;
}

int32_t FileReferenceManager::save(FileReference* file, const player::PlumoString& defaultName) {
  // A null record gives 1 as well, so 1 alone does not show that a browse exists.
  if (!file) return 1;
  if (m_browse) return -1;
  file->pin();
  file->bindSecurityContext();
  auto browse = std::make_unique<SaveFileBrowse>(file, defaultName);
  if (file->path()) browse->setInitialPath(*file->path());
  install(std::move(browse));
  return 1;
}

int32_t FileReferenceManager::browseForFile(FileReference* file, int32_t mode,
                                            std::vector<player::FileFilterEntry> filters,
                                            const player::PlumoString* title) {
  // The captures are by reference and the filters are moved out, which works because
  // browseForFileWith calls the maker at most once, before this method returns.
  auto make = [&](FileReference& chosen) -> std::unique_ptr<BrowseInfo> {
    if (mode == 0) return std::make_unique<DirectoryBrowse>(&chosen);
    if (mode == 1) return std::make_unique<SingleFileBrowse>(&chosen, std::move(filters));
    if (mode != 3) return nullptr;
    player::PlumoString proposed;
    CoreFileManager* files = m_host.fileManager();
    player::PlumoFileString path(chosen.path() ? chosen.path()->c_str() : "");
    // A folder's own name is not proposed as the file to save; the proposal then stays empty and
    // the folder serves only as the initial path.
    const bool directory = chosen.path() && files && files->isFolder(path);
    if (chosen.name() && !directory) proposed.initFromText(chosen.name()->c_str());
    return std::make_unique<SaveFileBrowse>(&chosen, proposed);
  };
  return browseForFileWith(file, make, title);
}

int32_t FileReferenceManager::browseForFileWith(FileReference* file, const BrowseMaker& make,
                                                const player::PlumoString* title) {
  if (m_browse || !file) return 0;
  file->pin();
  file->bindSecurityContext();
  std::unique_ptr<BrowseInfo> browse = make(*file);
  if (!browse) {
    // Undoes the pin taken above when the maker declines, as browseForFile's does for mode 2;
    // without it the pin would outlast the refused call.
    file->unpin();
    return 0;
  }
  if (file->path()) browse->setInitialPath(*file->path());
  if (title) browse->setTitle(*title);
  install(std::move(browse));
  return 1;
}

int32_t FileReferenceManager::download(FileReference* file, const char* url, const char* defaultName) {
  if (!file) return 1;
  // A refused download pins nothing, as a refused browse.
  if (m_browse) return -1;
  // Copied before clearFileInfo, so the dialog can still open at the path the record had.
  const std::optional<std::string> initialPath = file->path();
  file->clearFileInfo();
  file->bindSecurityContext();
  net::UrlResolution base;
  if (file->context()) base.resolve(file->context()->effectiveUrlText(), nullptr, false);
  net::UrlResolution resolved;
  resolved.resolve(url ? url : "", file->context() ? &base : nullptr, file->context() != nullptr);
  // From here on a refusal leaves the record with its file info cleared, but neither pinned nor
  // given the new URL.
  if (resolved.m_protocol != net::kProtocolHttp) return -2;
  const std::string urlText = resolved.m_url.c_str() ? resolved.m_url.c_str() : "";
  std::string name = defaultName ? defaultName : "";
  if (name.empty()) {
    // The query is cut off first because it may hold slashes: /a/report.pdf?v=1/2 gives
    // report.pdf, not 2. Without a question mark the whole text is used. Results -3 and -4 arise
    // only on this branch, when no default name was given.
    name = FileReference::fileNameFromPath(urlText.substr(0, urlText.find('?')));
    if (name.empty()) return -3;
    if (!FileReference::checkDownloadFileName(name)) return -4;
  }
  file->setUrlText(urlText);
  file->pin();
  player::PlumoString proposed;
  proposed.initFromText(name.c_str());
  auto browse = std::make_unique<DownloadFileBrowse>(file, proposed);
  if (initialPath) browse->setInitialPath(*initialPath);
  install(std::move(browse));
  return 1;
}

FileReference* FileReferenceManager::createFileReference(EventDispatcherObject* object) {
  // The record is made through the virtual makeRecord but linked here, so a platform's override
  // only has to construct it.
  auto* file = makeRecord(object);
  file->nextFile = m_files;
  m_files = file;
  return file;
}

FileReference* FileReferenceManager::makeRecord(EventDispatcherObject* object) {
  return new FileReference(*this, object);
}

FileReference* FileReferenceManager::findById(int32_t id) const {
  for (FileReference* file = m_files; file; file = file->nextFile) {
    if (file->id() == id) return file;
  }
  return nullptr;
}

// Only unlinks; deleting is left to the caller. A browse for this record keeps running with a null
// record, which is why serviceBrowse tests its file before use.
void FileReferenceManager::remove(FileReference* file) {
  unlink(m_files, file, &FileReference::nextFile);
  unlink(m_active, file, &FileReference::nextActive);
  if (m_browse && m_browse->fileReference() == file) m_browse->setFileReference(nullptr);
}

void FileReferenceManager::activate(FileReference* file) {
  if (!file) return;
  // Linking a record that is already listed would bend the list into a loop: activating the head A
  // again would make A its own successor, and the walks would never end.
  if (contains(m_active, file)) unlink(m_active, file, &FileReference::nextActive);
  file->nextActive = m_active;
  m_active = file;
}

void FileReferenceManager::deactivate(FileReference* file) {
  unlink(m_active, file, &FileReference::nextActive);
}

void FileReferenceManager::serviceOf(player::PlayerFileDialogs& dialogs) {
  // Asks for the existing manager, not through the ensure call that of uses, so a tick does not
  // create one.
  if (player::FileReferenceService* manager = dialogs.fileReferenceManager()) manager->service();
}

void FileReferenceConnections::serviceFileReferences() {
  // Does nothing until attach has supplied the dialogs.
  if (m_dialogs) FileReferenceManager::serviceOf(*m_dialogs);
}

void FileReferenceConnections::destroyLocalConnections() {
  if (m_dialogs) m_dialogs->destroyFileReferenceManager();
}

void FileReferenceManager::service() {
  // The browse goes first, so a record it activates gets its first active step in the same tick.
  serviceBrowse();
  serviceActive();
}

void FileReferenceManager::serviceBrowse() {
  if (!m_browse) return;
  const int32_t state = m_browse->state();
  if (state == BrowseInfo::kAnswered) {
    // Nothing is reported in this pass; the browse stays installed and its state is looked at
    // again on a later tick.
    m_browse->takeResult();
    return;
  }
  // Relies on the reportable states lying together in the enum, from kSelected to kSaveCancelled.
  // In any other state the browse is left in place.
  if (state < BrowseInfo::kSelected || state > BrowseInfo::kSaveCancelled) return;
  // Out before it reports, so a handler can start the next browse.
  std::unique_ptr<BrowseInfo> browse = std::move(m_browse);
  FileReference* file = browse->fileReference();
  switch (state) {
    case BrowseInfo::kSelected:
      browse->notify(FileReference::kSelected, 0);
      // Activation follows the report here, so a handler called by notify runs before the chosen
      // records join the active list. A null entry is ignored by activate.
      for (uint32_t i = 0; i < browse->fileCount(); ++i) activate(browse->fileReferenceAt(i));
      break;
    case BrowseInfo::kCancelled:
    case BrowseInfo::kDownloadCancelled:
      browse->notify(FileReference::kCancelled, 0);
      break;
    case BrowseInfo::kDownloadTarget:
      // The transfer itself is the platform download's; this platform has none.
      browse->notify(FileReference::kTargetChosen, 0);
      break;
    case BrowseInfo::kSaveTarget:
      if (file) {
        // For a save the order is reversed: the gate is open and the record active before the
        // target is reported.
        file->openSaveGate(true);
        activate(file);
      }
      browse->notify(FileReference::kTargetChosen, 0);
      break;
    case BrowseInfo::kSaveCancelled:
      if (file) file->openSaveGate(false);
      browse->notify(FileReference::kCancelled, 0);
      break;
  }
}

void FileReferenceManager::serviceActive() {
  FileReference* file = m_active;
  while (file) {
    // Read before the record is serviced, because unlinking it clears nextActive and deleting it
    // frees it.
    FileReference* next = file->nextActive;
    if (!file->heard()) {
      // Its object was collected: nothing can hear of it any more. A
      // record its object owns goes with the object's destruction.
      if (file->ownedByObject()) {
        // Leaves the active list only; the record stays on the list of every record until its
        // object lets it go.
        deactivate(file);
      } else {
        // Must precede the delete, since both lists and the current browse may still point at the
        // record.
        remove(file);
        delete file;
      }
    } else {
      file->serviceUpload();
      file->flushProgress();
      file->serviceTransfers();
    }
    file = next;
  }
}

}  // namespace velmora
