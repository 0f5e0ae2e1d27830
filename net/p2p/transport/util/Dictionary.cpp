// The dictionary's associations and its walks.
#include "net/p2p/transport/util/Dictionary.h"

namespace RTMFPUtil {

namespace {

struct KeyValueWalk {
  Dictionary::KeyValueFunction function;
  void* context;
};

bool callWithKeyAndValue(Object* member, void* context) {
  auto* walk = static_cast<KeyValueWalk*>(context);
  auto* association = static_cast<IAssociation*>(member);
  return walk->function(association->key(), association->value(), walk->context);
}

}  // namespace

IAssociation* Dictionary::makeAssociation(const void* key, Object* value) {
  return new Association(static_cast<Object*>(const_cast<void*>(key)), value);
}

bool Dictionary::setObjectForKeyAddress(Object* value, const void* key) {
  IAssociation* association = makeAssociation(key, value);
  const bool inserted = insert(association->key(), association);
  association->release();
  return inserted;
}

Object* Dictionary::objectForKey(const void* key) {
  Object* found = find(key);
  return found ? static_cast<IAssociation*>(found)->value() : nullptr;
}

void Dictionary::forEachKeyAndValue(KeyValueFunction function, void* context) {
  if (!function) return;
  KeyValueWalk walk{function, context};
  forEach(callWithKeyAndValue, &walk);
}

void Dictionary::forEachKeyAndValueSafe(KeyValueFunction function, void* context) {
  if (!function) return;
  KeyValueWalk walk{function, context};
  forEachSafe(callWithKeyAndValue, &walk, retainObject, releaseObject);
}

}  // namespace RTMFPUtil
