// The declarations of one byte-code block as the parser reads them: scripts,
// classes, members, closures, extra names and strings, in textual order.
// Invariant: Method::index is the method's number in its block, given in the
// order the declarations are read (the tool never renumbers methods).
#pragma once

#include "Diagnostics.h"
#include "vm/abc/AbcFormat.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <tuple>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace abcdecl {

// The block format's numbers and encodings, shared with the run time.
using namespace velmora::abcformat;

struct Class;
struct Script;
struct Block;

// A metadata tag as written: [Name(key="value", "positional")].
struct Tag {
  std::string name;
  std::vector<std::pair<std::string, std::string>> items;  // key "" for positional
  SourcePos pos;

  const std::string* find(std::string_view key) const {
    for (auto& [k, v] : items)
      if (k == key) return &v;
    return nullptr;
  }
  const std::string* positional(size_t i) const {
    size_t n = 0;
    for (auto& [k, v] : items)
      if (k.empty() && n++ == i) return &v;
    return nullptr;
  }
};

// A type annotation: "*", "void", a (dotted) class name, or Name.<Type>.
struct TypeExpr {
  bool any = true;
  std::string name;
  std::shared_ptr<TypeExpr> param;
  SourcePos pos;
  std::string text() const {
    if (any) return "*";
    return param ? name + ".<" + param->text() + ">" : name;
  }
};

// A namespace written in a default value or a name: public, internal("p"),
// protected, staticprotected, private, explicit("u"), namespace("u") or the
// identifier of a declared namespace.
struct NsExpr {
  enum Kind {
    kPublic,
    kInternal,
    kProtected,
    kStaticProtected,
    kPrivate,
    kExplicit,
    kLiteral,
    kNamed
  } kind = kPublic;
  bool hasArg = false;
  std::string arg;
  SourcePos pos;
};

struct ValueExpr {
  enum Kind { kUndefined, kNull, kTrue, kFalse, kInteger, kDouble, kString, kNamespace } kind = kUndefined;
  int64_t integer = 0;  // Integer: the exact value (may exceed 32 bits; checked later)
  double number = 0;    // Double
  std::string text;     // String
  NsExpr ns;            // Namespace
  SourcePos pos;
};

struct Param {
  std::string name;
  TypeExpr type;
  std::optional<ValueExpr> defaultValue;
  SourcePos pos;
};

enum class Access { kDefault, kPublic, kPrivate, kProtected, kInternal, kUser };

struct Attrs {
  Access access = Access::kDefault;
  std::string userNs;  // Access::kUser: the namespace identifier
  bool isStatic = false, isFinal = false, isOverride = false, isNative = false, isDynamic = false;
};

// Lexical context of a definition: its package block and class.
struct PackageScope {
  std::string package;
  std::vector<std::string> importedPackages;  // "a.b" for import a.b.*
  std::vector<std::string> importedClasses;   // "a.b.C" for import a.b.C
  std::vector<std::string> usedNamespaces;    // use namespace X
  Script* script = nullptr;
  std::string file;
};

struct Scope {
  std::shared_ptr<PackageScope> pkg;
  Class* cls = nullptr;
};

// A resolved namespace: kind byte of the block format, URI (or private name),
// and for private namespaces the identity that keeps two of them apart.
struct NsValue {
  uint8_t kind = kConstantPackageNamespace;
  std::string uri;
  int privateId = 0;
  bool operator<(const NsValue& o) const {
    return std::tie(kind, uri, privateId) < std::tie(o.kind, o.uri, o.privateId);
  }
  bool operator==(const NsValue& o) const {
    return kind == o.kind && uri == o.uri && privateId == o.privateId;
  }
};

// var, const, or a namespace declaration (a const slot holding a namespace).
struct Slot {
  std::string name;
  Attrs attrs;
  bool isConst = false;
  bool isNamespaceDecl = false;
  std::string namespaceUri;  // isNamespaceDecl
  TypeExpr type;
  std::optional<ValueExpr> value;
  // `= [a, b, ...]` on a static Array constant: the values of those earlier
  // static constants of the class, stored as a new Array by [StoreConstants].
  std::optional<std::vector<std::string>> arrayOf;
  std::vector<Tag> metadata;
  std::optional<uint32_t> explicitId;
  std::optional<uint32_t> apiVersion;
  std::string cppOverride;
  Scope scope;
  SourcePos pos;
  // Filled by the builder.
  uint32_t slotId = 0;
  std::string cppName;
};

enum class MethodRole { kFunction, kMethod, kGetter, kSetter, kClosure, kCinit, kIinit, kScriptInit };

enum class BodyKind {
  kHand,
  kNoBody,
  kAbstract,
  kNative,
  kGetSlot,
  kSetSlot,
  kStoreConstants,
  kConstructSuper,
  kInitScript
};

// How a native method's handler is entered ([Handler] on the method): a
// function the thunk of its signature reads from the method record, a
// function its own thunk calls directly, or a member function of the
// receiver's native class.
enum class HandlerForm { kNone, kPlain, kDirect, kMember };

struct Method {
  uint32_t index = 0;
  MethodRole role = MethodRole::kMethod;
  std::string name;  // trait name, or the closure's name string
  Attrs attrs;
  std::vector<Param> params;
  bool hasRest = false;
  std::string restName;
  TypeExpr returnType;  // any unless declared
  bool needArguments = false, needActivation = false, setDxns = false, ignoreExtraArgs = false,
       paramNames = false;
  std::vector<Slot> activation;  // slots of the activation object
  BodyKind body = BodyKind::kHand;
  std::string mechanicalSlot;  // GetSlot / SetSlot: the slot's name
  HandlerForm handler =
      HandlerForm::kNone;     // natives: [Handler], [Handler(direct)], [Handler(member="T::f")]
  std::string handlerMember;  // the member function of [Handler(member=...)]

  bool writtenBody = false;  // [Body]: a hand-written body, also under [NoBody]

  // A native with a handler, or a method marked [Body], is bound even under [NoBody].
  bool boundDespiteNoBody() const {
    return (body == BodyKind::kNative && handler != HandlerForm::kNone) ||
           (body == BodyKind::kHand && writtenBody);
  }
  bool temporaryBody = false;  // a body (generated or written) that stands in until the real one is written
  std::vector<Tag> metadata;
  std::optional<uint32_t> apiVersion;
  std::string cppOverride;
  Class* cls = nullptr;  // declaring class (members, closures in a class, cinit/iinit)
  Script* script = nullptr;
  Scope scope;
  SourcePos pos;
  std::optional<uint32_t> assertion;  // from a "// #N" comment
  // Filled by the builder.
  std::string cppName;
  std::string displayName;
  bool hasActivationInit = false;
};

// One trait of a traits list, in textual order.
struct Member {
  enum Kind { kSlotTrait, kMethodTrait, kClassTrait } kind;
  Slot* slot = nullptr;
  Method* method = nullptr;
  Class* cls = nullptr;
};

struct Class {
  std::string package, name;
  Attrs attrs;
  bool isInterface = false;
  std::optional<TypeExpr> base;
  std::vector<TypeExpr> interfaces;
  const Tag* nativeTag = nullptr;
  std::optional<uint32_t> explicitNumber;
  std::optional<uint32_t> explicitSlot;
  std::optional<uint32_t> apiVersion;
  bool storeConstants = false, constructSuper = false;
  bool storeConstantsTemporary = false, constructSuperTemporary = false;  // "(temporary)" on the tag
  bool writtenCinit = false;  // [Body] on the class: a hand-written static initializer
  std::vector<Tag> metadata;
  std::vector<Tag> directives;  // kept alive for nativeTag
  Method* cinit = nullptr;
  Method* iinit = nullptr;
  std::vector<Member> instanceTraits, classTraits;
  Script* script = nullptr;
  Block* block = nullptr;
  Scope scope;
  SourcePos pos;
  std::string cppOverride;
  int privateId = 0;
  // Filled by the builder.
  uint32_t number = 0;
  uint32_t slotId = 0;
  std::string cppName;
  std::string qualified() const { return package.empty() ? name : package + ":" + name; }
  std::string dotted() const { return package.empty() ? name : package + "." + name; }
};

struct Script {
  std::optional<uint32_t> explicitNumber;
  std::optional<uint32_t> assertInit;
  std::string nameOverride;
  std::vector<Member> traits;
  Method* init = nullptr;
  SourcePos pos;
  int privateId = 0;
  std::string privateName;
  bool noBody = false;       // a file-level [NoBody] covered the script
  bool initScript = false;   // [InitScript]: a generated initializer that creates the classes
  bool writtenInit = false;  // top-level [Body]: a hand-written initializer, also under [NoBody]
  // Filled by the builder.
  uint32_t number = 0;
  std::string cppName;
};

struct ExtraName {
  std::string id;
  std::string kind;  // qname, multiname, rtqname, rtqnamelate, multinamelate, typename
  std::string text;
  Scope scope;
  SourcePos pos;
};

struct ExtraString {
  std::string id;
  std::string value;
  SourcePos pos;
};

// Everything declared for one block (the block being built, or an imported one).
struct Block {
  bool own = false;
  std::vector<Script*> scripts;
  std::vector<Method*> methods;  // by index
  std::vector<Class*> classes;   // textual order
  std::vector<ExtraName> names;
  std::vector<ExtraString> strings;
  // Storage.
  std::deque<std::unique_ptr<Script>> scriptStore;
  std::deque<std::unique_ptr<Class>> classStore;
  std::deque<std::unique_ptr<Method>> methodStore;
  std::deque<std::unique_ptr<Slot>> slotStore;
  int nextPrivateId = 1;
};

}  // namespace abcdecl
