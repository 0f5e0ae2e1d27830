// The text of a StaticText (player class 391): the characters of the
// static text's glyph records, read through the display core's snapshot of
// the placed node. Lines are joined with nothing between them in movies
// below version 10 and by one LF from version 10 on.
#pragma once

#include <string>

namespace player {
class SObject;
}

namespace velmora {

class MethodEnv;
class ScriptObject;
class String;

// The text of a static-text node by its movie's version; false when the
// snapshot fails.
bool readStaticText(player::SObject* node, std::u16string* out);

// The natives take the receiver as the block's tables pass it.
struct StaticTextNatives {
  // Null when the object has no node or its snapshot fails.
  static String* text(MethodEnv* env, ScriptObject* self);
};

}  // namespace velmora
