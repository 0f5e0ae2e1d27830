// ZVFileManager: the platform file manager of the application, over its
// container. The container is the application's own folder tree, as the
// phone gives each application one: "Documents", "Library/Application
// Support" and "tmp" below a root, $XDG_DATA_HOME/<bundle id> (the
// environment variable PLUMO_CONTAINER_ROOT overrides the root, for tests).
// Temporary files and folders are made in the container's "tmp", never in
// the shared /tmp.
//
// ZVFileManagerFactory hands managers to the platform globals and to the
// background worker; every manager it makes shares its container.
//
// Invariants: a container's folders are absolute paths; the home folder is
// the container root; the folders handed back are in NFC, the temporary
// folder and the application folder as they are.
#pragma once

#include <string>
#include <string_view>

#include "platform/threads/BackgroundWorkManager.h"
#include "player/util/PlumoString.h"
#include "services/files/OSXFileManager.h"

namespace services {

// The folder of the running executable ("/" when it cannot be read).
std::string executableFolder();

struct FileContainer {
  std::string root;                  // the home folder
  std::string applicationDirectory;  // the folder of the executable and its resources

  // The container of the bundle id, with the folder of the running
  // executable as the application folder; its folders are made when missing.
  static FileContainer locate(std::string_view bundleId);
  // The container at root (made when missing), for tests and tools.
  static FileContainer at(std::string root, std::string applicationDirectory);

  std::string documents() const { return root + "/Documents"; }
  std::string applicationSupport() const { return root + "/Library/Application Support"; }
  std::string temporary() const { return root + "/tmp/"; }
};

// A container of its own for a player that plays no installed application:
// a fresh folder below $TMPDIR (/tmp when unset), with the folder of the
// running executable as the application folder, removed with everything in
// it when the scratch container goes.
class ScratchContainer {
 public:
  ScratchContainer();
  ~ScratchContainer();
  ScratchContainer(const ScratchContainer&) = delete;
  ScratchContainer& operator=(const ScratchContainer&) = delete;
  const FileContainer& container() const { return m_container; }

 private:
  FileContainer m_container;
};

class ZVFileManager final : public OSXFileManager {
 public:
  explicit ZVFileManager(const FileContainer& container) : m_container(container) {}

  bool userDocumentsFolder(Path& path) override { return documentsFolder(path); }
  bool assetCacheRoot(Path& path) override;
  bool preparePath(Path&) override { return true; }
  bool homeFolder(Path& path) override;
  bool isHidden(Path& path) override;
  bool isPackage(Path&) override { return false; }
  bool applicationSupportFolder(Path& path) override;
  // There is no trash: the path is deleted at once.
  bool deleteTree(Path& path) override;
  bool resolveLinkOnce(Path& path) override;
  bool openWithDefaultApplication(Path&) override { return false; }
  bool isBlackListed(Path&) override { return false; }
  int makeTempFile(Path& path) override;
  bool getTempDirectory(Path& path) override;

  bool getApplicationDirectory(Path& path);
  // The local path a URL names, for comparing locations: the path of a
  // "file://" URL (its host skipped, escapes decoded when asked), otherwise
  // the text read as a native path (colon paths converted); ASCII lower-cased
  // when asked, without a final '/'. False for an empty URL or no output.
  bool urlToPath(const char* url, player::PlumoString* outPath, bool lowerCase, bool decodeEscapes);

 private:
  FileContainer m_container;
};

class ZVFileManagerFactory final : public platform::FileManagerFactory {
 public:
  explicit ZVFileManagerFactory(FileContainer container) : m_container(std::move(container)) {}
  CoreFileManager* createFileManager() override { return new ZVFileManager(m_container); }
  void destroyFileManager(CoreFileManager* manager) override { delete manager; }
  const FileContainer& container() const { return m_container; }

 private:
  FileContainer m_container;
};

}  // namespace services
