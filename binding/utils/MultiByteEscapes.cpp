#include "binding/utils/MultiByteEscapes.h"

#include "gc/alloc/SystemMemory.h"
#include "player/util/CodePages.h"
#include "player/util/TextHelpers.h"

namespace velmora {
namespace {

// A platform conversion of NUL-ended text applied to each stretch between
// zero bytes; the zero bytes are kept.
template <class Convert>
std::string convertAroundZeros(std::string_view bytes, Convert convert) {
  std::string out;
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find('\0', start);
    if (end == std::string_view::npos) end = bytes.size();
    if (end > start) {
      const std::string piece(bytes.substr(start, end - start));
      char* converted = convert(piece.c_str());
      out += converted;
      gc::systemDelete(converted);
    }
    if (end == bytes.size()) break;
    out += '\0';
    start = end + 1;
  }
  return out;
}

std::string systemCodePageToUtf8(std::string_view bytes) {
  return convertAroundZeros(bytes, [](const char* text) { return platform::textKindToUtf8(text, 6, 0, 0); });
}

std::string ensureUtf8(std::string_view bytes) {
  return convertAroundZeros(bytes, [](const char* text) { return platform::copyStringAsUTF8(text, 0); });
}

bool isAsciiAlphanumeric(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool multiByteEnsuresUtf8(bool useCodePage, int32_t movieVersion) { return useCodePage && movieVersion > 5; }

MultiByteCodePage multiByteCodePage(bool useCodePage, int32_t movieVersion) {
  if (!useCodePage) return MultiByteCodePage::kNone;
  return movieVersion < 10 ? MultiByteCodePage::kRuns : MultiByteCodePage::kWhole;
}

std::string escapeMultiByteText(std::string_view utf8, bool ensureUtf8Text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::string checked = ensureUtf8Text ? ensureUtf8(utf8) : std::string();
  const std::string_view text = ensureUtf8Text ? std::string_view(checked) : utf8;
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (isAsciiAlphanumeric(byte)) {
      out += ch;
    } else {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    }
  }
  return out;
}

std::string unescapeMultiByteText(std::string_view text, MultiByteCodePage codePage) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    // A run of escapes; a malformed one ends it and drops what it read.
    std::string run;
    while (i < text.size() && text[i] == '%') {
      const int high = i + 1 < text.size() ? player::hexDigitValue(text[i + 1]) : -1;
      if (high < 0) {
        i += i + 1 < text.size() ? 2 : 1;
        break;
      }
      const int low = i + 2 < text.size() ? player::hexDigitValue(text[i + 2]) : -1;
      if (low < 0) {
        i += i + 2 < text.size() ? 3 : 2;
        break;
      }
      run += static_cast<char>(high * 16 + low);
      i += 3;
    }
    out += codePage == MultiByteCodePage::kRuns ? systemCodePageToUtf8(run) : run;
  }
  return codePage == MultiByteCodePage::kWhole ? systemCodePageToUtf8(out) : out;
}

}  // namespace velmora
