// The change flags of a shared object's properties: a table from the
// interned property name (its string atom) to a flag word, which the
// setDirty native, the persistent read and write and the remote
// synchronisation's writer share. Bit 0 (1): changed since last sent;
// the remote writer stores 2 for a property it put into an update.
//
// Invariants: a name has an entry only while its word is non-zero; words
// are stored as number atoms (an integer atom for every word that fits),
// never as raw words a collector scan could take for pointers; the file
// byte of a local shared object is always 0.
#pragma once

#include <cstdint>

namespace velmora {

class AvmCore;
class HeapHashtable;
class PlayerToplevel;
class String;

// The shared object that owns the table (the script SharedObject's native
// object); the table is made with it and is never null.
class SharedObjectFlagOwner {
 public:
  virtual HeapHashtable* propertyFlags() const = 0;
  virtual AvmCore* core() const = 0;

 protected:
  ~SharedObjectFlagOwner() = default;
};

enum SharedObjectPropertyFlag : uint32_t {
  kPropertyChanged = 1,
  kPropertySent = 2,
};

// The name's word; 0 when it has no entry. The name is interned.
uint32_t getPropertyFlags(const SharedObjectFlagOwner& owner, String* name);
// A non-zero word inserts or replaces the entry; 0 removes it.
void setPropertyFlags(const SharedObjectFlagOwner& owner, String* name, uint32_t flags);
// The byte the persistent write puts after a property: 0 for a local
// shared object (the table is not read), else the word's low 8 bits.
uint8_t propertyFlagForFile(bool local, const SharedObjectFlagOwner& owner, String* name);
// SharedObject.setDirty: TypeError #2007 for a null name, Error #2159 for
// an object that is not valid, then bit 0 set on the interned name.
void setPropertyDirty(PlayerToplevel* toplevel, const SharedObjectFlagOwner& owner, String* name, bool valid);

}  // namespace velmora
