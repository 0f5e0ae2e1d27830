// The player's reset: its steps in order through the services, the nested
// reset that keeps m_resetting set, the reset while shutting down or
// quitting that leaves the stage alone, and the state a reset leaves.
#include "player/core/SettingsManager.h"
#include "player/core/tests/PlayerFixture.h"
#include "player/core/tests/UrlStreamFakes.h"

namespace player::test {
namespace {

class PlayerResetTest : public PlayerTest {};

TEST_F(PlayerResetTest, ClosesEverythingInOrderAndLeavesAFreshRoot) {
  startedPlayer();
  player->m_state.playing = true;
  services.sound.present = true;
  player->settingsManager().setNumber("gain", 7);
  auto* queued = new RecordingUrlStream(*globals.messageQueue(), player, "queued", journal);
  player->requests().urlStreamQueue().append(queued->targetId());
  player->resetPlayer();
  const Journal expected = {
      "clearIntervals",          "sharedObjects", "deleteSharedObjects", "closeNetConnections",
      "destroyLocalConnections", "stopSounds",    "stopSounds",          "rootTransform",
      "removeChildren",          "listState",     "clearListeners",      "unloadAllLevels",
      "stageLayout 2",           "bindStage",     "resetConnectionIo",
  };
  EXPECT_EQ(journal, expected);
  EXPECT_FALSE(player->resetting());
  EXPECT_FALSE(player->m_state.rootStarted);
  EXPECT_FALSE(player->state().playing);
  EXPECT_EQ(player->rootPlayer(), asMovie(&root));
  EXPECT_EQ(player->scriptRun().activeMovie(), asMovie(&root));
  // The settings start again from their defaults.
  EXPECT_EQ(player->settingsManager().getInt("gain"), 50);
  // No queued stream was started, and the reset closed it.
  EXPECT_TRUE(player->requests().urlStreamQueue().empty());
  EXPECT_TRUE(queued->closed());
  EXPECT_TRUE(entries("start").empty());
}

TEST_F(PlayerResetTest, NestedResetKeepsTheFlagUntilTheOuterEnds) {
  startedPlayer();
  std::vector<bool> seen;
  int depth = 0;
  services.displays.onRemoveChildren = [&] {
    seen.push_back(player->resetting());
    seen.push_back(player->removingAll());
    if (depth++ == 0) {
      player->resetPlayer();  // a level-0 load from an unload handler
      seen.push_back(player->resetting());
    }
  };
  player->resetPlayer();
  EXPECT_EQ(seen, (std::vector<bool>{true, true, true, true, true}));
  EXPECT_FALSE(player->resetting());
  EXPECT_FALSE(player->removingAll());
  EXPECT_EQ(count("unloadAllLevels"), 2);
}

TEST_F(PlayerResetTest, ClosingResetLeavesTheStageAlone) {
  for (const char* closing : {"shutting down", "quitting"}) {
    startedPlayer();
    if (std::string(closing) == "quitting") {
      player->m_scriptRun.setQuitRequested(true);
    } else {
      player->m_state.shuttingDown = true;
    }
    player->resetPlayer();
    EXPECT_EQ(count("rootTransform"), 0) << closing;
    EXPECT_EQ(count("stageLayout 2"), 0) << closing;
    EXPECT_EQ(count("bindStage"), 0) << closing;
    EXPECT_EQ(count("removeChildren"), 1) << closing;
    // No fresh root while the player closes.
    EXPECT_EQ(player->rootPlayer(), nullptr) << closing;
    player->m_state.shuttingDown = false;
    inHeap([&] { player->platform().destroyPlayer(*player); });
    player = nullptr;
    destroyed = 0;
  }
}

TEST_F(PlayerResetTest, QuitRequestResetsOnce) {
  startedPlayer();
  player->scriptRun().requestQuit();
  for (int32_t i = 0; i < 3; ++i) tickAt(1000 + 40 * i);
  EXPECT_EQ(count("unloadAllLevels"), 1);
  EXPECT_EQ(count("clearListeners"), 1);
  EXPECT_EQ(count("urlStreams"), 0);
}

}  // namespace
}  // namespace player::test
