// What the player's file dialogs are made of: the file-reference manager as
// the player holds it (made by the platform player's factory, serviced every
// tick, deleted with the player), the filter records a dialog shows, the
// save target a save dialog hands back, and the chooser that answers the
// dialogs of a player without a window (a host's queue of answers).
//
// Invariant: all of it is used on the player's main thread; a dialog takes
// at most one answer from the chooser, when it is shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/services/PlumoFileString.h"
#include "player/util/PlumoString.h"

namespace player {

// The player's file-reference manager; the script classes derive the real
// one from it, so the player can own it without knowing its type.
class FileReferenceService {
 public:
  virtual ~FileReferenceService() = default;
  // The per-tick step: the browse and every active file reference.
  virtual void service() = 0;
};

// One entry of a dialog's file-type list; a list ends with an entry whose
// three texts are empty.
struct FileFilterEntry {
  PlumoString description;
  PlumoString extension;  // the script's patterns, separated by semicolons
  PlumoString macType;
};

// The target a save dialog chose: the path the save worker writes.
struct SaveTarget {
  PlumoFileString path;
  // What the platform's file manager could open the target by; 0: none,
  // the worker opens the path.
  uintptr_t handle = 0;
};

// One answer of a chooser.
struct FileChoice {
  enum class Kind : uint8_t { kCancel, kPaths, kSaveTarget, kDirectory };
  Kind kind = Kind::kCancel;
  // kPaths: the chosen files in order; kSaveTarget, kDirectory: one path.
  std::vector<std::string> paths;
};

// Answers the player's dialogs in order. A dialog that finds no answer
// queued, or an answer of another kind, ends as a cancel.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // The next answer; false when none is queued.
  virtual bool nextAnswer(FileChoice& answer) = 0;
};

}  // namespace player
