// FileReferenceManager: the player's file references (every record, newest
// first, and the active ones, the records with an operation running) and
// its one browse (BrowseInfo.h), serviced once per tick on the main thread:
// the browse advances through its states, then every active record gets its
// upload, progress and load and save steps.
//
// Invariants: at most one browse exists; the service takes a finished
// browse out before it reports, so a handler may start the next one at
// once. A record is deleted only through the manager's service (its object
// gone) or the manager's destruction, never while a list walk holds it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "player/core/ClassicFileReferences.h"
#include "player/core/FileDialogs.h"
#include "player/core/PlayerFileDialogs.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerMediaConnections.h"

namespace velmora {

class BrowseInfo;
class EventDispatcherObject;
class FileReference;
class FileReferenceHost;

class FileReferenceManager : public player::FileReferenceService {
 public:
  FileReferenceManager(const player::PlayerParts& parts, FileReferenceHost& host);
  ~FileReferenceManager() override;
  FileReferenceManager(const FileReferenceManager&) = delete;
  FileReferenceManager& operator=(const FileReferenceManager&) = delete;

  // The manager of the player, made on first use; null when the platform
  // makes none.
  static FileReferenceManager* of(player::PlayerFileDialogs& dialogs);

  // The browse that picks the record's file; false when a browse exists or
  // for a null record.
  bool browse(FileReference* file, std::vector<player::FileFilterEntry> filters);
  // The browse of a FileReferenceList object; false when a browse exists.
  bool browseMultiple(EventDispatcherObject* list, std::vector<player::FileFilterEntry> filters);
  // The browse of a classic FileReferenceList object for the running code;
  // false when a browse exists or for no list.
  bool browseMultipleClassic(std::unique_ptr<player::ClassicFileList> list,
                             std::vector<player::FileFilterEntry> filters);
  // The save dialog for the record; -1 when a browse exists, 1 when started.
  int32_t save(FileReference* file, const player::PlumoString& defaultName);
  // The browses of the application File: mode 0 a directory, 1 one file to
  // open, 3 a save target (proposed name: the file's name unless its path
  // is a directory). 0 when a browse exists or for another mode, else 1.
  int32_t browseForFile(FileReference* file, int32_t mode, std::vector<player::FileFilterEntry> filters,
                        const player::PlumoString* title);
  // The same for a browse of the caller's kind (the File class's selection
  // of several files), made once the file's context is bound; 0 when a
  // browse exists or the maker makes none.
  using BrowseMaker = std::function<std::unique_ptr<BrowseInfo>(FileReference&)>;
  int32_t browseForFileWith(FileReference* file, const BrowseMaker& make, const player::PlumoString* title);
  // The portable download: the URL resolved against the record's context
  // (-2 unless HTTP or HTTPS), the given name or the URL's last path
  // component before any query (-3 none, -4 a refused character), then the
  // download dialog (1; -1 when a browse exists). A platform may replace it.
  virtual int32_t download(FileReference* file, const char* url, const char* defaultName);

  // A new record bound to the object (by weak reference), at the head of
  // the list of every record.
  FileReference* createFileReference(EventDispatcherObject* object);
  FileReference* findById(int32_t id) const;
  // The next identification number of a transfer (never 0).
  int32_t nextId() { return ++m_lastId; }
  // Unlinks the record from both lists; the browse forgets it.
  void remove(FileReference* file);
  // To the head of the active list (taken out first when there).
  void activate(FileReference* file);
  void deactivate(FileReference* file);

  void service() override;
  // The step of the player's tick: the manager's service, when the player
  // has a manager (none is made for it).
  static void serviceOf(player::PlayerFileDialogs& dialogs);

  CorePlayer& player() const { return m_parts.player; }
  const player::PlayerParts& parts() const { return m_parts; }
  FileReferenceHost& host() const { return m_host; }
  BrowseInfo* currentBrowse() const { return m_browse.get(); }
  FileReference* files() const { return m_files; }
  FileReference* active() const { return m_active; }

 protected:
  // The platform's record kind.
  virtual FileReference* makeRecord(EventDispatcherObject* object);
  // Installs and starts the browse.
  void install(std::unique_ptr<BrowseInfo> browse);

 private:
  void serviceBrowse();
  void serviceActive();

  player::PlayerParts m_parts;
  FileReferenceHost& m_host;
  std::unique_ptr<BrowseInfo> m_browse;
  FileReference* m_files = nullptr;
  FileReference* m_active = nullptr;
  int32_t m_lastId = 0;
};

// The player's media-connection service as far as file references go: the
// tick's step services the player's manager, and the reset's destruction
// of the managers takes it away. The subsystem that serves the player's
// connections derives from it; the player's file dialogs, which hold its
// manager, are attached once the player is made.
class FileReferenceConnections : public player::PlayerMediaConnections {
 public:
  void attach(player::PlayerFileDialogs* dialogs) { m_dialogs = dialogs; }
  void serviceFileReferences() override;
  void destroyLocalConnections() override;

 private:
  player::PlayerFileDialogs* m_dialogs = nullptr;
};

}  // namespace velmora
