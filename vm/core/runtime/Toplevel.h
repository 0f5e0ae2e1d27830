// Toplevel: the top-level object of one ActionScript domain. Every VTable
// points to it; it caches the builtin class objects by number (resolved by
// name through the domain on first use), holds the core class objects that
// primitive values take their prototypes from, raises errors by class, and
// answers the type queries that need a class object or a traits (traits of
// an atom, `in`, `instanceof`, type application). Property access through
// bindings and coercion to a type are its members too (BindingAccess.cpp),
// as are the E4X name helpers.
//
// Invariants: an entry of the builtin class cache goes from null to its
// class object once and never changes; the core class references each hold
// one count. Every thrower ends in an ActionScript exception and never
// returns. Until an error class can be resolved, its errors are thrown as
// their text (throwVmError in ErrorRaising.h).
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/values/Atom.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora {

class AbcEnv;
class ArrayClass;
class AvmCore;
class ClassClosure;
class MethodEnv;
class Multiname;
class Namespace;
class PoolObject;
class ScopeChain;
class ScriptObject;
class String;
class Traits;
class VTable;

// The builtin class numbers: the order of the classes in the builtin block
// (checked against the block's generated header by a library test).
enum BuiltinClassId : uint32_t {
  kObjectClassId = 0,
  kClassClassId = 1,
  kFunctionClassId = 2,
  kNamespaceClassId = 3,
  kBooleanClassId = 4,
  kNumberClassId = 5,
  kIntClassId = 6,
  kUintClassId = 7,
  kStringClassId = 8,
  kArrayClassId = 9,
  kVectorClassId = 10,
  kObjectVectorClassId = 11,
  kIntVectorClassId = 12,
  kUintVectorClassId = 13,
  kDoubleVectorClassId = 14,
  kMethodClosureClassId = 15,
  kMathClassId = 16,
  kErrorClassId = 17,
  kDefinitionErrorClassId = 18,
  kEvalErrorClassId = 19,
  kRangeErrorClassId = 20,
  kReferenceErrorClassId = 21,
  kSecurityErrorClassId = 22,
  kSyntaxErrorClassId = 23,
  kTypeErrorClassId = 24,
  kUriErrorClassId = 25,
  kVerifyErrorClassId = 26,
  kUninitializedErrorClassId = 27,
  kArgumentErrorClassId = 28,
  kRegExpClassId = 29,
  kDateClassId = 30,
  kXmlClassId = 31,
  kXmlListClassId = 32,
  kQNameClassId = 33,
  kBuiltinClassCount = 34,
};

// The core class objects, each stored by its own constructor.
enum CoreClassKind : uint32_t {
  kArrayCoreClass,
  kBooleanCoreClass,
  kClassCoreClass,
  kFunctionCoreClass,
  kMethodClosureCoreClass,
  kNamespaceCoreClass,
  kNumberCoreClass,
  kIntCoreClass,
  kUIntCoreClass,
  kObjectCoreClass,
  kIntVectorCoreClass,
  kDoubleVectorCoreClass,
  kUIntVectorCoreClass,
  kObjectVectorCoreClass,
  kVectorCoreClass,
  kStringCoreClass,
  kCoreClassCount,
};

class Toplevel : public gc::GCFinalizedTracedObject {
 public:
  // Allocate with new (gc). The core is passed since
  // the block environment is null before the builtin block is loaded. With
  // a block environment whose pool has scripts, builds the vtables of Object and Class, the
  // main script's vtable, scope, initializer environment and global object
  // and registers the script's names in the builtin domain. Without one
  // (a core whose builtin block is not loaded yet) only the caches exist.
  Toplevel(AvmCore* core, AbcEnv* abcEnv);
  ~Toplevel() override;

  // The coercion and the Object class where the top level may be absent
  // (code running before any top level exists): the value unchanged, no
  // class.
  static Atom coerceIn(Toplevel* toplevel, Atom value, Traits* traits) {
    return toplevel ? toplevel->coerceAtomFast(value, traits) : value;
  }
  static ClassClosure* objectClassOf(Toplevel* toplevel) {
    return toplevel ? toplevel->objectClass() : nullptr;
  }

  // ---- virtual operations ----
  // A player-library class by class id; none in the core.
  virtual ClassClosure* classById(int32_t classId);
  // Whether the running code may use trusted operations; true in the core.
  virtual bool isTrustedCaller();
  // Throws the error as an object of its class when the top level can
  // resolve the class; returns otherwise (the caller then throws its text).
  virtual void raiseErrorObject(ErrorClass errorClass, int32_t id, String* arg1, String* arg2, String* arg3);

  // ---- fields ----
  AvmCore* core() const { return m_core; }
  AbcEnv* abcEnv() const { return m_abcEnv; }
  ScriptObject* global() const { return m_global; }
  VTable* objectInstanceVTable() const { return m_objectInstanceVTable; }
  VTable* classInstanceVTable() const { return m_classInstanceVTable; }
  ScopeChain* globalScope() const { return m_globalScope; }

  // ---- state of class creation (MethodEnvCreation.cpp) ----
  // Object's class scope, kept until Class exists; Vector.<*>'s class and
  // instance scopes, from which the specialised vector classes are made.
  ScopeChain* objectClassScope() const { return m_objectClassScope; }
  ScopeChain* vectorClassScope() const { return m_vectorClassScope; }
  ScopeChain* vectorInstanceScope() const { return m_vectorInstanceScope; }
  void setObjectInstanceVTable(VTable* vtable);
  void setClassInstanceVTable(VTable* vtable);
  void setObjectClassScope(ScopeChain* scope);
  void setVectorScopes(ScopeChain* classScope, ScopeChain* instanceScope);
  // The instance traits of Vector.<T> by element instance traits, filled by
  // type application (AotClassCreation.cpp); null when not cached.
  static constexpr uint32_t kElementTypeCacheSize = 15;
  Traits* cachedVectorTraits(const Traits* element) const;
  void cacheVectorTraits(Traits* element, Traits* result);

  // ---- builtin classes ----
  ClassClosure* builtinClassAt(uint32_t id) {
    ClassClosure* cached = m_builtinClasses[id];
    return cached ? cached : resolveBuiltinClass(id);
  }
  // Resolves and caches class id without reading the cache (null when the
  // class cannot be resolved).
  ClassClosure* resolveBuiltinClass(uint32_t id);
  // Caches the class object of id (a top level without the builtin block
  // gets its classes this way); an id past the table is ignored.
  void setBuiltinClass(uint32_t id, ClassClosure* classObject);
  // Resolves class id through pool; not cached.
  [[nodiscard]] ClassClosure* findBuiltinClassInPool(uint32_t id, PoolObject* pool);
  ClassClosure* errorClass() { return builtinClassAt(kErrorClassId); }
  ClassClosure* evalErrorClass() { return builtinClassAt(kEvalErrorClassId); }
  ClassClosure* rangeErrorClass() { return builtinClassAt(kRangeErrorClassId); }
  ClassClosure* referenceErrorClass() { return builtinClassAt(kReferenceErrorClassId); }
  ClassClosure* securityErrorClass() { return builtinClassAt(kSecurityErrorClassId); }
  ClassClosure* typeErrorClass() { return builtinClassAt(kTypeErrorClassId); }
  ClassClosure* verifyErrorClass() { return builtinClassAt(kVerifyErrorClassId); }
  ClassClosure* argumentErrorClass() { return builtinClassAt(kArgumentErrorClassId); }
  ClassClosure* regExpClass() { return builtinClassAt(kRegExpClassId); }
  ClassClosure* dateClass() { return builtinClassAt(kDateClassId); }
  ClassClosure* xmlClass() { return builtinClassAt(kXmlClassId); }
  ClassClosure* xmlListClass() { return builtinClassAt(kXmlListClassId); }
  ClassClosure* qnameClass() { return builtinClassAt(kQNameClassId); }
  // The class object of an error class (null when it cannot be resolved).
  ClassClosure* classOfError(ErrorClass errorClass);

  // ---- core class objects ----
  ClassClosure* coreClass(CoreClassKind kind) const { return m_coreClasses[kind]; }
  // Stored (counted) by the class object's own constructor.
  void setCoreClass(CoreClassKind kind, ClassClosure* classObject);
  ClassClosure* objectClass() const { return m_coreClasses[kObjectCoreClass]; }
  // The Array class object once it exists (it registers itself), else
  // null; defined with ArrayClass.
  ArrayClass* arrayClass() const;
  // The prototype of a primitive value's class (String, Boolean, Number for
  // int and double, Namespace); null for objects, null, undefined, or while
  // the class object does not exist.
  ScriptObject* primitivePrototype(Atom value) const;

  // ---- throwers (none returns) ----
  [[noreturn]] void throwPlainError(int32_t id);
  [[noreturn]] void throwPlainErrorString(int32_t id, String* arg1);
  [[noreturn]] void throwRangeError(int32_t id);
  [[noreturn]] void throwRangeError1(int32_t id, String* arg1);
  [[noreturn]] void throwRangeError2(int32_t id, String* arg1, String* arg2);
  [[noreturn]] void throwRangeError3(int32_t id, String* arg1, String* arg2, String* arg3);
  [[noreturn]] void throwTypeError(int32_t id, String* arg1 = nullptr, String* arg2 = nullptr);
  [[noreturn]] void throwTypeErrorId(int32_t id);
  // The argument is the text of the public name made from the text.
  [[noreturn]] void throwTypeErrorForName(int32_t id, const char* name);
  [[noreturn]] void throwReferenceErrorId(int32_t id, const Multiname* name = nullptr);
  [[noreturn]] void throwReferenceError(int32_t id, const Multiname* name, Traits* traits);
  [[noreturn]] void throwArgumentError(int32_t id, const char* text = nullptr);
  [[noreturn]] void throwArgumentErrorString(int32_t id, String* arg1);
  [[noreturn]] void throwVerifyError1(int32_t id, String* arg1);
  [[noreturn]] void throwVerifyError(int32_t id, String* arg1 = nullptr, String* arg2 = nullptr);
  // Raises an error of the class (throwVmError).
  [[noreturn]] void throwErrorOfClass(ErrorClass errorClass, int32_t id, String* arg1 = nullptr,
                                      String* arg2 = nullptr, String* arg3 = nullptr);

  // ---- queries ----
  // The traits describing the value: TypeError 1009 for null, 1010 for
  // undefined (VerifyError 1107 when the builtin block has no TypeError).
  Traits* traitsOfAtom(Atom value);
  Atom inOperator(Atom name, Atom object);
  Atom instanceOf(Atom value, Atom type);
  Atom applyType(Atom factory, int32_t argc, Atom* argv);
  // An unsigned 30-bit variable-length number; VerifyError 1107 for 2^30
  // and above (a five-byte encoding is read in full first).
  uint32_t readU30(const uint8_t*& cursor);
  // Whether the object is a class object or a function.
  bool isClassOrFunction(const ScriptObject* object) const;

  // ---- binding access and coercion (BindingAccess.cpp) ----
  Binding lookupBinding(Traits* traits, const Multiname* name);
  Binding lookupBindingForCall(Traits* traits, const Multiname* name) { return lookupBinding(traits, name); }
  Binding lookupBindingAndDeclarer(Traits* traits, const Multiname* name, Traits** declarer);
  Atom getPropertyByBinding(Atom receiver, const Multiname* name, VTable* vtable);
  // The same with the binding the caller looked up for (vtable's traits, name).
  Atom getPropertyByBinding(Atom receiver, const Multiname* name, VTable* vtable, Binding b);
  void setPropertyByBinding(Atom receiver, const Multiname* name, Atom value, VTable* vtable, Binding b);
  void setProperty(Atom receiver, const Multiname* name, Atom value, VTable* vtable);
  Atom callPropertyByBinding(Atom receiver, const Multiname* name, int32_t argc, Atom* argv, VTable* vtable,
                             Binding b);
  Atom constructPropertyByBinding(const Multiname* name, int32_t argc, Atom* argv, VTable* vtable);
  bool hasPropertyByBinding(Atom receiver, const Multiname* name, VTable* vtable);
  Atom coerceAtom(Atom value, Traits* traits);
  Atom coerceAtomFast(Atom value, Traits* traits);

  // ---- E4X names ----
  // The default XML namespace in force (TypeError 1082 when none is).
  Namespace* defaultXmlNamespace();
  void toXmlName(Atom value, Multiname& out);
  void coerceE4XMultiname(const Multiname* source, Multiname& out);
  ScriptObject* toAttributeName(Atom value);

 private:
  // The null and undefined checks of the receiver-taking operations.
  void checkNullReceiver(Atom value);
  // Calls the environment's invoker with argv[0] the receiver.
  static Atom invoke(MethodEnv* env, int32_t argc, Atom* argv);
  // The getter of the binding called on the receiver.
  static Atom callGetter(VTable* vtable, Binding b, Atom receiver);
  // A primitive receiver's property read through its class prototype
  // (1009 and 1010 for null and undefined).
  Atom primitiveProperty(Atom receiver, const Multiname* name);
  // The callable object an operation found, or the 1006 failure.
  Atom callFound(Atom found, int32_t argc, Atom* argv);
  Atom constructFound(Atom found, int32_t argc, Atom* argv);
  void buildGlobalScope();
  Traits* builtinTraits(uint8_t code) const;
  // The core's builtin pool, or the block's own while the core has none.
  PoolObject* builtinPool() const;

  AvmCore* const m_core;
  AbcEnv* const m_abcEnv;
  ClassClosure** m_builtinClasses = nullptr;
  uint32_t m_builtinClassCount = 0;
  ScriptObject* m_global = nullptr;
  VTable* m_objectInstanceVTable = nullptr;
  VTable* m_classInstanceVTable = nullptr;
  ScopeChain* m_globalScope = nullptr;
  ClassClosure* m_coreClasses[kCoreClassCount] = {};
  ScopeChain* m_objectClassScope = nullptr;
  ScopeChain* m_vectorClassScope = nullptr;
  ScopeChain* m_vectorInstanceScope = nullptr;
  struct ElementTypeEntry {
    Traits* element;
    Traits* result;
  };
  ElementTypeEntry m_elementTypeCache[kElementTypeCacheSize] = {};
};

}  // namespace velmora
