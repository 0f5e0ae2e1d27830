// The host's side of the view's input (see the header).
#include "host/assembly/HostViewInput.h"

#include "host/display/TextEditController.h"
#include "player/display/SObject.h"

namespace host {

void HostViewInput::textFieldChanged(player::SObject* field, bool textChanged) {
  // A field without an engine took no key: the editor hears nothing.
  const bool editorShowsChange = textChanged && m_textEditor && field && field->props().textEditor;
  PlayerViewInput::textFieldChanged(field, textChanged);
  if (editorShowsChange) m_textEditor->fieldTextChanged();
}

}  // namespace host
