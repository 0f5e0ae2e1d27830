// A shared-object file replaced through the platform file manager while a
// child process is killed at random moments of the replacement: the stored
// path holds the old image or the new one afterwards, never neither and
// never a mixture.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "classic/sharedobjects/SharedObjectFile.h"
#include "services/files/tests/TestContainer.h"

namespace services::test {
namespace {

TEST(SharedObjectReplaceTest, AKilledWriterLeavesTheOldOrTheNewFile) {
  TestContainer box;
  const std::string sol = box.root + "/Documents/#SharedObjects/site/game.sol";
  // Two images large enough that a kill often lands inside a write.
  const std::string images[2] = {std::string(1 << 20, 'a'), std::string(1 << 20, 'b')};
  player::PlumoFileString path(sol.c_str());
  auto write = [&](const std::string& image) {
    return classic::writeFile(box.files, path, nullptr, reinterpret_cast<const uint8_t*>(image.data()),
                              image.size(), false);
  };
  ASSERT_TRUE(write(images[0]));
  std::mt19937 random(20261216);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (unsigned i = 1;; ++i) write(images[i & 1]);
    }
    usleep(2000 + random() % 40000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string stored = TestContainer::read(sol);
    EXPECT_TRUE(stored == images[0] || stored == images[1]) << "round " << round << ": " << stored.size();
  }
}

}  // namespace
}  // namespace services::test
