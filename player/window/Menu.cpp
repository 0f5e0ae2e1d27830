// The list operations of the menu base.
#include "player/window/Menu.h"

#include "vm/core/strings/String.h"

namespace player {

// Searches the menu by walking numItems and itemAt in order, so the first match wins, and removes
// by turning an item into its index first.
MenuItem* Menu::itemByName(velmora::String* name) {
  const uint32_t count = numItems();
  for (uint32_t i = 0; i < count; ++i) {
    MenuItem* item = itemAt(i);
    if (!item) continue;
    velmora::String* itemName = item->name();
    // An unnamed item matches only a null name, so equals is never called on or with null.
    if (!itemName ? !name : name && itemName->equals(name)) return item;
  }
  return nullptr;
}

int32_t Menu::indexOfItem(MenuItem* item) {
  const uint32_t count = numItems();
  for (uint32_t i = 0; i < count; ++i) {
    if (itemAt(i) == item) return int32_t(i);
  }
  return -1;
}

bool Menu::removeItem(MenuItem* item) {
  const int32_t index = indexOfItem(item);
  return index != -1 && removeItemAt(uint32_t(index));
}

}  // namespace player
