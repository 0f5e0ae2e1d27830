// `plumo --headless --choose-file` on the file-dialog movie: five clicks of
// an input script open five dialogs, answered in order by the queued
// answers: a save writes the note, an open chooses a file that the movie
// loads, a save writes its copy, a cancelled open, and a save that writes
// "cancelled"; a click is the user's action that lets the dialog open. With
// no answers queued every dialog is cancelled and nothing is written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/tests/ExternalTool.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PlumoFileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = base::test::scratchPath("plumo_file_dialogs");
    fs::remove_all(folder);
    fs::create_directories(folder / "frames");
    std::ofstream(folder / "picked.txt") << "hello from the picked file";
    // A second apart, two after the open for its load. The file loads and
    // saves on worker threads, but the virtual clock's ticks wait for each
    // of their hand-overs, so the load ends after the same ticks however
    // slow the machine is, and well before the save that copies it.
    std::ofstream(folder / "clicks") << "200 tap 100 100\n1200 tap 100 100\n3200 tap 100 100\n"
                                        "4200 tap 100 100\n5200 tap 100 100\n";
  }
  void TearDown() override { fs::remove_all(folder); }

  int play(const std::string& answers) {
    // A second of the virtual clock after the last click: the last save
    // ends a few ticks after its dialog, on any machine.
    const std::string command = std::string(PLUMO_PROGRAM) + " --headless --frames 150 --out " +
                                (folder / "frames").string() + " --input " + (folder / "clicks").string() +
                                answers + " " + PLUMO_FILE_DIALOGS_MOVIE + " 2>" +
                                (folder / "stderr").string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string answer(const char* kind, const char* file) {
    return std::string(" --choose-file ") + kind + (folder / file).string();
  }

  fs::path folder;
};

TEST_F(PlumoFileDialogs, SaveOpenSaveCancelSaveInOrder) {
  const int status =
      play(answer("save:", "note.txt") + answer("open:", "picked.txt") + answer("save:", "copy.txt") +
           " --choose-file cancel" + answer("save:", "last.txt"));
  ASSERT_EQ(status, 0) << readText(folder / "stderr");
  EXPECT_EQ(readText(folder / "note.txt"), "A note saved by the file-dialog movie.\n")
      << readText(folder / "stderr");
  EXPECT_EQ(readText(folder / "copy.txt"), "copy of hello from the picked file");
  EXPECT_EQ(readText(folder / "last.txt"), "cancelled") << "the movie heard the open dialog cancelled";
  EXPECT_EQ(readText(folder / "stderr").find("Error"), std::string::npos) << readText(folder / "stderr");
}

TEST_F(PlumoFileDialogs, WithNoAnswersEveryDialogIsCancelled) {
  ASSERT_EQ(play(""), 0) << readText(folder / "stderr");
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file();
  EXPECT_EQ(files, 3u) << "picked.txt, clicks and stderr only";
  EXPECT_EQ(readText(folder / "stderr").find("Error"), std::string::npos) << readText(folder / "stderr");
}

}  // namespace
