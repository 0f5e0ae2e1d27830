// HashTable and VarHashTable. Buckets and chain arrays come from systemNew;
// the table owns them, and what keys and values point to only when a
// subclass says so.
#include "player/util/HashTable.h"

#include <cstring>
#include <limits>

#include "gc/alloc/SystemMemory.h"

namespace player {

HashTable::HashTable(int32_t chains) {
  if (chains <= 0) return;
  // While this constructor runs, the virtual call reaches HashTable's own newBucketArray, even
  // when the object being built is of a subclass that overrides it.
  m_buckets = newBucketArray(chains);
  if (!m_buckets) return;
  std::memset(m_buckets, 0, sizeof(Bucket*) * static_cast<size_t>(chains));
  m_size = chains;
}

HashTable::~HashTable() { freeAll(); }

HashTable::Bucket* HashTable::newBucket() {
  return static_cast<Bucket*>(gc::systemNew(sizeof(Bucket), gc::kSystemZero));
}

void HashTable::deleteBucket(Bucket* bucket) { gc::systemDelete(bucket); }

HashTable::Bucket** HashTable::newBucketArray(int32_t count) {
  return static_cast<Bucket**>(gc::systemNew(sizeof(Bucket*) * static_cast<size_t>(count)));
}

void HashTable::deleteBucketArray(Bucket** array) {
  if (array) gc::systemDelete(array);
}

uint32_t HashTable::hashKey(uintptr_t key) const { return static_cast<uint32_t>(key); }

bool HashTable::keysEqual(uintptr_t storedKey, uintptr_t searchedKey) const {
  return storedKey == searchedKey;
}

void HashTable::releaseEntry(uintptr_t, uintptr_t) {}

// Returning the link rather than the bucket lets remove unlink a chain head and a later bucket
// with the same store. The array test must come before chainOf, which would divide by zero in a
// table made with 0 chains.
HashTable::Bucket** HashTable::findLink(uintptr_t key) const {
  if (!m_buckets) return nullptr;
  for (Bucket** link = &m_buckets[chainOf(key)]; *link; link = &(*link)->next)
    if (keysEqual((*link)->key, key)) return link;
  return nullptr;
}

bool HashTable::insert(uintptr_t key, uintptr_t value) {
  if (!m_buckets) return false;
  // A replacement reuses the bucket, so the count and the chain position stay the same and no
  // growth is considered.
  if (Bucket** link = findLink(key)) {
    Bucket* bucket = *link;
    releaseEntry(bucket->key, bucket->value);
    bucket->key = key;
    bucket->value = value;
    return true;
  }
  Bucket* bucket = newBucket();
  if (!bucket) return false;
  Bucket*& head = m_buckets[chainOf(key)];
  bucket->key = key;
  bucket->value = value;
  bucket->next = head;
  head = bucket;
  ++m_numItems;
  // The division rounds down: with 15 chains the limit is 7, so the seventh entry doubles the
  // table to 30. The entry is already linked here, so the insertion succeeds either way.
  if (m_numItems >= m_size / 2) grow();  // a failed growth is tried again next time
  return true;
}

bool HashTable::grow() {
  // Past this size doubling would overflow int32_t; the table then keeps its chain count and its
  // chains just get longer.
  if (!m_buckets || m_size > std::numeric_limits<int32_t>::max() / 2) return false;
  const int32_t size = m_size * 2;
  Bucket** array = newBucketArray(size);
  if (!array) return false;
  std::memset(array, 0, sizeof(Bucket*) * static_cast<size_t>(size));
  for (int32_t i = 0; i < m_size; ++i) {
    for (Bucket* bucket = m_buckets[i]; bucket;) {
      Bucket* next = bucket->next;
      // chainOf still divides by the old m_size, so the new chain is worked out here. With the
      // base hash, key 20 moves from chain 5 of 15 to chain 20 of 30, while key 35 stays in chain
      // 5. Buckets are relinked, not copied, so nothing can fail once the array exists.
      Bucket*& head = array[hashKey(bucket->key) % static_cast<uint32_t>(size)];
      bucket->next = head;
      head = bucket;
      bucket = next;
    }
  }
  deleteBucketArray(m_buckets);
  m_buckets = array;
  m_size = size;
  return true;
}

bool HashTable::lookup(uintptr_t key, uintptr_t* value) const {
  Bucket** link = findLink(key);
  if (!link) return false;
  *value = (*link)->value;
  return true;
}

bool HashTable::remove(uintptr_t key) {
  Bucket** link = findLink(key);
  if (!link) return false;
  Bucket* bucket = *link;
  *link = bucket->next;
  releaseEntry(bucket->key, bucket->value);
  deleteBucket(bucket);
  --m_numItems;
  return true;
}

void HashTable::removeAll() {
  // A count of 0 also covers a table without an array; after freeAll m_size is still positive, and
  // the loop would read through null.
  if (m_numItems == 0) return;
  for (int32_t i = 0; i < m_size; ++i) {
    while (Bucket* bucket = m_buckets[i]) {
      m_buckets[i] = bucket->next;
      releaseEntry(bucket->key, bucket->value);
      deleteBucket(bucket);
    }
  }
  m_numItems = 0;
}

void HashTable::freeAll() {
  removeAll();
  deleteBucketArray(m_buckets);
  m_buckets = nullptr;
}

void HashTable::forEachValue(ValueVisitor visitor, void* user) const {
  if (m_numItems == 0) return;
  for (int32_t i = 0; i < m_size; ++i)
    for (const Bucket* bucket = m_buckets[i]; bucket; bucket = bucket->next) visitor(bucket->value, user);
}

void HashTable::forEachEntry(EntryVisitor visitor, void* user) const {
  if (m_numItems == 0) return;
  for (int32_t i = 0; i < m_size; ++i)
    for (const Bucket* bucket = m_buckets[i]; bucket; bucket = bucket->next)
      if (!visitor(bucket->key, bucket->value, user)) return;
}

VarHashTable::~VarHashTable() { removeAll(); }

// The hash ignores case in both modes, so "Abc" and "abc" share a chain and keysEqual alone
// decides whether they are the same key.
uint32_t VarHashTable::hashKey(uintptr_t key) const {
  return hashTextIgnoreCase(reinterpret_cast<const char*>(key));
}

bool VarHashTable::keysEqual(uintptr_t storedKey, uintptr_t searchedKey) const {
  return equalsWithCase(reinterpret_cast<const char*>(storedKey), reinterpret_cast<const char*>(searchedKey),
                        (m_flags & kCaseSensitive) != 0);
}

void VarHashTable::releaseEntry(uintptr_t key, uintptr_t) {
  if ((m_flags & kOwnsKeys) && key) gc::systemDelete(reinterpret_cast<void*>(key));
}

}  // namespace player
