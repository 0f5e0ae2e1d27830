// The file filter's native object and the conversion of filter arrays; see
// FileFilterClasses.h.
#include "binding/net/FileFilterClasses.h"

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/net/FileReference.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace p = abc::player;

// Keeps the three texts of a script file filter as counted strings and converts an array of such
// filters into the native list a file dialog takes. The conversion reads the array from the front,
// stops at the first unusable element, insists that type codes are given throughout or not at all,
// and closes the list with an empty entry.
ScriptObject* FileFilterClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<FileFilterObject>(ivtable, ivtable, prototype);
}

FileFilterObject::~FileFilterObject() {
  gc::releaseRCPointer(&m_description);
  gc::releaseRCPointer(&m_extension);
  gc::releaseRCPointer(&m_macType);
}

void FileFilterObject::setDescription(String* value) { gc::writeBarrierRC(&m_description, value); }
void FileFilterObject::setExtension(String* value) { gc::writeBarrierRC(&m_extension, value); }
void FileFilterObject::setMacType(String* value) { gc::writeBarrierRC(&m_macType, value); }

namespace {

bool present(String* text) { return text && text->length() > 0; }

// Gives an initialised text for null too, so an entry without type codes carries an empty text.
player::PlumoString utf8(String* text) {
  player::PlumoString out;
  if (text) out.initFromString(text);
  else out.initFromText("");
  return out;
}

}  // namespace

std::vector<player::FileFilterEntry> parseFileFilterArray(PlayerToplevel* toplevel, ArrayObject* array) {
  // The list grows with the entries converted, not with the length the
  // script claims: the entries past the last converted one would only be
  // empty.
  std::vector<player::FileFilterEntry> list;
  bool withTypes = false;
  for (uint32_t i = 0; i < array->getLength(); ++i) {
    const Atom element = array->getUintProperty(i);
    // An unusable element ends the list instead of being skipped: a filter, then null, then
    // another filter gives one converted entry, and the third element is never looked at.
    if (!toplevel->isInstanceOfClassId(element, p::cls::FileFilter)) break;
    auto* filter = static_cast<FileFilterObject*>(atomPtr(element));
    if (!present(filter->description()) || !present(filter->extension())) break;
    const bool typed = present(filter->macType());
    // At index 0 there is nothing to compare with, so the first filter sets withTypes. If it has
    // no type codes and the second does, the call throws. The test follows the two breaks, so an
    // element that ends the list cannot cause a mixing error.
    if (i > 0 && typed != withTypes) {
      PlayerAvmCore::of(toplevel->core())
          ->throwPlayerError(toplevel->argumentErrorClass(), kFileFilterArrayCorrectFormatError);
    }
    withTypes = typed;
    list.push_back(
        {utf8(filter->description()), utf8(filter->extension()), utf8(typed ? filter->macType() : nullptr)});
  }
  if (list.empty()) {
    PlayerAvmCore::of(toplevel->core())
        ->throwPlayerError(toplevel->argumentErrorClass(), kFileFilterArrayCorrectFormatError);
  }
  // Appended after the emptiness test, which could otherwise never fire. Two converted filters
  // give a list of three.
  list.emplace_back();
  return list;
}

}  // namespace velmora
