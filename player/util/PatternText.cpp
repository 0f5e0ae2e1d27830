// The regular-expression functions over PCRE2 (see the header).
#include "player/util/PatternText.h"

#include <cstring>
#include <limits>

#include "gc/alloc/SystemMemory.h"

namespace platform {

namespace {

// Reaching this limit makes pcre2_match return a negative error, which the callers turn into -1.
constexpr uint32_t kMatchLimit = 10000000;
// The backtracking depth (frames kept on PCRE2's heap) of one match: a
// nested repeat over a large subject fails with -1 instead of taking memory
// in proportion to the subject.
constexpr uint32_t kDepthLimit = 100000;
// The whole match and nine groups. It sizes the match data, and two offsets for each pair must fit
// fpcre_match::offsets.
constexpr int kMatchPairs = 10;

// Copies of callers' bytes come from systemNew without the retry, so a
// failed allocation is an answer of -1 rather than the out-of-memory abort.
uint8_t* copyBytes(const uint8_t* bytes, int32_t count) {
  // Null also stands for an empty run, so a caller has to look at the count to tell that from a
  // failed allocation.
  if (count <= 0) return nullptr;
  auto* copy = static_cast<uint8_t*>(gc::systemNew(static_cast<size_t>(count), gc::kSystemMayFail));
  if (copy) std::memcpy(copy, bytes, static_cast<size_t>(count));
  return copy;
}

// One unknown letter fails the whole set, and compilePattern then compiles nothing; repeated
// letters change nothing.
bool parseOptions(const char* letters, uint32_t& options) {
  options = 0;
  if (!letters) return true;
  for (const char* p = letters; *p; ++p) {
    switch (*p) {
      case 'i':
        options |= PCRE2_CASELESS;
        break;
      case 'm':
        options |= PCRE2_MULTILINE;
        break;
      case 's':
        options |= PCRE2_DOTALL;
        break;
      case 'x':
        options |= PCRE2_EXTENDED;
        break;
      default:
        return false;
    }
  }
  return true;
}

// The shared loop of split and replace. pieceStart is where the next piece begins and from is
// where the next search begins; they differ only while stepping past an empty match. "a,b" split
// on "," appends "a" at the match and "b" after the loop.
int splitWithArguments(const char* subject, int32_t length, const char* format, const char* options,
                       fpcre_string_list& list, va_list arguments) {
  CompiledPattern matcher(compilePattern(format, options, arguments));
  if (!matcher.valid()) return -1;
  int32_t pieceStart = 0;
  int32_t from = 0;
  uint32_t retry = 0;
  // Empty matches split too: "x*" on "ab" matches at 0, 1 and 2 and gives "", "a", "b" and "".
  for (;;) {
    // An answer of 0 (more groups than pairs) still counts as a match here, because pair 0 is set;
    // CompiledPattern::match answers 0 for it instead.
    const int rc = matcher.matchAt(subject, length, from, retry);
    if (rc == PCRE2_ERROR_NOMATCH) {
      // With no retry options set, no match is left in the rest of the subject. With them set, the
      // failure concerns this one place only.
      if (retry == 0 || from >= length) break;
      // No non-empty match where the empty one was: search on one byte later.
      ++from;
      retry = 0;
      continue;
    }
    if (rc < 0) return -1;
    int32_t start = matcher.offset(0, length);
    int32_t end = matcher.offset(1, length);
    // The two clamps keep every piece length from going negative and pieceStart from moving back,
    // whatever offsets the pattern reports.
    if (start < pieceStart) start = pieceStart;
    if (end < start) end = start;
    if (!list.append(reinterpret_cast<const uint8_t*>(subject) + pieceStart, start - pieceStart)) return -1;
    pieceStart = end;
    from = end;
    // After an empty match only a non-empty one may start at the same place,
    // so the loop always moves on.
    retry = start == end ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
  }
  // The tail is appended even when empty, so a list that began empty ends with one piece more than
  // there were matches. replaceByPattern counts on this.
  if (!list.append(reinterpret_cast<const uint8_t*>(subject) + pieceStart, length - pieceStart)) return -1;
  return list.count;
}

bool isMissingFormat(const char* format) { return !format || !format[0]; }

}  // namespace

// Either creation can give null; valid() reports that, and the code is owned all the same.
CompiledPattern::CompiledPattern(pcre2_code* code)
    : m_code(code),
      m_data(pcre2_match_data_create(kMatchPairs, nullptr)),
      m_context(pcre2_match_context_create(nullptr)) {
  if (m_context) {
    pcre2_set_match_limit(m_context, kMatchLimit);
    pcre2_set_depth_limit(m_context, kDepthLimit);
  }
}

// The PCRE2 free functions accept null, so a partly built object is released here too.
CompiledPattern::~CompiledPattern() {
  pcre2_match_context_free(m_context);
  pcre2_match_data_free(m_data);
  pcre2_code_free(m_code);
}

// The start is passed as an offset rather than by advancing the subject, so lookbehinds and "^"
// still see the bytes before it.
int CompiledPattern::matchAt(const char* subject, int32_t length, int32_t from, uint32_t options) {
  return pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(subject), static_cast<PCRE2_SIZE>(length),
                     static_cast<PCRE2_SIZE>(from), options, m_data, m_context);
}

// The index counts single offsets: group n starts at 2n and ends at 2n + 1. The values are those
// of the latest matchAt.
int32_t CompiledPattern::offset(int index, int32_t length) const {
  const PCRE2_SIZE value = pcre2_get_ovector_pointer(m_data)[index];
  if (value == PCRE2_UNSET) return -1;
  return value > static_cast<PCRE2_SIZE>(length) ? length : static_cast<int32_t>(value);
}

int CompiledPattern::match(const char* subject, int32_t length, fpcre_match* match) {
  // Tested before valid(), so an empty subject answers 0 even with a pattern that failed to
  // compile, and *match is not written.
  if (length == 0) return 0;
  if (!subject || length < 0 || !match || !valid()) return -1;
  const int rc = matchAt(subject, length, 0, 0);
  if (rc == PCRE2_ERROR_NOMATCH || rc == 0) return 0;
  if (rc < 0) return -1;
  fpcre_match result;
  // rc is at most kMatchPairs. Slots from 2 * rc on stay 0 rather than -1, so only the first count
  // pairs carry meaning.
  for (int i = 0; i < 2 * rc; ++i) result.offsets[i] = offset(i, length);
  result.count = rc;
  *match = result;
  return rc;
}

// The caller owns the result and releases it with delete.
CompiledPattern* CompiledPattern::compile(const char* format, const char* options, ...) {
  if (isMissingFormat(format)) return nullptr;
  va_list arguments;
  va_start(arguments, options);
  pcre2_code* code = compilePattern(format, options, arguments);
  va_end(arguments);
  if (!code) return nullptr;
  auto* pattern = new CompiledPattern(code);
  if (pattern->valid()) return pattern;
  // The object already owns the code, so this frees the code as well.
  delete pattern;
  return nullptr;
}

fpcre_string::~fpcre_string() { gc::systemDelete(data); }

// The old block is freed first, so bytes must not be the block already held.
void fpcre_string::adopt(uint8_t* bytes, int32_t count) {
  gc::systemDelete(data);
  data = bytes;
  length = count;
}

fpcre_string_list::fpcre_string_list()
    : capacity(10), items(static_cast<fpcre_string**>(gc::systemNew(10 * sizeof(fpcre_string*)))) {}

fpcre_string_list::~fpcre_string_list() {
  for (int32_t i = 0; i < count; ++i) delete items[i];
  gc::systemDelete(items);
}

// Growth moves only the pointers, so a piece keeps its address while the list grows.
bool fpcre_string_list::append(const uint8_t* bytes, int32_t byteCount) {
  if (count == capacity) {
    if (capacity > std::numeric_limits<int32_t>::max() - 10) return false;
    auto* grown = static_cast<fpcre_string**>(
        gc::systemNew(static_cast<size_t>(capacity + 10) * sizeof(fpcre_string*), gc::kSystemMayFail));
    if (!grown) return false;
    std::memcpy(grown, items, static_cast<size_t>(count) * sizeof(fpcre_string*));
    gc::systemDelete(items);
    items = grown;
    capacity += 10;
  }
  uint8_t* copy = copyBytes(bytes, byteCount);
  // A null copy is a failure only when there were bytes to copy.
  if (byteCount > 0 && !copy) return false;
  auto* piece = new fpcre_string;
  piece->adopt(copy, byteCount > 0 ? byteCount : 0);
  items[count++] = piece;
  return true;
}

// "a.b" followed by a line feed becomes "a\.b\x0A". The pattern is built in a local and assigned
// at the end.
int escapePattern(const char* text, int32_t length, player::PlumoString* out) {
  if (!out) return -1;
  if (length == 0) {
    out->clear();
    return 1;
  }
  if (!text || length < 0) return -1;
  static constexpr char kHex[] = "0123456789ABCDEF";
  player::PlumoString pattern;
  for (int32_t i = 0; i < length; ++i) {
    // Unsigned, so bytes from 128 up compare as such and the shift below indexes kHex within 0 to
    // 15.
    const uint8_t byte = static_cast<uint8_t>(text[i]);
    const bool word = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') || byte == '_';
    if (word) {
      pattern.appendChar(static_cast<char>(byte));
    } else if (byte < 32 || byte >= 127) {
      // Two hex digits are always written, so a digit that follows in the text cannot be taken as
      // part of the escape.
      const char escape[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
      pattern.appendN(escape, sizeof escape);
    } else {
      // Escaping spaces and "#" as well keeps them literal under the "x" option.
      pattern.appendChar('\\');
      pattern.appendChar(static_cast<char>(byte));
    }
  }
  out->assign(pattern);
  return 1;
}

pcre2_code* compilePattern(const char* format, const char* options, va_list arguments) {
  uint32_t bits;
  if (!format || !parseOptions(options, bits)) return nullptr;
  player::PlumoString pattern;
  pattern.appendFormatList(format, arguments);
  const char* text = pattern.c_str() ? pattern.c_str() : "";
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  // PCRE2_NEVER_UTF stops a pattern from turning UTF on by itself, so subjects may hold any bytes
  // and offsets count bytes.
  return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text), static_cast<PCRE2_SIZE>(pattern.length()),
                       bits | PCRE2_NEVER_UTF, &error, &errorOffset, nullptr);
}

int matchPattern(const char* subject, int32_t length, const char* format, const char* options,
                 fpcre_match* match, ...) {
  if (length == 0) return 0;
  if (!subject || length < 0 || isMissingFormat(format) || !match) return -1;
  va_list arguments;
  va_start(arguments, match);
  // A failed compile is not tested here: match() finds the object invalid and answers -1.
  CompiledPattern matcher(compilePattern(format, options, arguments));
  va_end(arguments);
  return matcher.match(subject, length, match);
}

int getMatchSubstring(const char* subject, const fpcre_match* match, int index, fpcre_string* out) {
  if (!subject || !match || match->count <= 0 || !out) return -1;
  // The second bound holds even if a caller's count exceeds the ten pairs.
  if (index < 0 || index >= match->count || index >= kMatchPairs) return -1;
  const int32_t start = match->offsets[2 * index];
  const int32_t end = match->offsets[2 * index + 1];
  // Covers both an unset group (-1) and an empty one. Offsets are not checked against a length, so
  // the subject must be the one that was matched.
  if (start < 0 || end <= start) return -1;
  uint8_t* copy = copyBytes(reinterpret_cast<const uint8_t*>(subject) + start, end - start);
  if (!copy) return -1;
  out->adopt(copy, end - start);
  return end - start;
}

int splitByPattern(const char* subject, int32_t length, const char* format, const char* options,
                   fpcre_string_list* list, ...) {
  if (!list) return -1;
  if (length == 0) return list->append(nullptr, 0) ? 1 : -1;
  if (!subject || length < 0 || isMissingFormat(format)) return -1;
  va_list arguments;
  va_start(arguments, list);
  const int count = splitWithArguments(subject, length, format, options, *list, arguments);
  va_end(arguments);
  return count;
}

int replaceByPattern(const char* subject, int32_t length, const char* format, const char* options,
                     const char* replacement, int32_t replacementLength, fpcre_string* out, ...) {
  if (!out) return -1;
  if (length == 0) {
    out->adopt(nullptr, 0);
    return 0;
  }
  if (!subject || length < 0 || isMissingFormat(format) || !replacement || replacementLength < 0) return -1;
  fpcre_string_list pieces;
  va_list arguments;
  va_start(arguments, out);
  const int n = splitWithArguments(subject, length, format, options, pieces, arguments);
  va_end(arguments);
  if (n < 0) return -1;
  // Summed in 64 bits so that the range check below sees the true size. "a,b,c" with "," replaced
  // by "--" has n = 3: 2 * 2 + 3 = 7 bytes, and the answer is 2.
  int64_t total = static_cast<int64_t>(replacementLength) * (n - 1);
  for (int32_t i = 0; i < pieces.count; ++i) total += pieces.items[i]->length;
  if (total > std::numeric_limits<int32_t>::max()) return -1;
  uint8_t* block = nullptr;
  if (total > 0) {
    block = static_cast<uint8_t*>(gc::systemNew(static_cast<size_t>(total), gc::kSystemMayFail));
    if (!block) return -1;
  }
  uint8_t* cursor = block;
  for (int32_t i = 0; i < pieces.count; ++i) {
    if (i > 0 && replacementLength > 0) {
      std::memcpy(cursor, replacement, static_cast<size_t>(replacementLength));
      cursor += replacementLength;
    }
    const fpcre_string* piece = pieces.items[i];
    // An empty piece has null data, which must not reach memcpy.
    if (piece->length > 0) std::memcpy(cursor, piece->data, static_cast<size_t>(piece->length));
    cursor += piece->length;
  }
  // The old bytes of out are freed only here, so a failure leaves them intact, and subject or
  // replacement may point into them.
  out->adopt(block, static_cast<int32_t>(total));
  return n - 1;
}

}  // namespace platform
