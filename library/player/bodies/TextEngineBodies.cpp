// The compiled members of the text engine's value classes: the constructors
// of ElementFormat, FontDescription and TabStop, which assign each argument
// through the property's native setter, the clones of the two lockable
// classes, FontMetrics' constructor, which stores its nine arguments, the
// justifiers' constructors, clones and locale factory, the content
// elements' constructors with GroupElement's search of its elements, and
// TextLine's script half (its refused setters,
// mirror-region search and stage-point atom lookup), and TextBlock's
// constructor with the copies it keeps of justifiers and tab stops.
// Invariants: the setters run in one fixed order (a table below, shared by
// the constructor and the clone), so the first refused argument ends the
// construction and the arguments after it are never looked at; a format
// always ends with a font description, which its setter locks; a clone
// reads its source through the getters and builds an unlocked copy through
// the constructor, never touching the source's lock.
#include <array>
#include <cstddef>
#include <tuple>

#include "library/player/bodies/LongCalls.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/bodies/TypedVectors.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/system/PackageFunctions.h"
#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "library/player/playerAbc/text/engine/ElementFormat.h"
#include "library/player/playerAbc/text/engine/Justifiers.h"
#include "library/player/playerAbc/text/engine/TextBlock.h"
#include "library/player/playerAbc/text/engine/TextLine.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

// ElementFormat's properties after fontDescription, in the order of the
// constructor's parameters and of its assignments.
constexpr std::array<uint32_t, 16> kFormatProperties = {
    mn::ElementFormat_set_fontSize,
    mn::ElementFormat_set_color,
    mn::ElementFormat_set_alpha,
    mn::ElementFormat_set_textRotation,
    mn::ElementFormat_set_dominantBaseline,
    mn::ElementFormat_set_alignmentBaseline,
    mn::ElementFormat_set_baselineShift,
    mn::ElementFormat_set_kerning,
    mn::ElementFormat_set_trackingRight,
    mn::ElementFormat_set_trackingLeft,
    mn::ElementFormat_set_locale,
    mn::ElementFormat_set_breakOpportunity,
    mn::ElementFormat_set_digitCase,
    mn::ElementFormat_set_digitWidth,
    mn::ElementFormat_set_ligatureLevel,
    mn::ElementFormat_set_typographicCase,
};

// FontDescription's properties in the order of its constructor.
constexpr std::array<uint32_t, 6> kDescriptionProperties = {
    mn::FontDescription_set_fontName,      mn::FontDescription_set_fontWeight,
    mn::FontDescription_set_fontPosture,   mn::FontDescription_set_fontLookup,
    mn::FontDescription_set_renderingMode, mn::FontDescription_set_cffHinting,
};

// Each value through its property's setter, in table order.
template <size_t N>
void assignInOrder(MethodEnv* env, ScriptObject* self, const std::array<uint32_t, N>& names,
                   const std::array<Atom, N>& values) {
  for (size_t i = 0; i < N; ++i) aotSetPropertyAtom(env, names[i], self, values[i]);
}

// The values of the table's properties, read through their getters.
template <size_t N>
std::array<Atom, N> readInOrder(MethodEnv* env, ScriptObject* self, const std::array<uint32_t, N>& names) {
  std::array<Atom, N> values{};
  for (size_t i = 0; i < N; ++i) values[i] = aotGetPropertyAtom(env, names[i], self);
  return values;
}

// ArgumentError 2012 naming the class when the object under construction
// is an instance of the abstract class itself, told by its qualified name,
// so a subclass of any package passes.
void refuseAbstractInstance(MethodEnv* env, ScriptObject* self, uint32_t qualifiedName, uint32_t className) {
  ScriptObject* functions = atomObject(builtin::findStrict(env, mn::getQualifiedClassName));
  String* name = callByName<K::kString>(env, mn::getQualifiedClassName, functions, self->asAtom());
  if (name && name->equals(builtin::blockString(env, qualifiedName)))
    throwErrorByName(env, mn::ArgumentError, 2012, builtin::blockString(env, className));
}

// The base's construction of an element subclass: ContentElement's
// constructor with the format, the event mirror and the rotation.
void constructElementBase(MethodEnv* env, ScriptObject* self, ScriptObject* elementFormat,
                          ScriptObject* eventMirror, String* textRotation) {
  Atom argv[4] = {self->asAtom(), objectAtom(elementFormat), objectAtom(eventMirror),
                  stringAtom(textRotation)};
  aotConstructSuper(env, argv, 4);
}

// The base's construction of a justifier subclass: TextJustifier's
// constructor with the locale and the line justification.
void constructJustifierBase(MethodEnv* env, ScriptObject* self, String* locale, String* lineJustification) {
  Atom argv[3] = {self->asAtom(), stringAtom(locale), stringAtom(lineJustification)};
  aotConstructSuper(env, argv, 3);
}

// A new Vector.<TabStop> of new stops copied from the vector's, in order,
// its length read again before each element; a null element throws 1009
// before anything else is copied or stored.
ScriptObject* copyTabStops(MethodEnv* env, ScriptObject* stops) {
  ScriptObject* copy = newVectorOf(env, mn::TabStop, 0);
  for (uint32_t i = 0; i < uint32_t(atomToInt32(aotGetPropertyAtom(env, mn::length, stops))); ++i) {
    const Atom stop = stops->getUintProperty(i);
    if (!atomIsObject(stop)) aotThrowNullReceiver(env);
    ScriptObject* from = atomObject(stop);
    ScriptObject* made =
        constructByName(env, mn::TabStop, aotGetPropertyAtom(env, mn::TabStop_get_alignment, from),
                        aotGetPropertyAtom(env, mn::TabStop_get_position, from),
                        aotGetPropertyAtom(env, mn::TabStop_get_decimalAlignmentToken, from));
    copy->setUintProperty(i, made->asAtom());
  }
  return copy;
}

}  // namespace

Atom Methods::ElementFormat_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* fontDescription,
                                 double fontSize, uint32_t color, double alpha, String* textRotation,
                                 String* dominantBaseline, String* alignmentBaseline, double baselineShift,
                                 String* kerning, double trackingRight, double trackingLeft, String* locale,
                                 String* breakOpportunity, String* digitCase, String* digitWidth,
                                 String* ligatureLevel, String* typographicCase) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  AvmCore* core = env->core();
  if (!fontDescription) fontDescription = constructByName(env, mn::FontDescription);
  aotSetPropertyAtom(env, mn::ElementFormat_set_fontDescription, self, fontDescription->asAtom());
  assignInOrder(env, self, kFormatProperties,
                {core->doubleToAtom(fontSize), core->uintToAtom(color), core->doubleToAtom(alpha),
                 stringAtom(textRotation), stringAtom(dominantBaseline), stringAtom(alignmentBaseline),
                 core->doubleToAtom(baselineShift), stringAtom(kerning), core->doubleToAtom(trackingRight),
                 core->doubleToAtom(trackingLeft), stringAtom(locale), stringAtom(breakOpportunity),
                 stringAtom(digitCase), stringAtom(digitWidth), stringAtom(ligatureLevel),
                 stringAtom(typographicCase)});
  return kAtomUndefined;
}

ScriptObject* Methods::ElementFormat_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom description = aotGetPropertyAtom(env, mn::ElementFormat_get_fontDescription, self);
  Atom copy = kNullObjectAtom;
  if (atomToBoolean(description))
    copy = callByName<K::kAtom>(env, mn::FontDescription_clone, atomObject(description));
  const std::array<Atom, 16> values = readInOrder(env, self, kFormatProperties);
  return std::apply([&](auto... rest) { return constructByNameLong(env, mn::ElementFormat, copy, rest...); },
                    values);
}

Atom Methods::FontDescription_ctor(MethodEnv* env, ScriptObject* self, String* fontName, String* fontWeight,
                                   String* fontPosture, String* fontLookup, String* renderingMode,
                                   String* cffHinting) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  assignInOrder(env, self, kDescriptionProperties,
                {stringAtom(fontName), stringAtom(fontWeight), stringAtom(fontPosture),
                 stringAtom(fontLookup), stringAtom(renderingMode), stringAtom(cffHinting)});
  return kAtomUndefined;
}

ScriptObject* Methods::FontDescription_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const std::array<Atom, 6> values = readInOrder(env, self, kDescriptionProperties);
  return std::apply([&](auto... all) { return constructByName(env, mn::FontDescription, all...); }, values);
}

Atom Methods::TabStop_ctor(MethodEnv* env, ScriptObject* self, String* alignment, double position,
                           String* decimalAlignmentToken) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  aotSetPropertyAtom(env, mn::TabStop_set_alignment, self, stringAtom(alignment));
  aotSetPropertyAtom(env, mn::TabStop_set_position, self, env->core()->doubleToAtom(position));
  aotSetPropertyAtom(env, mn::TabStop_set_decimalAlignmentToken, self, stringAtom(decimalAlignmentToken));
  return kAtomUndefined;
}

Atom Methods::FontMetrics_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* emBox,
                               double strikethroughOffset, double strikethroughThickness,
                               double underlineOffset, double underlineThickness, double subscriptOffset,
                               double subscriptScale, double superscriptOffset, double superscriptScale) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  AvmCore* core = env->core();
  storeSlot(self, slot::FontMetrics_emBox, objectAtom(emBox));
  storeSlot(self, slot::FontMetrics_strikethroughOffset, core->doubleToAtom(strikethroughOffset));
  storeSlot(self, slot::FontMetrics_strikethroughThickness, core->doubleToAtom(strikethroughThickness));
  storeSlot(self, slot::FontMetrics_underlineOffset, core->doubleToAtom(underlineOffset));
  storeSlot(self, slot::FontMetrics_underlineThickness, core->doubleToAtom(underlineThickness));
  storeSlot(self, slot::FontMetrics_subscriptOffset, core->doubleToAtom(subscriptOffset));
  storeSlot(self, slot::FontMetrics_subscriptScale, core->doubleToAtom(subscriptScale));
  storeSlot(self, slot::FontMetrics_superscriptOffset, core->doubleToAtom(superscriptOffset));
  storeSlot(self, slot::FontMetrics_superscriptScale, core->doubleToAtom(superscriptScale));
  return kAtomUndefined;
}

Atom Methods::TextJustifier_ctor(MethodEnv* env, ScriptObject* self, String* locale,
                                 String* lineJustification) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  refuseAbstractInstance(env, self, str::plumo_text_engine__TextJustifier, str::TextJustifier);
  callByName<K::kVoid>(env, mn::TextJustifier_setLocale, self, locale);
  aotSetPropertyAtom(env, mn::TextJustifier_set_lineJustification, self, stringAtom(lineJustification));
  return kAtomUndefined;
}

// The base has nothing to copy; the subclasses override it.
ScriptObject* Methods::TextJustifier_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return nullptr;
}

// The first two characters choose the kind; the whole locale is kept.
ScriptObject* Methods::TextJustifier_static_getJustifierForLocale(MethodEnv* env, ScriptObject* self,
                                                                  String* locale) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!locale || locale->length() < 2) throwErrorByName(env, mn::ArgumentError, 2004);
  String* prefix = locale->substring(0, 2);
  for (uint32_t eastAsian : {str::zh, str::ja, str::ko})
    if (prefix->equals(builtin::blockString(env, eastAsian)))
      return constructByName(env, mn::EastAsianJustifier, locale);
  return constructByName(env, mn::SpaceJustifier, locale);
}

Atom Methods::SpaceJustifier_ctor(MethodEnv* env, ScriptObject* self, String* locale,
                                  String* lineJustification, AotBool letterSpacing) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructJustifierBase(env, self, locale, lineJustification);
  aotSetPropertyAtom(env, mn::SpaceJustifier_set_letterSpacing, self, flagAtom(letterSpacing));
  return kAtomUndefined;
}

// The spacings are copied by the native, past the setters' order checks.
ScriptObject* Methods::SpaceJustifier_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* copy =
      constructByName(env, mn::SpaceJustifier, aotGetPropertyAtom(env, mn::TextJustifier_get_locale, self),
                      aotGetPropertyAtom(env, mn::TextJustifier_get_lineJustification, self),
                      aotGetPropertyAtom(env, mn::SpaceJustifier_get_letterSpacing, self));
  callByName<K::kVoid>(env, mn::SpaceJustifier_cloneSpacing, copy, self);
  return copy;
}

Atom Methods::EastAsianJustifier_ctor(MethodEnv* env, ScriptObject* self, String* locale,
                                      String* lineJustification, String* justificationStyle) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructJustifierBase(env, self, locale, lineJustification);
  aotSetPropertyAtom(env, mn::EastAsianJustifier_set_justificationStyle, self,
                     stringAtom(justificationStyle));
  return kAtomUndefined;
}

ScriptObject* Methods::EastAsianJustifier_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return constructByName(env, mn::EastAsianJustifier,
                         aotGetPropertyAtom(env, mn::TextJustifier_get_locale, self),
                         aotGetPropertyAtom(env, mn::TextJustifier_get_lineJustification, self),
                         aotGetPropertyAtom(env, mn::EastAsianJustifier_get_justificationStyle, self));
}

Atom Methods::ContentElement_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* elementFormat,
                                  ScriptObject* eventMirror, String* textRotation) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  refuseAbstractInstance(env, self, str::plumo_text_engine__ContentElement, str::ContentElement);
  aotSetPropertyAtom(env, mn::ContentElement_set_elementFormat, self, objectAtom(elementFormat));
  aotSetPropertyAtom(env, mn::ContentElement_set_eventMirror, self, objectAtom(eventMirror));
  aotSetPropertyAtom(env, mn::ContentElement_set_textRotation, self, stringAtom(textRotation));
  return kAtomUndefined;
}

Atom Methods::GraphicElement_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* graphic,
                                  double elementWidth, double elementHeight, ScriptObject* elementFormat,
                                  ScriptObject* eventMirror, String* textRotation) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructElementBase(env, self, elementFormat, eventMirror, textRotation);
  AvmCore* core = env->core();
  aotSetPropertyAtom(env, mn::GraphicElement_set_elementWidth, self, core->doubleToAtom(elementWidth));
  aotSetPropertyAtom(env, mn::GraphicElement_set_elementHeight, self, core->doubleToAtom(elementHeight));
  aotSetPropertyAtom(env, mn::GraphicElement_set_graphic, self, objectAtom(graphic));
  return kAtomUndefined;
}

Atom Methods::TextElement_ctor(MethodEnv* env, ScriptObject* self, String* text, ScriptObject* elementFormat,
                               ScriptObject* eventMirror, String* textRotation) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructElementBase(env, self, elementFormat, eventMirror, textRotation);
  aotSetPropertyAtom(env, mn::TextElement_set_text, self, stringAtom(text));
  return kAtomUndefined;
}

// The base with the format, mirror and rotation, then the elements through
// setElements whether or not they are null.
Atom Methods::GroupElement_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* elements,
                                ScriptObject* elementFormat, ScriptObject* eventMirror,
                                String* textRotation) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructElementBase(env, self, elementFormat, eventMirror, textRotation);
  callByName<K::kVoid>(env, mn::GroupElement_setElements, self, elements);
  return kAtomUndefined;
}

// The first index whose element equals the argument, the count read again
// before each comparison; -1 after the last (so for null: elements never
// are).
int32_t Methods::GroupElement_getElementIndex(MethodEnv* env, ScriptObject* self, ScriptObject* element) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  for (int32_t i = 0; i < atomToInt32(aotGetPropertyAtom(env, mn::GroupElement_get_elementCount, self));
       ++i) {
    const Atom at = callByName<K::kAtom>(env, mn::GroupElement_getElementAt, self, i);
    if (atomEquals(core, at, objectAtom(element)) == kTrueAtom) return i;
  }
  return -1;
}

// userData is undefined from the slot's default; the container's
// constructor runs.
Atom Methods::TextLine_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[1] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  return kAtomUndefined;
}

// The focus and menu properties a line does not have: refused, unchanged.
#define PLUMO_TEXT_LINE_REFUSED_SETTER(name, Value)                              \
  void Methods::TextLine_set_##name(MethodEnv* env, ScriptObject* self, Value) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                         \
    throwErrorByName(env, mn::IllegalOperationError, 2181);                      \
  }
PLUMO_TEXT_LINE_REFUSED_SETTER(focusRect, Atom)
PLUMO_TEXT_LINE_REFUSED_SETTER(tabChildren, AotBool)
PLUMO_TEXT_LINE_REFUSED_SETTER(tabEnabled, AotBool)
PLUMO_TEXT_LINE_REFUSED_SETTER(tabIndex, int32_t)
PLUMO_TEXT_LINE_REFUSED_SETTER(contextMenu, ScriptObject*)
#undef PLUMO_TEXT_LINE_REFUSED_SETTER

// The first region of mirrorRegions whose mirror equals the argument, the
// length read again before each element.
ScriptObject* Methods::TextLine_getMirrorRegion(MethodEnv* env, ScriptObject* self, ScriptObject* mirror) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom regions = aotGetPropertyAtom(env, mn::TextLine_get_mirrorRegions, self);
  if (!atomIsObject(regions)) return nullptr;
  ScriptObject* list = atomObject(regions);
  AvmCore* core = env->core();
  for (int32_t i = 0; i < atomToInt32(aotGetPropertyAtom(env, mn::length, list)); ++i) {
    const Atom region = list->getUintProperty(uint32_t(i));
    if (!atomIsObject(region)) continue;
    const Atom its = aotGetPropertyAtom(env, mn::TextLineMirrorRegion_get_mirror, atomObject(region));
    if (atomEquals(core, its, objectAtom(mirror)) == kTrueAtom) return atomObject(region);
  }
  return nullptr;
}

// Kept for old content: there is nothing to flush.
void Methods::TextLine_flushAtomData(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

// The stage point in the line's own coordinates, through globalToLocal.
int32_t Methods::TextLine_getAtomIndexAtPoint(MethodEnv* env, ScriptObject* self, double stageX,
                                              double stageY) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* point = constructByName(env, mn::Point, stageX, stageY);
  ScriptObject* local = callByName<K::kObject>(env, mn::DisplayObject_globalToLocal, self, point);
  checkNotNull(env, local);
  const double x = atomToNumber(aotGetPropertyAtom(env, mn::Point_x, local));
  const double y = atomToNumber(aotGetPropertyAtom(env, mn::Point_y, local));
  return callByName<K::kInt>(env, mn::TextLine_doGetAtomIndexAtPoint, self, x, y);
}

Atom Methods::TextBlock_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* content,
                             ScriptObject* tabStops, ScriptObject* textJustifier, String* lineRotation,
                             String* baselineZero, int32_t bidiLevel, AotBool applyNonLinearFontScaling,
                             ScriptObject* baselineFontDescription, double baselineFontSize) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  if (content) aotSetPropertyAtom(env, mn::TextBlock_set_content, self, content->asAtom());
  if (tabStops) aotSetPropertyAtom(env, mn::TextBlock_set_tabStops, self, tabStops->asAtom());
  if (!textJustifier) {
    ScriptObject* justifiers = builtin::definitionByName(env, mn::TextJustifier);
    textJustifier = callByName<K::kObject>(env, mn::TextJustifier_static_getJustifierForLocale, justifiers,
                                           builtin::blockString(env, str::en));
  }
  aotSetPropertyAtom(env, mn::TextBlock_set_textJustifier, self, objectAtom(textJustifier));
  aotSetPropertyAtom(env, mn::TextBlock_set_lineRotation, self, stringAtom(lineRotation));
  if (baselineZero && baselineZero->length() > 0)
    aotSetPropertyAtom(env, mn::TextBlock_set_baselineZero, self, baselineZero->asAtom());
  AvmCore* core = env->core();
  aotSetPropertyAtom(env, mn::TextBlock_set_bidiLevel, self, core->intToAtom(bidiLevel));
  aotSetPropertyAtom(env, mn::TextBlock_set_applyNonLinearFontScaling, self,
                     flagAtom(applyNonLinearFontScaling));
  if (baselineFontDescription) {
    aotSetPropertyAtom(env, mn::TextBlock_set_baselineFontDescription, self,
                       baselineFontDescription->asAtom());
    aotSetPropertyAtom(env, mn::TextBlock_set_baselineFontSize, self, core->doubleToAtom(baselineFontSize));
  }
  return kAtomUndefined;
}

// A new clone on every read: a script never holds the block's justifier.
ScriptObject* Methods::TextBlock_get_textJustifier(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* stored = callByName<K::kObject>(env, mn::TextBlock_getTextJustifier, self);
  return callByName<K::kObject>(env, mn::TextJustifier_clone, stored);
}

// The value's clone, or null for the native to refuse (2007).
void Methods::TextBlock_set_textJustifier(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* copy = value ? callByName<K::kObject>(env, mn::TextJustifier_clone, value) : nullptr;
  callByName<K::kVoid>(env, mn::TextBlock_setTextJustifier, self, copy);
}

ScriptObject* Methods::TextBlock_get_tabStops(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* stored = callByName<K::kObject>(env, mn::TextBlock_getTabStops, self);
  return stored ? copyTabStops(env, stored) : nullptr;
}

// The copies are made (and a null stop refused) before the native tests
// and stores them.
void Methods::TextBlock_set_tabStops(MethodEnv* env, ScriptObject* self, ScriptObject* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* copy = value ? copyTabStops(env, value) : nullptr;
  callByName<K::kVoid>(env, mn::TextBlock_setTabStops, self, copy);
}

}  // namespace velmora::abc::player
