// An output stream that keeps everything written to it as text, for the
// tests of what the core prints.
#pragma once

#include <cstdint>
#include <string>

#include "vm/core/strings/OutputStream.h"

namespace velmora::test {

struct RecordingStream : OutputStream {
  int32_t write(const void* bytes, int32_t count) override {
    text.append(static_cast<const char*>(bytes), size_t(count));
    return count;
  }
  std::string text;
};

}  // namespace velmora::test
