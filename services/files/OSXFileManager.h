// OSXFileManager: the file manager over the POSIX file system, the one road
// of the player, the file classes and the workers to files. Each operation
// answers a success flag or a null object and leaves the reason as a player
// error id in the manager's last error (errno values map through one table).
// ZVFileManager supplies the folders of the application's container and the
// temporary names; this class is never constructed alone.
//
// Invariants: a manager holds no open files and no lock (each thread makes
// its own); a path whose UTF-8 form cannot be made, or that is longer than
// the system accepts, fails before the file system is touched; names handed
// back from the file system are in NFC; a reason once recorded stays until
// the next failure replaces it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "player/services/CoreFileManager.h"

namespace services {

class FILEWrapper;

// The bits of an open request.
enum OpenFlag : int32_t {
  kOpenRead = 0x01,
  kOpenWrite = 0x02,
  kOpenCreate = 0x10,
  kOpenTruncate = 0x20,
  kOpenAtEnd = 0x40,
  kOpenFreshTemporary = 0x80,
};

class OSXFileManager : public CoreFileManager {
 public:
  using Path = player::PlumoFileString;

  OSXFileManager() = default;
  ~OSXFileManager() override = default;

  player::IPlumoFileReadWriteTemp* openTempFile(Path& path) override;
  player::IPlumoFileAppendOnly* openForWrite(Path& path, int32_t mode) override;
  player::IPlumoFileReadWriteTemp* openForRead(Path& path) override;
  bool fileExists(Path& path) override;
  bool fileSize(Path& path, int64_t& size) override;
  bool deleteFile(Path& path) override;
  bool replaceFile(Path& temporary, Path& target) override;
  bool rename(Path& newName, Path& existing) override;
  bool fileTimes(Path& path, double& creation, double& modification) override;
  int32_t accessLevel(Path& path) override;
  player::IFileIterator* openListing(Path& path, player::FileEntry& first) override;
  bool nextEntry(player::IFileIterator* listing, player::FileEntry& entry) override;
  void closeListing(player::IFileIterator* listing) override;
  bool currentFolder(Path& path) override;
  bool createFolders(Path& path) override;
  bool removeFolder(Path& path) override;
  bool isFolder(Path& path) override;
  bool deleteDirectoryTree(Path& path) override;
  bool volumeSpace(Path& path, double& freeBytes, double& totalBytes) override;
  bool pathSize(Path& path, int64_t& size) override;
  bool fileUrlOfPath(Path& path, std::string& url) override;
  bool pathOfFileUrl(const char* url, Path& path) override;
  bool isSymbolicLink(Path& path) override;
  bool makeSymbolicLink(Path& link, Path& target) override;
  bool readSymbolicLink(Path& link, Path& target) override;
  player::PlumoFileBase* openNonFolder(Path& path, int32_t flags) override;
  bool userHomeFolder(Path& path) override { return homeFolder(path); }
  bool desktopFolder(Path& path) override;
  bool documentsFolder(Path& path) override;
  bool createTempFile(Path& path) override;
  bool createTempDirectory(Path& path) override;
  bool copyFile(Path& source, Path& destination, bool replace) override;
  bool moveFile(Path& source, Path& destination, bool replace) override;
  player::IFileIterator* volumeListing(player::FileEntry& first) override;
  bool volumeFreeSpace(Path& path, double& freeBytes) override;
  int32_t lastErrorCode() override { return m_lastError; }

  // The platform keeps no creator codes: 3003 and 0.
  virtual uint32_t getCreatorCode(Path& path);
  // A new empty file or folder named "PlumoTmpN" (the lowest N free) in the folder.
  virtual bool createUniqueFile(Path& folder, Path& path);
  virtual bool createUniqueDirectory(Path& folder, Path& path);
  virtual void setLastError(int32_t error) { m_lastError = error; }
  // A new empty file with a generated name in the temporary folder, made
  // exclusively and opened for reading and writing: its descriptor (path
  // names it), or -1.
  virtual int makeTempFile(Path& path) = 0;
  // The temporary folder, ending with the separator.
  virtual bool getTempDirectory(Path& path) = 0;

  // An old colon-separated path as a POSIX path (true); a path with no colon
  // before its first "/" is copied (true); else the input is copied (false).
  bool hfsToPosixPath(Path& path, Path& posix);
  // The path of relative inside folder, with links and "." and ".." resolved
  // as far as the path exists; 3000 when it would leave the folder or holds a
  // NUL, 3003 when the folder is missing.
  bool containedPath(Path& folder, std::string_view relative, Path& path) override;
  bool canonicalize(Path& path) override { return canonicalPath(path); }
  // The player error id of an errno value.
  static int32_t errorFromErrno(int error);

 protected:
  // The UTF-8 form of the path, or null (3000 recorded when it is too long).
  const char* pathText(Path& path);
  // Sets the path to the UTF-8 text, composed to NFC.
  static void setComposed(Path& path, std::string_view text);
  bool failWithErrno();
  bool fail(int32_t error);
  // The link's content, joined to the link's folder when it is relative.
  bool resolveSymbolicLink(Path& path);
  // The path with "." and ".." folded and each existing component spelled
  // as its folder stores it.
  bool canonicalPath(Path& path);

 private:
  FILEWrapper* openWithFlags(Path& path, int32_t flags);
  // Removes an existing destination when replace is set; 3012 when one remains.
  bool prepareDestination(Path& destination, bool replace);
  // Checks both paths, the source's existence and the destination.
  bool prepareTransfer(Path& source, Path& destination, bool replace);
  bool removeTree(const char* path);
  bool copyTree(const char* source, const char* destination);
  bool moveItem(const char* source, const char* destination);
  // Makes one folder and gives it the owner and group of its parent.
  bool makeFolder(const std::string& path, const std::string& parent);
  bool createUnique(Path& folder, Path& path, bool folderWanted);

  int32_t m_lastError = 0;
};

}  // namespace services
