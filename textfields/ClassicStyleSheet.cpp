// The classic StyleSheet natives (see the header).
#include "textfields/ClassicStyleSheet.h"

#include <string>
#include <string_view>

#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicDisplay.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "textfields/ClassicTextSide.h"
#include "textfields/CssReader.h"
#include "textfields/RichEdit.h"
#include "textfields/StyleSheet.h"

namespace text {

namespace {

using classic::ClassicNativeCall;
using classic::ScriptAtom;
using classic::ScriptObject;

// Strings made from the readers' UTF-8 text whatever the movie's version.
constexpr int32_t kUtf8TextVersion = 8;

void setUtf8Text(ClassicNativeCall& call, ScriptAtom& out, const std::string& text) {
  ScriptAtom::initStringFromText(out, call.player->services(), text.c_str(), kUtf8TextVersion);
}

// Children first (depth first), then the node itself: a field whose
// attached classic sheet is this object parses its kept HTML again.
void restyleFieldsUsingStyleSheet(player::SObject* node, ScriptObject* sheet) {
  // The whole subtree is walked by recursion, so the depth of the display tree is the depth of the
  // call stack here.
  for (player::SObject* child = node->firstChild(); child; child = child->nextSibling())
    restyleFieldsUsingStyleSheet(child, sheet);
  RichEdit* field = node->props().textEditor;
  // The cast gives null for a node without a text field, a field without a sheet and a sheet of
  // another class, so one test skips them all.
  auto* attached = field ? dynamic_cast<ClassicStyleSheetImpl*>(field->getStyleSheet()) : nullptr;
  // Sheets are matched by the identity of their script object, not by content: two sheets with
  // equal rules restyle separately.
  if (!attached || attached->sheetObject() != sheet) return;
  field->reparseWithStyleSheet();
  node->invalidate(player::kChanged);
}

// Method 101: one object a selector, one string a declaration.
void parseCss(ClassicNativeCall& call, ClassicTextSide& side) {
  // Null is set first, so each early return below answers null; the finished object replaces it
  // only in the last statement.
  ScriptAtom::setNull(call.result);
  if (call.argc < 1) return;
  classic::ClassicCalls& calls = call.player->calls();
  classic::NativeText text(calls.atomToNewText(call.arg(0)));
  if (!text.text) return;
  const CssDialect dialect{true, side.effectiveMovieVersion() >= 8};
  const auto rules = readCssRules(text.text, dialect);
  if (!rules) return;
  ScriptObject* result = call.player->newPlainObject();
  if (!result) return;
  // The result grows in a local held atom. If an allocation fails partway, the call still answers
  // null instead of an object with some of its selectors.
  classic::HeldAtom held;
  ScriptAtom::setObject(held.atom, result, calls.services());
  for (const CssRule& rule : *rules) {
    for (const std::string& selector : rule.selectors) {
      // Each selector gets an object of its own. A rule with two selectors and three declarations
      // makes two objects with three properties each, so a script that changes one style leaves
      // the other alone.
      ScriptObject* style = call.player->newPlainObject();
      if (!style) return;
      ScriptAtom styleAtom;
      ScriptAtom::setObject(styleAtom, style, calls.services());
      for (const auto& [name, value] : rule.declarations) {
        ScriptAtom valueAtom;
        setUtf8Text(call, valueAtom, value);
        style->setVariableNamed(name.c_str(), valueAtom, 0);
        ScriptAtom::setUndefined(valueAtom);
      }
      result->setVariableNamed(selector.c_str(), styleAtom, 0);
      ScriptAtom::setUndefined(styleAtom);
    }
  }
  ScriptAtom::assign(call.result, held.atom);
}

}  // namespace

// Dispatches on the method index. A this value that is no object ends the call with its result
// untouched; otherwise the object is held for the whole call, since argument conversions can run
// script.
void classicStyleSheetNative(ClassicNativeCall& call, ClassicTextSide& side) {
  classic::ClassicCalls& calls = call.player->calls();
  ScriptObject* self = calls.toObject(call.thisValue);
  if (!self) return;
  classic::HeldAtom held;
  ScriptAtom::setObject(held.atom, self, calls.services());
  switch (call.methodIndex) {
    case 0:
      // Only construction marks the object as a style sheet; calling the constructor as a plain
      // function changes nothing.
      if (call.isConstructing) self->setKind(ClassicStyleSheetImpl::kStyleSheetKind);
      return;
    case 100: {
      player::DisplayList* list = side.display() ? side.display()->displayList() : nullptr;
      if (player::SObject* root = list ? list->root() : nullptr) restyleFieldsUsingStyleSheet(root, self);
      return;
    }
    case 101:
      return parseCss(call, side);
    case 102: {
      ScriptAtom::setNull(call.result);
      if (call.argc < 1) return;
      classic::NativeText text(calls.atomToNewText(call.arg(0)));
      if (!text.text) return;
      // The second dialect setting is fixed here, while parseCss derives it from the running
      // movie's version.
      const CssDialect dialect{true, false};
      // The provisional null is cleared before the string is made in the same atom.
      ScriptAtom::setUndefined(call.result);
      setUtf8Text(call, call.result, readCssFontFamily(text.text, dialect).value_or(""));
      return;
    }
    case 103: {
      ScriptAtom::setNull(call.result);
      if (call.argc < 1) return;
      classic::NativeText text(calls.atomToNewText(call.arg(0)));
      // The optional keeps a colour of 0 apart from text that is no colour: the first is answered
      // as the number 0, the second leaves the null set above.
      const std::optional<uint32_t> color = text.text ? readClassicCssColor(text.text) : std::nullopt;
      if (color) ScriptAtom::setNumber(call.result, double(*color), calls.services());
      return;
    }
    default:
      return;
  }
}

}  // namespace text
