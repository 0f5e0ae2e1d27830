// FieldLayoutCache: what a text field keeps of its last layout: the text
// width, the tallest line on the device from the top line shown, whether
// the auto-size still fits the text, the word-wrap setting the lines were
// laid out with, and whether an HTML parse holds the layout to its end.
// Unknown widths and heights are -1.
#pragma once

#include <cstdint>

namespace text {

class FieldLayoutCache {
 public:
  // The text or its formats changed: widths, heights and the auto-size
  // are measured again.
  void textChanged() {
    m_textWidth = -1;
    m_maxGlyphHeight = -1;
    m_autoSizeValid = false;
  }
  // The metrics changed (the device or the formats): the width and the
  // tallest line are measured again.
  void metricsChanged() {
    m_textWidth = -1;
    m_maxGlyphHeight = -1;
  }

  int32_t textWidth() const { return m_textWidth; }
  void setTextWidth(int32_t width) { m_textWidth = width; }
  // Device twips.
  int32_t maxGlyphHeight() const { return m_maxGlyphHeight; }
  void setMaxGlyphHeight(int32_t height) { m_maxGlyphHeight = height; }
  bool autoSizeValid() const { return m_autoSizeValid; }
  void setAutoSizeValid(bool valid) { m_autoSizeValid = valid; }
  bool wordWrapLaidOut() const { return m_wordWrapLaidOut; }
  void setWordWrapLaidOut(bool wrap) { m_wordWrapLaidOut = wrap; }
  // An HTML parse of version 7 and above lays the text out at its end.
  bool deferRelayout() const { return m_deferRelayout; }
  void setDeferRelayout(bool defer) { m_deferRelayout = defer; }

 private:
  int32_t m_textWidth = -1;
  int32_t m_maxGlyphHeight = -1;
  bool m_autoSizeValid = false;
  bool m_wordWrapLaidOut = false;
  bool m_deferRelayout = false;
};

}  // namespace text
