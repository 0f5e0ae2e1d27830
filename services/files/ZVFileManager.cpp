// The container's folders, temporary names and the operations the phone
// decides for itself (no trash, no packages, hidden names).
#include "services/files/ZVFileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "player/util/TextHelpers.h"

namespace services {

using player::PlumoFileString;

namespace {

// Makes each folder of the absolute path that is missing; errors are left to
// the first use of the folder.
void makeFolders(const std::string& path) {
  // The search starts at index 1 so the leading "/" is not taken for a folder. For "/a/b" the loop
  // makes "/a" and the call after it makes "/a/b"; a folder that already exists only makes mkdir
  // fail, which is ignored.
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0700);
  }
  mkdir(path.c_str(), 0700);
}

}  // namespace

std::string executableFolder() {
  char buffer[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "/";
  const std::string path(buffer, static_cast<size_t>(length));
  const size_t at = path.find_last_of('/');
  // An executable directly under the root has its only slash at 0, where the substring would be
  // empty, so "/" is returned instead.
  return at == 0 || at == std::string::npos ? "/" : path.substr(0, at);
}

FileContainer FileContainer::locate(std::string_view bundleId) {
  std::string root;
  // A relative or empty value is passed over for the next source, which keeps the root absolute.
  if (const char* override = getenv("PLUMO_CONTAINER_ROOT"); override && *override == '/') {
    root = override;
  } else if (const char* data = getenv("XDG_DATA_HOME"); data && *data == '/') {
    root = std::string(data) + "/" + std::string(bundleId);
  } else {
    const char* home = getenv("HOME");
    root = std::string(home && *home == '/' ? home : "/tmp") + "/.local/share/" + std::string(bundleId);
  }
  return at(std::move(root), executableFolder());
}

FileContainer FileContainer::at(std::string root, std::string applicationDirectory) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  FileContainer container{std::move(root), std::move(applicationDirectory)};
  makeFolders(container.documents());
  makeFolders(container.applicationSupport());
  makeFolders(container.temporary());
  return container;
}

namespace {

// A fresh folder for a scratch container; "/" when none can be made (the
// container's folders then fail at their first use).
std::string makeScratchRoot() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/plumo-container-XXXXXX";
  // mkdtemp replaces the X's inside pattern itself, so after success pattern holds the real folder
  // name.
  return mkdtemp(pattern.data()) ? pattern : std::string("/");
}

}  // namespace

ScratchContainer::ScratchContainer()
    : m_container(FileContainer::at(makeScratchRoot(), executableFolder())) {}

ScratchContainer::~ScratchContainer() {
  // "/" marks a scratch folder that could not be made. Without this test the tree deletion below
  // would start at the root of the file system.
  if (m_container.root == "/") return;
  ZVFileManager files(m_container);
  PlumoFileString root(m_container.root.c_str());
  files.deleteDirectoryTree(root);
}

bool ZVFileManager::homeFolder(Path& path) {
  setComposed(path, m_container.root);
  return true;
}

bool ZVFileManager::applicationSupportFolder(Path& path) {
  setComposed(path, m_container.applicationSupport());
  return true;
}

bool ZVFileManager::getTempDirectory(Path& path) {
  path.setUtf8(m_container.temporary().c_str());
  return true;
}

bool ZVFileManager::assetCacheRoot(Path& path) {
  if (!getTempDirectory(path)) return false;
  path.appendPathUtf8(".vantric");
  path.appendPathUtf8("Plumo_Player");
  return true;
}

bool ZVFileManager::getApplicationDirectory(Path& path) {
  path.setUtf8(m_container.applicationDirectory.c_str());
  return true;
}

bool ZVFileManager::isHidden(Path& path) {
  // False stands for a visible path as well as a missing one; only the missing one records an
  // error here.
  if (!fileExists(path)) return fail(player::kFileErrorNotFound);
  const char* leaf = strrchr(path.utf8(), player::kPathSeparator);
  // Only the last component counts: "/a/.b" is hidden, "/a/.b/c" is not.
  return leaf && leaf[1] == '.';
}

bool ZVFileManager::deleteTree(Path& path) {
  if (!fileExists(path)) return fail(player::kFileErrorNotFound);
  struct stat status;
  // lstat does not follow links, so a link to a folder goes to deleteFile and not to the tree
  // deletion.
  const bool folder = lstat(path.utf8(), &status) == 0 && S_ISDIR(status.st_mode);
  folder ? deleteDirectoryTree(path) : deleteFile(path);
  // The results of both deletions are dropped; the answer is whether the path is gone.
  return !fileExists(path);
}

bool ZVFileManager::resolveLinkOnce(Path& path) {
  return isSymbolicLink(path) ? resolveSymbolicLink(path) : canonicalPath(path);
}

int ZVFileManager::makeTempFile(Path& path) {
  std::string name = m_container.temporary() + "temp.XXXXXX";
  // mkostemp fills in the X's in name and creates the file in one step, so no other process can
  // take the name in between. The caller must close the descriptor, which O_CLOEXEC keeps from
  // programs started by exec.
  const int descriptor = mkostemp(name.data(), O_CLOEXEC);
  if (descriptor < 0) {
    failWithErrno();
    return -1;
  }
  path.setUtf8(name.c_str());
  return descriptor;
}

bool ZVFileManager::urlToPath(const char* url, player::PlumoString* outPath, bool lowerCase,
                              bool decodeEscapes) {
  if (!outPath) return false;
  outPath->assignText("");
  if (!url || !*url) return false;
  player::PlumoString text;
  text.assignText(url);
  if (lowerCase) text.toLowerCase();
  if (player::startsWithIgnoreCase(text.c_str(), "file://")) {
    const char* path = strchr(text.c_str() + 7, '/');
    player::PlumoString decoded;
    decoded.assignText("");
    for (const char* p = path; p && *p; ++p) {
      // p[2] is read only after p[1] proved to be a hex digit, so a text ending in "%" is not read
      // past its end.
      const int high = decodeEscapes && *p == '%' ? player::hexDigitValue(uint8_t(p[1])) : -1;
      const int low = high >= 0 ? player::hexDigitValue(uint8_t(p[2])) : -1;
      // An escaped NUL is left as written: decoded it would cut the path.
      if (low < 0 || (high | low) == 0) {
        decoded.appendChar(*p);
        continue;
      }
      // "%2F" gives 2 << 4 | 15 = 47, which is "/". Decoded characters are not scanned again, so
      // "%2541" becomes "%41".
      decoded.appendChar(char(high << 4 | low));
      p += 2;
    }
    text.assign(decoded);
  } else {
    Path native(text.c_str()), posix;
    if (hfsToPosixPath(native, posix) && posix.utf8()) {
      text.assignText(posix.utf8());
      if (lowerCase) text.toLowerCase();
    }
  }
  // One final slash is removed, so "/" itself becomes an empty text.
  if (text.length() > 0 && text.c_str()[text.length() - 1] == '/') text.truncate(size_t(text.length() - 1));
  outPath->assign(text);
  return true;
}

}  // namespace services
