// BrowseInfo: one open or save dialog a script asked for, and its kinds.
// A browse is started (state 1, the dialog shown and waited for), the
// manager's service reads its result (state 2 to 3, 4, 7 or 8) and then
// reports it and deletes it.
//
// States: 0 made; 1 dialog shown; 2 closed with an answer, not yet read;
// 3 files selected; 4 open dialog cancelled; 5 download target chosen;
// 6 download cancelled; 7 save target chosen; 8 save dialog cancelled.
//
// Invariant: a browse is a collector root over its weak references; only
// waitForDialog may run off the main thread (when the platform's dialogs
// run on one), and it only writes the state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "platform/threads/PlatformThread.h"
#include "player/core/ClassicFileReferences.h"
#include "player/core/FileDialogs.h"

class CorePlayer;

namespace gc {
class GCWeakRef;
}
namespace player {
class PlayerFileDialogs;
class ScriptPlayer;
class SecurityContext;
struct PlayerParts;
}  // namespace player

namespace velmora {

class EventDispatcherObject;
class FileReference;
class FileReferenceManager;

class BrowseInfo : public gc::GCRoot {
 public:
  enum State : int32_t {
    kMade = 0,
    kShown = 1,
    kAnswered = 2,
    kSelected = 3,
    kCancelled = 4,
    kDownloadTarget = 5,
    kDownloadCancelled = 6,
    kSaveTarget = 7,
    kSaveCancelled = 8,
  };
  static constexpr uint32_t kThreadKind = 117;
  static constexpr int32_t kOpenDialogKind = 2;

  BrowseInfo(const player::PlayerParts& parts, player::SecurityContext* context);
  ~BrowseInfo() override;
  BrowseInfo(const BrowseInfo&) = delete;
  BrowseInfo& operator=(const BrowseInfo&) = delete;

  // Shows the dialog and waits for it (on a thread of its own when the
  // platform's dialogs run on one).
  void start();

  // ---- the kinds' operations, in slot order ----
  virtual void showDialog() = 0;
  virtual void waitForDialog() = 0;
  virtual void takeResult() = 0;
  // Reports the outcome to script (the record's report codes).
  virtual void notify(int32_t code, int32_t detail) = 0;
  virtual FileReference* fileReference() { return nullptr; }
  virtual void setFileReference(FileReference*) {}
  virtual uint32_t fileCount() { return fileReference() ? 1 : 0; }
  virtual FileReference* fileReferenceAt(uint32_t) { return fileReference(); }

  int32_t state() const { return m_state.load(); }
  void setState(int32_t state) { m_state.store(state); }
  void setInitialPath(const std::string& path) { m_initialPath.initFromText(path.c_str()); }
  void setTitle(const player::PlumoString& title) {
    m_title = title;
    m_hasTitle = true;
  }

 protected:
  const player::PlumoString* initialPathOrNull() const {
    return m_initialPath.length() ? &m_initialPath : nullptr;
  }
  const player::PlumoString* titleOrNull() const { return m_hasTitle ? &m_title : nullptr; }
  // The chosen paths of an open dialog; false for no value (state 4).
  bool readSelection(bool multiple, std::vector<std::string>& paths);
  // The filters as the dialog takes them: ended by an empty entry.
  static std::vector<player::FileFilterEntry> terminated(std::vector<player::FileFilterEntry> filters);

  // The player as the security scopes name it, and its dialogs.
  CorePlayer& m_player;
  player::PlayerFileDialogs& m_dialogs;
  player::SecurityContext* m_context;

 private:
  static void threadBody(void* self);

  player::PlumoString m_initialPath;
  player::PlumoString m_title;
  bool m_hasTitle = false;
  std::atomic<int32_t> m_state{kMade};
  platform::PlatformThread m_thread;
};

// What the open-dialog kinds share: the dialog with its filters, single or
// multiple selection.
class OpenDialogBrowse : public BrowseInfo {
 public:
  OpenDialogBrowse(const player::PlayerParts& parts, player::SecurityContext* context, bool multiple,
                   std::vector<player::FileFilterEntry> filters);
  void showDialog() override;
  void waitForDialog() override;

 protected:
  const bool m_multiple;

 private:
  std::vector<player::FileFilterEntry> m_filters;
};

// The open dialog for one file: the first selected path becomes the record's.
class SingleFileBrowse : public OpenDialogBrowse {
 public:
  SingleFileBrowse(FileReference* file, std::vector<player::FileFilterEntry> filters, bool multiple = false);
  void takeResult() override;
  void notify(int32_t code, int32_t detail) override;
  FileReference* fileReference() override { return m_file; }
  void setFileReference(FileReference* file) override { m_file = file; }

 private:
  FileReference* m_file;
};

// What the open dialogs of several files share: the records made for the
// chosen paths, in order, each pinned until the browse goes.
class MultipleSelectionBrowse : public OpenDialogBrowse {
 public:
  MultipleSelectionBrowse(const player::PlayerParts& parts, player::SecurityContext* context,
                          std::vector<player::FileFilterEntry> filters)
      : OpenDialogBrowse(parts, context, true, std::move(filters)) {}
  ~MultipleSelectionBrowse() override;
  uint32_t fileCount() override { return uint32_t(m_entries.size()); }
  FileReference* fileReferenceAt(uint32_t index) override;

 protected:
  // The entry takes the path as chosen in the browse's context (movie:
  // the one its script object belongs to, none for a classic one) and is
  // kept, so the activation that reports the outcome finds it.
  void addEntry(FileReference& entry, player::ScriptPlayer* movie, const std::string& path);

 private:
  std::vector<FileReference*> m_entries;
};

// The open dialog of a FileReferenceList: a new FileReference object per
// selected path, in order, appended to the list's fileList.
class MultipleSelectionBrowsePlus : public MultipleSelectionBrowse {
 public:
  MultipleSelectionBrowsePlus(FileReferenceManager& manager, EventDispatcherObject* list,
                              player::SecurityContext* context, player::ScriptPlayer* movie,
                              std::vector<player::FileFilterEntry> filters);
  void takeResult() override;
  void notify(int32_t code, int32_t detail) override;

 private:
  EventDispatcherObject* listObject() const;

  FileReferenceManager& m_manager;
  gc::GCWeakRef* m_list;  // covered by the root
  player::ScriptPlayer* m_movie;
};

// The open dialog for several files of a classic FileReferenceList: each
// chosen file gets a new classic file reference in the list's "fileList",
// and the list's "onSelect" or "onCancel" handler hears the outcome.
class MultipleSelectionBrowseClassic : public MultipleSelectionBrowse {
 public:
  MultipleSelectionBrowseClassic(const player::PlayerParts& parts,
                                 std::unique_ptr<player::ClassicFileList> list,
                                 player::SecurityContext* context,
                                 std::vector<player::FileFilterEntry> filters);
  ~MultipleSelectionBrowseClassic() override;
  void takeResult() override;
  void notify(int32_t code, int32_t detail) override;

 private:
  std::unique_ptr<player::ClassicFileList> m_list;  // pinned until the browse goes
};

// The save dialog of a record: the chosen target becomes its path, and the
// service opens the record's save gate by the outcome.
class SaveFileBrowse : public BrowseInfo {
 public:
  SaveFileBrowse(FileReference* file, const player::PlumoString& defaultName);
  // The name the dialog proposes.
  const player::PlumoString& defaultName() const { return m_defaultName; }
  void showDialog() override;
  void waitForDialog() override;
  void takeResult() override;
  void notify(int32_t code, int32_t detail) override;
  FileReference* fileReference() override { return m_file; }
  void setFileReference(FileReference* file) override { m_file = file; }

 private:
  FileReference* m_file;
  player::PlumoString m_defaultName;
  std::string m_chosenPath;
  std::unique_ptr<player::SaveTarget> m_saveTarget;
};

// The save dialog of a download: the chosen target becomes the record's
// path as for a save; its outcome is a download target or a cancel.
class DownloadFileBrowse final : public SaveFileBrowse {
 public:
  using SaveFileBrowse::SaveFileBrowse;
  void waitForDialog() override;
  void takeResult() override;

 private:
  void asDownloadState();
};

// The directory dialog of an application File: the dialog runs in
// waitForDialog; the chosen folder becomes the record's path.
class DirectoryBrowse : public BrowseInfo {
 public:
  explicit DirectoryBrowse(FileReference* file);
  void showDialog() override {}
  void waitForDialog() override;
  void takeResult() override;
  void notify(int32_t code, int32_t detail) override;
  FileReference* fileReference() override { return m_file; }
  void setFileReference(FileReference* file) override { m_file = file; }

 private:
  FileReference* m_file;
  player::PlumoFileString m_directory;
};

}  // namespace velmora
