// The file-manager helpers and the space-checked writes of PlumoFileBase.
#include "player/services/CoreFileManager.h"

#include <cstring>
#include <memory>
#include <string>

#include "gc/heap/GCHeap.h"
#include "gc/alloc/SystemMemory.h"
#include "base/UnicodeUtils.h"
#include "player/util/CodePages.h"
#include "player/util/TextHelpers.h"

namespace player {

namespace {

// Whole-file reads and writes are built here from a manager's open calls, with each handle in a
// unique_ptr so that every return closes it. readTextFile takes the raw bytes from readWholeFile,
// chooses a decoding by their first bytes and frees them, leaving the caller one new string.
// writeLogFile goes through logsFolder and then writeFile. Some helpers change the caller's path:
// logsFolder fills it and resolveLinks rewrites it, while createParentFolder works on a copy.
template <class File>
struct FileCloser {
  void operator()(File* file) const { delete file; }
};
using ReadFile = std::unique_ptr<IPlumoFileReadOnly, FileCloser<IPlumoFileReadOnly>>;
using AppendFile = std::unique_ptr<IPlumoFileAppendOnly, FileCloser<IPlumoFileAppendOnly>>;

// Bounds the passes of resolveLinks, so links that point at each other end in failure instead of
// an endless loop.
constexpr int kMaxLinkRounds = 30;

// UTF-16 (either byte order, up to a 0 unit) to new UTF-8 text; unpaired
// surrogates become U+FFFD.
char* utf16ToUtf8(const uint8_t* bytes, size_t length, bool bigEndian) {
  std::u16string units;
  // Stops before an odd last byte, which cannot form a unit.
  for (size_t i = 0; i + 1 < length; i += 2) {
    const auto unit =
        static_cast<char16_t>(bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  const auto count = static_cast<int32_t>(units.size());
  // The first call has no buffer and only counts the bytes; the second must be given the same
  // arguments to fill exactly that many.
  const int32_t size = base::utf16ToUtf8(units.data(), count, nullptr, 0, true);
  if (size < 0) gc::abortTooLargeAllocation();
  char* out = static_cast<char*>(gc::systemNew(static_cast<size_t>(size) + 1));
  (void)base::utf16ToUtf8(units.data(), count, reinterpret_cast<uint8_t*>(out), size,
                          true);  // the bytes counted above
  out[size] = 0;
  return out;
}

}  // namespace

bool PlumoFileBase::volumeSpace(double& freeBytes, double& totalBytes) {
  return m_manager.volumeSpace(m_path, freeBytes, totalBytes);
}

bool PlumoFileBase::volumeHasRoom() {
  double freeBytes = 0;
  double totalBytes = 0;
  if (!volumeSpace(freeBytes, totalBytes)) return false;
  // The comparison is strict, so a volume that reports 0 free of 0 total has no room. A manager
  // that cannot answer has already led to a refusal above.
  return freeBytes > totalBytes / 100.0;
}

bool PlumoFileBase::checkedWrite(const void* data, size_t length) {
  return volumeHasRoom() && writeAt(data, length);
}

bool PlumoFileBase::checkedAppend(const void* data, size_t length) {
  return volumeHasRoom() && appendRaw(data, length);
}

bool int64ToInt32Saturated(int64_t value, int32_t& out) {
  // Only the high word is tested, so 0x80000000 returns false and comes out as INT32_MIN.
  // 0xFFFFFFFF comes out as -1, the same as a value that is too large, and only the return value
  // tells them apart.
  if ((static_cast<uint64_t>(value) >> 32) == 0) {
    out = static_cast<int32_t>(value);
    return false;
  }
  out = value < 0 ? 0 : -1;
  return true;
}

bool int64ToInt32Clamped(int64_t value, int32_t& out) {
  // Here 0x80000000 is already too large and gives INT32_MAX with true.
  if (value >= 0 && value <= INT32_MAX) {
    out = static_cast<int32_t>(value);
    return false;
  }
  out = value < 0 ? 0 : INT32_MAX;
  return true;
}

bool writeFile(CoreFileManager& manager, PlumoFileString& path, const void* data, size_t length,
               int32_t mode) {
  AppendFile file(manager.openForWrite(path, mode));
  return file && file->append(data, length);
}

bool readFileExactly(CoreFileManager& manager, PlumoFileString& path, void* buffer, size_t count) {
  ReadFile file(manager.openForRead(path));
  size_t got = 0;
  // A short read counts as failure, though the buffer may by then hold part of the file.
  return file && file->read(buffer, count, got) && got == count;
}

uint8_t* readWholeFile(CoreFileManager& manager, PlumoFileString& path, size_t& length) {
  length = 0;
  ReadFile file(manager.openForRead(path));
  int64_t size = 0;
  // The size is checked before anything is allocated: it must fit in 32 bits with its two zero bytes.
  if (!file || !file->size(size) || size < 0 || size > INT32_MAX - 2) return nullptr;
  auto* buffer = static_cast<uint8_t*>(gc::systemNew(static_cast<size_t>(size) + 2, gc::kSystemMayFail));
  if (!buffer) return nullptr;
  size_t got = 0;
  if (!file->read(buffer, static_cast<size_t>(size), got) || got != static_cast<size_t>(size)) {
    gc::systemDelete(buffer);
    return nullptr;
  }
  // Two zeros end the data both as bytes and as UTF-16 units; length leaves them out.
  buffer[size] = buffer[size + 1] = 0;
  length = static_cast<size_t>(size);
  return buffer;
}

char* readTextFile(CoreFileManager& manager, PlumoFileString& path) {
  size_t length = 0;
  uint8_t* bytes = readWholeFile(manager, path, length);
  if (!bytes) return nullptr;
  char* text;
  if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    const char* rest = reinterpret_cast<char*>(bytes) + 3;
    // strnlen ends the text at a zero byte inside the file, or at the file's end if there is none.
    text = copyTextN(rest, strnlen(rest, length - 3));
  } else if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    text = utf16ToUtf8(bytes + 2, length - 2, false);
  } else if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    text = utf16ToUtf8(bytes + 2, length - 2, true);
  } else {
    // No length is passed here, so the conversion relies on the zeros that readWholeFile appends.
    text = platform::codePageTextToUtf8(reinterpret_cast<char*>(bytes), platform::kSystemCodePageTextKind, 0);
  }
  gc::systemDelete(bytes);
  return text;
}

bool isValidOpenMode(int32_t mode) {
  // One of the two lowest bits must be set, bits 4 and 8 must be clear, and the high four bits are
  // accepted only together with bit 2: 0x01 and 0x12 pass, 0x11 and 0x04 do not.
  if ((mode & 3) == 0 || (mode & 0xC) != 0 || (mode & ~0xFF) != 0) return false;
  return (mode & 0xF0) == 0 || (mode & 2) != 0;
}

bool logsFolder(CoreFileManager& manager, PlumoFileString& path) {
  if (!manager.userDocumentsFolder(path)) return false;
  path.appendPathUtf8("Logs");
  return manager.createFolders(path);
}

bool writeLogFile(CoreFileManager& manager, const char* name, const char* text, int32_t mode) {
  PlumoFileString path;
  if (!logsFolder(manager, path)) return false;
  const size_t length = text ? strlen(text) : 0;
  // Appending nothing is finished already, but mode 1 goes on, since replacing a log with empty
  // text has to empty it. The folder has been created in either case.
  if (length == 0 && mode != 1) return true;
  path.appendPathUtf8(name);
  return writeFile(manager, path, text ? text : "", length, mode);
}

bool resolveLinks(CoreFileManager& manager, PlumoFileString& path) {
  for (int round = 0; round < kMaxLinkRounds; ++round) {
    PlumoFileString before(path);
    if (!manager.resolveLinkOnce(path)) return false;
    // Success needs one more pass that changes nothing, so with 30 rounds at most 29 changing
    // passes can succeed.
    if (path.equals(before)) return true;
  }
  return false;
}

bool createParentFolder(CoreFileManager& manager, PlumoFileString& path) {
  PlumoFileString parent(path);
  // A path with no parent part fails here, before the manager is asked to create a folder with an
  // empty name.
  if (!PlumoFileString::splitLast(parent, nullptr) || parent.isEmpty()) return false;
  return manager.createFolders(parent);
}

}  // namespace player
