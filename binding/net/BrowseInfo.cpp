// The browses: starting one, and what each kind shows, waits for, reads and
// reports; see BrowseInfo.h.
#include "binding/net/BrowseInfo.h"

#include <utility>

#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/playerAbc/events/Event.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/net/FileReference.h"
#include "binding/net/FileReferenceManager.h"
#include "player/core/PlayerFileDialogs.h"
#include "player/security/SecurityScopes.h"

namespace velmora {

namespace {
// The record gets the path and name of a selection, then its platform's
// file information and the information byte.
void takePath(CorePlayer& player, FileReference& file, const std::string& path, uint8_t info) {
  file.setPath(path);
  file.setName(FileReference::fileNameFromPath(path));
  file.refreshFileInfo(player);
  file.setFileInfo(info);
}

// A browse's outcome to its record, whose objects are let go first.
void reportTo(FileReference* file, int32_t code, int32_t detail) {
  if (!file) return;
  file->unpin();
  file->report(code, detail);
}
}  // namespace

BrowseInfo::BrowseInfo(const player::PlayerParts& parts, player::SecurityContext* context)
    : gc::GCRoot(parts.gc, nullptr, 0),
      m_player(parts.player),
      m_dialogs(parts.fileDialogs),
      m_context(context) {
  platform::initPlatformThread(&m_thread, kThreadKind);
}

BrowseInfo::~BrowseInfo() {
  // Asks a dialog thread to stop, then joins it, however long it waits.
  platform::destroyPlatformThread(&m_thread);
}

void BrowseInfo::start() {
  setState(kShown);
  showDialog();
  if (m_dialogs.dialogsRunOnThread() &&
      platform::startPlatformThread(&m_thread, &BrowseInfo::threadBody, this, 0) == 0)
    return;
  waitForDialog();
}

void BrowseInfo::threadBody(void* self) { static_cast<BrowseInfo*>(self)->waitForDialog(); }

bool BrowseInfo::readSelection(bool multiple, std::vector<std::string>& paths) {
  if (!m_dialogs.openDialogResult(kOpenDialogKind, paths, m_context, multiple) || paths.empty()) {
    setState(kCancelled);
    return false;
  }
  setState(kSelected);
  return true;
}

std::vector<player::FileFilterEntry> BrowseInfo::terminated(std::vector<player::FileFilterEntry> filters) {
  filters.emplace_back();
  return filters;
}

// ---- open dialogs ----

OpenDialogBrowse::OpenDialogBrowse(const player::PlayerParts& parts, player::SecurityContext* context,
                                   bool multiple, std::vector<player::FileFilterEntry> filters)
    : BrowseInfo(parts, context), m_multiple(multiple), m_filters(terminated(std::move(filters))) {}

void OpenDialogBrowse::showDialog() {
  m_dialogs.showOpenDialog(kOpenDialogKind, m_multiple, m_context, m_filters.data(), initialPathOrNull(),
                           titleOrNull());
}

void OpenDialogBrowse::waitForDialog() { setState(m_dialogs.waitOpenDialog() ? kAnswered : kCancelled); }

SingleFileBrowse::SingleFileBrowse(FileReference* file, std::vector<player::FileFilterEntry> filters,
                                   bool multiple)
    : OpenDialogBrowse(file->manager()->parts(), file->context(), multiple, std::move(filters)),
      m_file(file) {}

void SingleFileBrowse::takeResult() {
  std::vector<std::string> paths;
  if (!readSelection(m_multiple, paths)) return;
  player::SecurityContextScope scope(&m_player, m_context);
  if (m_file) takePath(m_player, *m_file, paths.front(), FileReference::kInfoOpenDialog);
}

void SingleFileBrowse::notify(int32_t code, int32_t detail) { reportTo(m_file, code, detail); }

// ---- several files ----

MultipleSelectionBrowse::~MultipleSelectionBrowse() {
  for (FileReference* entry : m_entries) entry->unpin();
}

FileReference* MultipleSelectionBrowse::fileReferenceAt(uint32_t index) {
  return index < m_entries.size() ? m_entries[index] : nullptr;
}

void MultipleSelectionBrowse::addEntry(FileReference& entry, player::ScriptPlayer* movie,
                                       const std::string& path) {
  entry.pin();
  m_entries.push_back(&entry);
  entry.setContext(m_context, movie);
  takePath(m_player, entry, path, FileReference::kInfoOpenDialog);
}

// ---- several files of a FileReferenceList ----

MultipleSelectionBrowsePlus::MultipleSelectionBrowsePlus(FileReferenceManager& manager,
                                                         EventDispatcherObject* list,
                                                         player::SecurityContext* context,
                                                         player::ScriptPlayer* movie,
                                                         std::vector<player::FileFilterEntry> filters)
    : MultipleSelectionBrowse(manager.parts(), context, std::move(filters)),
      m_manager(manager),
      m_list(list ? gc::GC::getWeakRef(list) : nullptr),
      m_movie(movie) {
  setRange(&m_list, sizeof m_list);
}

EventDispatcherObject* MultipleSelectionBrowsePlus::listObject() const {
  return m_list ? static_cast<EventDispatcherObject*>(m_list->get()) : nullptr;
}

void MultipleSelectionBrowsePlus::takeResult() {
  std::vector<std::string> paths;
  if (!readSelection(m_multiple, paths)) return;
  player::SecurityContextScope scope(&m_player, m_context);
  EventDispatcherObject* list = listObject();
  for (const std::string& path : paths) {
    FileReference* entry = m_manager.host().newListEntry(m_manager, list);
    if (!entry) continue;
    addEntry(*entry, m_movie, path);
    m_manager.host().appendToFileList(list, entry->scriptObject());
  }
}

void MultipleSelectionBrowsePlus::notify(int32_t code, int32_t) {
  EventDispatcherObject* list = listObject();
  if (!list) return;
  player::SecurityContextScope scope(&m_player, m_context);
  m_manager.host().dispatchFileEvent(
      *list, {code == FileReference::kSelected ? "select" : "cancel", abc::player::cls::Event});
}

// ---- several files of a classic FileReferenceList ----

MultipleSelectionBrowseClassic::MultipleSelectionBrowseClassic(const player::PlayerParts& parts,
                                                               std::unique_ptr<player::ClassicFileList> list,
                                                               player::SecurityContext* context,
                                                               std::vector<player::FileFilterEntry> filters)
    : MultipleSelectionBrowse(parts, context, std::move(filters)), m_list(std::move(list)) {
  if (m_list) m_list->setPinned(true);
}

MultipleSelectionBrowseClassic::~MultipleSelectionBrowseClassic() {
  if (m_list) m_list->setPinned(false);
}

void MultipleSelectionBrowseClassic::takeResult() {
  std::vector<std::string> paths;
  if (!readSelection(m_multiple, paths) || !m_list || !m_list->alive()) return;
  player::SecurityContextScope scope(&m_player, m_context);
  for (const std::string& path : paths) {
    // The service names its records by their address.
    auto* entry = reinterpret_cast<FileReference*>(m_list->appendNewEntry());
    if (entry) addEntry(*entry, nullptr, path);
  }
}

void MultipleSelectionBrowseClassic::notify(int32_t code, int32_t) {
  if (!m_list || !m_list->alive()) return;
  player::SecurityContextScope scope(&m_player, m_context);
  m_list->callHandler(code == FileReference::kSelected ? "onSelect" : "onCancel", {});
}

// ---- save ----

SaveFileBrowse::SaveFileBrowse(FileReference* file, const player::PlumoString& defaultName)
    : BrowseInfo(file->manager()->parts(), file->context()), m_file(file), m_defaultName(defaultName) {}

void SaveFileBrowse::showDialog() {
  m_dialogs.showSaveDialog(m_context, m_defaultName, initialPathOrNull(), titleOrNull());
}

void SaveFileBrowse::waitForDialog() { setState(m_dialogs.waitSaveDialog() ? kAnswered : kSaveCancelled); }

void SaveFileBrowse::takeResult() {
  m_saveTarget.reset(m_dialogs.openSaveTarget(this));
  const char* path = m_saveTarget ? m_saveTarget->path.utf8() : nullptr;
  if (!path) {
    setState(kSaveCancelled);
    return;
  }
  m_chosenPath = path;
  if (m_file) takePath(m_player, *m_file, m_chosenPath, FileReference::kInfoSaveTarget);
  setState(kSaveTarget);
}

void SaveFileBrowse::notify(int32_t code, int32_t detail) { reportTo(m_file, code, detail); }

// ---- download ----

void DownloadFileBrowse::asDownloadState() {
  if (state() == kSaveTarget) setState(kDownloadTarget);
  else if (state() == kSaveCancelled) setState(kDownloadCancelled);
}

void DownloadFileBrowse::waitForDialog() {
  SaveFileBrowse::waitForDialog();
  asDownloadState();
}

void DownloadFileBrowse::takeResult() {
  SaveFileBrowse::takeResult();
  asDownloadState();
}

// ---- directory ----

DirectoryBrowse::DirectoryBrowse(FileReference* file)
    : BrowseInfo(file->manager()->parts(), file->context()), m_file(file) {}

void DirectoryBrowse::waitForDialog() {
  setState(m_dialogs.showDirectoryDialog(titleOrNull(), nullptr, m_directory) ? kAnswered : kCancelled);
}

void DirectoryBrowse::takeResult() {
  const char* directory = m_directory.utf8();
  if (!directory || !*directory) {
    setState(kCancelled);
    return;
  }
  if (m_file) {
    m_file->clearFileInfo();
    takePath(m_player, *m_file, directory, FileReference::kInfoFromFile);
  }
  setState(kSelected);
}

void DirectoryBrowse::notify(int32_t code, int32_t detail) { reportTo(m_file, code, detail); }

}  // namespace velmora
