// Name resolution: definitions by their simple or dotted names among the open
// packages, and the namespace of every definition, member and [Name].
// Invariant: one declared name resolves to one definition, or the build fails
// with both candidates named.
#include "Builder.h"
#include "Lexer.h"

#include <algorithm>

namespace abcdecl {

namespace {

// The largest N for which kApiMarkerFirst + N is still a marker, so withApi accepts this value and
// rejects the next.
constexpr uint32_t kMaxApiVersion = kApiMarkerLast - kApiMarkerFirst;

// True when the UTF-8 text ends with a character of U+E000..U+F8FF (an API marker).
bool endsWithApiMarker(std::string_view s) {
  // Every marker in this range takes three UTF-8 bytes. The test also keeps the indexing below
  // inside the text.
  if (s.size() < 3) return false;
  unsigned char a = s[s.size() - 3], b = s[s.size() - 2];
  // Joins the payload bits of a three-byte sequence: EE 80 80 gives 0xE000 and EF A3 BF gives
  // 0xF8FF.
  uint32_t cp = (uint32_t(a & 0x0F) << 12) | (uint32_t(b & 0x3F) << 6) | (uint32_t(s.back()) & 0x3F);
  // The lead-byte test is needed because the masks accept any three bytes. U+1E000 is F0 9E 80 80,
  // whose last three bytes also compute to 0xE000, but 9E is no three-byte lead.
  return (a & 0xF0) == 0xE0 && isApiMarker(cp);
}

}  // namespace

// ---- symbols

void Builder::registerDefinitions() {
  // Imports go in first, so a clash with an own definition is found while the own block is
  // registered and is reported at the own declaration. Two imports with the same key are no error;
  // emplace keeps the first.
  std::vector<Block*> all = m_imports;
  all.push_back(&m_own);
  for (Block* b : all) {
    for (Class* c : b->classes) {
      std::string key = c->dotted();
      auto [it, fresh] = m_classes.emplace(key, c);
      if (!fresh && b->own)
        fail(c->pos, "class " + key + " is already declared at " + it->second->pos.file + ":" +
                         std::to_string(it->second->pos.line));
    }
    for (Script* s : b->scripts)
      for (Member& m : s->traits)
        if (m.kind == Member::kSlotTrait && m.slot->isNamespaceDecl) {
          // A namespace is keyed like a class, by its dotted name: ns in package a.b becomes
          // "a.b.ns", and in the unnamed package just "ns". Only script-level declarations are
          // entered.
          std::string pkg = m.slot->scope.pkg->package;
          std::string key = pkg.empty() ? m.slot->name : pkg + "." + m.slot->name;
          auto [it, fresh] = m_namespaces.emplace(key, m.slot);
          if (!fresh && b->own)
            fail(m.slot->pos, "namespace " + key + " is already declared at " + it->second->pos.file + ":" +
                                  std::to_string(it->second->pos.line));
        }
  }
}

// The empty string is the unnamed package. Entries may repeat: code in the unnamed package gets ""
// twice.
std::vector<std::string> Builder::openPackages(const Scope& scope) {
  std::vector<std::string> pkgs = {scope.pkg->package, ""};
  for (auto& p : scope.pkg->importedPackages) pkgs.push_back(p);
  pkgs.push_back("__AS3__.vec");
  return pkgs;
}

// Private here means private to the script: a second script of the same package does not see the
// class.
bool Builder::visible(const Class* c, const Scope& scope) {
  return c->attrs.access != Access::kPrivate || c->script == scope.pkg->script;
}

bool Builder::visible(const Slot* s, const Scope& scope) {
  return s->attrs.access != Access::kPrivate || s->scope.pkg->script == scope.pkg->script;
}

Class* Builder::resolveClass(const TypeExpr& t, const Scope& scope) {
  return lookup(m_classes, t.name, scope, t.pos, "type");
}

const Slot* Builder::resolveNamespaceDecl(const std::string& name, const Scope& scope, const SourcePos& pos) {
  return lookup(m_namespaces, name, scope, pos, "namespace");
}

// ---- namespaces

NsValue Builder::withApi(NsValue ns, const std::optional<uint32_t>& api, const SourcePos& pos) {
  // The version becomes one extra character at the end of the URI, so the versioned name lies in a
  // namespace of its own. Version 3 appends kApiMarkerFirst + 3.
  if (!api) return ns;
  if (*api > kMaxApiVersion) fail(pos, "API version " + std::to_string(*api) + " is out of range");
  if (ns.kind == kConstantPrivateNs) fail(pos, "a private name cannot carry an API version");
  appendUtf8(ns.uri, kApiMarkerFirst + *api);
  return ns;
}

// A written URI with such an ending could not be told from a shorter URI to which withApi had
// added a version.
void Builder::checkUri(std::string_view uri, const SourcePos& pos) {
  if (endsWithApiMarker(uri))
    fail(
        pos,
        "namespace URI ends in a character of U+E000 to U+F8FF (an API version marker); use [ApiVersion(N)]");
}

// Inside a class the private namespace is the class's own; elsewhere it is shared by the whole
// script.
NsValue Builder::privateNs(const Scope& scope, const SourcePos& pos) const {
  if (scope.cls) return {kConstantPrivateNs, scope.cls->qualified(), scope.cls->privateId};
  Script* s = scope.pkg->script;
  if (!s) fail(pos, "private outside a script");
  return {kConstantPrivateNs, s->privateName, s->privateId};
}

NsValue Builder::resolveNsExpr(const NsExpr& e, const Scope& scope) {
  const std::string& pkg = scope.pkg->package;
  switch (e.kind) {
    case NsExpr::kPublic:
      if (e.hasArg) checkUri(e.arg, e.pos);
      return {kConstantPackageNamespace, e.hasArg ? e.arg : pkg};
    case NsExpr::kInternal:
      if (e.hasArg) checkUri(e.arg, e.pos);
      return {kConstantPackageInternalNs, e.hasArg ? e.arg : pkg};
    case NsExpr::kProtected:
    case NsExpr::kStaticProtected: {
      uint8_t kind = e.kind == NsExpr::kProtected ? kConstantProtectedNamespace : kConstantStaticProtectedNs;
      if (e.hasArg) {
        checkUri(e.arg, e.pos);
        // With a written URI, protected needs no enclosing class; only the form without one takes
        // its name from the scope.
        return {kind, e.arg};
      }
      if (!scope.cls) fail(e.pos, "protected and staticprotected without a URI need a class");
      return {kind, scope.cls->qualified()};
    }
    case NsExpr::kPrivate:
      return privateNs(scope, e.pos);
    case NsExpr::kExplicit:
      checkUri(e.arg, e.pos);
      return {kConstantExplicitNamespace, e.arg};
    case NsExpr::kLiteral:
      checkUri(e.arg, e.pos);
      return {kConstantNamespace, e.arg};
    case NsExpr::kNamed:
      // Gives the same value as a literal with the declared URI, because both end as
      // kConstantNamespace.
      return declaredNs(resolveNamespaceDecl(e.arg, scope, e.pos));
  }
  return {};
}

NsValue Builder::declaredNs(const Slot* decl) {
  // The URI is checked on use, but an error points at the declaration, where the text must change.
  checkUri(decl->namespaceUri, decl->pos);
  return {kConstantNamespace, decl->namespaceUri};
}

// The namespace of a definition's name.
NsValue Builder::definitionNs(const Attrs& a, const Scope& scope, bool classMember,
                              const std::optional<uint32_t>& api, const SourcePos& pos) {
  const std::string& pkg = scope.pkg->package;
  NsValue ns;
  switch (a.access) {
    case Access::kDefault:
    case Access::kInternal:
      ns = {kConstantPackageInternalNs, pkg};
      break;
    case Access::kPublic:
      // Public members of classes share the empty name whatever their package: for a.b.C, the
      // class is in "a.b" and its public method in "".
      ns = {kConstantPackageNamespace, classMember ? std::string() : pkg};
      break;
    case Access::kPrivate:
      ns = privateNs(scope, pos);
      break;
    case Access::kProtected:
      if (!scope.cls) fail(pos, "protected belongs to class members");
      ns = {a.isStatic ? kConstantStaticProtectedNs : kConstantProtectedNamespace, scope.cls->qualified()};
      break;
    case Access::kUser:
      ns = declaredNs(resolveNamespaceDecl(a.userNs, scope, pos));
      break;
  }
  return withApi(ns, api, pos);
}

NsValue Builder::classNs(const Class* c) {
  // The scope without a class makes a private class take its script's private namespace instead of
  // its own, and makes protected fail on a class.
  Scope outer{c->scope.pkg, nullptr};
  return definitionNs(c->attrs, outer, false, c->apiVersion, c->pos);
}

NsValue Builder::memberNs(const Method* m) {
  // An interface's methods live in a namespace named after the interface, so their access
  // attributes and API version are not consulted.
  if (m->cls && m->cls->isInterface) return {kConstantNamespace, m->cls->qualified()};
  return definitionNs(m->attrs, m->scope, m->cls != nullptr, m->apiVersion, m->pos);
}

NsValue Builder::slotNs(const Slot* s, bool classMember) {
  return definitionNs(s->attrs, s->scope, classMember, s->apiVersion, s->pos);
}

// Namespaces open at a point: for multinames of [Name] tags.
std::vector<uint32_t> Builder::openNamespaceSet(const Scope& scope, const SourcePos& pos) {
  std::vector<NsValue> set;
  if (scope.cls) {
    set.push_back(privateNs(scope, pos));
    set.push_back({kConstantProtectedNamespace, scope.cls->qualified()});
    set.push_back({kConstantStaticProtectedNs, scope.cls->qualified()});
  }
  set.push_back({kConstantPackageInternalNs, scope.pkg->package});
  set.push_back({kConstantPackageNamespace, scope.pkg->package});
  set.push_back({kConstantPackageNamespace, ""});
  for (auto& u : scope.pkg->usedNamespaces) set.push_back(declaredNs(resolveNamespaceDecl(u, scope, pos)));
  for (auto& p : scope.pkg->importedPackages) set.push_back({kConstantPackageNamespace, p});
  for (auto& q : scope.pkg->importedClasses)
    set.push_back({kConstantPackageNamespace, q.substr(0, q.find_last_of('.'))});
  std::vector<uint32_t> out;
  // Duplicates are dropped by pool index and first occurrences keep their order. In the unnamed
  // package, for instance, the two package namespaces above collapse into one.
  for (auto& ns : set) {
    uint32_t i = m_pools.namespaceIndex(ns);
    if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
  }
  return out;
}

}  // namespace abcdecl
