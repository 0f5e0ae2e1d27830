// A sampler that a test runs on its core, and the profile it took: each
// stack sample as the names of its pseudo-frames, innermost first (an entry
// of a method reads as ""). The timer is slowed to an hour, so only the
// pending word that the test raises brings a sample; the buffer is the
// smallest the sampler accepts.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "vm/core/debug/Sampler.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora::test {

class SampleProfile {
 public:
  using Stack = std::vector<std::string>;

  // A sampler of the core with its builtin pseudo-frame names, sampling.
  explicit SampleProfile(AvmCore* core) : sampler(new Sampler(core)) {
    sampler->setBufferAllocator(smallBuffer);
    sampler->setTimerInterval(3600u * 1000 * 1000);
    sampler->initSampling();
    sampler->startSampling();
  }
  ~SampleProfile() { delete sampler; }
  SampleProfile(const SampleProfile&) = delete;
  SampleProfile& operator=(const SampleProfile&) = delete;

  // The stack samples taken so far; with allocations, the stacks of the
  // allocation records instead.
  std::vector<Stack> stacks(bool allocations = false) const {
    uint64_t count = 0;
    const uint8_t* cursor = sampler->getSamples(&count);
    std::vector<Stack> out;
    for (uint64_t i = 0; i < count; ++i) {
      SampleRecord record;
      Sampler::readSample(cursor, &record);
      if ((record.kind == kStackSample) == allocations) continue;
      Stack& stack = out.emplace_back();
      for (uint32_t e = 0; e < record.depth; ++e) {
        auto* name = reinterpret_cast<String*>(record.stack[e].name);
        stack.push_back(record.stack[e].methodInfo() || !name ? "" : Utf8StringCopy(name).c_str());
      }
    }
    return out;
  }
  // Whether some stack sample (or allocation record) has the frame.
  bool sampled(const std::string& frame, bool allocations = false) const {
    for (const Stack& stack : stacks(allocations)) {
      if (std::find(stack.begin(), stack.end(), frame) != stack.end()) return true;
    }
    return false;
  }

  Sampler* sampler;

 private:
  static void* smallBuffer(size_t bytes) {
    return bytes <= Sampler::kSmallestBuffer ? std::malloc(bytes) : nullptr;
  }
};

}  // namespace velmora::test
