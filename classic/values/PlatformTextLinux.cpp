// The platform text converter on this system, through iconv. The system code
// page is Windows-1252; encodings 3, 4 and 5 are the Japanese, simplified
// Chinese and traditional Chinese double-byte code pages. Windows-1252 has no
// lead bytes.
//
// Invariant: every conversion opens and closes its own iconv descriptor, so
// the functions keep no state and may run on any thread.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "classic/values/PlatformText.h"
#include "gc/SystemMemory.h"

namespace classic {

namespace {

const char* iconvName(int encoding) {
  switch (encoding) {
    case 3:
      return "CP932";
    case 4:
      return "CP936";
    case 5:
      return "BIG5";
    default:
      return "CP1252";
  }
}

char* iconvToUtf8(const char* text, const char* from) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  size_t inLeft = std::strlen(text);
  size_t capacity = inLeft * 4 + 1;
  char* out = static_cast<char*>(gc::systemNew(capacity));
  char* in = const_cast<char*>(text);
  char* o = out;
  size_t outLeft = capacity - 1;
  size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) {
    gc::systemDelete(out);
    return nullptr;
  }
  *o = 0;
  return out;
}

}  // namespace

char* platformTextToUtf8(const char* text, int encoding, int flag, int extra) {
  (void)flag;
  (void)extra;
  return iconvToUtf8(text, iconvName(encoding));
}

char* copyStringAsUtf8(const char* text) { return iconvToUtf8(text, iconvName(6)); }

bool isDbcsLeadByte(uint8_t) { return false; }

}  // namespace classic
