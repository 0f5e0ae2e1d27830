// The GL output's texture sides (the least power of two, 1 for 0 and 1,
// 2^31 at most) and its tracking switch from the property list.
#include "host/display/GLInstrumentable.h"

#include <gtest/gtest.h>

#include "host/shell/PropertyList.h"

namespace host {
namespace {

TEST(GLInstrumentableTest, TextureSidesArePowersOfTwo) {
  // 65 gives 128 because the result is the smallest power not below the input, and 64 stays 64.
  // Above 2^31 the next power, 2^32, does not fit in 32 bits, so 0x80000001 gives 2^31: there the
  // side is smaller than the input.
  const uint32_t cases[][2] = {{0, 1},
                               {1, 1},
                               {2, 2},
                               {3, 4},
                               {64, 64},
                               {65, 128},
                               {1024, 1024},
                               {1025, 2048},
                               {0x80000000u, 0x80000000u},
                               {0x80000001u, 0x80000000u},
                               {0xFFFFFFFFu, 0x80000000u}};
  for (const auto& c : cases) EXPECT_EQ(gl::nextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(GLInstrumentableTest, TrackingOnlyWithTheKeySetTrue) {
  struct Row {
    const char* what;
    bool present;
    shell::PlistValue value;
    bool tracking;
  };
  // A row with present false leaves the key out of the list, and its value is not used. A string
  // can switch tracking on as a boolean does, while a value of another kind, here a dictionary,
  // reads as off.
  const Row rows[] = {
      {"no key", false, {}, false},
      {"false", true, shell::PlistValue::boolean(false), false},
      {"true", true, shell::PlistValue::boolean(true), true},
      {"\"YES\"", true, shell::PlistValue::string("YES"), true},
      {"\"no\"", true, shell::PlistValue::string("no"), false},
      {"a dictionary", true, shell::PlistValue::dictionary(), false},
  };
  for (const Row& row : rows) {
    shell::PlistValue info = shell::PlistValue::dictionary();
    info.set("CFBundleIdentifier", shell::PlistValue::string("dev.plumo.test"));
    if (row.present) info.set(GLInstrumentable::kTrackingKey, row.value);
    const GLInstrumentable instrumentable(info);
    EXPECT_EQ(instrumentable.isTrackingEnabled(), row.tracking) << row.what;
    // Read once: a later change of the list does not reach it.
    info.set(GLInstrumentable::kTrackingKey, shell::PlistValue::boolean(!row.tracking));
    // The list now holds the opposite of the expected answer, so a getter that looked the key up
    // again would fail in each row.
    EXPECT_EQ(instrumentable.isTrackingEnabled(), row.tracking) << row.what;
  }
}

}  // namespace
}  // namespace host
