// The text-editor queries of the display seams (see TextEditorSeams.h).
#include "player/classes/text/TextEditorSeams.h"

#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "text/fields/RichEdit.h"

namespace velmora {

// A missing list, no focus, or a focused object without a text editor all answer false, so callers
// need no checks of their own.
bool TextEditorSeams::focusedTextQuery(player::DisplayList* list, TextQuery query) {
  player::SObject* focus = list ? list->focusObject() : nullptr;
  text::RichEdit* field = focus ? focus->props().textEditor : nullptr;
  if (!field) return false;
  switch (query) {
    case TextQuery::kCanCut:
      return field->canCut();
    case TextQuery::kCanCopy:
      return field->canCopy();
    case TextQuery::kCanPaste:
      return field->canPaste();
    case TextQuery::kCanClear:
      return field->canClear();
  }
  // Reached only by a value outside the cases above. Without a default label, compilers can warn
  // when TextQuery gains a value.
  return false;
}

// Having an editor is not enough: a field that cannot be selected answers false, as does a null
// node.
bool TextEditorSeams::isRichTextEditor(player::SObject* node) {
  text::RichEdit* field = node ? node->props().textEditor : nullptr;
  return field && field->isSelectable();
}

}  // namespace velmora
