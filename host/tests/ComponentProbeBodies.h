// How often the fixture block "componentprobes"'s list has heard its data
// provider change, for the tests that tell by it whether a list still lives.
#pragma once

#include <cstdint>

namespace player::test {

int32_t probeListChanges();

}  // namespace player::test
