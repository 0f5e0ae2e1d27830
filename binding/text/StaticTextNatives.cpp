// StaticText's text over the static-text snapshot (see StaticTextNatives.h).
#include "binding/text/StaticTextNatives.h"

#include <string>

#include "binding/display/ShapeClasses.h"
#include "player/display/SObject.h"
#include "player/display/StaticText.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora {

bool readStaticText(player::SObject* node, std::u16string* out) {
  bool lineBreak = false;
  if (!player::staticTextRange(node, 0, 2147483647, nullptr, out, &lineBreak)) return false;
  if (node->movieVersion() < 10 || out->empty()) return true;
  // The range's end is counted in glyphs: the joined text gives it, since
  // the snapshot clamps an open end to the glyphs and separators together.
  const std::u16string lineFeed(u"\n");
  return player::staticTextRange(node, 0, int32_t(out->size()) - 1, &lineFeed, out, &lineBreak);
}

String* StaticTextNatives::text(MethodEnv*, ScriptObject* self) {
  auto* object = dynamic_cast<DisplayObject*>(self);
  player::SObject* node = object ? object->coreObject() : nullptr;
  std::u16string text;
  if (!node || !readStaticText(node, &text)) return nullptr;
  return self->core()->newStringFromUtf16(text);
}

}  // namespace velmora
