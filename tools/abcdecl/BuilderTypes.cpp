// Types and default values: a declared type as a multiname of the block and
// as its C++ form, and a default value as the (kind, index) pair of the
// block format.
// Invariant: a value the run time would refuse for its type is refused here.
#include "Builder.h"

#include <cmath>
#include <cstdio>

namespace abcdecl {

namespace {

// The classes of the empty package whose values have a C++ form of their own.
const std::set<std::string> kBuiltinClasses = {"Object", "Boolean", "int",       "uint",
                                               "Number", "String",  "Namespace", "Array"};

}  // namespace

// ---- types

uint32_t Builder::classQName(const Class* c) { return m_pools.qname(classNs(c), c->name); }

// Interns the type and returns its multiname index, 0 standing for the untyped "*". It calls
// itself for a type parameter, so Vector.<Vector.<int>> interns int, Vector, Vector.<int> and then
// the outer type, and an operand is in the pool before the entry that refers to it.
uint32_t Builder::typeName(const TypeExpr& t, const Scope& scope) {
  if (t.any) return 0;
  if (t.name == "void") return m_pools.qname({kConstantPackageNamespace, ""}, "void");
  Class* c = resolveClass(t, scope);
  if (!t.param) return classQName(c);
  if (c->dotted() != "__AS3__.vec.Vector") fail(t.pos, "only Vector takes a type parameter");
  // Checked here because the recursive call below would accept void as an ordinary name.
  if (!t.param->any && t.param->name == "void")
    fail(t.param->pos, "type void may only be used as a function return type");
  uint32_t param = typeName(*t.param, scope);
  return m_pools.multiname(kMultinameTypeName, classQName(c), param);
}

// The builtin type a declared type stands for ("" for any other class).
std::string Builder::builtinName(const TypeExpr& t, const Scope& scope) {
  // The strings returned here are the keys of cppTypeOfBuiltin and the names encodeValue compares
  // with.
  if (t.any) return "*";
  if (t.name == "void") return "void";
  if (t.param) return "";
  Class* c = resolveClass(t, scope);
  // The package has to be empty as well: a class called int inside some package gives "" and is
  // handled as an ordinary object.
  return c->package.empty() && kBuiltinClasses.count(c->name) ? c->name : "";
}

std::string Builder::cppTypeOfBuiltin(const std::string& b) {
  static const std::map<std::string, std::string> kTypes = {{"*", "Atom"},
                                                            {"Object", "Atom"},
                                                            {"void", "void"},
                                                            {"Boolean", "AotBool"},
                                                            {"int", "int32_t"},
                                                            {"uint", "uint32_t"},
                                                            {"Number", "double"},
                                                            {"String", "String*"},
                                                            {"Namespace", "Namespace*"},
                                                            {"Array", "ArrayObject*"}};
  auto it = kTypes.find(b);
  // "" is not a key, so ordinary classes and Vector types end up as ScriptObject*.
  return it == kTypes.end() ? "ScriptObject*" : it->second;
}

// Expects a string made by cppTypeOfBuiltin; whatever is not a scalar, an atom or void counts as a
// pointer, for example "String*".
std::string Builder::kindOfCppType(std::string_view t) {
  if (t == "Atom") return "Atom";
  if (t == "AotBool") return "Bool";
  if (t == "int32_t") return "Int";
  if (t == "uint32_t") return "Uint";
  if (t == "double") return "Number";
  if (t == "void") return "Void";
  return "Pointer";
}

std::string Builder::cppType(const TypeExpr& t, const Scope& scope) {
  return cppTypeOfBuiltin(builtinName(t, scope));
}

std::string Builder::receiverType(const Method* m) {
  switch (m->role) {
    case MethodRole::kClosure:
      return "Atom";
    case MethodRole::kFunction:
    case MethodRole::kScriptInit:
    case MethodRole::kCinit:
      return "ScriptObject*";
    default:
      break;
  }
  // Reached only by the roles not handled in the switch.
  if (m->attrs.isStatic || !m->cls) return "ScriptObject*";  // class object or global object
  const Class* c = m->cls;
  if (c->isInterface || !c->package.empty()) return "ScriptObject*";
  // Instance methods of a builtin class take the unboxed form, so one of int receives int32_t and
  // one of Object receives Atom.
  return kBuiltinClasses.count(c->name) ? cppTypeOfBuiltin(c->name) : "ScriptObject*";
}

// ---- values

Builder::Encoded Builder::encodeValue(const ValueExpr& v, const TypeExpr& type, const Scope& scope) {
  std::string b = builtinName(type, scope);
  bool untyped = b == "*" || b == "Object";
  // The lambda has no return statement and relies on fail not returning; its Encoded result type
  // only lets each case write "return refuse(...)".
  auto refuse = [&](const std::string& what) -> Encoded {
    fail(v.pos, "illegal default value for type " + type.text() + ": " + what);
  };
  switch (v.kind) {
    case ValueExpr::kUndefined:
      // Object and "*" are both untyped for the other values, but differ here: only "*" can hold
      // undefined.
      if (b == "Object") return refuse("undefined");
      return {};
    case ValueExpr::kNull:
      if (b == "Boolean" || b == "int" || b == "uint" || b == "Number") return refuse("null");
      // null has no pool, so the kind is repeated as the index; true and false below do the same.
      return {kConstantNull, kConstantNull};
    case ValueExpr::kTrue:
    case ValueExpr::kFalse:
      if (b != "Boolean" && !untyped) return refuse(v.kind == ValueExpr::kTrue ? "true" : "false");
      return v.kind == ValueExpr::kTrue ? Encoded{kConstantTrue, kConstantTrue}
                                        : Encoded{kConstantFalse, kConstantFalse};
    case ValueExpr::kString:
      if (b != "String" && !untyped) return refuse("a string");
      return {kConstantUtf8, m_pools.stringIndex(v.text)};
    case ValueExpr::kNamespace:
      if (b != "Namespace" && !untyped) return refuse("a namespace");
      {
        NsValue ns = resolveNsExpr(v.ns, scope);
        // The kind written is that of the namespace itself, not one fixed constant kind.
        return {ns.kind, m_pools.namespaceIndex(ns)};
      }
    case ValueExpr::kInteger:
    case ValueExpr::kDouble: {
      bool integral = v.kind == ValueExpr::kInteger;
      double d = integral ? double(v.integer) : v.number;
      char buf[40];
      // 17 significant digits identify a double exactly; the text is used only in the refusal
      // message.
      std::snprintf(buf, sizeof buf, "%.17g", d);
      std::string text = integral ? std::to_string(v.integer) : buf;
      // Judges the value and not its spelling: 3.0 passes as a whole number, while 1.5, NaN and
      // the infinities do not.
      bool exact = std::isfinite(d) && std::floor(d) == d;
      if (b == "int") {
        // The range test must come before the casts, since converting an out-of-range double to an
        // integer is undefined. 2147483648 is refused here but accepted for uint.
        if (!exact || d < -2147483648.0 || d > 2147483647.0) return refuse(text);
        return {kConstantInt, m_pools.intIndex(int32_t(int64_t(d)))};
      }
      if (b == "uint") {
        if (!exact || d < 0 || d > 4294967295.0) return refuse(text);
        return {kConstantUInt, m_pools.uintIndex(uint32_t(int64_t(d)))};
      }
      // Number uses the double pool even for a literal such as 1.
      if (b == "Number") return {kConstantDouble, m_pools.doubleIndex(d)};
      if (!untyped) return refuse(text);
      // An untyped integer takes the first form that holds it: 5 goes to the int pool, 3000000000
      // to the uint pool and 5000000000 to the double pool. A literal parsed as a double stays
      // one, even 1.0.
      if (integral && v.integer >= INT32_MIN && v.integer <= INT32_MAX)
        return {kConstantInt, m_pools.intIndex(int32_t(v.integer))};
      // The test for >= 0 matters because values below INT32_MIN also get here; -3000000000 must
      // go on to the double pool.
      if (integral && v.integer >= 0 && v.integer <= int64_t(UINT32_MAX))
        return {kConstantUInt, m_pools.uintIndex(uint32_t(v.integer))};
      return {kConstantDouble, m_pools.doubleIndex(d)};
    }
  }
  return {};
}

}  // namespace abcdecl
