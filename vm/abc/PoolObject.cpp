// The constant pool: lazy strings, multiname parsing, default values and
// type resolution over one byte-code block.
#include "vm/abc/PoolObject.h"

#include <cstdlib>
#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/ScriptBuffer.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

// Turns index references in a byte-code block into strings, names, default values and traits. A
// string table word starts as a byte position and is replaced by the interned string on first use,
// while multinames are parsed from their bytes at each request. Type lookup, default values and
// method names build on these two, so the tables have to be filled before they are used. Errors
// are raised only when a Toplevel is given; without one a failed lookup gives null, false or
// undefined.
String* decimal(AvmCore* core, uint32_t value) { return core->intToString(int32_t(value)); }

}  // namespace

// ---- the string table root ----

PoolObject::ConstantStrings::~ConstantStrings() {
  // Done before the free, so that the collector no longer has a range over words that are gone.
  unlink();
  std::free(table);
}

void PoolObject::ConstantStrings::allocate(uint32_t newCount) {
  // The extra byte keeps the request above zero when newCount is 0.
  auto* words = static_cast<uintptr_t*>(gc::mallocWithRetry(size_t(newCount) * sizeof(uintptr_t) + 1));
  std::memset(words, 0, size_t(newCount) * sizeof(uintptr_t));
  // Until setRange below, the root still covers the old words, so nothing that may collect should
  // run in between.
  std::free(table);
  table = words;
  count = newCount;
  setRange(words, size_t(newCount) * sizeof(uintptr_t));
}

// ---- construction ----

PoolObject::PoolObject(AvmCore* core, ScriptBufferImpl* buffer, uint32_t base, uint32_t api)
    : core(core),
      cpoolInt(core->gc()),
      cpoolUInt(core->gc()),
      cpoolDouble(core->gc()),
      cpoolNs(core->gc()),
      cpoolNsSet(core->gc()),
      multinameOffsets(core->gc()),
      metadataPositions(core->gc()),
      classTable(core->gc()),
      classTableTraits(core->gc()),
      privateScripts(core->gc()),
      privateScriptMethods(core->gc()),
      code(buffer),
      base(base),
      constantStrings(new ConstantStrings(core->gc())),
      classes(core->gc()),
      scripts(core->gc()),
      methods(core->gc()),
      debuggerRecords(core->gc()),
      methodNames(core->gc()),
      api(api) {
  classTable.init(2);
  privateScripts.init(2);
  // The first four bytes are read with the lowest first: 10 00 2E 00 gives 0x002E0010. A shorter
  // buffer leaves the version as it was.
  if (buffer && buffer->length() >= 4) {
    const uint8_t* d = buffer->data();
    version = uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
  }
  core->addLivePool(this);
  core->addApiVersionInUse(api);
}

PoolObject* PoolObject::create(AvmCore* core, ScriptBufferImpl* buffer, uint32_t base, uint32_t api) {
  return new (core->gc()) PoolObject(core, buffer, base, api);
}

// The lists' collected storage is left to the collector. The core is not
// touched: the collector's own destruction may come after the core's.
PoolObject::~PoolObject() {
  // Gives back the count held on each namespace in the list.
  for (uint32_t i = 0; i < cpoolNs.length(); ++i) gc::rcDecrement(cpoolNs[i]);
  // Allocated with plain new in the constructor, so it has to be deleted by hand.
  delete constantStrings;
}

const uint8_t* PoolObject::bytes() const { return code->data(); }
uint32_t PoolObject::length() const { return uint32_t(code->length()); }

// ---- strings ----

void PoolObject::allocateStringTable(uint32_t count) {
  constantStrings->allocate(count);
  // Kept beside the table because the range checks on string indices use it.
  stringCount = count;
}

void PoolObject::setStringPosition(uint32_t index, uint32_t offset) {
  // The index is not checked and must lie below the count given to allocateStringTable.
  constantStrings->table[index] = StringRef::fromPosition(offset);
}

// The index is not checked here either; getLegalDefaultValue and hasMetadataNamed test it against
// stringCount first.
String* PoolObject::getString(uint32_t index) {
  const uintptr_t word = constantStrings->table[index];
  if (String* decoded = StringRef::string(word)) return decoded;
  const uint8_t* p = at(StringRef::position(word));
  const uint32_t byteLength = readU30(p);
  const std::string_view bytes = utf8View(p, byteLength);
  String* text = newStringFromUtf8(core, bytes, kWidthAuto, true, true);
  // Malformed text is not refused here (that is the parser's check): it is
  // decoded leniently rather than handed out as null.
  if (!text) text = newStringFromUtf8(core, bytes, kWidthAuto, true, false);
  String* interned = core->internString(text);
  interned->makeSticky();
  // Replacing the position means the bytes are decoded once. Later calls return the same interned
  // pointer, which lets hasMetadataNamed compare names with ==.
  constantStrings->table[index] = StringRef::fromString(interned);
  return interned;
}

// ---- multinames ----

const uint8_t* PoolObject::multinamePosition(uint32_t index) const {
  // The stored offsets count from base, not from the start of the buffer.
  return at(base + multinameOffsets[index]);
}

// Overwrites an existing name object. Flags are gathered in a local copy and stored at the end, so
// flag bits that a kind neither sets nor clears keep their earlier value.
void PoolObject::parseMultiname(const uint8_t* position, Multiname& name) {
  const uint8_t* p = position;
  const uint8_t kind = *p++;
  uint32_t flags = name.flags();
  // Index 0 stands for no fixed name and gives null instead of reading the string table.
  auto nameAt = [&](uint32_t i) { return i ? getString(i) : nullptr; };
  auto setFlags = [&](uint32_t set, uint32_t clear, bool attribute) {
    // The attribute bit is cleared every time and set again for the "A" kinds, so a reused name
    // cannot keep it by accident.
    flags = (flags & ~(clear | Multiname::kAttribute)) | set | (attribute ? Multiname::kAttribute : 0);
  };
  switch (kind) {
    case kMultinameQName:
    case kMultinameQNameA: {
      const uint32_t ns = readU30(p);
      // Namespace index 0 likewise gives null; getTraits finds no class for such a name.
      name.setNamespace(ns ? cpoolNs[ns] : nullptr);
      name.setName(nameAt(readU30(p)));
      setFlags(Multiname::kQualified,
               Multiname::kRuntimeNamespace | Multiname::kRuntimeName | Multiname::kNamespaceSet,
               kind == kMultinameQNameA);
      break;
    }
    case kMultinameRTQName:
    case kMultinameRTQNameA:
      // The bytes hold just the name, as the namespace is supplied at run time.
      name.setName(nameAt(readU30(p)));
      name.setNamespace(nullptr);
      setFlags(Multiname::kQualified | Multiname::kRuntimeNamespace,
               Multiname::kRuntimeName | Multiname::kNamespaceSet, kind == kMultinameRTQNameA);
      break;
    case kMultinameRTQNameL:
    case kMultinameRTQNameLA:
      // Neither part is in the bytes, so both are cleared and marked as run-time values.
      name.setName(nullptr);
      name.setNamespace(nullptr);
      setFlags(Multiname::kQualified | Multiname::kRuntimeNamespace | Multiname::kRuntimeName,
               Multiname::kNamespaceSet, kind == kMultinameRTQNameLA);
      break;
    case kMultinameMultiname:
    case kMultinameMultinameA: {
      // The name index comes before the set index, the reverse of a QName, where the namespace
      // comes first.
      name.setName(nameAt(readU30(p)));
      name.setNamespaceSet(cpoolNsSet[readU30(p)]);
      setFlags(Multiname::kNamespaceSet, Multiname::kRuntimeNamespace | Multiname::kRuntimeName,
               kind == kMultinameMultinameA);
      break;
    }
    case kMultinameMultinameL:
    case kMultinameMultinameLA:
      name.setName(nullptr);
      name.setNamespaceSet(cpoolNsSet[readU30(p)]);
      setFlags(Multiname::kRuntimeName | Multiname::kNamespaceSet, Multiname::kRuntimeNamespace,
               kind == kMultinameMultinameLA);
      break;
    case kMultinameTypeName: {
      const uint32_t baseIndex = readU30(p);
      readU30(p);  // the parameter count
      // One parameter index is read, whatever the count before it says.
      const uint32_t parameter = readU30(p);
      parseMultiname(baseIndex, name);
      name.setTypeParameter(parameter);
      name.setFlags(name.flags() | Multiname::kParameterizedType);
      // The inner parse has already stored the flags of the base name. Falling through would
      // overwrite them with the older local copy.
      return;
    }
    default:
      // An unknown kind leaves the name exactly as it came in.
      return;
  }
  name.setFlags(flags);
}

// The false result lets a caller write the failure as its return value; with a toplevel the throw
// comes first.
bool PoolObject::refuse(Toplevel* toplevel, ErrorClass errorClass, int32_t id, String* a1, String* a2) {
  if (toplevel) throwVmError(core, toplevel, errorClass, id, a1, a2);
  return false;
}

bool PoolObject::resolveQNameAt(uint32_t index, Multiname& name, Toplevel* toplevel) {
  const uint32_t count = multinameOffsets.length();
  // Entry 0 is refused too: with a count of 10 the valid indices are 1 to 9.
  if (index == 0 || index >= count) {
    return refuse(toplevel, ErrorClass::kVerifyError, kPoolIndexOutOfRange, decimal(core, index),
                  decimal(core, count));
  }
  parseMultiname(index, name);
  if (name.isQualified() && !name.isRuntimeNamespace() && !name.isRuntimeName()) return true;
  // The builtin pool may use names whose parts are open until run time; other pools are refused.
  if (isBuiltin) return true;
  return refuse(toplevel, ErrorClass::kVerifyError, kPoolEntryWrongKind, decimal(core, index));
}

// ---- default values ----

Atom PoolObject::cachedBoxedDefault(Atom*& cache, uint32_t count, uint32_t index, double value) {
  // The table is made on the first value that needs a box, with one zeroed slot per pool entry.
  if (!cache) {
    auto* table = static_cast<Atom*>(
        core->gc()->alloc(size_t(count) * sizeof(Atom), gc::kGCZero | gc::kGCContainsPointers));
    gc::GC::writeBarrier(core->gc(), this, &cache, table);
  }
  // Zero means not boxed yet. A filled slot is reused, so repeated requests for an index return
  // the same atom.
  if (!cache[index]) writeBarrierAtomInit(core->gc(), cache, &cache[index], core->allocDouble(value));
  return cache[index];
}

Atom PoolObject::getLegalDefaultValue(Toplevel* toplevel, uint32_t index, uint8_t kind, Traits* type) {
  const uint32_t builtin = type ? type->builtinType : uint32_t(kBuiltinAny);
  // Index 0 means no explicit constant, so the kind byte is ignored and the type decides: int
  // gives 0, Number gives NaN, an untyped parameter gives undefined.
  if (index == 0) {
    switch (builtin) {
      case kBuiltinAny:
        return kUndefinedAtom;
      case kBuiltinBoolean:
        return kFalseAtom;
      case kBuiltinInt:
      case kBuiltinUint:
        return makeIntAtom(0);
      case kBuiltinNumber:
        return core->nanAtom();
      case kBuiltinString:
        return kNullStringAtom;
      case kBuiltinNamespace:
        return kNullNamespaceAtom;
      default:
        return kNullObjectAtom;
    }
  }
  auto inRange = [&](uint32_t count) {
    if (index < count) return true;
    // With a toplevel this throws; otherwise false is returned and the callers below answer
    // undefined.
    refuse(toplevel, ErrorClass::kVerifyError, kPoolIndexOutOfRange, decimal(core, index),
           decimal(core, count));
    return false;
  };
  Atom value = 0;
  bool legalKind = true;
  switch (kind) {
    case kConstantUtf8:
      if (!inRange(stringCount)) return kUndefinedAtom;
      value = getString(index)->asAtom();
      break;
    case kConstantInt: {
      if (!inRange(intCount)) return kUndefinedAtom;
      const int32_t v = cpoolInt[index];
      // An int too wide for an integer atom is kept as a boxed double from the cache.
      value = fitsIntAtom(v) ? makeIntAtom(v) : cachedBoxedDefault(intDefaults, intCount, index, v);
      break;
    }
    case kConstantUInt: {
      if (!inRange(uintCount)) return kUndefinedAtom;
      const uint32_t v = cpoolUInt[index];
      // 268435455 still becomes an integer atom, while 268435456 is boxed.
      value =
          v < (1u << 28) ? makeIntAtom(int32_t(v)) : cachedBoxedDefault(uintDefaults, uintCount, index, v);
      break;
    }
    case kConstantDouble:
      if (!inRange(doubleCount)) return kUndefinedAtom;
      // The pool entry is already a pointer to the double, so adding the tag makes the atom
      // without a new box.
      value = reinterpret_cast<Atom>(cpoolDouble[index]) | kDoubleType;
      break;
    case kConstantPrivateNs:
    case kConstantNamespace:
    case kConstantPackageNamespace:
    case kConstantPackageInternalNs:
    case kConstantProtectedNamespace:
    case kConstantExplicitNamespace:
    case kConstantStaticProtectedNs:
      if (!inRange(nsCount)) return kUndefinedAtom;
      // The seven namespace kinds share one list, so the kind makes no difference to the value.
      value = cpoolNs[index]->asAtom();
      break;
    case kConstantFalse:
      value = kFalseAtom;
      break;
    case kConstantTrue:
      value = kTrueAtom;
      break;
    case kConstantNull:
      value = kNullObjectAtom;
      break;
    default:
      legalKind = false;
  }
  // A known kind is not enough; the value must also suit the declared type.
  if (legalKind && isLegalDefault(builtin, value)) return value;
  if (!toplevel) return kUndefinedAtom;
  // The error can name the type if there is one. An untyped parameter accepts every value, so it
  // gets here through an unknown kind.
  if (type)
    throwVmError(core, toplevel, ErrorClass::kVerifyError, kInvalidDefaultValue, type->formatName(core));
  throwVmError(core, toplevel, ErrorClass::kVerifyError, kCorruptByteCode);
}

bool PoolObject::isLegalDefault(uint32_t builtinType, Atom value) {
  switch (builtinType) {
    case kBuiltinAny:
      return true;
    case kBuiltinBoolean:
      return atomIsBoolean(value);
    case kBuiltinInt:
      if (atomIsInteger(value)) return true;
      // A double passes if converting to int32 and back changes nothing. 2.5 fails, and so does
      // 3000000000, which wraps to -1294967296 but is legal for uint.
      return atomIsDouble(value) && atomDoubleValue(value) == double(doubleToInt32(atomDoubleValue(value)));
    case kBuiltinUint:
      // An integer atom can be negative, so -1 is refused for uint.
      if (atomIsInteger(value)) return atomIntValue(value) >= 0;
      return atomIsDouble(value) && atomDoubleValue(value) == double(doubleToUint32(atomDoubleValue(value)));
    case kBuiltinNumber:
      return atomIsNumber(value);
    case kBuiltinString:
      return atomIsNull(value) || atomIsString(value);
    case kBuiltinNamespace:
      return atomIsNull(value) || atomIsNamespace(value);
    case kBuiltinObject:
      return !atomIsUndefined(value);
    default:
      // For other types there is no constant form, which leaves null.
      return atomIsNull(value);
  }
}

// ---- types ----

void PoolObject::addNamedClass(String* name, Namespace* ns, Traits* traits) {
  classTableTraits.add(traits);
  // The length is taken after the add, so bindings count from 1: the first class gets binding 1
  // and sits at index 0.
  classTable.add(name, ns, classTableTraits.length());
}

Traits* PoolObject::getNamedClass(const Multiname& name) const {
  const uint32_t binding = classTable.getByMultiname(name);
  // An ambiguous name counts as not found here and raises no error.
  if (binding == MultinameHashtable::kNoBinding || binding == MultinameHashtable::kAmbiguousBinding)
    return nullptr;
  return classTableTraits[binding - 1];
}

Traits* PoolObject::getTraits(const Multiname& name, Toplevel* toplevel, bool recursive) {
  // Attributes and names with a part still open, or with no name at all, cannot stand for a class.
  if (name.isAttribute() || name.isRuntimeNamespace() || name.isRuntimeName() || !name.name()) return nullptr;
  const uint32_t count = name.namespaceCount();
  if (count == 0 || (!name.isNamespaceSet() && !name.namespaceOrNull())) return nullptr;
  Traits* found = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    Namespace* ns = name.namespaceAt(i);
    Traits* t = domain ? domain->getNamedTraits(name.name(), ns, recursive) : nullptr;
    // The domain is asked first; the pool's own table is the fallback and also serves a pool
    // without a domain.
    if (!t) t = getNamedClass(Multiname(ns, name.name()));
    if (!t) continue;
    // Without a toplevel the first match is taken. With one, the remaining namespaces are searched
    // too, so that two different classes under one name are reported; finding the same traits
    // twice is fine.
    if (!toplevel) return t;
    if (found && found != t) {
      throwVmError(core, toplevel, ErrorClass::kReferenceError, kAmbiguousName, name.format(core));
    }
    found = t;
  }
  return found;
}

Traits* PoolObject::resolveTypeName(uint32_t index, Toplevel* toplevel, bool voidAllowed) {
  // Index 0 is the `*` type, which is expressed as null, so a null result need not mean failure.
  if (index == 0) return nullptr;
  const uint32_t count = multinameOffsets.length();
  if (index >= count) {
    // Without a toplevel there is nothing to parse: the name is unknown.
    refuse(toplevel, ErrorClass::kVerifyError, kPoolIndexOutOfRange, decimal(core, index),
           decimal(core, count));
    return nullptr;
  }
  Multiname name;
  parseMultiname(index, name);
  // For a parameterized name this finds the base type, since the name then carries the base's name
  // and namespaces.
  Traits* t = getTraits(name, toplevel, true);
  if (name.isParameterizedType()) {
    // Resolved by recursion, so the parameter may itself be parameterized, as in a vector of
    // vectors.
    Traits* parameter = resolveTypeName(name.typeParameter(), toplevel, false);
    // Vector is the one base that takes a parameter; another base gives null and ends as an
    // unknown class.
    t = t && t == core->builtinTraits().traits[kBuiltinVector]
            ? resolveParameterizedType(toplevel, t, parameter)
            : nullptr;
  }
  if (!t) {
    if (!toplevel) {
      core->console().writeCString("class not found: ").writeString(name.format(core));
      core->console().writeCString(" index=").writeInt(int32_t(index)).writeChar('\n');
      return nullptr;
    }
    throwVmError(core, toplevel, ErrorClass::kVerifyError, kUnknownClass, name.format(core));
  }
  // Without a toplevel the refusal has no effect and the void traits is still returned.
  if (!voidAllowed && t == core->builtinTraits().traits[kBuiltinVoid]) {
    refuse(toplevel, ErrorClass::kVerifyError, kVoidOutsideReturnType);
  }
  return t;
}

Traits* PoolObject::resolveParameterizedType(Toplevel* toplevel, Traits* base, Traits* parameter) {
  Traits** builtin = core->builtinTraits().traits;
  if (base != builtin[kBuiltinVector]) return nullptr;
  // A null parameter is `*`. These four element types have ready-made vector classes, so nothing
  // is created for them.
  switch (parameter ? uint32_t(parameter->builtinType) : uint32_t(kBuiltinAny)) {
    case kBuiltinAny:
      return builtin[kBuiltinVectorObject];
    case kBuiltinInt:
      return builtin[kBuiltinVectorInt];
    case kBuiltinNumber:
      return builtin[kBuiltinVectorDouble];
    case kBuiltinUint:
      return builtin[kBuiltinVectorUint];
    default:
      break;
  }
  String* text = core->concatOrNull(core->newConstantCString("Vector.<"), parameter->formatName(core));
  String* name = core->internString(core->concatOrNull(text, core->newConstantCString(">")));
  Namespace* ns = base->ns();
  // The type is kept with its element class's pool, so that different pools asking for the same
  // vector meet in one place.
  PoolObject* home = parameter->pool ? parameter->pool : this;
  // Reusing an earlier result keeps one traits per element type, which comparisons by pointer
  // depend on.
  if (Traits* existing = home->getTraits(Multiname(ns, name), toplevel, true)) return existing;
  Traits* objectVector = builtin[kBuiltinVectorObject];
  if (!objectVector) return nullptr;
  // Derived from Vector.<*>: it has no trait list of its own, so its
  // members are the ones it inherits.
  Traits* made = Traits::newParameterizedTraits(objectVector, name, ns, objectVector);
  // The new type is stored in one of the two places getTraits searches, so the next request finds
  // it above.
  if (home->domain) {
    if (home->domain) home->domain->addNamedTraits(name, ns, made);
  } else {
    home->addNamedClass(name, ns, made);
  }
  return made;
}

// ---- metadata and method names ----

bool PoolObject::hasMetadataNamed(const uint8_t* position, String* name) {
  // The position must point at a count followed by that many metadata indices.
  const uint8_t* p = position;
  const uint32_t count = readU30(p);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t index = readU30(p);
    // An index outside the table is skipped, and the search goes on.
    if (index >= metadataPositions.length()) continue;
    const uint8_t* entry = at(metadataPositions[index]);
    const uint32_t nameIndex = readU30(entry);
    // The comparison is by pointer, so the name passed in must be interned. Name index 0 means the
    // entry has no name.
    if (nameIndex && nameIndex < stringCount && getString(nameIndex) == name) return true;
  }
  return false;
}

// The list grows with zeros up to the index, and methods skipped that way read as having an empty
// name.
void PoolObject::setMethodNameRef(uint32_t methodIndex, int32_t reference) {
  while (methodNames.length() <= methodIndex) methodNames.add(0);
  methodNames.set(methodIndex, reference);
}

String* PoolObject::getMethodNameString(uint32_t methodIndex) {
  // Null tells nameWithTraits that no name is known, unlike the empty string returned for
  // reference 0.
  if (!core->methodNamesEnabled || methodIndex >= methodNames.length()) return nullptr;
  const int32_t reference = methodNames[methodIndex];
  // The sign selects the source: positive is a string index, negative a multiname index.
  if (reference >= 0) return reference ? getStringOrNull(uint32_t(reference)) : core->emptyString();
  Multiname name;
  // The sign is removed to get the index: a reference of -5 parses multiname 5.
  parseMultiname(uint32_t(-reference), name);
  return formatQualifiedName(core, name.namespaceAt(0), name.name(), false, true);
}

}  // namespace velmora
