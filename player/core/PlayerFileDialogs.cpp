// The player's file-reference manager and its file dialogs (the records
// are FileDialogs.h's; the manager's release is the player's). The dialogs
// take their answers from the player's chooser; without one, or with its
// queue empty, every dialog ends as a cancel, as on a device without file
// dialogs.
#include <utility>

#include "player/core/CorePlayer.h"

using player::FileChoice;

player::FileReferenceService* CorePlayer::ensureFileReferenceManager() {
  if (!m_fileReferenceManager) m_fileReferenceManager = m_platform.makeFileReferenceManager();
  return m_fileReferenceManager;
}

namespace {

// The chooser's next answer into choice; a cancel when none is queued.
void takeAnswer(player::FileChooser* chooser, FileChoice& choice) {
  choice = FileChoice();
  if (chooser && !chooser->nextAnswer(choice)) choice = FileChoice();
}

}  // namespace

bool CorePlayer::showOpenDialog(int32_t, bool, player::SecurityContext*, const player::FileFilterEntry*,
                                const player::PlumoString*, const player::PlumoString*) {
  takeAnswer(m_fileChooser, m_fileChoice);
  return false;
}

bool CorePlayer::openDialogResult(int32_t, std::vector<std::string>& paths, player::SecurityContext*,
                                  bool multiple) {
  const FileChoice choice = std::exchange(m_fileChoice, FileChoice());
  if (choice.kind != FileChoice::Kind::kPaths || choice.paths.empty()) return false;
  paths = choice.paths;
  if (!multiple) paths.resize(1);
  return true;
}

bool CorePlayer::showDirectoryDialog(const player::PlumoString*, const void*,
                                     player::PlumoFileString& chosen) {
  FileChoice choice;
  takeAnswer(m_fileChooser, choice);
  // The phone's answer: closed, the directory left empty.
  if (choice.kind == FileChoice::Kind::kDirectory && !choice.paths.empty())
    chosen = player::PlumoFileString(choice.paths.front().c_str());
  return true;
}

bool CorePlayer::showSaveDialog(player::SecurityContext*, const player::PlumoString&,
                                const player::PlumoString*, const player::PlumoString*) {
  takeAnswer(m_fileChooser, m_fileChoice);
  return false;
}

bool CorePlayer::waitSaveDialog() {
  return m_fileChoice.kind == FileChoice::Kind::kSaveTarget && !m_fileChoice.paths.empty();
}

player::SaveTarget* CorePlayer::openSaveTarget(const void*) {
  const FileChoice choice = std::exchange(m_fileChoice, FileChoice());
  if (choice.kind != FileChoice::Kind::kSaveTarget || choice.paths.empty()) return nullptr;
  auto* target = new player::SaveTarget;
  target->path = player::PlumoFileString(choice.paths.front().c_str());
  return target;
}
