// The compiled constructors of the text description classes: TextFormat,
// which assigns each of its thirteen arguments through the property's
// native setter unless the argument is null or undefined, and the plain
// records (CSMSettings, TextLineMetrics, TextExtent, TextRun and the input
// method's CompositionAttributeRange), which store their arguments in
// parameter order without checks or conversions.
// Invariant: TextFormat's setters run in parameter order and the first that
// throws ends the construction, so an argument after a refused one is never
// assigned; a null argument leaves its property unset (it reads null), while
// 0, false and the empty string are values and are set.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/text/InputMethod.h"
#include "library/player/playerAbc/text/TextFormats.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora::abc::player {
namespace {

// One constructor argument of TextFormat, assigned when it is not null.
void setIfGiven(MethodEnv* env, ScriptObject* self, uint32_t name, Atom value) {
  if (!atomIsNullOrUndefined(value)) aotSetPropertyAtom(env, name, self, value);
}
void setIfGiven(MethodEnv* env, ScriptObject* self, uint32_t name, String* value) {
  if (value) aotSetPropertyString(env, name, self, value);
}

}  // namespace

Atom Methods::TextFormat_ctor(MethodEnv* env, ScriptObject* self, String* font, Atom size, Atom color,
                              Atom bold, Atom italic, Atom underline, String* url, String* target,
                              String* align, Atom leftMargin, Atom rightMargin, Atom indent, Atom leading) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  setIfGiven(env, self, mn::TextFormat_get_font, font);
  setIfGiven(env, self, mn::TextFormat_get_size, size);
  setIfGiven(env, self, mn::TextFormat_get_color, color);
  setIfGiven(env, self, mn::TextFormat_get_bold, bold);
  setIfGiven(env, self, mn::TextFormat_get_italic, italic);
  setIfGiven(env, self, mn::TextFormat_get_underline, underline);
  setIfGiven(env, self, mn::TextFormat_get_url, url);
  setIfGiven(env, self, mn::TextFormat_get_target, target);
  setIfGiven(env, self, mn::TextFormat_get_align, align);
  setIfGiven(env, self, mn::TextFormat_get_leftMargin, leftMargin);
  setIfGiven(env, self, mn::TextFormat_get_rightMargin, rightMargin);
  setIfGiven(env, self, mn::TextFormat_get_indent, indent);
  setIfGiven(env, self, mn::TextFormat_get_leading, leading);
  return kAtomUndefined;
}

Atom Methods::CSMSettings_ctor(MethodEnv* env, ScriptObject* self, double fontSize, double insideCutoff,
                               double outsideCutoff) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  AvmCore* core = env->core();
  storeSlot(self, slot::CSMSettings_fontSize, core->doubleToAtom(fontSize));
  storeSlot(self, slot::CSMSettings_insideCutoff, core->doubleToAtom(insideCutoff));
  storeSlot(self, slot::CSMSettings_outsideCutoff, core->doubleToAtom(outsideCutoff));
  return kAtomUndefined;
}

Atom Methods::TextLineMetrics_ctor(MethodEnv* env, ScriptObject* self, double x, double width, double height,
                                   double ascent, double descent, double leading) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  AvmCore* core = env->core();
  storeSlot(self, slot::TextLineMetrics_x, core->doubleToAtom(x));
  storeSlot(self, slot::TextLineMetrics_width, core->doubleToAtom(width));
  storeSlot(self, slot::TextLineMetrics_height, core->doubleToAtom(height));
  storeSlot(self, slot::TextLineMetrics_ascent, core->doubleToAtom(ascent));
  storeSlot(self, slot::TextLineMetrics_descent, core->doubleToAtom(descent));
  storeSlot(self, slot::TextLineMetrics_leading, core->doubleToAtom(leading));
  return kAtomUndefined;
}

Atom Methods::TextExtent_ctor(MethodEnv* env, ScriptObject* self, double width, double height,
                              double textFieldWidth, double textFieldHeight, double ascent, double descent) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  AvmCore* core = env->core();
  storeSlot(self, slot::TextExtent_width, core->doubleToAtom(width));
  storeSlot(self, slot::TextExtent_height, core->doubleToAtom(height));
  storeSlot(self, slot::TextExtent_textFieldWidth, core->doubleToAtom(textFieldWidth));
  storeSlot(self, slot::TextExtent_textFieldHeight, core->doubleToAtom(textFieldHeight));
  storeSlot(self, slot::TextExtent_ascent, core->doubleToAtom(ascent));
  storeSlot(self, slot::TextExtent_descent, core->doubleToAtom(descent));
  return kAtomUndefined;
}

Atom Methods::TextRun_ctor(MethodEnv* env, ScriptObject* self, int32_t beginIndex, int32_t endIndex,
                           ScriptObject* textFormat) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  AvmCore* core = env->core();
  storeSlot(self, slot::TextRun_beginIndex, core->intToAtom(beginIndex));
  storeSlot(self, slot::TextRun_endIndex, core->intToAtom(endIndex));
  storeSlot(self, slot::TextRun_textFormat, objectAtom(textFormat));
  return kAtomUndefined;
}

Atom Methods::CompositionAttributeRange_ctor(MethodEnv* env, ScriptObject* self, int32_t relativeStart,
                                             int32_t relativeEnd, AotBool selected, AotBool converted) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  AvmCore* core = env->core();
  storeSlot(self, slot::CompositionAttributeRange_relativeStart, core->intToAtom(relativeStart));
  storeSlot(self, slot::CompositionAttributeRange_relativeEnd, core->intToAtom(relativeEnd));
  storeSlot(self, slot::CompositionAttributeRange_selected, flagAtom(selected));
  storeSlot(self, slot::CompositionAttributeRange_converted, flagAtom(converted));
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
