// The sparse array's index keys and its walks.
#include "net/p2p/transport/util/SparseArray.h"

namespace RTMFPUtil {

namespace {

// An index as the associations store it.
struct StoredIndex {
  // Index 0x100000002 is stored as {2, 1}; `indexOfKey` relies on this order.
  explicit StoredIndex(uint64_t index) : words{uint32_t(index), uint32_t(index >> 32)} {}
  uint32_t words[2];
};

// The key must point at two 32-bit words. Widening the high word before the shift keeps its bits;
// shifting a 32-bit value by 32 would be undefined.
uint64_t indexOfKey(const void* key) {
  const auto* words = static_cast<const uint32_t*>(key);
  return uint64_t(words[1]) << 32 | words[0];
}

struct IndexValueWalk {
  SparseArray::IndexValueFunction function;
  void* context;
};

// Unpacks the caller's function and context from the dictionary's single context pointer, and
// hands the function's result back to the walk unchanged.
bool callWithIndexAndValue(const void* key, Object* value, void* context) {
  auto* walk = static_cast<IndexValueWalk*>(context);
  return walk->function(indexOfKey(key), value, walk->context);
}

}  // namespace

// Reads the index out of the key by value, so the new association does not depend on the local
// `StoredIndex` of `setObjectForIndex`, which ends with that call. The virtual
// `makeAssociationForIndex` lets a derived array supply its own association type.
IAssociation* SparseArray::makeAssociation(const void* key, Object* value) {
  return makeAssociationForIndex(indexOfKey(key), value);
}

bool SparseArray::setObjectForIndex(Object* value, uint64_t index) {
  const StoredIndex key(index);
  return setObjectForKeyAddress(value, key.words);
}

Object* SparseArray::objectForIndex(uint64_t index) {
  const StoredIndex key(index);
  return objectForKey(key.words);
}

bool SparseArray::removeObjectForIndex(uint64_t index) {
  const StoredIndex key(index);
  return removeObjectForKey(key.words);
}

void SparseArray::forEachIndex(IndexValueFunction function, void* context, bool safe) {
  if (!function) return;
  // Lives on this stack frame, so its address is good only until the walk below returns.
  IndexValueWalk walk{function, context};
  if (safe) {
    forEachKeyAndValueSafe(callWithIndexAndValue, &walk);
  } else {
    forEachKeyAndValue(callWithIndexAndValue, &walk);
  }
}

void SparseArray::forEachIndexAndValue(IndexValueFunction function, void* context) {
  forEachIndex(function, context, false);
}
void SparseArray::forEachIndexAndValueSafe(IndexValueFunction function, void* context) {
  forEachIndex(function, context, true);
}

}  // namespace RTMFPUtil
