// The URL-encoded variable decoders (see UrlVariables.h).
#include "classic/paths/UrlVariables.h"

#include "classic/calls/ClassicCalls.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "player/util/CodePages.h"
#include "player/util/TextHelpers.h"

namespace classic {

namespace {

// The byte of "%XY" at the position, or -1 when no two digits follow.
int escapedByte(std::string_view text, size_t position) {
  if (position + 2 >= text.size()) return -1;
  const int high = player::hexDigitValue(text[position + 1]);
  const int low = player::hexDigitValue(text[position + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

bool isReservedByte(int byte) { return byte == '+' || byte == '&' || byte == '%' || byte == '='; }

// The system code page's bytes as UTF-8.
void appendCodePageRun(std::string& out, const std::string& run) {
  if (run.empty()) return;
  char* utf8 = platform::codePageTextToUtf8(run.c_str(), 6, 0);
  out += utf8;
  gc::systemDelete(utf8);
}

}  // namespace

size_t decodeUrlEncodedToken(std::string_view text, size_t position, std::string& out,
                             const UrlDecodeOptions& options) {
  const bool keepZero = options.keepZeroEscape || options.movieVersion >= 9;
  const bool wholeUtf8 = options.movieVersion >= 6 && !options.codePage;
  // Set once the token's text has ended (a zero byte, a bad escape): the
  // rest of the token is passed over.
  bool ended = false;
  std::string run;  // escaped bytes waiting for their code-page conversion
  auto flushRun = [&] {
    appendCodePageRun(out, run);
    run.clear();
  };
  while (position < text.size()) {
    const char c = text[position];
    if (c == '&' || (c == '=' && !options.isValue)) break;
    if (ended) {
      ++position;
      continue;
    }
    if (c == '%') {
      const int byte = escapedByte(text, position);
      if (byte < 0) {
        ended = true;
        ++position;
        continue;
      }
      const bool keepEscaped = (byte == 0 && keepZero) || (options.keepReserved && isReservedByte(byte));
      if (byte == 0 && !keepEscaped) {
        ended = true;
        position += 3;
        continue;
      }
      if (keepEscaped) {
        if (options.codePage) flushRun();
        out.append(text.substr(position, 3));
      } else if (options.codePage && byte >= 0x80) {
        run += static_cast<char>(byte);
      } else {
        if (options.codePage) flushRun();
        out += static_cast<char>(byte);
      }
      position += 3;
      continue;
    }
    if (options.codePage) flushRun();
    if (c == '+' && !options.keepReserved) {
      out += ' ';
      ++position;
      continue;
    }
    size_t length = 1;
    if (wholeUtf8 && static_cast<unsigned char>(c) >= 0x80) {
      // A raw sequence is copied whole, cut only by the text's end or a
      // separator; a stray byte is a sequence of one.
      const int expected = player::utf8SequenceLength(static_cast<uint8_t>(c));
      length = expected > 1 ? size_t(expected) : 1;
      size_t available = 1;
      while (available < length && position + available < text.size() &&
             (static_cast<unsigned char>(text[position + available]) & 0xC0) == 0x80)
        ++available;
      length = available;
    }
    out.append(text.substr(position, length));
    position += length;
  }
  if (options.codePage) flushRun();
  return position;
}

bool asksForCodePage(std::string_view text, bool onlyWhenEscaped) {
  if (onlyWhenEscaped && text.find('%') == std::string_view::npos) return false;
  constexpr std::string_view kKey = "useCodepage";
  constexpr std::string_view kTrue = "true";
  for (size_t at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, at + 1)) {
    const size_t value = at + kKey.size() + 1;
    if (value <= text.size() && text.substr(value, kTrue.size()) == kTrue) return true;
  }
  return false;
}

void decodeUrlVariablePairs(std::string_view text, bool codePage, int32_t movieVersion, bool onlyWhenEscaped,
                            const std::function<void(const std::string&, const std::string&)>& store) {
  UrlDecodeOptions options;
  options.movieVersion = movieVersion;
  options.codePage = codePage || asksForCodePage(text, onlyWhenEscaped);
  size_t position = 0;
  std::string name, value;
  while (position < text.size()) {
    name.clear();
    value.clear();
    options.isValue = false;
    position = decodeUrlEncodedToken(text, position, name, options);
    if (position < text.size() && text[position] == '=') {
      options.isValue = true;
      position = decodeUrlEncodedToken(text, position + 1, value, options);
    }
    // Past the pair's "&".
    if (position < text.size()) ++position;
    if (!name.empty()) store(name, value);
  }
}

void decodeUrlVariables(TargetPaths& paths, ScriptObject* target, std::string_view text, bool codePage,
                        int32_t movieVersion, bool onlyWhenEscaped, ScriptObject* scriptTarget) {
  if (!target) return;
  ClassicCalls& calls = paths.calls();
  ClassicPlayerServices& services = calls.services();
  decodeUrlVariablePairs(text, codePage, movieVersion, onlyWhenEscaped,
                         [&](const std::string& name, const std::string& value) {
                           HeldAtom string;
                           ScriptAtom::initStringFromText(string.atom, services, value.c_str(), movieVersion);
                           const ScriptAtom nameAtom = calls.nameAtom(name.c_str());
                           if (player::ScriptThread* timeline = target->getScriptThread())
                             paths.setVariableByPath(timeline, nameAtom, string.atom);
                           else target->setVariable(nameAtom, string.atom, 0);
                           if (scriptTarget && scriptTarget != target)
                             scriptTarget->setVariable(nameAtom, string.atom, 0);
                         });
}

}  // namespace classic
