// What the render oracles share: the stage they draw and the report of the
// first pixel where an incremental render and a full redraw differ. The
// oracle over hand-built trees is RenderOracleTest.cpp beside this file; the
// one over movies the headless host plays is in host/tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace player::test {

constexpr int32_t kWidth = 96, kHeight = 64;

// The first differing pixel as "(x, y): incremental WORD, full WORD", or
// nothing when the two agree.
inline std::string firstDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] == want[i]) continue;
    char line[96];
    std::snprintf(line, sizeof line, "(%d, %d): incremental %08x, full %08x", int(i % kWidth),
                  int(i / kWidth), got[i], want[i]);
    return line;
  }
  return "";
}

}  // namespace player::test
