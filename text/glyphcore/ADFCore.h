// The glyph core's handle: the first argument of every core operation. It
// holds one word, the caller's context (the glyph renderer passes null);
// the operations of this folder only pass it on.
#pragma once

namespace text {

struct ADFCore {
  void* context;
};

// A new handle holding `context`, or null when the allocation fails.
ADFCore* ADFCoreCreate(void* context);
void ADFCoreDestroy(ADFCore* core);            // nothing for null
void* ADFCoreGetContext(const ADFCore* core);  // null for null

}  // namespace text
