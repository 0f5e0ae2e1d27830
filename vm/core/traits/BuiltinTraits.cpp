// The builtin traits set-up, run for the first block only: the builtin
// types are found by their interned names among the block's classes.
#include "vm/core/traits/BuiltinTraits.h"

#include <iterator>

#include "vm/abc/PoolObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

// Fills the core's BuiltinTraits record in two stages, both entered through bind. The instance
// stage creates null and void, looks up the named types in the pool's classTableTraits, then
// adjusts flags and display names and builds the empty scope chains. The class stage looks up the
// "$" names in the pool's classes. Both lookups go through findByName, and a type that is not
// found leaves a null entry, which the adjusting loops skip.
struct NamedType {
  const char* name;
  BuiltinType code;
};

constexpr NamedType kInstanceTypes[] = {
    {"Array", kBuiltinArray},
    {"Boolean", kBuiltinBoolean},
    {"Class", kBuiltinClass},
    {"Date", kBuiltinDate},
    {"Error", kBuiltinError},
    {"Function", kBuiltinFunction},
    {"int", kBuiltinInt},
    {"Math", kBuiltinMath},
    {"MethodClosure", kBuiltinMethodClosure},
    {"Namespace", kBuiltinNamespace},
    {"Number", kBuiltinNumber},
    {"QName", kBuiltinQName},
    {"RegExp", kBuiltinRegExp},
    {"String", kBuiltinString},
    {"uint", kBuiltinUint},
    {"Vector", kBuiltinVector},
    {"Vector$double", kBuiltinVectorDouble},
    {"Vector$int", kBuiltinVectorInt},
    {"Vector$object", kBuiltinVectorObject},
    {"Vector$uint", kBuiltinVectorUint},
    {"XMLList", kBuiltinXMLList},
    {"XML", kBuiltinXML},
};

// The display names of the specialised vectors.
constexpr NamedType kVectorNames[] = {
    {"Vector.<Number>", kBuiltinVectorDouble},
    {"Vector.<int>", kBuiltinVectorInt},
    {"Vector.<uint>", kBuiltinVectorUint},
    {"Vector.<*>", kBuiltinVectorObject},
};

// Types whose pool flag (0x20) is cleared.
constexpr BuiltinType kNoPoolFlag[] = {kBuiltinError,        kBuiltinMethodClosure, kBuiltinVector,
                                       kBuiltinVectorDouble, kBuiltinVectorInt,     kBuiltinVectorObject,
                                       kBuiltinVectorUint};

// The first traits of the list whose name is the interned name.
template <class List>
Traits* findByName(const List& list, String* name) {
  // Names are compared by pointer, which works only because callers pass an interned string. Null
  // slots in the list are skipped.
  for (uint32_t i = 0; i < list.length(); ++i) {
    if (list[i] && list[i]->name() == name) return list[i];
  }
  return nullptr;
}

Traits* makeNoneType(AvmCore* core, PoolObject* pool, const char* name, BuiltinType code) {
  Traits* t = Traits::create(pool, nullptr, 0, 0, nullptr, kTraitsNone);
  NamespaceSet* publics = core->publicNamespaces();
  // Prefers the first of the core's public namespaces and falls back to the single public
  // namespace when the set is null or empty.
  t->setNamespace(publics && publics->count() ? publics->at(0) : core->publicNamespace());
  t->setName(core->internLatin1(name));
  t->setFlag(Traits::kFinal);
  // Keeps the record's invariant that an entry's builtinType equals its index.
  t->builtinType = code;
  t->resolveWithBases(nullptr);
  return t;
}

void bindInstanceSides(AvmCore* core, PoolObject* pool, BuiltinTraits& b) {
  b.traits[kBuiltinNull] = makeNoneType(core, pool, "null", kBuiltinNull);
  b.traits[kBuiltinVoid] = makeNoneType(core, pool, "void", kBuiltinVoid);
  // Runs before the loops below because they read the entries it stores. A missing type overwrites
  // its entry with null.
  for (const NamedType& type : kInstanceTypes) {
    Traits* t = findByName(pool->classTableTraits, core->internLatin1(type.name));
    if (t) t->builtinType = type.code;
    b.traits[type.code] = t;
  }
  for (BuiltinType code : {kBuiltinXML, kBuiltinXMLList}) {
    if (b.traits[code]) b.traits[code]->clearFlag(Traits::kDynamic);
  }
  for (BuiltinType code : kNoPoolFlag) {
    if (b.traits[code]) b.traits[code]->clearFlag(Traits::kPoolFlag);
  }
  // Renaming has to follow the lookup: once "Vector$int" has become "Vector.<int>", findByName no
  // longer finds it under the block's name, and a second run over the same pool would store null
  // for it.
  for (const NamedType& type : kVectorNames) {
    if (b.traits[type.code]) b.traits[type.code]->setName(core->internLatin1(type.name));
  }
  b.emptyObjectScope = ScopeTypeChain::createEmpty(core->gc(), b.traits[kBuiltinObject]);
  b.emptyClassScope = ScopeTypeChain::createEmpty(core->gc(), b.traits[kBuiltinClass]);
}

// The table pairs each name with the address of a field in b, so the loop writes straight into the
// record. A block without "Vector$" leaves vectorClass null.
void bindClassSides(AvmCore* core, PoolObject* pool, BuiltinTraits& b) {
  const struct {
    const char* name;
    Traits** slot;
  } sides[] = {{"Math$", &b.mathClass},    {"Number$", &b.numberClass},   {"int$", &b.intClass},
               {"uint$", &b.uintClass},    {"Boolean$", &b.booleanClass}, {"String$", &b.stringClass},
               {"Vector$", &b.vectorClass}};
  for (const auto& side : sides) *side.slot = findByName(pool->classes, core->internLatin1(side.name));
}

}  // namespace

// Each stage reads a different list of the pool, so that list must be filled before the matching
// call.
void BuiltinTraits::bind(AvmCore* core, PoolObject* pool, bool classSide) {
  BuiltinTraits& b = core->builtinTraits();
  if (classSide) {
    bindClassSides(core, pool, b);
  } else {
    bindInstanceSides(core, pool, b);
  }
}

// Goes from code to display row to defining row: kBuiltinVectorInt matches "Vector.<int>" in
// kVectorNames, then yields "Vector$int" from kInstanceTypes. Plain kBuiltinVector has no display
// row, so it gives null. The result is a string literal that the caller must not free.
const char* BuiltinTraits::definedNameOf(BuiltinType code) {
  for (const NamedType& renamed : kVectorNames) {
    if (renamed.code != code) continue;
    for (const NamedType& type : kInstanceTypes) {
      if (type.code == code) return type.name;
    }
  }
  return nullptr;
}

}  // namespace velmora
