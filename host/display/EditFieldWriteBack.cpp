// The editor's text into the field. See EditFieldWriteBack.h.
#include "host/display/EditFieldWriteBack.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "player/display/SObject.h"
#include "textfields/RichEdit.h"

namespace host {

namespace {

bool sameText(const player::PlumoString& a, const player::PlumoString& b) {
  // A null c_str() counts as empty text, since strcmp must not be given null.
  const char* x = a.c_str() ? a.c_str() : "";
  const char* y = b.c_str() ? b.c_str() : "";
  return std::strcmp(x, y) == 0;
}

}  // namespace

bool writeEditorTextToField(text::RichEdit& field, std::string_view utf8, TextRange restore) {
  // Read before the field is emptied, or the old text would be gone and rewriting the same text
  // would count as a change.
  const player::PlumoString before = field.getHtmlText();
  field.setText("", false);
  field.setTextFromBytes(utf8, true);
  player::SObject* object = field.displayObject();
  if (object) object->invalidate(player::kChanged);
  const player::PlumoString after = field.getHtmlText();
  const bool changed = !sameText(before, after);
  if (changed) {
    field.writeEditedVariable();
    field.host()->dispatchTextChange(object);
  }
  // Done even when nothing changed, because the text was replaced either way; kNotFound leaves the
  // selection alone.
  if (restore.location != kNotFound) selectFieldRange(field, restore);
  return changed;
}

void selectFieldRange(text::RichEdit& field, TextRange range) {
  const int32_t start = int32_t(std::min<uint32_t>(range.location, INT32_MAX));
  // Summed in 64 bits so the end cannot wrap negative: location 2147483640 with length 20 gives
  // 2147483660, passed on as 2147483647.
  const int64_t end = int64_t(start) + range.length;
  field.setSelection(start, int32_t(end > INT32_MAX ? INT32_MAX : end), 0);
}

}  // namespace host
