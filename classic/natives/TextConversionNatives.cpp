// The classic text conversions (id 100): escape, unescape, parseInt,
// parseFloat, the debugger's text hook and the XML entity escape, each of
// the text of the first argument.
//
// Invariant: malformed input is never an error: bad escapes are dropped,
// unreadable numbers are NaN, and no argument (or no text) leaves the
// result undefined. Decoding never reads past the text's terminator.
#include <string>

#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/StringRep16.h"
#include "player/util/TextConversions.h"
#include "gc/alloc/SystemMemory.h"
#include "player/util/NumberText.h"
#include "player/util/NumericHelpers.h"
#include "player/util/PlumoString.h"
#include "player/util/TextHelpers.h"

namespace classic {

namespace {

// The encoding the system code page converts from when the player's
// code-page flag is set: the platform's code pages here are single-byte,
// so the Western code page.
constexpr int kWesternCodePage = 3;

// The whole length of a UTF-8 sequence that the lead byte begins (lead
// bytes from C0), 1 for any other byte.
int sequenceLength(uint8_t lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return 6;
}

// The URL decoding of unescape into out; see the handler's table.
void unescapeText(const char* text, int32_t version, bool keepSequences, player::PlumoString& out) {
  const char* p = text;
  while (*p) {
    const auto b = static_cast<uint8_t>(*p);
    const int n = keepSequences ? sequenceLength(b) : 1;
    if (n > 1) {
      for (int i = 1; i < n; ++i)
        if (!p[i]) return;  // a sequence cut by the end is dropped
      out.appendN(p, size_t(n));
      p += n;
      continue;
    }
    if (b == '%') {
      if (!p[1]) return;
      const int high = player::hexDigitValue(p[1]);
      if (high < 0) {
        p += 2;
        continue;
      }
      if (!p[2]) return;
      const int low = player::hexDigitValue(p[2]);
      if (low >= 0) {
        const int byte = high * 16 + low;
        // A decoded NUL ends the text up to version 8; later versions keep
        // the escape as written.
        if (byte == 0 && version <= 8) return;
        if (byte == 0) out.appendN(p, 3);
        else out.appendChar(char(byte));
      }
      p += 3;
      continue;
    }
    out.appendChar(b == '+' ? ' ' : char(b));
    ++p;
  }
}

// parseInt: a hexadecimal prefix (after one sign) reads the digits after
// it, an octal text reads in radix 8, a second argument gives the radix.
// A signed prefixed text such as "-0x1F" gives the signed value (-31): the
// prefix test looks past the sign, so the digits are read past it too.
double parseIntText(ClassicNativeCall* call, const char* text) {
  const bool hex = player::isHexPrefixText(text);
  int radix = 10;
  if (call->argc >= 2) radix = int(nativeInteger(call->player->calls(), call->argv[1]));
  else if (hex) radix = 16;
  else if (player::isOctalText(text)) radix = 8;
  if (!hex) return player::parseRadixInteger(text, radix);
  bool negative = false;
  const char* digits = player::parseSign(text, &negative) + 2;
  const double value = player::parseRadixInteger(digits, radix);
  return negative ? -value : value;
}

// The result string of C text: empty text leaves the result undefined for
// movies of version 5 and below and gives the empty string from 6.
void setTextResult(ClassicNativeCall* call, const char* text, int32_t version) {
  if ((!text || !*text) && version <= 5) return;
  ScriptAtom::setUndefined(call->result);
  ScriptAtom::initStringFromText(call->result, call->player->services(), text ? text : "", version);
}

}  // namespace

void textConversionNatives(ClassicNativeCall* call) {
  if (call->argc == 0) return;
  ClassicNatives& natives = *call->player;
  ClassicCalls& calls = natives.calls();
  ClassicPlayerServices& services = calls.services();
  NativeText text(calls.atomToNewText(call->argv[0]));
  if (!text.text) return;
  const int32_t version = services.codeVersion();
  const bool codePage = version >= 6 && natives.host().useCodePage();
  switch (call->methodIndex) {
    case 0: {
      player::PlumoString encoded;
      encoded.appendUrlEncoded(text.text, version, false, codePage);
      setTextResult(call, encoded.c_str(), version);
      return;
    }
    case 1: {
      player::PlumoString decoded;
      unescapeText(text.text, version, version >= 6 && !codePage, decoded);
      if (!codePage) {
        setTextResult(call, decoded.c_str(), version);
        return;
      }
      NativeText utf8(convertTextToUtf8(decoded.c_str() ? decoded.c_str() : "", kWesternCodePage, 0, 0));
      if (utf8.text) setTextResult(call, utf8.text, version);
      return;
    }
    case 2:
      ScriptAtom::setNumber(call->result, parseIntText(call, text.text), services);
      return;
    case 3: {
      double value = 0;
      if (!player::parseDecimalNumber(text.text, &value, false)) value = player::makeNaN();
      ScriptAtom::setNumber(call->result, value, services);
      return;
    }
    case 5: {
      StringRep16* escaped = calls.atomToWideString(call->argv[0]);
      escapeXMLText(services, version, escaped);
      ScriptAtom::setUndefined(call->result);
      ScriptAtom::initString(call->result, escaped);
      return;
    }
    default:
      // Index 4 hands the text to the debugger, which does nothing here.
      return;
  }
}

}  // namespace classic
