// FieldPointer: what a text field keeps of the pointer between events: the
// press (its time, point and whether it fell inside the selection), the
// button, the drag (its anchor and position in characters, the unit it
// selects by: 0 characters, 1 words, 2 paragraphs), the last event's point
// for the auto-scroll, and the link the pointer restyles. Points are in the
// field's twips.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "textfields/EChar.h"

namespace text {

// The link under the pointer, restyled by the style sheet's hover or
// active style: state 0 none, 1 hover, 2 active; the link's characters as
// they were before the style.
struct AnchorStyleInfo {
  AnchorStyleInfo() = default;
  // A copy takes the state and range; the saved characters stay the original's.
  AnchorStyleInfo(const AnchorStyleInfo& other) : state(other.state), start(other.start), end(other.end) {}
  AnchorStyleInfo& operator=(const AnchorStyleInfo& other) {
    state = other.state;
    start = other.start;
    end = other.end;
    savedChars.clear();
    return *this;
  }
  void clear() {
    state = 0;
    start = end = -1;
    savedChars = {};
  }

  int32_t state = 0;
  int32_t start = -1, end = -1;
  std::vector<EChar> savedChars;
};

class FieldPointer {
 public:
  // A press at the point and time: the button down, no drag yet.
  void press(int32_t time, int32_t x, int32_t y) {
    m_pressTime = time;
    m_pressX = x;
    m_pressY = y;
    m_pressInSelection = false;
    m_buttonDown = true;
    m_dragState = 0;
  }
  int32_t pressTime() const { return m_pressTime; }
  int32_t pressX() const { return m_pressX; }
  int32_t pressY() const { return m_pressY; }
  bool pressInSelection() const { return m_pressInSelection; }
  void setPressInSelection(bool inside) { m_pressInSelection = inside; }
  bool buttonDown() const { return m_buttonDown; }
  void setButtonDown(bool down) { m_buttonDown = down; }

  // 0: no drag; else a drag selects (a saved focus carries it over).
  uint8_t dragState() const { return m_dragState; }
  void setDragState(uint8_t state) { m_dragState = state; }
  int32_t dragAnchor() const { return m_dragAnchor; }
  int32_t dragPosition() const { return m_dragPosition; }
  void setDragAnchor(int32_t pos) { m_dragAnchor = pos; }
  void setDragPosition(int32_t pos) { m_dragPosition = pos; }
  // A drag from pos, anchor and position both there.
  void anchorAt(int32_t pos) { m_dragAnchor = m_dragPosition = pos; }
  void orderedDragRange(int32_t* low, int32_t* high) const {
    *low = std::min(m_dragAnchor, m_dragPosition);
    *high = std::max(m_dragAnchor, m_dragPosition);
  }
  int32_t selectionUnit() const { return m_selectionUnit; }
  void setSelectionUnit(int32_t unit) { m_selectionUnit = unit; }

  // The last event: its point and whether it was not a release.
  void record(int32_t x, int32_t y, bool active) {
    m_lastX = x;
    m_lastY = y;
    m_active = active;
  }
  int32_t lastX() const { return m_lastX; }
  int32_t lastY() const { return m_lastY; }
  bool active() const { return m_active; }

  // True, and now taken as the last step, when interval milliseconds have
  // passed since the auto-scroll's last step.
  bool autoScrollDue(int32_t now, int32_t interval) {
    if (now - m_lastAutoScrollTime < interval) return false;
    m_lastAutoScrollTime = now;
    return true;
  }

  AnchorStyleInfo& hoverLink() { return m_hoverLink; }
  const AnchorStyleInfo& hoverLink() const { return m_hoverLink; }

 private:
  int32_t m_pressTime = 0;
  int32_t m_pressX = 0, m_pressY = 0;
  bool m_pressInSelection = false;
  bool m_buttonDown = false;
  uint8_t m_dragState = 0;
  int32_t m_dragAnchor = 0, m_dragPosition = 0;
  int32_t m_selectionUnit = 0;
  int32_t m_lastX = 0, m_lastY = 0;
  bool m_active = false;
  int32_t m_lastAutoScrollTime = 0;
  AnchorStyleInfo m_hoverLink;
};

}  // namespace text
