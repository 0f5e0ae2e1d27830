// The native editor's text written into the player's text field: the
// field's text replaced by the editor's (as typed input, so the field's
// restriction holds), and only when the field's HTML text changed its
// bound variable written and its "change" told; the editor's selection is
// restored after. This is the player's side of EditFieldAccess's write,
// called inside the caller's core entry.
//
// Invariant: a write that leaves the HTML text as it was tells nothing and
// writes no variable.
#pragma once

#include <string_view>

#include "host/display/TextEditRules.h"

namespace text {
class RichEdit;
}

namespace host {

// Whether the field's HTML text changed.
bool writeEditorTextToField(text::RichEdit& field, std::string_view utf8, TextRange restore);
// The field's selection from an editor range (its end kept in the field's
// index range).
void selectFieldRange(text::RichEdit& field, TextRange range);

}  // namespace host
