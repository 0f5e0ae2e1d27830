// The file streams' host in a running player; see PlayerFileStreamHost.h.
#include "binding/filesystem/PlayerFileStreamHost.h"

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/filesystem/FileClasses.h"
#include "binding/filesystem/FileStreamClasses.h"
#include "library/player/playerAbc/desktop/File.h"
#include "player/core/PlayerParts.h"
#include "player/runtime/ZVGlobals.h"
#include "vm/core/objects/ClassClosure.h"

namespace velmora {

namespace {

// Gives null for an object of another class, and the access checks below then do nothing.
FileReferenceObject* referenceOf(ScriptObject* file) { return dynamic_cast<FileReferenceObject*>(file); }

}  // namespace

// Returns false, leaving path unchanged, when the object isn't a FileObject or its path is empty.
bool PlayerFileStreamHost::filePath(ScriptObject* file, player::PlumoFileString& path) {
  auto* object = dynamic_cast<FileObject*>(file);
  if (!object || object->path().isEmpty()) return false;
  path = object->checkedPath();
  return true;
}

void PlayerFileStreamHost::checkFileSystemCapability() {
  auto* top = static_cast<PlayerToplevel*>(m_type.toplevel());
  // The capability is asked for before the player's parts are looked at, so a refusal there comes
  // ahead of the sequence error.
  static_cast<FileClass*>(top->getClassById(abc::player::cls::File))->requireCapability(FilePrivilege::kFile);
  // The accessors below use the globals, the queue and the file manager without testing them, so
  // this check has to come before them.
  player::ZVGlobals* globals = PlayerAvmCore::of(m_type.core())->parts().globals;
  if (!globals || !globals->messageQueue() || !FileClass::fileManagerOf(*PlayerAvmCore::of(m_type.core())))
    throwPlayerClassError(top, kIllegalOperationErrorClass, kFunctionsCalledIncorrectSequenceError);
}

void PlayerFileStreamHost::checkFileAccess(ScriptObject* file) {
  if (FileReferenceObject* reference = referenceOf(file)) reference->checkPathAccessPrivilege();
}

void PlayerFileStreamHost::checkReadAccess(ScriptObject* file) {
  if (FileReferenceObject* reference = referenceOf(file)) reference->checkReadPrivilege();
}

void PlayerFileStreamHost::checkWriteAccess(ScriptObject* file) {
  if (FileReferenceObject* reference = referenceOf(file)) reference->checkWritePrivilege();
}

CoreFileManager& PlayerFileStreamHost::fileManager() {
  return *FileClass::fileManagerOf(*PlayerAvmCore::of(m_type.core()));
}

// Hands out the factory and not a manager, because each worker creates and destroys its own on its
// own thread.
platform::FileManagerFactory& PlayerFileStreamHost::workerFileManagers() {
  return PlayerAvmCore::of(m_type.core())->parts().globals->fileManagers();
}

player::ASyncManager& PlayerFileStreamHost::messageQueue() {
  return *PlayerAvmCore::of(m_type.core())->parts().globals->messageQueue();
}

// The address of a part held by the core, so the result is not null and the caller doesn't own it.
player::ListedPlayer* PlayerFileStreamHost::listedPlayer() {
  return &PlayerAvmCore::of(m_type.core())->parts().listed;
}

}  // namespace velmora
