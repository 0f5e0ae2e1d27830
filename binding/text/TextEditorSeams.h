// The display seams' text-editor queries answered by the text fields'
// engines: the default context menu asks whether the field with the
// keyboard focus can cut, copy, paste or clear, and whether a node's field
// is a rich-text editor (a selectable field), and the link under the
// pointer in the focused field. A player whose text fields
// have engines hands these seams out through its core operations; every
// other seam is the base's (a host's subclass may answer more).
#pragma once

#include "binding/display/DisplaySeams.h"

namespace velmora {

class TextEditorSeams : public DisplayScriptSeams {
 public:
  // False when the list's focus holder has no engine.
  bool focusedTextQuery(player::DisplayList* list, TextQuery query) override;
  bool isRichTextEditor(player::SObject* node) override;
  // The URL of the link at the stage position (whole pixels) in the field
  // with the keyboard focus; null over no link.
  String* textLinkAt(player::DisplayList* list, AvmCore* core, int32_t x, int32_t y) override;
};

}  // namespace velmora
