// The multipart form-data check (see the header). The patterns are kept
// exactly as the check defines them, spaces included: the ones with the "x"
// option ignore white space, and "%s" is where the escaped boundary goes.
#include "player/url/MultipartFormData.h"

#include <cstring>
#include <initializer_list>

namespace net {

using platform::fpcre_match;
using platform::fpcre_string;
using platform::fpcre_string_list;

namespace {

constexpr const char* kBareCr = R"( \x0D (?! \x0A) )";
constexpr const char* kBareLf = R"( (?<! \x0D) \x0A )";
constexpr const char* kUnquotedBoundary =
    R"( ; \s* boundary \s* = \s*  ( [\'\+\-\.0-9A-Z\_a-z]{1,70} )  ( ; | $ ) )";
constexpr const char* kQuotedBoundary =
    R"( ; \s* boundary \s* = \s*  " ( [\ \'\(\)\+\,\-\.\/0-9\:\=\?A-Z\_a-z]{1,70} ) "  ( ; | $ ) )";
constexpr const char* kDelimiterInsideLine = R"( (?<= [^\x0D\x0A] ) -- %s )";
constexpr const char* kTextAfterDelimiter = R"( -- %s ( [\ \t]* [^\x0D\x0A\ \t]+ ) )";
constexpr const char* kTextAfterCloseDelimiter = R"( -- %s -- [\ \t]* [^\x0D\x0A\ \t]+ )";
constexpr const char* kDelimiterLine = R"( ( \x0D\x0A )?  -- %s  ( -- )?  [\ \t]*  ( \x0D\x0A )? )";
constexpr const char* kEmptyHeaderBlock = R"( ^ \x0D\x0A )";
constexpr const char* kHeaderBlock = R"( ^ ( .+? \x0D\x0A )  ( \x0D\x0A | $ ) )";
constexpr const char* kFoldedLine = R"(  \x0D\x0A [\ \t]+ )";
constexpr const char* kLineWithoutColon = R"( \x0D\x0A [^\:\x0D\x0A]+ \x0D\x0A )";
constexpr const char* kLineBreak = R"(\x0D\x0A)";
constexpr const char* kNestedMultipart = "multipart";
constexpr const char* kDisposition = R"( ^ \s* Content-Disposition \s* : \s* ( .* ) )";
constexpr const char* kFileParameter = "filename";

const char* text(const fpcre_string& piece) { return reinterpret_cast<const char*>(piece.data); }

// The text names a file (a "filename" parameter) or a nested multipart
// body: 1, 0 when not, negative on an error.
int32_t contains(const char* subject, int32_t length, const char* word) {
  fpcre_match match;
  const int rc = platform::matchPattern(subject, length, word, "i", &match);
  return rc < 0 ? rc : rc > 0 ? 1 : 0;
}

// One unfolded header line: 1 accepted, 0 a nested multipart type or a
// disposition that names a file, negative on an error.
int32_t checkHeaderLine(const fpcre_string& line) {
  const int32_t nested = contains(text(line), line.length, kNestedMultipart);
  if (nested != 0) return nested < 0 ? nested : 0;
  fpcre_match match;
  const int rc = platform::matchPattern(text(line), line.length, kDisposition, "ix", &match);
  if (rc < 0) return rc;
  if (rc == 0) return 1;
  fpcre_string value;
  // An empty value names no file.
  if (platform::getMatchSubstring(text(line), &match, 1, &value) < 0) return 1;
  const int32_t file = contains(text(value), value.length, kFileParameter);
  return file < 0 ? file : file > 0 ? 0 : 1;
}

bool onlyDashes(const fpcre_string& boundary) {
  for (int32_t i = 0; i < boundary.length; ++i) {
    if (boundary.data[i] != '-') return false;
  }
  return true;
}

}  // namespace

int32_t extractMultipartBoundary(const char* contentType, fpcre_string* boundary) {
  if (!contentType || !boundary) return -1;
  const int32_t length = static_cast<int32_t>(strnlen(contentType, INT32_MAX));
  fpcre_match match;
  int rc = platform::matchPattern(contentType, length, kUnquotedBoundary, "ix", &match);
  if (rc < 0) return rc;
  if (rc > 0) return platform::getMatchSubstring(contentType, &match, 1, boundary) < 0 ? -1 : 1;
  rc = platform::matchPattern(contentType, length, kQuotedBoundary, "ix", &match);
  if (rc <= 0) return rc;
  if (platform::getMatchSubstring(contentType, &match, 1, boundary) < 0) return -1;
  // A quoted boundary may not end in a space.
  return boundary->data[boundary->length - 1] == ' ' ? 0 : 1;
}

int32_t hasOnlyCrlfLineBreaks(const char* subject, int32_t length) {
  fpcre_match match;
  for (const char* pattern : {kBareCr, kBareLf}) {
    const int rc = platform::matchPattern(subject, length, pattern, "sx", &match);
    if (rc != 0) return rc < 0 ? rc : 0;
  }
  return 1;
}

int32_t checkMultipartDelimiters(const char* body, int32_t length, const char* escapedBoundary,
                                 const fpcre_string& boundary) {
  fpcre_match match;
  int rc = platform::matchPattern(body, length, kDelimiterInsideLine, "sx", &match, escapedBoundary);
  if (rc < 0) return rc;
  if (rc > 0) {
    // Only a boundary that itself starts with "-", right after a line
    // break, explains a delimiter that seems to sit inside a line.
    if (onlyDashes(boundary)) return 0;
    const int32_t start = match.offsets[0];
    if (start < 3 || std::memcmp(body + start - 3, "\r\n-", 3) != 0) return 0;
  }
  rc = platform::matchPattern(body, length, kTextAfterDelimiter, "sx", &match, escapedBoundary);
  if (rc < 0) return rc;
  if (rc > 0) {
    // The first delimiter with text on its line must be the close delimiter.
    fpcre_string after;
    if (platform::getMatchSubstring(body, &match, 1, &after) < 0) return -1;
    if (after.length != 2 || std::memcmp(after.data, "--", 2) != 0) return 0;
  }
  rc = platform::matchPattern(body, length, kTextAfterCloseDelimiter, "sx", &match, escapedBoundary);
  if (rc < 0) return rc;
  return rc > 0 ? 0 : 1;
}

int32_t checkMultipartPartHeaders(const char* part, int32_t length) {
  fpcre_match match;
  int rc = platform::matchPattern(part, length, kEmptyHeaderBlock, "sx", &match);
  if (rc != 0) return rc < 0 ? rc : 1;
  rc = platform::matchPattern(part, length, kHeaderBlock, "sx", &match);
  if (rc <= 0) return rc;
  fpcre_string block;
  if (platform::getMatchSubstring(part, &match, 1, &block) < 0) return -1;
  rc = hasOnlyCrlfLineBreaks(text(block), block.length);
  if (rc != 1) return rc;
  fpcre_string unfolded;
  if (platform::replaceByPattern(text(block), block.length, kFoldedLine, "sx", " ", 1, &unfolded) < 0)
    return -1;
  // The first line is not preceded by a line break and is not tested here.
  rc = platform::matchPattern(text(unfolded), unfolded.length, kLineWithoutColon, "sx", &match);
  if (rc != 0) return rc < 0 ? rc : 0;
  fpcre_string_list lines;
  if (platform::splitByPattern(text(unfolded), unfolded.length, kLineBreak, "s", &lines) < 0) return -1;
  for (int32_t i = 0; i < lines.count; ++i) {
    rc = checkHeaderLine(*lines.items[i]);
    if (rc != 1) return rc;
  }
  return 1;
}

int32_t parseMultipartFormData(const char* contentType, const uint8_t* body, int32_t bodyLength) {
  if (bodyLength == 0) return 0;
  if (!contentType || !contentType[0] || !body || bodyLength < 0) return 1;
  const int32_t typeLength = static_cast<int32_t>(strnlen(contentType, INT32_MAX));
  const int32_t multipart = contains(contentType, typeLength, kNestedMultipart);
  if (multipart == 0) return 0;
  if (multipart < 0) return 1;
  fpcre_string boundary;
  if (extractMultipartBoundary(contentType, &boundary) != 1) return 1;
  player::PlumoString escaped;
  if (platform::escapePattern(text(boundary), boundary.length, &escaped) != 1) return 1;
  const char* escapedText = escaped.c_str() ? escaped.c_str() : "";
  const char* bytes = reinterpret_cast<const char*>(body);
  if (checkMultipartDelimiters(bytes, bodyLength, escapedText, boundary) != 1) return 1;
  fpcre_string_list pieces;
  if (platform::splitByPattern(bytes, bodyLength, kDelimiterLine, "sx", &pieces, escapedText) < 3) return 1;
  // The first piece is the preamble, the last what follows the close delimiter.
  for (int32_t i = 1; i + 1 < pieces.count; ++i) {
    const fpcre_string& part = *pieces.items[i];
    if (checkMultipartPartHeaders(text(part), part.length) < 1) return 1;
  }
  return 0;
}

}  // namespace net
