// The compiled members of TextField: the selection's text, appendText and
// the rich-text XML. getXMLText writes one "textformat" element per run of
// the range under a root with version "1", each run's characters bracketed
// by "(" and ")" so that white space at its ends survives the XML
// settings' trimming, and one attribute per set format property of
// richTextFields; insertXMLText reads such a document back run by run
// through replaceText and setTextFormat; copyRichText and pasteRichText,
// package-internal, are what the native class calls for the rich clipboard.
// Everything goes through the field's natives and E4X by name, as script
// would, so their checks and errors (2007, 2009, 2006, 1056, 2008) apply
// unchanged.
// Invariants: the pasted text is only ever parsed by the XML class (no
// document type, no external entity), and its elements are found without
// recursion, so no nesting depth exhausts the native stack; runs inserted before a failure stay
// in the field (insertXMLText stops there, pasteRichText answers false);
// with the paste flag the field's maxChars is applied to every run, the
// room computed in Numbers and then converted through ToInt32.
#include <array>
#include <vector>

#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/text/TextField.h"
#include "library/player/playerAbc/text/TextFormats.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/XmlNames.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/e4x/E4XNode.h"
#include "vm/e4x/XMLListClass.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/e4x/XMLObject.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

// The error a rich text of another version (or none) raises.
constexpr uint32_t kRichTextUnparsedError = 2138;

// richTextFields' names, in the order getXMLText writes their attributes.
constexpr std::array<uint32_t, 17> kRichTextFields = {
    str::richTextFont,    str::richTextSize,        str::richTextColor,       str::richTextBold,
    str::richTextItalic,  str::richTextUnderline,   str::richTextUrl,         str::richTextTarget,
    str::richTextAlign,   str::richTextLeftMargin,  str::richTextRightMargin, str::richTextIndent,
    str::richTextLeading, str::richTextBlockIndent, str::richTextKerning,     str::richTextLetterSpacing,
    str::richTextDisplay};

// String.substring: both ends clamped to the text, swapped when reversed.
String* substringOf(String* text, double start, double end) {
  const double length = text->length();
  const auto clamp = [&](double at) { return at != at || at < 0 ? 0 : at > length ? length : at; };
  double from = clamp(start);
  double to = clamp(end);
  if (from > to) std::swap(from, to);
  return text->substring(int32_t(from), int32_t(to));
}

// A String the body reads members of: TypeError 1009 for null.
String* checkedText(MethodEnv* env, String* text) {
  if (!text) aotThrowNullReceiver(env);
  return text;
}

String* concat3(String* a, String* b, String* c) {
  return String::concatStrings(String::concatStrings(a, b), c);
}

int32_t intProperty(MethodEnv* env, ScriptObject* self, uint32_t name) {
  return aotGetPropertyInt(env, name, self);
}

String* fieldText(MethodEnv* env, ScriptObject* self) {
  return checkedText(env, stringOrNull(env, aotGetPropertyAtom(env, mn::TextField_get_text, self)));
}

// The object of an XML or XMLList value; 1009 for null.
ScriptObject* objectOf(MethodEnv* env, Atom value) {
  if (!atomIsObject(value) || atomIsNull(value)) aotThrowNullReceiver(env);
  return static_cast<ScriptObject*>(atomPtr(value));
}

// The items of an XMLList value in order.
template <class F>
void forEachItem(MethodEnv* env, Atom list, F&& f) {
  ScriptObject* items = objectOf(env, list);
  const int32_t count = callByName<K::kInt>(env, mn::xmlLength, items);
  for (int32_t i = 0; i < count; ++i) f(items->getUintProperty(uint32_t(i)));
}

// The value's string form through its own toString.
String* xmlText(MethodEnv* env, Atom value) {
  return checkedText(env, callByName<K::kString>(env, mn::xmlToString, objectOf(env, value)));
}

bool isBooleanProperty(MethodEnv* env, String* name) {
  for (uint32_t id : {str::richTextBold, str::richTextItalic, str::richTextUnderline, str::richTextKerning})
    if (name->equals(blockString(env, id))) return true;
  return false;
}

// A new TextFormat whose properties are the element's attributes: the four
// Boolean ones true only for the text "true", the others given as text to
// their setters. The attributes are read from the element's node in their
// order, each by its local name and value, as attributes(), localName()
// and toString() of each answer them.
ScriptObject* formatOf(MethodEnv* env, Atom element) {
  ScriptObject* format = constructByName(env, mn::TextFormat);
  const XMLObject* xml = asXMLObject(objectOf(env, element)->asAtom());
  if (!xml) aotThrowNullReceiver(env);
  const E4XNode* node = xml->node();
  for (uint32_t i = 0; i < node->attributeCount(); ++i) {
    const E4XNode* attribute = node->attributeAt(i);
    String* name = checkedText(env, attribute->localName());
    String* value = checkedText(env, attribute->nodeValue());
    const Atom stored = isBooleanProperty(env, name)
                            ? booleanAtom(value->equals(blockString(env, str::richTextTrue)))
                            : value->asAtom();
    aotSetPropertyByNameAtom(env, mn::richTextProperty, name, format, stored);
  }
  return format;
}

// The "textformat" elements below the document's node (not the node
// itself) in document order, as the descendants operator finds them, with
// the pending nodes on the heap: a pasted document may nest deeper than a
// walk on the native stack can go. The nodes stay reachable from the
// document while the list is built.
Atom richTextElements(MethodEnv* env, ScriptObject* document) {
  auto* type = static_cast<XMLListClass*>(env->toplevel()->xmlListClass());
  XMLListObject* list = XMLListObject::create(type, kNullObjectAtom, nullptr);
  XMLObject* root = asXMLObject(document->asAtom());
  if (!root) return list->asAtom();
  String* wanted = blockString(env, str::richTextElement);
  Namespace* publicNS = env->core()->publicNamespace();
  std::vector<const E4XNode*> pending;
  const auto pushChildren = [&](const E4XNode* node) {
    for (uint32_t i = node->childCount(); i > 0; --i) pending.push_back(node->childAt(i - 1));
  };
  pushChildren(root->node());
  while (!pending.empty()) {
    const E4XNode* node = pending.back();
    pending.pop_back();
    if (node->isElement()) {
      String* name = node->localName();
      Namespace* ns = node->nodeNamespace(publicNS);
      if (name && name->equals(wanted) && ns && ns->uri() && ns->uri()->length() == 0) list->appendNode(node);
    }
    pushChildren(node);
  }
  return list->asAtom();
}

}  // namespace

Atom Methods::TextField_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* fields = env->toplevel()->arrayClass()->newArray(0);
  for (uint32_t id : kRichTextFields) {
    const Atom name = blockString(env, id)->asAtom();
    fields->push(&name, 1);
  }
  builtin::storeSlot(self, slot::TextField_static_richTextFields, fields->asAtom());
  return kAtomUndefined;
}

String* Methods::TextField_get_selectedText(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* text = fieldText(env, self);
  return substringOf(text, intProperty(env, self, mn::TextField_get_selectionBeginIndex),
                     intProperty(env, self, mn::TextField_get_selectionEndIndex));
}

void Methods::TextField_appendText(MethodEnv* env, ScriptObject* self, String* newText) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const int32_t end = fieldText(env, self)->length();
  callByName<K::kVoid>(env, mn::TextField_replaceText, self, end, end, newText);
}

String* Methods::TextField_copyRichText(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callByName<K::kString>(env, mn::TextField_getXMLText, self,
                                intProperty(env, self, mn::TextField_get_selectionBeginIndex),
                                intProperty(env, self, mn::TextField_get_selectionEndIndex));
}

String* Methods::TextField_getXMLText(MethodEnv* env, ScriptObject* self, int32_t beginIndex,
                                      int32_t endIndex) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  ScriptObject* runs = callByName<K::kObject>(env, mn::TextField_getTextRuns, self, beginIndex, endIndex);
  String* raw = checkedText(env, callByName<K::kString>(env, mn::TextField_getRawText, self));
  ScriptObject* root = constructByName(env, mn::richTextXML, blockString(env, str::richTextRoot));
  checkNotNull(env, runs);
  const Atom fields = builtin::getProperty(env, mn::TextField_static_richTextFields,
                                           builtin::findStrict(env, mn::TextField_static_richTextFields));
  for (uint32_t i = 0; i < atomToUint32(builtin::getProperty(env, mn::richTextLength, runs->asAtom())); ++i) {
    ScriptObject* run = builtin::coercedTo(env, cls::TextRun, runs->getUintProperty(i));
    checkNotNull(env, run);
    String* body = concat3(blockString(env, str::richTextBracketOpen),
                           substringOf(raw, atomToNumber(run->getSlotAtom(slot::TextRun_beginIndex - 1)),
                                       atomToNumber(run->getSlotAtom(slot::TextRun_endIndex - 1))),
                           blockString(env, str::richTextBracketClose));
    ScriptObject* element =
        constructByName(env, mn::richTextXML,
                        concat3(blockString(env, str::richTextOpen), toXMLString(core, body->asAtom()),
                                blockString(env, str::richTextClose)));
    const Atom format = run->getSlotAtom(slot::TextRun_textFormat - 1);
    ScriptObject* names = objectOf(env, fields);
    for (uint32_t j = 0; j < atomToUint32(builtin::getProperty(env, mn::richTextLength, fields)); ++j) {
      String* name = stringOrNull(env, names->getUintProperty(j));
      const Atom value = aotGetPropertyByNameAtomOnAtom(env, mn::richTextProperty, name, format);
      if (!atomIsNullOrUndefined(value))
        aotSetPropertyByNameAtom(env, mn::richTextAttribute, name, element, value);
    }
    callByName<K::kAtom>(env, mn::xmlAppendChild, root, element->asAtom());
  }
  return callByName<K::kString>(env, mn::xmlToXMLString, root);
}

void Methods::TextField_insertXMLText(MethodEnv* env, ScriptObject* self, int32_t beginIndex,
                                      int32_t endIndex, String* richText, AotBool pasting) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  ScriptObject* xml = constructByName(env, mn::richTextXML, richText);
  const Atom version = aotGetPropertyAtom(env, mn::richTextVersionAttribute, xml);
  if (atomEquals(core, version, blockString(env, str::richTextVersion)->asAtom()) != kTrueAtom)
    throwErrorByName(env, mn::Error, kRichTextUnparsedError);
  if (beginIndex > endIndex) std::swap(beginIndex, endIndex);

  const Atom elements = richTextElements(env, xml);
  bool found = false;
  bool full = false;
  forEachItem(env, elements, [&](Atom item) {
    if (full) return;
    found = true;
    ScriptObject* format = formatOf(env, item);
    String* content = xmlText(env, callByName<K::kAtom>(env, mn::xmlChildren, objectOf(env, item)));
    String* text = substringOf(content, 1, double(content->length()) - 1);
    if (pasting && intProperty(env, self, mn::TextField_get_maxChars) > 0) {
      const double room = double(intProperty(env, self, mn::TextField_get_maxChars)) -
                          double(intProperty(env, self, mn::TextField_get_length)) +
                          (double(endIndex) - double(beginIndex));
      const int32_t fits = doubleToInt32(room);
      if (fits < text->length()) {
        if (fits <= 0) {
          full = true;
          return;
        }
        text = text->substring(0, fits);
      }
    }
    callByName<K::kVoid>(env, mn::TextField_replaceText, self, beginIndex, endIndex, text);
    const int32_t after = doubleToInt32(double(beginIndex) + double(text->length()));
    callByName<K::kVoid>(env, mn::TextField_setTextFormat, self, format, beginIndex, after);
    beginIndex = after;
    if (pasting) callByName<K::kVoid>(env, mn::TextField_setSelection, self, beginIndex, beginIndex);
    endIndex = beginIndex;
  });
  if (full || found) return;
  callByName<K::kVoid>(env, mn::TextField_replaceText, self, beginIndex, endIndex, core->emptyString());
}

AotBool Methods::TextField_pasteRichText(MethodEnv* env, ScriptObject* self, String* richText) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  builtin::storeSlot(activation, slot::TextField_pasteRichText_richText, stringAtom(richText));
  Traits* const errorType = env->toplevel()->errorClass()->instanceVTable()->traits;
  AotBool pasted = 1;
  aotTryCatch(
      env, &errorType,
      [&] {
        String* text = stringOrNull(env, activation->getSlotAtom(slot::TextField_pasteRichText_richText - 1));
        callByName<K::kVoid>(env, mn::TextField_insertXMLText, self,
                             intProperty(env, self, mn::TextField_get_selectionBeginIndex),
                             intProperty(env, self, mn::TextField_get_selectionEndIndex), text, kTrueAtom);
      },
      [&](Atom) { pasted = 0; });
  return pasted;
}

}  // namespace velmora::abc::player
