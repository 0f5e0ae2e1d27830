// The File's asynchronous starts: the same checks as the synchronous forms
// (the containment of copies and moves is checked on the worker and
// reported as an event), then one work item pending on the File and queued
// on the platform globals' shared worker. See FileClasses.h.
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/filesystem/FileBackgroundWork.h"
#include "binding/filesystem/FileClasses.h"
#include "player/runtime/ZVGlobals.h"

namespace velmora {

void FileObject::ensureNoPendingWork() {
  if (m_pendingWork) throwIllegalOperation(kFunctionsCalledIncorrectSequenceError);
}

void FileObject::startWork(FileBackgroundWork* work) {
  m_pendingWork = work;
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  player::ZVGlobals* globals = playerCore->parts().globals;
  // Work that cannot be queued is deleted, which detaches it: nothing is
  // left pending.
  if (!globals) delete work;
  if (!globals ||
      !globals->queueBackgroundWork(work, &playerCore->parts().listed, &playerCore->parts().player))
    throwIllegalOperation(kFeatureAvailableTimeError);
}

void FileObject::copyToAsync(ScriptObject* destination, AotBool overwrite) {
  player::PlumoFileString to = checkDestination(destination, false);
  player::PlumoFileString from = checkedPath();
  ensureNoPendingWork();
  startWork(new CopyBackgroundWork(*this, from, to, overwrite != 0));
}

void FileObject::moveToAsync(ScriptObject* destination, AotBool overwrite) {
  player::PlumoFileString to = checkDestination(destination, true);
  player::PlumoFileString from = checkedPath();
  ensureNoPendingWork();
  startWork(new MoveBackgroundWork(*this, from, to, overwrite != 0));
}

void FileObject::deleteFileAsync() {
  checkWritePrivilege();
  player::PlumoFileString where = checkedPath();
  ensureNoPendingWork();
  startWork(new FileDeleteBackgroundWork(*this, where));
}

void FileObject::deleteDirectoryAsync(AotBool deleteDirectoryContents) {
  checkWritePrivilege();
  player::PlumoFileString where = checkedPath();
  ensureNoPendingWork();
  startWork(new DirectoryDeleteBackgroundWork(*this, where, deleteDirectoryContents != 0));
}

void FileObject::moveToTrashAsync() {
  checkWritePrivilege();
  player::PlumoFileString where = checkedPath();
  ensureNoPendingWork();
  startWork(new MoveToTrashBackgroundWork(*this, where));
}

void FileObject::getDirectoryListingAsync() {
  checkReadPrivilege();
  player::PlumoFileString where = checkedPath();
  ensureNoPendingWork();
  startWork(new DirectoryListBackgroundWork(*this, where, accessFlags(), fileInfo()));
}

}  // namespace velmora
