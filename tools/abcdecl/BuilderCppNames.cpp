// C++ names of classes, scripts, methods and slots, and the extra [Name] and
// [String] constants for hand-written code.
// Invariant: every generated C++ name is unique within its kind.
#include "Builder.h"
#include "DeclParser.h"

#include <cctype>

namespace abcdecl {

namespace {

// Makes an identifier out of arbitrary text: "a.b" becomes "a_b", "3d" becomes "_3d" and empty
// text becomes "_". Different inputs can meet in one result ("a.b" and "a_b"), so callers must
// still check for uniqueness.
std::string sanitize(std::string_view s) {
  std::string out;
  // The cast is needed because isalnum is undefined for negative values, which a plain char can
  // hold for bytes above 127.
  for (char c : s) out += (std::isalnum((unsigned char)c) || c == '_') ? c : '_';
  if (out.empty() || std::isdigit((unsigned char)out[0])) out = "_" + out;
  return out;
}

}  // namespace

// ---- C++ names

void Builder::claim(std::map<std::string, SourcePos>& used, const std::string& name, const SourcePos& pos,
                    std::string_view what) {
  // emplace leaves an existing entry alone, so on a clash the iterator still gives the position of
  // the first claimant for the message.
  auto [it, fresh] = used.emplace(name, pos);
  if (!fresh)
    fail(pos, "C++ " + std::string(what) + " name '" + name + "' is already used by the declaration at " +
                  it->second.file + ":" + std::to_string(it->second.line) + "; give one of them a [CppName]");
}

// The prefixes keep apart members that share a name, such as a getter and its setter. A static
// getter size in the user namespace ns1 gives "static_ns1_get_size".
std::string Builder::memberPart(const Method* m) {
  std::string s;
  if (m->attrs.isStatic) s += "static_";
  if (m->attrs.access == Access::kUser) s += sanitize(m->attrs.userNs) + "_";
  if (m->role == MethodRole::kGetter) s += "get_";
  if (m->role == MethodRole::kSetter) s += "set_";
  return s + sanitize(m->name);
}

// Goes from the outside in: method names start with the cppName of their class or script, and
// activation slots with that of their method, so each loop needs the ones before it. Each kind has
// its own map, so a class and a method may share a name.
void Builder::assignCppNames() {
  std::map<std::string, SourcePos> classNames, methodNames, slotNames, scriptNames;
  for (Class* c : m_classesByNumber) {
    // An override is used exactly as written, without passing through sanitize.
    c->cppName = c->cppOverride.empty() ? sanitize(c->name) : c->cppOverride;
    claim(classNames, c->cppName, c->pos, "class");
  }
  for (Script* s : m_scriptsByNumber) {
    s->cppName = s->nameOverride.empty() ? "script" + std::to_string(s->number) : sanitize(s->nameOverride);
    claim(scriptNames, s->cppName, s->pos, "script");
  }
  // Closures are counted per owner. The key is a plain address because the owner is either a class
  // or a script.
  std::map<const void*, int> closureCounts;
  for (Method* m : m_own.methods) {
    std::string owner = m->cls ? m->cls->cppName : (m->script ? m->script->cppName : "");
    std::string display = m->cls ? m->cls->dotted() : (m->script ? m->script->cppName : "");
    std::string name;
    // A getter or setter of a package is named like a package function.
    MethodRole role = !m->cls && (m->role == MethodRole::kGetter || m->role == MethodRole::kSetter)
                          ? MethodRole::kFunction
                          : m->role;
    switch (role) {
      case MethodRole::kCinit:
        name = owner + "_cinit";
        display += "$cinit";
        break;
      case MethodRole::kIinit:
        name = owner + "_ctor";
        display += "/" + m->cls->name;
        break;
      case MethodRole::kScriptInit:
        name = owner + "_init";
        display += "$init";
        break;
      case MethodRole::kClosure: {
        // Named closures advance the count too: an unnamed closure, one named f and another
        // unnamed one become closure_0, closure_f and closure_2.
        int k = closureCounts[m->cls ? (const void*)m->cls : (const void*)m->script]++;
        name = owner + "_closure_" + (m->name.empty() ? std::to_string(k) : sanitize(m->name));
        display += "/<closure " + (m->name.empty() ? std::to_string(k) : m->name) + ">";
        break;
      }
      case MethodRole::kFunction:
        // There is no owner prefix here, so functions of the same name in two packages collide in
        // claim and one needs a [CppName].
        name = memberPart(m);
        // Reads m->role, not the local role, which no longer tells a package getter or setter from
        // a function.
        display = (m->scope.pkg->package.empty() ? "" : m->scope.pkg->package + "::") +
                  (m->role == MethodRole::kGetter   ? "get "
                   : m->role == MethodRole::kSetter ? "set "
                                                    : "") +
                  m->name;
        break;
      default:
        // Reached by class members. A static getter size of class Foo becomes
        // "Foo_static_get_size" and is displayed as "Foo$/get size".
        name = owner + "_" + memberPart(m);
        display += std::string(m->attrs.isStatic ? "$" : "") + "/" +
                   (m->role == MethodRole::kGetter   ? "get "
                    : m->role == MethodRole::kSetter ? "set "
                                                     : "") +
                   (m->attrs.access == Access::kUser ? m->attrs.userNs + "::" : "") + m->name;
        break;
    }
    // Replaces the whole name, owner prefix included; the display name keeps its usual form.
    if (!m->cppOverride.empty()) name = m->cppOverride;
    m->cppName = name;
    m->displayName = display;
    claim(methodNames, name, m->pos, "method");
  }
  // Slots of classes, scripts and activations all share slotNames, so they must differ from one
  // another as well. The static_ part separates a static slot from an instance slot of the same
  // name.
  auto slotName = [&](Slot* s, const std::string& owner) {
    s->cppName = s->cppOverride.empty()
                     ? owner + "_" + (s->attrs.isStatic ? "static_" : "") + sanitize(s->name)
                     : s->cppOverride;
    claim(slotNames, s->cppName, s->pos, "slot");
  };
  for (Class* c : m_classesByNumber) {
    for (auto* list : {&c->instanceTraits, &c->classTraits})
      for (Member& m : *list)
        if (m.kind == Member::kSlotTrait) slotName(m.slot, c->cppName);
  }
  for (Script* s : m_scriptsByNumber)
    for (Member& m : s->traits) {
      if (m.kind == Member::kSlotTrait) slotName(m.slot, s->cppName);
      // A class trait takes a place among the script's slots, so its name is claimed as well.
      // Nothing is stored, since the name can be rebuilt from the two cppNames.
      if (m.kind == Member::kClassTrait)
        claim(slotNames, s->cppName + "_" + m.cls->cppName, m.cls->pos, "slot");
    }
  // Uses the method's final name, so a [CppName] on a method also changes the prefix of its
  // activation slots.
  for (Method* m : m_own.methods)
    for (Slot& s : m->activation) slotName(&s, m->cppName);
}

// ---- extras

void Builder::addNamed(std::vector<NamedIndex>& list,
                       std::map<std::string, std::pair<uint32_t, SourcePos>>& used, const std::string& id,
                       uint32_t value, const SourcePos& pos, std::string_view what) {
  auto [it, fresh] = used.emplace(id, std::make_pair(value, pos));
  if (!fresh) {
    // Repeating an id for the same value is harmless and adds no second entry; only a different
    // value is an error.
    if (it->second.first != value)
      fail(pos, "C++ " + std::string(what) + " name '" + id + "' is already used by the declaration at " +
                    it->second.second.file + ":" + std::to_string(it->second.second.line));
    // Named by two declaration files: it belongs to neither file's part.
    if (it->second.second.file != pos.file)
      for (NamedIndex& n : list)
        if (n.name == id) n.file.clear();
    return;
  }
  list.push_back({id, value, pos.file});
}

void Builder::addMultiname(const std::string& id, uint32_t index, const SourcePos& pos) {
  addNamed(m_out.multinames, m_usedNames, id, index, pos, "name");
}

void Builder::extraNamesAndStrings() {
  for (ExtraName& n : m_own.names) {
    uint32_t index = extraName(n);
    // Kinds other than qname put the kind in front, so a qname x and a multiname x get the ids "x"
    // and "multiname_x" and don't clash.
    std::string id = n.id.empty() ? sanitize(n.kind == "qname" ? n.text : n.kind + "_" + n.text) : n.id;
    addMultiname(id, index, n.pos);
  }
  std::map<std::string, std::pair<uint32_t, SourcePos>> usedStrings;
  for (ExtraString& s : m_own.strings) {
    std::string id = s.id.empty() ? sanitize(s.value) : s.id;
    addNamed(m_out.strings, usedStrings, id, m_pools.stringIndex(s.value), s.pos, "string");
  }
}

// Interns the name and returns its multiname index. The typename and late kinds are handled before
// parseNameText because their text isn't an ordinary name: for the late ones it only tells whether
// "@" was written.
uint32_t Builder::extraName(const ExtraName& n) {
  if (n.kind == "typename") {
    TypeExpr t = parseTypeText(n.text, n.pos);
    if (!t.param) fail(n.pos, "a typename is written Vector.<T>");
    return typeName(t, n.scope);
  }
  if (n.kind == "rtqnamelate")
    return m_pools.multiname(n.text == "@" ? kMultinameRTQNameLA : kMultinameRTQNameL, 0);
  if (n.kind == "multinamelate")
    return m_pools.multiname(n.text == "@" ? kMultinameMultinameLA : kMultinameMultinameL,
                             m_pools.namespaceSetIndex(openNamespaceSet(n.scope, n.pos)));
  NameText t = parseNameText(n.text, n.pos);
  // An empty name maps to index 0, the pools' implicit entry, and interns nothing.
  uint32_t name = t.name.empty() ? 0 : m_pools.stringIndex(t.name);
  if (n.kind == "rtqname") {
    if (t.ns) fail(n.pos, "a run-time qualified name has no namespace");
    return m_pools.multiname(t.attribute ? kMultinameRTQNameA : kMultinameRTQName, name);
  }
  if (n.kind == "multiname") {
    if (t.ns) fail(n.pos, "a multiname takes the open namespaces, not one namespace");
    return m_pools.multiname(t.attribute ? kMultinameMultinameA : kMultinameMultiname, name,
                             m_pools.namespaceSetIndex(openNamespaceSet(n.scope, n.pos)));
  }
  // Any kind not handled above ends here as a qualified name; without a written namespace it goes
  // into a package namespace.
  NsValue ns = t.ns ? resolveNsExpr(*t.ns, n.scope) : NsValue{kConstantPackageNamespace, ""};
  return m_pools.multiname(t.attribute ? kMultinameQNameA : kMultinameQName, m_pools.namespaceIndex(ns),
                           name);
}

}  // namespace abcdecl
