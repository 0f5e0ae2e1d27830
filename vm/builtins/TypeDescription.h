// Type description at run time: the type a value is described by, and
// `describeTypeJSON`'s tree of plain objects and arrays listing a type's
// name, flags, bases, interfaces, metadata, constructor parameters and
// public members (the compiled describeType turns it into XML).
//
// Invariant: one TypeDescriber serves one native call; it interns each of
// its property names at most once (its cache), and every object and array
// it makes is a plain Object or Array of its top level.
#pragma once

#include <cstdint>

#include "vm/core/values/Atom.h"

namespace velmora {

class ArrayObject;
class MethodInfo;
class MethodSignatureRecord;
class PoolObject;
class ScriptObject;
class String;
class Toplevel;
class Traits;

// The flags of describeTypeJSON (the builtin library's constants).
enum TypeDescriptionFlags : uint32_t {
  kHideNsuriMethods = 0x0001,
  kIncludeBases = 0x0002,
  kIncludeInterfaces = 0x0004,
  kIncludeVariables = 0x0008,
  kIncludeAccessors = 0x0010,
  kIncludeMethods = 0x0020,
  kIncludeMetadata = 0x0040,
  kIncludeConstructor = 0x0080,
  kIncludeTraits = 0x0100,
  kUseItraits = 0x0200,
  kHideObject = 0x0400,
};

// The type a value is described by: void for undefined, null for every
// null, int for an integer atom, else the top level's (a class object's is
// its class traits; Number for doubles).
Traits* describedType(Toplevel* toplevel, Atom value);

// The property names of a description, in the order of the describer's
// cache: X(identifier, text).
#define PLUMO_DESCRIPTION_NAMES(X) \
  X(Access, "access")              \
  X(Accessors, "accessors")        \
  X(Any, "*")                      \
  X(Bases, "bases")                \
  X(Constructor, "constructor")    \
  X(DeclaredBy, "declaredBy")      \
  X(Empty, "")                     \
  X(Interfaces, "interfaces")      \
  X(IsDynamic, "isDynamic")        \
  X(IsFinal, "isFinal")            \
  X(IsStatic, "isStatic")          \
  X(Key, "key")                    \
  X(Metadata, "metadata")          \
  X(Method, "method")              \
  X(Methods, "methods")            \
  X(Name, "name")                  \
  X(Native, "native")              \
  X(Optional, "optional")          \
  X(Parameters, "parameters")      \
  X(Readonly, "readonly")          \
  X(Readwrite, "readwrite")        \
  X(ReturnType, "returnType")      \
  X(Traits, "traits")              \
  X(Type, "type")                  \
  X(Uri, "uri")                    \
  X(Value, "value")                \
  X(Variables, "variables")        \
  X(Writeonly, "writeonly")

enum class DescriptionName : uint8_t {
#define PLUMO_DESCRIPTION_NAME_ID(id, text) k##id,
  PLUMO_DESCRIPTION_NAMES(PLUMO_DESCRIPTION_NAME_ID)
#undef PLUMO_DESCRIPTION_NAME_ID
};
#define PLUMO_DESCRIPTION_NAME_ONE(id, text) +1
constexpr uint32_t kDescriptionNameCount = 0 PLUMO_DESCRIPTION_NAMES(PLUMO_DESCRIPTION_NAME_ONE);
#undef PLUMO_DESCRIPTION_NAME_ONE

class TypeDescriber {
 public:
  explicit TypeDescriber(Toplevel* toplevel) : m_toplevel(toplevel) {}

  // describeTypeJSON(value, flags): null when the value has no type.
  Atom describeValue(Atom value, uint32_t flags);
  // The same for the type itself (with kUseItraits its instance type).
  Atom describeType(Traits* type, uint32_t flags);

  // The interned text of a property name, interned on first use.
  String* name(DescriptionName which);

 private:
  ScriptObject* newObject();
  ArrayObject* newArray(uint32_t capacity = 0);
  void set(ScriptObject* object, DescriptionName key, Atom value);
  // The qualified name of the type, or "*" for none.
  Atom typeName(Traits* type);

  ScriptObject* describeTraits(Traits* type, uint32_t flags);
  // The variables, accessors and methods arrays of the members; each null
  // unless its flag is set.
  void describeMembers(Traits* type, uint32_t flags, Atom& variables, Atom& accessors, Atom& methods);
  Atom parameters(MethodSignatureRecord* signature);
  // Appends the records of the metadata list at position (of pool).
  void appendMetadata(ArrayObject* records, PoolObject* pool, const uint8_t* position);
  // The string of a metadata entry's index: out of range reads as empty.
  String* metadataString(PoolObject* pool, uint32_t index);

  Toplevel* const m_toplevel;
  String* m_names[kDescriptionNameCount] = {};
};

}  // namespace velmora
