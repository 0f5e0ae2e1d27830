// The XML text services of the core that the E4X classes rely on: whether a
// value is a valid XML name (an NCName: no colons), the escaping of
// attribute values and of element text, and the XML text of any value. The
// character classes are those of XML 1.0 (Second Edition), tested per
// UTF-16 code unit, so a character outside the basic plane is never part of
// a name.
//
// Invariant: escaping keeps every code unit that it does not replace,
// surrogates included (each unit goes through UTF-8 on its own and comes
// back as the same unit).
#pragma once

#include "vm/core/values/Atom.h"

namespace velmora {

class AvmCore;
class String;

// False for undefined, every null and the empty text.
bool isXMLName(AvmCore* core, Atom value);
// The value's text with NUL, tab, line feed, carriage return, '"', '&' and
// '<' replaced by their references.
String* escapeAttributeValue(AvmCore* core, Atom value);
// The text with NUL, '&', '<' and '>' replaced; with trim, white space (tab,
// line feed, carriage return, space) at both ends is dropped first.
String* escapeElementValue(AvmCore* core, String* text, bool trim);
// "null", "undefined", the text of booleans and numbers, else the trimmed
// element escaping of the value's text.
String* toXMLString(AvmCore* core, Atom value);

}  // namespace velmora
