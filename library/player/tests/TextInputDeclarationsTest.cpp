// Contracts of the text, text-engine, input-method, user-input and
// globalization classes with the native code that will serve them, with the
// classes' own tables as the oracle: how many natives each class has, the
// argument signatures native code constructs records with, the members it
// reaches by name, the slot orders of the records and the constants each
// class's initializer stores.
#include "library/player/tests/PlayerBlockFixture.h"

#include <map>
#include <set>
#include <string>
#include <type_traits>

#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

class TextInputDeclarationsTest : public PlayerBlockTest {
 protected:
  // The letters native code writes for a constructor's parameters: S String,
  // n Number, i int, u uint, b Boolean, a Object or *, o any class type.
  std::string parameterLetters(uint32_t method, int32_t* required) {
    MethodSignatureRecord* ms = pool->methods[method]->getMethodSignature(top);
    *required = ms->requiredCount();
    std::string letters;
    for (int32_t i = 1; i <= ms->paramCount; ++i) {
      Traits* t = ms->paramTraits(i);
      if (!t) {
        letters += 'a';
        continue;
      }
      switch (t->builtinType) {
        case kBuiltinBoolean:
          letters += 'b';
          break;
        case kBuiltinInt:
          letters += 'i';
          break;
        case kBuiltinUint:
          letters += 'u';
          break;
        case kBuiltinNumber:
          letters += 'n';
          break;
        case kBuiltinString:
          letters += 'S';
          break;
        case kBuiltinObject:
          letters += 'a';
          break;
        default:
          letters += 'o';
      }
    }
    return letters;
  }
  Binding instanceBinding(ClassClosure* c, Namespace* ns, const char* local) {
    const Multiname n(ns, core->internLatin1(local));
    return top->lookupBinding(c->instanceVTable()->traits, &n);
  }
  Namespace* namespaceOf(const char* uri, NamespaceKind kind) {
    return core->internNamespace(core->newNamespace(core->internLatin1(uri), kind));
  }
};

// The natives of each class, counted from the classes' member tables (a
// get/set property counts two); every other member is compiled.
TEST_F(TextInputDeclarationsTest, NativeMembersPerClassFollowTheirTables) {
  const std::map<std::string, uint32_t> expected = {{"TextField", 86},
                                                    {"StaticText", 1},
                                                    {"TextSnapshot", 9},
                                                    {"TextFormat", 38},
                                                    {"CSMSettings", 0},
                                                    {"TextLineMetrics", 0},
                                                    {"TextExtent", 0},
                                                    {"TextRun", 0},
                                                    {"Font", 6},
                                                    {"TextRenderer", 7},
                                                    {"StyleSheet", 6},
                                                    {"IIMEClient", 0},
                                                    {"CompositionAttributeRange", 0},
                                                    {"TextBlock", 31},
                                                    {"ContentElement", 11},
                                                    {"GraphicElement", 6},
                                                    {"GroupElement", 9},
                                                    {"TextElement", 2},
                                                    {"ElementFormat", 37},
                                                    {"FontDescription", 16},
                                                    {"FontMetrics", 0},
                                                    {"TabStop", 6},
                                                    {"TextJustifier", 4},
                                                    {"SpaceJustifier", 9},
                                                    {"EastAsianJustifier", 2},
                                                    {"TextLine", 29},
                                                    {"TextLineMirrorRegion", 6},
                                                    {"TextBaseline", 0},
                                                    {"TextRotation", 0},
                                                    {"Keyboard", 5},
                                                    {"KeyLocation", 0},
                                                    {"KeyboardType", 0},
                                                    {"Mouse", 5},
                                                    {"MouseCursor", 0},
                                                    {"Multitouch", 6},
                                                    {"MultitouchInputMode", 0},
                                                    {"ContextMenu", 0},
                                                    {"ContextMenuItem", 0},
                                                    {"ContextMenuBuiltInItems", 0},
                                                    {"ContextMenuClipboardItems", 0},
                                                    {"Collator", 19},
                                                    {"CurrencyFormatter", 33},
                                                    {"CurrencyParseResult", 3},
                                                    {"DateTimeFormatter", 14},
                                                    {"LocaleID", 10},
                                                    {"NumberFormatter", 30},
                                                    {"NumberParseResult", 4},
                                                    {"StringTools", 7},
                                                    {"NationalDigitsType", 0},
                                                    {"LastOperationStatus", 0}};
  // A native's C++ name starts with its class's name and an underscore.
  std::map<std::string, uint32_t> counted;
  for (const auto& native : p::kNativeMethodNames) {
    const std::string owner(native.cppName.substr(0, native.cppName.find('_')));
    if (expected.count(owner)) ++counted[owner];
  }
  uint32_t total = 0;
  for (const auto& [owner, count] : expected) {
    EXPECT_EQ(counted[owner], count) << owner;
    total += count;
  }
  EXPECT_EQ(total, 457u);
}

// Native code makes these records with a construct-with-signature call; the
// letters must fit the declared constructor and cover its required
// parameters.
TEST_F(TextInputDeclarationsTest, ConstructSignaturesFitTheConstructors) {
  const struct {
    uint32_t ctor;
    const char* name;
    const char* signature;
  } rows[] = {
      {p::method::TextFormat_ctor, "TextFormat", ""},
      {p::method::TextRun_ctor, "TextRun", "iio"},
      {p::method::TextLineMetrics_ctor, "TextLineMetrics", "nnnnnn"},
      {p::method::CompositionAttributeRange_ctor, "CompositionAttributeRange", "iibb"},
      {p::method::FontMetrics_ctor, "FontMetrics", "onnnnnnnn"},
      {p::method::GroupElement_ctor, "GroupElement", "o"},
      {p::method::TextElement_ctor, "TextElement", "So"},
      {p::method::NumberParseResult_ctor, "NumberParseResult", "nii"},
      {p::method::CurrencyParseResult_ctor, "CurrencyParseResult", "nS"},
      {p::method::ContextMenuClipboardItems_ctor, "ContextMenuClipboardItems", ""},
  };
  for (const auto& r : rows) {
    int32_t required = 0;
    const std::string letters = parameterLetters(r.ctor, &required);
    const std::string signature = r.signature;
    EXPECT_EQ(letters.substr(0, signature.size()), signature) << r.name;
    EXPECT_LE(required, int32_t(signature.size())) << r.name;
  }
  // Records whose constructor stores every argument take exactly these.
  int32_t required = 0;
  EXPECT_EQ(parameterLetters(p::method::TextRun_ctor, &required), "iio");
  EXPECT_EQ(required, 3);
  EXPECT_EQ(parameterLetters(p::method::CompositionAttributeRange_ctor, &required), "iibb");
  EXPECT_EQ(required, 4);
  EXPECT_EQ(parameterLetters(p::method::FontMetrics_ctor, &required), "onnnnnnnn");
  EXPECT_EQ(required, 9);
}

// The text field's native class object finds the rich-text copy and paste
// in the package-internal namespace of plumo.text; the input-method side
// calls the client's members in the interface's namespace; the interactive
// object fills clipboard items through their public accessors.
TEST_F(TextInputDeclarationsTest, MembersNativeCodeReachesResolveInTheirNamespaces) {
  ClassClosure* field = classNamed("plumo.text", "TextField");
  ASSERT_NE(field, nullptr) << console.out;
  Namespace* internal = namespaceOf("plumo.text", kPackageInternalNamespace);
  Namespace* pub = namespaceOf("", kPublicNamespace);
  for (const char* name : {"copyRichText", "pasteRichText"}) {
    EXPECT_EQ(bindingKind(instanceBinding(field, internal, name)), kBindMethod) << name;
    EXPECT_EQ(bindingKind(instanceBinding(field, pub, name)), kBindNone) << name << " is not public";
  }
  EXPECT_EQ(bindingKind(instanceBinding(field, pub, "getXMLText")), kBindMethod);
  EXPECT_EQ(bindingKind(instanceBinding(field, pub, "selectedText")), kBindGet);

  ClassClosure* client = classNamed("plumo.text.ime", "IIMEClient");
  ASSERT_NE(client, nullptr) << console.out;
  Namespace* iface = namespaceOf("plumo.text.ime:IIMEClient", kPublicNamespace);
  const struct {
    const char* name;
    BindingKind kind;
  } members[] = {
      {"updateComposition", kBindMethod}, {"confirmComposition", kBindMethod},
      {"getTextBounds", kBindMethod},     {"compositionStartIndex", kBindGet},
      {"compositionEndIndex", kBindGet},  {"verticalTextLayout", kBindGet},
      {"selectionAnchorIndex", kBindGet}, {"selectionActiveIndex", kBindGet},
      {"selectRange", kBindMethod},       {"getTextInRange", kBindMethod},
  };
  for (const auto& m : members)
    EXPECT_EQ(bindingKind(instanceBinding(client, iface, m.name)), m.kind) << m.name;

  ClassClosure* clipboard = classNamed("plumo.ui", "ContextMenuClipboardItems");
  ASSERT_NE(clipboard, nullptr) << console.out;
  for (const char* name : {"cut", "copy", "paste", "clear", "selectAll"})
    EXPECT_EQ(bindingKind(instanceBinding(clipboard, pub, name)), kBindGetSet) << name;
}

// The records' variables, the item sets' flags and Keyboard's constants in
// the order the classes declare them (slot ids from 1).
TEST_F(TextInputDeclarationsTest, SlotOrdersFollowTheClassTables) {
  namespace s = p::slot;
  const struct {
    uint32_t slot, position;
    const char* what;
  } rows[] = {
      {s::CSMSettings_fontSize, 1, "fontSize"},
      {s::CSMSettings_insideCutoff, 2, "insideCutoff"},
      {s::CSMSettings_outsideCutoff, 3, "outsideCutoff"},
      {s::TextLineMetrics_x, 1, "x"},
      {s::TextLineMetrics_width, 2, "width"},
      {s::TextLineMetrics_height, 3, "height"},
      {s::TextLineMetrics_ascent, 4, "ascent"},
      {s::TextLineMetrics_descent, 5, "descent"},
      {s::TextLineMetrics_leading, 6, "leading"},
      {s::TextExtent_width, 1, "width"},
      {s::TextExtent_height, 2, "height"},
      {s::TextExtent_textFieldWidth, 3, "textFieldWidth"},
      {s::TextExtent_textFieldHeight, 4, "textFieldHeight"},
      {s::TextExtent_ascent, 5, "ascent"},
      {s::TextExtent_descent, 6, "descent"},
      {s::TextRun_beginIndex, 1, "beginIndex"},
      {s::TextRun_endIndex, 2, "endIndex"},
      {s::TextRun_textFormat, 3, "textFormat"},
      {s::CompositionAttributeRange_relativeStart, 1, "relativeStart"},
      {s::CompositionAttributeRange_relativeEnd, 2, "relativeEnd"},
      {s::CompositionAttributeRange_selected, 3, "selected"},
      {s::CompositionAttributeRange_converted, 4, "converted"},
      {s::FontMetrics_emBox, 1, "emBox"},
      {s::FontMetrics_strikethroughOffset, 2, "strikethroughOffset"},
      {s::FontMetrics_underlineOffset, 4, "underlineOffset"},
      {s::FontMetrics_subscriptScale, 7, "subscriptScale"},
      {s::FontMetrics_superscriptScale, 9, "superscriptScale"},
      {s::ContextMenuBuiltInItems__save, 1, "_save"},
      {s::ContextMenuBuiltInItems__forwardAndBack, 7, "_forwardAndBack"},
      {s::ContextMenuBuiltInItems__print, 8, "_print"},
      {s::ContextMenuClipboardItems__cut, 1, "_cut"},
      {s::ContextMenuClipboardItems__selectAll, 5, "_selectAll"},
      {s::Keyboard_static_KEYNAME_UPARROW, 1, "KEYNAME_UPARROW"},
      {s::Keyboard_static_KEYNAME_F35, 39, "KEYNAME_F35"},
      {s::Keyboard_static_KEYNAME_MODESWITCH, 72, "KEYNAME_MODESWITCH"},
      {s::Keyboard_static_STRING_UPARROW, 73, "STRING_UPARROW"},
      {s::Keyboard_static_STRING_MODESWITCH, 144, "STRING_MODESWITCH"},
      {s::Keyboard_static_CharCodeStrings, 145, "CharCodeStrings"},
      {s::Keyboard_static_NUMBER_0, 146, "NUMBER_0"},
      {s::Keyboard_static_UP, 244, "UP"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.slot, r.position) << r.what;
}

std::string utf8(uint32_t c) {
  std::string s;
  s += char(0xE0 | (c >> 12));
  s += char(0x80 | ((c >> 6) & 0x3F));
  s += char(0x80 | (c & 0x3F));
  return s;
}

// Every String constant of the constant classes, read after the class's
// initializer ran.
TEST_F(TextInputDeclarationsTest, StringConstantsHoldTheirValues) {
  const struct {
    const char *package, *cls, *name, *value;
  } rows[] = {
      {"plumo.text", "TextFieldAutoSize", "NONE", "none"},
      {"plumo.text", "TextFieldAutoSize", "RIGHT", "right"},
      {"plumo.text", "TextFieldType", "INPUT", "input"},
      {"plumo.text", "TextFieldType", "DYNAMIC", "dynamic"},
      {"plumo.text", "TextFormatDisplay", "BLOCK", "block"},
      {"plumo.text", "TextFormatAlign", "JUSTIFY", "justify"},
      {"plumo.text", "AntiAliasType", "ADVANCED", "advanced"},
      {"plumo.text", "GridFitType", "SUBPIXEL", "subpixel"},
      {"plumo.text", "TextColorType", "DARK_COLOR", "dark"},
      {"plumo.text", "TextColorType", "LIGHT_COLOR", "light"},
      {"plumo.text", "TextDisplayMode", "DEFAULT", "default"},
      {"plumo.text", "FontStyle", "BOLD_ITALIC", "boldItalic"},
      {"plumo.text", "FontType", "EMBEDDED_CFF", "embeddedCFF"},
      {"plumo.text", "FontType", "DEVICE", "device"},
      {"plumo.text.engine", "CFFHinting", "HORIZONTAL_STEM", "horizontalStem"},
      {"plumo.text.engine", "RenderingMode", "CFF", "cff"},
      {"plumo.text.engine", "BreakOpportunity", "ALL", "all"},
      {"plumo.text.engine", "DigitCase", "OLD_STYLE", "oldStyle"},
      {"plumo.text.engine", "DigitWidth", "PROPORTIONAL", "proportional"},
      {"plumo.text.engine", "FontLookup", "EMBEDDED_CFF", "embeddedCFF"},
      {"plumo.text.engine", "FontPosture", "ITALIC", "italic"},
      {"plumo.text.engine", "FontWeight", "BOLD", "bold"},
      {"plumo.text.engine", "JustificationStyle", "PRIORITIZE_LEAST_ADJUSTMENT", "prioritizeLeastAdjustment"},
      {"plumo.text.engine", "Kerning", "AUTO", "auto"},
      {"plumo.text.engine", "LigatureLevel", "EXOTIC", "exotic"},
      {"plumo.text.engine", "TextLineCreationResult", "INSUFFICIENT_WIDTH", "insufficientWidth"},
      {"plumo.text.engine", "LineJustification", "ALL_INCLUDING_LAST", "allIncludingLast"},
      {"plumo.text.engine", "TabAlignment", "DECIMAL", "decimal"},
      {"plumo.text.engine", "TextBaseline", "USE_DOMINANT_BASELINE", "useDominantBaseline"},
      {"plumo.text.engine", "TextBaseline", "IDEOGRAPHIC_CENTER", "ideographicCenter"},
      {"plumo.text.engine", "TextLineValidity", "POSSIBLY_INVALID", "possiblyInvalid"},
      {"plumo.text.engine", "TextLineValidity", "STATIC", "static"},
      {"plumo.text.engine", "TextRotation", "ROTATE_270", "rotate270"},
      {"plumo.text.engine", "TypographicCase", "CAPS_AND_SMALL_CAPS", "capsAndSmallCaps"},
      {"plumo.ui", "Keyboard", "KEYNAME_UPARROW", "Up"},
      {"plumo.ui", "Keyboard", "KEYNAME_F35", "F35"},
      {"plumo.ui", "Keyboard", "KEYNAME_PAGEUP", "PgUp"},
      {"plumo.ui", "Keyboard", "KEYNAME_SYSTEM", "Sys"},
      {"plumo.ui", "Keyboard", "KEYNAME_EXECUTE", "Exec"},
      {"plumo.ui", "Keyboard", "KEYNAME_MODESWITCH", "ModeSw"},
      {"plumo.ui", "KeyboardType", "ALPHANUMERIC", "alphanumeric"},
      {"plumo.ui", "KeyboardType", "NONE", "none"},
      {"plumo.ui", "MouseCursor", "IBEAM", "ibeam"},
      {"plumo.ui", "MouseCursor", "AUTO", "auto"},
      {"plumo.ui", "MultitouchInputMode", "GESTURE", "gesture"},
      {"plumo.ui", "MultitouchInputMode", "TOUCH_POINT", "touchPoint"},
      {"plumo.globalization", "CollatorMode", "MATCHING", "matching"},
      {"plumo.globalization", "DateTimeNameContext", "STANDALONE", "standalone"},
      {"plumo.globalization", "DateTimeNameStyle", "SHORT_ABBREVIATION", "shortAbbreviation"},
      {"plumo.globalization", "DateTimeStyle", "CUSTOM", "custom"},
      {"plumo.globalization", "DateTimeStyle", "NONE", "none"},
      {"plumo.globalization", "LastOperationStatus", "NO_ERROR", "noError"},
      {"plumo.globalization", "LastOperationStatus", "PLATFORM_API_FAILED", "platformAPIFailed"},
      {"plumo.globalization", "LastOperationStatus", "UNEXPECTED_TOKEN", "unexpectedToken"},
      {"plumo.globalization", "LocaleID", "DEFAULT", "i-default"},
  };
  for (const auto& r : rows) {
    ClassClosure* c = classNamed(r.package, r.cls);
    ASSERT_NE(c, nullptr) << r.cls << "\n" << console.out;
    EXPECT_EQ(textOf(get(c->asAtom(), r.name)), r.value) << r.cls << "." << r.name;
  }
  // Key i of the 72 has the private-use character U+F700 + i.
  ClassClosure* keyboard = classNamed("plumo.ui", "Keyboard");
  ASSERT_NE(keyboard, nullptr);
  const struct {
    const char* name;
    uint32_t code;
  } characters[] = {{"STRING_UPARROW", 0xF700},   {"STRING_F1", 0xF704},     {"STRING_F35", 0xF726},
                    {"STRING_INSERT", 0xF727},    {"STRING_PAGEUP", 0xF72C}, {"STRING_SYSTEM", 0xF737},
                    {"STRING_MODESWITCH", 0xF747}};
  for (const auto& ch : characters)
    EXPECT_EQ(textOf(get(keyboard->asAtom(), ch.name)), utf8(ch.code)) << ch.name;
  // CharCodeStrings: the 72 key names, so that the element at a key's
  // character code minus 0xF700 is that key's name.
  const Atom names = get(keyboard->asAtom(), "CharCodeStrings");
  ASSERT_TRUE(atomIsObject(names) && !atomIsNull(names));
  EXPECT_EQ(atomToNumber(get(names, "length")), 72.0);
  const struct {
    uint32_t index;
    const char* name;
  } elements[] = {{0, "Up"}, {3, "Right"}, {4, "F1"}, {38, "F35"}, {0xF72C - 0xF700, "PgUp"}, {71, "ModeSw"}};
  for (const auto& e : elements)
    EXPECT_EQ(textOf(get(names, std::to_string(e.index).c_str())), e.name) << e.index;
}

// The uint constants: key codes, key locations and digit sets.
TEST_F(TextInputDeclarationsTest, UintConstantsHoldTheirValues) {
  const struct {
    const char *package, *cls, *name;
    uint32_t value;
  } rows[] = {
      {"plumo.ui", "Keyboard", "NUMBER_0", 48},
      {"plumo.ui", "Keyboard", "NUMBER_9", 57},
      {"plumo.ui", "Keyboard", "A", 65},
      {"plumo.ui", "Keyboard", "Z", 90},
      {"plumo.ui", "Keyboard", "SEMICOLON", 186},
      {"plumo.ui", "Keyboard", "BACKQUOTE", 192},
      {"plumo.ui", "Keyboard", "LEFTBRACKET", 219},
      {"plumo.ui", "Keyboard", "QUOTE", 222},
      {"plumo.ui", "Keyboard", "ALTERNATE", 18},
      {"plumo.ui", "Keyboard", "COMMAND", 15},
      {"plumo.ui", "Keyboard", "ENTER", 13},
      {"plumo.ui", "Keyboard", "F1", 112},
      {"plumo.ui", "Keyboard", "F15", 126},
      {"plumo.ui", "Keyboard", "NUMPAD", 21},
      {"plumo.ui", "Keyboard", "NUMPAD_9", 105},
      {"plumo.ui", "Keyboard", "NUMPAD_ENTER", 108},
      {"plumo.ui", "Keyboard", "NUMPAD_MULTIPLY", 106},
      {"plumo.ui", "Keyboard", "PAGE_UP", 33},
      {"plumo.ui", "Keyboard", "UP", 38},
      // The navigation keys the components' focus and list handling compare.
      {"plumo.ui", "Keyboard", "TAB", 9},
      {"plumo.ui", "Keyboard", "SPACE", 32},
      {"plumo.ui", "Keyboard", "PAGE_DOWN", 34},
      {"plumo.ui", "Keyboard", "END", 35},
      {"plumo.ui", "Keyboard", "HOME", 36},
      {"plumo.ui", "Keyboard", "LEFT", 37},
      {"plumo.ui", "Keyboard", "RIGHT", 39},
      {"plumo.ui", "Keyboard", "DOWN", 40},
      {"plumo.ui", "KeyLocation", "STANDARD", 0},
      {"plumo.ui", "KeyLocation", "NUM_PAD", 3},
      {"plumo.globalization", "NationalDigitsType", "EUROPEAN", 48},
      {"plumo.globalization", "NationalDigitsType", "DEVANAGARI", 2406},
      {"plumo.globalization", "NationalDigitsType", "MALAYALAM", 3430},
      {"plumo.globalization", "NationalDigitsType", "VAI", 42528},
      {"plumo.globalization", "NationalDigitsType", "FULL_WIDTH", 65296},
      {"plumo.globalization", "NationalDigitsType", "OSMANYA", 66720},
      {"plumo.text.engine", "ContentElement", "GRAPHIC_ELEMENT", 65007},
  };
  for (const auto& r : rows) {
    ClassClosure* c = classNamed(r.package, r.cls);
    ASSERT_NE(c, nullptr) << r.cls << "\n" << console.out;
    EXPECT_EQ(atomToNumber(get(c->asAtom(), r.name)), double(r.value)) << r.cls << "." << r.name;
  }
  // Constant classes construct their base and nothing else: new succeeds
  // (Keyboard's class object refuses it: its test is beside its natives).
  for (const auto& [package, cls] :
       {std::pair{"plumo.ui", "KeyLocation"}, std::pair{"plumo.text.engine", "TextRotation"},
        std::pair{"plumo.globalization", "NationalDigitsType"}}) {
    ClassClosure* c = classNamed(package, cls);
    ASSERT_NE(c, nullptr) << cls;
    EXPECT_TRUE(atomIsObject(construct(c))) << cls;
  }
}

// The natives of these classes that the binding gives a thunk of their own
// (their shapes no shared thunk covers), and shapes the shared thunks serve.
TEST_F(TextInputDeclarationsTest, DirectThunkMethodsAreNativesAndSharedShapesMatch) {
  namespace m = p::method;
  const uint32_t direct[] = {
      m::Font_static_enumerateFonts,
      m::TextSnapshot_findText,
      m::TextSnapshot_getSelected,
      m::TextSnapshot_getSelectedText,
      m::TextSnapshot_getText,
      m::TextSnapshot_setSelectColor,
      m::TextSnapshot_setSelected,
      m::TextSnapshot_hitTestTextNearPos,
      m::Collator_compare,
      m::DateTimeFormatter_native_ctor,
      m::DateTimeFormatter_formatImplementation,
      m::CurrencyParseResult_native_ctor,
      m::NumberParseResult_native_ctor,
      m::CurrencyFormatter_formatImplementation,
      m::NumberFormatter_formatNumber,
      m::LocaleID_static_determinePreferredLocales,
      m::GroupElement_replaceElements,
      m::TextBlock_DoCreateTextLine,
      m::TextLine_getAtomCenter,
      m::TextLine_getAtomWordBoundaryOnLeft,
      m::StyleSheet__parseColor,
      m::TextField_getTextFormat,
      m::TextField_getTextRuns,
      m::TextField_setTextFormat,
  };
  std::set<uint32_t> natives;
  for (const auto& native : p::kNativeMethodNames) natives.insert(native.method);
  for (uint32_t id : direct) EXPECT_TRUE(natives.count(id)) << p::kDescriptor.methodNames[id];

  namespace t = p::type;
  static_assert(std::is_same_v<t::Multitouch_static_get_maxTouchPoints, int32_t(MethodEnv*, ScriptObject*)>);
  static_assert(
      std::is_same_v<t::TextBlock_findNextAtomBoundary, int32_t(MethodEnv*, ScriptObject*, int32_t)>);
  static_assert(std::is_same_v<t::Font_hasGlyphs, AotBool(MethodEnv*, ScriptObject*, String*)>);
  static_assert(std::is_same_v<t::NumberFormatter_formatUint, String*(MethodEnv*, ScriptObject*, uint32_t)>);
  static_assert(std::is_same_v<t::DateTimeFormatter_getMonthNames,
                               ScriptObject*(MethodEnv*, ScriptObject*, String*, String*)>);
  static_assert(
      std::is_same_v<t::TextRun_ctor, Atom(MethodEnv*, ScriptObject*, int32_t, int32_t, ScriptObject*)>);
}

}  // namespace
}  // namespace velmora::test
