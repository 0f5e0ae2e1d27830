// FieldText: a text field's text storage: its lines of characters (ELine),
// the pools of character and paragraph formats the characters index, the
// formats for new text with the ones saved while the caret takes them from
// the text, positions to (line, offset) and back, reading text, ranges and
// format runs, and changing lines. The position conversions are the only
// place the rules of line ends and of the end of the text live.
//
// Invariants: length() is the sum of the line lengths (each line keeps it
// as it changes); every stored character's format indexes lie below the
// pool sizes, and the pools never hold two equal formats when filled
// through findOrAdd.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "render/geometry/Color.h"
#include "textfields/EChar.h"
#include "textfields/ECharFormat.h"
#include "textfields/ELine.h"
#include "textfields/EParaFormat.h"
#include "textfields/Utf16Text.h"

namespace text {

// A run of equal character and paragraph format indexes: [start, end).
struct FormatRun {
  int32_t start;
  int32_t end;
};

class FieldText {
 public:
  // Where the character formats come from: the platform's subclass,
  // which the field's host makes.
  class Formats {
   public:
    virtual std::unique_ptr<ECharFormat> makeCharFormat() = 0;

   protected:
    ~Formats() = default;
  };

  explicit FieldText(Formats& formats) : m_formats(formats) {}
  FieldText(const FieldText&) = delete;
  FieldText& operator=(const FieldText&) = delete;

  // The formats for new text and the saved ones, made anew.
  void makeFormats();

  // --- lines ---
  int32_t length() const { return m_length; }
  // A line's characters changed their count by delta (ELine's rule).
  void lineLengthChanged(int32_t delta) { m_length += delta; }
  int32_t lineCount() const { return int32_t(m_lines.size()); }
  bool empty() const { return m_lines.empty(); }
  ELine& line(int32_t index) { return *m_lines[size_t(index)]; }
  const ELine& line(int32_t index) const { return *m_lines[size_t(index)]; }
  // Every line's cached metrics and runs are stale.
  void invalidateLines();
  bool insertLine(int32_t index);
  void deleteLines(int32_t first, int32_t last);
  void clearLines() { m_lines.clear(); }

  // --- positions ---
  void posToLine(int32_t pos, int32_t* line, int32_t* offset) const;
  int32_t lineStartPos(int32_t line) const;
  // Never after a line's closing CR or LF.
  int32_t linePosToPos(int32_t line, int32_t column) const;
  int32_t lineLength(int32_t line) const;
  int32_t lineIndexOfPos(int32_t pos) const;
  bool charAt(int32_t pos, EChar* out) const;
  char16_t charCodeAt(int32_t pos) const;
  int32_t paragraphStart(int32_t pos) const;
  int32_t paragraphEnd(int32_t pos) const;
  int32_t paragraphLength(int32_t pos) const;

  // --- reading ---
  // end - start characters and one zero character; empty below one.
  std::vector<EChar> copyChars(int32_t start, int32_t end) const;
  // CR left out; LF the first byte of lineBreak (sign-extended) when given.
  std::u16string getText16(int32_t start, int32_t end, const char* lineBreak = nullptr) const;
  // LF the text lineBreak (default "\r"), CR left out; UTF-8 when utf8,
  // else one byte a unit below 256, two (high first) else.
  std::string getTextBytes(int32_t start, int32_t end, const char* lineBreak, bool utf8) const;
  Utf16Text getTextRange(int32_t start, int32_t end) const;
  // The line's units, a closing run of CR and LF as one CR; empty (false)
  // for a line out of range.
  bool getLineText(int32_t line, std::u16string* out) const;
  std::vector<FormatRun> getFormatRuns(int32_t start, int32_t end) const;

  // --- changing ---
  // Copies src over the stored characters from pos on, across lines,
  // changing no length.
  void overwriteChars(int32_t pos, std::span<const EChar> src);

  // --- format pools ---
  int32_t findOrAddCharFormat(const ECharFormat& format);
  int32_t findOrAddParaFormat(const EParaFormat& format);
  ECharFormat* charFormatAt(int32_t index) const;
  EParaFormat* paraFormatAt(int32_t index) const;
  int32_t charFormatCount() const { return int32_t(m_charFormats.size()); }
  int32_t paraFormatCount() const { return int32_t(m_paraFormats.size()); }
  // Some pooled character format has a negative letter spacing (a pooled
  // format's spacing stays as it was added).
  bool pooledNegativeSpacing() const { return m_negativeSpacingFormats > 0; }
  // Every pooled character format's cached metrics are stale.
  void invalidateCharMetrics();
  // Calls each(format) for every pooled paragraph format.
  template <typename Each>
  void forEachParaFormat(Each&& each) {
    for (const auto& format : m_paraFormats) each(*format);
  }
  // The colour of new text and of every pooled character format.
  void setTextColor(player::SRGB color);
  void resetLineMargins();

  // --- the formats of new text ---
  ECharFormat* defaultCharFormat() const { return m_defaultCharFormat.get(); }
  ECharFormat* savedFormat() const { return m_savedFormat.get(); }
  EParaFormat& defaultParaFormat() { return m_defaultParaFormat; }
  const EParaFormat& defaultParaFormat() const { return m_defaultParaFormat; }
  void setDefaultParaFormat(const EParaFormat& format) { m_defaultParaFormat = format; }
  EParaFormat& savedParaFormat() { return m_savedParaFormat; }
  const EParaFormat& savedParaFormat() const { return m_savedParaFormat; }
  void setSavedParaFormat(const EParaFormat& format) { m_savedParaFormat = format; }
  // The formats for new text were taken from the text (the saved ones hold
  // what they were).
  bool formatFromText() const { return m_formatFromText; }
  void setFormatFromText(bool taken) { m_formatFromText = taken; }

 private:
  // Calls each(char) for the stored characters of [start, end), line by line.
  template <class Each>
  void forEachChar(int32_t start, int32_t end, Each each) const;
  // posToLine of a position at or past the end of the text.
  void posAfterText(int32_t* line, int32_t* offset) const;

  Formats& m_formats;
  std::vector<std::unique_ptr<ELine>> m_lines;
  std::vector<std::unique_ptr<ECharFormat>> m_charFormats;
  std::vector<std::unique_ptr<EParaFormat>> m_paraFormats;
  int32_t m_length = 0;
  int32_t m_negativeSpacingFormats = 0;
  std::unique_ptr<ECharFormat> m_defaultCharFormat;
  std::unique_ptr<ECharFormat> m_savedFormat;
  EParaFormat m_defaultParaFormat;
  EParaFormat m_savedParaFormat;
  bool m_formatFromText = false;
};

}  // namespace text
