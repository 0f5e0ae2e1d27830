// FieldBinding: a text field's tie to a classic variable: the name given
// to it, the full path it resolved to (empty when it is not bound), the
// next field of the player's table bound to the same path, whether the
// field is in that table, the text it starts with, and the two flags of
// the variable's reads: one is due (the variable changed), one runs.
//
// Invariant: reading() is true exactly while an update of the field from
// its variable runs (ReadScope), so a text change that reaches the
// variable again does not recurse. The table itself is the player's: the
// field's owner enters and leaves it through its host.
#pragma once

#include "player/util/PlumoString.h"

namespace text {

class RichEdit;

class FieldBinding {
 public:
  const player::PlumoString& variableName() const { return m_variableName; }
  void setVariableName(const char* name) { m_variableName.replaceText(name); }
  void setVariableName(const player::PlumoString& name) { m_variableName.assign(name); }
  void clearVariableName() { m_variableName.clear(); }

  // The resolved path; empty when the field is not bound.
  const player::PlumoString& path() const { return m_path; }
  void setPath(const char* path) { m_path.replaceText(path); }
  void clearPath() { m_path.clear(); }

  // In the player's table of bound fields, and the next field of its path there.
  bool registered() const { return m_registered; }
  void setRegistered(bool registered) { m_registered = registered; }
  RichEdit* nextSameVariable() const { return m_nextSameVariable; }
  void setNextSameVariable(RichEdit* next) { m_nextSameVariable = next; }

  // The definition's initial text (used once by an unbound field).
  const player::PlumoString& initialText() const { return m_initialText; }
  void setInitialText(const char* text) { m_initialText.replaceText(text); }
  void setInitialText(const player::PlumoString& text) { m_initialText.assign(text); }
  void clearInitialText() { m_initialText.clear(); }

  // A read of the variable is due: it changed, or the field is new.
  bool variableNeedsRead() const { return m_needsRead; }
  void setVariableNeedsRead(bool due) { m_needsRead = due; }

  bool readingVariable() const { return m_reading; }
  void setReadingVariable(bool reading) { m_reading = reading; }
  // Marks an update from the variable for its scope, however it ends.
  class ReadScope {
   public:
    explicit ReadScope(FieldBinding& binding) : m_binding(binding) { m_binding.m_reading = true; }
    ~ReadScope() { m_binding.m_reading = false; }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

   private:
    FieldBinding& m_binding;
  };

 private:
  player::PlumoString m_variableName;
  player::PlumoString m_path;
  player::PlumoString m_initialText;
  RichEdit* m_nextSameVariable = nullptr;
  bool m_registered = false;
  bool m_needsRead = true;
  bool m_reading = false;
};

}  // namespace text
