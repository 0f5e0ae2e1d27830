// FieldSelection: a text field's selection and caret, the selection it
// remembers while it has no focus, and the input method's composition
// range. The caret is the selection's end; start may lie after end (a
// selection made backwards). The part stores what it is given: clamping to
// the text is its owner's, which knows the text's length.
#pragma once

#include <algorithm>
#include <cstdint>

namespace text {

class FieldSelection {
 public:
  int32_t start() const { return m_start; }
  int32_t end() const { return m_end; }
  void setStart(int32_t start) { m_start = start; }
  void setEnd(int32_t end) { m_end = end; }
  void set(int32_t start, int32_t end) {
    m_start = start;
    m_end = end;
  }
  // An empty selection, the caret at pos.
  void collapse(int32_t pos) { m_start = m_end = pos; }
  bool empty() const { return m_start == m_end; }
  int32_t low() const { return std::min(m_start, m_end); }
  int32_t high() const { return std::max(m_start, m_end); }
  // Both ends held within [0, length].
  void clampTo(int32_t length) {
    m_start = std::clamp(m_start, 0, length);
    m_end = std::clamp(m_end, 0, length);
  }

  // The selection kept for a later focus (both negative: the whole text).
  int32_t rememberedStart() const { return m_rememberedStart; }
  int32_t rememberedEnd() const { return m_rememberedEnd; }
  void setRememberedStart(int32_t start) { m_rememberedStart = start; }
  void setRememberedEnd(int32_t end) { m_rememberedEnd = end; }
  void setRemembered(int32_t pos) { m_rememberedStart = m_rememberedEnd = pos; }
  void remember() {
    m_rememberedStart = m_start;
    m_rememberedEnd = m_end;
  }
  // The selection stays shown (and kept) when the field loses focus.
  bool alwaysShown() const { return m_alwaysShown; }
  void setAlwaysShown(bool shown) { m_alwaysShown = shown; }

  // The input method's composition, [compositionStart, compositionEnd)
  // when it is not empty; updating while the field replaces it.
  int32_t compositionStart() const { return m_compositionStart; }
  int32_t compositionEnd() const { return m_compositionEnd; }
  void setCompositionStart(int32_t start) { m_compositionStart = start; }
  void setCompositionEnd(int32_t end) { m_compositionEnd = end; }
  void setComposition(int32_t pos) { m_compositionStart = m_compositionEnd = pos; }
  bool compositionUpdating() const { return m_compositionUpdating; }
  void setCompositionUpdating(bool updating) { m_compositionUpdating = updating; }
  // Plain text is being set: insertion leaves the caret where it is.
  bool caretHeld() const { return m_caretHeld; }
  void setCaretHeld(bool held) { m_caretHeld = held; }

 private:
  int32_t m_start = 0, m_end = 0;
  int32_t m_rememberedStart = 0, m_rememberedEnd = 0;
  int32_t m_compositionStart = 0, m_compositionEnd = 0;
  bool m_compositionUpdating = false;
  bool m_caretHeld = false;
  bool m_alwaysShown = false;
};

}  // namespace text
