// Types, namespaces and constant values as declarations write them; also
// read from the texts inside tags ([Name], [GetSlot] types).
// Invariant: an integer literal keeps its exact value here (range checks
// come when the builder encodes it), and -0 is a Number, never an int.
#include "Parser.h"

#include <cmath>
#include <cstdlib>

namespace abcdecl {

// Returns early for "*" with only the position set, leaving any at its initial value; a written
// name clears any first. A single type parameter may follow in ".<" and ">".
TypeExpr Parser::type(bool voidAllowed) {
  TypeExpr t;
  t.pos = pos();
  if (peekIs("*")) {
    next();
    return t;
  }
  t.any = false;
  t.name = dottedName("a type name");
  if (t.name == "void" && !voidAllowed) fail(t.pos, "type void may only be used as a function return type");
  if (peekIs(".<")) {
    next();
    // The parameter goes through this same method, so it may itself be "*" or carry a parameter of
    // its own.
    t.param = std::make_shared<TypeExpr>(type());
    expect(">");
  }
  return t;
}

NsExpr Parser::nsExpr() {
  NsExpr n;
  n.pos = pos();
  std::string w = ident("a namespace");
  static constexpr std::pair<std::string_view, NsExpr::Kind> kWords[] = {
      {"public", NsExpr::kPublic},       {"internal", NsExpr::kInternal},
      {"protected", NsExpr::kProtected}, {"staticprotected", NsExpr::kStaticProtected},
      {"private", NsExpr::kPrivate},     {"explicit", NsExpr::kExplicit},
      {"namespace", NsExpr::kLiteral}};
  n.kind = NsExpr::kNamed;
  // A word outside the table leaves the kind at kNamed. It then becomes the argument itself, and a
  // "(" after it is left for the caller.
  for (auto& [word, kind] : kWords)
    if (w == word) n.kind = kind;
  if (n.kind == NsExpr::kNamed) {
    n.arg = w;
    n.hasArg = true;
    return n;
  }
  if (peekIs("(")) {
    next();
    if (!at(Tok::kString)) fail(pos(), "a namespace argument is a string");
    n.arg = next().text;
    n.hasArg = true;
    expect(")");
  }
  // Only explicit and namespace insist on an argument; public, internal, protected and
  // staticprotected work with or without one. The test uses hasArg rather than the text, so an
  // empty string still counts as given.
  if ((n.kind == NsExpr::kExplicit || n.kind == NsExpr::kLiteral) && !n.hasArg)
    fail(n.pos, w + "(...) needs its URI");
  if (n.kind == NsExpr::kPrivate && n.hasArg) fail(n.pos, "private takes no argument");
  return n;
}

ValueExpr Parser::value() {
  ValueExpr v;
  v.pos = pos();
  bool negative = false;
  if (peekIs("-")) {
    next();
    negative = true;
  }
  if (at(Tok::kNumber)) {
    std::string text = next().text;
    // Hex must be settled before looking for an exponent, because E is also a hex digit: 0x1E is
    // the integer 30, while 1E2 is a double.
    bool hex = text.size() > 2 && (text[1] == 'x' || text[1] == 'X');
    bool isDouble = !hex && text.find_first_of(".eE") != std::string::npos;
    if (isDouble) {
      v.kind = ValueExpr::kDouble;
      v.number = std::strtod(text.c_str(), nullptr);
    } else {
      unsigned long long n = std::strtoull(text.c_str(), nullptr, hex ? 16 : 10);
      // 2^53 itself is still kInteger; only larger magnitudes become kDouble.
      if (n > (1ull << 53)) {
        v.kind = ValueExpr::kDouble;
        v.number = double(n);
      } else {
        v.kind = ValueExpr::kInteger;
        v.integer = int64_t(n);
      }
    }
    if (negative) {
      v.integer = -v.integer;
      v.number = -v.number;
      if (v.kind == ValueExpr::kInteger && v.integer == 0) {
        v.kind = ValueExpr::kDouble;  // -0 is a Number, not an int
        v.number = -0.0;
      }
    }
    return v;
  }
  if (at(Tok::kString)) {
    if (negative) fail(v.pos, "a string cannot be negated");
    v.kind = ValueExpr::kString;
    v.text = next().text;
    return v;
  }
  if (!at(Tok::kIdent)) fail(pos(), "expected a constant value but found " + describe(tok()));
  std::string w = tok().text;
  // Taken before the sign check below, since Infinity may be negated; for NaN the sign is dropped.
  if (w == "NaN" || w == "Infinity") {
    next();
    v.kind = ValueExpr::kDouble;
    v.number = w == "NaN" ? std::nan("") : (negative ? -HUGE_VAL : HUGE_VAL);
    return v;
  }
  if (negative) fail(v.pos, "only numbers can be negated");
  if (w == "true" || w == "false" || w == "null" || w == "undefined") {
    next();
    v.kind = w == "true"    ? ValueExpr::kTrue
             : w == "false" ? ValueExpr::kFalse
             : w == "null"  ? ValueExpr::kNull
                            : ValueExpr::kUndefined;
    return v;
  }
  // The word was only looked at, not consumed, so nsExpr() can read it again as its first token.
  v.kind = ValueExpr::kNamespace;
  v.ns = nsExpr();
  return v;
}

// Replaces the whole token stream and restarts at its first token; the previous stream and
// position are gone unless the caller kept them.
void Parser::useTokens(LexedFile f) {
  m_file = std::move(f);
  m_tokenIndex = 0;
}

}  // namespace abcdecl
