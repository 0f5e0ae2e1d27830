/*
 * Resolves names, class ids and symbol characters to classes for the player's global scope, and
 * converts values between player structures and script objects. A class id goes first to its
 * instance traits, then by their name through the domain to the class object, and both steps are
 * cached in collector-allocated tables. Name lookups split the text into a multiname, find the
 * script that defines it, initialise that script and read the value off its global object. The
 * registered movies and their symbol class tables are searched in registration order. The value
 * builders and checks rest on these lookups, so many of them can run script initialisers or throw.
 */
#include "binding/core/PlayerToplevel.h"

#include <alloca.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "base/Check.h"
#include "gc/collector/GC.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/filters/BitmapFilters.h"
#include "library/player/playerAbc/geom/Matrix.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "player/url/UrlResolution.h"
#include "platform/threads/TimeServices.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/SymbolClassTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/EmbeddingSettings.h"
#include "player/display/CharacterDefinition.h"
#include "player/security/SecurityContext.h"
#include "player/util/ListRemoval.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/raster/Canvas.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/ScopeLookup.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/e4x/XMLObject.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The first of the sixteen blend-mode constant strings ("opaque" to
// "shader"); a name's position among them is its blend code.
constexpr uint32_t kFirstBlendModeString = 211;
// Codes run from 0 to 15, so the names take constant strings 211 to 226 and must stay contiguous
// there.
constexpr uint32_t kBlendModeCount = 16;

// The refusal codes of the URL classification and the SecurityError each
// raises, with the order of its message arguments.
enum RefusalArgument : uint8_t { kMethod, kCaller, kUrl, kNetworking, kPort, kScheme };
struct Refusal {
  int32_t code;
  int32_t errorId;
  // Tells how many entries of arguments are meant. The unused ones are zero, which reads as
  // kMethod, so nothing may look past this count.
  uint8_t count;
  RefusalArgument arguments[3];
};
// The order of arguments follows each message, not a common pattern: code 2 gives method, caller,
// URL, while code 8 gives caller, method, networking. A code that is not listed raises nothing.
constexpr Refusal kRefusals[] = {
    {2, 2193, 3, {kMethod, kCaller, kUrl}},
    {3, 2122, 3, {kMethod, kCaller, kUrl}},
    {4, 2123, 3, {kMethod, kCaller, kUrl}},
    {5, 2148, 2, {kCaller, kUrl}},
    {6, 2028, 2, {kCaller, kUrl}},
    {7, 2147, 1, {kUrl}},
    {8, 2146, 3, {kCaller, kMethod, kNetworking}},
    {9, 2156, 3, {kPort, kScheme, kCaller}},
    {10, 2169, 3, {kMethod, kUrl, kCaller}},
    {11, 2176, 0, {}},
};

// The scheme text of a refused URL for code 9, its prefix compared without
// regard to case.
const char* schemeName(std::string_view url) {
  constexpr const char* kSchemes[] = {"http", "https", "ftp"};
  for (const char* scheme : kSchemes) {
    const std::string_view s(scheme);
    // The colon must stand right after the scheme, so "https:" fails the "http" entry on its 's'
    // and goes on to the next one. The size test comes first and keeps the index inside the text.
    if (url.size() <= s.size() || url[s.size()] != ':') continue;
    // Setting bit 0x20 lowers ASCII capitals, so "HTTP:" matches "http". The table itself must
    // therefore stay in lower case.
    if (std::equal(s.begin(), s.end(), url.begin(), [](char a, char b) { return a == (b | 0x20); }))
      return scheme;
  }
  return "<unknown>";
}

int64_t wallClockMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Both id tables start zeroed because a null entry means "not resolved yet", and they are
// allocated as pointer-bearing memory so that the collector scans what they hold.
PlayerToplevel::PlayerToplevel(PlayerAvmCore* core, AbcEnv* abcEnv)
    : Toplevel(core, abcEnv), m_symbolClassTables(core->gc()), m_spareInstances(core->gc()) {
  gc::GC* gc = core->gc();
  m_movies.reserve(128);
  m_startTime = wallClockMilliseconds();
  // Keeps the low 32 bits of the millisecond count, which come round again after 2^32 ms, about
  // 49.7 days. m_startTime is separate and comes from the wall clock, which can be set forwards or
  // back.
  m_timerStart = uint32_t(platform::getMicroseconds() / 1000);
  m_classesById = static_cast<ClassClosure**>(
      gc->alloc(kPlayerClassCount * sizeof(ClassClosure*), gc::kGCContainsPointers | gc::kGCZero));
  m_instanceTraitsById = static_cast<Traits**>(
      gc->alloc(kPlayerClassCount * sizeof(Traits*), gc::kGCContainsPointers | gc::kGCZero));
}

// Only lets go of the pointers. The tables came from the collector's allocator and are not freed
// here.
PlayerToplevel::~PlayerToplevel() {
  m_classesById = nullptr;
  m_instanceTraitsById = nullptr;
  m_playerDomainEnv = nullptr;
}

PlayerAvmCore* PlayerToplevel::playerCore() const { return PlayerAvmCore::of(core()); }

// ---- classes and traits by class id ----

void PlayerToplevel::setPlayerDomainEnv(DomainEnv* domainEnv) {
  // The pointer lies inside a collected object, so it is stored through the write barrier; a plain
  // assignment could hide the new reference from a collection in progress.
  gc::GC::writeBarrier(core()->gc(), this, &m_playerDomainEnv, domainEnv);
}

// Until a player domain is set, falls back to the domain of the toplevel's own block, and gives
// null when there is no such block either.
DomainEnv* PlayerToplevel::playerDomainEnv() const {
  if (m_playerDomainEnv) return m_playerDomainEnv;
  return abcEnv() ? abcEnv()->domainEnv : nullptr;
}

// Reads the traits straight from the player's pool, with no script run and no class object made. A
// missing pool or an id beyond its classes gives null without caching it, so a later call tries
// again.
Traits* PlayerToplevel::instanceTraitsById(uint32_t id) {
  if (id >= kPlayerClassCount) return nullptr;
  if (Traits* cached = m_instanceTraitsById[id]) return cached;
  PoolObject* pool = playerCore()->playerPool();
  if (!pool || id >= pool->classes.length()) return nullptr;
  Traits* itraits = pool->classes[id]->itraits;
  gc::GC::writeBarrier(core()->gc(), m_instanceTraitsById, &m_instanceTraitsById[id], itraits);
  return itraits;
}

// Finds the class by the name of its instance traits, which may run the defining script's
// initialiser. An unknown or ambiguous name throws; null comes back for an id out of range,
// missing traits, no domain, or a value that is not an object. None of these outcomes is cached,
// only a class that was found.
ClassClosure* PlayerToplevel::getClassById(uint32_t id) {
  if (id >= kPlayerClassCount) return nullptr;
  if (ClassClosure* cached = m_classesById[id]) return cached;
  Traits* itraits = instanceTraitsById(id);
  if (!itraits) return nullptr;
  const Multiname name(itraits->ns(), itraits->name());
  ScriptMethodEnv* script = findDefinitionScript(name, playerDomainEnv());
  if (!script) return nullptr;
  const Atom value = readDefinition(script, name);
  if (!atomIsObject(value) || atomIsNull(value)) return nullptr;
  auto* found = static_cast<ClassClosure*>(atomPtr(value));
  // Class closures are stored with the reference-counting barrier, unlike the traits above, so
  // that the table's reference is counted.
  gc::GC::writeBarrierRC(core()->gc(), m_classesById, &m_classesById[id], found);
  return found;
}

ClassClosure* PlayerToplevel::classById(int32_t classId) {
  // The sign is tested before the cast, since a negative id would turn into a huge unsigned one.
  if (classId < 0 || uint32_t(classId) >= kPlayerClassCount) return nullptr;
  ClassClosure* cached = m_classesById[classId];
  return cached ? cached : getClassById(uint32_t(classId));
}

bool PlayerToplevel::isInstanceOfClassIdSlow(Atom value, uint32_t id) {
  // Works from the traits alone, so the test does not bring the class object into being.
  // Unresolvable traits count as "not an instance".
  Traits* itraits = instanceTraitsById(id);
  return itraits && atomIsType(value, itraits);
}

// ---- running code ----

PlayerCodeContext* PlayerToplevel::currentCodeContext() const {
  return static_cast<PlayerCodeContext*>(core()->currentCodeContext());
}

void PlayerToplevel::throwNoSecurityContext() {
  // The callers below use the context pointer straight after calling this, so it must not return.
  throwErrorOfClass(ErrorClass::kSecurityError, kNoSecurityContextError);
}

// Throws a SecurityError when no code context is current, instead of returning null; code that may
// run outside script has to test currentCodeContext itself.
player::ScriptPlayer* PlayerToplevel::currentScriptPlayer() {
  PlayerCodeContext* context = currentCodeContext();
  if (!context) throwNoSecurityContext();
  return context->movie;
}

player::SecurityContext* PlayerToplevel::currentSecurityContext() {
  PlayerCodeContext* context = currentCodeContext();
  if (!context) throwNoSecurityContext();
  return context->securityContext;
}

DomainEnv* PlayerToplevel::currentDomainEnv() {
  PlayerCodeContext* context = currentCodeContext();
  if (!context) throwNoSecurityContext();
  return context->domainEnv;
}

bool PlayerToplevel::isLocalTrusted() {
  player::SecurityContext* context = currentSecurityContext();
  return context && context->sandboxType() == 3;
}

// ---- definitions by name ----

Multiname PlayerToplevel::parseQualifiedName(String* name) {
  AvmCore* c = core();
  const Utf8StringCopy copy(name);
  const std::string_view text(copy.c_str(), size_t(copy.length()));
  size_t split = text.rfind("::");
  size_t localStart = split == std::string_view::npos ? split : split + 2;
  if (split == std::string_view::npos) {
    split = text.rfind('.');
    localStart = split == std::string_view::npos ? split : split + 1;
  }
  // The public namespace of the calling code's API version (the movie's
  // own when no code runs, as when the movie's symbol classes are bound),
  // so a definition outside any package is found as its block declared it.
  const uint32_t api = c->callerApiMask();
  if (split == std::string_view::npos)
    return Multiname(c->publicNamespaceForMask(api), c->internString(name));
  Namespace* ns =
      c->internNamespace(c->newNamespace(c->internUtf8(text.substr(0, split)), kPublicNamespace, api));
  return Multiname(ns, c->internUtf8(text.substr(localStart)));
}

// Returns null only for a null domain; an ambiguous or undefined name throws a ReferenceError. The
// script handed back has been initialised, so its definitions can be read.
ScriptMethodEnv* PlayerToplevel::findDefinitionScript(const Multiname& name, DomainEnv* domainEnv) {
  if (!domainEnv) return nullptr;
  ScriptMethodEnv* script = domainEnv->findDefinition(name);
  // kAmbiguous is a marker and not a real script, so it must be sorted out before the pointer is
  // used.
  if (script == DomainEnv::kAmbiguous) throwReferenceErrorId(kAmbiguousName, &name);
  if (!script) throwReferenceErrorId(kUndefinedVariable, &name);
  ensureScriptInitialized(script);
  return script;
}

Atom PlayerToplevel::readDefinition(ScriptMethodEnv* script, const Multiname& name) {
  // The initialising call also yields the script's global object, which is the receiver for the
  // property read. A value that is no object reads as undefined.
  const Atom global = ensureScriptInitialized(script);
  if (!atomIsObject(global) || atomIsNull(global)) return kUndefinedAtom;
  return getPropertyByBinding(global, &name, static_cast<ScriptObject*>(atomPtr(global))->vtable);
}

// Handles plain names and vector types, calling itself for the parts of the latter. "Vector.<int>"
// takes the built-in vector class and applies "int" to it; a prefix, as in "a.b::Vector.<int>",
// makes the base name "a.b::Vector", which is looked up like any other. A null name throws an
// ArgumentError.
Atom PlayerToplevel::getDefinitionByName(DomainEnv* domainEnv, String* name) {
  AvmCore* c = core();
  if (!name) throwErrorOfClass(ErrorClass::kArgumentError, kNullArgument, c->internLatin1("name"));
  const Utf8StringCopy copy(name);
  const std::string_view text(copy.c_str(), size_t(copy.length()));
  constexpr std::string_view kVectorOpen = "Vector.<";
  const size_t open = text.find(kVectorOpen);
  // "Vector.<>" has exactly 9 characters, so the size test demands at least one character of
  // element type.
  if (text.size() > 9 && text.back() == '>' && open != std::string_view::npos) {
    Atom base;
    if (open == 0) {
      base = builtinClassAt(kVectorClassId)->asAtom();
    } else {
      const std::string baseName = std::string(text.substr(0, open)) + "Vector";
      base = getDefinitionByName(domainEnv, c->newStringFromUtf8WithLength(baseName));
    }
    const size_t elementStart = open + kVectorOpen.size();
    // The first "Vector.<" is paired with the final '>', which peels nested types from the outside
    // in. "Vector.<Vector.<int>>" has 21 characters, so the 12 from position 8 are taken, giving
    // "Vector.<int>" for the next round.
    Atom element = getDefinitionByName(
        domainEnv, c->newStringFromUtf8WithLength(text.substr(elementStart, text.size() - 1 - elementStart)));
    return applyType(base, 1, &element);
  }
  const Multiname multiname = parseQualifiedName(name);
  ScriptMethodEnv* script = findDefinitionScript(multiname, domainEnv);
  // Reached with null only when there was no domain, since a missing name has already thrown.
  if (!script) throwReferenceErrorId(kNoDomainForDefinitionError, &multiname);
  return readDefinition(script, multiname);
}

// Made by the core's operations on first use, then kept for the life of this toplevel.
ClassAliases* PlayerToplevel::classAliases() {
  if (!m_classAliases) {
    gc::GC* collector = core()->gc();
    PlayerAvmCore* scriptCore = playerCore();
    gc::GC::writeBarrier(collector, this, &m_classAliases,
                         scriptCore->operations().createClassAliases(*scriptCore));
  }
  return m_classAliases;
}

Atom PlayerToplevel::getDefinitionByNameInCurrentDomain(String* name) {
  PlayerCodeContext* context = currentCodeContext();
  // With no running code the answer is null and not a SecurityError, unlike
  // findClassByNameInCurrentDomain.
  return context ? getDefinitionByName(context->domainEnv, name) : kNullObjectAtom;
}

// Performs the full lookup and discards whatever it throws, so the defining script may be
// initialised as a side effect. A definition whose value is undefined counts as absent, and so
// does one whose initialiser throws.
bool PlayerToplevel::hasDefinition(DomainEnv* domainEnv, String* name) {
  bool found = false;
  runProtected(
      core(), [&] { found = !atomIsUndefined(getDefinitionByName(domainEnv, name)); }, [&](Exception*) {});
  return found;
}

namespace {

// The class object a definition's value is, or null.
ClassClosure* classOfValue(Atom value) {
  auto* object =
      atomIsObject(value) && !atomIsNull(value) ? static_cast<ScriptObject*>(atomPtr(value)) : nullptr;
  // Only a class object's traits carry instance traits, which is what tells it from an ordinary
  // object and makes the cast valid.
  return object && object->traits()->itraits ? static_cast<ClassClosure*>(object) : nullptr;
}

}  // namespace

// Two different errors are possible: a name that is not defined fails inside getDefinitionByName,
// while a definition that is no class, such as a function or a constant, ends in kUnknownClass
// here.
ClassClosure* PlayerToplevel::findClassByName(DomainEnv* domainEnv, String* name) {
  ClassClosure* found = classOfValue(getDefinitionByName(domainEnv, name));
  if (!found) {
    const Multiname multiname = parseQualifiedName(name);
    throwReferenceErrorId(kUnknownClass, &multiname);
  }
  return found;
}

ClassClosure* PlayerToplevel::findClassIfDefined(DomainEnv* domainEnv, String* name) {
  // Asks the domain first, because getDefinitionByName would throw for an undefined name where
  // this method has to return null. Once the name is known, reading it can still run script and
  // throw.
  if (!domainEnv || !name || !domainEnv->findDefinition(parseQualifiedName(name))) return nullptr;
  return classOfValue(getDefinitionByName(domainEnv, name));
}

ClassClosure* PlayerToplevel::findClassByNameInCurrentDomain(String* name) {
  return findClassByName(currentDomainEnv(), name);
}

// ---- movies ----

void PlayerToplevel::addMovie(player::ScriptPlayer* movie) { m_movies.push_back(movie); }

void PlayerToplevel::removeMovie(player::ScriptPlayer* movie) {
  // Takes out the first matching entry and does nothing for a movie that was never added.
  auto at = std::find(m_movies.begin(), m_movies.end(), movie);
  if (at != m_movies.end()) m_movies.erase(at);
  // The movie's table goes with it: a later movie at the same address
  // must not find it.
  for (uint32_t i = m_symbolClassTables.length(); i-- > 0;) {
    // Running backwards keeps the indexes still to be visited valid after a removal.
    if (m_symbolClassTables[i]->movie() == movie) player::removeListEntry(m_symbolClassTables, i);
  }
}

// ---- symbol classes ----

void PlayerToplevel::throwInvalidSwf(player::ScriptPlayer* movie) {
  // Only the first message argument, the movie's URL, is filled in; the others stay null.
  PlayerErrorArguments arguments{};
  arguments[0] = core()->newStringFromUtf8Z(playerCore()->movieUrl(movie).c_str());
  playerCore()->throwPlayerError(getClassById(p::cls::InvalidSWFError), kSWFFileContainsInvalidError,
                                 arguments);
}

// Does not look for a table the movie already has, so callers should ask symbolClassTable first if
// they want to reuse one.
SymbolClassTable* PlayerToplevel::newSymbolClassTable(player::ScriptPlayer* movie) {
  auto* table = new (core()->gc()) SymbolClassTable(this, movie);
  m_symbolClassTables.add(table);
  return table;
}

SymbolClassTable* PlayerToplevel::symbolClassTable(player::ScriptPlayer* movie) const {
  // Searches from the end, so if a movie has several tables the one with the highest index is
  // used.
  for (uint32_t i = m_symbolClassTables.length(); i-- > 0;) {
    if (m_symbolClassTables[i]->movie() == movie) return m_symbolClassTables[i];
  }
  return nullptr;
}

// Movies are asked in the order they were added and the first class found wins. A movie without a
// table is passed over.
ClassClosure* PlayerToplevel::classForCharacter(player::CharacterDefinition* character) {
  for (player::ScriptPlayer* movie : m_movies) {
    SymbolClassTable* table = symbolClassTable(movie);
    if (ClassClosure* found = table ? table->classForCharacter(character) : nullptr) return found;
  }
  return nullptr;
}

// Walks from the class up through its bases in one movie before turning to the next, so a base
// class bound in an earlier movie beats an exact match in a later one. A kind of -1 accepts any
// character.
player::CharacterDefinition* PlayerToplevel::findInMovies(Traits* traits, int32_t kind) {
  for (player::ScriptPlayer* movie : m_movies) {
    SymbolClassTable* table = symbolClassTable(movie);
    if (!table) continue;
    for (Traits* t = traits; t; t = t->base) {
      player::CharacterDefinition* character = table->characterForTraits(t);
      if (!character) continue;
      // Kind 97 answers as kind 6, so a search for 6 accepts both.
      const int32_t found = character->kind == 97 ? 6 : character->kind;
      if (kind == -1 || found == kind) return character;
      // The nearest bound character settles the matter: if its kind is wrong the search stops with
      // an error instead of trying further bases or movies. The error names the running code's
      // movie, and without running code currentScriptPlayer throws its SecurityError first.
      throwInvalidSwf(currentScriptPlayer());
    }
  }
  return nullptr;
}

// ---- public properties ----

// Names are UTF-8: a literal, an engine's column name, a movie's instance
// name, a decoded variable. ASCII text, as every literal is, reads the same
// as Latin-1 and is interned without decoding.
Multiname PlayerToplevel::publicName(const char* name) {
  AvmCore* c = core();
  const std::string_view text(name);
  // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and pass
  // as ASCII.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char each) { return uint8_t(each) < 0x80; });
  return Multiname(c->callerPublicNamespace(), ascii ? c->internLatin1(text) : c->internUtf8(text));
}

VTable* PlayerToplevel::receiverVTable(Atom value) {
  if (atomIsObject(value)) return static_cast<ScriptObject*>(atomPtr(value))->vtable;
  traitsOfAtom(value);  // TypeError 1009 or 1010 for null and undefined
  // Primitive values carry no vtable, so they borrow the instance vtable of their built-in class.
  // Number is the default for kinds not singled out below, which covers integers as well as
  // doubles.
  uint32_t id = kNumberClassId;
  if (atomKind(value) == kStringType) id = kStringClassId;
  else if (atomKind(value) == kBooleanType) id = kBooleanClassId;
  else if (atomKind(value) == kNamespaceType) id = kNamespaceClassId;
  return builtinClassAt(id)->instanceVTable();
}

Atom PlayerToplevel::getPublicProperty(Atom object, const char* name) {
  VTable* vtable = receiverVTable(object);
  const Multiname multiname = publicName(name);
  // The read goes through the toplevel of the receiver's vtable and not this one, as the object
  // may belong to another toplevel. The namespace still comes from the calling code.
  return vtable->toplevel()->getPropertyByBinding(object, &multiname, vtable);
}

void PlayerToplevel::setPublicProperty(Atom object, const char* name, Atom value) {
  VTable* vtable = receiverVTable(object);
  const Multiname multiname = publicName(name);
  vtable->toplevel()->setProperty(object, &multiname, value, vtable);
}

void PlayerToplevel::setPublicProperty(Atom object, String* internedName, Atom value) {
  // The string goes into the multiname as it is, so interning it is the caller's duty; the
  // overload above does that through publicName.
  PLUMO_DCHECK(internedName->isInterned());
  VTable* vtable = receiverVTable(object);
  const Multiname multiname(core()->callerPublicNamespace(), internedName);
  vtable->toplevel()->setProperty(object, &multiname, value, vtable);
}

// ---- argument checks and conversions ----

Atom PlayerToplevel::checkNullArgument(Atom value, const char* name) {
  if (atomIsNull(value)) throwTypeError(kNullParameterError, core()->internLatin1(name));
  return value;
}

int32_t PlayerToplevel::checkEnumString(std::span<const EnumName> table, const char* name, String* value) {
  // A null string throws here, before the loop calls a method on it.
  checkNullArgument(value ? value->asAtom() : kNullStringAtom, name);
  for (const EnumName& entry : table) {
    if (value->equalsLatin1(entry.name)) return entry.number;
  }
  throwArgumentErrorString(kInvalidEnumError, core()->internLatin1(name));
}

// The reverse of checkEnumString: the first entry with the number gives the name, and a number not
// in the table throws the same invalid-enum error.
String* PlayerToplevel::enumNameForNumber(std::span<const EnumName> table, const char* name, int32_t number) {
  for (const EnumName& entry : table) {
    if (entry.number == number) return core()->newStringFromLatin1(entry.name);
  }
  throwArgumentErrorString(kInvalidEnumError, core()->internLatin1(name));
}

void PlayerToplevel::checkArgumentCount(int32_t got, int32_t expected) {
  // Sets only a lower limit; surplus arguments are accepted.
  if (got >= expected) return;
  throwErrorOfClass(ErrorClass::kArgumentError, kArgumentCountError, core()->internIntString(got),
                    core()->internIntString(expected));
}

void PlayerToplevel::checkNonNegative(double value, const char* name) {
  // Written as "not at least zero" so that NaN, which fails every comparison, is refused too.
  // Negative zero passes.
  if (value >= 0) return;
  throwRangeError2(kNegativeValueError, core()->internLatin1(name),
                   atomToString(core(), core()->doubleToAtom(value)));
}

// Returns the name's position, 0 to 15. A null name skips the loop and ends in the same error as
// an unknown one.
int32_t PlayerToplevel::blendModeIndex(String* name) {
  PlayerAvmCore* c = playerCore();
  for (uint32_t k = 0; name && k < kBlendModeCount; ++k) {
    if (name->equals(c->constantString(kFirstBlendModeString + k))) return int32_t(k);
  }
  throwArgumentErrorString(kInvalidEnumError, c->internLatin1("blendMode"));
}

String* PlayerToplevel::blendModeName(int32_t index) {
  // Code 0 gives null, like any code out of range, although blendModeIndex accepts the name at
  // position 0. Code 3 gives constant string 214.
  if (index <= 0 || uint32_t(index) >= kBlendModeCount) return nullptr;
  return playerCore()->constantString(kFirstBlendModeString + uint32_t(index));
}

void PlayerToplevel::throwWrongArgumentType(const char* typeName) {
  throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError, core()->internIntString(0),
                    core()->internLatin1(typeName));
}

void PlayerToplevel::readFloatArray(Atom value, std::span<float> out) {
  ClassClosure* arrayClass = builtinClassAt(kArrayClassId);
  if (!arrayClass || !atomIsObject(value) || atomIsNull(value) ||
      !atomIsType(value, arrayClass->instanceVTable()->traits))
    throwWrongArgumentType("Array");
  auto* array = static_cast<ArrayObject*>(atomPtr(value));
  const uint32_t length = array->getLength();
  // Fills the whole of out: an array of 3 read into 5 floats leaves the last two at 0, and
  // elements beyond out are ignored. The length is taken once, before any element is converted.
  for (uint32_t i = 0; i < out.size(); ++i)
    out[i] = i < length ? float(atomToNumber(array->getUintProperty(i))) : 0.0f;
}

// Tests the type without converting, so the pointer returned is the very object passed in. Null
// and primitives are refused with the same ArgumentError as a wrong class.
ScriptObject* PlayerToplevel::checkedInstance(Atom value, uint32_t id, const char* typeName) {
  if (atomIsNull(value) || !atomIsObject(value) || !isInstanceOfClassId(value, id))
    throwWrongArgumentType(typeName);
  return static_cast<ScriptObject*>(atomPtr(value));
}

IntegerPoint PlayerToplevel::toPoint(Atom value) {
  checkedInstance(value, p::cls::Point, "Point");
  // Reads the coordinates as script properties and converts them to integers, dropping fractions:
  // 3.7 becomes 3 and -3.7 becomes -3.
  return {atomToInt32(getPublicProperty(value, "x")), atomToInt32(getPublicProperty(value, "y"))};
}

IntegerRect PlayerToplevel::toRectangle(Atom value) {
  // Coerces instead of using checkedInstance, so a wrong type raises the coercion's error and not
  // the ArgumentError that toPoint gives. The traits lookup on the next line is there for its
  // TypeError on null; its result is not needed.
  const Atom rectangle = coerceAtom(value, instanceTraitsById(p::cls::Rectangle));
  traitsOfAtom(rectangle);
  return {atomToInt32(getPublicProperty(rectangle, "x")), atomToInt32(getPublicProperty(rectangle, "y")),
          atomToInt32(getPublicProperty(rectangle, "width")),
          atomToInt32(getPublicProperty(rectangle, "height"))};
}

ScriptObject* PlayerToplevel::toBitmapFilter(Atom value) {
  return checkedInstance(value, p::cls::BitmapFilter, "Filter");
}

ScriptObject* PlayerToplevel::toDisplayObject(Atom value) {
  return checkedInstance(value, p::cls::DisplayObject, "DisplayObject");
}

ScriptObject* PlayerToplevel::toBitmapData(Atom value) {
  PlayerCoreOperations& operations = playerCore()->operations();
  // The operations first turn the value into the object to check, so the result need not be the
  // value passed in. An object without content is then refused with the same error as a wrong
  // type.
  ScriptObject* data = checkedInstance(operations.bitmapDataOf(value), p::cls::BitmapData, "BitmapData");
  if (!operations.bitmapDataHasContent(data)) throwWrongArgumentType("BitmapData");
  return data;
}

String* PlayerToplevel::valueText(Atom value) {
  if (atomIsObject(value) && !atomIsNull(value)) {
    auto* object = static_cast<ScriptObject*>(atomPtr(value));
    // XML is written out as markup, because its ordinary string form drops the tags of simple
    // content: an element a holding 1 would read as just "1".
    if (object->builtinType() == kBuiltinXML) return static_cast<XMLObject*>(object)->toXMLString();
    if (object->builtinType() == kBuiltinXMLList) return static_cast<XMLListObject*>(object)->toXMLString();
  }
  return atomToString(core(), value);
}

// ---- security refusals ----

void PlayerToplevel::throwSecurityRefusal(int32_t code, String* methodName, String* callerUrl, String* url) {
  const Refusal* refusal = std::find_if(std::begin(kRefusals), std::end(kRefusals),
                                        [&](const Refusal& r) { return r.code == code; });
  // Returns normally for a code outside the table, so a caller must be ready to carry on after
  // this call.
  if (refusal == std::end(kRefusals)) return;
  AvmCore* c = core();
  String* arguments[3] = {};
  for (uint8_t i = 0; i < refusal->count; ++i) {
    switch (refusal->arguments[i]) {
      case kMethod:
        arguments[i] = methodName;
        break;
      case kCaller:
        arguments[i] = callerUrl;
        break;
      case kUrl:
        arguments[i] = url;
        break;
      case kNetworking:
        arguments[i] = c->newStringFromLatin1(playerCore()->parts().embedding.allowNetworkingName());
        break;
      case kPort: {
        int32_t port = 0;
        {
          // The parse state is released before the error is thrown.
          const Utf8StringCopy text(url);
          // The port is taken from the resolved URL, not searched for in the text.
          net::UrlResolution resolution;
          resolution.resolve(text.c_str(), nullptr, false);
          port = resolution.m_port;
        }
        arguments[i] = c->internIntString(port);
        break;
      }
      case kScheme: {
        const Utf8StringCopy text(url);
        arguments[i] = c->newStringFromLatin1(schemeName({text.c_str(), size_t(text.length())}));
        break;
      }
    }
  }
  // Arguments past the entry's count are still null here; code 11 passes three nulls.
  throwErrorOfClass(ErrorClass::kSecurityError, refusal->errorId, arguments[0], arguments[1], arguments[2]);
}

// ---- construction and calls by signature ----

ScriptObject* PlayerToplevel::constructWithSignatureList(ClassClosure* classObject,
                                                         std::string_view signature,
                                                         std::span<const SignatureArgument> arguments) {
  const size_t n = signature.size();
  // The atoms live on this call's stack and are gone when it returns.
  Atom* atoms = static_cast<Atom*>(alloca((n + 1) * sizeof(Atom)));
  atoms[0] = kNullObjectAtom;
  if (n > 0 && !convertSignatureArguments(this, signature, arguments, atoms + 1)) return nullptr;
  if (!classObject) throwTypeErrorId(kInstantiateNonConstructor);
  // The count passed leaves out the receiver slot, though the array includes it.
  const Atom result = classObject->construct(int32_t(n), atoms);
  return atomIsObject(result) && !atomIsNull(result) ? static_cast<ScriptObject*>(atomPtr(result)) : nullptr;
}

Atom PlayerToplevel::callMethodWithSignatureList(Atom object, const char* methodName,
                                                 std::string_view signature,
                                                 std::span<const SignatureArgument> arguments) {
  VTable* vtable = receiverVTable(object);
  const Multiname name = publicName(methodName);
  const Binding b = lookupBinding(vtable->traits, &name);
  // Only a declared method is called. A variable holding a function, an accessor or an unknown
  // name gives null without an error, so null does not prove that the method ran.
  if (bindingKind(b) != kBindMethod) return kNullObjectAtom;
  const size_t n = signature.size();
  Atom* atoms = static_cast<Atom*>(alloca((n + 1) * sizeof(Atom)));
  atoms[0] = object;
  if (n > 0 && !convertSignatureArguments(this, signature, arguments, atoms + 1)) return kNullObjectAtom;
  return callPropertyByBinding(object, &name, int32_t(n), atoms, vtable, b);
}

// ---- value builders ----

ScriptObject* PlayerToplevel::newRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
  return constructWithSignature<"iiii">(getClassById(p::cls::Rectangle), x, y, width, height);
}

// The translation is stored in twentieths of a pixel; dividing as double keeps the fraction, so a
// tx of 50 becomes 2.5.
ScriptObject* PlayerToplevel::newMatrix(const player::MATRIX& matrix) {
  return constructWithSignature<"nnnnnn">(
      getClassById(p::cls::Matrix), player::matrixGetA(matrix), player::matrixGetB(matrix),
      player::matrixGetC(matrix), player::matrixGetD(matrix), double(matrix.tx) / 20, double(matrix.ty) / 20);
}

ScriptObject* PlayerToplevel::newColorTransform(const player::ColorTransform& colorTransform) {
  using namespace player;
  // Fixes the constructor's order, red, green, blue, alpha, whatever order the pairs are stored
  // in.
  constexpr ColorChannel kOrder[] = {kRedChannel, kGreenChannel, kBlueChannel, kAlphaChannel};
  SignatureArgument arguments[8];
  for (int i = 0; i < 4; ++i) {
    const player::ColorPair& pair = colorTransform.pairs[kOrder[i]];
    // Multipliers are in 256ths, so 256 becomes 1.0 and 128 becomes 0.5. The four multipliers fill
    // places 0 to 3 and the additions 4 to 7, unscaled.
    arguments[i] = double(pair.multiplier) / 256;
    arguments[4 + i] = double(pair.addition);
  }
  return constructWithSignatureList(getClassById(p::cls::ColorTransform), "nnnnnnnn", arguments);
}

}  // namespace velmora
