// Code-page and UTF-16 conversions through iconv and a small UTF-8 decoder.
#include "player/services/CodePage.h"

#include <iconv.h>

#include <cstring>

#include "gc/SystemMemory.h"
#include "player/movie/util/TextHelpers.h"

namespace player {

// Text is validated by decoding it to the end, and the outcome picks the path: valid UTF-8 is
// copied or widened to UTF-16, while copyStringAsUtf8 hands anything else to iconv as code-page
// text. decodeUtf8 is the shared step, moving the pointer past a good sequence and leaving it in
// place on a bad one. Its 0 can stand for failure because callers test for the terminator first.
char* convertCodePageToUtf8(const char* text) {
  if (!text) return nullptr;
  iconv_t cd = iconv_open("UTF-8", "MACINTOSH");
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  size_t inLeft = strlen(text);
  // One code-page byte becomes at most three UTF-8 bytes.
  const size_t capacity = inLeft * 3 + 1;
  char* out = static_cast<char*>(gc::systemNew(capacity));
  char* in = const_cast<char*>(text);
  char* cursor = out;
  // One byte is held back for the terminator, which iconv does not write.
  size_t outLeft = capacity - 1;
  const size_t done = iconv(cd, &in, &inLeft, &cursor, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) {
    gc::systemDelete(out);
    return nullptr;
  }
  *cursor = 0;
  return out;
}

// Decodes one sequence at p; 0 and no advance for a malformed one.
static uint32_t decodeUtf8(const unsigned char*& p) {
  const unsigned char lead = *p;
  const int extra = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
  if (extra < 0) return 0;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
  // bytes. For C3 A9 that gives 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
  uint32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    // The terminator fails this test too, so a sequence cut short by the end of the text is never
    // read past it.
    if ((p[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (p[i] & 0x3F);
  }
  static const uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[extra] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return 0;
  p += extra + 1;
  return value;
}

bool isValidUtf8(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    if (decodeUtf8(p) == 0) return false;
  }
  return true;
}

char* copyStringAsUtf8(const char* text) {
  if (!text) return nullptr;
  return isValidUtf8(text) ? copyText(text) : convertCodePageToUtf8(text);
}

char16_t* utf8ToUtf16Copy(const char* text) {
  if (!text || !isValidUtf8(text)) return nullptr;
  // One unit per input byte is enough: four bytes become at most two units, and shorter sequences
  // become one.
  char16_t* out = static_cast<char16_t*>(gc::systemNew((strlen(text) + 1) * sizeof(char16_t)));
  char16_t* cursor = out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    const uint32_t c = decodeUtf8(p);
    // For U+1F600 the remainder is 0xF600, which gives the pair D83D DE00.
    if (c >= 0x10000) {
      *cursor++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *cursor++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      *cursor++ = static_cast<char16_t>(c);
    }
  }
  *cursor = 0;
  return out;
}

}  // namespace player
