// The configuration defaults and the two limit variables of the environment.
#include "gc/heap/HeapConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace gc::test {
namespace {

TEST(HeapConfigTest, DefaultsWithoutTheEnvironment) {
  unsetenv("OWGC_HEAP_LIMIT");
  unsetenv("OWGC_HEAP_SOFT_LIMIT");
  HeapConfig config;
  config.initialBlocks = 7;
  heapConfigDefaults(config);
  EXPECT_EQ(config.initialBlocks, 512u);
  EXPECT_EQ(config.hardLimitBlocks, kNoHardLimit);
  EXPECT_EQ(config.softLimitBlocks, 0u);
  EXPECT_EQ(config.oomExitStatus, 0);
  EXPECT_TRUE(config.reserveAddressSpace);
  EXPECT_TRUE(config.releaseWholeRegionsFirst);
  EXPECT_TRUE(config.decommitFreePages);
  EXPECT_FALSE(config.logHeap);
  EXPECT_DOUBLE_EQ(config.loadFactor, 2.0);
  EXPECT_DOUBLE_EQ(config.loadCeilingFactor, 1.0);
  EXPECT_DOUBLE_EQ(config.collectorTimeShare, 0.25);
}

TEST(HeapConfigTest, LimitVariablesAreDecimalPageCounts) {
  struct Row {
    const char* value;
    uint32_t hard;  // kNoHardLimit and 0 are the defaults
    uint32_t soft;
  } rows[] = {
      {"1000", 1000, 1000},
      {"  42", 42, 42},
      {"0", 0, 0},
      {"12abc", 12, 12},         // strtol reads the leading digits
      {"0x10", 0, 0},            // base 10: the digits before the x
      {"abc", kNoHardLimit, 0},  // not a number: unset
      {"", kNoHardLimit, 0},
      {"-5", kNoHardLimit, 0},  // negative: unset
      {"99999999999", 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const Row& row : rows) {
    setenv("OWGC_HEAP_LIMIT", row.value, 1);
    setenv("OWGC_HEAP_SOFT_LIMIT", row.value, 1);
    HeapConfig config;
    heapConfigDefaults(config);
    EXPECT_EQ(config.hardLimitBlocks, row.hard) << '"' << row.value << '"';
    EXPECT_EQ(config.softLimitBlocks, row.soft) << '"' << row.value << '"';
  }
  unsetenv("OWGC_HEAP_LIMIT");
  unsetenv("OWGC_HEAP_SOFT_LIMIT");
}

// The stress switch and its seed read like the limits; the variables of the
// process (a stress run sets them) are put back afterwards.
TEST(HeapConfigTest, StressVariablesAreDecimal) {
  struct Row {
    const char* value;
    uint32_t number;
  } rows[] = {{nullptr, 0}, {"1", 1}, {"25", 25}, {"abc", 0}, {"-3", 0}};
  struct Variable {
    const char* name;
    uint32_t HeapConfig::*field;
  } variables[] = {{"PLUMO_GC_STRESS", &HeapConfig::gcStressInterval},
                   {"PLUMO_GC_STRESS_SEED", &HeapConfig::gcStressSeed}};
  for (const auto& [name, field] : variables) {
    const char* outer = std::getenv(name);
    const std::string kept = outer ? outer : "";
    for (const Row& row : rows) {
      if (row.value) setenv(name, row.value, 1);
      else unsetenv(name);
      HeapConfig config;
      heapConfigDefaults(config);
      EXPECT_EQ(config.*field, row.number) << name << "=" << (row.value ? row.value : "(unset)");
    }
    if (outer) setenv(name, kept.c_str(), 1);
    else unsetenv(name);
  }
}

}  // namespace
}  // namespace gc::test
