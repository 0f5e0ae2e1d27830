// SavedValue: sets a variable for the length of a scope and puts back the
// value it had before on every way out, the unwinding of an out-of-memory
// abort included. SavedFlag is its form for a flag.
#pragma once

namespace player {

template <class T>
class SavedValue {
 public:
  SavedValue(T& slot, T value) : m_slot(slot), m_saved(slot) { m_slot = value; }
  ~SavedValue() { m_slot = m_saved; }
  SavedValue(const SavedValue&) = delete;
  SavedValue& operator=(const SavedValue&) = delete;

 private:
  T& m_slot;
  T m_saved;
};

using SavedFlag = SavedValue<bool>;

}  // namespace player
