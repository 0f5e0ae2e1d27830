// PlayerFileDialogs: the player's file-reference manager and its file
// dialogs. The manager is made by the platform player's factory on first
// use and goes with the reset or the player; the dialogs take their answers
// from the chooser a host gives (without one, or with its queue empty,
// every dialog ends as a cancel, as on a device without file dialogs).
//
// Invariant: main thread only; a dialog takes at most one answer from the
// chooser, when it is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "player/core/FileDialogs.h"

namespace player {

class SecurityContext;

class PlayerFileDialogs {
 public:
  // The platform player's factory of the manager (null: it makes none).
  using ManagerMaker = std::function<FileReferenceService*()>;
  explicit PlayerFileDialogs(ManagerMaker makeManager) : m_makeManager(std::move(makeManager)) {}
  PlayerFileDialogs(const PlayerFileDialogs&) = delete;
  PlayerFileDialogs& operator=(const PlayerFileDialogs&) = delete;

  // The manager, made now when there is none (null when the platform makes
  // none).
  FileReferenceService* ensureFileReferenceManager();
  FileReferenceService* fileReferenceManager() const { return m_manager; }
  // The manager and every record it still owns go; the manager is taken
  // out first, so a record that asks for it while it goes finds none.
  void destroyFileReferenceManager();

  // The chooser that answers the dialogs (null: every dialog ends as a
  // cancel); the caller keeps it alive while the player lives.
  void setFileChooser(FileChooser* chooser) { m_chooser = chooser; }
  // The dialogs, with the phone's answers when no answer is queued: open,
  // save and directory dialogs all end as a cancel. Open dialogs are kind 2.
  bool dialogsRunOnThread() const { return false; }
  bool showOpenDialog(int32_t kind, bool multiple, SecurityContext* context, const FileFilterEntry* filters,
                      const PlumoString* initialPath, const PlumoString* title);
  bool waitOpenDialog() const { return true; }
  // The paths chosen in the open dialog; false when the dialog gave no
  // value (the phone's answer).
  bool openDialogResult(int32_t kind, std::vector<std::string>& paths, SecurityContext* context,
                        bool multiple);
  bool showDirectoryDialog(const PlumoString* title, const void* parameters, PlumoFileString& chosen);
  bool showSaveDialog(SecurityContext* context, const PlumoString& defaultName,
                      const PlumoString* initialPath, const PlumoString* title);
  bool waitSaveDialog() const;
  // A new target of the closed save dialog, owned by the caller; null when
  // none was chosen.
  SaveTarget* openSaveTarget(const void* browse);

 private:
  ManagerMaker m_makeManager;
  FileReferenceService* m_manager = nullptr;
  FileChooser* m_chooser = nullptr;
  // The answer the dialog shown last took from the chooser.
  FileChoice m_choice;
};

}  // namespace player
