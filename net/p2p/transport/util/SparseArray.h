// A dictionary keyed by unsigned 64-bit indexes, in ascending index order:
// fragments, sequence numbers and message numbers that arrive out of order.
//
// Invariant: each association stores its index itself (two 32-bit words, low
// word first) and answers that storage as its key, so the ordering functions
// `indexLess` and `indexEqual` read indexes from the associations and from the
// lookups' local words alike.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Dictionary.h"

namespace RTMFPUtil {

class ISparseArrayAssociation : public IAssociation {
 public:
  explicit ISparseArrayAssociation(uint64_t index) : m_index{uint32_t(index), uint32_t(index >> 32)} {}
  const void* key() override { return m_index; }
  uint64_t index() const { return uint64_t(m_index[1]) << 32 | m_index[0]; }

 private:
  uint32_t m_index[2];
};

class SparseArrayAssociation : public ISparseArrayAssociation {
 public:
  SparseArrayAssociation(uint64_t index, Object* value)
      : ISparseArrayAssociation(index), m_value(retainObject(value)) {}
  ~SparseArrayAssociation() override { releaseObject(m_value); }
  Object* value() override { return m_value; }

 private:
  Object* m_value;
};

class SparseArray : protected Dictionary {
 public:
  using IndexValueFunction = bool (*)(uint64_t index, Object* value, void* context);

  SparseArray() : Dictionary(indexLess, indexEqual) {}

  using Dictionary::count;
  using Dictionary::removeAll;
  using Object::release;
  using Object::retain;

  IAssociation* makeAssociation(const void* key, Object* value) override;
  virtual IAssociation* makeAssociationForIndex(uint64_t index, Object* value) {
    return new SparseArrayAssociation(index, value);
  }

  bool setObjectForIndex(Object* value, uint64_t index);
  Object* objectForIndex(uint64_t index);
  bool removeObjectForIndex(uint64_t index);
  void forEachIndexAndValue(IndexValueFunction function, void* context);
  void forEachIndexAndValueSafe(IndexValueFunction function, void* context);

 private:
  void forEachIndex(IndexValueFunction function, void* context, bool safe);
};

}  // namespace RTMFPUtil
