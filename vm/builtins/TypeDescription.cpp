// The walk behind describeTypeJSON: a type's flags, its traits (bases,
// interfaces, class metadata, constructor parameters) and its public
// members gathered from the whole chain of binding tables, each member
// with its metadata records read from the byte code.
//
// Invariant: only public members are listed, and never the methods of the
// interfaces a type implements (their names are wiped from the gathered
// table before the walk); a missing part of a description is null.
#include "vm/builtins/TypeDescription.h"

#include <algorithm>
#include <vector>

#include "vm/abc/AbcFormat.h"
#include "vm/abc/MethodEnvAccess.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/abc/PoolObject.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/ObjectClass.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/BuiltinTraits.h"
#include "vm/core/names/MultinameHashtable.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/TraitsMetadata.h"

namespace velmora {

// gatherVisibleBindings is handed `flags & kHideObject` directly, with no translation between the
// two sets of constants. If the values drifted apart, asking for Object's members to be hidden
// would no longer reach the gathering.
static_assert(kHideObject == kHideObjectBindings, "the gathering of bindings reads the same flag");
// The one list in the header generates the enum, the text table and the size of the describer's
// cache, all in the same order. Adding or removing a name changes this count, so the number here
// must change with it.
static_assert(kDescriptionNameCount == 28, "a description uses 28 property names");

namespace {

using N = DescriptionName;

// By DescriptionName; the texts live as long as the core (interned uncopied).
constexpr const char* kDescriptionNameTexts[kDescriptionNameCount] = {
#define PLUMO_DESCRIPTION_NAME_TEXT(id, text) text,
    PLUMO_DESCRIPTION_NAMES(PLUMO_DESCRIPTION_NAME_TEXT)
#undef PLUMO_DESCRIPTION_NAME_TEXT
};

// Every interface among the type's supertypes, in the order of its list.
template <class F>
void forEachInterface(const Traits* type, F&& visit) {
  // The list may be absent altogether; when present, a null entry ends it. Entries that are not
  // interfaces are passed over.
  for (Traits* const* s = type->secondarySupertypes(); s && *s; ++s) {
    if ((*s)->isInterface()) visit(*s);
  }
}

}  // namespace

// The special cases return before traitsOfAtom is asked, so that call sees just the values that
// are neither undefined, null nor an integer atom.
Traits* describedType(Toplevel* toplevel, Atom value) {
  BuiltinTraits& builtins = toplevel->core()->builtinTraits();
  if (atomIsUndefined(value)) return builtins.traits[kBuiltinVoid];
  if (atomIsNull(value)) return builtins.traits[kBuiltinNull];
  if (atomIsInteger(value)) return builtins.traits[kBuiltinInt];
  return toplevel->traitsOfAtom(value);
}

String* TypeDescriber::name(DescriptionName which) {
  // A reference into the cache, so the assignment below fills the slot itself. The enum's value
  // indexes both the cache and the text table.
  String*& cached = m_names[uint32_t(which)];
  if (!cached) cached = m_toplevel->core()->internConstantCString(kDescriptionNameTexts[uint32_t(which)]);
  return cached;
}

ScriptObject* TypeDescriber::newObject() { return createPlainInstance(m_toplevel->objectClass()); }

ArrayObject* TypeDescriber::newArray(uint32_t capacity) {
  return m_toplevel->arrayClass()->newArray(capacity);
}

void TypeDescriber::set(ScriptObject* object, DescriptionName key, Atom value) {
  object->setAtomProperty(name(key)->asAtom(), value);
}

Atom TypeDescriber::typeName(Traits* type) {
  return (type ? type->qualifiedName() : name(N::kAny))->asAtom();
}

Atom TypeDescriber::describeValue(Atom value, uint32_t flags) {
  Traits* type = describedType(m_toplevel, value);
  return type ? describeType(type, flags) : kNullObjectAtom;
}

Atom TypeDescriber::describeType(Traits* type, uint32_t flags) {
  // A type without itraits becomes null here, so the null test has to come after this step, and
  // the whole description is then null. The same pointer decides isStatic below, so a type reached
  // through it is described from the instance side.
  if (flags & kUseItraits) type = type->itraits;
  if (!type) return kNullObjectAtom;
  // The flags, base chain and bindings are read from here on, so the type has to be resolved
  // first.
  if (!type->isResolved()) type->resolveWithBases(m_toplevel);
  // The other include flags take effect only together with kIncludeTraits. Flags 0x0022 (bases and
  // methods) give a null traits property, while 0x0122 gives a traits object holding both lists.
  ScriptObject* result = newObject();
  set(result, N::kName, type->qualifiedName()->asAtom());
  set(result, N::kIsDynamic, booleanAtom(type->isDynamic()));
  set(result, N::kIsFinal, booleanAtom(type->isFinal()));
  set(result, N::kIsStatic, booleanAtom(type->itraits != nullptr));
  set(result, N::kTraits, (flags & kIncludeTraits) ? describeTraits(type, flags)->asAtom() : kNullObjectAtom);
  return result->asAtom();
}

ScriptObject* TypeDescriber::describeTraits(Traits* type, uint32_t flags) {
  // Each part starts as null and is replaced only when its flag is set. A list that was asked for
  // but has no entries is therefore an empty array, which a reader can tell from one not asked
  // for.
  Atom metadata = kNullObjectAtom, bases = kNullObjectAtom, interfaces = kNullObjectAtom;
  Atom constructor = kNullObjectAtom;
  if (flags & kIncludeMetadata) {
    ArrayObject* records = newArray();
    if (type->metadataPos) appendMetadata(records, type->pool, type->metadataPos);
    metadata = records->asAtom();
  }
  if (flags & kIncludeBases) {
    ArrayObject* names = newArray();
    // The walk starts at the base, so the type itself is not listed, and goes from the nearest
    // base to the root. For C extending B extending Object the names are B, then Object.
    for (Traits* base = type->base; base; base = base->base) {
      const Atom baseName = base->qualifiedName()->asAtom();
      names->push(&baseName, 1);
    }
    bases = names->asAtom();
  }
  if (flags & kIncludeInterfaces) {
    ArrayObject* names = newArray();
    forEachInterface(type, [&](Traits* face) {
      const Atom faceName = face->qualifiedName()->asAtom();
      names->push(&faceName, 1);
    });
    interfaces = names->asAtom();
  }
  // Unlike the lists above, the constructor stays null even when asked for if the type has no init
  // method or that method takes no parameters.
  if ((flags & kIncludeConstructor) && type->init) {
    MethodSignatureRecord* signature = type->init->getMethodSignature(m_toplevel);
    if (signature->paramCount > 0) constructor = parameters(signature);
  }
  Atom variables = kNullObjectAtom, accessors = kNullObjectAtom, methods = kNullObjectAtom;
  if (flags & (kIncludeVariables | kIncludeAccessors | kIncludeMethods))
    describeMembers(type, flags, variables, accessors, methods);

  ScriptObject* traits = newObject();
  set(traits, N::kBases, bases);
  set(traits, N::kInterfaces, interfaces);
  set(traits, N::kMetadata, metadata);
  set(traits, N::kAccessors, accessors);
  set(traits, N::kMethods, methods);
  set(traits, N::kVariables, variables);
  set(traits, N::kConstructor, constructor);
  return traits;
}

void TypeDescriber::describeMembers(Traits* type, uint32_t flags, Atom& variables, Atom& accessors,
                                    Atom& methods) {
  AvmCore* core = m_toplevel->core();
  TraitsBindings* bindings = type->getTraitsBindings();
  TraitsMetadata* metadataTable = type->getTraitsMetadata();

  // Bases first, so a type's own binding replaces an inherited one of the
  // same name and namespace; then the interfaces' own names wiped.
  MultinameHashtable gathered(core->gc());
  gatherVisibleBindings(core, &gathered, bindings, flags & kHideObject);
  forEachInterface(type, [&](Traits* face) {
    const MultinameHashtable& own = face->getTraitsBindings()->bindings;
    // nextIndex(0) gives the first entry and a result of 0 ends the walk. Adding kBindNone
    // overwrites the binding but leaves the name in the table, so the walk below still meets it
    // and drops it in its last branch. The key is name and namespace together, so a class's public
    // member sharing a method's name is kept.
    for (uint32_t i = own.nextIndex(0); i != 0; i = own.nextIndex(i))
      gathered.add(own.entryAt(i).name, own.entryAt(i).ns, kBindNone);
  });

  // The namespaces with a URI that the bases use, each once.
  std::vector<uintptr_t> hiddenNamespaces;
  auto isHidden = [&](const Namespace* ns) {
    return std::find(hiddenNamespaces.begin(), hiddenNamespaces.end(), ns->uriAndKind()) !=
           hiddenNamespaces.end();
  };
  // The walk begins at the base's bindings, so the type's own namespaces add nothing, yet its own
  // members are left out too when they sit in a namespace collected here. This covers variables
  // and accessors as well as methods. Namespaces without a URI are skipped, so ordinary public
  // members stay. Without the flag the list is empty and isHidden is false throughout.
  if (flags & kHideNsuriMethods) {
    for (const TraitsBindings* b = bindings->base; b; b = b->base) {
      for (uint32_t i = b->bindings.nextIndex(0); i != 0; i = b->bindings.nextIndex(i)) {
        const Namespace* ns = b->bindings.entryAt(i).ns;
        if (!ns->uri() || ns->uri()->length() == 0) continue;
        if (!isHidden(ns)) hiddenNamespaces.push_back(ns->uriAndKind());
      }
    }
  }

  // A null list also tells the walk below that members of that kind are not wanted, so no object
  // is built for them.
  ArrayObject* variableList = (flags & kIncludeVariables) ? newArray() : nullptr;
  ArrayObject* accessorList = (flags & kIncludeAccessors) ? newArray() : nullptr;
  ArrayObject* methodList = (flags & kIncludeMethods) ? newArray() : nullptr;
  for (uint32_t i = gathered.nextIndex(0); i != 0; i = gathered.nextIndex(i)) {
    const MultinameHashtable::Entry& entry = gathered.entryAt(i);
    if (!entry.name || !entry.ns->isPublic() || isHidden(entry.ns)) continue;
    const Binding binding = entry.value;
    const BindingKind kind = bindingKind(binding);
    // What the id selects depends on the kind: a slot for a variable or constant, a method for the
    // rest.
    const uint32_t id = bindingId(binding);
    ArrayObject* list = nullptr;
    // There are two places because an accessor can have metadata on its getter and on its setter.
    // Each position keeps the pool reported with it, since the indexes in a metadata list mean
    // something only in their own pool.
    const uint8_t* sources[2] = {};
    PoolObject* sourcePools[2] = {};
    ScriptObject* member = nullptr;
    if (kind == kBindVar || kind == kBindConst) {
      if (!variableList) continue;
      member = newObject();
      set(member, N::kAccess, name(kind == kBindConst ? N::kReadonly : N::kReadwrite)->asAtom());
      set(member, N::kType, typeName(bindings->slotType(id)));
      sources[0] = metadataTable->slotMetadataPos(id, &sourcePools[0]);
      list = variableList;
    } else if (kind == kBindMethod) {
      if (!methodList) continue;
      MethodInfo* method = bindings->methodAt(id);
      MethodSignatureRecord* signature = method->getMethodSignature(m_toplevel);
      member = newObject();
      set(member, N::kDeclaredBy, typeName(method->declaringTraits()));
      set(member, N::kReturnType, typeName(signature->returnTraits));
      set(member, N::kParameters, parameters(signature));
      sources[0] = metadataTable->methodMetadataPos(id, &sourcePools[0]);
      list = methodList;
    } else if (isAccessorBinding(binding)) {
      if (!accessorList) continue;
      // A getter and setter share one binding with neighbouring ids, the getter at id and the
      // setter at id + 1. With id 6, a readable accessor is described by method 6 and a write-only
      // one by method 7.
      const bool hasGetter = kind != kBindSet, hasSetter = kind != kBindGet;
      MethodInfo* described = bindings->methodAt(hasGetter ? id : id + 1);
      MethodSignatureRecord* signature = described->getMethodSignature(m_toplevel);
      // A getter's return type is the accessor's type; a write-only accessor takes it from the
      // setter's first parameter. If the setter has no parameter the type is null, which typeName
      // turns into "*".
      Traits* valueType = hasGetter                    ? signature->returnTraits
                          : signature->paramCount >= 1 ? signature->paramTraits(1)
                                                       : nullptr;
      member = newObject();
      set(member, N::kDeclaredBy, typeName(described->declaringTraits()));
      set(member, N::kAccess,
          name(!hasSetter   ? N::kReadonly
               : !hasGetter ? N::kWriteonly
                            : N::kReadwrite)
              ->asAtom());
      set(member, N::kType, typeName(valueType));
      if (hasGetter) sources[0] = metadataTable->methodMetadataPos(id, &sourcePools[0]);
      if (hasSetter) sources[1] = metadataTable->methodMetadataPos(id + 1, &sourcePools[1]);
      list = accessorList;
    } else {
      continue;  // a wiped interface name
    }
    set(member, N::kName, entry.name->asAtom());
    String* uri = entry.ns->uri();
    set(member, N::kUri, uri && uri->length() ? uri->asAtom() : kNullObjectAtom);
    Atom memberMetadata = kNullObjectAtom;
    // A member with no metadata gets null here, whereas a type with none gets an empty array. The
    // array can still end up empty when appendMetadata skips every record. Getter records come
    // before setter records.
    if ((flags & kIncludeMetadata) && (sources[0] || sources[1])) {
      ArrayObject* records = newArray();
      for (uint32_t s = 0; s < 2; ++s) {
        if (sources[s]) appendMetadata(records, sourcePools[s], sources[s]);
      }
      memberMetadata = records->asAtom();
    }
    set(member, N::kMetadata, memberMetadata);
    const Atom memberAtom = member->asAtom();
    list->push(&memberAtom, 1);
  }
  if (variableList) variables = variableList->asAtom();
  if (accessorList) accessors = accessorList->asAtom();
  if (methodList) methods = methodList->asAtom();
}

Atom TypeDescriber::parameters(MethodSignatureRecord* signature) {
  ArrayObject* list = newArray(uint32_t(signature->paramCount));
  // Parameter types are numbered from 1 and the required ones come first. With paramCount 3 and
  // requiredCount 1, parameter 1 is required and parameters 2 and 3 are optional.
  for (int32_t i = 1; i <= signature->paramCount; ++i) {
    ScriptObject* parameter = newObject();
    set(parameter, N::kType, typeName(signature->paramTraits(i)));
    set(parameter, N::kOptional, booleanAtom(i > signature->requiredCount()));
    const Atom parameterAtom = parameter->asAtom();
    list->push(&parameterAtom, 1);
  }
  return list->asAtom();
}

String* TypeDescriber::metadataString(PoolObject* pool, uint32_t index) {
  // Index 0 and an index at or past stringCount both give the interned empty string, so callers
  // get a string without testing for null.
  return index < pool->stringCount && index ? pool->getString(index) : name(N::kEmpty);
}

void TypeDescriber::appendMetadata(ArrayObject* records, PoolObject* pool, const uint8_t* position) {
  const uint8_t* list = position;
  // The list is a count followed by that many indexes into the pool's table of metadata positions.
  // Each readU30 moves the cursor past the number it read, so skipping a record below leaves the
  // cursor on the next index.
  for (uint32_t count = readU30(list); count; --count) {
    const uint32_t index = readU30(list);
    if (index >= pool->metadataPositions.length()) continue;
    const uint8_t* entry = pool->at(pool->metadataPositions[index]);
    const uint32_t nameIndex = readU30(entry);
    const uint32_t itemCount = readU30(entry);
    // A name index of 0 means no name and is reported as null, while an index out of range is
    // reported as an empty string.
    String* entryName = nameIndex ? metadataString(pool, nameIndex) : nullptr;
    // Builtin pools keep these two records out of descriptions; in other pools they are listed
    // like the rest. The second test compares pointers, so it depends on both strings being
    // interned, while the first compares characters.
    if (pool->isBuiltin && entryName && (entryName->equalsLatin1("Version") || entryName == name(N::kNative)))
      continue;
    // Every key index comes first, then every value index.
    const uint8_t* keys = entry;
    const uint8_t* values = entry;
    // The encoded numbers vary in length, so the start of the values can be found only by reading
    // past the keys. With two items the layout is key 0, key 1, value 0, value 1: this loop leaves
    // the second cursor at value 0, and the loop below then advances both cursors together,
    // pairing key 0 with value 0.
    for (uint32_t k = 0; k < itemCount; ++k) readU30(values);
    ArrayObject* items = newArray(itemCount);
    for (uint32_t k = 0; k < itemCount; ++k) {
      ScriptObject* item = newObject();
      set(item, N::kKey, metadataString(pool, readU30(keys))->asAtom());
      set(item, N::kValue, metadataString(pool, readU30(values))->asAtom());
      const Atom itemAtom = item->asAtom();
      items->push(&itemAtom, 1);
    }
    ScriptObject* record = newObject();
    set(record, N::kName, entryName ? entryName->asAtom() : kNullObjectAtom);
    set(record, N::kValue, items->asAtom());
    const Atom recordAtom = record->asAtom();
    records->push(&recordAtom, 1);
  }
}

}  // namespace velmora
