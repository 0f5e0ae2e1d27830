// The glyph core's handle: the first argument of every core operation. It
// holds one word, the caller's context (the glyph renderer passes null);
// the operations of this folder only pass it on.
#pragma once

namespace text {

struct ADFCore {
  void* context;
};

}  // namespace text
