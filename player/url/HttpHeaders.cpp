// Header blocks: building them from request texts, finding a header's
// values, listing the names, and the Referer rule.
#include "player/url/HttpHeaders.h"

#include <cstring>
#include <string>
#include <string_view>

#include "gc/alloc/SystemMemory.h"
#include "player/util/TextHelpers.h"

namespace net {
namespace {

// Keeps a header block as one string and scans it anew for each question. The constructor
// normalizes the text by its kind and ends it with a line break, which getHeader relies on to
// accept the last line. parseFields builds a separate list that does not point into the block, and
// refererAllowed works on URLs alone.
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

bool startsWithNoCase(const char* text, const char* prefix) {
  return player::startsWithIgnoreCase(text, prefix) != nullptr;
}

}  // namespace

void* HttpHeaderName::operator new(size_t size) { return gc::systemNew(size, gc::kSystemZero); }
void HttpHeaderName::operator delete(void* node) { gc::systemDelete(node); }

HttpHeaderName::~HttpHeaderName() {
  // Iteratively: a block from the network may list very many names.
  for (HttpHeaderName* node = next; node;) {
    HttpHeaderName* following = node->next;
    // The link is cut first, so the deleted node's own destructor finds no list and does not
    // recurse.
    node->next = nullptr;
    delete node;
    node = following;
  }
}

HttpHeaders::HttpHeaders(const char* text, int kind) {
  if (!text || !*text) return;
  std::string block;
  if (kind == 0) {
    block = text;
  } else if (kind == 1) {
    block = std::string("Content-Type: ") + text;
  } else if (kind == 2) {
    // Example: "HTTP/1.1 200 OK\r\nA: b" leaves "A: b", which is stored as "A: b\r\n".
    const char* p = text + strcspn(text, "\r\n");
    while (isLineEnd(*p)) ++p;
    if (!*p) return;  // one line, or nothing after the line ends
    block = p;
  } else {
    return;
  }
  if (!isLineEnd(block.back())) block += "\r\n";
  m_text = player::copyTextN(block.data(), block.size());
}

HttpHeaders::HttpHeaders(const HttpHeaders& other) : m_text(player::copyText(other.m_text)) {}

HttpHeaders::~HttpHeaders() { gc::systemDelete(m_text); }

bool HttpHeaders::getHeader(const char* name, PlumoString& out) const {
  if (!m_text || !name) return false;
  const std::string pattern = std::string(name) + ':';
  for (const char* line = m_text; *line;) {
    const char* end = line + strcspn(line, "\r\n");
    // The length test keeps a match from running past the line, and *end refuses a last line
    // without a line end.
    if (size_t(end - line) >= pattern.size() && *end && startsWithNoCase(line, pattern.c_str())) {
      // Blanks after the ':' are skipped, never the line end: an empty
      // value stays empty.
      const char* value = line + pattern.size();
      while (*value == ' ' || *value == '\t') ++value;
      // The separator depends on what out already holds, so an out of "a" and a value "b" give "a,
      // b", while an empty first value adds none.
      if (out.length() > 0) out.append(", ");
      out.appendN(value, size_t(end - value));
    }
    line = end;
    while (isLineEnd(*line)) ++line;
  }
  return out.length() > 0;
}

HttpHeaderName* HttpHeaders::parseFields() const {
  if (!m_text) return nullptr;
  HttpHeaderName* first = nullptr;
  HttpHeaderName** tail = &first;
  for (const char* p = m_text; *p;) {
    const char* colon = strchr(p, ':');
    if (!colon) break;
    auto* node = new HttpHeaderName;
    node->name.assignPrefix(p, size_t(colon - p));
    *tail = node;
    // tail points at the link to fill next, which keeps the names in block order without walking
    // the list.
    tail = &node->next;
    p = colon + strcspn(colon, "\r\n");
    while (isLineEnd(*p)) ++p;
  }
  return first;
}

bool refererAllowed(const char* target, const char* const* requester) {
  const char* from = requester ? *requester : nullptr;
  if (!from) return false;
  // An "https:" requester passes only here: with an "http:" target it reaches the tests below,
  // where "https:" matches none of the prefixes, and the answer is false.
  if (startsWithNoCase(target, "https:") && startsWithNoCase(from, "https:")) return true;
  return startsWithNoCase(from, "http:") || startsWithNoCase(from, "app:") ||
         startsWithNoCase(from, "app-storage:");
}

}  // namespace net
