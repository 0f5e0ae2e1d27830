// A bound field and its variable: the variable's value read into the
// field (the initial text when it has none, written back into it), the
// focus of a field that stood at the same depth on the same variable taken
// over, and the field's text written into the variable.
//
// Invariant: readingVariable is set exactly while an update runs, however
// it ends, so a setText that reaches the variable again does not recurse.
#include "player/display/SObject.h"
#include "player/util/TextHelpers.h"
#include "textfields/RichEdit.h"

namespace text {

namespace {

class ReadingVariable {
 public:
  explicit ReadingVariable(RichEdit& field) : m_field(field) { m_field.readingVariable = 1; }
  ~ReadingVariable() { m_field.readingVariable = 0; }
  ReadingVariable(const ReadingVariable&) = delete;
  ReadingVariable& operator=(const ReadingVariable&) = delete;

 private:
  RichEdit& m_field;
};

}  // namespace

void RichEdit::updateFromVariable() {
  if (readingVariable || !m_displayObject) return;
  const ReadingVariable reading(*this);
  const std::unique_ptr<RichEditSecurityScope> security = m_host->enterMovieSecurityContext(this);
  const bool bound = boundVariablePath.hasText();
  bool hasValue = false;
  if (bound) {
    player::PlumoString value;
    hasValue = m_host->readVariableText(this, boundVariablePath.c_str(), &value);
    if (variableNeedsRead) {
      variableNeedsRead = 0;
      if (hasValue) setText(value.c_str() ? value.c_str() : "", true);
    }
  }
  if (!hasValue && initialText.hasText()) {
    // Copies: setText may reach the variable code again.
    const std::string initial(initialText.c_str());
    setText(initial, true);
    if (bound) {
      m_host->writeVariableText(this, boundVariablePath.c_str(), initial.c_str());
    } else {
      // Without a variable the initial text is used once: a later update
      // (after script set the text) keeps the text.
      initialText.clear();
    }
  }
  const SavedFieldFocus* saved = bound ? m_host->savedFocus(this) : nullptr;
  if (saved && saved->depth == m_displayObject->depth() &&
      player::equalsIgnoreCase(saved->variablePath.c_str(), boundVariablePath.c_str())) {
    selectionStart = std::clamp(saved->selectionStart, 0, textLength);
    selectionEnd = std::clamp(saved->selectionEnd, 0, textLength);
    dragState = saved->dragState;
    setScrollH(saved->scrollH);
    setScrollV(saved->scrollV);
    m_host->takeFocus(this);
  }
}

void RichEdit::writeVariable() {
  if (!boundVariablePath.hasText()) return;
  const std::unique_ptr<RichEditSecurityScope> security = m_host->enterMovieSecurityContext(this);
  const player::PlumoString html = getHtmlText();
  m_host->writeVariableText(this, boundVariablePath.c_str(), html.c_str() ? html.c_str() : "");
}

}  // namespace text
