// HashTable: the player core's chained hash table from one key word to one
// value word, and VarHashTable, its subclass keyed by NUL-terminated C text
// (ignoring ASCII case unless told otherwise).
//
// Storage, hashing, key comparison and entry release are virtual, so a
// subclass changes what a key is and what the table owns without touching
// the algorithm. The chain index is the hash modulo the chain count (any
// count: 15 and 127 are common); the table doubles on every insertion after
// which it holds at least half as many entries as chains, and never shrinks.
// A table without chain array (made with 0 chains, or after freeAll) refuses
// insertions and finds nothing.
//
// Destruction: each class's destructor releases its entries while its own
// releaseEntry is in force, then ~HashTable frees the array with the base
// operations (C++ runs base destructors with the base's virtual functions,
// which is the order this needs). Subclasses that own keys or values must
// clear the table in their own destructor, as VarHashTable does.
#pragma once

#include <cstdint>

#include "player/util/TextHelpers.h"

namespace player {

class HashTable {
 public:
  struct Bucket {
    Bucket* next;
    uintptr_t key;
    uintptr_t value;
  };
  using ValueVisitor = void (*)(uintptr_t value, void* user);
  using EntryVisitor = bool (*)(uintptr_t key, uintptr_t value, void* user);  // true: go on

  explicit HashTable(int32_t chains);
  virtual ~HashTable();
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;

  // Stores or replaces (the old pair goes through releaseEntry and the new
  // key word is kept); false without array or bucket.
  bool insert(uintptr_t key, uintptr_t value);
  // True and the value through `value` when present; `value` is untouched otherwise.
  bool lookup(uintptr_t key, uintptr_t* value) const;
  bool remove(uintptr_t key);
  // Releases every entry; the array stays.
  void removeAll();
  // removeAll, then frees the array; the chain count keeps its old value.
  void freeAll();
  // Chain order, each chain from the most recently linked entry. The
  // visitor must not insert or remove.
  void forEachValue(ValueVisitor visitor, void* user) const;
  void forEachEntry(EntryVisitor visitor, void* user) const;

  int32_t count() const { return m_numItems; }
  int32_t chainCount() const { return m_size; }
  bool hasArray() const { return m_buckets != nullptr; }

 protected:
  virtual Bucket* newBucket();
  virtual void deleteBucket(Bucket* bucket);
  virtual Bucket** newBucketArray(int32_t count);  // not zeroed
  virtual void deleteBucketArray(Bucket** array);
  virtual uint32_t hashKey(uintptr_t key) const;
  virtual bool keysEqual(uintptr_t storedKey, uintptr_t searchedKey) const;
  virtual void releaseEntry(uintptr_t key, uintptr_t value);

 private:
  bool grow();
  uint32_t chainOf(uintptr_t key) const { return hashKey(key) % static_cast<uint32_t>(m_size); }
  // The link that points at the key's bucket (its chain head or a bucket's
  // next), or null when the key is absent.
  Bucket** findLink(uintptr_t key) const;

  Bucket** m_buckets = nullptr;
  int32_t m_numItems = 0;
  int32_t m_size = 0;
};

// The case-insensitive text hash: h = (b folded to upper case) XOR (h
// rotated left by 4) over the bytes.
inline uint32_t hashTextIgnoreCase(const char* text) {
  uint32_t h = 0;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p)
    h = (*p ^ asciiToUpperXor[*p]) ^ ((h << 4) | (h >> 28));
  return h;
}

class VarHashTable : public HashTable {
 public:
  enum Flags : uint8_t {
    kCaseSensitive = 1,  // keys compare byte-wise (the hash ignores case all the same)
    kOwnsKeys = 2,       // key texts are freed with systemDelete when their entry goes
  };

  explicit VarHashTable(int32_t chains = 15, uint8_t flags = 0) : HashTable(chains), m_flags(flags) {}
  ~VarHashTable() override;

  // Keys are NUL-terminated texts, never null when looked up.
  bool insert(const char* key, uintptr_t value) { return HashTable::insert(toWord(key), value); }
  bool lookup(const char* key, uintptr_t* value) const { return HashTable::lookup(toWord(key), value); }
  bool remove(const char* key) { return HashTable::remove(toWord(key)); }

  uint8_t flags() const { return m_flags; }

 protected:
  uint32_t hashKey(uintptr_t key) const override;
  bool keysEqual(uintptr_t storedKey, uintptr_t searchedKey) const override;
  void releaseEntry(uintptr_t key, uintptr_t value) override;

 private:
  static uintptr_t toWord(const char* key) { return reinterpret_cast<uintptr_t>(key); }

  uint8_t m_flags;
};

}  // namespace player
