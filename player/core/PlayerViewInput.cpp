// The player's side of a view's input: the buttons' key press and the
// focus navigation of the input list (see the header).
#include "player/core/PlayerViewInput.h"

#include <vector>

#include "gc/collector/GC.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"

namespace player {
namespace {

// The classic buttons and the sprites acting as buttons of a subtree, in
// tree order.
void collectButtons(SObject* object, std::vector<gc::GCWeakRef*>& out) {
  for (; object; object = object->nextSibling()) {
    if (object->kind() == kButtonCharacter || object->actsAsButton())
      out.push_back(gc::GC::getWeakRef(object));
    collectButtons(object->firstChild(), out);
  }
}

}  // namespace

bool PlayerViewInput::runButtonKeyPress(int32_t keyValue) {
  if (!m_inputList || !m_inputList->root()) return false;
  // Queueing runs no script, but the buttons are held weakly all the same.
  std::vector<gc::GCWeakRef*> buttons;
  collectButtons(m_inputList->root(), buttons);
  bool queued = false;
  for (gc::GCWeakRef* button : buttons)
    if (auto* object = static_cast<SObject*>(button->get()))
      queued |= m_inputList->queueButtonKeyPress(object, keyValue);
  return queued;
}

bool PlayerViewInput::navigateFocus(const PlumoKey& key) {
  if (!m_inputList) return false;
  // Enter or Space presses the focused button; on anything else they go on.
  const bool enter = key.keyValue == 13 || key.scanValue == 13;
  const bool space = key.keyValue == 32 || key.scanValue == 32;
  if ((enter || space) && m_inputList->activateFocus()) return true;
  // Tab by its key code or as the special key 18; the arrows by their key
  // codes or as the special keys.
  const int32_t code = key.scanValue;
  if (code == 9 || (key.isSpecial && key.keyValue == 18)) {
    m_inputList->tabFocus(key.isShifted, nullptr);
    return true;
  }
  struct Arrow {
    int32_t keyCode, special, direction;
  };
  static constexpr Arrow kArrows[] = {{38, 14, DisplayList::kUp},
                                      {40, 15, DisplayList::kDown},
                                      {39, 2, DisplayList::kRight},
                                      {37, 1, DisplayList::kLeft}};
  for (const Arrow& arrow : kArrows) {
    if (code == arrow.keyCode || (key.isSpecial && key.keyValue == arrow.special)) {
      m_inputList->moveFocusInDirection(arrow.direction);
      return true;
    }
  }
  return false;
}

}  // namespace player
