// QName: the E4X qualified-name value. QNameObject wraps one name record (a
// local name, or none for any name; a namespace, or none for any namespace;
// the attribute flag); QNameClass is its class object, whose call and
// construct pick one of the three ways to make one. A QName enumerates two
// properties: its names "uri" then "localName", its values the local name
// then the URI.
//
// Invariants: the record holds one count of its name and, unless it is a
// namespace set, of its namespace (stored with assignMultinameInObject);
// names are interned. QName is final, so every instance has this class's
// instance vtable.
#pragma once

#include "vm/core/objects/ClassClosure.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {

class QNameClass;

class QNameObject : public ScriptObject {
 public:
  // From a value with the default XML namespace in force (TypeError 1082
  // when none is): a QName is copied; "*" is any name in any namespace;
  // undefined is the empty name.
  QNameObject(QNameClass* type, Atom name, bool attribute);
  // A copy of a given name record (native player code).
  QNameObject(QNameClass* type, const Multiname& name);
  // With an explicit namespace (null: any namespace); "*" is any name.
  QNameObject(QNameClass* type, Namespace* ns, Atom name, bool attribute);
  ~QNameObject() override;

  template <class... Args>
  static QNameObject* create(QNameClass* type, Args&&... args);

  const Multiname& multiname() const { return m_name; }

  // The natives: the URI (null for any namespace, the empty string for a
  // set of several) and the local name ("*" for any name).
  Atom uri();
  String* localName();

  Atom nextName(int32_t index) override;
  Atom nextValue(int32_t index) override;
  int32_t nextNameIndex(int32_t index) override;
  // The parts E4X names are made of: uri() as above, the local name (null
  // for any name) and the attribute flag.
  bool readQName(Atom& uri, String*& localName, bool& attribute) override;

 private:
  void setName(String* name, Namespace* ns, uint32_t flags);

  Multiname m_name;
};

class QNameClass : public ClassClosure {
 public:
  explicit QNameClass(VTable* cvtable);

  // One QName argument comes back unchanged; otherwise as construct.
  Atom call(int32_t argc, Atom* argv) override;
  Atom construct(int32_t argc, Atom* argv) override;
};

// The QName object behind an atom, or null.
QNameObject* asQNameObject(Atom value);

template <class... Args>
QNameObject* QNameObject::create(QNameClass* type, Args&&... args) {
  return createSized<QNameObject>(type->instanceVTable(), type, static_cast<Args&&>(args)...);
}

}  // namespace velmora
