// CrossDomainCache: the player's on-disk cache of signed shared libraries,
// the movie libraries that a URL request names by their SHA-256 digest.
// Each library is two files in the cache folder, named by the first 20
// digest bytes as 40 upper-case hex digits: ".swz" (the library) and ".heu"
// (its use record: shared marker, last use, use count, digest, host hash,
// each ended by a zero byte; a marker whose low eight bits are not 0 marks
// a shared library). "cacheSize.txt" keeps the running total.
//
// The player only looks libraries up, records their use and evicts them;
// nothing here writes a new library. Invariants: a hit is a file whose
// SHA-256 is the requested digest (anything else is a miss); eviction
// deletes only files of the cache folder named by 40 hex digits, never a
// path taken from a record; every file error is a silent miss or stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/services/PlumoFileString.h"

class CoreFileManager;

namespace player {

class PlayerDigests;
class PlumoString;
class SettingsManager;
class ZVGlobals;

// Appends the 64 upper-case hex digits of the text's SHA-256; nothing when
// the digest cannot be made.
void sha256HexOfText(PlayerDigests& digests, const char* text, PlumoString* out);

// What the cache works through; a missing member turns its part off (no
// file manager: no cache; no globals or settings: the default limit).
struct CrossDomainCacheServices {
  CoreFileManager* files = nullptr;
  const ZVGlobals* globals = nullptr;
  SettingsManager* settings = nullptr;
  PlayerDigests* digests = nullptr;
};

class CrossDomainCache {
 public:
  static constexpr uint32_t kBlockSize = 4096;
  static constexpr uint32_t kDefaultLimit = 20971520;  // 20 MB
  static constexpr size_t kDigestBytes = 32;
  static constexpr size_t kNameDigits = 40;  // the file names' part of the digest
  static constexpr size_t kNameLength = 44;  // the digits and ".swz" or ".heu"
  // A whole record is about 150 bytes (two 64-digit fields, a 13-digit
  // time); reading less would cut the host hash and no library would ever
  // become shared.
  static constexpr size_t kRecordLimit = 256;
  static constexpr const char* kSizeFileName = "cacheSize.txt";

  // Sets up root/folderName/<eight characters> below the file manager's
  // asset-cache root; the cache stays off when that fails.
  CrossDomainCache(const CrossDomainCacheServices& services, const char* folderName);
  CrossDomainCache(const CrossDomainCache&) = delete;
  CrossDomainCache& operator=(const CrossDomainCache&) = delete;

  // Bytes; 0: the cache is off.
  uint32_t sizeLimit();
  // The UTF-8 path of the cached library of the digest, its use recorded;
  // empty for a miss (no file, a file of another digest, the cache off).
  std::string lookup(const uint8_t (&digest)[kDigestBytes], const char* host);
  // The running total, rebuilt from the libraries when "cacheSize.txt" is missing.
  int32_t totalSize();
  int32_t addToTotal(int64_t delta);
  // Evicts until the total is within the limit; the total after.
  int32_t trim();
  int32_t evictPass(bool includeShared, int32_t total);
  int32_t removeStrayFiles();

  PlumoFileString& folder() { return m_folder; }
  uint32_t currentLimit() const { return m_limit; }

  // One library's use record as the eviction orders it.
  struct Entry {
    double lastUse;
    int32_t useCount;
    std::string name;  // 40 upper-case hex digits
  };
  // The index scan: every use record whose marker's low eight bits are 0
  // (not shared), or every one with includeShared, in one pass over the
  // folder. The entries are kept in a store of kIndexCapacity records
  // at first that doubles when it is full; capacity says how far it grew.
  static constexpr size_t kIndexCapacity = 2000;
  struct IndexScan {
    std::vector<Entry> entries;
    size_t capacity = 0;
  };
  IndexScan scanIndex(bool includeShared);

 private:
  struct UseRecord {
    bool shared = false;
    double lastUse = 0;
    int32_t useCount = 0;
    std::string digest;    // field 4 as written
    std::string hostHash;  // field 5 as written
  };
  void setUp(const char* folderName);
  bool chooseSubfolder();
  PlumoFileString pathOf(const std::string& name);
  bool readRecord(PlumoFileString& path, UseRecord& record);
  bool digestMatches(PlumoFileString& path, const uint8_t (&digest)[kDigestBytes]);
  int64_t evict(std::vector<Entry>& entries, int32_t total);
  // Calls fn(name, kind) for each entry of the cache folder but its own and
  // parent entries; symbolic links are skipped.
  template <class Fn>
  void forEachEntry(Fn&& fn);

  CoreFileManager* m_files;
  const ZVGlobals* m_globals;
  SettingsManager* m_settings;
  PlayerDigests* m_digests;
  PlumoFileString m_folder;
  PlumoFileString m_sizeFile;
  int32_t m_cachedLimit = 0;
  uint32_t m_limit = 0;
};

}  // namespace player
