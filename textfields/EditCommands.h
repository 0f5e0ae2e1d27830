// The editing commands of text fields: the key event record the player
// sends, the player's key codes, and the command map from a command's name
// to its availability test and perform routine. A player's fields share one
// map, made on the first command any of them runs.
//
// Invariant: the map's keys and records are static text and data; the map
// frees only its own entries.
#pragma once

#include <cstdint>

#include "player/util/HashTable.h"

namespace text {

class RichEdit;

// A key press from the player: a key code (isKeyCode set) or a typed
// character (its UTF-16 unit in the low half of code), with the modifiers.
struct KeyEventRecord {
  int32_t code = 0;
  uint8_t isKeyCode = 0;
  uint8_t shift = 0, control = 0, option = 0, command = 0;
};

// The player's key codes.
enum EditKey : int32_t {
  kKeyLeft = 1,
  kKeyRight = 2,
  kKeyHome = 3,
  kKeyEnd = 4,
  kKeyInsert = 5,
  kKeyDelete = 6,
  kKeyClear = 7,
  kKeyBackspace = 8,
  kKeyCut = 9,
  kKeyCopy = 10,
  kKeyPaste = 11,
  kKeySelectAll = 12,
  kKeyEnter = 13,
  kKeyUp = 14,
  kKeyDown = 15,
  kKeyPageUp = 16,
  kKeyPageDown = 17,
  kKeySpace = 32,
};

// The modifier bits of a key binding.
enum EditModifier : uint8_t { kModControl = 1, kModOption = 2, kModShift = 4, kModCommand = 8 };

// What a command needs of the field before it runs.
enum class CommandTest : uint8_t { kEditable, kSelectable, kCanCopy, kCanCut, kCanClear, kCanPaste };

struct EditCommand {
  const char* name;
  CommandTest test;
  bool (*perform)(RichEdit& field);  // whether it was performed
};

// Command names to their records: the text hash of the player's tables,
// names compared byte for byte.
class CommandMap final : public player::VarHashTable {
 public:
  static constexpr int32_t kBuckets = 64;
  CommandMap() : VarHashTable(kBuckets, kCaseSensitive) {}
  // The map of every command.
  static CommandMap* build();
  const EditCommand* find(const char* name) const;
};

}  // namespace text
