// The native halves of plumo.net.FileReference and plumo.net.FileReferenceList:
// the admission checks every file operation runs first (admitFileOperation),
// the natives that hand dialogs, loads, saves, downloads and uploads to the
// object's record (FileReference.h), the read side of the chosen file (name,
// size, type, creator, dates) and the four privilege checks that decide which
// runtime privilege a read or write of the file needs.
//
// Invariants: an operation marks its record busy before it starts anything,
// and every refusal after the mark clears it before the error is raised;
// results reach script later as events, nothing here waits. The object owns
// its record and deletes it; the manager only lists it. Main thread only,
// inside the player's core entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace player {
class SecurityContext;
class ScriptPlayer;
}  // namespace player

namespace velmora {

class ArrayObject;
class FileReference;
class FileReferenceManager;
class PlayerToplevel;

// The admission checks, one bit each, run in this order.
enum FileAdmissionCheck : uint32_t {
  kAdmitNetworking = 1u << 0,       // allowNetworking "none": SecurityError #2146
  kAdmitTransferSwitch = 1u << 1,   // the general file-transfer switch: #2086
  kAdmitUploadSwitch = 1u << 2,     // the upload switch, unless the caller is listed: #2086
  kAdmitDownloadSwitch = 1u << 3,   // the download switch, unless the caller is listed: #2086
  kAdmitUserInteraction = 1u << 4,  // no user action: #2176
  kAdmitNoDialog = 1u << 5,         // a file dialog is open: #2041
  kAdmitBusyMark = 1u << 6,         // another operation runs on the record: #2174
};

struct FileAdmission {
  uint32_t checks = 0;
  const char* operation = nullptr;  // the networking refusal's operation name
  FileReference* record = nullptr;  // the record the busy mark is set on
  int32_t busyKind = 0;             // 1 download, 2 upload and browse, 3 load, 4 save
  // The busy mark is made only for callers of SWF version 10 or more.
  bool busyFromVersion10 = false;
  // The upload and download switches consult their caller lists.
  bool callerLists = true;
};

// An exact entry of the administrator's list of content URLs, ASCII case
// ignored; false for a null URL.
bool callerListed(const std::vector<std::string>& list, const char* url);

// Runs the selected checks in their order and raises the first refusal.
void admitFileOperation(PlayerToplevel* toplevel, const FileAdmission& admission);

// The seven privilege names of plumo.system.SecurityPrivilege a file check
// may require.
enum class FilePrivilege : uint8_t { kFile, kRead, kWrite, kAppstore, kPathAccess, kTemp, kWriteResource };

class FileReferenceClass : public PlayerClassClosure {
 public:
  explicit FileReferenceClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ~FileReferenceClass() override;
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // The constant's value, read from SecurityPrivilege's class object on
  // first use; null when the class has none.
  String* privilegeName(FilePrivilege privilege);

 private:
  String* m_privileges[7] = {};  // counted
  bool m_privilegesRead = false;
};

class FileReferenceObject : public EventDispatcherObject {
 public:
  // Busy kinds.
  static constexpr int32_t kDownload = 1, kUpload = 2, kBrowse = 2, kLoad = 3, kSave = 4;
  // Access-flag bits of the record.
  static constexpr uint8_t kMayUpload = 0x01, kMayLoad = 0x02, kWriteNeedsPrivilege = 0x08,
                           kInAppStorage = 0x10, kInTemporary = 0x20, kInAppDirectory = 0x40;

  FileReferenceObject(VTable* ivtable, ScriptObject* prototype);
  ~FileReferenceObject() override;

  // ---- the natives, in their native forms ----
  AotBool browse(ArrayObject* typeFilter);
  void cancel();
  void download(ScriptObject* request, String* defaultFileName);
  void load(ScriptObject* data);
  void save(ScriptObject* data, String* defaultFileName);
  ScriptObject* data();
  void upload(ScriptObject* request, String* uploadDataFieldName, AotBool testUpload);
  void uploadUnencoded(ScriptObject* request);
  String* name();
  double size();
  String* type();
  String* creator();
  ScriptObject* creationDate();
  ScriptObject* modificationDate();
  // File._setFileInfo: the record points at the path; the flags get bits 0
  // to 3 set.
  void setFileInfo(String* path, uint32_t flags, uint32_t fileInfo);
  // The same from UTF-8 text (the File natives' children); #2014 without a
  // record.
  void initFromPath(const std::string& path, uint32_t flags, uint32_t fileInfo);

  // ---- what the file classes read ----
  uint32_t fileInfo() const { return m_fileInfo; }
  uint8_t accessFlags() const;
  // Each throws the security callout's error when the privilege the file
  // needs is not held, and #2037 (the path checks) without a file.
  void checkReadPrivilege();
  void checkWritePrivilege();
  void checkPathAccessPrivilege();
  void checkFilePrivilege();

  // Null when the player has no file-reference manager.
  FileReference* record() const { return m_record; }
  FileReferenceManager* manager() const { return m_manager; }

  // The time value a file time gives a Date: NaN outside +-8.64e15, else
  // the integer part, never -0.
  static double dateTimeValue(double milliseconds);

 protected:
  PlayerToplevel* playerToplevel() const;
  [[noreturn]] void throwIllegalOperation(int32_t id);
  // Asks the running code's permission for the privilege.
  void requirePrivilege(FilePrivilege privilege);

 private:
  // The record; IllegalOperationError #2014 when there is none.
  FileReference& requireRecord();
  // Ends the record's operation, then raises the error.
  [[noreturn]] void refuseAfterMark(int32_t id);
  // #2037 without a path.
  void requirePath();
  ScriptObject* fileDate(bool modification);
  // The checks load and save begin with: version 10 or more (#2014), the
  // data (#2007), the record, and the transfer switch with the direction's.
  FileReference& admitLoadOrSave(ScriptObject* data, uint32_t directionSwitch);
  void startUpload(ScriptObject* request, String* fieldName, bool testUpload, int32_t mode);

  FileReference* m_record = nullptr;  // owned
  FileReferenceManager* m_manager = nullptr;
  uint32_t m_fileInfo = 0;
};

// The request's body as text into the record's POST data: nothing for an
// empty body or one whose first byte is 0.
void copyRequestPostData(FileReference& record, ScriptObject* request);

class FileReferenceListClass final : public PlayerClassClosure {
 public:
  explicit FileReferenceListClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class FileReferenceListObject final : public EventDispatcherObject {
 public:
  FileReferenceListObject(VTable* ivtable, ScriptObject* prototype);
  ~FileReferenceListObject() override;

  ArrayObject* fileList() const { return m_fileList; }
  AotBool browse(ArrayObject* typeFilter);
  // The running code's security context and movie become the dialog's caller.
  void captureCaller();
  // Appends a chosen file's object to fileList.
  void appendFile(ScriptObject* file);

  player::SecurityContext* callerContext() const { return m_callerContext; }
  player::ScriptPlayer* callerMovie() const;

 private:
  ArrayObject* m_fileList = nullptr;                   // counted
  player::SecurityContext* m_callerContext = nullptr;  // through the write barrier
  // The movie's address with every bit inverted, so that no scan takes it
  // for a reference; 0 is none.
  uintptr_t m_callerMovie = 0;
};

}  // namespace velmora
