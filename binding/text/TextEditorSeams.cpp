// The text-editor queries of the display seams (see TextEditorSeams.h).
#include "binding/text/TextEditorSeams.h"

#include <string>

#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "textfields/RichEdit.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora {

// A null list, no focused object and a focus without a text editor all take the same early exit,
// so a query reaches the field only when one exists.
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
  // Reached only by a query value outside the four cases.
  return false;
}

// A null node or one without an editor gives false, and so does a field that is not selectable.
bool TextEditorSeams::isRichTextEditor(player::SObject* node) {
  text::RichEdit* field = node ? node->props().textEditor : nullptr;
  return field && field->isSelectable();
}

String* TextEditorSeams::textLinkAt(player::DisplayList* list, AvmCore* core, int32_t x, int32_t y) {
  player::SObject* focus = list ? list->focusObject() : nullptr;
  text::RichEdit* field = focus ? focus->props().textEditor : nullptr;
  if (!field) return nullptr;
  field->updateDeviceMatrix();
  // Stage pixels to the list's device pixels, where a field looks up its links.
  player::MATRIX device;
  // The list is not null here, since a null one leaves the field null and has already returned.
  list->getDeviceMatrix(&device);
  player::SPOINT point;
  // Coordinates enter the matrix in twentieths of a pixel: x = 15 goes in as 300.
  player::matrixTransformPoint(device, player::SPOINT{x * 20, y * 20}, &point);
  const std::string link(field->findLinkAtPoint(point.x, point.y, nullptr, true));
  // An empty link becomes null, so callers test only for null.
  return link.empty() ? nullptr : core->newStringFromUtf8Z(link.c_str());
}

}  // namespace velmora
