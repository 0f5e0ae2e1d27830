// The compiled members of StyleSheet: the style objects kept in _css (each
// a private one-level copy of what was set or parsed), the TextFormat made
// from each by transform and kept by the native _styles map, and the
// refresh of the fields that use the sheet through _update. Parsing CSS,
// colours and font lists is native.
// Invariants: a style name is lower-cased before it is stored or read; a
// style handed out or taken in is always a copy; setStyle and parseCSS
// store the style in _css before its format is made, so a transform that
// throws (an align outside the four names) leaves _css changed, _styles
// as it was and no refresh, the sheet's partial update.
#include "library/player/bodies/DynamicEntries.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/text/StyleSheet.h"
#include "library/player/playerAbc/text/TextFormats.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/values/BuiltinType.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

Atom cssOf(MethodEnv* env, ScriptObject* self) { return aotGetPropertyAtom(env, mn::StyleSheet__css, self); }

// The style name in lower case: TypeError 1009 for null, as the method call
// on a null name raises.
String* lowerName(MethodEnv* env, String* name) {
  if (!name) aotThrowNullReceiver(env);
  return name->toLowerCase();
}

// Whether typeof gives "object": every null, and objects that are neither
// functions nor XML values.
bool typeOfIsObject(Atom value) {
  if (atomIsUndefined(value)) return false;
  if (atomIsNull(value)) return true;
  if (!atomIsObject(value)) return false;
  constexpr uint32_t kOther = (1u << kBuiltinFunction) | (1u << kBuiltinMethodClosure) | (1u << kBuiltinXML) |
                              (1u << kBuiltinXMLList);
  return !atomIsBuiltinTypeMask(value, kOther);
}

// _copy's body: null unless typeof gives "object"; else a new Object with
// the value's enumerable properties, one level deep. The sheet's own calls
// come here directly with the value they read, so a missing style
// (undefined) stays null rather than becoming the null an Object
// parameter would make of it.
Atom copyOf(MethodEnv* env, Atom o) {
  if (!typeOfIsObject(o)) return kNullObjectAtom;
  ScriptObject* copy = constructByName(env, mn::Object);
  forEachName(env, o, [&](ScriptObject*, Atom nameAtom) {
    String* name = stringOrNull(env, nameAtom);
    copy->setAtomProperty(name->asAtom(), entryOf(env, o, name));
  });
  return copy->asAtom();
}

// ---- transform's steps ----

class Transform {
 public:
  Transform(MethodEnv* env, Atom style, ScriptObject* format)
      : m_env(env), m_style(style), m_format(format) {}

  // The style property of the block string's name.
  Atom read(uint32_t name) const { return entryOf(m_env, m_style, blockString(m_env, name)); }
  static bool present(Atom value) { return atomToBoolean(value); }
  bool equals(Atom value, uint32_t text) const {
    return atomEquals(m_env->core(), value, blockString(m_env, text)->asAtom()) == kTrueAtom;
  }
  void set(uint32_t property, Atom value) const { aotSetPropertyAtom(m_env, property, m_format, value); }
  void setFlag(uint32_t property, bool on) const { set(property, booleanAtom(on)); }
  void setNumber(uint32_t property, double value) const { set(property, m_env->core()->doubleToAtom(value)); }
  // parseInt(value) or parseFloat(value), the global functions.
  double parsed(uint32_t function, Atom value) const {
    auto* owner = static_cast<ScriptObject*>(atomPtr(builtin::findStrict(m_env, function)));
    return callByName<K::kNumber>(m_env, function, owner, value);
  }
  // Present: the property is set to its parseInt.
  void setParsedInt(uint32_t name, uint32_t property) const {
    const Atom value = read(name);
    if (present(value)) setNumber(property, parsed(mn::parseInt, value));
  }
  // "a" sets true, "b" false; anything else leaves the property unset.
  void setChoice(uint32_t name, uint32_t whenTrue, uint32_t whenFalse, uint32_t property) const {
    const Atom value = read(name);
    if (equals(value, whenTrue)) setFlag(property, true);
    else if (equals(value, whenFalse)) setFlag(property, false);
  }

  MethodEnv* env() const { return m_env; }
  ScriptObject* format() const { return m_format; }

 private:
  MethodEnv* m_env;
  Atom m_style;
  ScriptObject* m_format;
};

}  // namespace

Atom Methods::StyleSheet_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::storeSlot(self, slot::StyleSheet__css, constructByName(env, mn::Object)->asAtom());
  constructBase(env, self);
  aotSetPropertyAtom(env, mn::StyleSheet_get__styles, self, constructByName(env, mn::Object)->asAtom());
  return kAtomUndefined;
}

Atom Methods::StyleSheet_getStyle(MethodEnv* env, ScriptObject* self, String* styleName) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom style = entryOf(env, cssOf(env, self), lowerName(env, styleName));
  return copyOf(env, style);
}

void Methods::StyleSheet_setStyle(MethodEnv* env, ScriptObject* self, String* styleName, Atom styleObject) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* name = lowerName(env, styleName);
  setEntry(env, cssOf(env, self), name, copyOf(env, styleObject));
  callByName<K::kVoid>(env, mn::StyleSheet_doTransform, self, name);
  callByName<K::kVoid>(env, mn::StyleSheet__update, self);
}

void Methods::StyleSheet_clear(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::storeSlot(self, slot::StyleSheet__css, constructByName(env, mn::Object)->asAtom());
  aotSetPropertyAtom(env, mn::StyleSheet_get__styles, self, constructByName(env, mn::Object)->asAtom());
  callByName<K::kVoid>(env, mn::StyleSheet__update, self);
}

ArrayObject* Methods::StyleSheet_get_styleNames(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* names = env->toplevel()->arrayClass()->newArray(0);
  forEachName(env, cssOf(env, self), [&](ScriptObject*, Atom name) { names->push(&name, 1); });
  return names;
}

ScriptObject* Methods::StyleSheet_transform(MethodEnv* env, ScriptObject* self, Atom formatObject) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (atomIsNullOrUndefined(formatObject)) return nullptr;
  const Transform t(env, formatObject, constructByName(env, mn::TextFormat));
  Atom value = t.read(str::textAlign);
  if (t.present(value)) t.set(mn::TextFormat_get_align, value);
  value = t.read(str::fontSize);
  if (t.present(value)) {
    const double size = t.parsed(mn::parseInt, value);
    if (0 < size) t.setNumber(mn::TextFormat_get_size, size);
  }
  t.setChoice(str::textDecoration, str::underline, str::styleNone, mn::TextFormat_get_underline);
  t.setParsedInt(str::marginLeft, mn::TextFormat_get_leftMargin);
  t.setParsedInt(str::marginRight, mn::TextFormat_get_rightMargin);
  t.setParsedInt(str::leading, mn::TextFormat_get_leading);
  value = t.read(str::kerning);
  if (t.equals(value, str::styleTrue)) t.setNumber(mn::TextFormat_get_kerning, 1);
  else if (t.equals(value, str::styleFalse)) t.setNumber(mn::TextFormat_get_kerning, 0);
  else t.setNumber(mn::TextFormat_get_kerning, t.parsed(mn::parseInt, value));
  value = t.read(str::letterSpacing);
  if (t.present(value)) t.setNumber(mn::TextFormat_get_letterSpacing, t.parsed(mn::parseFloat, value));
  value = t.read(str::fontFamily);
  if (t.present(value)) {
    String* font = callByName<K::kString>(env, mn::StyleSheet__parseCSSFontFamily, self, value);
    t.set(mn::TextFormat_get_font, stringAtom(font));
  }
  value = t.read(str::display);
  if (t.present(value)) t.set(mn::TextFormat_get_display, value);
  t.setChoice(str::fontWeight, str::styleBold, str::styleNormal, mn::TextFormat_get_bold);
  t.setChoice(str::fontStyle, str::styleItalic, str::styleNormal, mn::TextFormat_get_italic);
  t.setParsedInt(str::textIndent, mn::TextFormat_get_indent);
  value = t.read(str::color);
  if (t.present(value)) {
    String* text = atomToString(env->core(), value);
    t.set(mn::TextFormat_get_color, callByName<K::kAtom>(env, mn::StyleSheet__parseColor, self, text));
  }
  return t.format();
}

void Methods::StyleSheet_parseCSS(MethodEnv* env, ScriptObject* self, String* CSSText) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom css = callByName<K::kAtom>(env, mn::StyleSheet__parseCSSInternal, self, CSSText);
  forEachName(env, css, [&](ScriptObject*, Atom nameAtom) {
    String* name = stringOrNull(env, nameAtom);
    const Atom style = entryOf(env, css, name);
    setEntry(env, cssOf(env, self), name, copyOf(env, style));
    callByName<K::kVoid>(env, mn::StyleSheet_doTransform, self, name);
  });
  callByName<K::kVoid>(env, mn::StyleSheet__update, self);
}

void Methods::StyleSheet_doTransform(MethodEnv* env, ScriptObject* self, String* n) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom styles = aotGetPropertyAtom(env, mn::StyleSheet_get__styles, self);
  ScriptObject* format =
      callByName<K::kObject>(env, mn::StyleSheet_transform, self, entryOf(env, cssOf(env, self), n));
  setEntry(env, styles, n, objectAtom(format));
}

Atom Methods::StyleSheet__copy(MethodEnv* env, ScriptObject* self, Atom o) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return copyOf(env, o);
}

}  // namespace velmora::abc::player
