// What the classic converters need from the platform: the converter of
// encodings 3 to 6 and the lead bytes of the active multibyte code page.
// Declared here, defined by the platform's text utilities.
//
// Invariant: every function accepts any bytes and gives new text (or a
// plain answer); none keeps state between calls.
#pragma once

#include <cstdint>

namespace classic {

// New UTF-8 text of `text` in encoding 3 to 6 (6: the system code page),
// or null when it cannot be converted.
char* platformTextToUtf8(const char* text, int encoding, int flag, int extra);
// New UTF-8 text of text in the system code page.
char* copyStringAsUtf8(const char* text);
bool isDbcsLeadByte(uint8_t byte);

}  // namespace classic
