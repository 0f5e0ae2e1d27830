// Where shared objects live on disk: the root folder (the file manager's
// documents folder), "#SharedObjects", one folder of 8 random letters per
// installation, a folder per domain, the movie's path, the server path of a
// remote object, then the object's name with its suffix. Also the name
// check, the escaping and splitting of path components, the hashed folders
// of long paths, the scan of numbered files, and the measuring and deleting
// of what a site stored.
//
// Invariants: a relative path that buildSharedObjectPath accepts never
// climbs out of its domain folder (no "." or ".." component, no backslash,
// no NUL, valid UTF-8 only unless the script's text is in the system code
// page), no component of it is longer than 31 bytes, and every byte of
// 0x80 and above in it is escaped to hex digits. Paths are UTF-8 text with
// '/' separators; the text a movie below version 6 gives is in the system
// code page (one byte a character, no lead bytes), whose bytes of 0x80 and
// above the escaping turns into ASCII before any path reaches the files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "player/services/CoreFileManager.h"

namespace classic {

// The player's own settings pages: a movie of that domain whose path
// begins with "/plumoplayer/" may not make shared objects unless
// privileged, and its stored settings are never measured nor deleted.
constexpr std::string_view kSettingsDomain = "settings.plumo.local";
constexpr std::string_view kSettingsPath = "plumoplayer/settings";
constexpr std::string_view kSharedObjectsFolder = "#SharedObjects";
// The letters of the per-installation folder's name.
constexpr std::string_view kInstallationLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr size_t kInstallationNameLength = 8;
constexpr size_t kMaxComponentLength = 31;
constexpr size_t kMaxRelativePathLength = 255;

enum class MovieSandbox : uint8_t { kRemote, kLocal, kLocalWithNetwork };

// The movie a shared object is made for.
struct SharedObjectOrigin {
  std::string movieUrl;  // empty: the security context's own
  MovieSandbox sandbox = MovieSandbox::kRemote;
  bool privileged = false;
  std::string storageFolder;  // a security domain's own folder name, overriding the host
};

// What one request for a shared object asks.
struct SharedObjectRequest {
  std::string name;
  std::optional<std::string> localPath;  // the script's path, a prefix of the movie's
  std::optional<std::string> serverUri;  // remote objects
  bool storedOnDevice = true;
  bool secure = false;
  // The name, local path and server URI are text of the system code page
  // (a movie below version 6), not UTF-8.
  bool codePageText = false;
};

// The folder texts a path is built in: the root and the per-installation
// folder ("" when they could not be made).
struct SharedObjectFolders {
  std::string root;
  std::string installation;
};

struct SharedObjectPath {
  std::string identityPath;  // the store's key
  std::string relativePath;  // below the per-installation folder (and the root)
  std::string filePath;      // per-installation folder + relative path
  std::string oldLocationPath;
  std::string domainFolder;  // per-installation folder + domain
  std::string longName;      // the relative path when the file carries a numbered name
  std::string existingFile;  // the file to load, "" for none
};

// The name check: not empty, no control characters, none of ~&\;:"',<>?
// space or #, no "//", no "../" component; NUL, backslash and (unless the
// name is code-page text) invalid UTF-8 fail.
bool isValidSharedObjectName(std::string_view name, bool codePageText = false);
// Leading "/" and "./" removed; "#" in front of a rest that holds a "/".
std::string cleanSharedObjectName(std::string_view name);
// The bytes of 0x80 and above as hex digit, '#', hex digit when the text
// holds any byte below 0x80; then every component of more than 31 bytes
// cut from its end into a last piece of 31 and earlier pieces of up to 30,
// each earlier one followed by "#".
std::string escapeSharedObjectPath(std::string_view relative);
// The two 32-bit hashes of the hashed folder's name ("##" and 16 hex digits).
std::string hashedFolderName(std::string_view relative);
// The part of a connection URI that names the server: from the last
// "rtmp://", "rtmps://" or "rtmpt://" up to its first "?"; the whole URI
// when it holds none.
std::string serverUriPart(std::string_view uri);
// The domain folder of a movie URL (cut at "?", "file://" read as
// "file:///"): the host, "#localhost" for "localhost", and for files
// "#localWithNet" or "localhost" by the sandbox.
std::string domainFolderOf(std::string_view movieUrl, MovieSandbox sandbox);

// The root and per-installation folders of a file manager: the root is the
// documents folder; the installation folder is the first directory of
// "#SharedObjects" with an 8-character name, else a new one named from
// eight random bytes (low 5 bits each into kInstallationLetters).
SharedObjectFolders findSharedObjectFolders(CoreFileManager& files, const uint8_t random[8]);

// The paths of one object; nullopt when it may not be made (bad name,
// bad server URI, no folder, a local path that is not a prefix of the
// movie's, the settings pages, a path that climbs out).
std::optional<SharedObjectPath> buildSharedObjectPath(CoreFileManager& files,
                                                      const SharedObjectFolders& folders,
                                                      const SharedObjectOrigin& origin,
                                                      const SharedObjectRequest& request);

// Searches a folder of numbered files (8 hex digits and the suffix) for
// the one whose long-name record is longName; its path. `highest` takes
// the highest number seen.
bool findStoredFile(CoreFileManager& files, const std::string& folder, std::string_view suffix,
                    std::string_view longName, std::string& path, uint32_t& highest);

// Bytes stored under a folder, each file counting at least 1024, the
// excluded file skipped; 0 for a protected folder.
int32_t sharedObjectDiskUsage(CoreFileManager& files, const SharedObjectFolders& folders,
                              const std::string& folder, std::string_view excludedFile, bool recursive);
// Deletes every file of the folder (and its subfolders when asked), then
// the folder; false for a protected folder.
bool deleteSharedObjectFolder(CoreFileManager& files, const SharedObjectFolders& folders,
                              const std::string& folder, bool recursive);
// The player's own settings folders are protected.
bool isProtectedSharedObjectFolder(const SharedObjectFolders& folders, std::string_view folder);

// The text compare of paths and names, ignoring ASCII case.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace classic
