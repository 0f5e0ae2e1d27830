// TextFormatRecord: the native data of a text format (classic TextFormat
// objects and the script TextFormat class alike): optional character and
// paragraph properties, each with a presence bit, in points and pixels,
// and their conversions to and from the engine's twip formats
// (ECharFormat, EParaFormat) of one character, of a field's range and of a
// field's format for new text.
//
// Invariants: a property whose bit is clear in setMask is unset, and its
// value is never read. The three string cells always hold a string (at
// least the player's one empty string) and are written through the write
// barrier. The tab-stop array belongs to the record (systemNew); the
// destructor frees it, so a collected record leaks nothing.
#pragma once

#include <cstdint>
#include <span>

#include "gc/collector/GCObject.h"

namespace classic {
class ClassicPlayerServices;
class StringRep16;
}  // namespace classic

namespace text {

class ECharFormat;
class EParaFormat;
class RichEdit;

// The presence bits of the record's properties (0x10000 belongs to none).
enum TextFormatBit : uint32_t {
  kTextFormatFont = 0x1,
  kTextFormatSize = 0x2,
  kTextFormatColor = 0x4,
  kTextFormatBold = 0x8,
  kTextFormatItalic = 0x10,
  kTextFormatUnderline = 0x20,
  kTextFormatUrl = 0x40,
  kTextFormatTarget = 0x80,
  kTextFormatAlign = 0x100,
  kTextFormatLeftMargin = 0x200,
  kTextFormatRightMargin = 0x400,
  kTextFormatIndent = 0x800,
  kTextFormatLeading = 0x1000,
  kTextFormatBlockIndent = 0x2000,
  kTextFormatTabStops = 0x4000,
  kTextFormatBullet = 0x8000,
  kTextFormatKerning = 0x20000,
  kTextFormatLetterSpacing = 0x40000,
  kTextFormatCharBits = 0xFF | kTextFormatKerning | kTextFormatLetterSpacing,
  kTextFormatParaBits = 0xFF00,
};

enum TextFormatDisplay : int32_t { kDisplayBlock = 0, kDisplayInline = 1, kDisplayNone = 2 };

class TextFormatRecord final : public gc::GCFinalizedTracedObject {
 public:
  static constexpr int32_t kFontNameLimit = 64;  // characters kept of a font name

  // All unset, display block, the strings the player's empty one.
  explicit TextFormatRecord(classic::ClassicPlayerServices* player);
  static TextFormatRecord* create(classic::ClassicPlayerServices& player);
  ~TextFormatRecord() override;
  TextFormatRecord(const TextFormatRecord&) = delete;
  TextFormatRecord& operator=(const TextFormatRecord&) = delete;

  bool has(uint32_t bits) const { return (setMask & bits) == bits; }

  // --- setters ---
  // The characters up to the first '"', '<', '>', '\', U+007F or control
  // character (the 0 ends them too), at most 64, as a string of the
  // version's code page (5 and below: code-page units); sets the bit even
  // when nothing is left.
  void setFontName(const char16_t* characters, int32_t version);
  // "left", "center", "right" or "justify" in any case; other text changes nothing.
  void setAlignFromText(const char* text);
  // A copy of count values (none for null or count <= 0); the bit is set either way.
  void setTabStops(const int32_t* values, int32_t count);
  void clearTabStops();
  std::span<const int32_t> tabStopList() const { return {tabStops, size_t(tabStopCount)}; }
  // The string cells (null stores the empty string); bits untouched.
  void setFont(classic::StringRep16* value) { storeCell(&m_font, value); }
  void setUrl(classic::StringRep16* value) { storeCell(&m_url, value); }
  void setTarget(classic::StringRep16* value) { storeCell(&m_target, value); }
  classic::StringRep16* font() const { return m_font; }
  classic::StringRep16* url() const { return m_url; }
  classic::StringRep16* target() const { return m_target; }
  classic::ClassicPlayerServices* player() const { return m_player; }

  // --- whole formats ---
  // Every paragraph (character) property read and set.
  void setFromParaFormat(const EParaFormat& para);
  void setFromCharFormat(const ECharFormat& format, int32_t version);
  // The present properties written into the format; the others left.
  void applyToParaFormat(EParaFormat* para) const;
  void applyToCharFormat(ECharFormat* format, int32_t version) const;

  // --- fields ---
  // The common format of characters [begin, end), clamped to the text;
  // properties that vary over the range end unset. An empty range leaves
  // the record as it was.
  void setFromRange(RichEdit* field, int32_t begin, int32_t end);
  // The field's format for new text.
  void setFromFieldDefaults(RichEdit* field);
  // The present properties over [begin, end) (clamped), every source
  // format converted and interned once a run, then the changed lines laid
  // out again by the field's version rule.
  void applyToRange(RichEdit* field, int32_t begin, int32_t end);
  // The present properties into the field's format for new text.
  void applyToNewText(RichEdit* field) const;

  // The table of the record, in its order; the strings are the cells above.
  int32_t* tabStops = nullptr;  // pixels, systemNew, owned
  int32_t tabStopCount = 0;
  int32_t size = 0;    // points
  uint32_t color = 0;  // 0xRRGGBB (a setter may store any word)
  uint8_t bold = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  int32_t align = 0;       // 0 left, 1 right, 2 center, 3 justify
  int32_t leftMargin = 0;  // pixels, as are the four below
  int32_t rightMargin = 0;
  int32_t indent = 0;
  int32_t blockIndent = 0;
  int32_t leading = 0;
  uint8_t bullet = 0;
  uint32_t setMask = 0;
  int32_t display = kDisplayBlock;  // always present
  uint8_t kerning = 0;
  double letterSpacing = 0;  // pixels

 private:
  void storeCell(classic::StringRep16** cell, classic::StringRep16* value);
  // One property of a range merged into the record: a first value is
  // taken, a differing one makes the property unset and conflicting for
  // the rest of the walk.
  template <class T>
  void mergeValue(uint32_t bit, T* field, T value, uint32_t* conflicts);
  void mergeInt(uint32_t bit, int32_t* field, int32_t value, uint32_t* conflicts);
  void mergeBool(uint32_t bit, uint8_t* field, bool value, uint32_t* conflicts);
  // NaN always differs.
  void mergeDouble(uint32_t bit, double* field, double value, uint32_t* conflicts);
  void mergeString(uint32_t bit, classic::StringRep16** cell, const char* text, int32_t version,
                   uint32_t* conflicts);
  void mergeTabStops(std::span<const int32_t> stops, uint32_t* conflicts);
  void mergeCharFormat(const ECharFormat& format, uint32_t* conflicts, int32_t version);
  void mergeParaFormat(const EParaFormat& para, uint32_t* conflicts);

  classic::ClassicPlayerServices* m_player;
  classic::StringRep16* m_font = nullptr;
  classic::StringRep16* m_url = nullptr;
  classic::StringRep16* m_target = nullptr;
};

}  // namespace text
