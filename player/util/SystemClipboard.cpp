// The no-op hooks and ZVClipboard (see the header).
#include "player/util/SystemClipboard.h"

#include "gc/alloc/SystemMemory.h"

namespace platform {

void* openSystemClipboard(void* window, int) { return window; }

char* setSystemClipboardText(char* text) { return text; }

void* closeSystemClipboard(void* window) { return window; }

char* getSystemClipboardText() { return nullptr; }

char* takeSystemClipboardText(char** slot) {
  if (slot) {
    if (*slot) gc::systemDelete(*slot);
    *slot = nullptr;
  }
  return nullptr;
}

bool systemClipboardHasText() { return false; }

int setSoftKeyboardVisible(int value, bool) { return value; }

ZVClipboard::ZVClipboard(void* owner, uint8_t flag) {
  m_owner = owner;
  m_flag = flag;
  m_alive = true;
  m_canReadContents = true;
  m_canWriteContents = true;
}

}  // namespace platform
