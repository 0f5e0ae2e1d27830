// The scripted chooser: the --choose-file answers as they parse, and a
// headless player's dialogs answered from the queue in order, the empty
// queue giving a cancel to every dialog.
#include "host/ScriptedFileChooser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/HeadlessHostPlayer.h"
#include "player/core/CorePlayer.h"
#include "tools/moviewriter/Movie.h"

namespace plumohost::test {
namespace {

using player::FileChoice;
using Kind = player::FileChoice::Kind;

// Puts the program name and `--headless` in front of `args`, so each case lists just what follows
// them. The exit code is checked with EXPECT, which does not stop the test: the options come back
// after a refused parse too, and the caller reads the message from `error`.
HeadlessOptions parsed(std::vector<const char*> args, ExitCode expected, std::string* error) {
  args.insert(args.begin(), {"plumo", "--headless"});
  HeadlessOptions options;
  EXPECT_EQ(parseCommandLine(int(args.size()), args.data(), &options, error), expected);
  return options;
}

TEST(ScriptedFileChooserTest, ChooseFileAnswersParseInOrder) {
  std::string error;
  // Six `--choose-file` options make five answers, because `also:` adds its path to the `open:`
  // before it. The movie name may stand between options without disturbing their order, and only
  // the first colon splits, so `open:x:y` gives the path `x:y`.
  const HeadlessOptions options = parsed(
      {"--choose-file", "open:/a/one.txt", "--choose-file", "also:b two.txt", "m.swf", "--choose-file",
       "cancel", "--choose-file", "save:/out/s.bin", "--choose-file", "dir:/d", "--choose-file", "open:x:y"},
      kExitDone, &error);
  // Must stop the test on a mismatch, since the loop below indexes `fileChoices` by the expected
  // rows.
  ASSERT_EQ(options.fileChoices.size(), 5u) << error;
  const std::vector<std::pair<Kind, std::vector<std::string>>> expected = {
      {Kind::kPaths, {"/a/one.txt", "b two.txt"}},
      {Kind::kCancel, {}},
      {Kind::kSaveTarget, {"/out/s.bin"}},
      {Kind::kDirectory, {"/d"}},
      {Kind::kPaths, {"x:y"}},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(options.fileChoices[i].kind, expected[i].first) << i;
    EXPECT_EQ(options.fileChoices[i].paths, expected[i].second) << i;
  }
  EXPECT_EQ(options.movie, "m.swf");
  // Refused: a kind with an empty path, `also:` with no `open:` before it, an unknown kind, an
  // empty answer, and `cancel` in another case.
  for (const char* bad : {"open:", "save:", "also:/x", "pick:/x", "", "Cancel"}) {
    // Without this, the message of the previous round would satisfy the check for this one.
    error.clear();
    parsed({"--choose-file", bad, "m.swf"}, kExitUsage, &error);
    EXPECT_FALSE(error.empty()) << bad;
  }
  // The option stands last, with no answer after it.
  parsed({"m.swf", "--choose-file"}, kExitUsage, &error);
}

std::vector<uint8_t> oneFrameMovie() {
  moviewriter::Movie made(10, {0, 2000, 0, 2000}, 24.0);
  made.showFrame();
  return made.fws();
}

// The chooser is declared before the player, so it is destroyed after it.
TEST(ScriptedFileChooserTest, AHeadlessPlayersDialogsTakeTheQueuedAnswersThenCancel) {
  ScriptedFileChooser chooser;
  chooser.push({Kind::kPaths, {"/p/first.txt", "/p/second.txt"}});
  chooser.push({Kind::kSaveTarget, {"/p/target.bin"}});
  chooser.push({Kind::kDirectory, {"/p/folder"}});
  chooser.push({Kind::kSaveTarget, {"/p/wrong-kind"}});
  host::HeadlessHostPlayer player(false, nullptr);
  std::string error;
  ASSERT_TRUE(player.load(oneFrameMovie(), &error)) << error;
  player.usePlayer([&](CorePlayer& p) {
    p.fileDialogs().setFileChooser(&chooser);
    std::vector<std::string> paths;
    p.fileDialogs().showOpenDialog(2, false, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(p.fileDialogs().waitOpenDialog());
    ASSERT_TRUE(p.fileDialogs().openDialogResult(2, paths, nullptr, false));
    EXPECT_EQ(paths, std::vector<std::string>{"/p/first.txt"}) << "a single selection takes the first";

    // The open dialog used up its whole answer: `/p/second.txt` is dropped, and this dialog gets
    // the next one queued.
    p.fileDialogs().showSaveDialog(nullptr, player::PlumoString(), nullptr, nullptr);
    ASSERT_TRUE(p.fileDialogs().waitSaveDialog());
    std::unique_ptr<player::SaveTarget> target(p.fileDialogs().openSaveTarget(nullptr));
    ASSERT_TRUE(target);
    EXPECT_STREQ(target->path.utf8(), "/p/target.bin");

    player::PlumoFileString folder;
    EXPECT_TRUE(p.fileDialogs().showDirectoryDialog(nullptr, nullptr, folder));
    EXPECT_STREQ(folder.utf8(), "/p/folder");

    // An answer of another kind, then the empty queue: cancels.
    paths.clear();
    p.fileDialogs().showOpenDialog(2, true, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(p.fileDialogs().openDialogResult(2, paths, nullptr, true));
    // The save answer was consumed by the open dialog that could not use it, so the save dialog
    // below meets an empty queue, not `/p/wrong-kind`.
    EXPECT_EQ(chooser.pending(), 0u);
    p.fileDialogs().showSaveDialog(nullptr, player::PlumoString(), nullptr, nullptr);
    EXPECT_FALSE(p.fileDialogs().waitSaveDialog());
    EXPECT_EQ(p.fileDialogs().openSaveTarget(nullptr), nullptr);
    player::PlumoFileString none;
    // A cancelled directory dialog still returns true; the empty folder is what tells the cancel.
    EXPECT_TRUE(p.fileDialogs().showDirectoryDialog(nullptr, nullptr, none));
    // `utf8()` may be null here, and a std::string must not be built from null.
    EXPECT_EQ(none.utf8() ? std::string(none.utf8()) : std::string(), "");
    p.fileDialogs().setFileChooser(nullptr);
  });
}

}  // namespace
}  // namespace plumohost::test
