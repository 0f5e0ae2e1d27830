// The HTML reader's tag stack: one HtmlFormatState per open tag, each a
// full copy of the field's current character and paragraph formats taken
// when the tag opened, so closing the tag restores them.
//
// Invariant: the stack never holds more than kLimit entries; a push beyond
// refuses, and the reader then ignores the tag as it ignores an unknown
// tag without a style. The bottom entry has no name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textfields/ECharFormat.h"
#include "textfields/EParaFormat.h"

namespace text {

class RichEdit;

// An entry's display: a style's three values and the mark of an unknown
// tag that no style covers.
enum HtmlDisplay : int32_t {
  kHtmlDisplayBlock = 0,
  kHtmlDisplayInline = 1,
  kHtmlDisplayNone = 2,
  kHtmlDisplayUnstyled = 3,
};

struct HtmlFormatState {
  std::string name;  // empty for the bottom entry
  std::unique_ptr<ECharFormat> charFormat;
  EParaFormat paraFormat;
  int32_t display = kHtmlDisplayBlock;
};

class HtmlTagStack {
 public:
  static constexpr size_t kLimit = 4096;

  // Pushes copies of the field's current formats under the name; false
  // (nothing pushed) on a full stack.
  bool push(RichEdit* field, std::string_view name);
  // Restores the field's current formats from the top entry and drops it.
  void pop(RichEdit* field);
  // The top's name equals the name ignoring ASCII case: pop.
  void close(RichEdit* field, std::string_view name);
  bool empty() const { return m_entries.empty(); }
  bool hasRoom() const { return m_entries.size() < kLimit; }
  HtmlFormatState* top() { return m_entries.empty() ? nullptr : &m_entries.back(); }
  // -1 when empty.
  int32_t topDisplay() const { return m_entries.empty() ? -1 : m_entries.back().display; }
  bool topIs(std::string_view name) const;

 private:
  std::vector<HtmlFormatState> m_entries;
};

}  // namespace text
