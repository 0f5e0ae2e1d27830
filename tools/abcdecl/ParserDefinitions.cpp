// The declarations of a package block: imports, attributes, classes and
// their members, functions with their parameters and activation slots,
// variables, constants and namespace declarations.
// Invariant: a class's static initializer is numbered when the class opens,
// its constructor at its place (or when the class closes).
#include "Parser.h"

#include <algorithm>
#include <set>

namespace abcdecl {

namespace {

// Reads a package block by recursive descent: packageBlock handles free-standing tags, imports and
// used namespaces and passes the rest to definition, which reads the attributes and hands over to
// classDecl, function, slotDecl or namespaceDecl. classDecl reads its body through member, which
// reuses function and slotDecl. Each declaration receives its tags already parsed; directives
// change the new object and the remaining tags become its metadata. The block's stores own classes
// and slots, while trait lists hold raw pointers. m_script must be set before packageBlock runs,
// since definitions add their traits to it.
const std::set<std::string> kKeywords = {"package", "import", "use",       "class",   "interface", "function",
                                         "var",     "const",  "namespace", "extends", "implements"};

}  // namespace

void Parser::packageBlock() {
  expect("package");
  auto pkg = std::make_shared<PackageScope>();
  pkg->file = m_file.path;
  pkg->script = m_script;
  if (at(Tok::kIdent)) pkg->package = dottedName("a package name");
  expect("{");
  Scope scope{pkg, nullptr};
  while (!peekIs("}")) {
    if (at(Tok::kEnd)) fail(pos(), "the package block is not closed");
    std::vector<Tag> tags = parseTags();
    std::vector<Tag> attached;
    // [Name] and [String] act where they are written, so they are taken out before the check that
    // the remaining tags have a definition to attach to.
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
    // "import a.b.*;" leaves n as "a.b" and files it under importedPackages; "import a.b.C;" files
    // "a.b.C" under importedClasses. The star must come last, because the loop ends on it and a
    // semicolon is expected next.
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
    definition(scope, attached, Access::kInternal);
  }
  expect("}");
}

// Attributes may come in any order. Callers test access for kDefault to see that none was written,
// and then put in their own default.
Attrs Parser::attributes() {
  Attrs a;
  bool accessSet = false;
  auto setAccess = [&](Access acc, const std::string& user = {}) {
    if (accessSet) fail(pos(), "two access attributes on one definition");
    accessSet = true;
    a.access = acc;
    a.userNs = user;
  };
  // An unknown word counts as a user namespace only if another identifier follows: in "my_ns
  // function f()" my_ns becomes the access, while "my_ns;" is refused. kKeywords ends the list, so
  // that "function" itself is not taken for a namespace.
  while (at(Tok::kIdent) && !kKeywords.count(tok().text)) {
    const std::string& w = tok().text;
    if (w == "public") setAccess(Access::kPublic);
    else if (w == "private") setAccess(Access::kPrivate);
    else if (w == "protected") setAccess(Access::kProtected);
    else if (w == "internal") setAccess(Access::kInternal);
    else if (w == "static") a.isStatic = true;
    else if (w == "final") a.isFinal = true;
    else if (w == "override") a.isOverride = true;
    else if (w == "native") a.isNative = true;
    else if (w == "dynamic") a.isDynamic = true;
    else if (tok(1).kind == Tok::kIdent) setAccess(Access::kUser, w);
    else fail(pos(), "unexpected '" + w + "'");
    next();
  }
  return a;
}

void Parser::definition(const Scope& scope, std::vector<Tag>& tags, Access defaultAccess) {
  SourcePos start = pos();
  Attrs a = attributes();
  if (a.access == Access::kDefault) a.access = defaultAccess;
  if (a.access == Access::kProtected) fail(start, "protected belongs to class members");
  if (a.isStatic || a.isOverride) fail(start, "static and override belong to class members");
  if (peekIs("class") || peekIs("interface")) {
    classDecl(scope, a, tags);
  } else if (peekIs("function")) {
    Method* m = function(scope, a, tags, nullptr);
    // A closure is numbered like other methods but gets no trait in the script.
    if (m->role != MethodRole::kClosure)
      scope.pkg->script->traits.push_back({Member::kMethodTrait, nullptr, m, nullptr});
  } else if (peekIs("var") || peekIs("const")) {
    Slot* s = slotDecl(scope, a, tags);
    scope.pkg->script->traits.push_back({Member::kSlotTrait, s, nullptr, nullptr});
  } else if (peekIs("namespace")) {
    Slot* s = namespaceDecl(scope, a, tags);
    scope.pkg->script->traits.push_back({Member::kSlotTrait, s, nullptr, nullptr});
  } else {
    fail(pos(), "expected a definition but found " + describe(tok()));
  }
}

void Parser::classDecl(const Scope& outer, const Attrs& a, std::vector<Tag>& tags) {
  auto owned = std::make_unique<Class>();
  Class* c = owned.get();
  // The store takes ownership; it holds the Class by unique_ptr, so c stays valid when the store
  // grows.
  m_block.classStore.push_back(std::move(owned));
  c->isInterface = peekIs("interface");
  // The number assertion of the static initializer belongs on the line of the class or interface
  // keyword, even if the header runs over several lines.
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
  // Each class takes the next id from the block's counter, so the classes of one block get
  // different ids.
  c->privateId = m_block.nextPrivateId++;
  bool classNoBody = m_fileNoBody;
  Target target = c->isInterface ? Target::kInterface : Target::kClass;
  // Returning false makes directives() refuse the tag, which is how [ConstructSuper] and [native]
  // are kept off interfaces and a [Body] with arguments off both targets. Tags that are not
  // directives never reach the lambda and become metadata.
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
  // Taken once all tags are read, because a further push_back could move the elements and leave
  // the pointer dangling.
  if (!c->directives.empty()) c->nativeTag = &c->directives.front();
  if (peekIs("extends")) {
    next();
    // An interface may extend several others, and they go into interfaces; a class names a single
    // base.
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
  // Listed before the body is read, so the classes stand in the order of their headers.
  m_block.classes.push_back(c);
  // The static initializer is the first method of its class.
  c->cinit = newMethod(MethodRole::kCinit, c->pos);
  c->cinit->cls = c;
  c->cinit->scope = c->scope;
  c->cinit->attrs.isStatic = true;
  // Later settings win: [NoBody] gives way to [Body] or [StoreConstants] below, so a class can
  // drop its other bodies and keep its static initializer.
  if (classNoBody) c->cinit->body = BodyKind::kNoBody;
  if (c->writtenCinit) {
    if (c->storeConstants)
      fail(c->pos, "a static initializer is either [StoreConstants] or [Body], not both");
    c->cinit->body = BodyKind::kHand;
    c->cinit->writtenBody = true;
  }
  if (c->storeConstants) {
    c->cinit->body = BodyKind::kStoreConstants;
    c->cinit->temporaryBody = c->storeConstantsTemporary;
  }
  checkAssertion(c->cinit, classLine);
  expect("{");
  while (!peekIs("}")) {
    if (at(Tok::kEnd)) fail(pos(), "the class body is not closed");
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
  // An implicit constructor has no line of its own, so its number assertion goes beside the
  // closing brace.
  int closeLine = tok().line;
  expect("}");
  // Interfaces always take this branch, because function() refuses them a constructor.
  if (!c->iinit) {
    // No declared constructor: the implicit one closes the class.
    c->iinit = newMethod(MethodRole::kIinit, {m_file.path, closeLine});
    c->iinit->cls = c;
    c->iinit->scope = c->scope;
    c->iinit->name = c->name;
    if (classNoBody) c->iinit->body = BodyKind::kNoBody;
    // Comes after the [NoBody] case, so [ConstructSuper] on the class wins over it.
    if (c->constructSuper) {
      c->iinit->body = BodyKind::kConstructSuper;
      c->iinit->temporaryBody = c->constructSuperTemporary;
    }
    checkAssertion(c->iinit, closeLine);
  }
  m_script->traits.push_back({Member::kClassTrait, nullptr, nullptr, c});
}

// Only one form may be given: direct and member= together make two items and are refused. The
// member text is kept whole and must contain "::".
void Parser::handlerTag(Method* m, const Tag& t) {
  const std::string* member = t.find("member");
  const std::string* form = t.positional(0);
  if (t.items.empty()) m->handler = HandlerForm::kPlain;
  else if (t.items.size() == 1 && form && *form == "direct") m->handler = HandlerForm::kDirect;
  else if (t.items.size() == 1 && member && member->find("::") != std::string::npos) {
    m->handler = HandlerForm::kMember;
    m->handlerMember = *member;
  } else fail(t.pos, "[Handler] takes no argument, direct, or member=\"Type::function\"");
}

void Parser::member(Class* c, std::vector<Tag>& tags, bool classNoBody) {
  SourcePos start = pos();
  Attrs a = attributes();
  if (a.isDynamic) fail(start, "dynamic belongs to classes");
  // Tested before the default is filled in, while kDefault still means that no access was written.
  if (c->isInterface &&
      (a.access != Access::kDefault || a.isStatic || a.isFinal || a.isOverride || a.isNative))
    fail(start, "interface methods take no attributes");
  if (a.access == Access::kDefault) a.access = Access::kInternal;
  if (peekIs("function")) {
    Method* m = function(c->scope, a, tags, c);
    // A class-wide [NoBody] affects hand-written and native methods; abstract ones and generated
    // bodies such as kGetSlot or kConstructSuper stay. function() applies the file-wide and the
    // method's own [NoBody] by the same test.
    if (classNoBody && !m->boundDespiteNoBody() &&
        (m->body == BodyKind::kHand || m->body == BodyKind::kNative))
      m->body = BodyKind::kNoBody;
    // Closures get no trait, and the constructor is reached through c->iinit instead.
    if (m->role == MethodRole::kClosure || m->role == MethodRole::kIinit) return;
    (a.isStatic ? c->classTraits : c->instanceTraits).push_back({Member::kMethodTrait, nullptr, m, nullptr});
  } else if (peekIs("var") || peekIs("const")) {
    if (c->isInterface) fail(start, "an interface declares no variables");
    Slot* s = slotDecl(c->scope, a, tags);
    (a.isStatic ? c->classTraits : c->instanceTraits).push_back({Member::kSlotTrait, s, nullptr, nullptr});
  } else {
    fail(pos(), "expected a member declaration but found " + describe(tok()));
  }
}

// Settles the role first, because newMethod needs it, then applies the directives and reads the
// signature last. c is null for a function outside a class. Adding the trait is left to the
// caller.
Method* Parser::function(const Scope& scope, const Attrs& a, std::vector<Tag>& tags, Class* c) {
  int line = tok().line;
  SourcePos start = pos();
  expect("function");
  // Looked for ahead of directives(), since a closure may lack a name and its role must be known
  // before the method is created.
  bool isClosure = std::any_of(tags.begin(), tags.end(), [](const Tag& t) { return t.name == "Closure"; });
  MethodRole role = c ? MethodRole::kMethod : MethodRole::kFunction;
  // "get" marks an accessor only when a name follows: "function get size()" is a getter, while
  // "function get()" is a method called get.
  if ((peekIs("get") || peekIs("set")) && tok(1).kind == Tok::kIdent) {
    role = tok().text == "get" ? MethodRole::kGetter : MethodRole::kSetter;
    next();
  }
  std::string name;
  if (at(Tok::kIdent)) name = next().text;
  else if (!isClosure) fail(pos(), "expected a function name but found " + describe(tok()));
  // In class A, "function A()" is the constructor, but "function get A()" is a getter because role
  // has already changed.
  bool isCtor = c && !isClosure && role == MethodRole::kMethod && name == c->name;
  if (isClosure) {
    if (role == MethodRole::kGetter || role == MethodRole::kSetter)
      fail(start, "a closure cannot be a getter or setter");
    role = MethodRole::kClosure;
  }
  if (isCtor) {
    if (c->isInterface) fail(start, "an interface has no constructor");
    if (c->iinit) fail(start, "a second constructor for " + c->name);
    role = MethodRole::kIinit;
  }
  // The method's number is fixed here, before its parameters and activation slots are read.
  Method* m = newMethod(role, start);
  m->name = name;
  m->attrs = a;
  m->cls = c;
  m->scope = scope;
  if (a.isNative) m->body = BodyKind::kNative;
  if (c && c->isInterface && role != MethodRole::kIinit) m->body = BodyKind::kAbstract;
  if (isCtor) {
    // Recording the constructor makes a second one fail and keeps classDecl from adding the
    // implicit one.
    c->iinit = m;
    if (c->constructSuper) {
      m->body = BodyKind::kConstructSuper;
      m->temporaryBody = c->constructSuperTemporary;
    }
  }
  Target target = role == MethodRole::kClosure                                   ? Target::kClosure
                  : role == MethodRole::kIinit                                   ? Target::kConstructor
                  : (role == MethodRole::kGetter || role == MethodRole::kSetter) ? Target::kAccessor
                                                                                 : Target::kMethod;
  bool noBody = m_fileNoBody;
  // Some directives depend on context: [Handler] needs the native attribute, [Body] its absence,
  // [GetSlot] a getter and [SetSlot] a setter. In other places they fall through to false and are
  // refused.
  m->metadata = directives(tags, target, [&](const Tag& t) {
    if (t.name == "NeedArguments") m->needArguments = true;
    else if (t.name == "NeedActivation") m->needActivation = true;
    else if (t.name == "SetDxns") m->setDxns = true;
    else if (t.name == "IgnoreExtraArgs") m->ignoreExtraArgs = true;
    else if (t.name == "ParamNames") m->paramNames = true;
    else if (t.name == "NoBody") noBody = true;
    else if (t.name == "CppName") m->cppOverride = tagText(t);
    else if (t.name == "ApiVersion" && target != Target::kClosure && target != Target::kConstructor)
      m->apiVersion = tagNumber(t);
    else if (t.name == "Closure" && target == Target::kClosure) {
      // A name given in the tag replaces the one in the declaration; the positional form is tried
      // before name=.
      if (const std::string* n = t.positional(0)) m->name = *n;
      else if (const std::string* n2 = t.find("name")) m->name = *n2;
    } else if (t.name == "Handler" && a.isNative) {
      handlerTag(m, t);
    } else if (t.name == "Body" && !a.isNative) {
      m->writtenBody = true;
      m->temporaryBody = temporaryFlag(t);
    } else if (t.name == "ConstructSuper" && target == Target::kConstructor) {
      m->body = BodyKind::kConstructSuper;
      m->temporaryBody = temporaryFlag(t);
    } else if ((t.name == "GetSlot" && role == MethodRole::kGetter) ||
               (t.name == "SetSlot" && role == MethodRole::kSetter)) {
      m->body = role == MethodRole::kGetter ? BodyKind::kGetSlot : BodyKind::kSetSlot;
      m->mechanicalSlot = tagText(t);
    } else return false;
    return true;
  });
  // Decided after all tags are seen, so [NoBody] and [ConstructSuper] give the same result in
  // either order: the generated body stays.
  if (noBody && !m->boundDespiteNoBody() && (m->body == BodyKind::kHand || m->body == BodyKind::kNative))
    m->body = BodyKind::kNoBody;
  if (role == MethodRole::kClosure && !m->metadata.empty())
    fail(m->metadata.front().pos, "metadata on a closure has no trait to carry it");
  if (role == MethodRole::kIinit && !m->metadata.empty())
    fail(m->metadata.front().pos, "metadata on a constructor has no trait to carry it");
  // A native method starts as kNative, so a body other than kNative or kNoBody shows that a
  // directive such as [GetSlot] replaced it.
  if (a.isNative && m->body != BodyKind::kNative && m->body != BodyKind::kNoBody)
    fail(start, "a native method has no generated body");
  // Uses the line of the function keyword, so the assertion belongs there even when the parameters
  // spread over several lines.
  checkAssertion(m, line);
  parameters(m);
  if (peekIs(":")) {
    next();
    if (role == MethodRole::kIinit) fail(pos(), "a constructor declares no result type");
    // The argument permits void, which parameters and variables do not ask for.
    m->returnType = type(true);
  }
  // The braces hold slots, not statements, as in "{ var x:int; }", and take the place of the final
  // semicolon.
  if (peekIs("{")) {
    if (!m->needActivation) fail(pos(), "only a [NeedActivation] method may list activation slots in braces");
    next();
    while (!peekIs("}")) {
      if (at(Tok::kEnd)) fail(pos(), "the activation slot list is not closed");
      std::vector<Tag> stags = parseTags();
      Attrs sa = attributes();
      if (sa.access == Access::kDefault) sa.access = Access::kInternal;
      if (sa.isStatic || sa.isFinal || sa.isOverride || sa.isNative || sa.isDynamic ||
          sa.access == Access::kProtected)
        fail(pos(), "activation slots take only an access attribute");
      if (!peekIs("var") && !peekIs("const")) fail(pos(), "an activation declares only var and const slots");
      Slot* s = slotDecl(scope, sa, stags);
      // The method keeps a copy, so s must be complete here; later changes to the slot in
      // slotStore would not reach the activation.
      m->activation.push_back(*s);
    }
    next();
  } else {
    expect(";");
  }
  return m;
}

void Parser::parameters(Method* m) {
  expect("(");
  bool seenDefault = false;
  while (!peekIs(")")) {
    // If the loop is still running with hasRest set, something followed the rest parameter:
    // "(...args, b)" fails at b.
    if (m->hasRest) fail(pos(), "the rest parameter must be the last one");
    if (peekIs("...")) {
      next();
      m->hasRest = true;
      m->restName = ident("the rest parameter's name");
      if (peekIs(":")) {
        next();
        // The type is read just to be checked; the method keeps hasRest and the name.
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
      // Once one parameter has a default, later ones need one too: "(a:int, b:int = 1, c:int)"
      // fails at c. A rest parameter may still follow.
      if (peekIs("=")) {
        next();
        p.defaultValue = value();
        seenDefault = true;
      } else if (seenDefault) {
        fail(p.pos, "parameter '" + p.name + "' follows an optional parameter and needs a default");
      }
      m->params.push_back(std::move(p));
    }
    // Without a comma the list must end, so "(a b)" fails at the closing expect.
    if (!peekIs(",")) break;
    next();
  }
  expect(")");
}

// The block owns the slot and the returned pointer is for use only; callers still have to fill in
// the position, name and flags.
Slot* Parser::newSlot(const Scope& scope, const Attrs& a) {
  auto owned = std::make_unique<Slot>();
  Slot* s = owned.get();
  m_block.slotStore.push_back(std::move(owned));
  s->attrs = a;
  s->scope = scope;
  return s;
}

void Parser::slotDirectives(Slot* s, std::vector<Tag>& tags, Target target) {
  s->metadata = directives(tags, target, [&](const Tag& t) {
    if (t.name == "Slot") s->explicitId = tagNumber(t);
    else if (t.name == "ApiVersion") s->apiVersion = tagNumber(t);
    else if (t.name == "CppName") s->cppOverride = tagText(t);
    else return false;
    return true;
  });
}

Slot* Parser::slotDecl(const Scope& scope, const Attrs& a, std::vector<Tag>& tags) {
  Slot* s = newSlot(scope, a);
  s->isConst = peekIs("const");
  next();
  // Recorded after the keyword is skipped, so it marks the variable's name.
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
    if (peekIs("[")) {
      next();
      // "= []" gives an empty list, which differs from a variable without a list, where arrayOf
      // stays unset. "= [A, B]" stores the names A and B as text.
      s->arrayOf.emplace();
      while (!peekIs("]")) {
        // A comma is required before each name but the first, so "[A, ]" fails when ident() meets
        // the bracket.
        if (!s->arrayOf->empty()) expect(",");
        s->arrayOf->push_back(ident("a static constant's name"));
      }
      next();
    } else {
      s->value = value();
    }
  }
  expect(";");
  // The tags were read before the declaration but are applied after it, so an error in the
  // declaration itself is reported first.
  slotDirectives(s, tags, Target::kSlot);
  return s;
}

Slot* Parser::namespaceDecl(const Scope& scope, const Attrs& a, std::vector<Tag>& tags) {
  Slot* s = newSlot(scope, a);
  expect("namespace");
  s->pos = pos();
  // A namespace is held as a constant slot, which lets definition() add it to the script as a slot
  // trait, like a variable.
  s->isConst = true;
  s->isNamespaceDecl = true;
  s->name = ident("a namespace name");
  // Without a URI, "namespace ns;" in package a.b gets "a.b:ns", and in the unnamed package just
  // "ns".
  if (peekIs("=")) {
    next();
    if (!at(Tok::kString)) fail(pos(), "a namespace is declared with its URI as a string");
    s->namespaceUri = next().text;
  } else {
    // No URI given: the namespace is named after its package and name.
    s->namespaceUri = (scope.pkg->package.empty() ? "" : scope.pkg->package + ":") + s->name;
  }
  expect(";");
  slotDirectives(s, tags, Target::kNamespaceDecl);
  return s;
}

}  // namespace abcdecl
