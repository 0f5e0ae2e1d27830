// FileReference: the native record behind one script file reference (a
// player-library FileReference or File object): what is known of the
// chosen file, the one operation that may run on it, the load and save
// workers, and the reports that turn every outcome into the object's
// events. FileReferenceHost is what the records and their manager need of
// the player beyond its parts (PlayerParts.h).
//
// Invariants: the record is a collector root over its counted slots (the
// pinned object, the save hold, the load and save arrays) and the weak
// reference to its object; every end path releases them. The record is
// used on the main thread; only its workers run elsewhere, and they share
// nothing with it but their own monitors. A record is freed only after
// both workers are joined.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "gc/roots/GCRoot.h"
#include "player/url/UrlResolution.h"
#include "services/filereference/FileTransferWorkers.h"
#include "player/util/PlumoString.h"

class CorePlayer;

namespace gc {
class GCWeakRef;
}
namespace platform::curl {
class HostURLConnection;
}
namespace player {
class ClassicFileObject;
class ScriptPlayer;
class SecurityContext;
}  // namespace player

namespace velmora {

class ByteArrayObject;
class EventDispatcherObject;
class FileReference;
class FileReferenceManager;
class ScriptObject;
class String;

// One event of a record's report: the type, the player class of the event,
// the progress numbers, or the error id and text.
struct FileReferenceEvent {
  const char* type;
  uint32_t classId;
  double bytesLoaded = 0;
  double bytesTotal = 0;
  int32_t errorId = 0;
  String* text = nullptr;         // the error text, or a DataEvent's data
  int32_t status = 0;             // an HTTPStatusEvent's status
  ScriptObject* files = nullptr;  // a FileListEvent's array of files
};

class FileReferenceHost {
 public:
  // The player's file manager (sizes of chosen files); null: none.
  virtual CoreFileManager* fileManager() = 0;
  // Where each load and save worker gets a file manager of its own.
  virtual platform::FileManagerFactory& workerFileManagers() = 0;
  // True where the player's clock moves only when its driver steps it (a
  // headless run): each step then waits for the workers' next hand-over,
  // so a load or save ends after the same steps on any machine. False: the
  // steps take what the workers have handed over by then.
  virtual bool waitsForTransferWorkers() { return false; }
  // The file's four-byte creator code; false when it has none (files here
  // carry no creator codes).
  virtual bool creatorCode(const char* /*path*/, uint32_t& /*code*/) { return false; }
  // Builds the event and dispatches it on the object when a listener can be
  // reached, through the event class's native constructor; a test's host
  // may record the events instead.
  virtual void dispatchFileEvent(EventDispatcherObject& target, const FileReferenceEvent& event);
  // A new player-library FileReference object with its record, made for one
  // file of a multiple selection on the list object; null when none could
  // be made.
  virtual FileReference* newListEntry(FileReferenceManager& manager, EventDispatcherObject* list);
  // Appends the entry's object to the list object's fileList.
  virtual void appendToFileList(EventDispatcherObject* /*list*/, EventDispatcherObject* /*file*/) {}
  // The connection uploads are sent on; null: none (every upload fails).
  virtual platform::curl::HostURLConnection* uploadConnection() { return nullptr; }
  // The security decision about the upload's URL for the record's context,
  // given to the verdict now or later on the main thread. This base
  // refuses: nothing is sent that no decision allowed.
  virtual void decideUpload(FileReference& /*record*/, std::function<void(bool)> verdict) { verdict(false); }

 protected:
  ~FileReferenceHost() = default;
};

// What an upload sends, handed over by the script side before the upload
// starts: the multipart form's field name (mode 0), the request's method
// (mode 1 sends the file's bytes as the body with that method), its user
// agent, the extra header lines ("\r\n" + name + ": " + value each, or
// empty) and the resolved URL.
struct FileUploadRequest {
  static constexpr int32_t kMultipart = 0;
  static constexpr int32_t kUnencoded = 1;
  std::string fieldName;
  bool testUpload = false;
  int32_t mode = kMultipart;
  bool manageCookies = true;
  std::string method;
  std::string userAgent;
  std::string headerLines;
  net::UrlResolution url;
};

class FileReference : public gc::GCRoot {
 public:
  // What fileInfo says of the path.
  static constexpr uint8_t kInfoNone = 0;
  static constexpr uint8_t kInfoFromFile = 1;    // an application File or a directory dialog
  static constexpr uint8_t kInfoOpenDialog = 3;  // chosen in an open dialog
  static constexpr uint8_t kInfoSaveTarget = 4;  // chosen as a save or download target
  // Report codes.
  enum Report : int32_t {
    kSelected = 0,
    kCancelled = 1,
    kTargetChosen = 2,
    kDownloadOpened = 3,
    kDownloadFailed = 4,
    kDownloadComplete = 5,
    kUploadOpened = 6,
    kUploadFailed = 7,
    kUploadComplete = 8,
  };
  static constexpr int32_t kDetailSecurity = -6;
  static constexpr int32_t kDetailIo = -7;

  FileReference(FileReferenceManager& manager, EventDispatcherObject* object);
  ~FileReference() override;
  FileReference(const FileReference&) = delete;
  FileReference& operator=(const FileReference&) = delete;

  // ---- the platform's operations, in slot order ----
  // The name's extension, dot included; null without one.
  virtual const char* fileType() { return nullptr; }
  virtual void sendUpload() {}
  virtual void serviceUpload() {}
  virtual void cancelUpload() {}
  virtual void refreshFileInfo(CorePlayer&) {}
  virtual int32_t platformQuery() { return 0; }

  // ---- the operation gate ----
  bool beginOperation(int32_t operation);
  void endOperation() { m_busy = 0; }
  int32_t busy() const { return m_busy; }

  // ---- binding to script ----
  // The running code's security context and movie become the record's.
  void bindSecurityContext();
  void pin();
  void unpin();
  // The pinned object, else the weak reference's target, else null.
  EventDispatcherObject* scriptObject() const;
  // A classic record: its classic object, which its handlers hear every
  // report through (the record has no player-library object then).
  void setClassicObject(std::unique_ptr<player::ClassicFileObject> object);
  player::ClassicFileObject* classicObject() const { return m_classic.get(); }
  // A script object can still hear of the record: the player-library
  // object, or the classic object while it exists.
  bool heard() const;
  // The manager is gone; the object keeps the record.
  void forgetManager() { m_manager = nullptr; }
  FileReferenceManager* manager() const { return m_manager; }
  player::SecurityContext* context() const { return m_context; }
  player::ScriptPlayer* movie() const { return m_movie; }
  void setContext(player::SecurityContext* context, player::ScriptPlayer* movie);

  // ---- file information ----
  const std::optional<std::string>& path() const { return m_path; }
  const std::optional<std::string>& name() const { return m_name; }
  const std::optional<std::string>& type() const { return m_type; }
  void setPath(std::string path) { m_path = std::move(path); }
  void setName(std::string name) { m_name = std::move(name); }
  void setType(std::string type) { m_type = std::move(type); }
  void clearFileInfo();
  uint8_t fileInfo() const { return m_fileInfo; }
  void setFileInfo(uint8_t info) { m_fileInfo = info; }
  // The size of the path when it fits in 32 bits.
  bool fileSize(uint32_t& size);
  // The creator code as four letters, most significant byte first; empty
  // without a path or a code.
  std::optional<std::string> creator();
  // The part after the last ':' or '/'; empty when the path ends with one.
  static std::string fileNameFromPath(const std::string& path);
  // A name a download or save may propose: no character below 32 and none
  // of / \\ : * ? " < > % |.
  static bool checkDownloadFileName(const std::string& name);

  // ---- what an upload or download sends ----
  // The request's body as text (a download's or an upload's form fields).
  const std::optional<std::string>& postData() const { return m_postData; }
  void setPostData(std::string text) { m_postData = std::move(text); }
  void clearPostData() { m_postData.reset(); }
  FileUploadRequest& uploadRequest() { return m_upload; }
  // Pins the object and asks the host's decision; an allowed upload is sent
  // and the record activated, a refused one reports "securityError" #2049.
  void startUpload();
  void uploadDecided(bool allowed);
  FileReferenceHost& host() const { return m_host; }
  CorePlayer& corePlayer() const { return m_player; }
  // The script object owns this record (it deletes it when it goes): the
  // service only lets go of it when the object can no longer hear.
  void setOwnedByObject(bool owned) { m_ownedByObject = owned; }
  bool ownedByObject() const { return m_ownedByObject; }

  // ---- reports ----
  void report(int32_t code, int32_t detail);
  // The end of a browse that selected several files: "selectMultiple"
  // with the array of their File objects.
  void reportSelectedFiles(ScriptObject* files);
  void reportProgress();
  void flushProgress();
  void setProgress(uint32_t done, uint32_t total);
  // The transfer's URL, which error texts carry.
  void setUrlText(std::string url) { m_urlText = std::move(url); }
  int32_t id() const { return m_id; }
  void setId(int32_t id) { m_id = id; }
  bool cancelled() const { return m_cancelled; }
  void setCancelled(bool cancelled) { m_cancelled = cancelled; }

  // ---- load and save (FileReferenceTransfers.cpp) ----
  // False while a load runs.
  bool startLoad(ByteArrayObject* data);
  // The array the load filled, null until it is done.
  ByteArrayObject* loadedData();
  TransferState loadState() { return m_load.state(); }
  void stopLoad();
  // Starts the worker, which waits for openSaveGate; false when it cannot.
  bool startSave(ByteArrayObject* data);
  // The save dialog's decision: go (the record's path is the target) or stop.
  void openSaveGate(bool go);
  void stopSave();
  // The manager's per-tick step of both directions.
  void serviceTransfers();

  FileReference* nextFile = nullptr;    // the manager's list of every record
  FileReference* nextActive = nullptr;  // the manager's list of active records

 private:
  // The counted slots and the weak reference the record's root covers.
  struct Slots {
    gc::GCWeakRef* objectRef = nullptr;
    EventDispatcherObject* pinned = nullptr;
    EventDispatcherObject* saveHold = nullptr;
    ByteArrayObject* loadData = nullptr;
    ByteArrayObject* saveData = nullptr;
  };
  void dispatch(const FileReferenceEvent& event);
  void dispatchSimple(const char* type);
  void dispatchIoError();
  void reportClassic(int32_t code, int32_t detail);
  void assign(void* slot, const void* value);
  void release(void* slot);
  void serviceLoad();
  void serviceSave();

  FileReferenceManager* m_manager;
  FileReferenceHost& m_host;
  CorePlayer& m_player;
  Slots m_slots;
  std::unique_ptr<player::ClassicFileObject> m_classic;
  player::SecurityContext* m_context = nullptr;
  player::ScriptPlayer* m_movie = nullptr;
  std::optional<std::string> m_path;
  std::optional<std::string> m_name;
  std::optional<std::string> m_type;
  std::string m_urlText;
  std::optional<std::string> m_postData;
  FileUploadRequest m_upload;
  int32_t m_id = 0;
  int32_t m_busy = 0;
  uint32_t m_bytesDone = 0;
  uint32_t m_bytesTotal = 0;
  uint32_t m_loadDone = 0;
  bool m_loadStarted = false;  // the first chunk of the load was taken
  uint8_t m_fileInfo = kInfoNone;
  bool m_progressPending = false;
  bool m_cancelled = false;
  bool m_ownedByObject = false;
  FileLoadWorker m_load;
  FileSaveWorker m_save;
};

}  // namespace velmora
