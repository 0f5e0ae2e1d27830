// PlayerToplevel: the player's top level, one per security domain of loaded
// content. Over the machine's builtin classes it gives native code the
// player library's classes and instance traits by class id (cached here, so
// each security domain has its own), type tests against them, the movie,
// security context and domain of the running code, definitions by name
// ("a.b::c", "a.b.c" and "Vector.<...>" names), the movies that share it,
// and the argument checks whose error ids every native reports.
//
// Invariants: an entry of either class-id cache goes from null to its value
// once and never changes; every check and lookup that fails throws a script
// error of its class (none returns an error code).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gc/containers/List.h"
#include "binding/core/SignatureArguments.h"
#include "binding/core/SpareInstances.h"
#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace player {
class ScriptPlayer;
class SecurityContext;
struct CharacterDefinition;
}  // namespace player

namespace velmora {

class ClassAliases;
class DomainEnv;
class PlayerAvmCore;
class ScriptMethodEnv;
class SymbolClassTable;

// The number of classes in the player library block.
inline constexpr uint32_t kPlayerClassCount = 418;

// The code context the player links for the code of one movie: its movie,
// security context and domain environment. Every code context on a player
// core's method-frame chain is one. Not traced: the movie and its security
// context are the player's, and the movie keeps its domain environment
// alive while its code can run.
class PlayerCodeContext : public CodeContext {
 public:
  PlayerCodeContext(player::ScriptPlayer* movie, player::SecurityContext* securityContext,
                    DomainEnv* domainEnv)
      : movie(movie), securityContext(securityContext), domainEnv(domainEnv) {}
  player::ScriptPlayer* const movie;
  player::SecurityContext* const securityContext;
  DomainEnv* const domainEnv;
};

// One name and its number in a table of allowed names (checkEnumString).
struct EnumName {
  const char* name;
  int32_t number;
};

// The integer rectangle of a Rectangle value, and the integer point of a Point.
struct IntegerRect {
  int32_t x, y, width, height;
};
struct IntegerPoint {
  int32_t x, y;
};

class PlayerToplevel : public Toplevel {
 public:
  PlayerToplevel(PlayerAvmCore* core, AbcEnv* abcEnv);
  ~PlayerToplevel() override;

  PlayerAvmCore* playerCore() const;
  // Wall-clock milliseconds when the top level was made.
  int64_t startTime() const { return m_startTime; }
  // The monotonic timer's milliseconds when the top level was made, the
  // base of getTimer (low 32 bits).
  uint32_t timerStart() const { return m_timerStart; }
  // The class aliases registered by code of this top level (made on first
  // use).
  ClassAliases* classAliases();

  // ---- classes and traits by class id ----
  // The domain environment into which the player library's scripts were
  // prepared for this top level; the class-id lookups search it (the top
  // level's own domain environment until it is set).
  void setPlayerDomainEnv(DomainEnv* domainEnv);
  DomainEnv* playerDomainEnv() const;
  // The instance traits of the class of the player pool's class list.
  Traits* instanceTraitsById(uint32_t id);
  // The class object, resolved through its defining script and cached.
  ClassClosure* getClassById(uint32_t id);
  ClassClosure* classById(int32_t classId) override;
  // Inline for an object of a class whose traits are cached: the flow
  // asks it of objects several times an event. An object is of a player
  // class by its traits' supertype display alone, as atomIsType answers for
  // any class but Object (which every object is).
  bool isInstanceOfClassId(Atom value, uint32_t id) {
    Traits* itraits = id < kPlayerClassCount ? m_instanceTraitsById[id] : nullptr;
    if (!itraits || !atomIsObject(value) || itraits->builtinType == kBuiltinObject)
      return isInstanceOfClassIdSlow(value, id);
    return static_cast<ScriptObject*>(atomPtr(value))->vtable->traits->isSubtypeOf(itraits);
  }
  // The instances that native flows handed back for their classes to make
  // anew (the event classes).
  SpareInstances& spareInstances() { return m_spareInstances; }

  // ---- running code (SecurityError #2000 when no code runs) ----
  PlayerCodeContext* currentCodeContext() const;
  player::ScriptPlayer* currentScriptPlayer();
  player::SecurityContext* currentSecurityContext();
  DomainEnv* currentDomainEnv();
  bool isLocalTrusted();
  // The machine's permission question: local-trusted running code only.
  bool isTrustedCaller() override { return isLocalTrusted(); }

  // ---- definitions by name ----
  // "a.b::c" and "a.b.c" name c in the public namespace of "a.b"; a name
  // without either is in the core's default public namespace.
  Multiname parseQualifiedName(String* name);
  // The script defining the name (run first when it has not run); null
  // without a domain environment; ReferenceError #1008 when ambiguous,
  // #1065 when not found.
  ScriptMethodEnv* findDefinitionScript(const Multiname& name, DomainEnv* domainEnv);
  // ArgumentError #1507 for a null name; ReferenceError #2131 without a
  // domain environment.
  Atom getDefinitionByName(DomainEnv* domainEnv, String* name);
  // Null when no code runs.
  Atom getDefinitionByNameInCurrentDomain(String* name);
  bool hasDefinition(DomainEnv* domainEnv, String* name);
  // The definition must be a class: ReferenceError #1014 otherwise.
  ClassClosure* findClassByName(DomainEnv* domainEnv, String* name);
  // The same, but a name that no script of the domain defines, or whose
  // definition is no class, gives null; an error on the way (the defining
  // script failing as it first runs, an ambiguous name) still throws.
  ClassClosure* findClassIfDefined(DomainEnv* domainEnv, String* name);
  ClassClosure* findClassByNameInCurrentDomain(String* name);

  // ---- movies ----
  void addMovie(player::ScriptPlayer* movie);
  // Keeps the order of the others; the movie's symbol-class table goes.
  void removeMovie(player::ScriptPlayer* movie);
  const std::vector<player::ScriptPlayer*>& movies() const { return m_movies; }
  player::ScriptPlayer* ownerMovie() const { return m_ownerMovie; }
  void setOwnerMovie(player::ScriptPlayer* movie) { m_ownerMovie = movie; }

  // ---- symbol classes ----
  // A new empty table for the movie, kept for it by this top level (the
  // movie's symbol-class table from then on).
  SymbolClassTable* newSymbolClassTable(player::ScriptPlayer* movie);
  // The movie's table, or null before its first symbol-class pair.
  SymbolClassTable* symbolClassTable(player::ScriptPlayer* movie) const;
  // The class bound to the character in the first table, in movies order,
  // that binds it; null when none does.
  ClassClosure* classForCharacter(player::CharacterDefinition* character);
  // The character the traits or their nearest base is bound to, in movies
  // order: null when none; InvalidSWFError #2136 with the running code's
  // URL when that character's kind is not kind (-1: any; 97 counts as 6).
  player::CharacterDefinition* findInMovies(Traits* traits, int32_t kind);
  // InvalidSWFError #2136 naming the movie's URL (as the core recorded it).
  [[noreturn]] void throwInvalidSwf(player::ScriptPlayer* movie);

  // ---- public properties, by the name (UTF-8) in the caller's public namespace ----
  Atom getPublicProperty(Atom object, const char* name);
  void setPublicProperty(Atom object, const char* name, Atom value);
  // By an interned name, for callers that set one name many times.
  void setPublicProperty(Atom object, String* internedName, Atom value);

  // ---- argument checks and conversions ----
  // TypeError #2007 naming the parameter when the value is null.
  Atom checkNullArgument(Atom value, const char* name);
  // The number of the table's entry whose name equals value; ArgumentError
  // #2008 naming the parameter for any other text.
  int32_t checkEnumString(std::span<const EnumName> table, const char* name, String* value);
  String* enumNameForNumber(std::span<const EnumName> table, const char* name, int32_t number);
  // ArgumentError #2001 with both counts when got is below expected.
  void checkArgumentCount(int32_t got, int32_t expected);
  // RangeError #2027 with the name and the value when it is negative.
  void checkNonNegative(double value, const char* name);
  // The blend code of a blend-mode name (0 "opaque" to 15 "shader");
  // ArgumentError #2008 naming "blendMode" otherwise.
  int32_t blendModeIndex(String* name);
  // The name of a blend code of 1 to 15 (the constant string); null for 0
  // ("opaque") and codes beyond the table.
  String* blendModeName(int32_t index);
  // The first out.size() elements of an Array as floats, 0 past its end;
  // ArgumentError #2005 with "Array" for any other value.
  void readFloatArray(Atom value, std::span<float> out);
  IntegerPoint toPoint(Atom value);
  IntegerRect toRectangle(Atom value);
  ScriptObject* toBitmapFilter(Atom value);
  ScriptObject* toDisplayObject(Atom value);
  // A Bitmap stands for its bitmap data; ArgumentError #2005 with
  // "BitmapData" for anything but a BitmapData with pixels.
  ScriptObject* toBitmapData(Atom value);
  String* valueText(Atom value);

  // ---- security refusals ----
  // SecurityError for a refusal code of the URL classification; code 1
  // (allowed) and unknown codes return.
  void throwSecurityRefusal(int32_t code, String* methodName, String* callerUrl, String* url);

  // ---- construction and calls by signature ----
  // Constructs the class with the arguments (a signature of one letter per
  // argument, see SignatureArguments.h): the object, or null when the
  // result is no object or a letter is unknown (then nothing is
  // constructed). TypeError #1007 for a null class.
  ScriptObject* constructWithSignatureList(ClassClosure* classObject, std::string_view signature,
                                           std::span<const SignatureArgument> arguments);
  // The letters derived from the argument types.
  template <class... Args>
  ScriptObject* constructWithSignature(ClassClosure* classObject, Args... args) {
    const SignatureArgument list[] = {SignatureArgument(args)..., SignatureArgument()};
    return constructWithSignatureList(classObject, kSignatureOf<Args...>, {list, sizeof...(Args)});
  }
  // The letters given, checked against the argument types when compiled.
  template <SignatureLetters Letters, class... Args>
  ScriptObject* constructWithSignature(ClassClosure* classObject, Args... args) {
    static_assert(signatureMatches<Letters, Args...>(), "the signature does not fit the arguments");
    const SignatureArgument list[] = {SignatureArgument(args)..., SignatureArgument()};
    return constructWithSignatureList(classObject, Letters.view(), {list, sizeof...(Args)});
  }
  // Calls the object's public method; the null object atom without a call
  // when the name is not bound to a method or a letter is unknown. The
  // method's errors pass through.
  Atom callMethodWithSignatureList(Atom object, const char* methodName, std::string_view signature,
                                   std::span<const SignatureArgument> arguments);
  template <class... Args>
  Atom callMethodWithSignature(Atom object, const char* methodName, Args... args) {
    const SignatureArgument list[] = {SignatureArgument(args)..., SignatureArgument()};
    return callMethodWithSignatureList(object, methodName, kSignatureOf<Args...>, {list, sizeof...(Args)});
  }

  // ---- value builders ----
  ScriptObject* newRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
  // a, b, c, d as Numbers, then the translation in pixels (twips / 20).
  ScriptObject* newMatrix(const player::MATRIX& matrix);
  // The multipliers / 256, then the offsets; red, green, blue, alpha.
  ScriptObject* newColorTransform(const player::ColorTransform& colorTransform);

 private:
  // The public-namespace multiname of a UTF-8 name.
  Multiname publicName(const char* name);
  // The vtable a value's properties are found through: an object's own, a
  // primitive's class's instance vtable (TypeError 1009/1010 for null and
  // undefined).
  VTable* receiverVTable(Atom value);
  [[noreturn]] void throwNoSecurityContext();
  // ArgumentError #2005 with position 0 and the expected type's name.
  [[noreturn]] void throwWrongArgumentType(const char* typeName);
  ScriptObject* checkedInstance(Atom value, uint32_t id, const char* typeName);
  bool isInstanceOfClassIdSlow(Atom value, uint32_t id);
  Atom readDefinition(ScriptMethodEnv* script, const Multiname& name);

  ClassClosure** m_classesById = nullptr;   // kPlayerClassCount entries, counted
  Traits** m_instanceTraitsById = nullptr;  // kPlayerClassCount entries
  int64_t m_startTime = 0;
  uint32_t m_timerStart = 0;
  ClassAliases* m_classAliases = nullptr;
  DomainEnv* m_playerDomainEnv = nullptr;
  player::ScriptPlayer* m_ownerMovie = nullptr;
  // Not collected: the movies are the player's.
  std::vector<player::ScriptPlayer*> m_movies;
  gc::PointerList<SymbolClassTable*> m_symbolClassTables;
  SpareInstances m_spareInstances;
};

}  // namespace velmora
