// SavedFlag: sets a flag for the length of a scope and puts back the value
// it had before on every way out, the unwinding of an out-of-memory abort
// included.
#pragma once

namespace player {

class SavedFlag {
 public:
  SavedFlag(bool& flag, bool value) : m_flag(flag), m_saved(flag) { m_flag = value; }
  ~SavedFlag() { m_flag = m_saved; }
  SavedFlag(const SavedFlag&) = delete;
  SavedFlag& operator=(const SavedFlag&) = delete;

 private:
  bool& m_flag;
  bool m_saved;
};

}  // namespace player
