// RegExp instances over PCRE2: construction and the flags, the conversion
// between byte offsets of the subject's UTF-8 copy and character positions,
// exec, search, match, replace with a string or a function, and split.
//
// Invariant: nothing that can throw runs inside a PCRE2 call. The memory
// hooks only record a failure, and RegExpMatcher turns a recorded failure
// into the out-of-memory abort, and a depth or heap limit into the core's
// stack-overflow error, after the call has returned. Every operation makes
// the UTF-8 copy of its subject once.
#include "vm/builtins/RegExpObject.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <string>

#include "gc/heap/GCHeap.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/RegExpClass.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

namespace {

// The memory of one PCRE2 call sequence: allocations that may fail, and the
// record that one did.
struct PcreMemory {
  bool failed = false;
};

void* pcreAlloc(PCRE2_SIZE size, void* data) {
  void* p = gc::systemNew(size, gc::kSystemMayFail);
  if (!p) static_cast<PcreMemory*>(data)->failed = true;
  return p;
}

void pcreFree(void* p, void*) { gc::freeIfNotNull(p); }

// Checked after every PCRE2 call: the failure of a hook is the abort.
void finishPcreCall(PcreMemory& memory) {
  if (memory.failed) gc::heapOutOfMemoryAbort(gc::heapInstance());
}

uint32_t pcreCompileOptions(uint32_t options) {
  uint32_t bits = PCRE2_MATCH_INVALID_UTF;
  if (options & RegExpObject::kUtf8) bits |= PCRE2_UTF;
  if (options & RegExpObject::kCaseless) bits |= PCRE2_CASELESS;
  if (options & RegExpObject::kMultiline) bits |= PCRE2_MULTILINE;
  if (options & RegExpObject::kDotAll) bits |= PCRE2_DOTALL;
  if (options & RegExpObject::kExtended) bits |= PCRE2_EXTENDED;
  return bits;
}

// The bytes a sequence takes by its lead byte, for counting characters
// (0x80-0xBF read as 0xC0-0xFF, so a stray continuation byte counts too).
int32_t sequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  const uint8_t v = lead | 0xC0;
  if (v < 0xE0) return 2;
  if (v < 0xF0) return 3;
  if (v < 0xF8) return 4;
  return v < 0xFC ? 5 : 6;
}

bool continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The bytes of the well-formed UTF-8 character at p (2 to 4 when the lead
// starts such a sequence, its continuation bytes are there and the value is
// not over-long), else 1.
int32_t validCharacterLength(const uint8_t* p, int32_t available) {
  const uint8_t lead = p[0];
  int32_t n = 1;
  uint32_t min = 0;
  if (lead >= 0xC0 && lead < 0xE0) n = 2, min = 0x80;
  else if (lead >= 0xE0 && lead < 0xF0) n = 3, min = 0x800;
  else if (lead >= 0xF0 && lead < 0xF8) n = 4, min = 0x10000;
  if (n == 1 || n > available) return 1;
  uint32_t value = lead & (0x7F >> n);
  for (int32_t i = 1; i < n; ++i) {
    if (!continuation(p[i])) return 1;
    value = value << 6 | (p[i] & 0x3F);
  }
  return value < min ? 1 : n;
}

// The first character after an empty split match: by its lead byte alone.
int32_t splitStep(uint8_t lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return lead >= 0xC0 ? 2 : 1;
}

RegExpClass* regExpClassOf(Toplevel* top) { return static_cast<RegExpClass*>(top->regExpClass()); }

}  // namespace

// One operation's matching state: the subject's UTF-8 copy, the position
// conversion (remembering the last converted pair, so that increasing
// positions continue from it), PCRE2's contexts and match data.
class RegExpMatcher {
 public:
  // At most 33 pairs are reported: the match and 32 groups.
  static constexpr uint32_t kPairs = 33;

  RegExpMatcher(RegExpObject* re, String* subject)
      : m_re(re),
        m_subject(subject),
        m_copy(subject),
        m_bytes(reinterpret_cast<const uint8_t*>(m_copy.c_str())),
        m_length(m_copy.length()),
        m_identity(subject->length() == m_length) {
    m_general = pcre2_general_context_create(&pcreAlloc, &pcreFree, &m_memory);
    finishPcreCall(m_memory);
    m_context = pcre2_match_context_create(m_general);
    m_data = pcre2_match_data_create(kPairs, m_general);
    finishPcreCall(m_memory);
    if (!m_general || !m_context || !m_data) gc::heapOutOfMemoryAbort(gc::heapInstance());
    pcre2_set_match_limit(m_context, RegExpObject::kMatchLimit);
    pcre2_set_depth_limit(m_context, RegExpObject::kDepthLimit);
    pcre2_set_heap_limit(m_context, RegExpObject::kHeapLimitKiB);
  }
  ~RegExpMatcher() {
    pcre2_match_data_free(m_data);
    pcre2_match_context_free(m_context);
    pcre2_general_context_free(m_general);
  }
  RegExpMatcher(const RegExpMatcher&) = delete;
  RegExpMatcher& operator=(const RegExpMatcher&) = delete;

  AvmCore* core() const { return m_re->core(); }
  String* subject() const { return m_subject; }
  const uint8_t* bytes() const { return m_bytes; }
  int32_t length() const { return m_length; }
  // The pairs of the last match (the highest group that took part, plus one).
  int32_t pairs() const { return m_pairs; }
  int32_t start(int32_t pair = 0) const { return int32_t(pcre2_get_ovector_pointer(m_data)[2 * pair]); }
  int32_t end(int32_t pair = 0) const {
    return std::max(start(pair), int32_t(pcre2_get_ovector_pointer(m_data)[2 * pair + 1]));
  }
  bool groupSet(int32_t pair) const { return pair < m_pairs && start(pair) != int32_t(PCRE2_UNSET); }

  // pcre2_match from a byte offset; false for no match, a failed pattern,
  // or the match limit.
  bool find(int32_t startByte) {
    if (!m_re->m_compiled || startByte < 0 || startByte > m_length) return false;
    const int rc = pcre2_match(m_re->m_compiled, m_bytes, PCRE2_SIZE(m_length), PCRE2_SIZE(startByte), 0,
                               m_data, m_context);
    finishPcreCall(m_memory);
    if (rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT) core()->handleStackLimit(nullptr);
    if (rc == PCRE2_ERROR_NOMEMORY) gc::heapOutOfMemoryAbort(gc::heapInstance());
    if (rc < 0) return false;
    m_pairs = rc == 0 ? int32_t(kPairs) : rc;  // 0: more pairs than the data holds
    return true;
  }

  // The text of a group that took part, else null.
  String* group(int32_t pair) {
    if (!groupSet(pair)) return nullptr;
    PCRE2_UCHAR* text = nullptr;
    PCRE2_SIZE size = 0;
    const int rc = pcre2_substring_get_bynumber(m_data, uint32_t(pair), &text, &size);
    finishPcreCall(m_memory);
    if (rc != 0) return nullptr;
    String* s = core()->newStringFromUtf8WithLength(utf8View(text, size));
    pcre2_substring_free(text);
    return s;
  }
  Atom groupAtom(int32_t pair) {
    String* s = group(pair);
    return s ? s->asAtom() : kUndefinedAtom;
  }

  int32_t toChars(int32_t byteOffset) {
    if (m_identity) return byteOffset;
    if (byteOffset < m_lastByte) m_lastByte = m_lastChar = 0;
    while (m_lastByte < byteOffset && m_lastByte < m_length) {
      m_lastByte += sequenceLength(m_bytes[m_lastByte]);
      ++m_lastChar;
    }
    return m_lastChar;
  }
  int32_t toBytes(int32_t charOffset) {
    if (m_identity) return charOffset;
    if (charOffset < m_lastChar) m_lastByte = m_lastChar = 0;
    while (m_lastChar < charOffset && m_lastByte < m_length) {
      m_lastByte += sequenceLength(m_bytes[m_lastByte]);
      ++m_lastChar;
    }
    return std::min(m_lastByte, m_length);
  }
  Atom positionAtom(int32_t byteOffset) { return core()->intToAtom(toChars(byteOffset)); }

  String* text(int32_t from, int32_t to) {
    return core()->newStringFromUtf8WithLength(utf8View(m_bytes + from, size_t(std::max(0, to - from))));
  }

  // The match array of a match found at startByte, or null (start and
  // length of the match in bytes out).
  Atom execAt(int32_t startByte, int32_t& matchStart, int32_t& matchLength);

 private:
  RegExpObject* m_re;
  String* m_subject;
  Utf8StringCopy m_copy;
  const uint8_t* m_bytes;
  int32_t m_length;
  bool m_identity;  // one byte per unit: positions need no conversion
  int32_t m_lastByte = 0;
  int32_t m_lastChar = 0;
  int32_t m_pairs = 0;
  PcreMemory m_memory;
  pcre2_general_context* m_general = nullptr;
  pcre2_match_context* m_context = nullptr;
  pcre2_match_data* m_data = nullptr;
};

Atom RegExpMatcher::execAt(int32_t startByte, int32_t& matchStart, int32_t& matchLength) {
  matchStart = matchLength = 0;
  if (!find(startByte)) return kNullObjectAtom;
  Toplevel* top = m_re->toplevel();
  RegExpClass* regexps = regExpClassOf(top);
  ArrayObject* out = top->arrayClass()->newArray(uint32_t(m_pairs));
  out->setAtomProperty(regexps->indexName()->asAtom(), positionAtom(start()));
  out->setAtomProperty(regexps->inputName()->asAtom(), m_subject->asAtom());
  for (int32_t i = 0; i < m_pairs; ++i) out->storeElement(uint32_t(i), groupAtom(i));
  if (m_re->m_hasNamedGroups) {
    uint32_t count = 0, entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(m_re->m_compiled, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info(m_re->m_compiled, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(m_re->m_compiled, PCRE2_INFO_NAMETABLE, &table);
    AvmCore* c = core();
    for (uint32_t e = 0; e < count; ++e) {
      PCRE2_SPTR entry = table + size_t(e) * entrySize;
      const int32_t number = entry[0] << 8 | entry[1];
      String* name = c->internString(c->newStringFromUtf8Z(reinterpret_cast<const char*>(entry + 2)));
      String* value = group(number);
      out->setAtomProperty(name->asAtom(), (value ? value : c->emptyString())->asAtom());
    }
  }
  matchStart = start();
  matchLength = end() - start();
  return out->asAtom();
}

// ---------------------------------------------------------------- construction

RegExpObject::RegExpObject(VTable* ivtable, ScriptObject* prototype, String* source, String* flags)
    : ScriptObject(ivtable, prototype) {
  gc::writeBarrierRCInit(&m_source, source);
  m_hasNamedGroups = source->indexOfLatin1("(?P<", 0, source->length()) >= 0;
  int32_t from = 0;
  if (!flags) {
    // The flags follow the second '/' that no backslash escapes.
    int32_t slashes = 0;
    from = source->length();
    for (int32_t i = 0; i < source->length(); ++i) {
      if (source->unitAt(i) == '/' && (i == 0 || source->unitAt(i - 1) != '\\') && ++slashes == 2) {
        from = i + 1;
        break;
      }
    }
    flags = source;
  }
  for (int32_t i = from; i < flags->length(); ++i) {
    switch (flags->unitAt(i)) {
      case 'g':
        m_global = true;
        break;
      case 'i':
        m_options |= kCaseless;
        break;
      case 'm':
        m_options |= kMultiline;
        break;
      case 's':
        m_options |= kDotAll;
        break;
      case 'x':
        m_options |= kExtended;
        break;
      default:
        break;
    }
  }
  compile();
}

RegExpObject::RegExpObject(VTable* ivtable, ScriptObject* prototype, RegExpObject* other)
    : ScriptObject(ivtable, prototype),
      m_global(other->m_global),
      m_options(other->m_options),
      m_hasNamedGroups(other->m_hasNamedGroups) {
  gc::writeBarrierRCInit(&m_source, other->m_source);
  compile();
}

RegExpObject::~RegExpObject() {
  pcre2_code_free(m_compiled);
  m_compiled = nullptr;
  gc::releaseRCPointer(&m_source);
  m_global = false;
  m_lastIndex = 0;
  m_options = 0;
  m_hasNamedGroups = false;
}

void RegExpObject::compile() {
  // A compile error is not reported: the pattern stays null and never matches.
  Utf8StringCopy pattern(m_source);
  PcreMemory memory;
  pcre2_general_context* general = pcre2_general_context_create(&pcreAlloc, &pcreFree, &memory);
  pcre2_compile_context* context = pcre2_compile_context_create(general);
  int error = 0;
  PCRE2_SIZE offset = 0;
  if (general && context) {
    m_compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), PCRE2_SIZE(pattern.length()),
                               pcreCompileOptions(m_options), &error, &offset, context);
  }
  pcre2_compile_context_free(context);
  pcre2_general_context_free(general);
  // The code keeps the hooks but not the record: later frees need neither.
  finishPcreCall(memory);
  if (!general || !context) gc::heapOutOfMemoryAbort(gc::heapInstance());
}

Atom RegExpObject::call(int32_t argc, Atom* argv) {
  AvmCore* c = core();
  return exec(argc < 1 ? c->emptyString() : atomToString(c, argv[1]));
}

// ---------------------------------------------------------------- matching

Atom RegExpObject::exec(String* subject) {
  if (!subject) subject = core()->nullString();
  RegExpMatcher m(this, subject);
  int32_t start = 0;
  if (m_global) {
    start = m_lastIndex;
    if (start > 0 && start < m.length()) start = m.toBytes(start);
  }
  int32_t matchStart = 0, matchLength = 0;
  const Atom result = m.execAt(start, matchStart, matchLength);
  if (m_global) m_lastIndex = result == kNullObjectAtom ? 0 : m.toChars(matchStart + matchLength);
  return result;
}

int32_t RegExpObject::search(String* subject) {
  RegExpMatcher m(this, subject);
  return m.find(0) ? m.toChars(m.start()) : -1;
}

Atom RegExpObject::match(String* subject) {
  RegExpMatcher m(this, subject);
  int32_t matchStart = 0, matchLength = 0;
  if (!m_global) return m.execAt(0, matchStart, matchLength);
  ArrayObject* out = toplevel()->arrayClass()->newArray();
  const int32_t saved = m_lastIndex;
  m_lastIndex = 0;
  for (uint32_t n = 0;;) {
    const int32_t last = m_lastIndex;
    const Atom found = m.execAt(m.toBytes(last), matchStart, matchLength);
    m_lastIndex = found == kNullObjectAtom ? 0 : m.toChars(matchStart + matchLength);
    if (found == kNullObjectAtom || m_lastIndex == last) break;
    out->storeElement(n++, static_cast<ArrayObject*>(atomPtr(found))->getUintProperty(0));
  }
  if (m_lastIndex == saved) ++m_lastIndex;
  return out->asAtom();
}

String* RegExpObject::replaceWithString(String* subject, String* replacement) {
  return replace(subject, replacement, kUndefinedAtom);
}

String* RegExpObject::replaceWithFunction(String* subject, Atom function) {
  return replace(subject, nullptr, function);
}

namespace {

// Appends the expansion of a replacement text for the current match.
void expandReplacement(std::string& out, RegExpMatcher& m, const uint8_t* text, int32_t length) {
  const auto bytes = reinterpret_cast<const char*>(m.bytes());
  const int32_t groups = m.pairs() - 1;
  auto appendGroup = [&](int32_t g) {
    if (m.groupSet(g)) out.append(bytes + m.start(g), size_t(m.end(g) - m.start(g)));
  };
  for (int32_t i = 0; i < length; ++i) {
    const uint8_t ch = text[i];
    if (ch != '$' || i + 1 >= length) {
      out.push_back(char(ch));
      continue;
    }
    const uint8_t next = text[i + 1];
    if (next == '$') {
      out.push_back('$');
      ++i;
    } else if (next == '&') {
      appendGroup(0);
      ++i;
    } else if (next == '`') {
      out.append(bytes, size_t(m.start()));
      ++i;
    } else if (next == '\'') {
      out.append(bytes + m.end(), size_t(m.length() - m.end()));
      ++i;
    } else if (next >= '0' && next <= '9') {
      int32_t g = next - '0';
      int32_t used = 1;
      if (i + 2 < length && text[i + 2] >= '0' && text[i + 2] <= '9') {
        const int32_t two = g * 10 + (text[i + 2] - '0');
        if (two <= groups) g = two, used = 2;
      }
      if (g == 0 || g > groups) {
        out.push_back('$');
        continue;
      }
      appendGroup(g);
      i += used;
    } else {
      out.push_back('$');
    }
  }
}

}  // namespace

String* RegExpObject::replace(String* subject, String* replacement, Atom function) {
  AvmCore* c = core();
  RegExpMatcher m(this, subject);
  Utf8StringCopy text(replacement);
  const auto bytes = reinterpret_cast<const char*>(m.bytes());
  std::string out;
  int32_t pos = 0;
  while (pos <= m.length() && m.find(pos)) {
    out.append(bytes + pos, size_t(std::max(0, m.start() - pos)));
    if (!replacement) {
      if (!atomIsObject(function)) {
        toplevel()->throwTypeError(kNotAFunction, c->newStringFromLatin1("value"));
      }
      // Receiver, match, groups up to the last that took part, position, subject.
      Atom args[RegExpMatcher::kPairs + 3];
      int32_t argc = 0;
      args[argc++] = kUndefinedAtom;
      for (int32_t g = 0; g < m.pairs(); ++g) {
        String* s = m.group(g);
        args[argc++] = (s ? s : c->emptyString())->asAtom();
      }
      args[argc++] = m.positionAtom(m.start());
      args[argc++] = subject->asAtom();
      String* result = atomToString(c, static_cast<ScriptObject*>(atomPtr(function))->call(argc - 1, args));
      Utf8StringCopy resultText(result);
      out.append(resultText.c_str(), size_t(resultText.length()));
    } else {
      expandReplacement(out, m, reinterpret_cast<const uint8_t*>(text.c_str()), text.length());
    }
    const bool empty = m.end() == m.start();
    pos = m.end();
    if (!m_global) break;
    if (empty) {
      if (pos < m.length()) {
        const int32_t n = validCharacterLength(m.bytes() + pos, m.length() - pos);
        out.append(bytes + pos, size_t(n));
        pos += n;
      } else {
        ++pos;
      }
    }
  }
  if (pos < m.length()) out.append(bytes + pos, size_t(m.length() - pos));
  return c->newStringFromUtf8WithLength(out);
}

ArrayObject* RegExpObject::split(String* subject, uint32_t limit) {
  RegExpMatcher m(this, subject);
  ArrayObject* out = toplevel()->arrayClass()->newArray();
  uint32_t count = 0;
  int32_t pos = 0;
  int32_t matchStart = 0, matchLength = 0;
  for (;;) {
    const Atom found = m.execAt(pos, matchStart, matchLength);
    if (found == kNullObjectAtom) break;
    int32_t next = matchStart + matchLength;
    if (matchLength == 0) {
      if (m_source->length() != 0) break;
      next = pos + (pos < m.length() ? splitStep(m.bytes()[pos]) : 1);
      matchStart = next;
    }
    if (next > m.length()) {
      pos = next;
      break;
    }
    out->storeElement(count, m.text(pos, matchStart)->asAtom());
    if (++count >= limit) return out;
    auto* groups = static_cast<ArrayObject*>(atomPtr(found));
    for (uint32_t g = 1; g < groups->getLength(); ++g) {
      out->storeElement(count, groups->getUintProperty(g));
      if (++count >= limit) return out;
    }
    pos = next;
  }
  if (count < limit && pos <= m.length()) out->storeElement(count, m.text(pos, m.length())->asAtom());
  return out;
}

}  // namespace velmora
