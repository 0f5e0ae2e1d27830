// RegExp instances over PCRE2 (see RegExpMatcher.h for how a subject is
// read): construction and the flags, the kept matcher, exec, search, match,
// replace with a string or a function, and split. Offsets are in units of
// the text the matcher reads; scripts see character positions.
//
// Invariant: every operation works on a matcher it has taken out of the
// object (takeMatcher) and hands it back when it ends, also by an exception,
// so nothing else uses that matcher meanwhile.
#include "vm/builtins/RegExpObject.h"

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include <algorithm>
#include <string>

#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCWeakRef.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/RegExpClass.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

namespace {

uint32_t pcreCompileOptions(uint32_t options) {
  uint32_t bits = 0;
  if (options & RegExpObject::kUtf8) bits |= PCRE2_UTF;
  if (options & RegExpObject::kCaseless) bits |= PCRE2_CASELESS;
  if (options & RegExpObject::kMultiline) bits |= PCRE2_MULTILINE;
  if (options & RegExpObject::kDotAll) bits |= PCRE2_DOTALL;
  if (options & RegExpObject::kExtended) bits |= PCRE2_EXTENDED;
  return bits;
}

}  // namespace

// Runs op on the matcher of one operation, taken from the object and handed
// back when op returns; dropped instead when an exception leaves op (keeping
// it allocates, which must not fail while unwinding).
template <class Op>
auto RegExpObject::withMatcher(String* subject, Op op) {
  RegExpMatcher* m = takeMatcher(subject);
  decltype(op(*m)) result;
  try {
    result = op(*m);
  } catch (...) {
    delete m;
    throw;
  }
  keepMatcher(m);
  return result;
}

RegExpMatcher* RegExpObject::takeMatcher(String* subject) {
  RegExpMatcher* kept = m_matcher;
  m_matcher = nullptr;
  if (kept && m_matchedSubject && m_matchedSubject->get() == subject) return kept;
  delete kept;
  return new RegExpMatcher(core(), subject);
}

void RegExpObject::keepMatcher(RegExpMatcher* matcher) {
  // A large copy is worth keeping only for the next step of a global walk.
  if (matcher->copiedUnits() > kKeptCopyLimit && !(m_global && m_lastIndex != 0)) {
    delete matcher;
    return;
  }
  // An operation called back from this one may have kept its own meanwhile.
  delete m_matcher;
  m_matcher = matcher;
  // The next step of a walk keeps the same subject, already referred to.
  if (m_matchedSubject && m_matchedSubject->get() == matcher->subject()) return;
  gc::writeBarrier(&m_matchedSubject, gc::GC::getWeakRef(matcher->subject()));
}

Atom RegExpObject::execAt(RegExpMatcher& m, int32_t start, int32_t& matchStart, int32_t& matchLength) {
  matchStart = matchLength = 0;
  if (!find(m, start)) return kNullObjectAtom;
  Toplevel* top = toplevel();
  RegExpClass* regexps = RegExpClass::of(top);
  // The groups of a subject read in place are parts of it that the array
  // makes when its elements are first looked at; those of a copy are made
  // first: once the array is made nothing allocates until it holds them
  // (the stack scan keeps them meanwhile). Neither member name is an index:
  // both go to the fresh array's table, built in one step with the layout
  // of the last match's, in one allocation with the array and its elements.
  const int32_t pairs = m.pairs();
  Atom groups[RegExpMatcher::kPairs];
  int32_t bounds[2 * RegExpMatcher::kPairs];
  const bool inPlace = m.readsInPlace();
  for (int32_t i = 0; i < pairs; ++i) {
    const bool set = m.groupSet(i);
    bounds[2 * i] = inPlace && set ? m.start(i) : -1;
    bounds[2 * i + 1] = inPlace && set ? m.end(i) : -1;
    groups[i] = inPlace ? kUndefinedAtom : m.groupAtom(i);
  }
  const ArrayObject::PendingTexts texts{m.subject(), bounds};
  ArrayClass* arrays = top->arrayClass();
  const Atom members[] = {arrays->normalizeKey(regexps->indexName()->asAtom()), m.positionAtom(m.start()),
                          arrays->normalizeKey(regexps->inputName()->asAtom()), m.subject()->asAtom()};
  ArrayObject* out = arrays->newArrayWithMembers(groups, uint32_t(pairs), members, 2,
                                                 regexps->matchMemberRun(), inPlace ? &texts : nullptr);
  if (m_hasNamedGroups) {
    AvmCore* c = core();
    const uint32_t count = m.groupNameCount();
    for (uint32_t e = 0; e < count; ++e) {
      int32_t number = 0;
      String* name = m.groupName(e, number);
      String* value = m.group(number);
      out->setAtomProperty(name->asAtom(), (value ? value : c->emptyString())->asAtom());
    }
  }
  matchStart = m.start();
  matchLength = m.end() - m.start();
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
  // The weak reference is a collected object that this sweep may have
  // finalised already: it is only forgotten.
  delete m_matcher;
  m_matcher = nullptr;
  m_matchedSubject = nullptr;
  gc::releaseRCPointer(&m_source);
  m_global = false;
  m_lastIndex = 0;
  m_options = 0;
  m_hasNamedGroups = false;
}

// A compile error is not reported: there is no code and nothing matches.
void RegExpObject::compile() { m_code.compile(m_source, pcreCompileOptions(m_options)); }

Atom RegExpObject::call(int32_t argc, Atom* argv) {
  AvmCore* c = core();
  return exec(argc < 1 ? c->emptyString() : atomToString(c, argv[1]));
}

// ---------------------------------------------------------------- matching

Atom RegExpObject::exec(String* subject) {
  if (!subject) subject = core()->nullString();
  return withMatcher(subject, [&](RegExpMatcher& m) -> Atom {
    int32_t start = 0;
    if (m_global) {
      // A lastIndex before the start or past the end finds nothing.
      if (m_lastIndex < 0 || m_lastIndex > m.characters()) {
        m_lastIndex = 0;
        return kNullObjectAtom;
      }
      start = m.toUnits(m_lastIndex);
    }
    int32_t matchStart = 0, matchLength = 0;
    const Atom result = execAt(m, start, matchStart, matchLength);
    if (m_global) m_lastIndex = result == kNullObjectAtom ? 0 : m.toCharacters(matchStart + matchLength);
    return result;
  });
}

int32_t RegExpObject::search(String* subject) {
  return withMatcher(
      subject, [&](RegExpMatcher& m) -> int32_t { return find(m, 0) ? m.toCharacters(m.start()) : -1; });
}

Atom RegExpObject::match(String* subject) {
  return withMatcher(subject, [&](RegExpMatcher& m) -> Atom {
    int32_t matchStart = 0, matchLength = 0;
    if (!m_global) return execAt(m, 0, matchStart, matchLength);
    ArrayObject* out = toplevel()->arrayClass()->newArray();
    const int32_t saved = m_lastIndex;
    m_lastIndex = 0;
    // Each step is a global exec that keeps only the matched text.
    for (uint32_t n = 0;;) {
      const int32_t last = m_lastIndex;
      const bool found = find(m, m.toUnits(last));
      m_lastIndex = found ? m.toCharacters(m.end()) : 0;
      if (!found || m_lastIndex == last) break;
      out->storeElement(n++, m.groupAtom(0));
    }
    if (m_lastIndex == saved) ++m_lastIndex;
    return out->asAtom();
  });
}

String* RegExpObject::replaceWithString(String* subject, String* replacement) {
  return replace(subject, replacement, kUndefinedAtom);
}

String* RegExpObject::replaceWithFunction(String* subject, Atom function) {
  return replace(subject, nullptr, function);
}

namespace {

// Appends the expansion of a replacement text for the current match.
void expandReplacement(std::u16string& out, const RegExpMatcher& m, const std::u16string& text) {
  const int32_t groups = m.pairs() - 1;
  const int32_t length = int32_t(text.size());
  auto appendGroup = [&](int32_t g) {
    if (m.groupSet(g)) m.appendUnits(out, m.start(g), m.end(g));
  };
  for (int32_t i = 0; i < length; ++i) {
    const char16_t ch = text[size_t(i)];
    if (ch != u'$' || i + 1 >= length) {
      out.push_back(ch);
      continue;
    }
    const char16_t next = text[size_t(i) + 1];
    if (next == u'$') {
      out.push_back(u'$');
      ++i;
    } else if (next == u'&') {
      appendGroup(0);
      ++i;
    } else if (next == u'`') {
      m.appendUnits(out, 0, m.start());
      ++i;
    } else if (next == u'\'') {
      m.appendUnits(out, m.end(), m.length());
      ++i;
    } else if (next >= u'0' && next <= u'9') {
      int32_t g = next - u'0';
      int32_t used = 1;
      if (i + 2 < length && text[size_t(i) + 2] >= u'0' && text[size_t(i) + 2] <= u'9') {
        const int32_t two = g * 10 + (text[size_t(i) + 2] - u'0');
        if (two <= groups) g = two, used = 2;
      }
      if (g == 0 || g > groups) {
        out.push_back(u'$');
        continue;
      }
      appendGroup(g);
      i += used;
    } else {
      out.push_back(u'$');
    }
  }
}

}  // namespace

String* RegExpObject::replace(String* subject, String* replacement, Atom function) {
  AvmCore* c = core();
  return withMatcher(subject, [&](RegExpMatcher& m) -> String* {
    std::u16string text;
    RegExpMatcher::appendText(text, replacement);
    std::u16string out;
    int32_t pos = 0;
    while (pos <= m.length() && find(m, pos)) {
      m.appendUnits(out, pos, m.start());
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
        RegExpMatcher::appendText(out, result);
      } else {
        expandReplacement(out, m, text);
      }
      const bool empty = m.end() == m.start();
      pos = m.end();
      if (!m_global) break;
      if (empty) {
        if (pos < m.length()) {
          const int32_t next = m.characterEnd(pos);
          m.appendUnits(out, pos, next);
          pos = next;
        } else {
          ++pos;
        }
      }
    }
    if (pos < m.length()) m.appendUnits(out, pos, m.length());
    return String::createUtf16(c, out);
  });
}

ArrayObject* RegExpObject::split(String* subject, uint32_t limit) {
  return withMatcher(subject, [&](RegExpMatcher& m) -> ArrayObject* {
    ArrayObject* out = toplevel()->arrayClass()->newArray();
    uint32_t count = 0;
    int32_t pos = 0;
    int32_t matchStart = 0, matchLength = 0;
    for (;;) {
      const Atom found = execAt(m, pos, matchStart, matchLength);
      if (found == kNullObjectAtom) break;
      int32_t next = matchStart + matchLength;
      if (matchLength == 0) {
        if (m_source->length() != 0) break;
        next = pos < m.length() ? m.characterEnd(pos) : pos + 1;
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
  });
}

}  // namespace velmora
