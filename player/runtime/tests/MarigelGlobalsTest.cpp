// The globals' glyph renderer: made once through the platform, under the
// globals' lock, whichever thread asks first; read without the lock after;
// destroyed by destroyMarigel and with the globals.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "player/movie/MovieDrawHost.h"
#include "player/runtime/ZVGlobals.h"
#include "player/services/tests/MemoryFileManager.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace player::test {
namespace {

class CountedMarigel final : public marigel::Marigel {
 public:
  CountedMarigel(std::atomic<int>* alive, int32_t version) : alive(alive), version(version) { ++*alive; }
  ~CountedMarigel() override { --*alive; }
  int32_t antiAliasMode(SObject*) override { return 0; }
  std::unique_ptr<marigel::SMarigelRenderer> createRenderer(SObject*, const MATRIX&,
                                                            const DrawState&) override {
    return nullptr;
  }
  std::atomic<int>* alive;
  int32_t version;
};

class RendererPlatform : public ZVGlobalsPlatform, public platform::FileManagerFactory {
 public:
  void platformSetUp(ZVGlobals&) override {}
  void platformTearDown(ZVGlobals&) override {}
  CoreFileManager* createTemporaryFileManager() override { return nullptr; }
  CoreFileManager* createFileManager() override { return new MemoryFileManager; }
  void destroyFileManager(CoreFileManager* manager) override { delete manager; }
  ListedPlayer* constructPlayer(ZVGlobals&, gc::GC*, bool) override { return nullptr; }
  marigel::Marigel* makeMarigel(ZVGlobals&, int32_t movieVersion) override {
    ++made;
    if (!makes) return nullptr;
    return new CountedMarigel(&alive, movieVersion);
  }
  bool makes = true;
  std::atomic<int> made{0};
  std::atomic<int> alive{0};
};

TEST(MarigelGlobals, TwoThreadsGetTheOneRendererMadeOnce) {
  EventFdWakeUp wake;
  RendererPlatform platform;
  {
    ZVGlobals globals(platform, wake, platform);
    EXPECT_FALSE(globals.marigelExists());
    marigel::Marigel* seen[2] = {nullptr, nullptr};
    std::thread first([&] { seen[0] = globals.getMarigel(10); });
    std::thread second([&] { seen[1] = globals.getMarigel(9); });
    first.join();
    second.join();
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(platform.made.load(), 1);
    EXPECT_TRUE(globals.marigelExists());
    // Later calls return the same renderer for any version: the first movie's stays.
    EXPECT_EQ(globals.getMarigel(6), seen[0]);
    const int32_t version = static_cast<CountedMarigel*>(seen[0])->version;
    EXPECT_TRUE(version == 9 || version == 10);

    globals.destroyMarigel();
    EXPECT_FALSE(globals.marigelExists());
    EXPECT_EQ(platform.alive.load(), 0);
    ASSERT_NE(globals.getMarigel(8), nullptr);
    EXPECT_EQ(static_cast<CountedMarigel*>(globals.getMarigel(8))->version, 8);
    EXPECT_EQ(platform.alive.load(), 1);
  }
  // The globals destroy the renderer they hold.
  EXPECT_EQ(platform.alive.load(), 0);
}

TEST(MarigelGlobals, APlatformWithoutRendererLeavesNone) {
  EventFdWakeUp wake;
  RendererPlatform platform;
  platform.makes = false;
  ZVGlobals globals(platform, wake, platform);
  EXPECT_EQ(globals.getMarigel(10), nullptr);
  EXPECT_FALSE(globals.marigelExists());
  globals.destroyMarigel();  // nothing to destroy
  EXPECT_EQ(globals.getMarigel(10), nullptr);
  EXPECT_EQ(platform.made.load(), 2);  // asked again: nothing was kept
}

}  // namespace
}  // namespace player::test
