// FieldScroll: where a text field is scrolled to (the top line shown and
// the horizontal offset in device units) and the scroll state it last
// reported to script, so that a scroll event goes out once a change. The
// clamping to the text is the owner's, which knows the lines.
#pragma once

#include <cstdint>

namespace text {

class FieldScroll {
 public:
  int32_t topLine() const { return m_topLine; }
  void setTopLine(int32_t line) { m_topLine = line; }
  int32_t offsetX() const { return m_offsetX; }
  void setOffsetX(int32_t x) { m_offsetX = x; }

  // True, and taken as the last report, when the scroll values differ from
  // those last reported (a new field reports its first values).
  bool report(int32_t topLine, int32_t maxTopLine, int32_t offsetX, int32_t maxOffsetX) {
    if (topLine == m_reportedTopLine && maxTopLine == m_reportedMaxTopLine && offsetX == m_reportedOffsetX &&
        maxOffsetX == m_reportedMaxOffsetX)
      return false;
    m_reportedTopLine = topLine;
    m_reportedMaxTopLine = maxTopLine;
    m_reportedOffsetX = offsetX;
    m_reportedMaxOffsetX = maxOffsetX;
    return true;
  }

 private:
  int32_t m_topLine = 0, m_offsetX = 0;
  int32_t m_reportedTopLine = -1, m_reportedMaxTopLine = -1, m_reportedOffsetX = -1,
          m_reportedMaxOffsetX = -1;
};

}  // namespace text
