// The entry of every test binary. A run has a temporary folder of its own
// below $TMPDIR (/tmp when unset), removed with everything in it when the
// run ends: the tests' scratch files, the folders their fixtures make and
// whatever the programs they start write there never outlast the run, and
// two runs at once never meet in it. The folder reaches every test as
// TMPDIR and TEST_TMPDIR (the framework's TempDir), which the programs a
// test starts inherit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  const char* parent = std::getenv("TMPDIR");
  std::string folder = std::string(parent && *parent ? parent : "/tmp") + "/plumo-test-XXXXXX";
  const bool made = mkdtemp(folder.data()) != nullptr;
  if (made) {
    setenv("TMPDIR", folder.c_str(), 1);
    setenv("TEST_TMPDIR", folder.c_str(), 1);
  }
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (made) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return result;
}
