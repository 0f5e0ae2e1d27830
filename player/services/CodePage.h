// The platform utilities' text conversions for paths: system code-page text
// (Mac OS Roman on this platform) to UTF-8 and UTF-8 to UTF-16.
//
// Invariant: every result is new text from systemNew (free it with
// gc::systemDelete), or null when the input is null or cannot be converted.
#pragma once

#include <cstdint>

namespace player {

char* convertCodePageToUtf8(const char* text);
// A plain copy of valid UTF-8, otherwise the text read as code page and converted.
char* copyStringAsUtf8(const char* text);
bool isValidUtf8(const char* text);
char16_t* utf8ToUtf16Copy(const char* text);

}  // namespace player
