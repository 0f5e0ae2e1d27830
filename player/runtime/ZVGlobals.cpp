// The platform globals' set-up and teardown, the start-up file, the
// restriction queries and the logs.
#include "player/runtime/ZVGlobals.h"

#include "player/runtime/VirtualGlobals.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "gc/alloc/SystemMemory.h"
#include "media/mix/CoreSoundMix.h"
#include "player/movie/MovieDrawHost.h"
#include "player/runtime/SharedBackgroundWork.h"
#include "player/security/SecurityContext.h"

namespace player {

using platform::CriticalSectionScope;

namespace {

// The index is a DiagnosticCategory value, so the table keeps that enum's order. Category 5 gives
// "memorystats.txt"; 6 and above have no file and give null, which diagnosticLog takes as nothing
// to write.
const char* diagnosticFile(uint32_t category) {
  static const char* const kFiles[] = {"playerstats.txt",      "extvideo.txt",
                                       "playerlifeevents.txt", "playerinstancemanagement.txt",
                                       "gpustats.txt",         "memorystats.txt"};
  return category < sizeof kFiles / sizeof kFiles[0] ? kFiles[category] : nullptr;
}

// The start-up file's keys, matched in this order as case-blind prefixes.
enum class OemKey {
  ScreenDpi,
  HeapSoftLimit,
  HeapHardLimit,
  AssetCacheSize,
  AdaptEnable,
  AdaptMinRender,
  AdaptTrigger,
  AdaptMax
};
struct OemKeyName {
  const char* name;
  OemKey key;
};
// The first entry that matches wins, so a new key whose name begins with another key's name must
// stand before the shorter one. A new key also needs its enum value and a case in applyOemConfig.
constexpr OemKeyName kOemKeys[] = {
    {"ScreenDPI", OemKey::ScreenDpi},           {"HeapSoftLimit", OemKey::HeapSoftLimit},
    {"HeapHardLimit", OemKey::HeapHardLimit},   {"AssetCacheSize", OemKey::AssetCacheSize},
    {"AdaptRateEnable", OemKey::AdaptEnable},   {"AdaptRateMinRender", OemKey::AdaptMinRender},
    {"AdaptRateTrigger", OemKey::AdaptTrigger}, {"AdaptRateMax", OemKey::AdaptMax},
};

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reads the start-up file's text from position to its end; the file is user-edited, so every
// read stops at the end and integers saturate.
class OemScanner {
 public:
  // The end is the first null character or the given length, whichever comes first, so a length
  // that counts bytes after a terminator does no harm.
  OemScanner(const char* text, size_t length) : m_text(text), m_end(text + strnlen(text, length)) {}

  bool atEnd() const { return m_at >= m_end; }

  const char* at() const { return m_at; }
  void advance(size_t n = 1) { m_at = std::min(m_at + n, m_end); }
  size_t left() const { return static_cast<size_t>(m_end - m_at); }
  void skipLine() {
    while (!atEnd() && *m_at != '\n' && *m_at != '\r') ++m_at;
  }
  // Only the key's own length is compared, so text that runs straight on still matches:
  // "HeapSoftLimit64" is the key followed by the value 64.
  bool startsWithKey(const char* key) const {
    const size_t n = strlen(key);
    if (left() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      // The cast keeps bytes above 127 from reaching tolower as negative numbers, for which its
      // behaviour is undefined.
      const int a = std::tolower(static_cast<unsigned char>(m_at[i]));
      if (a != std::tolower(static_cast<unsigned char>(key[i]))) return false;
    }
    return true;
  }
  // The equals sign is optional and may repeat: "ScreenDPI 96", "ScreenDPI=96" and "ScreenDPI ==
  // 96" all leave the scanner at the 9.
  void skipBlanksAndEquals() {
    while (!atEnd() && (*m_at == ' ' || *m_at == '=')) ++m_at;
  }
  // Decimal with optional white space and sign, clamped to int32; 0 without digits.
  int32_t readInteger() {
    const char* p = m_at;
    while (p < m_end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (p < m_end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t value = 0;
    for (; p < m_end && *p >= '0' && *p <= '9'; ++p) {
      // Capping at 2^40 on each digit keeps the next multiplication by ten far inside 64 bits,
      // however long the digit run. The cap still lies above the int32 range, so the final clamp
      // sees an overflow as one: "99999999999" becomes 2147483647.
      value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t{1} << 40);
    }
    m_at = p;
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  }
  // Unlike the keys, the words are case-sensitive: "true" and "yes" count, "TRUE" does not. Only
  // the beginning is looked at, so "10" is true as well, and all other text is false. The scanner
  // does not move; the caller's skipLine passes over the value.
  bool readBoolean() const {
    const size_t n = left();
    return (n >= 1 && *m_at == '1') || (n >= 4 && strncmp(m_at, "true", 4) == 0) ||
           (n >= 3 && strncmp(m_at, "yes", 3) == 0);
  }

 private:
  const char* m_text;
  const char* m_end;
  // Members are initialised in declaration order, so this must stay below m_text.
  const char* m_at = m_text;
};

// Megabytes to 4096-byte blocks, in 64 bits so that large values do not wrap; clamped to the
// 32-bit block count.
// The path with "." and empty components dropped and ".." taken back, so
// that paths are compared by what they name.
std::string normalisedPath(const char* path) {
  std::vector<std::string> parts;
  const std::string text = path ? path : "";
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    // A ".." with nothing left to take back is dropped, so a path cannot climb above its start:
    // "/a/./b//../c" becomes "/a/c" and "/../x" becomes "/x". The work is on the text alone; the
    // file system is not asked.
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result = !text.empty() && text[0] == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) result += (i ? "/" : "") + parts[i];
  return result;
}

// Both arguments are expected in normalised form. A shared beginning is not enough, as the match
// must end at a component boundary: "/a/b/c" is below "/a/b", but "/a/bc" is not. The root "/"
// carries its own separator, hence the last test.
bool isAtOrBelow(const std::string& path, const std::string& root) {
  if (path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/' || (!root.empty() && root.back() == '/');
}

// One megabyte is 256 blocks, so 64 gives 16384. From 16777216 megabytes on, the product no longer
// fits 32 bits and the result stays at UINT32_MAX. Zero and negative values give 0, which the hard
// limit must not take over as it is.
uint32_t megabytesToBlocks(int32_t megabytes) {
  if (megabytes <= 0) return 0;
  const uint64_t blocks = (static_cast<uint64_t>(megabytes) << 20) >> 12;
  return static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
}

// A hard limit of 0 (or a value that is not a number) would end the process
// at its next allocation: it means no hard limit, as a soft limit of 0 means
// no soft limit.
uint32_t hardLimitFromMegabytes(int32_t megabytes) {
  const uint32_t blocks = megabytesToBlocks(megabytes);
  return blocks ? blocks : gc::kNoHardLimit;
}

}  // namespace

// The flag is only raised here. It stays up when the heap's status changes again, so that tearDown
// can still log the failure; prepare and createPlayer lower it.
void CoreGlobals::OOMListener::memoryStatus(gc::MemoryStatus, gc::MemoryStatus newStatus) {
  if (newStatus == gc::MemoryStatus::Abort) m_globals->outOfMemory = true;
}

ZVGlobals::ZVGlobals(ZVGlobalsPlatform& platform, ASyncHost& host, platform::FileManagerFactory& files)
    : m_platform(platform), m_host(host), m_files(files) {
  // The defaults go in before prepare, since initHeap builds the heap from heapConfig.
  gc::heapConfigDefaults(heapConfig);
  prepare();
}

void ZVGlobals::prepare() {
  initHeap();
  if (!m_lock) m_lock = new platform::CriticalSection;
  m_players.clear();
  m_oomListener = nullptr;
  outOfMemory = false;
}

void ZVGlobals::initHeap() {
  // createHeap is still false while the constructor runs, so no heap is made then. The owner sets
  // the flag afterwards, and the heap comes with the next call of initHeap, prepare or
  // createPlayer. A heap that already exists is left alone.
  if (!createHeap || gc::heapInstance()) return;
  heapConfig.initialBlocks = 512;
  (void)gc::heapCreate(heapConfig);  // null only when a heap exists, ruled out above
}

ListedPlayer* ZVGlobals::createPlayer(gc::GC* collector, bool flag) {
  if (!gc::heapInstance()) initHeap();
  ListedPlayer* player = nullptr;
  const gc::HeapEntryResult result = gc::heapEnter([&] {
    // This temporary reference has the globals set up before the platform builds the player. If
    // nothing else has acquired them by the time it goes, its release tears them down again.
    acquire();
    // The construction's reference goes on every way out, an abort included.
    struct Reference {
      ZVGlobals& globals;
      ~Reference() { globals.release(); }
    } reference{*this};
    outOfMemory = false;
    player = m_platform.constructPlayer(*this, collector, flag);
  });
  return result == gc::HeapEntryResult::Completed ? player : nullptr;
}

media::CoreSoundMix* ZVGlobals::getSoundMix() {
  CriticalSectionScope hold(*m_lock);
  if (!m_soundMix) m_soundMix = m_platform.makeSoundMix(*this);
  return m_soundMix;
}

CharacterSetHandler* ZVGlobals::getCharacterSetHandler() {
  CriticalSectionScope hold(*m_lock);
  if (!m_characterSetHandler) m_characterSetHandler = new CharacterSetHandler;
  return m_characterSetHandler;
}

int32_t ZVGlobals::isTrustedPath(CoreFileManager&, PlumoFileString& path) {
  // The log lock exists only between setUp and tearDown, so the globals must be acquired before
  // this is called.
  CriticalSectionScope hold(*m_logLock);
  m_trustedPathsLoaded = true;
  const std::string asked = normalisedPath(path.utf8());
  auto inList = [&](const std::vector<std::string>& list) {
    for (const std::string& entry : list) {
      // Entries are normalised at each query, so the lists may hold paths as the settings spell
      // them: the entry "/apps/./ok/" covers "/apps/ok/movie" but not "/apps/okay".
      if (isAtOrBelow(asked, normalisedPath(entry.c_str()))) return true;
    }
    return false;
  };
  return inList(trustedPaths) || (useSecondTrustedPaths && inList(secondTrustedPaths)) ? 3 : 0;
}

int32_t ZVGlobals::trustedAnswer() {
  CriticalSectionScope hold(*m_logLock);
  m_trustedPathsLoaded = true;
  return m_trustedAnswer;
}

bool ZVGlobals::isInList(const std::vector<std::string>& list, const char* text) {
  // The match is exact, case included. Null is tested first because a std::string must not be
  // compared with a null pointer.
  return text && std::find(list.begin(), list.end(), text) != list.end();
}

void ZVGlobals::acquire() {
  CriticalSectionScope hold(*m_lock);
  // Set-up runs under the lock, so a second thread that acquires meanwhile waits and then finds
  // the record complete.
  if (m_useCount == 0) setUp();
  ++m_useCount;
}

void ZVGlobals::release() {
  bool last;
  {
    CriticalSectionScope hold(*m_lock);
    // The result is taken under the lock, so of several threads releasing at once just one sees
    // the count reach 0. Each call must pair with an earlier acquire.
    last = --m_useCount == 0;
  }
  if (last) tearDown();
}

void ZVGlobals::setUp() {
  m_messageQueue = new ASyncManager(m_host);
  m_players.clear();
  m_oomListener = new CoreGlobals::OOMListener(this);
  m_heap = gc::heapInstance();
  if (m_heap) gc::heapAddOOMCallback(m_heap, m_oomListener);
  m_logLock = new platform::CriticalSection;
  // These resets must come before platformSetUp, which may read "oem.cfg" into them; done later,
  // they would wipe out what it read. heapConfig is not reset here, so its limits carry over from
  // one set-up to the next.
  restrictions = Restrictions();
  m_configurationDirectory = new PlumoFileString;
  config = OemConfig();
  localSecurityEnforcement = LocalSecurityEnforcement();
  m_platform.platformSetUp(*this);
  // The platform may have supplied its own record through setVirtualGlobals. The flag marks the
  // one made here, so that tearDown deletes no other.
  if (!m_virtualGlobals) {
    m_virtualGlobals = new VirtualGlobals(this);
    m_ownsVirtualGlobals = true;
  }
  // Made last, so fileManager() is still null during platformSetUp and diagnosticLog writes
  // nothing then.
  m_fileManager = m_files.createFileManager();
}

void ZVGlobals::tearDown() {
  // This comes first because logError needs the log lock, which is deleted further down. The
  // heap's own status is asked as well as the flag.
  if (outOfMemory || (m_heap && m_heap->status.load() == gc::MemoryStatus::Abort)) {
    CoreFileManager* files = m_platform.createTemporaryFileManager();
    logError(files, "error: out of memory");
    delete files;
  }
  // The shared worker ends before the queue goes: it still posts to it.
  if (auto* shared = static_cast<SharedBackgroundWork*>(m_messageQueue->findTarget(m_backgroundWorkTarget))) {
    shared->manager().shutdown();
    shared->manager().waitForWorkerEnd();
    m_messageQueue->reapClosedTargets(nullptr);
  }
  m_backgroundWorkTarget = 0;
  m_messageQueue->closeAllTargets();
  m_platform.platformTearDown(*this);
  platformReady = false;
  if (m_soundMix) m_soundMix->shutdown();
  delete m_soundMix;
  m_soundMix = nullptr;
  // The listener is unregistered before it is deleted, or the heap would call a dead object.
  // m_heap holds the heap it was registered with at set-up.
  if (m_heap) gc::heapRemoveOOMCallback(m_heap, m_oomListener);
  m_heap = nullptr;
  delete m_oomListener;
  m_oomListener = nullptr;
  m_players.clear();
  delete m_messageQueue;
  m_messageQueue = nullptr;
  delete m_logLock;
  m_logLock = nullptr;
  delete m_characterSetHandler;
  m_characterSetHandler = nullptr;
  // The resource manager was created over the file manager and the configuration directory, so it
  // goes before both.
  m_resourceManager.reset();
  delete m_configurationDirectory;
  m_configurationDirectory = nullptr;
  if (m_ownsVirtualGlobals) delete m_virtualGlobals;
  m_virtualGlobals = nullptr;
  m_ownsVirtualGlobals = false;
  // The factory that made the file manager also takes it back. The glyph renderer is not touched
  // in this teardown: it lasts until destroyMarigel or the destructor.
  if (m_fileManager) m_files.destroyFileManager(m_fileManager);
  m_fileManager = nullptr;
  m_diagnosticMask = 0;
}

rsc::ResourceManager* ZVGlobals::runtimeResourceManager() {
  if (!m_resourceManager && m_fileManager && m_configurationDirectory) {
    m_resourceManager = rsc::createPlatformResourceManager(*m_fileManager, *m_configurationDirectory);
  }
  return m_resourceManager.get();
}

platform::BackgroundWorkManager* ZVGlobals::getBackgroundWorkManager(ListedPlayer* listed,
                                                                     CorePlayer* player) {
  if (!m_messageQueue) return nullptr;
  // The listed player and the core player matter only to the call that makes the worker; later
  // callers share it, whatever they pass.
  if (auto* shared = static_cast<SharedBackgroundWork*>(m_messageQueue->findTarget(m_backgroundWorkTarget)))
    return &shared->manager();
  auto* shared = new SharedBackgroundWork(*m_messageQueue, listed, player, m_files);
  m_backgroundWorkTarget = shared->targetId();
  shared->manager().startWorker();
  return &shared->manager();
}

bool ZVGlobals::queueBackgroundWork(platform::BackgroundWork* work, ListedPlayer* listed,
                                    CorePlayer* player) {
  platform::BackgroundWorkManager* manager = getBackgroundWorkManager(listed, player);
  if (!manager) {
    delete work;
    return false;
  }
  manager->enqueueWork(work);
  return true;
}

marigel::Marigel* ZVGlobals::getMarigel(int32_t movieVersion) {
  // The fast path takes no lock. On a miss the pointer is read again under the lock, since another
  // thread may have made the renderer in between; the lock gives the ordering, so a relaxed read
  // is enough. While the platform answers null, each call asks it again.
  if (marigel::Marigel* made = m_marigel.load(std::memory_order_acquire)) return made;
  CriticalSectionScope hold(*m_lock);
  marigel::Marigel* made = m_marigel.load(std::memory_order_relaxed);
  if (!made) {
    made = m_platform.makeMarigel(*this, movieVersion);
    m_marigel.store(made, std::memory_order_release);
  }
  return made;
}

void ZVGlobals::destroyMarigel() {
  CriticalSectionScope hold(*m_lock);
  // Pointers handed out earlier by getMarigel dangle after this. The next getMarigel makes a new
  // renderer, for the version it is given.
  delete m_marigel.exchange(nullptr, std::memory_order_acq_rel);
}

ZVGlobals::~ZVGlobals() {
  // destroyMarigel takes the lock, so it must run before the lock is deleted.
  destroyMarigel();
  delete m_lock;
  m_lock = nullptr;
  if (!createHeap) return;
  CoreFileManager* files = leakReport ? m_platform.createTemporaryFileManager() : nullptr;
  PlumoFileString path;
  IPlumoFileAppendOnly* report = nullptr;
  if (files && logsFolder(*files, path)) {
    path.appendPathUtf8("leaks.txt");
    report = files->openForWrite(path, 1);
  }
  // The report is opened before the heap goes but written after, because the count is what
  // heapDestroy returns.
  const size_t leaked = gc::heapInstance() ? gc::heapDestroy() : 0;
  if (report) {
    // The label takes 14 characters and a 64-bit count at most 20, so 40 bytes hold the text with
    // its terminator and n is the length actually written.
    char text[40];
    const int n = snprintf(text, sizeof text, "Leaked bytes: %zu", leaked);
    report->append(text, static_cast<size_t>(n));
    delete report;
  }
  delete files;
}

bool ZVGlobals::loadOemConfig(CoreFileManager& files, PlumoFileString& folder) {
  if (folder.isEmpty()) return false;
  // The name is appended to a copy, so the caller's folder stays as it was.
  PlumoFileString path(folder);
  path.appendPathUtf8("oem.cfg");
  // The text read checks the file's size before it allocates.
  char* text = readTextFile(files, path);
  if (!text) return false;
  applyOemConfig(text, strlen(text));
  gc::systemDelete(text);
  return true;
}

void ZVGlobals::applyOemConfig(const char* text, size_t length) {
  OemScanner scan(text, length);
  bool limitsRead = false;
  while (!scan.atEnd()) {
    const char c = *scan.at();
    if (c == '#') {
      scan.skipLine();
      continue;
    }
    // Anything before the first letter is stepped over one character at a time, so indented keys
    // are found. A '#' met on the way makes the rest of the line a comment.
    if (!isAsciiLetter(c)) {
      scan.advance();
      continue;
    }
    for (const OemKeyName& key : kOemKeys) {
      if (!scan.startsWithKey(key.name)) continue;
      scan.advance(strlen(key.name));
      scan.skipBlanksAndEquals();
      switch (key.key) {
        case OemKey::ScreenDpi:
          config.screenDpi = static_cast<uint32_t>(scan.readInteger());
          break;
        case OemKey::HeapSoftLimit:
          heapConfig.softLimitBlocks = megabytesToBlocks(scan.readInteger());
          limitsRead = true;
          break;
        case OemKey::HeapHardLimit:
          heapConfig.hardLimitBlocks = hardLimitFromMegabytes(scan.readInteger());
          limitsRead = true;
          break;
        case OemKey::AssetCacheSize: {
          const int32_t value = scan.readInteger();
          // The smallest value since set-up wins, across repeated lines and files alike: 50 then
          // 20 gives 20, and 20 then 50 also gives 20. The flag is needed because the default 0
          // would otherwise win over every positive size.
          config.assetCacheSize = config.assetCacheSizeSet ? std::min(config.assetCacheSize, value) : value;
          config.assetCacheSizeSet = true;
          break;
        }
        case OemKey::AdaptEnable:
          config.adaptRateEnable = scan.readBoolean();
          break;
        case OemKey::AdaptMinRender:
          config.adaptRateMinRender = scan.readInteger();
          break;
        case OemKey::AdaptTrigger:
          config.adaptRateTrigger = scan.readInteger();
          break;
        case OemKey::AdaptMax:
          config.adaptRateMax = scan.readInteger();
          break;
      }
      break;
    }
    // One setting per line: the rest, such as the "dpi" in "96dpi", is dropped, and so is a whole
    // line that starts with an unknown word.
    scan.skipLine();
  }
  // The heap made by initHeap (or by the host) exists before the file is
  // read: the limits go into the live heap as well.
  gc::GCHeap* heap = gc::heapInstance();
  // Both limits are passed even if the file named only one; the other keeps its value in
  // heapConfig.
  if (limitsRead && heap) gc::heapSetLimits(heap, heapConfig.softLimitBlocks, heapConfig.hardLimitBlocks);
}

// True means the action is refused. Application and runtime code is exempt from the switches; a
// null context gets no exemption and sees the switch as set.
bool ZVGlobals::restricted(bool flag, const SecurityContext* context) const {
  if (context && context->isApplicationOrRuntimeDomain()) return false;
  return flag;
}

// The plain "flag" stands for the local file read switch and "flag2" below for the upload switch.
bool ZVGlobals::flagForNonApplicationContent(const SecurityContext* context) const {
  return restricted(restrictions.localFileRead, context);
}
bool ZVGlobals::flag2ForNonApplicationContent(const SecurityContext* context) const {
  return restricted(restrictions.fileUpload, context);
}
bool ZVGlobals::hardwareFlagForNonApplicationContent(const SecurityContext* context) const {
  return restricted(restrictions.cameraAndMicrophone, context);
}
bool ZVGlobals::downloadFlagForNonApplicationContent(const SecurityContext* context) const {
  return restricted(restrictions.fileDownload, context);
}
bool ZVGlobals::fullScreenFlagForNonApplicationContent(const SecurityContext* context) const {
  return restricted(restrictions.fullScreen, context);
}
bool ZVGlobals::fontFlagForNonApplicationContent(const SecurityContext* context) const {
  return restricted(restrictions.deviceFontEnumeration, context);
}

void ZVGlobals::addPlayer(ListedPlayer* player) { m_players.push_back(player); }

void ZVGlobals::removePlayer(ListedPlayer* player) {
  // Removes each entry equal to the pointer and does nothing for an unknown one. The list does not
  // own its players, so nothing is deleted.
  m_players.erase(std::remove(m_players.begin(), m_players.end(), player), m_players.end());
}

void ZVGlobals::checkMemoryPressure() {
  gc::GCHeap* heap = gc::heapInstance();
  if (heap && heap->status.load() == gc::MemoryStatus::SoftLimitExceeded) gc::heapReevaluateStatus(heap);
}

void ZVGlobals::logError(CoreFileManager*, const char* format, ...) {
  // Formatting and flushing both happen under the lock, so messages from two threads do not mix.
  // The lock exists only while the globals are set up. No line end is added.
  CriticalSectionScope hold(*m_logLock);
  va_list arguments;
  va_start(arguments, format);
  vfprintf(stderr, format, arguments);
  va_end(arguments);
  fflush(stderr);
}

void ZVGlobals::enableDiagnosticCategory(uint32_t category) {
  // A shift by 32 or more is undefined, so categories from 31 up share the top bit. tearDown
  // clears the mask, so categories must be enabled again after the next set-up.
  m_diagnosticMask |= 1u << std::min(category, 31u);
}

void ZVGlobals::diagnosticLog(uint32_t category, const char* format, ...) {
  if (!(m_diagnosticMask & (1u << std::min(category, 31u)))) return;
  const char* name = diagnosticFile(category);
  if (!name || !m_fileManager) return;
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  // Longer messages are cut to 511 characters and the terminator.
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  writeLogFile(*m_fileManager, name, text, 0);
}

}  // namespace player
