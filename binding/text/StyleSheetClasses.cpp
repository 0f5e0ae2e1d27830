// The StyleSheet natives and the engine's style adapter (see
// StyleSheetClasses.h).
#include "binding/text/StyleSheetClasses.h"

#include <string>
#include <vector>

#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCRoot.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "textfields/CssReader.h"
#include "binding/text/TextFormatClasses.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerState.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "textfields/RichEdit.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

namespace {

// Implements the script-side natives of a style sheet and the adapter through which a text field's
// engine asks for styles. CSS text goes through the readers in textfields/CssReader.h and comes
// back as plain script objects; finished styles sit in one script map that setStyles replaces
// whole. An engine's question runs from lookup to getStyleFormat, which reads that map and hands
// back a borrowed record. After the map's contents change, update must run, because nothing else
// here makes the fields parse their HTML again.
ScriptObject* newPlainObject(Toplevel* top) {
  return static_cast<ScriptObject*>(atomPtr(top->objectClass()->construct(0, nullptr)));
}

// The key is interned before use as a property name, the same way getStyleFormat looks its names
// up.
void storeByKey(AvmCore* core, ScriptObject* object, const std::string& key, Atom value) {
  object->setAtomProperty(core->internUtf8(key)->asAtom(), value);
}

// Children before their parent, each child list in depth order.
template <class Fn>
void walkChildrenFirst(player::SObject* node, Fn& fn) {
  // The next sibling is read only after the child's subtree is done, so the callback must leave
  // the tree as it is; update therefore only collects nodes here.
  for (player::SObject* child = node->firstChild(); child; child = child->nextSibling())
    walkChildrenFirst(child, fn);
  fn(node);
}

}  // namespace

StyleSheetObject::~StyleSheetObject() { gc::releaseRCPointer(&m_styles); }

ScriptObject* StyleSheetClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<StyleSheetObject>(ivtable, ivtable, prototype);
}

Atom StyleSheetObject::styles() { return m_styles ? m_styles->asAtom() : kNullObjectAtom; }

void StyleSheetObject::setStyles(Atom value) {
  // The check runs before the store, so a rejected value leaves the previous map in place. Null is
  // rejected too, which means a sheet that has a map cannot go back to having none through this
  // setter.
  if (!atomIsObject(value) || atomIsNullOrUndefined(value)) {
    toplevel()->throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError,
                                  core()->internLatin1("0"), core()->internLatin1("Object"));
  }
  gc::writeBarrierRC(&m_styles, atomPtr(value));
}

void StyleSheetObject::update() {
  auto* player = static_cast<PlayerAvmCore*>(core());
  // The fields first, then their parses: a parse may change the tree.
  std::vector<player::SObject*> fields;
  // A field counts only when its engine's sheet is this adapter type and wraps this very object;
  // other StyleSheetImpl kinds fail the cast and are passed over.
  auto collect = [&](player::SObject* node) {
    text::RichEdit* editor = node->props().textEditor;
    if (!editor) return;
    auto* sheet = dynamic_cast<StyleSheetObjectImpl*>(editor->getStyleSheet());
    if (sheet && sheet->sheet() == this) fields.push_back(node);
  };
  player::DisplayList* list = player->parts().state.displayList;
  if (player::SObject* root = list ? list->root() : nullptr) walkChildrenFirst(root, collect);
  if (fields.empty()) return;
  // The vector's storage is ordinary heap memory, so the nodes in it are rooted while the parses
  // run. The root covers a fixed address and size: the vector must not grow after this point.
  gc::GCRoot keep(core()->gc(), fields.data(), fields.size() * sizeof fields[0]);
  for (player::SObject* node : fields) {
    // The editor is fetched again because an earlier parse in this loop may have taken it from the
    // node; the node is invalidated either way.
    if (text::RichEdit* editor = node->props().textEditor) editor->reparseWithStyleSheet();
    node->invalidate(1);
  }
}

Atom StyleSheetObject::parseCSSInternal(String* cssText) {
  if (!cssText) return kNullObjectAtom;
  const Utf8StringCopy text(cssText);
  const auto rules = text::readCssRules({text.c_str(), size_t(text.length())});
  if (!rules) return kNullObjectAtom;
  ScriptObject* result = newPlainObject(toplevel());
  for (const text::CssRule& rule : *rules) {
    for (const std::string& selector : rule.selectors) {
      ScriptObject* style = newPlainObject(toplevel());
      // Each selector gets its own style object, so "a, b" yields two equal but separate objects.
      // When a selector comes up again in a later rule, the new object replaces the earlier one
      // whole and the declarations are not merged.
      storeByKey(core(), result, selector, style->asAtom());
      for (const auto& [key, value] : rule.declarations)
        storeByKey(core(), style, key, core()->newStringFromUtf8WithLength(value)->asAtom());
    }
  }
  return result->asAtom();
}

String* StyleSheetObject::parseCSSFontFamily(String* fontFamily) {
  if (!fontFamily) return nullptr;
  const Utf8StringCopy text(fontFamily);
  const auto names = text::readCssFontFamily({text.c_str(), size_t(text.length())});
  return names ? core()->newStringFromUtf8WithLength(*names) : nullptr;
}

uint32_t StyleSheetObject::parseColor(String* color) {
  if (!color) return 0;
  const Utf8StringCopy text(color);
  return text::readCssColor({text.c_str(), size_t(text.length())});
}

const text::TextFormatRecord* StyleSheetObject::getStyleFormat(const char* name) {
  if (!m_styles) return nullptr;
  const text::TextFormatRecord* found = nullptr;
  auto* player = static_cast<PlayerAvmCore*>(core());
  // The property read and the type check can both throw, so they run inside a frame that catches
  // the error before it can unwind into the engine.
  runAtFrameBoundary(
      core(),
      [&] {
        std::string key(name);
        // Only A to Z are folded, so "H1" is looked up as "h1" while letters outside ASCII keep
        // their case.
        for (char& c : key) {
          if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        }
        const Atom style = m_styles->getAtomProperty(core()->internUtf8(key)->asAtom());
        if (atomIsNullOrUndefined(style)) return;
        text::TextFormatRecord* record =
            atomIsObject(style) ? TextFormatObject::recordOf(static_cast<ScriptObject*>(atomPtr(style)))
                                : nullptr;
        // Reached both for a value that is no object and for an object that carries no format
        // record.
        if (!record) {
          toplevel()->throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError,
                                        core()->internLatin1("0"), core()->internLatin1("TextFormat"));
        }
        // Assigned last, so an error thrown above leaves the answer null. The record still belongs
        // to the TextFormat object in the map.
        found = record;
      },
      [&](Exception* exception) {
        reportUncaughtScriptError(player, exception, creationSecurityContext(),
                                  static_cast<PlayerToplevel*>(toplevel()));
      });
  return found;
}

StyleSheetObjectImpl::StyleSheetObjectImpl(StyleSheetObject* sheet) { setSheet(sheet); }

StyleSheetObjectImpl::~StyleSheetObjectImpl() { gc::releaseRCPointer(&m_sheet); }

void StyleSheetObjectImpl::setSheet(StyleSheetObject* sheet) { gc::writeBarrierRC(&m_sheet, sheet); }

const text::TextFormatRecord* StyleSheetObjectImpl::lookup(const char* selector) {
  return m_sheet ? m_sheet->getStyleFormat(selector) : nullptr;
}

}  // namespace velmora
