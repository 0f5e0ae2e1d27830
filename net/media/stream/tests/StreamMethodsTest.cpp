// The stream's method list against the script class's declaration: every
// "private static const kName:uint = N;" of NetStream.as names a method of
// the list with that number, so the two sides never drift apart.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "net/media/stream/StreamMethods.h"

namespace net {
namespace {

TEST(StreamMethodsTest, TheScriptClassConstantsAreTheMethodList) {
  std::ifstream file(PLUMO_STREAM_DECLARATION);
  ASSERT_TRUE(file) << PLUMO_STREAM_DECLARATION;
  std::stringstream text;
  text << file.rdbuf();
  const std::string declaration = text.str();
  const std::regex constant(R"(private static const (k\w+):uint = (\d+);)");
  std::map<std::string, int32_t> declared;
  for (auto it = std::sregex_iterator(declaration.begin(), declaration.end(), constant);
       it != std::sregex_iterator(); ++it)
    declared[(*it)[1]] = std::stoi((*it)[2]);
  EXPECT_GE(declared.size(), 35u);
  for (const auto& [name, number] : declared) {
    bool found = false;
    for (const StreamMethodRow& row : kStreamMethodRows)
      if (row.name == name) {
        found = true;
        EXPECT_EQ(row.number, number) << name;
      }
    EXPECT_TRUE(found) << name;
  }
}

TEST(StreamMethodsTest, TheTimeSettersUnitRule) {
  struct Row {
    double seconds;
    uint32_t milliseconds;
  } rows[] = {{-1, 0},     {0, 0},     {NAN, 0},  {0.0005, 0},
              {0.0019, 1}, {0.1, 100}, {3, 3000}, {1e12, 4294967295u}};
  for (const Row& row : rows)
    EXPECT_EQ(streamMillisecondsFromSeconds(row.seconds), row.milliseconds) << row.seconds;
}

}  // namespace
}  // namespace net
