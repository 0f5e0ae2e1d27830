// The platform globals: the start-up file, shared set-up and teardown, the
// restriction queries, the out-of-memory message and the leak report.
#include "player/runtime/ZVGlobals.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "gc/heap/GCHeap.h"
#include "player/runtime/VirtualGlobals.h"
#include "gc/heap/HeapEntry.h"
#include "gc/tests/GCFixture.h"
#include "media/mix/tests/MixTestKit.h"
#include "player/services/tests/MemoryFileManager.h"
#include "player/security/SecurityContext.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace player::test {
namespace {

// Plays both parts the globals need, platform and file manager factory, and counts the calls so
// that tests can tell when shared state is made or dropped.
class TestPlatform : public ZVGlobalsPlatform, public platform::FileManagerFactory {
 public:
  void platformSetUp(ZVGlobals& globals) override {
    ++setUps;
    globals.platformReady = true;
    // The start-up file is looked up in this platform's own file map, which a test can fill before
    // acquire(). It is separate from the manager that createFileManager() hands to the globals.
    PlumoFileString folder("/bundle");
    globals.loadOemConfig(files, folder);
    globals.configurationDirectory().assign(folder);
  }
  void platformTearDown(ZVGlobals&) override { ++tearDowns; }
  // Null unless a test supplies a maker; the leak report test is the one that does.
  CoreFileManager* createTemporaryFileManager() override { return temporary ? temporary() : nullptr; }
  CoreFileManager* createFileManager() override { return new MemoryFileManager; }
  void destroyFileManager(CoreFileManager* manager) override { delete manager; }
  media::CoreSoundMix* makeSoundMix(ZVGlobals&) override {
    // Counted before the choice, so a request answered with null counts too.
    ++soundMixes;
    return makesSoundMix ? new media::test::TestSoundMix : nullptr;
  }
  ListedPlayer* constructPlayer(ZVGlobals& globals, gc::GC*, bool) override {
    // Sampled in the middle of createPlayer(), the one moment when its temporary reference can be
    // seen.
    useCountWhileConstructing = globals.useCount();
    if (abortConstruction) throw gc::HeapAbort{};
    // A marker that is only compared with null; no player exists behind it, so it must not be
    // dereferenced.
    return reinterpret_cast<ListedPlayer*>(0x1000);
  }
  bool abortConstruction = false;
  int32_t useCountWhileConstructing = 0;

  MemoryFileManager files;
  std::function<CoreFileManager*()> temporary;
  int setUps = 0;
  int tearDowns = 0;
  bool makesSoundMix = false;
  int soundMixes = 0;
};

class ZVGlobalsTest : public ::testing::Test {
 protected:
  EventFdWakeUp wake;
  TestPlatform platform;
  // The platform is passed twice, once for each of its roles. The globals are declared last, so
  // they are built after the objects they use and destroyed before them.
  ZVGlobals globals{platform, wake, platform};
};

TEST_F(ZVGlobalsTest, WithoutAStartUpFileTheDefaultsHold) {
  globals.acquire();
  EXPECT_EQ(globals.config.screenDpi, 72u);
  EXPECT_FALSE(globals.config.adaptRateEnable);
  EXPECT_EQ(globals.config.adaptRateMinRender, 500);
  EXPECT_EQ(globals.config.adaptRateTrigger, 200);
  EXPECT_EQ(globals.config.adaptRateMax, 100);
  EXPECT_FALSE(globals.config.assetCacheSizeSet);
  EXPECT_STREQ(globals.configurationDirectory().utf8(), "/bundle");
  globals.release();
}

TEST_F(ZVGlobalsTest, StartUpFileLines) {
  // Keys match in any case and the separator may be missing, but a value that does not start as a
  // number reads as 0: "x160" gives 0. A "#" line is skipped and leaves the default 72, a value
  // too large stops at 2147483647, and -3 is stored as its unsigned equivalent.
  const struct {
    const char* text;
    uint32_t dpi;
  } cases[] = {
      {"ScreenDPI = 160", 160},
      {"screendpi=160", 160},
      {"ScreenDPI160", 160},
      {"ScreenDPIx160", 0},
      {"# ScreenDPI = 160", 72},
      {"   ScreenDPI  =  160  \n", 160},
      {"ScreenDPI = 99999999999999999999", 2147483647u},
      {"ScreenDPI", 0},
      {"Unknown = 5\nScreenDPI=90", 90},
      {"ScreenDPI = -3", static_cast<uint32_t>(-3)},
  };
  for (const auto& c : cases) {
    // Reset for each row, since a row whose line is skipped expects the default and not the
    // previous row's value.
    globals.config = OemConfig();
    globals.applyOemConfig(c.text, strlen(c.text));
    EXPECT_EQ(globals.config.screenDpi, c.dpi) << c.text;
  }
}

TEST_F(ZVGlobalsTest, StartUpFileValues) {
  // Unlike keys, values are matched by case: "true" enables, "TRUE" does not, and neither does the
  // partial "ye". Of several cache sizes the smallest holds, whatever their order: 50 then 20 and
  // 20 then 50 both give 20. The first one is taken as it is, so a single 7 is not held down by
  // the initial 0.
  const struct {
    const char* text;
    bool enabled;
    int32_t cacheSize;
  } cases[] = {
      {"AdaptRateEnable = yes\nAssetCacheSize 50\nAssetCacheSize 20", true, 20},
      {"AdaptRateEnable = 1\nAssetCacheSize 20\nAssetCacheSize 50", true, 20},
      {"AdaptRateEnable = TRUE\nAssetCacheSize 7", false, 7},
      {"AdaptRateEnable = true", true, 0},
      {"AdaptRateEnable = ye", false, 0},
  };
  for (const auto& c : cases) {
    globals.config = OemConfig();
    globals.applyOemConfig(c.text, strlen(c.text));
    EXPECT_EQ(globals.config.adaptRateEnable, c.enabled) << c.text;
    EXPECT_EQ(globals.config.assetCacheSize, c.cacheSize) << c.text;
  }
  // The first two lines are parted by a carriage return alone, which must end a line just as a
  // newline does.
  const char* limits =
      "HeapSoftLimit 64\rHeapHardLimit = 4096\nAdaptRateMinRender=1\nAdaptRateTrigger=2\nAdaptRateMax=3";
  globals.applyOemConfig(limits, strlen(limits));
  // A megabyte is 256 blocks, so 64 gives 16384. For the next check, 4096 MB is 2^32 bytes, which
  // a 32-bit byte count could not hold.
  EXPECT_EQ(globals.heapConfig.softLimitBlocks, 16384u);
  EXPECT_EQ(globals.heapConfig.hardLimitBlocks, 1048576u);  // 4096 MB does not wrap to 0
  EXPECT_EQ(globals.config.adaptRateMinRender, 1);
  EXPECT_EQ(globals.config.adaptRateTrigger, 2);
  EXPECT_EQ(globals.config.adaptRateMax, 3);
  // The length bounds the scan.
  globals.applyOemConfig("ScreenDPI = 123", 14);
  // Fourteen characters end just after "ScreenDPI = 12", so the 3 is never reached.
  EXPECT_EQ(globals.config.screenDpi, 12u);
}

TEST_F(ZVGlobalsTest, TheFileIsReadThroughItsByteOrderMarkAtEverySetUp) {
  // The length is given because the text contains zero bytes, at which a plain C string would end.
  // The literal is split before the digit because "\0" followed by 3 would be read as one octal
  // escape.
  platform.files.files["/bundle/oem.cfg"] = std::string(
      "\xFF\xFE"
      "S\0=\0"
      "3\0",
      8);
  globals.acquire();
  EXPECT_EQ(globals.config.screenDpi, 72u);  // "S" is no key
  globals.release();
  platform.files.files["/bundle/oem.cfg"] = std::string(
      "\xFF\xFE"
      "S\0c\0r\0e\0e\0n\0D\0P\0I\0"
      "1\0",
      22);
  // The decoded text is "ScreenDPI1", a key with its value directly behind it.
  globals.acquire();
  EXPECT_EQ(globals.config.screenDpi, 1u);
  globals.release();
  platform.files.files.clear();
  globals.acquire();
  // With the file gone the value is 72 and not the 1 of the round before: a set-up starts from the
  // defaults, not from what an earlier one left.
  EXPECT_EQ(globals.config.screenDpi, 72u);
  globals.release();
  PlumoFileString empty;
  EXPECT_FALSE(globals.loadOemConfig(platform.files, empty));
}

TEST_F(ZVGlobalsTest, PlayersShareOneQueueAndTheLastTearsDown) {
  globals.acquire();
  ASyncManager* queue = globals.messageQueue();
  // The count goes 1, 2, 1, 0. Set-up runs only on the step from 0 to 1 and teardown only on the
  // step from 1 to 0, so this second acquire finds the same queue.
  globals.acquire();
  EXPECT_EQ(globals.messageQueue(), queue);
  EXPECT_EQ(platform.setUps, 1);
  ASSERT_NE(globals.fileManager(), nullptr);
  ASSERT_NE(globals.virtualGlobals(), nullptr);
  EXPECT_FALSE(globals.virtualGlobals()->accelerometerSupported());
  globals.release();
  EXPECT_EQ(platform.tearDowns, 0);
  globals.release();
  EXPECT_EQ(platform.tearDowns, 1);
  EXPECT_EQ(globals.messageQueue(), nullptr);
  // The globals can be used again after a teardown: a new first acquire repeats the whole set-up
  // and makes a queue again.
  globals.acquire();
  EXPECT_EQ(platform.setUps, 2);
  EXPECT_NE(globals.messageQueue(), nullptr);
  globals.release();
  EXPECT_EQ(platform.tearDowns, 2);
}

class ZVGlobalsSandboxTest : public gc::test::GCTest {
 protected:
  // Set in the constructor because gtest runs it before SetUp().
  ZVGlobalsSandboxTest() { mode = gc::kGCModeIncremental; }
};

TEST_F(ZVGlobalsSandboxTest, SandboxContextsAreNeverRestricted) {
  TestSecurityContexts contexts(gc);
  ZVGlobals& globals = contexts.globals();
  // Every restriction is switched on, so in the loop below the context alone decides the answer.
  globals.restrictions = {true, true, true, true, true, true};
  const SecurityContext* application = contexts.application();
  const SecurityContext* remote = contexts.remote();
  using Query = bool (ZVGlobals::*)(const SecurityContext*) const;
  // Going through member pointers holds all six queries to the same three answers; a new query of
  // this kind belongs in the list.
  for (Query query :
       {&ZVGlobals::flagForNonApplicationContent, &ZVGlobals::flag2ForNonApplicationContent,
        &ZVGlobals::hardwareFlagForNonApplicationContent, &ZVGlobals::downloadFlagForNonApplicationContent,
        &ZVGlobals::fullScreenFlagForNonApplicationContent, &ZVGlobals::fontFlagForNonApplicationContent}) {
    EXPECT_FALSE((globals.*query)(application));
    EXPECT_TRUE((globals.*query)(remote));
    // No context at all counts as content from outside the application.
    EXPECT_TRUE((globals.*query)(nullptr));
  }
  // With the flags cleared even the remote context is unrestricted: a query needs both its flag
  // and a context outside the application.
  globals.restrictions = ZVGlobals::Restrictions();
  EXPECT_FALSE(globals.flagForNonApplicationContent(remote));
}

TEST_F(ZVGlobalsTest, TheLastReleaseAfterAnOutOfMemoryLogsIt) {
  globals.acquire();
  // Passing the soft limit is only pressure and leaves the flag unset; the change to Abort is what
  // makes the last release print the message.
  globals.oomListener()->memoryStatus(gc::MemoryStatus::Normal, gc::MemoryStatus::SoftLimitExceeded);
  EXPECT_FALSE(globals.outOfMemory.load());
  globals.oomListener()->memoryStatus(gc::MemoryStatus::Normal, gc::MemoryStatus::Abort);
  // Capture starts just before the release, and the whole output is compared, so the message has
  // no newline and nothing else may be printed during teardown.
  testing::internal::CaptureStderr();
  globals.release();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: out of memory");
}

TEST_F(ZVGlobalsTest, DiagnosticLogsGoToTheirCategoryFiles) {
  globals.acquire();
  // These are the files of the manager the globals obtained from the factory, not platform.files.
  // The cast holds because TestPlatform makes a MemoryFileManager.
  auto& files = static_cast<MemoryFileManager&>(*globals.fileManager());
  // The category is not enabled yet, so the text is dropped and no file is created.
  globals.diagnosticLog(kGpuStats, "frame %d", 1);
  EXPECT_TRUE(files.files.empty());
  globals.enableDiagnosticCategory(kGpuStats);
  globals.diagnosticLog(kGpuStats, "frame %d", 2);
  globals.diagnosticLog(kGpuStats, "-%s", std::string(600, 'x').c_str());
  // "frame 2" is 7 characters. The second text would be 601, a dash and 600 x's, but one message
  // is cut to 511. Messages are appended with nothing between them.
  EXPECT_EQ(files.files["/data/Logs/gpustats.txt"].size(), 7u + 511u);
  // Category 6 can be enabled but has no file of its own, so the count of files stays at 1.
  globals.enableDiagnosticCategory(6);
  globals.diagnosticLog(6, "no file");
  EXPECT_EQ(files.files.size(), 1u);
  globals.release();
}

TEST_F(ZVGlobalsTest, TrustedPathsAreComparedNormalised) {
  globals.acquire();
  // Both entries need normalising before they can match: the first ends in a slash and the second
  // contains a "." segment.
  globals.trustedPaths = {"/opt/app/", "/srv/./data"};
  globals.secondTrustedPaths = {"/extra"};
  // Matching goes by whole segments, so "/opt/apple" is not under "/opt/app". The ".." is resolved
  // first: "/srv/data/../data/f" stays inside the listed folder, while "/srv/data/../etc" becomes
  // "/srv/etc" and falls outside. "/extra/f" matches only while the second list is in use.
  const struct {
    const char* path;
    int32_t withoutSecond;
    int32_t withSecond;
  } cases[] = {
      {"/opt/app", 3, 3},   {"/opt/app/x/y", 3, 3},     {"/opt/apple", 0, 0}, {"/srv/data/../data/f", 3, 3},
      {"/srv//data", 3, 3}, {"/srv/data/../etc", 0, 0}, {"/extra/f", 0, 3},   {"/", 0, 0},
  };
  for (const auto& c : cases) {
    PlumoFileString path(c.path);
    globals.useSecondTrustedPaths = false;
    EXPECT_EQ(globals.isTrustedPath(*globals.fileManager(), path), c.withoutSecond) << c.path;
    globals.useSecondTrustedPaths = true;
    EXPECT_EQ(globals.isTrustedPath(*globals.fileManager(), path), c.withSecond) << c.path;
  }
  EXPECT_EQ(globals.trustedAnswer(), 0);
  // Lists A and B are kept apart, a null name is in neither answer's favour, and a name must match
  // in full: a longer one that merely begins with the entry is not found.
  globals.domainListA = {"example.org"};
  EXPECT_TRUE(globals.isInListA("example.org"));
  EXPECT_FALSE(globals.isInListB("example.org"));
  EXPECT_FALSE(globals.isInListA(nullptr));
  EXPECT_FALSE(globals.isInListA("example.org.evil"));
  globals.release();
}

TEST_F(ZVGlobalsTest, CreatePlayerHoldsAReferenceOnlyWhileConstructing) {
  EXPECT_EQ(globals.createPlayer(nullptr, false), nullptr);  // no heap: refused
  gc::HeapConfig config;
  gc::heapConfigDefaults(config);
  ASSERT_NE(gc::heapCreate(config), nullptr);
  EXPECT_NE(globals.createPlayer(nullptr, false), nullptr);
  // The count was 1 during construction and is 0 again afterwards, so createPlayer() itself keeps
  // nothing for the finished player.
  EXPECT_EQ(platform.useCountWhileConstructing, 1);
  EXPECT_EQ(globals.useCount(), 0);
  platform.abortConstruction = true;
  // The HeapAbort thrown during construction does not leave createPlayer(): it becomes a null
  // result, and the temporary reference is still given back.
  EXPECT_EQ(globals.createPlayer(nullptr, false), nullptr);
  EXPECT_EQ(globals.useCount(), 0);
  // One teardown for the finished player and one for the aborted one. The call refused for want of
  // a heap never got as far as a set-up.
  EXPECT_EQ(platform.tearDowns, 2);
  gc::heapDestroy();
  globals.acquire();
  EXPECT_EQ(globals.getSoundMix(), globals.getSoundMix());
  CharacterSetHandler* handler = globals.getCharacterSetHandler();
  EXPECT_NE(handler, nullptr);
  EXPECT_EQ(globals.getCharacterSetHandler(), handler) << "made on the first call only";
  globals.release();
}

TEST_F(ZVGlobalsTest, TheSoundMixIsThePlatformsMadeOnceAndShutDownAtTeardown) {
  globals.acquire();
  EXPECT_EQ(globals.getSoundMix(), nullptr);  // a platform without sound output
  platform.makesSoundMix = true;
  // The earlier null was not remembered, so the platform is asked again and now delivers. The
  // count below is therefore 2: the null answer and this one, with the repeated call served from
  // the kept mix.
  media::CoreSoundMix* mix = globals.getSoundMix();
  ASSERT_NE(mix, nullptr);
  EXPECT_EQ(globals.getSoundMix(), mix);
  EXPECT_EQ(platform.soundMixes, 2);
  media::test::FakePlayer player;
  media::test::TestSound sound = media::test::TestSound::constant(1, 100000);
  media::CSoundChannel* channel = media::test::makeChannel(player, sound);
  ASSERT_TRUE(mix->addChannel(channel, 10));
  globals.release();
  EXPECT_EQ(channel->mix, nullptr) << "stopped and unlinked by the shutdown";
  // The mix has dropped its hold on the channel, and the one count left is the test's own, given
  // back on the next line.
  EXPECT_EQ(channel->refCount, 1);
  channel->release();
}

// A process heap of 32 initial blocks driven over its soft limit of 64.
class ZVGlobalsHeapTest : public ZVGlobalsTest {
 protected:
  // Committing 100 pages takes the heap past its 32 initial blocks, hence the expand flag, and
  // past the soft limit of 64, which sets the exceeded state.
  void overSoftLimit() {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    config.initialBlocks = 32;
    config.softLimitBlocks = 64;
    heap = gc::heapCreate(config);
    ASSERT_NE(heap, nullptr);
    pages = gc::heapAllocPages(heap, 100, gc::kHeapExpand);
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(heap->status.load(), gc::MemoryStatus::SoftLimitExceeded);
  }
  void TearDown() override {
    // Pages go back before their heap is destroyed. Both pointers are tested because a test may
    // end before either is set. TearDown() runs before the fixture's members are destroyed, so the
    // globals outlive this heap.
    if (pages) gc::heapFreePages(heap, pages);
    if (heap) gc::heapDestroy();
  }
  gc::GCHeap* heap = nullptr;
  void* pages = nullptr;
};

TEST_F(ZVGlobalsHeapTest, CheckingMemoryPressureLeavesTheSoftLimitStateOnlyWhenWithinIt) {
  globals.checkMemoryPressure();  // no heap: nothing to look at
  overSoftLimit();
  // At least 100 pages are committed against a limit of 64, so the check must leave the state as
  // it is.
  globals.checkMemoryPressure();
  EXPECT_EQ(heap->status.load(), gc::MemoryStatus::SoftLimitExceeded);
  // The limit is raised to exactly the committed count: being equal to the limit counts as within
  // it.
  heap->config.softLimitBlocks = heap->committedPages();
  globals.checkMemoryPressure();
  EXPECT_EQ(heap->status.load(), gc::MemoryStatus::Normal);
}

// The heap the globals make exists before the file is read: the limits go
// into it (a hard limit of 0 is no limit), and a raised soft limit that the
// committed pages now fit ends the exceeded state.
TEST_F(ZVGlobalsHeapTest, StartUpLimitsReachTheLiveHeap) {
  overSoftLimit();
  // One megabyte is 256 blocks, enough for the committed pages. The "x" is no number and reads as
  // 0, which stands for no hard limit.
  const char* text = "HeapSoftLimit 1\nHeapHardLimit = x";
  globals.applyOemConfig(text, strlen(text));
  EXPECT_EQ(heap->config.softLimitBlocks, 256u);
  EXPECT_EQ(heap->config.hardLimitBlocks, gc::kNoHardLimit);
  EXPECT_EQ(heap->status.load(), gc::MemoryStatus::Normal);
  globals.applyOemConfig("ScreenDPI 90", 12);  // no limit lines: the heap's stay
  EXPECT_EQ(heap->config.softLimitBlocks, 256u);
}

// A file manager over the real file system, enough for the leak report.
class FolderFileManager : public CoreFileManager {
 public:
  explicit FolderFileManager(std::string dataFolder) : m_dataFolder(std::move(dataFolder)) {}
  // A file that is only written to: size and read report failure. It owns the stream and closes it
  // in its destructor, which also flushes what is still buffered.
  class File : public PlumoFileBase {
   public:
    File(CoreFileManager& manager, PlumoFileString& path, FILE* file)
        : PlumoFileBase(manager, path), m_file(file) {}
    ~File() override { fclose(m_file); }
    bool size(int64_t&) override { return false; }
    bool read(void*, size_t, size_t&) override { return false; }

   protected:
    // Takes no offset, so both kinds of write go on from the stream's current position.
    bool writeAt(const void* data, size_t length) override { return appendRaw(data, length); }
    bool appendRaw(const void* data, size_t length) override {
      return fwrite(data, 1, length, m_file) == length;
    }

   private:
    FILE* m_file;
  };
  IPlumoFileAppendOnly* openForWrite(PlumoFileString& path, int32_t mode) override {
    // Mode 1 starts the file empty; any other mode keeps what is there and appends. A failed open
    // gives null.
    FILE* file = fopen(path.utf8(), mode == 1 ? "w+" : "a");
    return file ? new File(*this, path, file) : nullptr;
  }
  bool userDocumentsFolder(PlumoFileString& path) override {
    path.setUtf8(m_dataFolder.c_str());
    return true;
  }
  bool createFolders(PlumoFileString& path) override {
    // A folder that is already there counts as success. Only one level is created, which is enough
    // for a folder directly under the data folder.
    return mkdir(path.utf8(), 0700) == 0 || errno == EEXIST;
  }
  bool volumeSpace(PlumoFileString& path, double& freeBytes, double& totalBytes) override {
    struct statvfs volume;
    if (statvfs(m_dataFolder.c_str(), &volume) != 0) return false;
    (void)path;
    // Converted to double before multiplying, so the sizes of large volumes cannot overflow an
    // integer. The figures are for the data folder's volume, whichever path is asked about.
    freeBytes = static_cast<double>(volume.f_bavail) * volume.f_frsize;
    totalBytes = static_cast<double>(volume.f_blocks) * volume.f_frsize;
    return true;
  }

 private:
  std::string m_dataFolder;
};

TEST(ZVGlobalsLeakReportTest, TheFinalTeardownReportsTheLeakedBytes) {
  // A writable array, because mkdtemp() replaces the X's in place with the name it chose.
  char folder[] = "/tmp/plumo_leaks_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  EventFdWakeUp wake;
  TestPlatform platform;
  // Captures by reference, so the folder name must outlive the globals; it does, as they live in
  // the inner scope.
  platform.temporary = [&] { return new FolderFileManager(folder); };
  {
    // The scope closes before the checks, so the destructor has run by the time the heap and the
    // report are looked at.
    ZVGlobals globals(platform, wake, platform);
    // Both switches are set before prepare(), after which the process heap must exist.
    globals.createHeap = true;
    globals.leakReport = true;
    globals.prepare();
    ASSERT_NE(gc::heapInstance(), nullptr);
    globals.acquire();
    globals.release();
  }
  EXPECT_EQ(gc::heapInstance(), nullptr);
  const std::string report = std::string(folder) + "/Logs/leaks.txt";
  std::ifstream in(report);
  std::stringstream text;
  text << in.rdbuf();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. The prefix is 14 characters long, so a longer text has something after the label.
  EXPECT_EQ(text.str().rfind("Leaked bytes: ", 0), 0u) << text.str();
  EXPECT_GT(text.str().size(), 14u);
  EXPECT_EQ(text.str().find('\n'), std::string::npos);
  // The report goes first and the outer folder last, since rmdir() removes only empty folders.
  remove(report.c_str());
  rmdir((std::string(folder) + "/Logs").c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace player::test
