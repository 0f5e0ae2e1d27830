// The classic clipboard and soft-keyboard hooks that the player core calls
// by name: this platform has no system clipboard for classic text and no
// soft keyboard to show, so each hook does nothing and answers its input,
// null or false. Beside them, ZVClipboard, the platform object behind each
// application clipboard; the services layer adds its operations.
//
// Invariant: the hooks keep no state; takeSystemClipboardText is the one
// that touches memory, freeing the text it is handed.
#pragma once

#include <cstdint>

namespace platform {

void* openSystemClipboard(void* window, int flag);
char* setSystemClipboardText(char* text);
void* closeSystemClipboard(void* window);
char* getSystemClipboardText();
// Frees the slot's text (from systemNew) and clears the slot; answers null.
char* takeSystemClipboardText(char** slot);
bool systemClipboardHasText();
int setSoftKeyboardVisible(int value, bool show);

// The state every clipboard object carries: the native part of the script
// object that made it, the maker's flag (1 when the script object's
// constructor made it, 0 for the general clipboard) and the three answers
// of the script getters.
class Clipboard {
 public:
  virtual ~Clipboard() = default;

  void* owner() const { return m_owner; }
  uint8_t flag() const { return m_flag; }
  bool alive() const { return m_alive; }
  bool canReadContents() const { return m_canReadContents; }
  bool canWriteContents() const { return m_canWriteContents; }

 protected:
  void* m_owner = nullptr;
  uint8_t m_flag = 0;
  bool m_alive = false;
  bool m_canReadContents = false;
  bool m_canWriteContents = false;
};

class ZVClipboard : public Clipboard {
 public:
  // Stores owner and flag; the clipboard is alive, readable and writable.
  ZVClipboard(void* owner, uint8_t flag);
};

}  // namespace platform
