// The escaping that the HTML writer and the reader's normalised IMG text
// share: the five characters that would end a text or a quoted value
// early written as entities.
#pragma once

#include <cstdint>

#include "player/util/PlumoString.h"

namespace text {

// "&amp;", "&quot;", "&apos;", "&lt;" or "&gt;" for those five characters; null for any other.
const char* htmlEntityOf(uint32_t c);
void appendHtmlEscaped(player::PlumoString* out, const char* text);
// One space, the name, "=", and the escaped value in double quotes.
void appendHtmlAttribute(player::PlumoString* out, const char* name, const char* value);
void appendHtmlIntAttribute(player::PlumoString* out, const char* name, int32_t value);

}  // namespace text
