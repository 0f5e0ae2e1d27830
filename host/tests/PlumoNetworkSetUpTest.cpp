// `plumo --headless` sets its network up once: with a library preloaded
// that counts the calls (ProgramCallCount.cpp), a run reads http_proxy and
// https_proxy once each, when the globals are set up, and binds one netlink
// socket to the address-change groups, its one network detector; with or
// without a proxy named, with the sample movie or the application movie.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "player/testsupport/FixtureMovies.h"

namespace {

std::map<std::string, int> countsOfRun(const std::string& folder, const std::string& environment,
                                       const std::string& movie) {
  const std::string counts = folder + "/counts";
  std::filesystem::remove(counts);
  // The case's variables go first (env takes -u only before any
  // assignment); ASan's runtime need not come first for a library that
  // only counts.
  const std::string command = "env " + environment + " ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" +
                              std::filesystem::absolute(PLUMO_CALL_COUNT_LIBRARY).string() +
                              " PLUMO_CALL_COUNT_FILE=" + counts + " " + PLUMO_PROGRAM +
                              " --headless --frames 2 --out " + folder + "/frames " + movie + " 2>" + folder +
                              "/stderr";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::map<std::string, int> out;
  std::ifstream in(counts);
  std::string name;
  for (int count = 0; in >> name >> count;) out[name] = count;
  return out;
}

TEST(PlumoNetworkSetUpTest, OneDetectorAndOneReadOfTheProxyVariables) {
  const std::string folder = player::test::makeTestFolder("plumo-network-set-up");
  struct Case {
    const char* name;
    const char* environment;
    std::string movie;
  } cases[] = {
      {"a proxy named", "http_proxy=http://127.0.0.1:3128 https_proxy=http://127.0.0.1:3129",
       PLUMO_SAMPLE_MOVIE},
      {"no proxy", "-u http_proxy -u https_proxy", PLUMO_SAMPLE_MOVIE},
      {"the application movie", "http_proxy=http://127.0.0.1:3128", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::map<std::string, int> counts = countsOfRun(folder, c.environment, c.movie);
    EXPECT_EQ(counts,
              (std::map<std::string, int>{{"address_listeners", 1}, {"http_proxy", 1}, {"https_proxy", 1}}));
  }
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

}  // namespace
