// The player core's virtual-machine debugger: made in the core's debugger
// set-up, held by the core, keeping the block records through a collection
// and answering the machine's calls inertly: a throw is never kept as
// reported, since no debugging session shows it.
#include <gtest/gtest.h>

#include "player/core/PlayerAvmDebugger.h"
#include "player/core/PlayerDebugger.h"
#include "vm/core/debug/DebugRecords.h"
#include "vm/core/tests/CoreFixture.h"

namespace player::test {
namespace {

// A core that makes the player's debugger when asked for one.
class PlayerDebuggingCore : public velmora::test::TestCore {
 public:
  PlayerDebuggingCore(gc::GC* gc, PlayerDebugger& debugger) : TestCore(gc), m_playerDebugger(debugger) {}
  velmora::Debugger* createDebugger(int32_t argument) override {
    return argument ? velmora::PlayerAvmDebugger::create(this, m_playerDebugger) : nullptr;
  }

 private:
  PlayerDebugger& m_playerDebugger;
};

class PlayerAvmDebuggerTest : public velmora::test::CoreTest {
 protected:
  PlayerAvmDebuggerTest() { mode = gc::kGCModeFull; }
};

TEST_F(PlayerAvmDebuggerTest, TheCoreHoldsItAndItsRecordsAndItsAnswersAreInert) {
  PlayerDebugger playerDebugger;
  delete core;
  core = new PlayerDebuggingCore(gc, playerDebugger);
  core->initBuiltinPool(1);
  velmora::Debugger* debugger = core->debugger();
  ASSERT_NE(dynamic_cast<velmora::PlayerAvmDebugger*>(debugger), nullptr);
  EXPECT_EQ(debugger->core(), core);

  auto* abc = new (gc) velmora::AbcFile(core);
  abc->addSourceFile(new (gc) velmora::SourceFile(core, own("Main.as")));
  debugger->addAbcFile(abc);
  debugger->registerDebugInfo(nullptr);
  EXPECT_FALSE(debugger->exceptionThrown(nullptr, true));
  gc->collect(false);
  ASSERT_EQ(debugger->abcFileCount(), 1u);
  EXPECT_NE(debugger->abcFileAt(0)->sourceFile(own("Main.as")), nullptr);
  EXPECT_FALSE(playerDebugger.isConnected());
}

}  // namespace
}  // namespace player::test
