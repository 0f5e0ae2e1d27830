// The failure facility: a failed check ends the process with the file,
// line and condition in one line, through the log.
#include <gtest/gtest.h>

#include "base/Check.h"
#include "base/Log.h"

namespace {

TEST(CheckDeathTest, FailedCheckNamesFileLineAndCondition) {
  EXPECT_DEATH(PLUMO_CHECK(1 + 1 == 3), "fatal: .*CheckTest.cpp:[0-9]+: check failed: 1 \\+ 1 == 3");
}

TEST(CheckDeathTest, UnreachableAndFatalCarryTheirMessage) {
  EXPECT_DEATH(PLUMO_UNREACHABLE("no such kind"), "unreachable: no such kind");
  EXPECT_DEATH(PLUMO_FATAL("block %d of %s", 7, "pool"), "block 7 of pool");
}

TEST(CheckTest, PassingChecksEvaluateOnce) {
  int evaluated = 0;
  PLUMO_CHECK(++evaluated == 1);
  EXPECT_EQ(evaluated, 1);
  PLUMO_DCHECK(++evaluated > 0);
  EXPECT_EQ(evaluated, base::kDebugChecks ? 2 : 1);
}

std::string* g_captured;
void capture(const char* text) { *g_captured += text; }

TEST(LogTest, HookReceivesFormattedTextAndIsRestored) {
  std::string captured;
  g_captured = &captured;
  base::LogHook previous = base::setLogHook(capture);
  base::logText("%s=%d\n", "pages", 12);
  EXPECT_EQ(base::setLogHook(previous), &capture);
  EXPECT_EQ(captured, "pages=12\n");
}

}  // namespace
