// This platform's file reference classes: PlatformFileReference, the record
// the manager makes (its type is the name's extension), and
// PlatformFileReferenceManager, the manager the platform player's factory
// makes, which refuses downloads with the application's alert.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "binding/net/FileReference.h"
#include "binding/net/FileReferenceManager.h"
#include "binding/net/OSXFileReference.h"

namespace velmora {

class PlatformFileReference : public OSXFileReference {
 public:
  using OSXFileReference::OSXFileReference;
  // The text from the name's last dot on, kept as the record's type; null
  // without a name or a dot (the previous type then stays).
  const char* fileType() override;
  int32_t platformQuery() override { return 0; }
};

// The player's URL-stream decision about the upload's URL, asked for the
// record's security context (the code that started the upload): its own
// exact domain is allowed, another needs a policy file that grants it. A
// record without a context is refused. The verdict comes now or later on
// the main thread.
void decideUploadForPlayer(const player::PlayerParts& parts, FileReference& record,
                           std::function<void(bool)> verdict);

// The records' host over a player: the globals' file manager for sizes, a
// factory of the workers' own managers (the application container's), the
// events built and dispatched on the objects, the player's URL-stream
// decision for uploads and its network connection to send them on; with
// waitForWorkers (a player on a virtual clock) each step waits for the
// workers' hand-overs.
class PlayerFileReferenceHost final : public FileReferenceHost {
 public:
  PlayerFileReferenceHost(const player::PlayerParts& parts, platform::FileManagerFactory& workerFiles,
                          bool waitForWorkers = false)
      : m_parts(parts), m_workerFiles(workerFiles), m_waitForWorkers(waitForWorkers) {}
  CoreFileManager* fileManager() override;
  platform::FileManagerFactory& workerFileManagers() override { return m_workerFiles; }
  bool waitsForTransferWorkers() override { return m_waitForWorkers; }
  // The entry's object joins the FileReferenceList object's fileList.
  void appendToFileList(EventDispatcherObject* list, EventDispatcherObject* file) override;
  platform::curl::HostURLConnection* uploadConnection() override;
  void decideUpload(FileReference& record, std::function<void(bool)> verdict) override {
    decideUploadForPlayer(m_parts, record, std::move(verdict));
  }

 private:
  player::PlayerParts m_parts;
  platform::FileManagerFactory& m_workerFiles;
  bool m_waitForWorkers;
};

// The application's error alert (title, message, fatal).
using ErrorAlert = std::function<void(const char* title, const char* message, bool fatal)>;

class PlatformFileReferenceManager : public FileReferenceManager {
 public:
  PlatformFileReferenceManager(const player::PlayerParts& parts, FileReferenceHost& host,
                               ErrorAlert alert = {});
  // Shows "Download Error" and answers 0: no browse, no event.
  int32_t download(FileReference* file, const char* url, const char* defaultName) override;

 protected:
  FileReference* makeRecord(EventDispatcherObject* object) override;

 private:
  ErrorAlert m_alert;
};

}  // namespace velmora
