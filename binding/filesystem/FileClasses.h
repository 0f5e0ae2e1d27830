// FileClass and FileObject: the native halves of plumo.filesystem.File
// (player class 385) over FileReference's class and object. The object's
// record holds the path, the access flags and the redline; the natives
// answer queries on one path, make the synchronous changes, start the six
// asynchronous ones (FileBackgroundWork.h), convert paths and file URLs,
// give the class initialiser the platform's folders and start the browses
// of the player's file-reference manager.
//
// Invariants: every native that hands the path to a file manager runs its
// access check first (#2037 without a path, before any file manager is
// asked) and then, for a File in a protected area (application storage,
// the application directory, the temporary area), the containment check of
// the path below its protected folder (IOError #3001 for a way out); at
// most one asynchronous operation is pending per File. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "binding/net/FileReferenceClasses.h"
#include "player/services/PlumoFileString.h"
#include "vm/abc/aot/convention/AotTypes.h"

class CoreFileManager;

namespace velmora {

class FileBackgroundWork;
class FileObject;
class PlayerAvmCore;

class FileClass final : public FileReferenceClass {
 public:
  explicit FileClass(VTable* cvtable) : FileReferenceClass(cvtable) {}
  // Asks for the capability "FILE" before the object is made.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // ---- the static natives, in their native forms ----
  ArrayObject* getRootDirectories();
  String* nativePathFor(ScriptObject* file);
  uint32_t redlineFor(ScriptObject* file);
  uint32_t flagsFor(ScriptObject* file);
  Atom checkAccessFor(ScriptObject* file);
  Atom checkPathAccessFor(ScriptObject* file);
  Atom checkUpdateFor(ScriptObject* file);
  String* urlFromPath(String* path);
  String* pathFromUrl(String* url);
  String* initSystemCharset();
  String* initSeparator();
  String* initUserDir();
  String* initDocumentsDir();
  String* initDesktopDir();
  String* initAppDataDirRoot();
  String* initAppResourceDir();
  String* applicationId();
  String* publisherId();
  String* createTempFile();
  String* createTempDirectory();

  // The file manager the natives use: the file-reference host's, else the
  // globals'; null when the player has neither.
  static CoreFileManager* fileManagerOf(PlayerAvmCore& core);
  // Asks the running code's permission for the privilege.
  void requireCapability(FilePrivilege privilege);

 private:
  FileObject* checkedFile(ScriptObject* file);
  // One of the platform's folders (#2014 when it has none).
  String* folder(bool (CoreFileManager::*query)(player::PlumoFileString&));
};

class FileObject final : public FileReferenceObject {
 public:
  FileObject(VTable* ivtable, ScriptObject* prototype);
  ~FileObject() override;

  // ---- the instance natives ----
  AotBool exists();
  AotBool isDirectory();
  AotBool isHidden();
  AotBool isSymbolicLink();
  AotBool isPackage();
  AotBool isBlackListed();
  AotBool downloadedStatus();
  void setDownloadedStatus(AotBool flag);
  ScriptObject* icon();
  double spaceAvailable();
  String* canonicalPath();
  ArrayObject* getDirectoryListing();
  void createDirectory();
  void deleteFile();
  void deleteDirectory(AotBool deleteDirectoryContents);
  void moveToTrash();
  void copyTo(ScriptObject* destination, AotBool overwrite);
  void moveTo(ScriptObject* destination, AotBool overwrite);
  void openWithDefaultApplication();
  void cancelOperation();
  void copyToAsync(ScriptObject* destination, AotBool overwrite);
  void moveToAsync(ScriptObject* destination, AotBool overwrite);
  void deleteFileAsync();
  void deleteDirectoryAsync(AotBool deleteDirectoryContents);
  void moveToTrashAsync();
  void getDirectoryListingAsync();
  void browseForDirectory(String* title);
  void browseForOpen(String* title, ArrayObject* typeFilter);
  void browseForSave(String* title);
  void browseForOpenMultiple(String* title, ArrayObject* typeFilter);

  // ---- what the natives and the background work share ----
  // The path as the file managers take it; empty without one.
  player::PlumoFileString path() const;
  // The path after the containment check of a protected File (#3001).
  player::PlumoFileString checkedPath();
  FileBackgroundWork* pendingWork() const { return m_pendingWork; }
  void setPendingWork(FileBackgroundWork* work) { m_pendingWork = work; }
  // A new File of the class with the path, flags and redline (the listings'
  // children and the root directories).
  static FileObject* makeChild(PlayerToplevel* top, const std::string& path, uint32_t flags,
                               uint32_t redline);

 private:
  CoreFileManager& files();
  [[noreturn]] void throwIoError(int32_t id);
  // The file manager's last error as an IOError.
  [[noreturn]] void throwLastError();
  // The checks of copyTo, moveTo and their asynchronous forms: the
  // destination, read (copy) or write (move) of this File, the destination's
  // write check; its checked path.
  player::PlumoFileString checkDestination(ScriptObject* destination, bool move);
  // #2037 while work is pending; otherwise the work becomes pending and is
  // queued on the shared worker.
  void startWork(FileBackgroundWork* work);
  void ensureNoPendingWork();
  // The browse modes of the manager (0 a directory, 1 one file, 3 a save
  // target) and the File's own selection of several files.
  static constexpr int32_t kBrowseSeveralFiles = 4;
  void browse(String* title, ArrayObject* typeFilter, FilePrivilege privilege, int32_t mode);

  FileBackgroundWork* m_pendingWork = nullptr;
};

}  // namespace velmora
