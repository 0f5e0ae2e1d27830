// The listings the file manager hands out: OSXFileIterator walks one level of
// a folder, TrivialVolumeIterator the list of volumes after its only entry.
//
// Invariants: a listing never yields the folder's own "." and ".." entries
// nor anything below a subfolder; every name it yields is in NFC.
#pragma once

#include <dirent.h>

#include <string>

#include "player/services/CoreFileManager.h"

namespace services {

class OSXFileIterator final : public player::IFileIterator {
 public:
  // Takes the open folder stream; folder is its path.
  OSXFileIterator(DIR* stream, std::string folder) : m_stream(stream), m_folder(std::move(folder)) {}
  ~OSXFileIterator() override { closedir(m_stream); }
  OSXFileIterator(const OSXFileIterator&) = delete;
  OSXFileIterator& operator=(const OSXFileIterator&) = delete;

  // Kind 1 for an entry that is a folder (links followed), else 0.
  bool next(player::FileEntry& entry) override;

 private:
  DIR* m_stream;
  std::string m_folder;
};

class TrivialVolumeIterator final : public player::IFileIterator {
 public:
  bool next(player::FileEntry&) override { return false; }
};

// The NFC form of a name the platform gave; the name itself when it is not
// well-formed UTF-8 (the file system allows any bytes).
std::string composedName(const char* name);

}  // namespace services
