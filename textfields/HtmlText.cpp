// The HTML subset's escaping of text and attribute values.
#include "textfields/HtmlText.h"

#include <cstdio>

namespace text {

// Escapes text and quoted attribute values for HTML, with both attribute writers passing their
// value through appendHtmlEscaped and this table.
const char* htmlEntityOf(uint32_t c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '"':
      return "&quot;";
    case '\'':
      return "&apos;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return nullptr;
  }
}

// A null text appends nothing. Bytes from 0x80 up match no entity, so UTF-8 sequences pass through
// unchanged.
void appendHtmlEscaped(player::PlumoString* out, const char* text) {
  for (const char* p = text ? text : ""; *p; ++p) {
    if (const char* entity = htmlEntityOf(uint8_t(*p))) {
      out->append(entity);
    } else {
      out->appendChar(*p);
    }
  }
}

void appendHtmlAttribute(player::PlumoString* out, const char* name, const char* value) {
  out->appendChar(' ');
  out->append(name);
  out->append("=\"");
  appendHtmlEscaped(out, value);
  out->appendChar('"');
}

void appendHtmlIntAttribute(player::PlumoString* out, const char* name, int32_t value) {
  // The longest value, -2147483648, takes 11 characters and the closing zero.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  appendHtmlAttribute(out, name, digits);
}

}  // namespace text
