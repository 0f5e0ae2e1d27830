// The File natives: queries, the class initialiser's answers, paths and
// URLs, listings, synchronous changes and the browses; the asynchronous
// starts are in FileClassesAsync.cpp. See FileClasses.h.
#include "binding/filesystem/FileClasses.h"

#include <string>
#include <string_view>
#include <vector>

#include "classic/values/CharsetTable.h"
#include "library/player/playerAbc/desktop/File.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/data/DataIO.h"
#include "player/util/CodePages.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/filesystem/FileBackgroundWork.h"
#include "binding/net/BrowseInfo.h"
#include "binding/net/FileFilterClasses.h"
#include "binding/net/FileReference.h"
#include "binding/net/FileReferenceManager.h"
#include "player/core/PlayerFileDialogs.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityScopes.h"
#include "player/services/CoreFileManager.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"

namespace velmora {

namespace p = abc::player;
using player::PlumoFileString;

namespace {

// The access flags that place a File in a protected area.
constexpr uint8_t kProtectedAreas = FileReferenceObject::kInAppStorage | FileReferenceObject::kInTemporary |
                                    FileReferenceObject::kInAppDirectory;

// A null text gives an empty script string, so callers can pass on a file manager's text without
// testing it first.
String* stringOf(AvmCore* core, const char* utf8) { return core->newStringFromUtf8Z(utf8 ? utf8 : ""); }

// The byte offset in UTF-8 text after `units` UTF-16 units (the redline
// counts the characters of a script string); the text's end when shorter.
size_t utf8OffsetOfUnits(std::string_view text, size_t units) {
  // Walks whole characters, never stopping inside one. For the text "é😀a" (2, 4 and 1 bytes) three
  // units give byte 6: "é" takes one unit, the emoji two. Two units give byte 2, since the emoji
  // needs two and only one is left.
  size_t at = 0;
  while (at < text.size() && units > 0) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A four-byte sequence encodes a character above U+FFFF, which a script string holds as a
    // surrogate pair, hence two units.
    const size_t weight = length == 4 ? 2 : 1;
    if (weight > units) break;
    units -= weight;
    at += length;
  }
  // A sequence cut off at the end of the text can carry the offset past the last byte; the clamp
  // keeps it valid for substr, which throws for a start beyond the end.
  return at < text.size() ? at : text.size();
}

// Being noreturn, it lets callers use the values they tested straight after the call, with no else
// branch.
[[noreturn]] void throwIllegal(PlayerToplevel* top, int32_t id) {
  PlayerAvmCore::of(top->core())->throwPlayerError(top->getClassById(p::cls::IllegalOperationError), id);
}

}  // namespace

// ---- the class ----

CoreFileManager* FileClass::fileManagerOf(PlayerAvmCore& core) {
  if (auto* manager = static_cast<FileReferenceManager*>(core.parts().fileDialogs.fileReferenceManager()))
    if (CoreFileManager* files = manager->host().fileManager()) return files;
  player::ZVGlobals* globals = core.parts().globals;
  return globals ? globals->fileManager() : nullptr;
}

// Every instance is created as a FileObject; the static_casts in checkedFile, makeChild and
// getRootDirectories rely on this.
ScriptObject* FileClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  requireCapability(FilePrivilege::kFile);
  return ScriptObject::createSized<FileObject>(ivtable, ivtable, prototype);
}

void FileClass::requireCapability(FilePrivilege privilege) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  String* name = privilegeName(privilege);
  PlayerAvmCore::of(core())->checkPermission(top, toUtf8String(name).c_str());
}

// The cast tests no type, so the argument has to be a File and not just some FileReference;
// nativePathFor and checkAccessFor cast only to the base class and take either.
FileObject* FileClass::checkedFile(ScriptObject* file) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!file) top->checkNullArgument(kNullObjectAtom, "fileReference");
  return static_cast<FileObject*>(file);
}

String* FileClass::nativePathFor(ScriptObject* file) {
  // Any FileReference: the path of its record, or null.
  auto* reference = static_cast<FileReferenceObject*>(file);
  // The tests run left to right, each guarding the next: a null argument, a reference without a
  // record and a record without a path all answer null and raise nothing.
  if (!reference || !reference->record() || !reference->record()->path()) return nullptr;
  return stringOf(core(), reference->record()->path()->c_str());
}

// The redline is the number of UTF-16 units of the path that make up its protected folder;
// checkedPath takes 0 to mean the whole path.
uint32_t FileClass::redlineFor(ScriptObject* file) { return checkedFile(file)->fileInfo(); }

uint32_t FileClass::flagsFor(ScriptObject* file) { return checkedFile(file)->accessFlags(); }

// Without a file the question is about the running code alone, so the general read capability is
// asked for; with one, the object makes its own check. The undefined result carries no meaning: a
// refusal shows only as an error.
Atom FileClass::checkAccessFor(ScriptObject* file) {
  if (!file) requireCapability(FilePrivilege::kRead);
  else static_cast<FileReferenceObject*>(file)->checkReadPrivilege();
  return kUndefinedAtom;
}

Atom FileClass::checkPathAccessFor(ScriptObject* file) {
  checkedFile(file)->checkPathAccessPrivilege();
  return kUndefinedAtom;
}

Atom FileClass::checkUpdateFor(ScriptObject* file) {
  checkedFile(file)->checkWritePrivilege();
  return kUndefinedAtom;
}

String* FileClass::urlFromPath(String* path) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  CoreFileManager* files = fileManagerOf(*PlayerAvmCore::of(core()));
  PlumoFileString text(toUtf8String(path).c_str());
  std::string url;
  // The order of the tests matters: fileUrlOfPath is reached only with a path and a manager, and
  // url is used only once it has reported success. All three failures raise the same error.
  if (!path || !files || !files->fileUrlOfPath(text, url))
    throwIllegal(top, kFunctionsCalledIncorrectSequenceError);
  return stringOf(core(), url.c_str());
}

String* FileClass::pathFromUrl(String* url) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  CoreFileManager* files = fileManagerOf(*PlayerAvmCore::of(core()));
  PlumoFileString path;
  // Kept in a named string so that the pointer handed to pathOfFileUrl stays valid during the
  // call.
  const std::string text = toUtf8String(url);
  if (!url || !files || !files->pathOfFileUrl(text.c_str(), path))
    throwIllegal(top, kFunctionsCalledIncorrectSequenceError);
  return stringOf(core(), path.utf8());
}

String* FileClass::initSeparator() {
  // newStringFromUtf8Z reads up to a zero byte, so the single character needs its own terminator.
  const char separator[2] = {player::kPathSeparator, 0};
  return core()->newStringFromUtf8Z(separator);
}

String* FileClass::initSystemCharset() {
  int codePage = platform::systemCodePage();
  const classic::CharsetTableNames names;
  // Covers both a platform that reports no code page and one whose code page has no name in the
  // table. The name is looked up again below because codePage may have changed here.
  if (codePage == 0 || !names.charsetName(codePage, 0)) codePage = platform::kCodePageMacRoman;
  const char* name = names.charsetName(codePage, 0);
  if (!name) throwIllegal(static_cast<PlayerToplevel*>(toplevel()), kFeatureAvailableTimeError);
  return core()->newStringFromUtf8Z(name);
}

// Runs any manager query that fills in a path and reports success, which is why the temporary-file
// natives use it too. A query that succeeds but leaves no text counts as a failure, so the result
// is never built from a null text.
String* FileClass::folder(bool (CoreFileManager::*query)(PlumoFileString&)) {
  CoreFileManager* files = fileManagerOf(*PlayerAvmCore::of(core()));
  PlumoFileString path;
  if (!files || !(files->*query)(path) || !path.utf8())
    throwIllegal(static_cast<PlayerToplevel*>(toplevel()), kFeatureAvailableTimeError);
  return stringOf(core(), path.utf8());
}

String* FileClass::initUserDir() { return folder(&CoreFileManager::userHomeFolder); }
String* FileClass::initDocumentsDir() { return folder(&CoreFileManager::documentsFolder); }
String* FileClass::initDesktopDir() { return folder(&CoreFileManager::desktopFolder); }
String* FileClass::initAppDataDirRoot() { return folder(&CoreFileManager::applicationSupportFolder); }

namespace {

String* runtimeRecord(AvmCore* core, PlayerCoreOperations::RuntimeRecord which) {
  return PlayerAvmCore::of(core)->runtimeRecordText(which);
}

}  // namespace

String* FileClass::initAppResourceDir() {
  requireCapability(FilePrivilege::kFile);
  String* folder = runtimeRecord(core(), PlayerCoreOperations::RuntimeRecord::kApplicationDirectory);
  // A missing record is an error here, while applicationId and publisherId hand the null on to
  // their caller.
  if (!folder) throwIllegal(static_cast<PlayerToplevel*>(toplevel()), kFeatureAvailableTimeError);
  return folder;
}

String* FileClass::applicationId() {
  return runtimeRecord(core(), PlayerCoreOperations::RuntimeRecord::kApplicationId);
}

String* FileClass::publisherId() {
  return runtimeRecord(core(), PlayerCoreOperations::RuntimeRecord::kPublisherId);
}

String* FileClass::createTempFile() {
  // Has to come before the query: the query itself creates the file, so a refused caller must not
  // get that far.
  requireCapability(FilePrivilege::kWrite);
  return folder(&CoreFileManager::createTempFile);
}

String* FileClass::createTempDirectory() {
  requireCapability(FilePrivilege::kWrite);
  return folder(&CoreFileManager::createTempDirectory);
}

ArrayObject* FileClass::getRootDirectories() {
  requireCapability(FilePrivilege::kRead);
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ArrayObject* roots = top->arrayClass()->newArray();
  CoreFileManager* files = fileManagerOf(*PlayerAvmCore::of(core()));
  player::FileEntry entry;
  // Opening the listing already fills entry with the first volume, hence the do-while below, which
  // uses entry before asking for the next. Without a manager or a listing the answer is an empty
  // array.
  player::IFileIterator* listing = files ? files->volumeListing(entry) : nullptr;
  if (!listing) return roots;
  // The paths are copied out and the listing closed before any File is constructed, so an error
  // raised by a constructor cannot leave the listing open.
  std::vector<std::string> paths;
  do {
    if (entry.kind != 2 && entry.kind != 3 && entry.name.utf8()) paths.emplace_back(entry.name.utf8());
  } while (files->nextEntry(listing, entry));
  files->closeListing(listing);
  for (const std::string& path : paths) {
    // The compiled constructor takes the path as a native path.
    auto* root = static_cast<FileObject*>(top->constructWithSignature<"s">(this, path.c_str()));
    // A construction that yields nothing still takes its place in the array, as null.
    const Atom value = root ? root->asAtom() : kNullObjectAtom;
    roots->push(&value, 1);
  }
  return roots;
}

// ---- the object ----

FileObject::FileObject(VTable* ivtable, ScriptObject* prototype) : FileReferenceObject(ivtable, prototype) {}

FileObject::~FileObject() {
  // The work was created with a reference to this File and may outlive it on the worker, so the
  // link is cut before the object goes.
  if (m_pendingWork) m_pendingWork->detach();
}

// Returns a reference because a missing manager raises an error here; callers need no null test,
// but any call of this may throw.
CoreFileManager& FileObject::files() {
  CoreFileManager* manager = record() ? record()->host().fileManager() : nullptr;
  if (!manager) manager = FileClass::fileManagerOf(*PlayerAvmCore::of(core()));
  if (!manager) throwIllegalOperation(kFeatureAvailableTimeError);
  return *manager;
}

void FileObject::throwIoError(int32_t id) {
  throwPlayerClassError(toplevel(), DataIOBase::kIOErrorClass, id);
}

// Call it directly after the failed operation: the code belongs to the manager's latest error, and
// another manager call in between could replace it.
void FileObject::throwLastError() { throwIoError(files().lastErrorCode()); }

PlumoFileString FileObject::path() const {
  if (!record() || !record()->path()) return PlumoFileString();
  return PlumoFileString(record()->path()->c_str());
}

// Makes no privilege check of its own, so callers do that first. A File with none of the
// protected-area flags gets its path back untouched.
PlumoFileString FileObject::checkedPath() {
  PlumoFileString full = path();
  if (!(accessFlags() & kProtectedAreas)) return full;
  // The protected folder is the path's first redline characters; what
  // follows must stay inside it once its links are resolved.
  const std::string text = full.utf8() ? full.utf8() : "";
  // With redline 9, "/data/app/sub/x" splits into the folder "/data/app" and the rest "/sub/x".
  // With redline 0 the cut is at the end, the rest is empty and the next test returns the path as
  // it is.
  size_t cut = fileInfo() == 0 ? text.size() : utf8OffsetOfUnits(text, fileInfo());
  const std::string_view relative = std::string_view(text).substr(cut);
  // The protected folder itself, with or without a closing slash, has nothing below it to resolve.
  if (relative.empty() || relative == "/") return full;
  PlumoFileString folder(text.substr(0, cut).c_str());
  PlumoFileString resolved;
  if (!files().containedPath(folder, relative, resolved)) throwIoError(player::kFileErrorAccessDenied);
  return full;
}

FileObject* FileObject::makeChild(PlayerToplevel* top, const std::string& path, uint32_t flags,
                                  uint32_t redline) {
  // The File is constructed without arguments and given its path afterwards, because flags and
  // redline have to be set together with it. The result can be null, which callers store as a null
  // element.
  auto* child = static_cast<FileObject*>(top->constructWithSignature(top->getClassById(p::cls::File)));
  if (child) child->initFromPath(path, flags, redline);
  return child;
}

// ---- queries ----

AotBool FileObject::exists() {
  // A path that leads out of its protected folder raises an IOError and is not answered with
  // false; the next four queries behave alike.
  checkReadPrivilege();
  PlumoFileString where = checkedPath();
  return files().fileExists(where);
}

AotBool FileObject::isDirectory() {
  checkReadPrivilege();
  PlumoFileString where = checkedPath();
  return files().isFolder(where);
}

AotBool FileObject::isHidden() {
  checkReadPrivilege();
  PlumoFileString where = checkedPath();
  return files().isHidden(where);
}

AotBool FileObject::isSymbolicLink() {
  checkReadPrivilege();
  PlumoFileString where = checkedPath();
  return files().isSymbolicLink(where);
}

AotBool FileObject::isPackage() {
  checkReadPrivilege();
  PlumoFileString where = checkedPath();
  return files().isPackage(where);
}

AotBool FileObject::isBlackListed() {
  PlumoFileString where = path();
  return files().isBlackListed(where);
}

// The base file manager keeps no downloaded marks: nothing is downloaded,
// and marking succeeds.
AotBool FileObject::downloadedStatus() { return false; }

void FileObject::setDownloadedStatus(AotBool) {}

ScriptObject* FileObject::icon() {
  checkReadPrivilege();
  return nullptr;  // this platform's file references have no icons
}

double FileObject::spaceAvailable() {
  checkReadPrivilege();
  PlumoFileString where = checkedPath();
  double freeBytes = 0;
  // A failed query also answers 0, so a caller cannot tell it from a full volume.
  if (!files().volumeFreeSpace(where, freeBytes)) return 0;
  return freeBytes;
}

String* FileObject::canonicalPath() {
  if (!record() || !record()->path()) throwIllegalOperation(kFunctionsCalledIncorrectSequenceError);
  // path() returns a copy, so canonicalize rewrites only this local and the File keeps the path it
  // had. Whatever it leaves there is the answer.
  PlumoFileString where = path();
  files().canonicalize(where);
  return stringOf(core(), where.utf8());
}

ArrayObject* FileObject::getDirectoryListing() {
  checkReadPrivilege();
  PlumoFileString where = checkedPath();
  CoreFileManager& manager = files();
  // Existence is tested before the kind, so that a missing path and a plain file are reported as
  // two different errors.
  if (!manager.fileExists(where)) throwIoError(player::kFileErrorNotFound);
  if (!manager.isFolder(where)) throwIoError(player::kFileErrorNotFolder);
  // Names are collected and the listing closed before the first child is made, as in
  // getRootDirectories: making Files can raise errors. A listing that cannot be opened gives an
  // empty array.
  std::vector<std::string> names;
  player::FileEntry entry;
  if (player::IFileIterator* listing = manager.openListing(where, entry)) {
    do {
      if (entry.kind != 2 && entry.kind != 3 && entry.name.utf8()) names.emplace_back(entry.name.utf8());
    } while (manager.nextEntry(listing, entry));
    manager.closeListing(listing);
  }
  PlayerToplevel* top = playerToplevel();
  ArrayObject* children = top->arrayClass()->newArray();
  for (const std::string& name : names) {
    PlumoFileString child(where);
    child.appendPathUtf8(name.c_str());
    // The children inherit the redline unchanged, since the protected folder is still the same
    // leading part of the longer path: below "/data/app" with redline 9, the child
    // "/data/app/a.txt" is checked for "/a.txt".
    FileObject* made = makeChild(top, child.utf8(), accessFlags(), fileInfo());
    const Atom value = made ? made->asAtom() : kNullObjectAtom;
    children->push(&value, 1);
  }
  return children;
}

// ---- synchronous changes ----

void FileObject::createDirectory() {
  checkWritePrivilege();
  PlumoFileString where = checkedPath();
  if (!files().createFolders(where)) throwLastError();
}

void FileObject::deleteFile() {
  checkWritePrivilege();
  PlumoFileString where = checkedPath();
  if (!files().deleteFile(where)) throwLastError();
}

void FileObject::deleteDirectory(AotBool deleteDirectoryContents) {
  checkWritePrivilege();
  PlumoFileString where = checkedPath();
  const bool done =
      deleteDirectoryContents ? files().deleteDirectoryTree(where) : files().removeFolder(where);
  if (!done) throwLastError();
}

void FileObject::moveToTrash() {
  checkWritePrivilege();
  PlumoFileString where = checkedPath();
  // This is deleteTree, not the deleteDirectoryTree that deleteDirectory uses, so the two natives
  // need not treat a path alike.
  if (!files().deleteTree(where)) throwLastError();
}

PlumoFileString FileObject::checkDestination(ScriptObject* destination, bool move) {
  PlayerToplevel* top = playerToplevel();
  if (!destination) top->checkNullArgument(kNullObjectAtom, "destination");
  // Any FileReference may be a destination, so only the base class is assumed until the class test
  // further down.
  auto* target = static_cast<FileReferenceObject*>(destination);
  if (!target->record() || !target->record()->path())
    throwIllegalOperation(kFunctionsCalledIncorrectSequenceError);
  // A copy only reads this File, whereas a move also takes it away from its old place and so needs
  // the write privilege.
  move ? checkWritePrivilege() : checkReadPrivilege();
  target->checkWritePrivilege();
  // The containment check exists only on File; the test also makes the cast valid. The source path
  // is not covered here, so each caller runs checkedPath on it afterwards.
  if (top->isInstanceOfClassId(destination->asAtom(), p::cls::File))
    return static_cast<FileObject*>(destination)->checkedPath();
  return PlumoFileString(target->record()->path()->c_str());
}

void FileObject::copyTo(ScriptObject* destination, AotBool overwrite) {
  // Must stay ahead of checkedPath: the privilege check of this File happens inside
  // checkDestination.
  PlumoFileString to = checkDestination(destination, false);
  PlumoFileString from = checkedPath();
  CoreFileManager& manager = files();
  // Tested before the manager is asked to copy, so a refusal leaves both places as they were.
  if (FileBackgroundWork::destinationContainsSource(manager, from, to))
    throwIoError(kCopyMoveFileDirectoryError);
  if (!manager.copyFile(from, to, overwrite != 0)) throwLastError();
}

void FileObject::moveTo(ScriptObject* destination, AotBool overwrite) {
  // Passing true asks for the write privilege on this File as well as on the destination.
  PlumoFileString to = checkDestination(destination, true);
  PlumoFileString from = checkedPath();
  CoreFileManager& manager = files();
  if (FileBackgroundWork::destinationContainsSource(manager, from, to))
    throwIoError(kCopyMoveFileDirectoryError);
  if (!manager.moveFile(from, to, overwrite != 0)) throwLastError();
}

void FileObject::openWithDefaultApplication() {
  PlumoFileString where = path();
  CoreFileManager& manager = files();
  if (manager.openWithDefaultApplication(where)) return;
  // This platform opens nothing; a failure that left no reason of its own
  // is reported as "no application".
  const int32_t reason = manager.lastErrorCode();
  throwIoError(reason != 0 ? reason : kNoApplicationFoundOpenError);
}

void FileObject::cancelOperation() {
  // The record's own activity and the background work are tracked apart, so each has to be ended
  // separately.
  cancel();
  if (m_pendingWork) m_pendingWork->detach();
}

// ---- browses ----

namespace {

// The open dialog of several files for a File: the selection ends as one
// "selectMultiple" event on the File, whose array holds a new File for
// each chosen path in order (with the browsing File's access flags, as a
// listing's children have); a cancel is the record's plain "cancel".
class MultipleSelectionFileBrowse final : public SingleFileBrowse {
 public:
  MultipleSelectionFileBrowse(FileReference& file, std::vector<player::FileFilterEntry> filters)
      : SingleFileBrowse(&file, std::move(filters), true) {}
  // Only plain strings are kept at this point; the script objects are made in notify, inside its
  // protected block.
  void takeResult() override { readSelection(m_multiple, m_paths); }
  uint32_t fileCount() override { return uint32_t(m_paths.size()); }
  void notify(int32_t code, int32_t detail) override {
    FileReference* file = fileReference();
    auto* object = file ? dynamic_cast<FileObject*>(file->scriptObject()) : nullptr;
    // Every other code, and a selection whose File is gone, takes the base class's path.
    if (code != FileReference::kSelected || !object) return SingleFileBrowse::notify(code, detail);
    // This branch does not go through the base class's notify, so it has to release the pin
    // itself.
    file->unpin();
    auto* top = static_cast<PlayerToplevel*>(object->toplevel());
    // The Files are constructed and the event is delivered under the security context of the
    // browse, which must therefore be in force before any script code runs.
    player::SecurityContextScope scope(&m_player, m_context);
    // The call comes from the dialog and no script is waiting to catch an error, so one raised by
    // a constructor or a listener ends in the handler below.
    runProtected(
        object->core(),
        [&] {
          ArrayObject* files = top->arrayClass()->newArray();
          for (const std::string& path : m_paths) {
            FileObject* made = FileObject::makeChild(top, path, object->accessFlags(), object->fileInfo());
            const Atom value = made ? made->asAtom() : kNullObjectAtom;
            files->push(&value, 1);
          }
          file->reportSelectedFiles(files);
        },
        [&](Exception* exception) {
          reportUncaughtScriptError(PlayerAvmCore::of(object->core()), exception, m_context, top);
        });
  }

 private:
  std::vector<std::string> m_paths;
};

}  // namespace

void FileObject::browse(String* title, ArrayObject* typeFilter, FilePrivilege privilege, int32_t mode) {
  PlayerToplevel* top = playerToplevel();
  requirePrivilege(privilege);
  if (!title) top->checkNullArgument(kNullObjectAtom, "title");
  player::PlayerFileDialogs& dialogs = PlayerAvmCore::of(core())->parts().fileDialogs;
  // Looks at the manager that is already there, so that a browse in progress is refused before
  // anything else is set up. The dialogs belong to the player, so a browse started by another File
  // counts too.
  auto* existing = static_cast<FileReferenceManager*>(dialogs.fileReferenceManager());
  if (existing && existing->currentBrowse()) throwIllegal(top, kFileBrowsingSessionPerformedError);
  FileReferenceManager* manager = FileReferenceManager::of(dialogs);
  if (!manager || !record()) throwIllegal(top, kFeatureAvailableTimeError);
  std::vector<player::FileFilterEntry> filters;
  // A null or empty filter array is not parsed and simply leaves the list of filters empty.
  if (typeFilter && typeFilter->getLength() > 0) filters = parseFileFilterArray(top, typeFilter);
  player::PlumoString titleText;
  titleText.initFromString(title);
  // The modes 0, 1 and 3 go to the manager as they are; the several-files mode is this class's own
  // number and must not reach browseForFile.
  if (mode != kBrowseSeveralFiles) {
    manager->browseForFile(record(), mode, std::move(filters), &titleText);
    return;
  }
  manager->browseForFileWith(
      record(),
      [&](FileReference& file) {
        // Moves out of a local captured by reference, so the factory may run only once and only
        // before browse returns.
        return std::make_unique<MultipleSelectionFileBrowse>(file, std::move(filters));
      },
      &titleText);
}

void FileObject::browseForDirectory(String* title) { browse(title, nullptr, FilePrivilege::kRead, 0); }

void FileObject::browseForOpen(String* title, ArrayObject* typeFilter) {
  browse(title, typeFilter, FilePrivilege::kRead, 1);
}

// Asks for the write privilege, unlike the other three, because the chosen file is a target to be
// written.
void FileObject::browseForSave(String* title) { browse(title, nullptr, FilePrivilege::kWrite, 3); }

void FileObject::browseForOpenMultiple(String* title, ArrayObject* typeFilter) {
  browse(title, typeFilter, FilePrivilege::kRead, kBrowseSeveralFiles);
}

}  // namespace velmora
