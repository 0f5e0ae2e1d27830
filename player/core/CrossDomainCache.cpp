// The signed-library cache's folder, lookups, totals and eviction; see
// CrossDomainCache.h.
#include "player/core/CrossDomainCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "platform/threads/TimeServices.h"
#include "player/util/RandomBytes.h"
#include "player/core/PlayerDigests.h"
#include "player/core/SettingsManager.h"
#include "player/runtime/ZVGlobals.h"
#include "player/services/CoreFileManager.h"
#include "player/util/PlumoString.h"
#include "player/util/TextHelpers.h"
#include "player/util/TextHooks.h"

namespace player {

namespace {

// Keeps libraries on disk under names made from their SHA-256 digest, each with a small use record
// beside it, and holds the folder under a size limit. Set-up fixes the folder first, and an empty
// folder path afterwards makes the other operations do nothing. A lookup proves a library's bytes
// against the digest and then rewrites its record. Those records drive eviction: trimming scans
// them, deletes the least recently used pairs and measures again. The running total lives in a
// size file, and deleting that file is what forces a fresh measurement.
constexpr char kFolderAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr size_t kFolderNameLength = 8;
constexpr char kLibraryExtension[] = ".swz";
constexpr char kRecordExtension[] = ".heu";
constexpr size_t kHashDigits = 64;

// Writes two digits a byte, high half first, so 0xA7 becomes "A7". The upper case matters: file
// names are built here and startsWithUpperHex refuses lower case.
void appendHex(std::string& out, const uint8_t* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
}

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool startsWithUpperHex(const std::string& text, size_t count) {
  return text.size() >= count && std::all_of(text.begin(), text.begin() + count, isUpperHex);
}

bool endsWith(const char* text, const char* suffix) {
  const size_t length = strlen(text), suffixLength = strlen(suffix);
  return length >= suffixLength && memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

// Digits up to the first other byte, as a double (the last-use field).
double parseDigits(const std::string& text) {
  double value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

int32_t saturated(int64_t value) {
  int32_t out = 0;
  int64ToInt32Saturated(value, out);
  return out;
}

int32_t clamped(int64_t value) {
  int32_t out = 0;
  int64ToInt32Clamped(value, out);
  return out;
}

// The first `limit` bytes of a file, or false.
bool readPrefix(CoreFileManager& files, PlumoFileString& path, size_t limit, std::string& out) {
  IPlumoFileReadOnly* file = files.openForRead(path);
  if (!file) return false;
  out.assign(limit, '\0');
  size_t got = 0;
  const bool read = file->read(out.data(), limit, got);
  delete file;
  out.resize(read ? got : 0);
  return read;
}

}  // namespace

// Appends to `out` and leaves it untouched on null input or a failed digest, so callers must cope
// with a string that is still empty. The terminator is not hashed.
void sha256HexOfText(PlayerDigests& digests, const char* text, PlumoString* out) {
  uint8_t digest[32];
  if (!text || !out || !digests.sha256(text, strlen(text), digest)) return;
  std::string hex;
  appendHex(hex, digest, sizeof digest);
  out->append(hex.c_str());
}

CrossDomainCache::CrossDomainCache(const CrossDomainCacheServices& services, const char* folderName)
    : m_files(services.files),
      m_globals(services.globals),
      m_settings(services.settings),
      m_digests(services.digests) {
  setUp(folderName);
}

// Leaves m_folder either usable or empty. The other methods test for empty before they touch
// m_files, so that check also covers a null file manager.
void CrossDomainCache::setUp(const char* folderName) {
  if (m_files && m_files->assetCacheRoot(m_folder)) {
    m_folder.appendPathUtf8(folderName);
    if (!m_files->createFolders(m_folder) || !chooseSubfolder()) {
      m_folder.clear();
      return;  // the cached limit stays 0: the cache is off
    }
    // Must follow chooseSubfolder, which extends m_folder; the size file belongs inside the
    // subfolder.
    m_sizeFile = m_folder;
    m_sizeFile.appendPathUtf8(kSizeFileName);
  } else {
    m_folder.clear();
  }
  m_cachedLimit = -1;
  // A configured size of 0 empties the cache at start-up.
  if (!m_folder.isEmpty() && m_globals && m_globals->config.assetCacheSizeSet &&
      m_globals->config.assetCacheSize == 0) {
    evictPass(true, totalSize());
  }
}

// Reuses the first directory whose name has eight characters, so the random name picked on one run
// is found again on the next. Only the length is compared, not the alphabet.
bool CrossDomainCache::chooseSubfolder() {
  std::string chosen;
  forEachEntry([&](const char* name, int32_t kind) {
    if (chosen.empty() && kind == 1 && strlen(name) == kFolderNameLength) chosen = name;
  });
  if (chosen.empty()) {
    uint8_t bytes[kFolderNameLength];
    platform::fillRandomBytes(bytes, static_cast<int32_t>(sizeof bytes));
    // The alphabet has 32 characters, so the low five bits index it evenly: byte 0x47 gives 7,
    // which is 'H'.
    for (uint8_t byte : bytes) chosen += kFolderAlphabet[byte & 31];
    m_folder.appendPathUtf8(chosen.c_str());
    return m_files->createFolders(m_folder);
  }
  m_folder.appendPathUtf8(chosen.c_str());
  return true;
}

// Calls fn with the name and kind of each usable entry; here kind 1 is taken as a directory and
// kind 0 as a plain file. Symbolic links are dropped, so no callback measures or deletes through
// one.
template <class Fn>
void CrossDomainCache::forEachEntry(Fn&& fn) {
  if (!m_files || m_folder.isEmpty()) return;
  FileEntry entry;
  IFileIterator* listing = m_files->openListing(m_folder, entry);
  if (!listing) return;
  // Names are copied first: fn may delete what the listing walks.
  std::vector<std::pair<std::string, int32_t>> entries;
  // The listing's first entry is already in `entry` when it opens, hence the test at the end.
  // `continue` still runs that test and moves on.
  do {
    if (entry.kind == 2 || entry.kind == 3 || entry.name.isEmpty()) continue;
    entries.emplace_back(entry.name.utf8(), entry.kind);
  } while (m_files->nextEntry(listing, entry));
  m_files->closeListing(listing);
  for (const auto& [name, kind] : entries) {
    if (name.find('/') != std::string::npos || name == "." || name == "..") continue;
    PlumoFileString path = pathOf(name);
    if (m_files->isSymbolicLink(path)) continue;
    fn(name.c_str(), kind);
  }
}

PlumoFileString CrossDomainCache::pathOf(const std::string& name) {
  PlumoFileString path(m_folder);
  path.appendPathUtf8(name.c_str());
  return path;
}

// The configured size, in megabytes, wins over the user's setting, in kilobytes, where -1 means
// not set. A configured 20 gives 20971520 bytes. Negative sizes clamp to 0, which turns lookups
// off.
uint32_t CrossDomainCache::sizeLimit() {
  if (m_globals && m_globals->flagForNonApplicationContent(nullptr)) return 0;
  if (m_cachedLimit >= 0) return static_cast<uint32_t>(m_cachedLimit);
  int64_t limit = kDefaultLimit;
  if (m_globals && m_globals->config.assetCacheSizeSet) {
    limit = int64_t(m_globals->config.assetCacheSize) * 1048576;
  } else if (m_settings) {
    const int32_t kilobytes = m_settings->getInt("secureCrossDomainCacheSize");
    if (kilobytes != -1) limit = int64_t(kilobytes) * 1024;
  }
  return static_cast<uint32_t>(std::clamp<int64_t>(limit, 0, UINT32_MAX));
}

// Splits the record at its zero bytes: shared marker, last use, use count, digest, host hash.
// Missing fields stay empty and the call still succeeds, so callers check the digest and hash
// lengths themselves.
bool CrossDomainCache::readRecord(PlumoFileString& path, UseRecord& record) {
  std::string bytes;
  if (!m_files->fileExists(path) || !readPrefix(*m_files, path, kRecordLimit, bytes)) return false;
  std::string fields[5];
  size_t field = 0;
  for (char c : bytes) {
    if (field == 5) break;
    if (c == 0) {
      ++field;
    } else {
      fields[field] += c;
    }
  }
  // Only the marker's low eight bits count: "256" is not shared.
  record.shared = (parseDecimalInt(fields[0].c_str()) & 0xFF) != 0;
  record.lastUse = parseDigits(fields[1]);
  record.useCount = std::max(parseDecimalInt(fields[2].c_str()), 0);
  record.digest = fields[3];
  record.hostHash = fields[4];
  return true;
}

// Hashes the whole file on every call and compares the full digest, not just the digits that
// appear in the file name.
bool CrossDomainCache::digestMatches(PlumoFileString& path, const uint8_t (&digest)[kDigestBytes]) {
  if (!m_digests) return false;
  size_t length = 0;
  uint8_t* bytes = readWholeFile(*m_files, path, length);
  if (!bytes) return false;
  uint8_t actual[kDigestBytes];
  const bool made = m_digests->sha256(bytes, length, actual);
  gc::systemDelete(bytes);
  return made && memcmp(actual, digest, kDigestBytes) == 0;
}

// Returns the library's path, or an empty string on a miss. The record is rewritten only after the
// digest matches, and a failed record write does not spoil the hit.
std::string CrossDomainCache::lookup(const uint8_t (&digest)[kDigestBytes], const char* host) {
  m_limit = sizeLimit();
  if (m_limit == 0 || m_folder.isEmpty()) return {};
  std::string digits;
  appendHex(digits, digest, kNameDigits / 2);
  PlumoFileString library = pathOf(digits + kLibraryExtension);
  PlumoFileString recordPath = pathOf(digits + kRecordExtension);
  if (!m_files->fileExists(library) || m_files->isSymbolicLink(library)) return {};
  // A file planted under a digest's name is no signed library.
  if (!digestMatches(library, digest)) return {};

  PlumoString hostHash;
  if (m_digests && host) sha256HexOfText(*m_digests, host, &hostHash);
  const std::string newHash = hostHash.c_str() ? hostHash.c_str() : "";
  UseRecord old;
  if (!m_files->isSymbolicLink(recordPath)) readRecord(recordPath, old);
  // Sharing is sticky. Host A's first lookup stores "0" and A's hash; a later one from host B
  // differs and stores "1", which further lookups keep. Without two full hashes there is nothing
  // to compare.
  const bool shared = old.shared || (old.hostHash.size() == kHashDigits && newHash.size() == kHashDigits &&
                                     old.hostHash != newHash);

  std::string record(shared ? "1" : "0");
  record += '\0';
  char* now = TextHooks::standard().formatScriptNumber(platform::getCurrentTimeMilliseconds());
  record += now ? now : "0";
  gc::systemDelete(now);
  record += '\0';
  // The count stops at INT32_MAX, since adding one there would overflow.
  record += std::to_string(old.useCount == INT32_MAX ? INT32_MAX : old.useCount + 1);
  record += '\0';
  appendHex(record, digest, kDigestBytes);
  record += '\0';
  if (newHash.size() == kHashDigits) {
    record += newHash;
    record += '\0';
  }
  // The explicit size is needed because the record contains zero bytes; a string length would end
  // after the marker.
  if (!m_files->isSymbolicLink(recordPath)) writeFile(*m_files, recordPath, record.data(), record.size(), 1);
  return library.utf8();
}

int32_t CrossDomainCache::totalSize() {
  if (m_folder.isEmpty()) return 0;
  std::string text;
  // Ten bytes hold the largest total, 2147483647. While this file can be read, its figure is used
  // without scanning the folder.
  if (m_files->fileExists(m_sizeFile) && readPrefix(*m_files, m_sizeFile, 10, text)) {
    return parseDecimalInt(text.c_str());
  }
  int64_t sum = 0;
  forEachEntry([&](const char* name, int32_t kind) {
    if (kind != 0 || !endsWith(name, kLibraryExtension)) return;
    PlumoFileString path = pathOf(name);
    int64_t size = 0;
    // Rounds the library up to blocks and adds one for its record: a file of two and a half blocks
    // counts as four. evict subtracts the same amounts, so the two must change together.
    if (m_files->fileSize(path, size) && size >= 0) sum += (size / kBlockSize + 2) * int64_t(kBlockSize);
  });
  return addToTotal(sum);
}

// Adds to the recorded total, or to 0 when there is no size file, and stores the result held to 32
// bits.
int32_t CrossDomainCache::addToTotal(int64_t delta) {
  if (m_folder.isEmpty()) return 0;
  std::string text;
  int64_t old = 0;
  if (m_files->fileExists(m_sizeFile) && readPrefix(*m_files, m_sizeFile, 20, text)) {
    old = parseDecimalInt(text.c_str());
  }
  const int32_t total = clamped(old + delta);
  const std::string written = std::to_string(total);
  writeFile(*m_files, m_sizeFile, written.c_str(), written.size() + 1, 1);
  return total;
}

// Collects eviction candidates from the use records, so a library without a record is not found
// here. Shared entries are left out unless asked for.
CrossDomainCache::IndexScan CrossDomainCache::scanIndex(bool includeShared) {
  IndexScan scan;
  std::vector<Entry>& entries = scan.entries;
  scan.capacity = kIndexCapacity;
  entries.reserve(scan.capacity);
  forEachEntry([&](const char* name, int32_t kind) {
    if (kind != 0 || strlen(name) != kNameLength || !endsWith(name, kRecordExtension)) return;
    PlumoFileString path = pathOf(name);
    UseRecord record;
    if (!readRecord(path, record) || (record.shared && !includeShared)) return;
    // Only digits name what may be deleted: a record's text is never a path.
    if (!startsWithUpperHex(record.digest, kNameDigits)) return;
    if (entries.size() == scan.capacity) {
      scan.capacity *= 2;
      entries.reserve(scan.capacity);
    }
    entries.push_back({record.lastUse, record.useCount, record.digest.substr(0, kNameDigits)});
  });
  return scan;
}

// Deletes in order of last use, oldest first, until enough is freed; the use count plays no part.
// Ties keep their listing order.
int64_t CrossDomainCache::evict(std::vector<Entry>& entries, int32_t total) {
  m_limit = sizeLimit();
  // Aims for 60% of the limit, leaving room before the next trim: a limit of 1000000 and a total
  // of 1500000 ask for 900000 bytes.
  int64_t toFree =
      int64_t(total) - int64_t(static_cast<int32_t>(static_cast<double>(static_cast<float>(m_limit)) * 0.6));
  const int64_t wanted = toFree;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
  for (size_t i = 0; toFree > 0 && i < entries.size(); ++i) {
    PlumoFileString library = pathOf(entries[i].name + kLibraryExtension);
    int64_t size = 0;
    // The size has to be read before the file is gone. A failed deletion frees nothing, so the
    // loop goes on to further entries.
    if (m_files->fileSize(library, size) && m_files->deleteFile(library)) {
      toFree -= (size / kBlockSize + 1) * int64_t(kBlockSize);
    }
    PlumoFileString record = pathOf(entries[i].name + kRecordExtension);
    if (m_files->deleteFile(record)) toFree -= kBlockSize;
  }
  return saturated(wanted - toFree);
}

int32_t CrossDomainCache::evictPass(bool includeShared, int32_t total) {
  if (m_folder.isEmpty()) return 0;
  std::vector<Entry> entries = scanIndex(includeShared).entries;
  if (!entries.empty()) evict(entries, total);
  // Comes after the deletions, so that totalSize measures what is really left instead of repeating
  // the old figure.
  m_files->deleteFile(m_sizeFile);
  return totalSize();
}

// Tells strays by name length alone. Both extensions have four characters, so library and record
// names share one length and survive.
int32_t CrossDomainCache::removeStrayFiles() {
  if (m_folder.isEmpty()) return 0;
  forEachEntry([&](const char* name, int32_t kind) {
    if (kind != 0 || strlen(name) == kNameLength) return;
    PlumoFileString path = pathOf(name);
    m_files->deleteFile(path);
  });
  m_files->deleteFile(m_sizeFile);
  return totalSize();
}

// Escalates and stops as soon as the total fits: unshared entries first, then stray files, then
// shared entries too.
int32_t CrossDomainCache::trim() {
  const uint32_t limit = sizeLimit();
  int32_t total = totalSize();
  // A negative total from a damaged size file turns into a huge unsigned value, -1 becoming
  // 4294967295, and so leads to eviction and a new measurement.
  auto within = [&](int32_t value) { return static_cast<uint32_t>(value) <= limit; };
  if (within(total)) return total;
  total = evictPass(false, total);
  if (within(total)) return total;
  total = removeStrayFiles();
  if (within(total)) return total;
  return evictPass(true, totalSize());
}

}  // namespace player
