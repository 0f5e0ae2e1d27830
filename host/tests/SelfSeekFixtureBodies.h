// How often the fixture block "selfseekfixtures"'s self-seeking script
// initializer has started, for the test that checks it never re-enters.
#pragma once

#include <cstdint>

namespace player::test {

int32_t selfSeekerRuns();

}  // namespace player::test
