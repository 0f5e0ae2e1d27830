// The classic style sheet's lookup: StyleSheet object, its "_styles"
// object, and the TextFormat object under the selector's name.
#include "textfields/StyleSheet.h"

#include "classic/calls/ScriptConversions.h"
#include "classic/values/ScriptObject.h"
#include "textfields/TextFormatRecord.h"

namespace text {

// Wraps a script object for the garbage-collected heap and answers selectors by walking it afresh
// on each call, so rules changed by script show at the next lookup. The constructor stores the
// object through a barrier and the destructor destroys that atom; lookup goes from sheet to style
// table to entry, and the first missing or wrong step gives null.
ClassicStyleSheetImpl::ClassicStyleSheetImpl(classic::ClassicPlayerServices& player,
                                             classic::ScriptObject* sheet) {
  classic::ScriptAtom::setObjectBarriered(m_sheet, sheet, player);
}

ClassicStyleSheetImpl* ClassicStyleSheetImpl::create(classic::ClassicPlayerServices& player,
                                                     classic::ScriptObject* sheet) {
  return new (player.gc()) ClassicStyleSheetImpl(player, sheet);
}

ClassicStyleSheetImpl::~ClassicStyleSheetImpl() { classic::ScriptAtom::destroy(m_sheet); }

classic::ScriptObject* ClassicStyleSheetImpl::sheetObject() const { return classic::objectOfAtom(m_sheet); }

const TextFormatRecord* ClassicStyleSheetImpl::lookup(const char* selector) {
  classic::ScriptObject* sheet = classic::objectOfAtom(m_sheet);
  if (!sheet || sheet->kind() != kStyleSheetKind || !selector) return nullptr;
  classic::ScriptProperty* styles = sheet->findVariableNamed("_styles");
  classic::ScriptObject* table = styles ? classic::objectOfAtom(styles->valueAtom()) : nullptr;
  if (!table) return nullptr;
  classic::ScriptProperty* entry = table->findVariableNamed(selector);
  classic::ScriptObject* format = entry ? classic::objectOfAtom(entry->valueAtom()) : nullptr;
  // The kind check is what makes the cast below valid, since the native data of another kind of
  // object would be read as a TextFormatRecord.
  if (!format || format->kind() != kTextFormatKind) return nullptr;
  return static_cast<const TextFormatRecord*>(format->nativeData());
}

}  // namespace text
