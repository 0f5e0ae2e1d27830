// The entry of every test binary. A run has a temporary folder of its own
// below $TMPDIR (/tmp when unset), removed with everything in it when the
// run ends: the tests' scratch files, the folders their fixtures make and
// whatever the programs they start write there never outlast the run, and
// two runs at once never meet in it. The folder reaches every test as
// TMPDIR and TEST_TMPDIR (the framework's TempDir), which the programs a
// test starts inherit.
//
// A binary that holds the cases of several tests (plumo_test's BINARY)
// runs, given --plumo_test_sources=A.cpp,B.cpp, only the cases defined in
// those source files: every other case joins the filter's negative
// patterns, so a --gtest_filter given as well still narrows the run. A run
// whose sources define no case at all fails, so a misnamed source cannot
// pass without running anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr std::string_view kSourcesFlag = "--plumo_test_sources=";

std::string_view baseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The file names the flag lists (none when it is absent); the flag leaves
// the arguments, which the framework has already read.
std::vector<std::string> takeSources(int& argc, char** argv) {
  std::vector<std::string> sources;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!argument.starts_with(kSourcesFlag)) {
      argv[kept++] = argv[i];
      continue;
    }
    std::string_view list = argument.substr(kSourcesFlag.size());
    while (!list.empty()) {
      const size_t comma = std::min(list.find(','), list.size());
      if (comma > 0) sources.emplace_back(list.substr(0, comma));
      list.remove_prefix(std::min(comma + 1, list.size()));
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return sources;
}

// Adds every case defined outside `sources` to the filter's negative
// patterns; false when no case is defined in them.
bool keepCasesOf(const std::vector<std::string>& sources) {
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  std::string excluded;
  bool kept = false;
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const testing::TestInfo& info = *suite.GetTestInfo(j);
      if (std::find(sources.begin(), sources.end(), baseName(info.file())) != sources.end()) {
        kept = true;
        continue;
      }
      excluded.append(":").append(suite.name()).append(".").append(info.name());
    }
  }
  if (!excluded.empty()) {
    std::string filter = GTEST_FLAG_GET(filter);
    // A filter without negative patterns gains its '-', one with them more of them.
    filter += filter.find('-') == std::string::npos ? "-" + excluded.substr(1) : excluded;
    GTEST_FLAG_SET(filter, filter);
  }
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  const char* parent = std::getenv("TMPDIR");
  std::string folder = std::string(parent && *parent ? parent : "/tmp") + "/plumo-test-XXXXXX";
  const bool made = mkdtemp(folder.data()) != nullptr;
  if (made) {
    setenv("TMPDIR", folder.c_str(), 1);
    setenv("TEST_TMPDIR", folder.c_str(), 1);
  }
  testing::InitGoogleTest(&argc, argv);
  const std::vector<std::string> sources = takeSources(argc, argv);
  int result = 1;
  if (!sources.empty() && !keepCasesOf(sources)) {
    std::fprintf(stderr, "no test case is defined in the sources that --plumo_test_sources names\n");
  } else {
    result = RUN_ALL_TESTS();
  }
  if (made) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return result;
}
