// Resolution, numbering, checks and emission of one block. The sections are
// written in the block format's order; the constant pools are filled while the
// sections are written and placed before them at the end.
// Invariant: the output depends only on the declarations and their order, so
// two runs over the same files give the same bytes.
#include "BlockBuilder.h"

#include "ConstantPools.h"
#include "DeclParser.h"
#include "Lexer.h"
#include "vm/core/SlotLayout.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <map>
#include <set>

namespace abcdecl {

namespace {

constexpr uint32_t kMaxApiVersion = kApiMarkerLast - kApiMarkerFirst;

std::string sanitize(const std::string& s) {
    std::string out;
    for (char c : s) out += (std::isalnum((unsigned char)c) || c == '_') ? c : '_';
    if (out.empty() || std::isdigit((unsigned char)out[0])) out = "_" + out;
    return out;
}

// True when the UTF-8 text ends with a character of U+E000..U+F8FF (an API marker).
bool endsWithApiMarker(const std::string& s) {
    if (s.size() < 3) return false;
    unsigned char a = s[s.size() - 3], b = s[s.size() - 2];
    uint32_t cp = (uint32_t(a & 0x0F) << 12) | (uint32_t(b & 0x3F) << 6) | (uint32_t(s.back()) & 0x3F);
    return (a & 0xF0) == 0xE0 && isApiMarker(cp);
}

class Builder {
public:
    Builder(Block& own, const std::vector<Block*>& imports, const BuildOptions& options)
        : own_(own), imports_(imports), options_(options) {}

    BuiltBlock run() {
        registerDefinitions();
        numberClasses();
        numberScripts();
        resolveClasses();
        assignSlotIds();
        checkDuplicateTraits();
        assignCppNames();
        out_.methodCount = uint32_t(own_.methods.size());
        out_.classCount = uint32_t(classesByNumber_.size());
        out_.scriptCount = uint32_t(scriptsByNumber_.size());
        out_.methods.resize(own_.methods.size());

        ByteWriter methods, metadataSection, classes, scripts, bodies;
        writeMethods(methods);
        writeClasses(classes);
        writeScripts(scripts);
        writeBodies(bodies);
        extraNamesAndStrings();
        mechanicalBodies();
        writeMetadata(metadataSection);

        ByteWriter block;
        block.version();
        pools_.write(block);
        block.append(methods);
        block.append(metadataSection);
        block.append(classes);
        block.append(scripts);
        block.append(bodies);
        out_.bytes = std::move(block.bytes);
        out_.stringCount = pools_.stringCount();
        out_.multinameCount = pools_.multinameCount();
        return std::move(out_);
    }

private:
    // ------------------------------------------------------------ symbols
    void registerDefinitions() {
        std::vector<Block*> all = imports_;
        all.push_back(&own_);
        for (Block* b : all) {
            for (Class* c : b->classes) {
                std::string key = c->dotted();
                auto [it, fresh] = classes_.emplace(key, c);
                if (!fresh && b->own)
                    fail(c->pos, "class " + key + " is already declared at " + it->second->pos.file + ":" +
                                     std::to_string(it->second->pos.line));
            }
            for (Script* s : b->scripts)
                for (Member& m : s->traits)
                    if (m.kind == Member::SlotTrait && m.slot->isNamespaceDecl) {
                        std::string pkg = m.slot->scope.pkg->package;
                        std::string key = pkg.empty() ? m.slot->name : pkg + "." + m.slot->name;
                        auto [it, fresh] = namespaces_.emplace(key, m.slot);
                        if (!fresh && b->own)
                            fail(m.slot->pos, "namespace " + key + " is already declared at " + it->second->pos.file +
                                                  ":" + std::to_string(it->second->pos.line));
                    }
        }
    }

    static std::vector<std::string> openPackages(const Scope& scope) {
        std::vector<std::string> pkgs = {scope.pkg->package, ""};
        for (auto& p : scope.pkg->importedPackages) pkgs.push_back(p);
        pkgs.push_back("__AS3__.vec");
        return pkgs;
    }

    // Finds a definition by simple or dotted name among the open packages.
    template <class T>
    T* lookup(const std::map<std::string, T*>& table, const std::string& name, const Scope& scope, const SourcePos& pos,
              const char* what) {
        if (name.find('.') != std::string::npos) {
            auto it = table.find(name);
            if (it != table.end()) return it->second;
            fail(pos, std::string(what) + " '" + name + "' is not declared (in this block or an imported one)");
        }
        std::vector<std::string> candidates;
        for (auto& p : openPackages(scope)) candidates.push_back(p.empty() ? name : p + "." + name);
        for (auto& q : scope.pkg->importedClasses) {
            size_t dot = q.find_last_of('.');
            if (q.substr(dot + 1) == name) candidates.push_back(q);
        }
        T* found = nullptr;
        std::string foundName;
        for (auto& c : candidates) {
            auto it = table.find(c);
            if (it == table.end() || !visible(it->second, scope)) continue;
            if (found && found != it->second)
                fail(pos, std::string(what) + " '" + name + "' is ambiguous: " + foundName + " and " + c);
            found = it->second;
            foundName = c;
        }
        if (!found) fail(pos, std::string(what) + " '" + name + "' is not declared (in this block or an imported one)");
        return found;
    }

    static bool visible(const Class* c, const Scope& scope) {
        return c->attrs.access != Access::Private || c->script == scope.pkg->script;
    }
    static bool visible(const Slot* s, const Scope& scope) {
        return s->attrs.access != Access::Private || s->scope.pkg->script == scope.pkg->script;
    }

    Class* resolveClass(const TypeExpr& t, const Scope& scope) {
        return lookup(classes_, t.name, scope, t.pos, "type");
    }

    const Slot* resolveNamespaceDecl(const std::string& name, const Scope& scope, const SourcePos& pos) {
        return lookup(namespaces_, name, scope, pos, "namespace");
    }

    // ------------------------------------------------------------ namespaces
    static NsValue withApi(NsValue ns, const std::optional<uint32_t>& api, const SourcePos& pos) {
        if (!api) return ns;
        if (*api > kMaxApiVersion) fail(pos, "API version " + std::to_string(*api) + " is out of range");
        if (ns.kind == kConstantPrivateNs) fail(pos, "a private name cannot carry an API version");
        appendUtf8(ns.uri, kApiMarkerFirst + *api);
        return ns;
    }

    static void checkUri(const std::string& uri, const SourcePos& pos) {
        if (endsWithApiMarker(uri))
            fail(pos, "namespace URI ends in a character of U+E000 to U+F8FF (an API version marker); use [ApiVersion(N)]");
    }

    NsValue privateNs(const Scope& scope, const SourcePos& pos) const {
        if (scope.cls) return {kConstantPrivateNs, scope.cls->qualified(), scope.cls->privateId};
        Script* s = scope.pkg->script;
        if (!s) fail(pos, "private outside a script");
        return {kConstantPrivateNs, s->privateName, s->privateId};
    }

    NsValue resolveNsExpr(const NsExpr& e, const Scope& scope) {
        const std::string& pkg = scope.pkg->package;
        switch (e.kind) {
        case NsExpr::Public: if (e.hasArg) checkUri(e.arg, e.pos); return {kConstantPackageNamespace, e.hasArg ? e.arg : pkg};
        case NsExpr::Internal: if (e.hasArg) checkUri(e.arg, e.pos); return {kConstantPackageInternalNs, e.hasArg ? e.arg : pkg};
        case NsExpr::Protected:
        case NsExpr::StaticProtected: {
            uint8_t kind = e.kind == NsExpr::Protected ? kConstantProtectedNamespace : kConstantStaticProtectedNs;
            if (e.hasArg) { checkUri(e.arg, e.pos); return {kind, e.arg}; }
            if (!scope.cls) fail(e.pos, "protected and staticprotected without a URI need a class");
            return {kind, scope.cls->qualified()};
        }
        case NsExpr::Private: return privateNs(scope, e.pos);
        case NsExpr::Explicit: checkUri(e.arg, e.pos); return {kConstantExplicitNamespace, e.arg};
        case NsExpr::Literal: checkUri(e.arg, e.pos); return {kConstantNamespace, e.arg};
        case NsExpr::Named: return declaredNs(resolveNamespaceDecl(e.arg, scope, e.pos));
        }
        return {};
    }

    NsValue declaredNs(const Slot* decl) {
        checkUri(decl->namespaceUri, decl->pos);
        return {kConstantNamespace, decl->namespaceUri};
    }

    // The namespace of a definition's name.
    NsValue definitionNs(const Attrs& a, const Scope& scope, bool classMember, const std::optional<uint32_t>& api,
                         const SourcePos& pos) {
        const std::string& pkg = scope.pkg->package;
        NsValue ns;
        switch (a.access) {
        case Access::Default:
        case Access::Internal: ns = {kConstantPackageInternalNs, pkg}; break;
        case Access::Public: ns = {kConstantPackageNamespace, classMember ? std::string() : pkg}; break;
        case Access::Private: ns = privateNs(scope, pos); break;
        case Access::Protected:
            if (!scope.cls) fail(pos, "protected belongs to class members");
            ns = {a.isStatic ? kConstantStaticProtectedNs : kConstantProtectedNamespace, scope.cls->qualified()};
            break;
        case Access::User: ns = declaredNs(resolveNamespaceDecl(a.userNs, scope, pos)); break;
        }
        return withApi(ns, api, pos);
    }

    NsValue classNs(const Class* c) {
        Scope outer{c->scope.pkg, nullptr};
        return definitionNs(c->attrs, outer, false, c->apiVersion, c->pos);
    }

    NsValue memberNs(const Method* m) {
        if (m->cls && m->cls->isInterface) return {kConstantNamespace, m->cls->qualified()};
        return definitionNs(m->attrs, m->scope, m->cls != nullptr, m->apiVersion, m->pos);
    }

    NsValue slotNs(const Slot* s, bool classMember) {
        return definitionNs(s->attrs, s->scope, classMember, s->apiVersion, s->pos);
    }

    // Namespaces open at a point: for multinames of [Name] tags.
    std::vector<uint32_t> openNamespaceSet(const Scope& scope, const SourcePos& pos) {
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
        for (auto& q : scope.pkg->importedClasses) set.push_back({kConstantPackageNamespace, q.substr(0, q.find_last_of('.'))});
        std::vector<uint32_t> out;
        for (auto& ns : set) {
            uint32_t i = pools_.namespaceIndex(ns);
            if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
        }
        return out;
    }

    // ------------------------------------------------------------ types
    uint32_t classQName(const Class* c) { return pools_.qname(classNs(c), c->name); }

    uint32_t typeName(const TypeExpr& t, const Scope& scope) {
        if (t.any) return 0;
        if (t.name == "void") return pools_.qname({kConstantPackageNamespace, ""}, "void");
        Class* c = resolveClass(t, scope);
        if (!t.param) return classQName(c);
        if (c->dotted() != "__AS3__.vec.Vector") fail(t.pos, "only Vector takes a type parameter");
        if (!t.param->any && t.param->name == "void") fail(t.param->pos, "type void may only be used as a function return type");
        uint32_t param = typeName(*t.param, scope);
        return pools_.multiname(kMultinameTypeName, classQName(c), param);
    }

    // The builtin type a declared type stands for ("" for any other class).
    std::string builtinName(const TypeExpr& t, const Scope& scope) {
        if (t.any) return "*";
        if (t.name == "void") return "void";
        if (t.param) return "";
        Class* c = resolveClass(t, scope);
        static const std::set<std::string> builtins = {"Object", "Boolean", "int", "uint", "Number", "String", "Namespace", "Array"};
        return c->package.empty() && builtins.count(c->name) ? c->name : "";
    }

    static std::string cppTypeOfBuiltin(const std::string& b) {
        static const std::map<std::string, std::string> types = {
            {"*", "Atom"}, {"Object", "Atom"}, {"void", "void"}, {"Boolean", "AotBool"}, {"int", "int32_t"},
            {"uint", "uint32_t"}, {"Number", "double"}, {"String", "String*"}, {"Namespace", "Namespace*"},
            {"Array", "ArrayObject*"}};
        auto it = types.find(b);
        return it == types.end() ? "ScriptObject*" : it->second;
    }

    static std::string kindOfCppType(const std::string& t) {
        if (t == "Atom") return "Atom";
        if (t == "AotBool") return "Bool";
        if (t == "int32_t") return "Int";
        if (t == "uint32_t") return "Uint";
        if (t == "double") return "Number";
        if (t == "void") return "Void";
        return "Pointer";
    }

    std::string cppType(const TypeExpr& t, const Scope& scope) { return cppTypeOfBuiltin(builtinName(t, scope)); }

    std::string receiverType(const Method* m) {
        switch (m->role) {
        case MethodRole::Closure: return "Atom";
        case MethodRole::Function:
        case MethodRole::ScriptInit:
        case MethodRole::Cinit: return "ScriptObject*";
        default: break;
        }
        if (m->attrs.isStatic || !m->cls) return "ScriptObject*";   // class object or global object
        const Class* c = m->cls;
        if (c->isInterface || !c->package.empty()) return "ScriptObject*";
        static const std::set<std::string> primitive = {"Object", "Boolean", "int", "uint", "Number", "String", "Namespace", "Array"};
        return primitive.count(c->name) ? cppTypeOfBuiltin(c->name) : "ScriptObject*";
    }

    // ------------------------------------------------------------ values
    struct Encoded {
        uint8_t kind = kConstantUndefined;
        uint32_t index = 0;
    };

    Encoded encodeValue(const ValueExpr& v, const TypeExpr& type, const Scope& scope) {
        std::string b = builtinName(type, scope);
        bool untyped = b == "*" || b == "Object";
        auto refuse = [&](const std::string& what) -> Encoded {
            fail(v.pos, "illegal default value for type " + type.text() + ": " + what);
        };
        switch (v.kind) {
        case ValueExpr::Undefined:
            if (b == "Object") return refuse("undefined");
            return {};
        case ValueExpr::Null:
            if (b == "Boolean" || b == "int" || b == "uint" || b == "Number") return refuse("null");
            return {kConstantNull, kConstantNull};
        case ValueExpr::True:
        case ValueExpr::False:
            if (b != "Boolean" && !untyped) return refuse(v.kind == ValueExpr::True ? "true" : "false");
            return v.kind == ValueExpr::True ? Encoded{kConstantTrue, kConstantTrue} : Encoded{kConstantFalse, kConstantFalse};
        case ValueExpr::String:
            if (b != "String" && !untyped) return refuse("a string");
            return {kConstantUtf8, pools_.stringIndex(v.text)};
        case ValueExpr::Namespace:
            if (b != "Namespace" && !untyped) return refuse("a namespace");
            {
                NsValue ns = resolveNsExpr(v.ns, scope);
                return {ns.kind, pools_.namespaceIndex(ns)};
            }
        case ValueExpr::Integer:
        case ValueExpr::Double: {
            bool integral = v.kind == ValueExpr::Integer;
            double d = integral ? double(v.integer) : v.number;
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", d);
            std::string text = integral ? std::to_string(v.integer) : buf;
            bool exact = std::isfinite(d) && std::floor(d) == d;
            if (b == "int") {
                if (!exact || d < -2147483648.0 || d > 2147483647.0) return refuse(text);
                return {kConstantInt, pools_.intIndex(int32_t(int64_t(d)))};
            }
            if (b == "uint") {
                if (!exact || d < 0 || d > 4294967295.0) return refuse(text);
                return {kConstantUInt, pools_.uintIndex(uint32_t(int64_t(d)))};
            }
            if (b == "Number") return {kConstantDouble, pools_.doubleIndex(d)};
            if (!untyped) return refuse(text);
            if (integral && v.integer >= INT32_MIN && v.integer <= INT32_MAX)
                return {kConstantInt, pools_.intIndex(int32_t(v.integer))};
            if (integral && v.integer >= 0 && v.integer <= int64_t(UINT32_MAX))
                return {kConstantUInt, pools_.uintIndex(uint32_t(v.integer))};
            return {kConstantDouble, pools_.doubleIndex(d)};
        }
        }
        return {};
    }

    // ------------------------------------------------------------ numbering
    template <class T, class Explicit, class Assign>
    static std::vector<T*> number(const std::vector<T*>& items, const char* what, Explicit explicitOf, Assign assign) {
        std::vector<T*> byNumber(items.size(), nullptr);
        for (T* item : items) {
            std::optional<uint32_t> n = explicitOf(item);
            if (!n) continue;
            if (*n >= items.size())
                fail(item->pos, std::string(what) + " number " + std::to_string(*n) + " is out of range: the block has " +
                                    std::to_string(items.size()));
            if (byNumber[*n])
                fail(item->pos, std::string(what) + " number " + std::to_string(*n) + " is already given to the " +
                                    what + " at " + byNumber[*n]->pos.file + ":" + std::to_string(byNumber[*n]->pos.line));
            byNumber[*n] = item;
        }
        size_t next = 0;
        for (T* item : items) {
            if (explicitOf(item)) continue;
            while (byNumber[next]) ++next;
            byNumber[next] = item;
        }
        for (size_t i = 0; i < byNumber.size(); ++i) assign(byNumber[i], uint32_t(i));
        return byNumber;
    }

    void numberClasses() {
        classesByNumber_ = number(own_.classes, "class", [](Class* c) { return c->explicitNumber; },
                                  [](Class* c, uint32_t n) { c->number = n; });
    }

    void numberScripts() {
        scriptsByNumber_ = number(own_.scripts, "script", [](Script* s) { return s->explicitNumber; },
                                  [](Script* s, uint32_t n) { s->number = n; });
    }

    // ------------------------------------------------------------ class checks
    void resolveClasses() {
        for (Class* c : classesByNumber_) {
            if (c->nativeTag && options_.movie) fail(c->nativeTag->pos, "native classes are not allowed in the movie's block");
            if (c->isInterface) {
                for (auto& t : c->interfaces) {
                    Class* i = checkOrder(c, t, "extend");
                    if (!i->isInterface) fail(t.pos, c->name + " cannot extend " + i->dotted() + ": an interface extends only interfaces");
                }
                continue;
            }
            Class* base = nullptr;
            if (c->base) {
                base = checkOrder(c, *c->base, "extend");
            } else if (!(c->package.empty() && c->name == "Object")) {
                TypeExpr object;
                object.any = false;
                object.name = "Object";
                object.pos = c->pos;
                base = checkOrder(c, object, "extend");
            }
            if (base) {
                const SourcePos& at = c->base ? c->base->pos : c->pos;
                if (base->isInterface) fail(at, c->name + " cannot extend " + base->dotted() + ": it is an interface");
                if (base->attrs.isFinal) fail(at, "class " + c->name + " cannot extend the final class " + base->dotted());
                if (base->package.empty() && base->name == "Class") fail(at, "class " + c->name + " cannot extend Class");
                if (base->package.empty() && base->name == "Function" && options_.movie)
                    fail(at, "class " + c->name + " cannot extend Function outside a builtin block");
            }
            bases_[c] = base;
            for (auto& t : c->interfaces) {
                Class* i = checkOrder(c, t, "implement");
                if (!i->isInterface) fail(t.pos, c->name + " cannot implement " + i->dotted() + ": it is not an interface");
            }
        }
    }

    // A type a class extends or implements must be known when the class is read:
    // from an imported block, or earlier in this block's class order.
    Class* checkOrder(Class* c, const TypeExpr& t, const char* verb) {
        if (t.param) fail(t.pos, std::string("a class cannot ") + verb + " a parameterized type");
        Class* other = resolveClass(t, c->scope);
        if (other == c) fail(t.pos, c->name + " cannot " + verb + " itself");
        if (other->block == c->block && other->number >= c->number)
            fail(t.pos, c->name + " (class " + std::to_string(c->number) + ") cannot " + verb + " " + other->dotted() +
                            ", which is declared after it (class " + std::to_string(other->number) + ")");
        return other;
    }

    // ------------------------------------------------------------ slots
    struct SlotBearing {
        std::optional<uint32_t> explicitId;
        SourcePos pos;
        uint32_t* id;
    };

    static void assignIds(std::vector<SlotBearing>& list) {
        std::set<uint32_t> taken;
        std::map<uint32_t, SourcePos> where;
        for (auto& s : list) {
            if (!s.explicitId) continue;
            if (*s.explicitId == 0) fail(s.pos, "slot ids start at 1");
            if (!taken.insert(*s.explicitId).second)
                fail(s.pos, "slot id " + std::to_string(*s.explicitId) + " is already used at " + where[*s.explicitId].file +
                                ":" + std::to_string(where[*s.explicitId].line));
            where[*s.explicitId] = s.pos;
        }
        uint32_t next = 1;
        for (auto& s : list) {
            if (s.explicitId) { *s.id = *s.explicitId; continue; }
            while (taken.count(next)) ++next;
            *s.id = next;
            taken.insert(next);
        }
        uint32_t expected = 1;
        for (uint32_t id : taken) {
            if (id != expected)
                fail(list.front().pos, "slot ids of this traits list leave a gap: " + std::to_string(expected) + " is missing");
            ++expected;
        }
    }

    // Numbers one traits list. The run time numbers a side's slots in one
    // sequence with its bases' slots, and honours a written id only when it
    // lies within the list's own trait count, so a list whose bases have
    // slots is written with id 0 (automatic: the next number in trait order)
    // and its ids here are what the run time then gives: the bases' count
    // plus the position in the list.
    void assignList(std::vector<Member>& members, uint32_t baseSlots) {
        std::vector<SlotBearing> list;
        for (Member& m : members) {
            if (m.kind == Member::SlotTrait) list.push_back({m.slot->explicitId, m.slot->pos, &m.slot->slotId});
            else if (m.kind == Member::ClassTrait) list.push_back({m.cls->explicitSlot, m.cls->pos, &m.cls->slotId});
        }
        assignIds(list);
        if (!baseSlots) return;
        automaticLists_.insert(&members);
        for (size_t i = 0; i < list.size(); ++i) {
            if (*list[i].id != i + 1)
                fail(list[i].pos, "slot id " + std::to_string(*list[i].id) + " reorders the slots of a traits list whose base has " +
                                      std::to_string(baseSlots) + " slots; there slot ids follow the textual order");
            *list[i].id += baseSlots;
        }
    }

    // The slot count of a class's instance side with its bases' (imported
    // classes' bases are resolved here; the own block's in resolveClasses).
    uint32_t instanceSlotCount(const Class* c) {
        uint32_t n = 0;
        for (const Member& m : c->instanceTraits) n += m.kind == Member::SlotTrait;
        const Class* base = nullptr;
        if (auto it = bases_.find(c); it != bases_.end()) base = it->second;
        else if (c->base) base = resolveClass(*c->base, c->scope);
        else if (!c->isInterface && !(c->package.empty() && c->name == "Object")) base = rootClass("Object");
        return n + (base ? instanceSlotCount(base) : 0);
    }

    // A class of the unnamed package (Object, Class), or null when no block declares it.
    Class* rootClass(const std::string& name) {
        auto it = classes_.find(name);
        return it == classes_.end() ? nullptr : it->second;
    }

    void assignSlotIds() {
        // A class side's base is Class's instance side; a script's is Object's.
        const Class* classClass = rootClass("Class");
        const Class* objectClass = rootClass("Object");
        const uint32_t classSideBase = classClass ? instanceSlotCount(classClass) : 0;
        const uint32_t scriptBase = objectClass ? instanceSlotCount(objectClass) : 0;
        for (Class* c : own_.classes) {
            const Class* base = bases_[c];
            assignList(c->instanceTraits, base ? instanceSlotCount(base) : 0);
            assignList(c->classTraits, classSideBase);
        }
        for (Script* s : own_.scripts) assignList(s->traits, scriptBase);
        for (Method* m : own_.methods) {
            std::vector<SlotBearing> list;
            for (Slot& s : m->activation) list.push_back({s.explicitId, s.pos, &s.slotId});
            assignIds(list);
        }
    }

    // ------------------------------------------------------------ C++ names
    void claim(std::map<std::string, SourcePos>& used, const std::string& name, const SourcePos& pos, const char* what) {
        auto [it, fresh] = used.emplace(name, pos);
        if (!fresh)
            fail(pos, std::string("C++ ") + what + " name '" + name + "' is already used by the declaration at " +
                          it->second.file + ":" + std::to_string(it->second.line) + "; give one of them a [CppName]");
    }

    std::string memberPart(const Method* m) {
        std::string s;
        if (m->attrs.isStatic) s += "static_";
        if (m->attrs.access == Access::User) s += sanitize(m->attrs.userNs) + "_";
        if (m->role == MethodRole::Getter) s += "get_";
        if (m->role == MethodRole::Setter) s += "set_";
        return s + sanitize(m->name);
    }

    void assignCppNames() {
        std::map<std::string, SourcePos> classNames, methodNames, slotNames, scriptNames;
        for (Class* c : classesByNumber_) {
            c->cppName = c->cppOverride.empty() ? sanitize(c->name) : c->cppOverride;
            claim(classNames, c->cppName, c->pos, "class");
        }
        for (Script* s : scriptsByNumber_) {
            s->cppName = s->nameOverride.empty() ? "script" + std::to_string(s->number) : sanitize(s->nameOverride);
            claim(scriptNames, s->cppName, s->pos, "script");
        }
        std::map<const void*, int> closureCounts;
        for (Method* m : own_.methods) {
            std::string owner = m->cls ? m->cls->cppName : (m->script ? m->script->cppName : "");
            std::string display = m->cls ? m->cls->dotted() : (m->script ? m->script->cppName : "");
            std::string name;
            // A getter or setter of a package is named like a package function.
            MethodRole role = !m->cls && (m->role == MethodRole::Getter || m->role == MethodRole::Setter)
                                  ? MethodRole::Function : m->role;
            switch (role) {
            case MethodRole::Cinit: name = owner + "_cinit"; display += "$cinit"; break;
            case MethodRole::Iinit: name = owner + "_ctor"; display += "/" + m->cls->name; break;
            case MethodRole::ScriptInit: name = owner + "_init"; display += "$init"; break;
            case MethodRole::Closure: {
                int k = closureCounts[m->cls ? (const void*)m->cls : (const void*)m->script]++;
                name = owner + "_closure_" + (m->name.empty() ? std::to_string(k) : sanitize(m->name));
                display += "/<closure " + (m->name.empty() ? std::to_string(k) : m->name) + ">";
                break;
            }
            case MethodRole::Function:
                name = memberPart(m);
                display = (m->scope.pkg->package.empty() ? "" : m->scope.pkg->package + "::") +
                          (m->role == MethodRole::Getter ? "get " : m->role == MethodRole::Setter ? "set " : "") + m->name;
                break;
            default:
                name = owner + "_" + memberPart(m);
                display += std::string(m->attrs.isStatic ? "$" : "") + "/" +
                           (m->role == MethodRole::Getter ? "get " : m->role == MethodRole::Setter ? "set " : "") +
                           (m->attrs.access == Access::User ? m->attrs.userNs + "::" : "") + m->name;
                break;
            }
            if (!m->cppOverride.empty()) name = m->cppOverride;
            m->cppName = name;
            m->displayName = display;
            claim(methodNames, name, m->pos, "method");
        }
        auto slotName = [&](Slot* s, const std::string& owner) {
            s->cppName = s->cppOverride.empty() ? owner + "_" + (s->attrs.isStatic ? "static_" : "") + sanitize(s->name)
                                                : s->cppOverride;
            claim(slotNames, s->cppName, s->pos, "slot");
        };
        for (Class* c : classesByNumber_) {
            for (auto* list : {&c->instanceTraits, &c->classTraits})
                for (Member& m : *list)
                    if (m.kind == Member::SlotTrait) slotName(m.slot, c->cppName);
        }
        for (Script* s : scriptsByNumber_)
            for (Member& m : s->traits) {
                if (m.kind == Member::SlotTrait) slotName(m.slot, s->cppName);
                if (m.kind == Member::ClassTrait) claim(slotNames, s->cppName + "_" + m.cls->cppName, m.cls->pos, "slot");
            }
        for (Method* m : own_.methods)
            for (Slot& s : m->activation) slotName(&s, m->cppName);
    }

    // ------------------------------------------------------------ methods
    void writeMethods(ByteWriter& w) {
        w.u30(uint32_t(own_.methods.size()));
        for (Method* m : own_.methods) writeMethod(w, m);
    }

    void writeMethod(ByteWriter& w, Method* m) {
        MethodCpp& cpp = out_.methods[m->index];
        if (m->attrs.isNative && options_.movie) fail(m->pos, "native methods are not allowed in the movie's block");
        if (m->role == MethodRole::Getter && (!m->params.empty() || m->hasRest)) fail(m->pos, "a getter takes no parameters");
        if (m->role == MethodRole::Setter && (m->params.size() != 1 || m->hasRest)) fail(m->pos, "a setter takes exactly one parameter");
        if (m->role == MethodRole::Setter && !m->returnType.any && m->returnType.name != "void")
            fail(m->returnType.pos, "a setter returns void");
        if (m->needArguments && m->hasRest) fail(m->pos, "a method cannot take both [NeedArguments] and a rest parameter");
        if (m->body == BodyKind::Abstract && (m->needActivation || m->needArguments || m->setDxns))
            fail(m->pos, "an interface method has no body, so no activation, arguments or dxns");
        std::set<std::string> paramSeen;
        for (auto& p : m->params)
            if (!paramSeen.insert(p.name).second) fail(p.pos, "parameter '" + p.name + "' is declared twice");

        uint8_t flags = 0;
        if (m->needArguments) flags |= kMethodNeedArguments;
        if (m->needActivation) flags |= kMethodNeedActivation;
        if (m->hasRest) flags |= kMethodNeedRest;
        if (m->ignoreExtraArgs) flags |= kMethodIgnoreExtraArgs;
        if (m->attrs.isNative) flags |= kMethodNative;
        if (m->setDxns) flags |= kMethodSetDxns;
        if (m->paramNames && !m->params.empty()) flags |= kMethodHasParamNames;
        size_t optional = 0;
        for (auto& p : m->params)
            if (p.defaultValue) ++optional;
        if (optional) flags |= kMethodHasOptional;

        w.u30(uint32_t(m->params.size()));
        w.u30(typeName(m->returnType, m->scope));
        for (auto& p : m->params) w.u30(typeName(p.type, m->scope));
        std::string nameString = m->role == MethodRole::Iinit ? m->cls->name : m->name;
        w.u30(nameString.empty() ? 0 : pools_.stringIndex(nameString));
        w.u8(flags);
        if (optional) {
            w.u30(uint32_t(optional));
            for (auto& p : m->params) {
                if (!p.defaultValue) continue;
                Encoded e = encodeValue(*p.defaultValue, p.type, m->scope);
                w.u30(e.index);
                w.u8(e.kind);
            }
        }
        if (flags & kMethodHasParamNames)
            for (auto& p : m->params) w.u30(pools_.stringIndex(p.name));

        // The C++ side.
        cpp.cppName = m->body == BodyKind::Abstract ? "" : m->cppName;
        cpp.display = m->displayName;
        cpp.body = m->body;
        cpp.temporary = m->temporaryBody;
        cpp.native = m->attrs.isNative;
        cpp.handler = m->handler;
        cpp.handlerMember = m->handlerMember;
        cpp.returnType = m->role == MethodRole::Iinit ? "Atom" : cppType(m->returnType, m->scope);
        cpp.receiverType = receiverType(m);
        cpp.receiverKind = kindOfCppType(cpp.receiverType);
        for (auto& p : m->params) cpp.paramTypes.push_back(cppType(p.type, m->scope));
        if (m->attrs.isNative && m->hasRest) {
            // A native takes its rest arguments in place: the first atom (null when none) and the count.
            cpp.paramTypes.push_back("const Atom*");
            cpp.paramTypes.push_back("uint32_t");
        } else if (m->hasRest || m->needArguments) {
            cpp.paramTypes.push_back("ArrayObject*");
        }
        if (m->needActivation) {
            for (Slot& s : m->activation) {
                std::string b = builtinName(s.type, m->scope);
                bool zero = !s.value || s.value->kind == ValueExpr::Null || s.value->kind == ValueExpr::False ||
                            (s.value->kind == ValueExpr::Integer && s.value->integer == 0);
                if (b == "*" || b == "Object" || b == "Number" || !zero) cpp.activationInit = true;
            }
            m->hasActivationInit = cpp.activationInit;
        }
        out_.methodNumbers.push_back({m->cppName, m->index});
    }

    // ------------------------------------------------------------ traits
    uint32_t metadataIndex(const Tag& t) {
        std::vector<std::pair<std::string, std::string>> key = t.items;
        key.insert(key.begin(), {"", t.name});
        auto it = metadataIndex_.find(key);
        if (it != metadataIndex_.end()) return it->second;
        uint32_t i = uint32_t(metadata_.size());
        metadata_.push_back(t);
        metadataIndex_.emplace(key, i);
        return i;
    }

    void traitHeader(ByteWriter& w, uint32_t name, uint8_t kind, const std::vector<Tag>& metadata, uint8_t attrs = 0) {
        w.u30(name);
        w.u8(traitKindByte(kind, attrs | (metadata.empty() ? 0 : kTraitMetadata)));
    }

    void traitMetadata(ByteWriter& w, const std::vector<Tag>& metadata) {
        if (metadata.empty()) return;
        w.u30(uint32_t(metadata.size()));
        for (const Tag& t : metadata) w.u30(metadataIndex(t));
    }

    // writtenId: the id stored in the block (0 in an automatic list).
    void writeSlotTrait(ByteWriter& w, Slot* s, bool classMember, uint32_t writtenId) {
        NsValue ns = slotNs(s, classMember);
        uint32_t name = pools_.qname(ns, s->name);
        addMultiname(s->cppName, name, s->pos);
        traitHeader(w, name, s->isConst ? kTraitConst : kTraitSlot, s->metadata);
        w.u30(writtenId);
        if (s->isNamespaceDecl) {
            w.u30(0);
            NsValue value = declaredNs(s);
            w.u30(pools_.namespaceIndex(value));
            w.u8(kConstantNamespace);
        } else {
            w.u30(typeName(s->type, s->scope));
            Encoded e = s->value ? encodeValue(*s->value, s->type, s->scope) : Encoded{};
            w.u30(e.index);
            if (e.index) w.u8(e.kind);
            encodedSlots_[s] = e;
        }
        traitMetadata(w, s->metadata);
        out_.slotIds.push_back({s->cppName, s->slotId});
    }

    static void checkUnique(std::map<NsValue, std::set<std::string>>& seen, const NsValue& ns, const std::string& name,
                            const SourcePos& pos) {
        if (!seen[ns].insert(name).second) fail(pos, "'" + name + "' is declared twice in this traits list");
    }

    void writeMethodTrait(ByteWriter& w, Method* m) {
        NsValue ns = memberNs(m);
        uint8_t kind = m->role == MethodRole::Getter ? kTraitGetter : m->role == MethodRole::Setter ? kTraitSetter : kTraitMethod;
        uint32_t name = pools_.qname(ns, m->name);
        if (!m->cppName.empty()) addMultiname(m->cppName, name, m->pos);
        uint8_t attrs = (m->attrs.isFinal ? kTraitFinal : 0) | (m->attrs.isOverride ? kTraitOverride : 0);
        traitHeader(w, name, kind, m->metadata, attrs);
        w.u30(0);
        w.u30(m->index);
        traitMetadata(w, m->metadata);
    }

    // Two traits of one list may share a name only as a getter and setter pair.
    void checkDuplicates(const std::vector<Member>& members, bool classMembers) {
        std::map<NsValue, std::set<std::string>> seen;
        std::map<std::pair<NsValue, std::string>, int> accessors;
        for (const Member& m : members) {
            switch (m.kind) {
            case Member::SlotTrait: checkUnique(seen, slotNs(m.slot, classMembers), m.slot->name, m.slot->pos); break;
            case Member::ClassTrait: checkUnique(seen, classNs(m.cls), m.cls->name, m.cls->pos); break;
            case Member::MethodTrait: {
                const Method* f = m.method;
                NsValue ns = memberNs(f);
                if (f->role != MethodRole::Getter && f->role != MethodRole::Setter) {
                    checkUnique(seen, ns, f->name, f->pos);
                    break;
                }
                int& mask = accessors[{ns, f->name}];
                int bit = f->role == MethodRole::Getter ? 1 : 2;
                if (mask & bit) fail(f->pos, "'" + f->name + "' has two " + (bit == 1 ? "getters" : "setters"));
                if (!mask) checkUnique(seen, ns, f->name, f->pos);
                mask |= bit;
                break;
            }
            }
        }
    }

    void checkDuplicateTraits() {
        for (Class* c : classesByNumber_) {
            checkDuplicates(c->instanceTraits, true);
            checkDuplicates(c->classTraits, true);
        }
        for (Script* s : scriptsByNumber_) checkDuplicates(s->traits, false);
        for (Method* m : own_.methods) {
            std::set<std::string> names;
            for (Slot& s : m->activation)
                if (!names.insert(s.name).second) fail(s.pos, "'" + s.name + "' is declared twice in this activation");
        }
    }

    void writeTraits(ByteWriter& w, std::vector<Member>& members, bool classMembers, Script* script) {
        const bool automatic = automaticLists_.count(&members) != 0;
        w.u30(uint32_t(members.size()));
        for (Member& m : members) {
            switch (m.kind) {
            case Member::SlotTrait: writeSlotTrait(w, m.slot, classMembers, automatic ? 0 : m.slot->slotId); break;
            case Member::MethodTrait: writeMethodTrait(w, m.method); break;
            case Member::ClassTrait: {
                Class* c = m.cls;
                NsValue ns = classNs(c);
                uint32_t name = pools_.qname(ns, c->name);
                traitHeader(w, name, kTraitClass, c->metadata, c->attrs.isFinal ? kTraitFinal : 0);
                w.u30(automatic ? 0 : c->slotId);
                w.u30(c->number);
                traitMetadata(w, c->metadata);
                out_.slotIds.push_back({script->cppName + "_" + c->cppName, c->slotId});
                break;
            }
            }
        }
        slotOffsets(members, classMembers);
    }

    // Offsets of a traits list's new slots from the side's slot start, laid
    // out by the run time's own routine (vm/core/SlotLayout.h).
    void slotOffsets(std::vector<Member>& members, bool) { layoutSlots(slotKinds(members)); }

    // The new slots of a traits list as (C++ name, native kind), in trait order.
    std::vector<std::pair<std::string, std::string>> slotKinds(const std::vector<Member>& members) {
        std::vector<std::pair<std::string, std::string>> slots;
        for (const Member& m : members) {
            if (m.kind == Member::SlotTrait)
                slots.push_back({m.slot->cppName, m.slot->isNamespaceDecl ? "Atom" : kindOfCppType(cppType(m.slot->type, m.slot->scope))});
        }
        return slots;
    }

    // Bytes of a traits list's new slots as the run time lays them out.
    uint32_t slotAreaBytes(const std::vector<Member>& members) {
        const auto slots = slotKinds(members);
        return velmora::layoutSlots(
            uint32_t(slots.size()), [&](uint32_t i) { return slotGroupOf(slots[i].second); }, [](uint32_t, uint32_t) {});
    }

    static velmora::SlotGroup slotGroupOf(const std::string& kind) {
        if (kind == "Int" || kind == "Uint" || kind == "Bool") return velmora::SlotGroup::kScalar32;
        if (kind == "Number") return velmora::SlotGroup::kNumber;
        return velmora::SlotGroup::kPointer;
    }

    void layoutSlots(const std::vector<std::pair<std::string, std::string>>& slots) {
        std::vector<uint32_t> offsets(slots.size());
        velmora::layoutSlots(
            uint32_t(slots.size()), [&](uint32_t i) { return slotGroupOf(slots[i].second); },
            [&](uint32_t i, uint32_t offset) { offsets[i] = offset; });
        // Emitted by region, as before: scalars, pointers, Numbers.
        for (uint32_t g = 0; g < velmora::kSlotGroupCount; ++g)
            for (size_t i = 0; i < slots.size(); ++i)
                if (slotGroupOf(slots[i].second) == velmora::SlotGroup(g)) out_.slotOffsets.push_back({slots[i].first, offsets[i]});
    }

    void writeClasses(ByteWriter& w) {
        w.u30(uint32_t(classesByNumber_.size()));
        for (Class* c : classesByNumber_) {
            w.u30(classQName(c));
            addMultiname(c->cppName, classQName(c), c->pos);
            Class* base = bases_[c];
            w.u30(base ? (c->base ? typeName(*c->base, c->scope) : classQName(base)) : 0);
            uint8_t flags = (c->attrs.isDynamic ? 0 : kInstanceSealed) | (c->attrs.isFinal ? kInstanceFinal : 0) |
                            (c->isInterface ? kInstanceInterface : kInstanceProtectedNs);
            w.u8(flags);
            if (!c->isInterface) w.u30(pools_.namespaceIndex({kConstantProtectedNamespace, c->qualified()}));
            w.u30(uint32_t(c->interfaces.size()));
            for (auto& t : c->interfaces) w.u30(typeName(t, c->scope));
            w.u30(c->iinit->index);
            writeTraits(w, c->instanceTraits, true, c->script);
            out_.classNumbers.push_back({c->cppName, c->number});
            if (c->nativeTag) nativeClass(c);
        }
        for (Class* c : classesByNumber_) {
            w.u30(c->cinit->index);
            writeTraits(w, c->classTraits, true, c->script);
        }
    }

    void nativeClass(Class* c) {
        NativeClassCpp n;
        n.number = c->number;
        for (auto& [k, v] : c->nativeTag->items) {
            if (k == "cls") n.classType = v;
            else if (k == "instance") n.instanceType = v;
            else if (k == "methods") continue;   // "auto": natives are bound by their declarations
            else if (k.empty() && v == "pending") n.pending = true;
            else fail(c->nativeTag->pos, "[native] does not know the argument '" + (k.empty() ? v : k) + "'");
        }
        if (n.classType.empty() && n.instanceType.empty()) fail(c->nativeTag->pos, "[native] names cls, instance or both");
        auto hasSlots = [](const std::vector<Member>& list) {
            return std::any_of(list.begin(), list.end(), [](const Member& m) { return m.kind == Member::SlotTrait; });
        };
        n.classHasSlots = !n.classType.empty() && hasSlots(c->classTraits);
        n.instanceHasSlots = !n.instanceType.empty() && hasSlots(c->instanceTraits);
        if (n.classHasSlots) n.classSlotBytes = slotAreaBytes(c->classTraits);
        if (n.instanceHasSlots) n.instanceSlotBytes = slotAreaBytes(c->instanceTraits);
        out_.nativeClasses.push_back(n);
    }

    void writeScripts(ByteWriter& w) {
        w.u30(uint32_t(scriptsByNumber_.size()));
        for (Script* s : scriptsByNumber_) {
            w.u30(s->init->index);
            writeTraits(w, s->traits, false, s);
            out_.scriptNumbers.push_back({s->cppName, s->number});
        }
    }

    void writeBodies(ByteWriter& w) {
        std::vector<Method*> bodies;
        for (Method* m : own_.methods)
            if (m->needActivation) bodies.push_back(m);
        w.u30(uint32_t(bodies.size()));
        for (Method* m : bodies) {
            w.u30(m->index);
            w.u30(0);                                                          // max_stack
            w.u30(uint32_t(m->params.size() + 1 + (m->hasRest || m->needArguments ? 1 : 0)));   // local_count
            w.u30(0);                                                          // init_scope_depth
            w.u30(0);                                                          // max_scope_depth
            w.u30(0);                                                          // code_length: no code is stored
            w.u30(0);                                                          // exception_count
            w.u30(uint32_t(m->activation.size()));
            std::vector<std::pair<std::string, std::string>> layout;
            for (Slot& s : m->activation) {
                writeSlotTrait(w, &s, true, s.slotId);
                layout.push_back({s.cppName, kindOfCppType(cppType(s.type, s.scope))});
            }
            layoutSlots(layout);
        }
    }

    void writeMetadata(ByteWriter& w) {
        w.u30(uint32_t(metadata_.size()));
        for (const Tag& t : metadata_) {
            w.u30(pools_.stringIndex(t.name));
            w.u30(uint32_t(t.items.size()));
            for (auto& [k, v] : t.items) {
                w.u30(k.empty() ? 0 : pools_.stringIndex(k));
                w.u30(pools_.stringIndex(v));
            }
        }
    }

    // ------------------------------------------------------------ extras
    void addNamed(std::vector<NamedIndex>& list, std::map<std::string, std::pair<uint32_t, SourcePos>>& used,
                  const std::string& id, uint32_t value, const SourcePos& pos, const char* what) {
        auto [it, fresh] = used.emplace(id, std::make_pair(value, pos));
        if (!fresh) {
            if (it->second.first == value) return;
            fail(pos, std::string("C++ ") + what + " name '" + id + "' is already used by the declaration at " +
                          it->second.second.file + ":" + std::to_string(it->second.second.line));
        }
        list.push_back({id, value});
    }

    void addMultiname(const std::string& id, uint32_t index, const SourcePos& pos) {
        addNamed(out_.multinames, usedNames_, id, index, pos, "name");
    }

    void extraNamesAndStrings() {
        for (ExtraName& n : own_.names) {
            uint32_t index = extraName(n);
            std::string id = n.id.empty() ? sanitize(n.kind == "qname" ? n.text : n.kind + "_" + n.text) : n.id;
            addMultiname(id, index, n.pos);
        }
        std::map<std::string, std::pair<uint32_t, SourcePos>> usedStrings;
        for (ExtraString& s : own_.strings) {
            std::string id = s.id.empty() ? sanitize(s.value) : s.id;
            addNamed(out_.strings, usedStrings, id, pools_.stringIndex(s.value), s.pos, "string");
        }
    }

    uint32_t extraName(const ExtraName& n) {
        if (n.kind == "typename") {
            TypeExpr t = parseTypeText(n.text, n.pos);
            if (!t.param) fail(n.pos, "a typename is written Vector.<T>");
            return typeName(t, n.scope);
        }
        if (n.kind == "rtqnamelate") return pools_.multiname(n.text == "@" ? kMultinameRTQNameLA : kMultinameRTQNameL, 0);
        if (n.kind == "multinamelate")
            return pools_.multiname(n.text == "@" ? kMultinameMultinameLA : kMultinameMultinameL, pools_.namespaceSetIndex(openNamespaceSet(n.scope, n.pos)));
        NameText t = parseNameText(n.text, n.pos);
        uint32_t name = t.name.empty() ? 0 : pools_.stringIndex(t.name);
        if (n.kind == "rtqname") {
            if (t.ns) fail(n.pos, "a run-time qualified name has no namespace");
            return pools_.multiname(t.attribute ? kMultinameRTQNameA : kMultinameRTQName, name);
        }
        if (n.kind == "multiname") {
            if (t.ns) fail(n.pos, "a multiname takes the open namespaces, not one namespace");
            return pools_.multiname(t.attribute ? kMultinameMultinameA : kMultinameMultiname, name, pools_.namespaceSetIndex(openNamespaceSet(n.scope, n.pos)));
        }
        NsValue ns = t.ns ? resolveNsExpr(*t.ns, n.scope) : NsValue{kConstantPackageNamespace, ""};
        return pools_.multiname(t.attribute ? kMultinameQNameA : kMultinameQName, pools_.namespaceIndex(ns), name);
    }

    // ------------------------------------------------------------ mechanical bodies
    // Whether a slot's declared value is what the slot holds before any store
    // (no value, 0 for int and uint, false, null for object types, NaN for Number).
    bool isTypeDefault(const Slot& s) {
        if (s.isNamespaceDecl) return false;
        if (!s.value || s.value->kind == ValueExpr::Undefined) return true;
        std::string b = builtinName(s.type, s.scope);
        const ValueExpr& v = *s.value;
        if (b == "int" || b == "uint") return (v.kind == ValueExpr::Integer && v.integer == 0) || (v.kind == ValueExpr::Double && v.number == 0);
        if (b == "Boolean") return v.kind == ValueExpr::False;
        if (b == "Number") return v.kind == ValueExpr::Double && std::isnan(v.number);
        if (b == "*") return false;
        return v.kind == ValueExpr::Null;
    }

    Slot* sideSlot(Method* m, const std::string& name) {
        auto& list = m->attrs.isStatic ? m->cls->classTraits : m->cls->instanceTraits;
        for (Member& mem : list)
            if (mem.kind == Member::SlotTrait && mem.slot->name == name) return mem.slot;
        fail(m->pos, "[" + std::string(m->body == BodyKind::GetSlot ? "GetSlot" : "SetSlot") + "]: " + m->cls->name +
                         " declares no " + (m->attrs.isStatic ? "static " : "") + "slot '" + name + "'");
    }

    void mechanicalBodies() {
        for (Method* m : own_.methods) {
            MethodCpp& cpp = out_.methods[m->index];
            if (m->body == BodyKind::GetSlot || m->body == BodyKind::SetSlot) {
                if (!m->cls) fail(m->pos, "a slot accessor belongs to a class");
                Slot* s = sideSlot(m, m->mechanicalSlot);
                std::string slotType = cppType(s->type, s->scope);
                std::string accessorType = m->body == BodyKind::GetSlot ? cpp.returnType : cpp.paramTypes.front();
                if (slotType != accessorType)
                    fail(m->pos, "the accessor's type (" + accessorType + ") differs from slot '" + s->name + "' (" + slotType + ")");
                cpp.slotId = s->slotId;
                cpp.slotKind = kindOfCppType(slotType);
            }
            if (m->body == BodyKind::InitScript) {
                std::vector<const Class*> made;
                for (const Member& mem : m->script->traits)
                    if (mem.kind == Member::ClassTrait) made.push_back(mem.cls);
                // Class order puts every base of the block before its subclasses.
                std::sort(made.begin(), made.end(), [](const Class* a, const Class* b) { return a->number < b->number; });
                for (const Class* c : made) cpp.scriptClasses.push_back({c->number, c->slotId});
            }
            if (m->body == BodyKind::StoreConstants) {
                for (Member& mem : m->cls->classTraits) {
                    if (mem.kind != Member::SlotTrait) continue;
                    Slot* s = mem.slot;
                    Encoded e = encodedSlots_[s];
                    if (isTypeDefault(*s)) continue;   // the slot already holds it: nothing to store
                    NsValue ns = slotNs(s, true);
                    uint32_t publicName = ns.kind == kConstantPackageNamespace ? pools_.qname(ns, s->name) : 0;
                    cpp.constants.push_back({s->slotId, publicName, e.index, e.kind,
                                             kindOfCppType(cppType(s->type, s->scope))});
                }
            }
        }
    }

    Block& own_;
    const std::vector<Block*>& imports_;
    BuildOptions options_;
    BuiltBlock out_;
    ConstantPools pools_;
    std::map<std::string, Class*> classes_;
    std::map<std::string, Slot*> namespaces_;
    std::vector<Class*> classesByNumber_;
    std::vector<Script*> scriptsByNumber_;
    std::map<const Class*, Class*> bases_;
    std::set<const std::vector<Member>*> automaticLists_;   // lists written with slot id 0
    std::vector<Tag> metadata_;
    std::map<std::vector<std::pair<std::string, std::string>>, uint32_t> metadataIndex_;
    std::map<const Slot*, Encoded> encodedSlots_;
    std::map<std::string, std::pair<uint32_t, SourcePos>> usedNames_;
};

} // namespace

BuiltBlock buildBlock(Block& own, const std::vector<Block*>& imports, const BuildOptions& options) {
    return Builder(own, imports, options).run();
}

} // namespace abcdecl
