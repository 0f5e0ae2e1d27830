// The accessors of a shared object's property change flags (see the header).
#include "binding/net/SharedObjectPropertyFlags.h"

#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

// Keeps one flag word per property in the owner's table, keyed by the name's string atom. Marking
// a property dirty interns the name first, then reads, modifies and stores its word through the
// two accessors, which do not intern for themselves.
uint32_t getPropertyFlags(const SharedObjectFlagOwner& owner, String* name) {
  HeapHashtable* table = owner.propertyFlags();
  const Atom key = name->asAtom();
  // A missing name answers 0 here, so only a stored number atom reaches the conversion.
  if (!table->contains(key)) return 0;
  return atomToUint32(table->get(key));
}

void setPropertyFlags(const SharedObjectFlagOwner& owner, String* name, uint32_t flags) {
  HeapHashtable* table = owner.propertyFlags();
  const Atom key = name->asAtom();
  if (flags == 0) {
    table->remove(key);
    return;
  }
  table->add(key, owner.core()->uintToAtom(flags));
}

uint8_t propertyFlagForFile(bool local, const SharedObjectFlagOwner& owner, String* name) {
  if (local) return 0;
  // Higher bits are dropped: a word of 0x102 gives 2.
  return uint8_t(getPropertyFlags(owner, name) & 0xFF);
}

void setPropertyDirty(PlayerToplevel* toplevel, const SharedObjectFlagOwner& owner, String* name,
                      bool valid) {
  toplevel->checkNullArgument(name ? name->asAtom() : kNullStringAtom, "propertyName");
  if (!valid) toplevel->throwPlainError(kSharedObjectObjectInvalidError);
  String* interned = toplevel->core()->internString(name);
  // The OR keeps the other bits, so a word of 2 becomes 3.
  setPropertyFlags(owner, interned, getPropertyFlags(owner, interned) | kPropertyChanged);
}

}  // namespace velmora
