// The private-bytes getter (see PrivateBytes.h).
#include "classic/natives/PrivateBytes.h"

#include <cstdio>
#include <string>

#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"

namespace classic {

namespace {

// The kB value of a "Name:   123 kB" line, 0 when the text does not hold one.
uint64_t kilobytesAfter(std::string_view rollup, std::string_view name) {
  for (size_t at = rollup.find(name); at != std::string_view::npos; at = rollup.find(name, at + 1)) {
    if (at != 0 && rollup[at - 1] != '\n') continue;
    uint64_t value = 0;
    size_t p = at + name.size();
    while (p < rollup.size() && rollup[p] == ' ') ++p;
    bool digits = false;
    while (p < rollup.size() && rollup[p] >= '0' && rollup[p] <= '9' && value < (uint64_t(1) << 50)) {
      value = value * 10 + uint64_t(rollup[p++] - '0');
      digits = true;
    }
    if (digits) return value;
  }
  return 0;
}

}  // namespace

uint64_t privateBytesOfRollup(std::string_view rollup) {
  return (kilobytesAfter(rollup, "Private_Clean:") + kilobytesAfter(rollup, "Private_Dirty:")) * 1024;
}

uint64_t processPrivateBytes() {
  FILE* file = std::fopen("/proc/self/smaps_rollup", "r");
  if (!file) return 0;
  std::string text;
  char buffer[4096];
  size_t n = 0;
  // The summary is a few dozen lines; a bounded read suffices.
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < 65536) text.append(buffer, n);
  std::fclose(file);
  return privateBytesOfRollup(text);
}

void privateBytesGetter(ScriptObject*, void* record) {
  auto* call = static_cast<NativeCallInfo*>(record);
  if (!call || !call->player || call->result.value() != kAtomUndefined) return;
  ScriptAtom::initNumber(call->result, double(processPrivateBytes()), call->player->services());
}

ScriptNativeFunction ClassicNatives::privateBytesGetter() { return &classic::privateBytesGetter; }

}  // namespace classic
