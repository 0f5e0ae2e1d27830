// The player's file-reference manager and its file dialogs (see the
// header).
#include "player/core/PlayerFileDialogs.h"

namespace player {

FileReferenceService* PlayerFileDialogs::ensureFileReferenceManager() {
  if (!m_manager && m_makeManager) m_manager = m_makeManager();
  return m_manager;
}

void PlayerFileDialogs::destroyFileReferenceManager() { delete std::exchange(m_manager, nullptr); }

namespace {

// The chooser's next answer into choice; a cancel when none is queued.
void takeAnswer(FileChooser* chooser, FileChoice& choice) {
  choice = FileChoice();
  if (chooser && !chooser->nextAnswer(choice)) choice = FileChoice();
}

}  // namespace

bool PlayerFileDialogs::showOpenDialog(int32_t, bool, SecurityContext*, const FileFilterEntry*,
                                       const PlumoString*, const PlumoString*) {
  takeAnswer(m_chooser, m_choice);
  return false;
}

bool PlayerFileDialogs::openDialogResult(int32_t, std::vector<std::string>& paths, SecurityContext*,
                                         bool multiple) {
  const FileChoice choice = std::exchange(m_choice, FileChoice());
  if (choice.kind != FileChoice::Kind::kPaths || choice.paths.empty()) return false;
  paths = choice.paths;
  if (!multiple) paths.resize(1);
  return true;
}

bool PlayerFileDialogs::showDirectoryDialog(const PlumoString*, const void*, PlumoFileString& chosen) {
  FileChoice choice;
  takeAnswer(m_chooser, choice);
  // The phone's answer: closed, the directory left empty.
  if (choice.kind == FileChoice::Kind::kDirectory && !choice.paths.empty())
    chosen = PlumoFileString(choice.paths.front().c_str());
  return true;
}

bool PlayerFileDialogs::showSaveDialog(SecurityContext*, const PlumoString&, const PlumoString*,
                                       const PlumoString*) {
  takeAnswer(m_chooser, m_choice);
  return false;
}

bool PlayerFileDialogs::waitSaveDialog() const {
  return m_choice.kind == FileChoice::Kind::kSaveTarget && !m_choice.paths.empty();
}

SaveTarget* PlayerFileDialogs::openSaveTarget(const void*) {
  const FileChoice choice = std::exchange(m_choice, FileChoice());
  if (choice.kind != FileChoice::Kind::kSaveTarget || choice.paths.empty()) return nullptr;
  auto* target = new SaveTarget;
  target->path = PlumoFileString(choice.paths.front().c_str());
  return target;
}

}  // namespace player
