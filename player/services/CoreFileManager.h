// CoreFileManager: the one interface through which the player reaches files,
// the file objects it hands out, and the helpers built on it (whole-file and
// text reads, the "Logs" folder, links, saturating conversions).
//
// Invariants: the base holds no state (the platform subclass keeps the last
// error code), so it may be used from worker threads; every helper closes
// each file it opens on every path. Operations answer false or null on
// failure; the base's defaults answer failure for everything the platform
// does not supply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "player/services/PlumoFileString.h"

// The file manager lives in the global namespace, where the platform
// layer's worker seams (FileManagerFactory) already name it.
class CoreFileManager;

namespace player {

// Error codes of the file managers: the player error ids a manager leaves
// as its last error.
constexpr int32_t kFileErrorIo = 2038;
constexpr int32_t kFileErrorIllegalPath = 3000;
constexpr int32_t kFileErrorAccessDenied = 3001;
constexpr int32_t kFileErrorNotFound = 3003;
constexpr int32_t kFileErrorNoSpace = 3004;
constexpr int32_t kFileErrorIsFolder = 3006;
constexpr int32_t kFileErrorNotFolder = 3007;
constexpr int32_t kFileErrorReadOnly = 3008;
constexpr int32_t kFileErrorNotEmpty = 3010;
constexpr int32_t kFileErrorExists = 3011;
constexpr int32_t kFileErrorCannotDelete = 3012;
constexpr int32_t kFileErrorInUse = 3013;

// An open file with its own position: reads and writes go to the position
// the caller chose. The operations a file kind does not supply fail.
class IPlumoFileReadOnly {
 public:
  virtual ~IPlumoFileReadOnly() = default;  // closes
  virtual bool getPosition(uint64_t&) { return false; }
  virtual bool size(int64_t& size) = 0;
  // Whence 2 counts from the size, 1 from 0, anything else from the position.
  virtual bool seek(int64_t, int32_t, uint64_t&) { return false; }
  virtual bool read(void* buffer, size_t count, size_t& countRead) = 0;
  virtual PlumoFileString* getPath() { return nullptr; }
  virtual int32_t getLastError() { return 0; }
  // Cuts or extends the file to the position.
  virtual bool truncate() { return false; }
};

class IPlumoFileReadWriteTemp : public IPlumoFileReadOnly {
 public:
  virtual bool write(const void* data, size_t length) = 0;
};

class IPlumoFileAppendOnly {
 public:
  virtual bool append(const void* data, size_t length) = 0;
  virtual ~IPlumoFileAppendOnly() = default;  // closes
};

// A platform file: writes and appends go through only while more than one
// hundredth of the file's volume is free.
class PlumoFileBase : public IPlumoFileReadWriteTemp, public IPlumoFileAppendOnly {
 public:
  PlumoFileBase(CoreFileManager& manager, const PlumoFileString& path) : m_manager(manager), m_path(path) {}
  bool write(const void* data, size_t length) override { return checkedWrite(data, length); }
  bool append(const void* data, size_t length) override { return checkedAppend(data, length); }
  bool checkedWrite(const void* data, size_t length);
  bool checkedAppend(const void* data, size_t length);
  PlumoFileString* getPath() override { return &m_path; }

 protected:
  // Writes at the position; appends at the end.
  virtual bool writeAt(const void* data, size_t length) = 0;
  virtual bool appendRaw(const void* data, size_t length) = 0;
  // The free and total bytes of the file's volume: by default the
  // manager's answer for its path.
  virtual bool volumeSpace(double& freeBytes, double& totalBytes);

 private:
  bool volumeHasRoom();

  CoreFileManager& m_manager;
  PlumoFileString m_path;
};

struct FileEntry {
  int32_t kind = 0;  // 1 a folder, 2 and 3 the folder's own and parent entries
  PlumoFileString name;
};

// Walks the entries of a folder or the list of volumes.
class IFileIterator {
 public:
  virtual ~IFileIterator() = default;
  virtual bool next(FileEntry& entry) = 0;
};

}  // namespace player

// The slots follow the platform managers' order; a platform overrides what
// it supplies, and each default answers failure.
class CoreFileManager {
 public:
  virtual ~CoreFileManager() = default;

  virtual player::IPlumoFileReadWriteTemp* openTempFile(player::PlumoFileString&) { return nullptr; }
  // Mode 1 replaces the file; any other appends.
  virtual player::IPlumoFileAppendOnly* openForWrite(player::PlumoFileString&, int32_t) { return nullptr; }
  virtual player::IPlumoFileReadOnly* openForRead(player::PlumoFileString&) { return nullptr; }
  virtual bool fileExists(player::PlumoFileString&) { return false; }
  virtual bool fileSize(player::PlumoFileString&, int64_t&) { return false; }
  virtual bool deleteFile(player::PlumoFileString&) { return false; }
  // Moves the existing path to the new name, which stays in the same folder
  // unless it holds a folder part itself.
  virtual bool rename(player::PlumoFileString& /*newName*/, player::PlumoFileString& /*existing*/) {
    return false;
  }
  // Puts the written file `temporary` in place of `target` in one step: the
  // temporary file's bytes reach the disk first, then it is renamed over the
  // target, so a crash leaves the old file or the new one, never neither.
  virtual bool replaceFile(player::PlumoFileString& /*temporary*/, player::PlumoFileString& /*target*/) {
    return false;
  }
  virtual bool fileTimes(player::PlumoFileString&, double&, double&) { return false; }
  virtual int32_t accessLevel(player::PlumoFileString&) { return 0; }
  virtual player::IFileIterator* openListing(player::PlumoFileString&, player::FileEntry&) { return nullptr; }
  virtual bool nextEntry(player::IFileIterator*, player::FileEntry&) { return false; }
  virtual void closeListing(player::IFileIterator*) {}
  virtual bool userDocumentsFolder(player::PlumoFileString&) { return false; }
  virtual bool assetCacheRoot(player::PlumoFileString&) { return false; }
  virtual bool currentFolder(player::PlumoFileString&) { return false; }
  virtual bool createFolders(player::PlumoFileString&) { return false; }
  virtual bool removeFolder(player::PlumoFileString&) { return false; }
  virtual bool preparePath(player::PlumoFileString&) { return false; }
  virtual bool homeFolder(player::PlumoFileString&) { return false; }
  virtual bool isFolder(player::PlumoFileString&) { return false; }
  // A file or a whole folder tree; 3003 when nothing is there.
  virtual bool deleteDirectoryTree(player::PlumoFileString&) { return false; }
  virtual bool volumeSpace(player::PlumoFileString&, double&, double&) { return false; }
  virtual bool pathSize(player::PlumoFileString&, int64_t&) { return false; }
  // A "file:" URL of the path ("~" expanded), and the path of such a URL
  // (percent escapes resolved).
  virtual bool fileUrlOfPath(player::PlumoFileString&, std::string&) { return false; }
  virtual bool pathOfFileUrl(const char*, player::PlumoFileString&) { return false; }
  virtual bool isHidden(player::PlumoFileString&) { return false; }
  virtual bool isPackage(player::PlumoFileString&) { return false; }
  virtual bool isSymbolicLink(player::PlumoFileString&) { return false; }
  virtual bool makeSymbolicLink(player::PlumoFileString&, player::PlumoFileString&) { return false; }
  virtual bool readSymbolicLink(player::PlumoFileString&, player::PlumoFileString&) { return false; }
  // Null, with kFileErrorIsFolder as the last error, for a folder.
  virtual player::PlumoFileBase* openNonFolder(player::PlumoFileString&, int32_t) { return nullptr; }
  virtual bool userHomeFolder(player::PlumoFileString&) { return false; }
  virtual bool desktopFolder(player::PlumoFileString&) { return false; }
  virtual bool documentsFolder(player::PlumoFileString&) { return false; }
  virtual bool applicationSupportFolder(player::PlumoFileString&) { return false; }
  // A new empty file or folder with a unique name in the temporary folder.
  virtual bool createTempFile(player::PlumoFileString&) { return false; }
  virtual bool createTempDirectory(player::PlumoFileString&) { return false; }
  virtual bool copyFile(player::PlumoFileString&, player::PlumoFileString&, bool) { return false; }
  virtual bool moveFile(player::PlumoFileString&, player::PlumoFileString&, bool) { return false; }
  virtual bool deleteTree(player::PlumoFileString&) { return false; }
  // The listing of the volumes: a single root "/".
  virtual player::IFileIterator* volumeListing(player::FileEntry&) { return nullptr; }
  // One level of links; path is in and out.
  virtual bool resolveLinkOnce(player::PlumoFileString&) { return false; }
  virtual bool volumeFreeSpace(player::PlumoFileString&, double&) { return false; }
  virtual bool openWithDefaultApplication(player::PlumoFileString&) { return false; }
  virtual bool isBlackListed(player::PlumoFileString&) { return false; }
  // The path with "." and ".." folded and each existing component spelled
  // as its folder stores it (links are not followed).
  virtual bool canonicalize(player::PlumoFileString&) { return false; }
  // The path of relative inside folder, links resolved as far as it
  // exists; false (3000) when it would leave the folder.
  virtual bool containedPath(player::PlumoFileString& /*folder*/, std::string_view /*relative*/,
                             player::PlumoFileString& /*path*/) {
    return false;
  }
  virtual int32_t lastErrorCode() { return 0; }
};

namespace player {

using ::CoreFileManager;

// Low word and false when the high word is 0; else true with 0 (negative) or -1 (too large).
bool int64ToInt32Saturated(int64_t value, int32_t& out);
// The value and false within 0..INT32_MAX; else true with 0 or INT32_MAX.
bool int64ToInt32Clamped(int64_t value, int32_t& out);
bool writeFile(CoreFileManager& manager, PlumoFileString& path, const void* data, size_t length,
               int32_t mode);
bool readFileExactly(CoreFileManager& manager, PlumoFileString& path, void* buffer, size_t count);
// New systemNew buffer of the file and two zero bytes, or null.
uint8_t* readWholeFile(CoreFileManager& manager, PlumoFileString& path, size_t& length);
// New UTF-8 text of the file (byte-order marks select the conversion), or null.
char* readTextFile(CoreFileManager& manager, PlumoFileString& path);
bool isValidOpenMode(int32_t mode);
bool logsFolder(CoreFileManager& manager, PlumoFileString& path);
bool writeLogFile(CoreFileManager& manager, const char* name, const char* text, int32_t mode);
bool resolveLinks(CoreFileManager& manager, PlumoFileString& path);
bool createParentFolder(CoreFileManager& manager, PlumoFileString& path);

}  // namespace player
