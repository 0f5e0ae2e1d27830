// Key-value associations kept in a set ordered by their keys: `Dictionary`
// for object keys under a pair of ordering functions. The dictionary is built
// on the set non-publicly, so its users see only its own operations and can
// never put a member that is not an association into it.
//
// Invariant: every member is an `IAssociation` that holds one reference of
// its key and its value; the set holds one reference of each association,
// and replacing or removing one releases it (and so its key and value).
#pragma once

#include "net/p2p/transport/util/SortedCollection.h"

namespace RTMFPUtil {

class IAssociation : public Object {
 public:
  virtual const void* key() = 0;
  virtual Object* value() = 0;
};

class Association : public IAssociation {
 public:
  // Retains both; either may be null.
  Association(Object* key, Object* value) : m_key(retainObject(key)), m_value(retainObject(value)) {}
  ~Association() override {
    releaseObject(m_key);
    releaseObject(m_value);
  }
  const void* key() override { return m_key; }
  Object* value() override { return m_value; }

 private:
  Object* m_key;
  Object* m_value;
};

class Dictionary : protected Set {
 public:
  using KeyValueFunction = bool (*)(const void* key, Object* value, void* context);

  Dictionary(KeyFunction less, KeyFunction equal) : Set(less, equal, retainObject, releaseObject) {}

  using Object::release;
  using Object::retain;
  using SortedCollection::count;

  // An association of the two with one reference for the caller; the key is
  // an object of this dictionary's kind of key.
  virtual IAssociation* makeAssociation(const void* key, Object* value);

  bool setObjectForKey(Object* value, Object* key) { return setObjectForKeyAddress(value, key); }
  Object* objectForKey(const void* key);
  bool removeObjectForKey(const void* key) { return remove(key); }
  void removeAll() { SortedCollection::removeAll(); }
  void forEachKeyAndValue(KeyValueFunction function, void* context);
  // Over a snapshot in which each association is retained.
  void forEachKeyAndValueSafe(KeyValueFunction function, void* context);

 protected:
  const void* keyOf(Object* member) override { return static_cast<IAssociation*>(member)->key(); }
  // Inserts a new association of the value under the key, replacing (and
  // releasing) one with an equal key.
  bool setObjectForKeyAddress(Object* value, const void* key);
};

}  // namespace RTMFPUtil
