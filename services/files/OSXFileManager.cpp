// The file manager's operations on POSIX calls: open, stat, rename, mkdir,
// unlink, symlink and readlink, opendir, statvfs. Where the phone's file
// manager would have reported its own error codes, the errno of the failing
// call goes through the one errno table.
#include "services/files/OSXFileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/icu/Normalization.h"
#include "services/files/FILEWrapper.h"
#include "services/files/FileIterators.h"

namespace services {

using player::PlumoFileString;

namespace {

// errno values by name; the phone's numbers for ELOOP, ENAMETOOLONG,
// ENOTEMPTY and EDQUOT differ from Linux's. EISDIR joins EPERM: unlinking a
// folder gives EPERM on the phone and EISDIR here, and both mean "not a file".
constexpr struct {
  int error;
  int32_t id;
} kErrnoTable[] = {
    {EPERM, player::kFileErrorIsFolder},     {EISDIR, player::kFileErrorIsFolder},
    {ENOENT, player::kFileErrorNotFound},    {EACCES, player::kFileErrorAccessDenied},
    {EBUSY, player::kFileErrorInUse},        {EEXIST, player::kFileErrorExists},
    {ENOTDIR, player::kFileErrorNotFolder},  {EINVAL, player::kFileErrorIllegalPath},
    {ENOSPC, player::kFileErrorNoSpace},     {EROFS, player::kFileErrorReadOnly},
    {ELOOP, player::kFileErrorIllegalPath},  {ENAMETOOLONG, player::kFileErrorIllegalPath},
    {ENOTEMPTY, player::kFileErrorNotEmpty}, {EDQUOT, player::kFileErrorNoSpace},
};

// A link's content is read into this many bytes; a longer one fails.
constexpr size_t kMaxLinkLength = 1024;
constexpr size_t kCopyBlock = 1 << 16;

// Closes a descriptor on every way out.
struct Descriptor {
  explicit Descriptor(int value) : value(value) {}
  ~Descriptor() {
    if (value >= 0) close(value);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int value;
};

struct FolderCloser {
  void operator()(DIR* folder) const { closedir(folder); }
};
using Folder = std::unique_ptr<DIR, FolderCloser>;

bool isDots(const char* name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

std::string joined(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != player::kPathSeparator) path += player::kPathSeparator;
  path += name;
  return path;
}

// The folder part of a path without its last component ("/" for "/x", "."
// for a bare name).
std::string parentOf(const std::string& path) {
  const size_t at = path.find_last_of(player::kPathSeparator);
  if (at == std::string::npos) return ".";
  return at == 0 ? "/" : path.substr(0, at);
}

std::vector<std::string> componentsOf(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(player::kPathSeparator, start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Best effort: only a privileged process may give a file to another owner.
void adoptParentOwner(const char* path, const char* parent) {
  struct stat status;
  if (stat(parent, &status) != 0) return;
  if (chown(path, status.st_uid, status.st_gid) != 0) return;
}

bool sameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool writeAll(int descriptor, const uint8_t* bytes, size_t length) {
  while (length > 0) {
    const ssize_t put = write(descriptor, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    length -= static_cast<size_t>(put);
  }
  return true;
}

bool copyContents(int from, int to) {
  std::vector<uint8_t> block(kCopyBlock);
  for (;;) {
    const ssize_t got = read(from, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!writeAll(to, block.data(), static_cast<size_t>(got))) return false;
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decoded; false for a malformed escape or an escaped NUL.
bool decodePercentEscapes(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0 || (high | low) == 0) return false;
    out += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return true;
}

bool isUrlPathCharacter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         strchr("-._~!$&'()*+,;=:@/", c) != nullptr;
}

bool isSchemeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

}  // namespace

int32_t OSXFileManager::errorFromErrno(int error) {
  for (const auto& row : kErrnoTable) {
    if (row.error == error) return row.id;
  }
  return player::kFileErrorIo;
}

const char* OSXFileManager::pathText(Path& path) {
  const char* text = path.utf8();
  if (text && strlen(text) >= PATH_MAX) {
    setLastError(player::kFileErrorIllegalPath);
    return nullptr;
  }
  return text;
}

void OSXFileManager::setComposed(Path& path, std::string_view text) {
  std::string composed;
  if (!platform::icu::normalizeToNfc(text, composed)) composed.assign(text);
  path.setUtf8(composed.c_str());
}

bool OSXFileManager::failWithErrno() { return fail(errorFromErrno(errno)); }

bool OSXFileManager::fail(int32_t error) {
  setLastError(error);
  return false;
}

// Opening

FILEWrapper* OSXFileManager::openWithFlags(Path& original, int32_t flags) {
  PlumoFileString path(original);
  if (!player::isValidOpenMode(flags)) return nullptr;
  int descriptor = -1;
  if (flags & kOpenFreshTemporary) {
    // The new file is used through the descriptor that made it, and its
    // name goes at once: nothing can put another file in its place, and it
    // is gone however the process ends.
    descriptor = makeTempFile(path);
    if (descriptor < 0) return nullptr;
    unlink(path.utf8());
  }
  const char* text = pathText(path);
  if (!text) {
    if (descriptor >= 0) close(descriptor);
    return nullptr;
  }

  // One open call creates, truncates and opens, so nothing can change the
  // file between a check and the open.
  const bool reading = flags & kOpenRead;
  const bool writing = flags & kOpenWrite;
  int mode = reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
  if (flags & kOpenCreate) mode |= O_CREAT;
  if (flags & kOpenTruncate) mode |= O_TRUNC;
  // Not blocking while opening: a script's path may name a pipe, which would
  // wait for a writer for ever. Only regular files are opened.
  if (descriptor < 0) descriptor = open(text, mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (descriptor < 0) {
    if (errno == ENOENT) fail((flags & kOpenCreate) ? player::kFileErrorIo : player::kFileErrorNotFound);
    else if (errno == EACCES || errno == EPERM) fail(player::kFileErrorAccessDenied);
    else failWithErrno();
    return nullptr;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(descriptor);
    fail(player::kFileErrorIsFolder);
    return nullptr;
  }
  if (flags & kOpenAtEnd) lseek(descriptor, 0, SEEK_END);
  return new FILEWrapper(*this, descriptor, path, static_cast<uint64_t>(status.st_size));
}

player::IPlumoFileReadWriteTemp* OSXFileManager::openTempFile(Path& path) {
  return openWithFlags(path, kOpenRead | kOpenWrite | kOpenCreate | kOpenFreshTemporary);
}

player::IPlumoFileAppendOnly* OSXFileManager::openForWrite(Path& path, int32_t mode) {
  const int32_t flags = kOpenWrite | kOpenCreate | kOpenAtEnd | (mode == 1 ? kOpenTruncate : 0);
  return openWithFlags(path, flags);
}

player::IPlumoFileReadWriteTemp* OSXFileManager::openForRead(Path& path) {
  return openWithFlags(path, kOpenRead);
}

player::PlumoFileBase* OSXFileManager::openNonFolder(Path& path, int32_t flags) {
  if (!pathText(path)) return nullptr;
  if (isFolder(path)) {
    fail(player::kFileErrorIsFolder);
    return nullptr;
  }
  return openWithFlags(path, flags);
}

// Queries

bool OSXFileManager::fileExists(Path& path) {
  const char* text = pathText(path);
  struct stat status;
  return text && lstat(text, &status) == 0;
}

bool OSXFileManager::fileSize(Path& path, int64_t& size) {
  const char* text = pathText(path);
  struct stat status;
  if (!text || stat(text, &status) != 0) return false;
  size = status.st_size;
  return true;
}

bool OSXFileManager::fileTimes(Path& path, double& creation, double& modification) {
  const char* text = pathText(path);
  if (!text) return false;
  struct statx status;
  if (statx(AT_FDCWD, text, 0, STATX_BTIME | STATX_MTIME, &status) != 0)
    return fail(player::kFileErrorNotFound);
  auto milliseconds = [](const statx_timestamp& time) {
    return static_cast<double>(time.tv_sec) * 1000.0 + time.tv_nsec / 1e6;
  };
  modification = milliseconds(status.stx_mtime);
  creation = (status.stx_mask & STATX_BTIME) ? milliseconds(status.stx_btime) : modification;
  return true;
}

int32_t OSXFileManager::accessLevel(Path& path) {
  if (!fileExists(path)) return 0;
  const char* text = path.utf8();
  if (access(text, R_OK) != 0) return 1;
  return access(text, W_OK) == 0 ? 3 : 2;
}

bool OSXFileManager::isFolder(Path& path) {
  const char* text = pathText(path);
  struct stat status;
  return text && stat(text, &status) == 0 && S_ISDIR(status.st_mode);
}

bool OSXFileManager::isSymbolicLink(Path& path) {
  const char* text = pathText(path);
  struct stat status;
  return text && lstat(text, &status) == 0 && S_ISLNK(status.st_mode);
}

bool OSXFileManager::volumeSpace(Path& path, double& freeBytes, double& totalBytes) {
  const char* text = pathText(path);
  struct statvfs volume;
  if (!text || statvfs(text, &volume) != 0) return false;
  freeBytes = static_cast<double>(volume.f_bavail) * static_cast<double>(volume.f_frsize);
  totalBytes = static_cast<double>(volume.f_blocks) * static_cast<double>(volume.f_frsize);
  return true;
}

bool OSXFileManager::volumeFreeSpace(Path& path, double& freeBytes) {
  double totalBytes = 0;
  return volumeSpace(path, freeBytes, totalBytes);
}

bool OSXFileManager::pathSize(Path& path, int64_t& size) {
  // A folder is asked first, so that its failed open leaves no reason behind.
  if (isFolder(path)) {
    size = 0;
    return true;
  }
  std::unique_ptr<player::IPlumoFileReadOnly> file(openForRead(path));
  return file && file->size(size);
}

uint32_t OSXFileManager::getCreatorCode(Path&) {
  setLastError(player::kFileErrorNotFound);
  return 0;
}

player::IFileIterator* OSXFileManager::volumeListing(player::FileEntry& first) {
  first.kind = 1;
  first.name.setUtf8("/");
  return new TrivialVolumeIterator;
}

// Listings

player::IFileIterator* OSXFileManager::openListing(Path& path, player::FileEntry& first) {
  if (!fileExists(path)) {
    fail(player::kFileErrorNotFound);
    return nullptr;
  }
  const char* text = path.utf8();
  DIR* stream = opendir(text);
  if (!stream) {
    failWithErrno();
    return nullptr;
  }
  auto* listing = new OSXFileIterator(stream, text);
  if (listing->next(first)) return listing;
  delete listing;  // empty or unreadable
  return nullptr;
}

bool OSXFileManager::nextEntry(player::IFileIterator* listing, player::FileEntry& entry) {
  return listing && listing->next(entry);
}

void OSXFileManager::closeListing(player::IFileIterator* listing) { delete listing; }

// Folders

bool OSXFileManager::currentFolder(Path& path) {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return failWithErrno();
  if (strcmp(buffer, "/") == 0) return homeFolder(path);
  setComposed(path, buffer);
  return true;
}

bool OSXFileManager::desktopFolder(Path& path) {
  if (!homeFolder(path)) return false;
  path.appendPathUtf8("Desktop");
  return true;
}

bool OSXFileManager::documentsFolder(Path& path) {
  if (!homeFolder(path)) return false;
  path.appendPathUtf8("Documents");
  return true;
}

bool OSXFileManager::makeFolder(const std::string& path, const std::string& parent) {
  if (mkdir(path.c_str(), 0777) != 0) {
    struct stat status;
    // Made meanwhile by someone else: as good as made here.
    if (errno == EEXIST && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
    return failWithErrno();
  }
  adoptParentOwner(path.c_str(), parent.c_str());
  return true;
}

bool OSXFileManager::createFolders(Path& path) {
  const char* text = pathText(path);
  if (!text || !*text) return false;
  struct stat status;
  if (stat(text, &status) == 0) return S_ISDIR(status.st_mode) || fail(player::kFileErrorNotFolder);

  std::string prefix = text[0] == player::kPathSeparator ? "/" : "";
  std::string previous = prefix.empty() ? "." : prefix;
  for (const std::string& part : componentsOf(text)) {
    prefix = prefix.empty() ? part : joined(prefix, part);
    if (stat(prefix.c_str(), &status) == 0) {
      if (!S_ISDIR(status.st_mode)) return fail(player::kFileErrorNotFolder);
    } else if (!makeFolder(prefix, previous)) {
      return false;
    }
    previous = prefix;
  }
  return true;
}

bool OSXFileManager::removeFolder(Path& path) {
  const char* text = pathText(path);
  struct stat status;
  if (!text) return false;
  if (lstat(text, &status) != 0) return failWithErrno();
  const int result = S_ISLNK(status.st_mode) ? unlink(text) : rmdir(text);
  return result == 0 || failWithErrno();
}

bool OSXFileManager::removeTree(const char* path) {
  struct stat status;
  if (lstat(path, &status) != 0) return failWithErrno();
  if (!S_ISDIR(status.st_mode)) return unlink(path) == 0 || failWithErrno();
  // Opened without following a link, so a link swapped in meanwhile is not
  // walked into.
  const int descriptor = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return failWithErrno();
  Folder folder(fdopendir(descriptor));
  if (!folder) {
    close(descriptor);
    return failWithErrno();
  }
  while (const dirent* each = readdir(folder.get())) {
    if (isDots(each->d_name)) continue;
    if (!removeTree(joined(path, each->d_name).c_str())) return false;
  }
  folder.reset();
  return rmdir(path) == 0 || failWithErrno();
}

bool OSXFileManager::deleteDirectoryTree(Path& path) {
  const char* text = pathText(path);
  if (!text || !*text) return false;
  if (!fileExists(path)) return fail(player::kFileErrorNotFound);
  return removeTree(text);
}

bool OSXFileManager::deleteFile(Path& path) {
  const char* text = pathText(path);
  if (!text) return false;
  return unlink(text) == 0 || failWithErrno();
}

// Links

bool OSXFileManager::makeSymbolicLink(Path& link, Path& target) {
  const char* linkText = pathText(link);
  const char* targetText = pathText(target);
  if (!linkText || !targetText) return false;
  return symlink(targetText, linkText) == 0 || failWithErrno();
}

bool OSXFileManager::readSymbolicLink(Path& link, Path& target) {
  const char* text = pathText(link);
  if (!text) return false;
  // One byte more than the longest accepted content tells a content of
  // exactly the limit from a longer one that readlink cut short.
  char buffer[kMaxLinkLength + 1];
  const ssize_t length = readlink(text, buffer, sizeof buffer);
  if (length < 0) return failWithErrno();
  if (static_cast<size_t>(length) > kMaxLinkLength) return fail(player::kFileErrorIllegalPath);
  buffer[length] = 0;
  target.setUtf8(buffer);
  return true;
}

bool OSXFileManager::resolveSymbolicLink(Path& path) {
  PlumoFileString target;
  if (!readSymbolicLink(path, target)) return false;
  const char* content = target.utf8();
  if (content[0] == player::kPathSeparator) {
    path.assign(target);
  } else {
    path.setUtf8(joined(parentOf(path.utf8()), content).c_str());
  }
  return true;
}

bool OSXFileManager::canonicalPath(Path& path) {
  const char* text = pathText(path);
  if (!text) return false;
  const bool absolute = text[0] == player::kPathSeparator;
  // "." and ".." are folded first: a listing never holds them, so the walk
  // below would drop them and "/a/../b" would become "/a/b".
  std::vector<std::string> parts;
  for (std::string& part : componentsOf(text)) {
    if (part == ".") continue;
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part != ".." || !absolute) {
      parts.push_back(std::move(part));
    }
  }
  const std::string root = absolute ? "/" : "";
  auto prefix = [&](size_t count) {
    std::string joinedPrefix = root;
    for (size_t i = 0; i < count; ++i)
      joinedPrefix = i == 0 && !absolute ? parts[0] : joined(joinedPrefix, parts[i]);
    return joinedPrefix;
  };
  // From the last component towards the root, each existing one takes the
  // name its folder lists for the same entry.
  std::vector<std::string> names;
  for (size_t i = parts.size(); i-- > 0;) {
    struct stat wanted;
    if (parts[i] == ".." || lstat(prefix(i + 1).c_str(), &wanted) != 0) {
      names.push_back(parts[i]);
      continue;
    }
    const std::string folderPath = i == 0 && !absolute ? "." : prefix(i);
    Folder folder(opendir(folderPath.c_str()));
    if (!folder) {
      names.push_back(parts[i]);
      continue;
    }
    while (const dirent* each = readdir(folder.get())) {
      struct stat candidate;
      if (isDots(each->d_name)) continue;
      if (lstat(joined(folderPath, each->d_name).c_str(), &candidate) == 0 && sameEntry(candidate, wanted)) {
        names.push_back(each->d_name);
        break;
      }
    }
  }
  std::string result = root;
  for (size_t i = names.size(); i-- > 0;) result = result.empty() ? names[i] : joined(result, names[i]);
  setComposed(path, result);
  return true;
}

// Renames, copies and moves

bool OSXFileManager::moveItem(const char* source, const char* destination) {
  if (renameat2(AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL) {
    // A file system without the no-replace flag.
    struct stat status;
    if (lstat(destination, &status) == 0) return fail(player::kFileErrorExists);
    if (::rename(source, destination) == 0) return true;
  }
  if (errno != EXDEV) return failWithErrno();
  // Across file systems: a copy, then the source removed.
  if (!copyTree(source, destination)) {
    const int32_t reason = m_lastError;
    removeTree(destination);
    return fail(reason);
  }
  return removeTree(source);
}

bool OSXFileManager::replaceFile(Path& temporary, Path& target) {
  const char* from = pathText(temporary);
  const char* to = pathText(target);
  if (!from || !to || !*from || !*to) return false;
  // The new bytes are on the disk before the name moves; the folder entry
  // is made durable after it.
  const int descriptor = open(from, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return failWithErrno();
  const bool synced = fsync(descriptor) == 0;
  const int syncError = errno;
  close(descriptor);
  if (!synced) {
    errno = syncError;
    return failWithErrno();
  }
  if (::rename(from, to) != 0) return failWithErrno();
  const int folder = open(parentOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

bool OSXFileManager::rename(Path& newName, Path& existing) {
  const char* name = pathText(newName);
  const char* from = pathText(existing);
  if (!name || !from || !*name || !*from) return false;
  std::string destination = name;
  if (!strchr(name, player::kPathSeparator) && strchr(from, player::kPathSeparator)) {
    destination = joined(parentOf(from), name);
  }
  return moveItem(from, destination.c_str());
}

bool OSXFileManager::copyTree(const char* source, const char* destination) {
  struct stat status;
  if (lstat(source, &status) != 0) return failWithErrno();
  if (S_ISLNK(status.st_mode)) {
    char target[PATH_MAX];
    const ssize_t length = readlink(source, target, sizeof target - 1);
    if (length < 0) return failWithErrno();
    target[length] = 0;
    return symlink(target, destination) == 0 || failWithErrno();
  }
  if (S_ISDIR(status.st_mode)) {
    // Writable while it fills; the source's mode comes last, so a read-only
    // folder copies too.
    if (mkdir(destination, 0700) != 0) return failWithErrno();
    Folder folder(opendir(source));
    if (!folder) return failWithErrno();
    while (const dirent* each = readdir(folder.get())) {
      if (isDots(each->d_name)) continue;
      if (!copyTree(joined(source, each->d_name).c_str(), joined(destination, each->d_name).c_str()))
        return false;
    }
    return chmod(destination, status.st_mode & 07777) == 0 || failWithErrno();
  }
  if (!S_ISREG(status.st_mode)) return fail(player::kFileErrorIo);
  const Descriptor from(open(source, O_RDONLY | O_CLOEXEC));
  if (from.value < 0) return failWithErrno();
  const Descriptor to(open(destination, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777));
  if (to.value < 0) return failWithErrno();
  return copyContents(from.value, to.value) || failWithErrno();
}

bool OSXFileManager::prepareDestination(Path& destination, bool replace) {
  if (replace && fileExists(destination)) {
    struct stat status;
    const bool folder = lstat(destination.utf8(), &status) == 0 && S_ISDIR(status.st_mode);
    folder ? deleteDirectoryTree(destination) : deleteFile(destination);
  }
  return !fileExists(destination) || fail(player::kFileErrorCannotDelete);
}

bool OSXFileManager::prepareTransfer(Path& source, Path& destination, bool replace) {
  const char* from = pathText(source);
  const char* to = pathText(destination);
  if (!from || !to || !*from || !*to) return false;
  if (!fileExists(source)) return fail(player::kFileErrorNotFound);
  if (!prepareDestination(destination, replace)) return false;
  // A missing parent fails the copy or move itself with its own reason.
  player::createParentFolder(*this, destination);
  return true;
}

bool OSXFileManager::copyFile(Path& source, Path& destination, bool replace) {
  if (!prepareTransfer(source, destination, replace)) return false;
  const char* from = source.utf8();
  const char* to = destination.utf8();
  if (access(from, R_OK) != 0) return fail(player::kFileErrorAccessDenied);
  // A folder copied into itself would never end.
  char realSource[PATH_MAX];
  char realParent[PATH_MAX];
  if (realpath(from, realSource) && realpath(parentOf(to).c_str(), realParent) &&
      (joined(realParent, "").rfind(joined(realSource, ""), 0) == 0)) {
    return fail(player::kFileErrorIllegalPath);
  }
  if (copyTree(from, to)) return true;
  const int32_t reason = m_lastError;
  removeTree(to);  // no half copies
  return fail(reason);
}

bool OSXFileManager::moveFile(Path& source, Path& destination, bool replace) {
  if (!prepareTransfer(source, destination, replace)) return false;
  return moveItem(source.utf8(), destination.utf8());
}

// Unique names

bool OSXFileManager::createUnique(Path& folder, Path& path, bool folderWanted) {
  const char* folderText = pathText(folder);
  if (!folderText) return false;
  // Each candidate is made exclusively (O_EXCL, mkdir), so two makers never
  // get the same name; a taken one moves on to the next number.
  for (uint32_t n = 0; n < UINT32_MAX; ++n) {
    const std::string candidate = joined(folderText, "PlumoTmp" + std::to_string(n));
    if (folderWanted) {
      if (mkdir(candidate.c_str(), 0777) != 0) {
        if (errno == EEXIST) continue;
        return failWithErrno();
      }
      adoptParentOwner(candidate.c_str(), folderText);
    } else {
      const int descriptor = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (descriptor < 0) {
        if (errno == EEXIST) continue;
        return failWithErrno();
      }
      close(descriptor);
    }
    path.setUtf8(candidate.c_str());
    return true;
  }
  return fail(player::kFileErrorIo);
}

bool OSXFileManager::createUniqueFile(Path& folder, Path& path) { return createUnique(folder, path, false); }

bool OSXFileManager::createUniqueDirectory(Path& folder, Path& path) {
  return createUnique(folder, path, true);
}

bool OSXFileManager::createTempFile(Path& path) {
  PlumoFileString folder;
  return getTempDirectory(folder) && createUniqueFile(folder, path);
}

bool OSXFileManager::createTempDirectory(Path& path) {
  PlumoFileString folder;
  return getTempDirectory(folder) && createUniqueDirectory(folder, path);
}

// URLs and foreign paths

bool OSXFileManager::fileUrlOfPath(Path& path, std::string& url) {
  const char* text = pathText(path);
  if (!text) return false;
  std::string full = text;
  if (full == "~" || full.rfind("~/", 0) == 0) {
    PlumoFileString home;
    if (!homeFolder(home)) return false;
    full = full.size() > 1 ? joined(home.utf8(), full.substr(2)) : home.utf8();
  }
  if (full.empty() || full[0] != player::kPathSeparator) {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return failWithErrno();
    full = joined(here, full);
  }
  struct stat status;
  if (full.back() != player::kPathSeparator && stat(full.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    full += player::kPathSeparator;
  }
  url = "file://";
  for (unsigned char c : full) {
    if (isUrlPathCharacter(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += "0123456789ABCDEF"[c >> 4];
      url += "0123456789ABCDEF"[c & 15];
    }
  }
  return true;
}

bool OSXFileManager::pathOfFileUrl(const char* url, Path& path) {
  if (!url) return false;
  std::string_view text = url;
  // The URL is taken apart before its escapes are decoded, so an escaped
  // "?", "#" or "/" stays part of a name.
  size_t scheme = 0;
  while (scheme < text.size() && isSchemeCharacter(text[scheme])) ++scheme;
  if (scheme > 0 && scheme < text.size() && text[scheme] == ':') text.remove_prefix(scheme + 1);
  if (text.substr(0, 2) == "//") {
    const size_t pathStart = text.find(player::kPathSeparator, 2);
    text.remove_prefix(pathStart == std::string_view::npos ? text.size() : pathStart);
  }
  text = text.substr(0, text.find_first_of("?#"));
  std::string decoded;
  std::string composed;  // made only to learn that the decoded text is well-formed UTF-8
  if (text.empty() || !decodePercentEscapes(text, decoded) ||
      !platform::icu::normalizeToNfc(decoded, composed)) {
    return fail(player::kFileErrorIllegalPath);
  }
  path.setUtf8(decoded.c_str());
  return true;
}

bool OSXFileManager::hfsToPosixPath(Path& path, Path& posix) {
  posix.assign(path);
  const char* text = path.utf8();
  if (!text) return false;
  const char* colon = strchr(text, ':');
  const char* slash = strchr(text, player::kPathSeparator);
  if (!colon || (slash && slash < colon)) return true;
  // Colon-separated: a leading colon makes the path relative, otherwise the
  // first component names the volume, and the one volume is "/". Empty
  // components go up a folder; a "/" inside a name is stored as ":".
  std::string_view rest = text;
  const bool relative = rest[0] == ':';
  std::string result = relative ? "" : "/";
  rest.remove_prefix(relative ? 1 : rest.find(':') + 1);
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find(':', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string name(rest.substr(start, end - start));
    if (name.empty()) name = "..";
    for (char& c : name) c = c == player::kPathSeparator ? ':' : c;
    result = result.empty() ? name : joined(result, name);
    start = end + 1;
  }
  if (result.empty()) return false;
  setComposed(posix, result);
  return true;
}

bool OSXFileManager::containedPath(Path& folder, std::string_view relative, Path& path) {
  const char* folderText = pathText(folder);
  if (!folderText) return false;
  if (relative.find('\0') != std::string_view::npos || relative.size() >= PATH_MAX) {
    return fail(player::kFileErrorIllegalPath);
  }
  char buffer[PATH_MAX];
  if (!realpath(folderText, buffer)) return failWithErrno();
  const std::string base = buffer;

  // The existing part is resolved on the disk (links included); the rest,
  // which cannot hold links, is folded by name.
  std::string real = base;
  std::vector<std::string> missing;
  for (std::string& part : componentsOf(relative)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!missing.empty()) missing.pop_back();
      else real = parentOf(real);
      continue;
    }
    if (!missing.empty()) {
      missing.push_back(std::move(part));
      continue;
    }
    const std::string candidate = joined(real, part);
    struct stat status;
    if (lstat(candidate.c_str(), &status) != 0) {
      if (errno != ENOENT) return failWithErrno();
      missing.push_back(std::move(part));
      continue;
    }
    // A link whose target is missing cannot be checked: refused.
    if (!realpath(candidate.c_str(), buffer)) return fail(player::kFileErrorIllegalPath);
    real = buffer;
  }
  const bool inside = real == base || base == "/" || real.rfind(joined(base, ""), 0) == 0;
  if (!inside) return fail(player::kFileErrorIllegalPath);
  for (const std::string& part : missing) real = joined(real, part);
  path.setUtf8(real.c_str());
  return true;
}

}  // namespace services
