// Recursive-descent parser of declaration files. It builds the Block model
// and gives each method its number as the declaration is read.
// Invariant: directive tags (the reserved names below) are consumed here and
// never reach the block's metadata; every other tag is kept as metadata.
#include "DeclParser.h"

#include "Lexer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace abcdecl {

namespace {

const std::set<std::string> kDirectiveTags = {
    "Script",         "Name",           "String",          "NoBody",     "NeedArguments",
    "NeedActivation", "SetDxns",        "IgnoreExtraArgs", "ParamNames", "Closure",
    "Slot",           "ClassId",        "ApiVersion",      "CppName",    "GetSlot",
    "SetSlot",        "StoreConstants", "ConstructSuper",  "native",     "Handler",
    "Body",           "InitScript"};

const std::set<std::string> kKeywords = {"package", "import", "use",       "class",   "interface", "function",
                                         "var",     "const",  "namespace", "extends", "implements"};

const std::set<std::string> kAttributeWords = {"public", "private",  "protected", "internal", "static",
                                               "final",  "override", "native",    "dynamic"};

// What kind of definition a directive is attached to, for the checks of where
// each directive may appear.
enum class Target { Method, Closure, Constructor, Accessor, Slot, Class, Interface, NamespaceDecl };

const char* targetName(Target t) {
  switch (t) {
    case Target::Method:
      return "a method";
    case Target::Closure:
      return "a closure";
    case Target::Constructor:
      return "a constructor";
    case Target::Accessor:
      return "a getter or setter";
    case Target::Slot:
      return "a variable or constant";
    case Target::Class:
      return "a class";
    case Target::Interface:
      return "an interface";
    case Target::NamespaceDecl:
      return "a namespace declaration";
  }
  return "a definition";
}

uint32_t tagNumber(const Tag& t, const char* key = nullptr) {
  const std::string* v = key ? t.find(key) : t.positional(0);
  if (!v && !key) v = t.find("index");
  if (!v || v->empty() || v->find_first_not_of("0123456789") != std::string::npos)
    fail(t.pos, "[" + t.name + "] needs an unsigned number");
  unsigned long long n = std::strtoull(v->c_str(), nullptr, 10);
  if (n >= (1ull << 30)) fail(t.pos, "[" + t.name + "] number out of range");
  return uint32_t(n);
}

// [StoreConstants] and [ConstructSuper] take nothing, or the one word
// "temporary": the generated body stands in until the real one is written.
bool temporaryFlag(const Tag& t) {
  if (t.items.empty()) return false;
  if (t.items.size() == 1 && t.items[0].first.empty() && t.items[0].second == "temporary") return true;
  fail(t.pos, "[" + t.name + "] takes no argument but the word temporary");
}

std::string tagText(const Tag& t) {
  const std::string* v = t.positional(0);
  if (!v) fail(t.pos, "[" + t.name + "] needs a text argument");
  return *v;
}

class Parser {
 public:
  explicit Parser(Block& block) : m_block(block) {}

  void parseFile(const std::string& path) {
    m_file = lexFile(path);
    m_tokenIndex = 0;
    m_fileNoBody = false;
    m_pendingImplicitScript = true;
    bool firstItem = true;
    while (!at(Tok::End)) {
      std::vector<Tag> tags = parseTags();
      std::vector<Tag> attached;
      bool initScript = false, writtenInit = false;
      for (Tag& t : tags) {
        if (t.name == "Script") {
          scriptTag(t, firstItem);
        } else if (t.name == "InitScript" && attached.empty()) {
          if (!t.items.empty()) fail(t.pos, "[InitScript] takes no arguments");
          initScript = true;
        } else if (t.name == "Body" && attached.empty() && (peekIs("package") || at(Tok::End))) {
          if (!t.items.empty()) fail(t.pos, "[Body] takes no arguments");
          writtenInit = true;
        } else if (t.name == "Name" || t.name == "String") {
          freeStanding(t, topScope());
        } else if (t.name == "NoBody" && attached.empty() && (peekIs("package") || at(Tok::End))) {
          m_fileNoBody = true;
          if (m_script) m_script->noBody = true;
        } else {
          attached.push_back(t);
        }
        firstItem = false;
      }
      if (initScript || writtenInit) {
        ensureScript();
        m_script->initScript = m_script->initScript || initScript;
        m_script->writtenInit = m_script->writtenInit || writtenInit;
        if (m_script->initScript && m_script->writtenInit)
          fail(tags.front().pos, "a script initializer is either [InitScript] or [Body], not both");
      }
      if (at(Tok::End)) {
        if (!attached.empty())
          fail(attached.front().pos, "[" + attached.front().name + "] is not followed by a definition");
        break;
      }
      ensureScript();
      firstItem = false;
      if (peekIs("package")) {
        if (!attached.empty()) fail(attached.front().pos, "a tag cannot be attached to a package block");
        packageBlock();
      } else {
        // A definition outside the package block: private to its script.
        definition(topScope(), attached, Access::Private);
      }
    }
    if (!m_file.assertions.empty())
      fail({m_file.path, m_file.assertions.begin()->first},
           "number assertion #" + std::to_string(m_file.assertions.begin()->second) +
               " is on a line that declares no method");
  }

  void finish() { closeScript(); }

 private:
  // ---- tokens
  const Token& tok(size_t k = 0) const {
    return m_file.tokens[std::min(m_tokenIndex + k, m_file.tokens.size() - 1)];
  }
  bool at(Tok k) const { return tok().kind == k; }
  bool peekIs(const std::string& s, size_t k = 0) const {
    const Token& t = tok(k);
    return (t.kind == Tok::Ident || t.kind == Tok::Punct) && t.text == s;
  }
  SourcePos pos() const { return {m_file.path, tok().line}; }
  const Token& next() {
    const Token& t = tok();
    if (m_tokenIndex < m_file.tokens.size() - 1) ++m_tokenIndex;
    return t;
  }
  void expect(const std::string& s) {
    if (!peekIs(s)) fail(pos(), "expected '" + s + "' but found " + describe(tok()));
    next();
  }
  static std::string describe(const Token& t) {
    switch (t.kind) {
      case Tok::End:
        return "the end of the file";
      case Tok::String:
        return "a string";
      case Tok::Number:
        return "'" + t.text + "'";
      default:
        return "'" + t.text + "'";
    }
  }
  std::string ident(const char* what) {
    if (!at(Tok::Ident)) fail(pos(), std::string("expected ") + what + " but found " + describe(tok()));
    return next().text;
  }
  std::string dottedName(const char* what) {
    std::string n = ident(what);
    while (peekIs(".") && tok(1).kind == Tok::Ident) {
      next();
      n += "." + next().text;
    }
    return n;
  }

  // ---- scripts
  Scope topScope() {
    if (!m_topPackage || m_topPackage->file != m_file.path || m_topPackage->script != m_script) {
      m_topPackage = std::make_shared<PackageScope>();
      m_topPackage->file = m_file.path;
      m_topPackage->script = m_script;
    }
    return Scope{m_topPackage, nullptr};
  }

  void scriptTag(const Tag& t, bool firstItem) {
    bool continued = false;
    for (auto& [k, v] : t.items)
      if (k.empty() && v == "continued") continued = true;
    if (continued) {
      if (!firstItem) fail(t.pos, "[Script(continued)] must be the first item of its file");
      if (!m_script) fail(t.pos, "[Script(continued)] has no script of an earlier file to continue");
      if (t.items.size() != 1) fail(t.pos, "[Script(continued)] takes no other arguments");
      m_pendingImplicitScript = false;
      return;
    }
    closeScript();
    openScript(t.pos);
    for (auto& [k, v] : t.items) {
      if (k.empty() || k == "index") m_script->explicitNumber = tagNumber(t);
      else if (k == "init") m_script->assertInit = tagNumber(t, "init");
      else if (k == "name") m_script->nameOverride = v;
      else fail(t.pos, "[Script] does not know the argument '" + k + "'");
    }
    m_pendingImplicitScript = false;
  }

  void ensureScript() {
    if (!m_pendingImplicitScript && m_script) return;
    if (m_pendingImplicitScript) {
      closeScript();
      openScript(pos());
      m_pendingImplicitScript = false;
    }
  }

  void openScript(const SourcePos& where) {
    auto s = std::make_unique<Script>();
    s->pos = where;
    s->privateId = m_block.nextPrivateId++;
    s->privateName = m_file.displayName;
    s->noBody = m_fileNoBody;
    m_script = s.get();
    m_block.scripts.push_back(s.get());
    m_block.scriptStore.push_back(std::move(s));
  }

  void closeScript() {
    if (!m_script) return;
    Method* init = newMethod(MethodRole::ScriptInit, m_script->pos);
    init->script = m_script;
    init->name = "";
    if (m_script->noBody) init->body = BodyKind::NoBody;
    if (m_script->initScript) init->body = BodyKind::InitScript;
    if (m_script->writtenInit) {
      init->body = BodyKind::Hand;
      init->writtenBody = true;
    }
    m_script->init = init;
    if (m_script->assertInit && *m_script->assertInit != init->index)
      fail(m_script->pos, "script initializer is method " + std::to_string(init->index) + ", not " +
                              std::to_string(*m_script->assertInit) + " as asserted");
    m_script = nullptr;
  }

  Method* newMethod(MethodRole role, const SourcePos& where) {
    auto m = std::make_unique<Method>();
    m->role = role;
    m->index = uint32_t(m_block.methods.size());
    m->pos = where;
    m->script = m_script;
    Method* raw = m.get();
    m_block.methods.push_back(raw);
    m_block.methodStore.push_back(std::move(m));
    return raw;
  }

  void checkAssertion(Method* m, int line) {
    auto it = m_file.assertions.find(line);
    if (it == m_file.assertions.end()) return;
    if (it->second != m->index)
      fail({m_file.path, line}, "method number is " + std::to_string(m->index) + ", not " +
                                    std::to_string(it->second) + " as asserted");
    m_file.assertions.erase(it);
  }

  // ---- tags
  std::vector<Tag> parseTags() {
    std::vector<Tag> tags;
    while (peekIs("[")) {
      Tag t;
      t.pos = pos();
      next();
      t.name = ident("a tag name");
      if (peekIs("(")) {
        next();
        while (!peekIs(")")) {
          std::string key;
          if (at(Tok::Ident) && peekIs("=", 1)) {
            key = next().text;
            next();
          }
          std::string value;
          if (peekIs("-") && tok(1).kind == Tok::Number) {
            next();
            value = "-" + next().text;
          } else if (at(Tok::String) || at(Tok::Number) || at(Tok::Ident)) {
            value = next().text;
          } else {
            fail(pos(), "expected a tag value but found " + describe(tok()));
          }
          t.items.emplace_back(key, value);
          if (!peekIs(",")) break;
          next();
        }
        expect(")");
      }
      expect("]");
      tags.push_back(std::move(t));
    }
    return tags;
  }

  void freeStanding(const Tag& t, const Scope& scope) {
    if (t.name == "String") {
      ExtraString s;
      s.pos = t.pos;
      const std::string* v = t.find("value");
      if (!v) v = t.positional(0);
      if (!v) fail(t.pos, "[String] needs its text");
      s.value = *v;
      if (const std::string* id = t.find("id")) s.id = *id;
      for (auto& [k, val] : t.items)
        if (!k.empty() && k != "id" && k != "value")
          fail(t.pos, "[String] does not know the argument '" + k + "'");
      m_block.strings.push_back(s);
      return;
    }
    ExtraName n;
    n.pos = t.pos;
    n.scope = scope;
    n.kind = "qname";
    for (auto& [k, v] : t.items) {
      if (k.empty() || k == "name") n.text = v;
      else if (k == "kind") n.kind = v;
      else if (k == "id") n.id = v;
      else fail(t.pos, "[Name] does not know the argument '" + k + "'");
    }
    static const std::set<std::string> kinds = {"qname",       "multiname",     "rtqname",
                                                "rtqnamelate", "multinamelate", "typename"};
    if (!kinds.count(n.kind))
      fail(t.pos,
           "[Name] kind must be one of qname, multiname, rtqname, rtqnamelate, multinamelate, typename");
    bool late = n.kind == "rtqnamelate" || n.kind == "multinamelate";
    if (!late && n.text.empty()) fail(t.pos, "[Name] needs the name");
    m_block.names.push_back(n);
  }

  // Splits tags into metadata and directives and applies the directives.
  // Returns the metadata tags to emit.
  template <class Apply>
  std::vector<Tag> directives(std::vector<Tag>& tags, Target target, Apply apply) {
    std::vector<Tag> meta;
    for (Tag& t : tags) {
      if (!kDirectiveTags.count(t.name)) {
        meta.push_back(t);
        continue;
      }
      if (!apply(t)) fail(t.pos, "[" + t.name + "] does not apply to " + targetName(target));
    }
    return meta;
  }

  // ---- packages
  void packageBlock() {
    expect("package");
    auto pkg = std::make_shared<PackageScope>();
    pkg->file = m_file.path;
    pkg->script = m_script;
    if (at(Tok::Ident)) pkg->package = dottedName("a package name");
    expect("{");
    Scope scope{pkg, nullptr};
    while (!peekIs("}")) {
      if (at(Tok::End)) fail(pos(), "the package block is not closed");
      std::vector<Tag> tags = parseTags();
      std::vector<Tag> attached;
      for (Tag& t : tags) {
        if (t.name == "Name" || t.name == "String") freeStanding(t, scope);
        else if (t.name == "Script") fail(t.pos, "[Script] belongs outside package blocks");
        else attached.push_back(t);
      }
      if (peekIs("}")) {
        if (!attached.empty())
          fail(attached.front().pos, "[" + attached.front().name + "] is not followed by a definition");
        break;
      }
      if (peekIs("import")) {
        next();
        std::string n = ident("a package name");
        bool star = false;
        while (peekIs(".")) {
          next();
          if (peekIs("*")) {
            next();
            star = true;
            break;
          }
          n += "." + ident("a name");
        }
        expect(";");
        (star ? pkg->importedPackages : pkg->importedClasses).push_back(n);
        continue;
      }
      if (peekIs("use")) {
        next();
        expect("namespace");
        pkg->usedNamespaces.push_back(ident("a namespace name"));
        expect(";");
        continue;
      }
      definition(scope, attached, Access::Internal);
    }
    expect("}");
  }

  Attrs attributes() {
    Attrs a;
    bool accessSet = false;
    auto setAccess = [&](Access acc, const std::string& user = {}) {
      if (accessSet) fail(pos(), "two access attributes on one definition");
      accessSet = true;
      a.access = acc;
      a.userNs = user;
    };
    while (at(Tok::Ident) && !kKeywords.count(tok().text)) {
      const std::string& w = tok().text;
      if (w == "public") setAccess(Access::Public);
      else if (w == "private") setAccess(Access::Private);
      else if (w == "protected") setAccess(Access::Protected);
      else if (w == "internal") setAccess(Access::Internal);
      else if (w == "static") a.isStatic = true;
      else if (w == "final") a.isFinal = true;
      else if (w == "override") a.isOverride = true;
      else if (w == "native") a.isNative = true;
      else if (w == "dynamic") a.isDynamic = true;
      else if (tok(1).kind == Tok::Ident) setAccess(Access::User, w);
      else fail(pos(), "unexpected '" + w + "'");
      next();
    }
    return a;
  }

  void definition(const Scope& scope, std::vector<Tag>& tags, Access defaultAccess) {
    SourcePos start = pos();
    Attrs a = attributes();
    if (a.access == Access::Default) a.access = defaultAccess;
    if (a.access == Access::Protected) fail(start, "protected belongs to class members");
    if (a.isStatic || a.isOverride) fail(start, "static and override belong to class members");
    if (peekIs("class") || peekIs("interface")) {
      classDecl(scope, a, tags);
    } else if (peekIs("function")) {
      Method* m = function(scope, a, tags, nullptr);
      if (m->role != MethodRole::Closure)
        scope.pkg->script->traits.push_back({Member::MethodTrait, nullptr, m, nullptr});
    } else if (peekIs("var") || peekIs("const")) {
      Slot* s = slotDecl(scope, a, tags);
      scope.pkg->script->traits.push_back({Member::SlotTrait, s, nullptr, nullptr});
    } else if (peekIs("namespace")) {
      Slot* s = namespaceDecl(scope, a, tags);
      scope.pkg->script->traits.push_back({Member::SlotTrait, s, nullptr, nullptr});
    } else {
      fail(pos(), "expected a definition but found " + describe(tok()));
    }
  }

  // ---- classes
  void classDecl(const Scope& outer, const Attrs& a, std::vector<Tag>& tags) {
    auto owned = std::make_unique<Class>();
    Class* c = owned.get();
    m_block.classStore.push_back(std::move(owned));
    c->isInterface = peekIs("interface");
    int classLine = tok().line;
    c->pos = pos();
    next();
    c->attrs = a;
    if (a.isNative)
      fail(c->pos, "a class is made native with [native(...)] metadata, not the native attribute");
    if (c->isInterface && (a.isDynamic || a.isFinal)) fail(c->pos, "an interface cannot be dynamic or final");
    c->name = ident("a class name");
    c->package = outer.pkg->package;
    c->script = m_script;
    c->block = &m_block;
    c->scope = Scope{outer.pkg, c};
    c->privateId = m_block.nextPrivateId++;
    bool classNoBody = m_fileNoBody;
    Target target = c->isInterface ? Target::Interface : Target::Class;
    c->metadata = directives(tags, target, [&](const Tag& t) {
      if (t.name == "Slot") c->explicitSlot = tagNumber(t);
      else if (t.name == "ClassId") c->explicitNumber = tagNumber(t);
      else if (t.name == "ApiVersion") c->apiVersion = tagNumber(t);
      else if (t.name == "CppName") c->cppOverride = tagText(t);
      else if (t.name == "NoBody") classNoBody = true;
      else if (t.name == "Body" && t.items.empty()) c->writtenCinit = true;
      else if (t.name == "StoreConstants") {
        c->storeConstants = true;
        c->storeConstantsTemporary = temporaryFlag(t);
      } else if (t.name == "ConstructSuper" && !c->isInterface) {
        c->constructSuper = true;
        c->constructSuperTemporary = temporaryFlag(t);
      } else if (t.name == "native" && !c->isInterface) {
        c->directives.push_back(t);
      } else return false;
      return true;
    });
    if (!c->directives.empty()) c->nativeTag = &c->directives.front();
    if (peekIs("extends")) {
      next();
      if (c->isInterface) {
        c->interfaces.push_back(type());
        while (peekIs(",")) {
          next();
          c->interfaces.push_back(type());
        }
      } else {
        c->base = type();
      }
    }
    if (peekIs("implements")) {
      if (c->isInterface) fail(pos(), "an interface extends other interfaces; it does not implement them");
      next();
      c->interfaces.push_back(type());
      while (peekIs(",")) {
        next();
        c->interfaces.push_back(type());
      }
    }
    m_block.classes.push_back(c);
    // The static initializer is the first method of its class.
    c->cinit = newMethod(MethodRole::Cinit, c->pos);
    c->cinit->cls = c;
    c->cinit->scope = c->scope;
    c->cinit->attrs.isStatic = true;
    if (classNoBody) c->cinit->body = BodyKind::NoBody;
    if (c->writtenCinit) {
      if (c->storeConstants)
        fail(c->pos, "a static initializer is either [StoreConstants] or [Body], not both");
      c->cinit->body = BodyKind::Hand;
      c->cinit->writtenBody = true;
    }
    if (c->storeConstants) {
      c->cinit->body = BodyKind::StoreConstants;
      c->cinit->temporaryBody = c->storeConstantsTemporary;
    }
    checkAssertion(c->cinit, classLine);
    expect("{");
    while (!peekIs("}")) {
      if (at(Tok::End)) fail(pos(), "the class body is not closed");
      std::vector<Tag> mtags = parseTags();
      std::vector<Tag> attached;
      for (Tag& t : mtags) {
        if (t.name == "Name" || t.name == "String") freeStanding(t, c->scope);
        else attached.push_back(t);
      }
      if (peekIs("}")) {
        if (!attached.empty())
          fail(attached.front().pos, "[" + attached.front().name + "] is not followed by a definition");
        break;
      }
      member(c, attached, classNoBody);
    }
    int closeLine = tok().line;
    expect("}");
    if (!c->iinit) {
      // No declared constructor: the implicit one closes the class.
      c->iinit = newMethod(MethodRole::Iinit, {m_file.path, closeLine});
      c->iinit->cls = c;
      c->iinit->scope = c->scope;
      c->iinit->name = c->name;
      if (classNoBody) c->iinit->body = BodyKind::NoBody;
      if (c->constructSuper) {
        c->iinit->body = BodyKind::ConstructSuper;
        c->iinit->temporaryBody = c->constructSuperTemporary;
      }
      checkAssertion(c->iinit, closeLine);
    }
    m_script->traits.push_back({Member::ClassTrait, nullptr, nullptr, c});
  }

  // [Handler] (plain), [Handler(direct)] or [Handler(member="Type::function")].
  void handlerTag(Method* m, const Tag& t) {
    const std::string* member = t.find("member");
    const std::string* form = t.positional(0);
    if (t.items.empty()) m->handler = HandlerForm::Plain;
    else if (t.items.size() == 1 && form && *form == "direct") m->handler = HandlerForm::Direct;
    else if (t.items.size() == 1 && member && member->find("::") != std::string::npos) {
      m->handler = HandlerForm::Member;
      m->handlerMember = *member;
    } else fail(t.pos, "[Handler] takes no argument, direct, or member=\"Type::function\"");
  }

  void member(Class* c, std::vector<Tag>& tags, bool classNoBody) {
    SourcePos start = pos();
    Attrs a = attributes();
    if (a.isDynamic) fail(start, "dynamic belongs to classes");
    if (c->isInterface &&
        (a.access != Access::Default || a.isStatic || a.isFinal || a.isOverride || a.isNative))
      fail(start, "interface methods take no attributes");
    if (a.access == Access::Default) a.access = Access::Internal;
    if (peekIs("function")) {
      Method* m = function(c->scope, a, tags, c);
      if (classNoBody && !m->boundDespiteNoBody() &&
          (m->body == BodyKind::Hand || m->body == BodyKind::Native))
        m->body = BodyKind::NoBody;
      if (m->role == MethodRole::Closure || m->role == MethodRole::Iinit) return;
      (a.isStatic ? c->classTraits : c->instanceTraits).push_back({Member::MethodTrait, nullptr, m, nullptr});
    } else if (peekIs("var") || peekIs("const")) {
      if (c->isInterface) fail(start, "an interface declares no variables");
      Slot* s = slotDecl(c->scope, a, tags);
      (a.isStatic ? c->classTraits : c->instanceTraits).push_back({Member::SlotTrait, s, nullptr, nullptr});
    } else {
      fail(pos(), "expected a member declaration but found " + describe(tok()));
    }
  }

  // ---- functions
  Method* function(const Scope& scope, const Attrs& a, std::vector<Tag>& tags, Class* c) {
    int line = tok().line;
    SourcePos start = pos();
    expect("function");
    bool isClosure = std::any_of(tags.begin(), tags.end(), [](const Tag& t) { return t.name == "Closure"; });
    MethodRole role = c ? MethodRole::Method : MethodRole::Function;
    if ((peekIs("get") || peekIs("set")) && tok(1).kind == Tok::Ident) {
      role = tok().text == "get" ? MethodRole::Getter : MethodRole::Setter;
      next();
    }
    std::string name;
    if (at(Tok::Ident)) name = next().text;
    else if (!isClosure) fail(pos(), "expected a function name but found " + describe(tok()));
    bool isCtor = c && !isClosure && role == MethodRole::Method && name == c->name;
    if (isClosure) {
      if (role == MethodRole::Getter || role == MethodRole::Setter)
        fail(start, "a closure cannot be a getter or setter");
      role = MethodRole::Closure;
    }
    if (isCtor) {
      if (c->isInterface) fail(start, "an interface has no constructor");
      if (c->iinit) fail(start, "a second constructor for " + c->name);
      role = MethodRole::Iinit;
    }
    Method* m = newMethod(role, start);
    m->name = name;
    m->attrs = a;
    m->cls = c;
    m->scope = scope;
    if (a.isNative) m->body = BodyKind::Native;
    if (c && c->isInterface && role != MethodRole::Iinit) m->body = BodyKind::Abstract;
    if (isCtor) {
      c->iinit = m;
      if (c->constructSuper) {
        m->body = BodyKind::ConstructSuper;
        m->temporaryBody = c->constructSuperTemporary;
      }
    }
    Target target = role == MethodRole::Closure                                  ? Target::Closure
                    : role == MethodRole::Iinit                                  ? Target::Constructor
                    : (role == MethodRole::Getter || role == MethodRole::Setter) ? Target::Accessor
                                                                                 : Target::Method;
    bool noBody = m_fileNoBody;
    m->metadata = directives(tags, target, [&](const Tag& t) {
      if (t.name == "NeedArguments") m->needArguments = true;
      else if (t.name == "NeedActivation") m->needActivation = true;
      else if (t.name == "SetDxns") m->setDxns = true;
      else if (t.name == "IgnoreExtraArgs") m->ignoreExtraArgs = true;
      else if (t.name == "ParamNames") m->paramNames = true;
      else if (t.name == "NoBody") noBody = true;
      else if (t.name == "CppName") m->cppOverride = tagText(t);
      else if (t.name == "ApiVersion" && target != Target::Closure && target != Target::Constructor)
        m->apiVersion = tagNumber(t);
      else if (t.name == "Closure" && target == Target::Closure) {
        if (const std::string* n = t.positional(0)) m->name = *n;
        else if (const std::string* n2 = t.find("name")) m->name = *n2;
      } else if (t.name == "Handler" && a.isNative) {
        handlerTag(m, t);
      } else if (t.name == "Body" && !a.isNative && t.items.empty()) {
        m->writtenBody = true;
      } else if (t.name == "ConstructSuper" && target == Target::Constructor) {
        m->body = BodyKind::ConstructSuper;
        m->temporaryBody = temporaryFlag(t);
      } else if ((t.name == "GetSlot" && role == MethodRole::Getter) ||
                 (t.name == "SetSlot" && role == MethodRole::Setter)) {
        m->body = role == MethodRole::Getter ? BodyKind::GetSlot : BodyKind::SetSlot;
        m->mechanicalSlot = tagText(t);
      } else return false;
      return true;
    });
    if (noBody && !m->boundDespiteNoBody() && (m->body == BodyKind::Hand || m->body == BodyKind::Native))
      m->body = BodyKind::NoBody;
    if (role == MethodRole::Closure && !m->metadata.empty())
      fail(m->metadata.front().pos, "metadata on a closure has no trait to carry it");
    if (role == MethodRole::Iinit && !m->metadata.empty())
      fail(m->metadata.front().pos, "metadata on a constructor has no trait to carry it");
    if (a.isNative && m->body != BodyKind::Native && m->body != BodyKind::NoBody)
      fail(start, "a native method has no generated body");
    checkAssertion(m, line);
    parameters(m);
    if (peekIs(":")) {
      next();
      if (role == MethodRole::Iinit) fail(pos(), "a constructor declares no result type");
      m->returnType = type(true);
    }
    if (peekIs("{")) {
      if (!m->needActivation)
        fail(pos(), "only a [NeedActivation] method may list activation slots in braces");
      next();
      while (!peekIs("}")) {
        if (at(Tok::End)) fail(pos(), "the activation slot list is not closed");
        std::vector<Tag> stags = parseTags();
        Attrs sa = attributes();
        if (sa.access == Access::Default) sa.access = Access::Internal;
        if (sa.isStatic || sa.isFinal || sa.isOverride || sa.isNative || sa.isDynamic ||
            sa.access == Access::Protected)
          fail(pos(), "activation slots take only an access attribute");
        if (!peekIs("var") && !peekIs("const"))
          fail(pos(), "an activation declares only var and const slots");
        Slot* s = slotDecl(scope, sa, stags);
        m->activation.push_back(*s);
      }
      next();
    } else {
      expect(";");
    }
    return m;
  }

  void parameters(Method* m) {
    expect("(");
    bool seenDefault = false;
    while (!peekIs(")")) {
      if (m->hasRest) fail(pos(), "the rest parameter must be the last one");
      if (peekIs("...")) {
        next();
        m->hasRest = true;
        m->restName = ident("the rest parameter's name");
        if (peekIs(":")) {
          next();
          TypeExpr t = type();
          if (t.text() != "Array") fail(t.pos, "a rest parameter is an Array");
        }
      } else {
        Param p;
        p.pos = pos();
        p.name = ident("a parameter name");
        if (peekIs(":")) {
          next();
          p.type = type();
        }
        if (peekIs("=")) {
          next();
          p.defaultValue = value();
          seenDefault = true;
        } else if (seenDefault) {
          fail(p.pos, "parameter '" + p.name + "' follows an optional parameter and needs a default");
        }
        m->params.push_back(std::move(p));
      }
      if (!peekIs(",")) break;
      next();
    }
    expect(")");
  }

  // ---- slots
  Slot* newSlot(const Scope& scope, const Attrs& a) {
    auto owned = std::make_unique<Slot>();
    Slot* s = owned.get();
    m_block.slotStore.push_back(std::move(owned));
    s->attrs = a;
    s->scope = scope;
    return s;
  }

  // The directives a slot or namespace declaration may carry; the rest is metadata.
  void slotDirectives(Slot* s, std::vector<Tag>& tags, Target target) {
    s->metadata = directives(tags, target, [&](const Tag& t) {
      if (t.name == "Slot") s->explicitId = tagNumber(t);
      else if (t.name == "ApiVersion") s->apiVersion = tagNumber(t);
      else if (t.name == "CppName") s->cppOverride = tagText(t);
      else return false;
      return true;
    });
  }

  Slot* slotDecl(const Scope& scope, const Attrs& a, std::vector<Tag>& tags) {
    Slot* s = newSlot(scope, a);
    s->isConst = peekIs("const");
    next();
    s->pos = pos();
    if (a.isNative || a.isDynamic || a.isOverride)
      fail(s->pos, "native, dynamic and override do not apply to variables");
    s->name = ident("a variable name");
    if (peekIs(":")) {
      next();
      s->type = type();
    }
    if (peekIs("=")) {
      next();
      s->value = value();
    }
    expect(";");
    slotDirectives(s, tags, Target::Slot);
    return s;
  }

  Slot* namespaceDecl(const Scope& scope, const Attrs& a, std::vector<Tag>& tags) {
    Slot* s = newSlot(scope, a);
    expect("namespace");
    s->pos = pos();
    s->isConst = true;
    s->isNamespaceDecl = true;
    s->name = ident("a namespace name");
    if (peekIs("=")) {
      next();
      if (!at(Tok::String)) fail(pos(), "a namespace is declared with its URI as a string");
      s->namespaceUri = next().text;
    } else {
      // No URI given: the namespace is named after its package and name.
      s->namespaceUri = (scope.pkg->package.empty() ? "" : scope.pkg->package + ":") + s->name;
    }
    expect(";");
    slotDirectives(s, tags, Target::NamespaceDecl);
    return s;
  }

 public:
  // ---- types and values (also used for texts inside tags)
  TypeExpr type(bool voidAllowed = false) {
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
      t.param = std::make_shared<TypeExpr>(type());
      expect(">");
    }
    return t;
  }

  NsExpr nsExpr() {
    NsExpr n;
    n.pos = pos();
    std::string w = ident("a namespace");
    static const std::pair<const char*, NsExpr::Kind> words[] = {
        {"public", NsExpr::Public},       {"internal", NsExpr::Internal},
        {"protected", NsExpr::Protected}, {"staticprotected", NsExpr::StaticProtected},
        {"private", NsExpr::Private},     {"explicit", NsExpr::Explicit},
        {"namespace", NsExpr::Literal}};
    n.kind = NsExpr::Named;
    for (auto& [word, kind] : words)
      if (w == word) n.kind = kind;
    if (n.kind == NsExpr::Named) {
      n.arg = w;
      n.hasArg = true;
      return n;
    }
    if (peekIs("(")) {
      next();
      if (!at(Tok::String)) fail(pos(), "a namespace argument is a string");
      n.arg = next().text;
      n.hasArg = true;
      expect(")");
    }
    if ((n.kind == NsExpr::Explicit || n.kind == NsExpr::Literal) && !n.hasArg)
      fail(n.pos, w + "(...) needs its URI");
    if (n.kind == NsExpr::Private && n.hasArg) fail(n.pos, "private takes no argument");
    return n;
  }

  ValueExpr value() {
    ValueExpr v;
    v.pos = pos();
    bool negative = false;
    if (peekIs("-")) {
      next();
      negative = true;
    }
    if (at(Tok::Number)) {
      std::string text = next().text;
      bool hex = text.size() > 2 && (text[1] == 'x' || text[1] == 'X');
      bool isDouble = !hex && text.find_first_of(".eE") != std::string::npos;
      if (isDouble) {
        v.kind = ValueExpr::Double;
        v.number = std::strtod(text.c_str(), nullptr);
      } else {
        unsigned long long n = std::strtoull(text.c_str(), nullptr, hex ? 16 : 10);
        if (n > (1ull << 53)) {
          v.kind = ValueExpr::Double;
          v.number = double(n);
        } else {
          v.kind = ValueExpr::Integer;
          v.integer = int64_t(n);
        }
      }
      if (negative) {
        v.integer = -v.integer;
        v.number = -v.number;
        if (v.kind == ValueExpr::Integer && v.integer == 0) {
          v.kind = ValueExpr::Double;  // -0 is a Number, not an int
          v.number = -0.0;
        }
      }
      return v;
    }
    if (at(Tok::String)) {
      if (negative) fail(v.pos, "a string cannot be negated");
      v.kind = ValueExpr::String;
      v.text = next().text;
      return v;
    }
    if (!at(Tok::Ident)) fail(pos(), "expected a constant value but found " + describe(tok()));
    std::string w = tok().text;
    if (w == "NaN" || w == "Infinity") {
      next();
      v.kind = ValueExpr::Double;
      v.number = w == "NaN" ? std::nan("") : (negative ? -HUGE_VAL : HUGE_VAL);
      return v;
    }
    if (negative) fail(v.pos, "only numbers can be negated");
    if (w == "true" || w == "false" || w == "null" || w == "undefined") {
      next();
      v.kind = w == "true"    ? ValueExpr::True
               : w == "false" ? ValueExpr::False
               : w == "null"  ? ValueExpr::Null
                              : ValueExpr::Undefined;
      return v;
    }
    v.kind = ValueExpr::Namespace;
    v.ns = nsExpr();
    return v;
  }

  void useTokens(LexedFile f) {
    m_file = std::move(f);
    m_tokenIndex = 0;
  }
  bool atEnd() const { return at(Tok::End); }
  bool atPunct(const std::string& s) const { return peekIs(s); }
  void skip() { next(); }

 private:
  Block& m_block;
  LexedFile m_file;
  size_t m_tokenIndex = 0;
  Script* m_script = nullptr;
  bool m_fileNoBody = false;
  bool m_pendingImplicitScript = true;
  std::shared_ptr<PackageScope> m_topPackage;
};

}  // namespace

void parseBlock(Block& block, const std::vector<std::string>& files) {
  Parser parser(block);
  for (const std::string& f : files) parser.parseFile(f);
  parser.finish();
}

TypeExpr parseTypeText(const std::string& text, const SourcePos& pos) {
  Block scratch;
  Parser parser(scratch);
  parser.useTokens(lexText(text, pos));
  TypeExpr t = parser.type();
  if (!parser.atEnd()) fail(pos, "'" + text + "' is not a type");
  return t;
}

NameText parseNameText(const std::string& text, const SourcePos& pos) {
  Block scratch;
  Parser parser(scratch);
  parser.useTokens(lexText(text, pos));
  NameText n;
  if (parser.atPunct("@")) {
    n.attribute = true;
    parser.skip();
  }
  // "ns::name" when a "::" follows the first word (or its argument).
  LexedFile probe = lexText(text, pos);
  bool qualified = std::any_of(probe.tokens.begin(), probe.tokens.end(),
                               [](const Token& t) { return t.kind == Tok::Punct && t.text == "::"; });
  if (qualified) {
    n.ns = parser.nsExpr();
    if (!parser.atPunct("::")) fail(pos, "'" + text + "' is not a name");
    parser.skip();
  }
  if (parser.atPunct("*")) {
    parser.skip();
  } else {
    TypeExpr t = parser.type();  // a dotted identifier
    if (t.param) fail(pos, "'" + text + "' is not a name");
    n.name = t.name;
  }
  if (!parser.atEnd()) fail(pos, "'" + text + "' is not a name");
  return n;
}

}  // namespace abcdecl
