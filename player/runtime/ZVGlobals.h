// ZVGlobals: the process-wide state that every player shares (the message
// queue, the restriction flags, the start-up configuration from "oem.cfg",
// the heap and frame-rate adaptation settings, diagnostic logging and the
// live players). The first acquire sets it up, the last release tears it
// down, and finalTeardown (when the movie player goes) may write a leak
// report.
//
// Invariants: the use count changes only under the globals' lock; the
// record is set up exactly while the use count is above 0 (or a teardown is
// under way); every set-up puts the defaults back and reads "oem.cfg" again.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gc/heap/HeapConfig.h"
#include "gc/heap/OOMCallback.h"
#include "platform/threads/BackgroundWorkManager.h"
#include "platform/threads/PlatformCriticalSection.h"
#include "player/runtime/ASyncManager.h"
#include "player/runtime/ListedPlayer.h"
#include "player/runtime/ResourceManager.h"
#include "player/services/CoreFileManager.h"

namespace media {
class CoreSoundMix;
}  // namespace media
namespace marigel {
class Marigel;
}

namespace gc {
class GC;
struct GCHeap;
}  // namespace gc

namespace player {

class ZVGlobals;

class SecurityContext;

// Whether local content is held to its sandboxes. The start-up
// configuration sets it; the first sandbox decision locks it, so later
// changes are ignored.
struct LocalSecurityEnforcement {
  void set(bool value) {
    m_set = true;
    if (!m_locked) m_enforce = value;
  }
  bool lockAndGet() {
    m_set = true;
    m_locked = true;
    return m_enforce;
  }
  bool m_enforce = false;
  bool m_set = false;
  bool m_locked = false;
};

class VirtualGlobals;

namespace CoreGlobals {
// Tells the globals when the heap runs out of memory.
class OOMListener : public gc::OOMCallback {
 public:
  explicit OOMListener(ZVGlobals* globals) : m_globals(globals) {}
  void memoryStatus(gc::MemoryStatus oldStatus, gc::MemoryStatus newStatus) override;

 private:
  ZVGlobals* m_globals;
};
}  // namespace CoreGlobals

// The character-set handler's stand-in until text conversion by charset
// needs a record of its own: the globals make one on demand and delete it at
// teardown.
class CharacterSetHandler {
 public:
  virtual ~CharacterSetHandler() = default;
};

// The platform's part of the globals.
class ZVGlobalsPlatform {
 public:
  virtual ~ZVGlobalsPlatform() = default;
  // The platform's set-up: may make the virtual globals and read "oem.cfg"
  // from its resource folder (loadOemConfig) into the globals.
  virtual void platformSetUp(ZVGlobals& globals) = 0;
  // Clears what platformSetUp made, the virtual globals included.
  virtual void platformTearDown(ZVGlobals& globals) = 0;
  // A file manager for one use (the leak report, the out-of-memory log).
  virtual CoreFileManager* createTemporaryFileManager() = 0;
  // The platform player for the globals and collector (null: the platform
  // makes its own); it acquires the globals and registers itself.
  virtual ListedPlayer* constructPlayer(ZVGlobals& globals, gc::GC* collector, bool flag) = 0;
  // The process glyph renderer for a first movie of the version (none: text
  // draws as shapes). Called under the globals' lock, at most once while the
  // globals hold a renderer.
  virtual marigel::Marigel* makeMarigel(ZVGlobals& /*globals*/, int32_t /*movieVersion*/) { return nullptr; }
  // The process's sound mix over the platform's output, with the globals'
  // lock as its sound lock (none: the platform has no sound output). Called
  // under the globals' lock until it answers one.
  virtual media::CoreSoundMix* makeSoundMix(ZVGlobals& /*globals*/) { return nullptr; }
};

// The settings the player's virtual-machine core takes over when it is
// made: verbose flags, the debugger's trace level, allocation tracking, the
// sizes of the machine's three recent-object caches (the machine's own
// defaults) and the run mode (this machine runs compiled code only, so
// nothing reads it).
struct AvmCoreInitialSettings {
  uint32_t verbose_vb = 0;
  int32_t tracelevel = 0;
  bool allocationTracking = false;
  struct {
    uint16_t bindings = 32;
    uint16_t metadata = 1;
    uint16_t methods = 32;
  } cacheSizes;
  int32_t runmode = 0;
};

// The start-up file's settings, with the defaults of every set-up.
struct OemConfig {
  uint32_t screenDpi = 72;
  bool adaptRateEnable = false;
  int32_t adaptRateMinRender = 500;
  int32_t adaptRateTrigger = 200;
  int32_t adaptRateMax = 100;
  bool assetCacheSizeSet = false;
  int32_t assetCacheSize = 0;  // megabytes
};

// The diagnostic categories that have a file.
enum DiagnosticCategory : uint32_t {
  kPlayerStats = 0,
  kExtVideo = 1,
  kPlayerLifeEvents = 2,
  kPlayerInstanceManagement = 3,
  kGpuStats = 4,
  kMemoryStats = 5,
};

class ZVGlobals {
 public:
  ZVGlobals(ZVGlobalsPlatform& platform, ASyncHost& host, platform::FileManagerFactory& files);
  ~ZVGlobals();  // the final teardown
  ZVGlobals(const ZVGlobals&) = delete;
  ZVGlobals& operator=(const ZVGlobals&) = delete;

  void prepare();
  void acquire();
  void release();
  void initHeap();
  // The platform player made inside a heap entry, holding a reference to
  // the globals meanwhile; null when the heap refuses or aborts.
  ListedPlayer* createPlayer(gc::GC* collector, bool flag);
  // The process's one sound mix, made by the platform on first use; shut
  // down (its output stopped before its buffers go) and deleted at teardown.
  media::CoreSoundMix* getSoundMix();
  CharacterSetHandler* getCharacterSetHandler();
  // The shared background worker of the file operations (main thread):
  // while none lives, one is made for the player with its message target on
  // the globals' queue and its worker started; each worker gets its own file
  // manager from the globals' factory. Null before set-up.
  platform::BackgroundWorkManager* getBackgroundWorkManager(ListedPlayer* listed, CorePlayer* player);
  // Appends the work to the shared worker's queue, which owns it from then
  // on; false (the work deleted unrun) before set-up.
  bool queueBackgroundWork(platform::BackgroundWork* work, ListedPlayer* listed, CorePlayer* player);

  // Reads folder/"oem.cfg"; false when the folder is empty or the file unreadable.
  bool loadOemConfig(CoreFileManager& files, PlumoFileString& folder);
  // The settings of the text of a start-up file.
  void applyOemConfig(const char* text, size_t length);

  bool flagForNonApplicationContent(const SecurityContext* context) const;
  bool flag2ForNonApplicationContent(const SecurityContext* context) const;
  bool hardwareFlagForNonApplicationContent(const SecurityContext* context) const;
  bool downloadFlagForNonApplicationContent(const SecurityContext* context) const;
  bool fullScreenFlagForNonApplicationContent(const SecurityContext* context) const;
  bool fontFlagForNonApplicationContent(const SecurityContext* context) const;

  // 3 when the path (normalised) is a trusted path or lies below one, else 0.
  int32_t isTrustedPath(CoreFileManager& files, PlumoFileString& path);
  int32_t trustedAnswer();
  bool isInListA(const char* text) const { return isInList(domainListA, text); }
  bool isInListB(const char* text) const { return isInList(domainListB, text); }

  void addPlayer(ListedPlayer* player);
  void removePlayer(ListedPlayer* player);
  // Lets the process heap leave the soft-limit state once its committed
  // pages fit the limit again (the heap looks at that itself only when it
  // allocates or decommits).
  void checkMemoryPressure();

  // The process glyph renderer: made through the platform on first use
  // under the globals' lock (the pointer is published with release order,
  // so a later caller reads it without the lock), destroyed with the
  // globals or by destroyMarigel. Null when the platform makes none.
  marigel::Marigel* getMarigel(int32_t movieVersion);
  void destroyMarigel();
  bool marigelExists() const { return m_marigel.load(std::memory_order_acquire) != nullptr; }
  // The globals' recursive lock, for the glyph renderer's cache work.
  platform::PlatformCriticalSection& lock() { return *m_lock; }

  // Formatted to the standard error stream, under the log lock.
  void logError(CoreFileManager* files, const char* format, ...);
  // Into the category's file in the "Logs" folder, when the category is enabled.
  void diagnosticLog(uint32_t category, const char* format, ...);
  void enableDiagnosticCategory(uint32_t category);
  bool diagnosticCategoryEnabled(uint32_t category) const {
    return (m_diagnosticMask & (1u << (category < 31u ? category : 31u))) != 0;
  }

  // The restriction flags, as the platform or an administrator sets them.
  struct Restrictions {
    bool cameraAndMicrophone = false;
    bool localFileRead = false;
    bool fileUpload = false;
    bool fileDownload = false;
    bool fullScreen = false;
    bool deviceFontEnumeration = false;
  };

  ASyncManager* messageQueue() const { return m_messageQueue; }
  int32_t useCount() const { return m_useCount; }
  VirtualGlobals* virtualGlobals() const { return m_virtualGlobals; }
  void setVirtualGlobals(VirtualGlobals* globals) { m_virtualGlobals = globals; }
  CoreFileManager* fileManager() const { return m_fileManager; }
  // The factory of the file managers of workers (each its own).
  platform::FileManagerFactory& fileManagers() const { return m_files; }
  PlumoFileString& configurationDirectory() { return *m_configurationDirectory; }
  // The user-interface strings, made on first ask over the globals' file
  // manager and the configuration (application) directory, kept until
  // teardown; null outside set-up or without a file manager.
  rsc::ResourceManager* runtimeResourceManager();
  const std::vector<ListedPlayer*>& players() const { return m_players; }
  gc::OOMCallback* oomListener() { return m_oomListener; }

  // The trusted paths (the second list counts only with its flag) and the
  // two domain lists, as the platform's settings give them.
  std::vector<std::string> trustedPaths;
  std::vector<std::string> secondTrustedPaths;
  bool useSecondTrustedPaths = false;
  std::vector<std::string> domainListA;
  std::vector<std::string> domainListB;
  // The administrator's lists of caller URLs that may still upload or
  // download while the upload or download switch is set.
  std::vector<std::string> uploadCallers;
  std::vector<std::string> downloadCallers;
  // The hosts script sockets may connect to (ASCII case ignored), as the
  // host gives them at start-up; empty: no restriction.
  std::vector<std::string> socketHosts;

  OemConfig config;
  Restrictions restrictions;
  gc::HeapConfig heapConfig;  // the soft and hard limits come from "oem.cfg"
  bool platformReady = false;
  // Script trace output: on, and the log it goes to.
  bool traceOutput = false;
  // The virtual-machine core's settings, and the sampler's two option
  // bytes: sampling enabled, and sampling started with the core.
  AvmCoreInitialSettings avmSettings;
  bool samplingEnabled = false;
  bool samplerAutoStart = false;
  FILE* traceLog = nullptr;
  bool createHeap = false;
  bool leakReport = false;
  // The player reports itself as a debugger build (capabilities, settings keys).
  bool debugger = false;
  // Local storage for movies of other sites: 1 always, 2 as the decision
  // object says, anything else as the user's setting says.
  int32_t foreignStorage = 0;
  // Policy-file messages also go to the standard error stream.
  bool policyFileLog = false;
  // The security layer's settings: local sandboxes enforced, the URL of the
  // player's own user interface, the switch that lets the settings
  // manager's trust answer count, and the local-playback override (0: the
  // settings manager's value).
  LocalSecurityEnforcement localSecurityEnforcement;
  std::string playerUIUrl;
  bool trustedPathSwitch = false;
  int32_t localPlaybackOverride = 0;
  // The cross-scripting switches: trusted local content may script
  // application content; the local-file notice speaks to authors; the base
  // URL of the player's settings pages; the fixed answer to cross-domain
  // questions (0 ask, 2 refuse, 3 grant); the user-action requirement of
  // requests waived; URLs resolved against the root movie.
  bool trustedLocalScriptsApplication = false;
  bool localSecurityAuthor = false;
  std::string settingsPageBaseUrl;
  int32_t crossDomainFixedAnswer = 0;
  bool waiveUserAction = false;
  bool resolveUrlAgainstRoot = false;
  // Overrides the player's classic-movie loading switch when not 0: 1
  // disables classic movies, any other value allows them.
  int32_t disableAVM1LoadingOverride = 0;
  std::atomic<bool> outOfMemory{false};

 private:
  void setUp();
  void tearDown();
  bool restricted(bool flag, const SecurityContext* context) const;
  static bool isInList(const std::vector<std::string>& list, const char* text);

  ZVGlobalsPlatform& m_platform;
  ASyncHost& m_host;
  platform::FileManagerFactory& m_files;
  platform::CriticalSection* m_lock = nullptr;
  platform::CriticalSection* m_logLock = nullptr;
  ASyncManager* m_messageQueue = nullptr;
  media::CoreSoundMix* m_soundMix = nullptr;
  CharacterSetHandler* m_characterSetHandler = nullptr;
  // The message target of the shared background worker, by id: the queue
  // reaps a closed one, so it is looked up afresh each time.
  int32_t m_backgroundWorkTarget = 0;
  bool m_trustedPathsLoaded = false;
  uint8_t m_trustedAnswer = 0;
  VirtualGlobals* m_virtualGlobals = nullptr;
  bool m_ownsVirtualGlobals = false;
  PlumoFileString* m_configurationDirectory = nullptr;
  CoreGlobals::OOMListener* m_oomListener = nullptr;
  gc::GCHeap* m_heap = nullptr;  // the heap the listener is registered with
  std::vector<ListedPlayer*> m_players;
  CoreFileManager* m_fileManager = nullptr;
  std::unique_ptr<rsc::ResourceManager> m_resourceManager;
  uint32_t m_diagnosticMask = 0;
  int32_t m_useCount = 0;
  std::atomic<marigel::Marigel*> m_marigel{nullptr};  // owned
};

}  // namespace player
