// Recursive-descent parser of declaration files: a file's scripts and tags,
// the token helpers, and the entry points. It builds the Block model and
// gives each method its number as the declaration is read.
// Invariant: directive tags (the reserved names below) are consumed here and
// never reach the block's metadata; every other tag is kept as metadata.
#include "DeclParser.h"

#include "Parser.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace abcdecl {

namespace {

// Tag names are matched exactly, letter case included, so "native" is a directive and "Native" is
// not. A new directive must be listed here as well as handled where it is read, since
// isDirectiveTag answers from this set alone.
const std::set<std::string> kDirectiveTags = {
    "Script",         "Name",           "String",          "NoBody",     "NeedArguments",
    "NeedActivation", "SetDxns",        "IgnoreExtraArgs", "ParamNames", "Closure",
    "Slot",           "ClassId",        "ApiVersion",      "CppName",    "GetSlot",
    "SetSlot",        "StoreConstants", "ConstructSuper",  "native",     "Handler",
    "Body",           "InitScript"};

}  // namespace

bool isDirectiveTag(const std::string& name) { return kDirectiveTags.count(name) != 0; }

std::string_view targetName(Target t) {
  switch (t) {
    case Target::kMethod:
      return "a method";
    case Target::kClosure:
      return "a closure";
    case Target::kConstructor:
      return "a constructor";
    case Target::kAccessor:
      return "a getter or setter";
    case Target::kSlot:
      return "a variable or constant";
    case Target::kClass:
      return "a class";
    case Target::kInterface:
      return "an interface";
    case Target::kNamespaceDecl:
      return "a namespace declaration";
  }
  // Reached just for a value with no case above. The switch has no default, so a compiler can warn
  // when a new Target is left out.
  return "a definition";
}

// An empty key asks for the first positional value and falls back to index=, so [Script(5)] and
// [Script(index=5)] both give 5. A sign, a blank or an empty value is refused, as digits alone
// pass the test.
uint32_t tagNumber(const Tag& t, std::string_view key) {
  const std::string* v = key.empty() ? t.positional(0) : t.find(key);
  if (!v && key.empty()) v = t.find("index");
  if (!v || v->empty() || v->find_first_not_of("0123456789") != std::string::npos)
    fail(t.pos, "[" + t.name + "] needs an unsigned number");
  // Digit strings too long for the type make strtoull return its maximum, so they too fail the
  // range test below. The largest number accepted is 2^30 - 1.
  unsigned long long n = std::strtoull(v->c_str(), nullptr, 10);
  if (n >= (1ull << 30)) fail(t.pos, "[" + t.name + "] number out of range");
  return uint32_t(n);
}

// True for the single positional word temporary, false for a tag without arguments. There is no
// return after the last call, so this relies on fail never returning, as the pointer uses after
// other checks in this file do.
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

// Reads one file into the shared block. The last script stays open on return, so that the next
// file can continue it with [Script(continued)]; otherwise that file's first [Script] or
// definition closes it.
void Parser::parseFile(const std::string& path) {
  m_file = lexFile(path);
  m_tokenIndex = 0;
  m_fileNoBody = false;
  m_pendingImplicitScript = true;
  bool firstItem = true;
  while (!at(Tok::kEnd)) {
    // The whole run of tags is read before any is handled, so the peekIs("package") tests below
    // look at the token after the last tag, not at the next tag.
    std::vector<Tag> tags = parseTags();
    std::vector<Tag> attached;
    bool initScript = false, writtenInit = false;
    for (Tag& t : tags) {
      if (t.name == "Script") {
        scriptTag(t, firstItem);
      } else if (t.name == "InitScript" && attached.empty()) {
        if (!t.items.empty()) fail(t.pos, "[InitScript] takes no arguments");
        initScript = true;
      } else if (t.name == "Body" && attached.empty() && (peekIs("package") || at(Tok::kEnd))) {
        if (!t.items.empty()) fail(t.pos, "[Body] takes no arguments");
        writtenInit = true;
      } else if (t.name == "Name" || t.name == "String") {
        freeStanding(t, topScope());
      } else if (t.name == "NoBody" && attached.empty() && (peekIs("package") || at(Tok::kEnd))) {
        m_fileNoBody = true;
        if (m_script) m_script->noBody = true;
      } else {
        // Once one tag is attached, a later [InitScript], [Body] or [NoBody] in the same run lands
        // here too and goes to the definition that follows.
        attached.push_back(t);
      }
      firstItem = false;
    }
    // The flags are applied after the loop because a [Script] later in the same run opens a new
    // script: with [InitScript] [Script(3)] the flag belongs to script 3.
    if (initScript || writtenInit) {
      ensureScript();
      m_script->initScript = m_script->initScript || initScript;
      m_script->writtenInit = m_script->writtenInit || writtenInit;
      // Tests the merged flags, so the two tags also clash when they stand in separate places of
      // one script.
      if (m_script->initScript && m_script->writtenInit)
        fail(tags.front().pos, "a script initializer is either [InitScript] or [Body], not both");
    }
    if (at(Tok::kEnd)) {
      if (!attached.empty())
        fail(attached.front().pos, "[" + attached.front().name + "] is not followed by a definition");
      break;
    }
    // Must come before topScope(), which records the current script in the scope. A file that
    // holds nothing but [Name] and [String] tags leaves the loop above and opens no script.
    ensureScript();
    firstItem = false;
    if (peekIs("package")) {
      if (!attached.empty()) fail(attached.front().pos, "a tag cannot be attached to a package block");
      packageBlock();
    } else {
      // A definition outside the package block: private to its script.
      definition(topScope(), attached, Access::kPrivate);
    }
  }
  // checkAssertion erases each assertion it has matched, so what is left belongs to lines where no
  // method was checked.
  if (!m_file.assertions.empty())
    fail({m_file.path, m_file.assertions.begin()->first},
         "number assertion #" + std::to_string(m_file.assertions.begin()->second) +
             " is on a line that declares no method");
}

// Looking past the end gives the last token again, and next() never steps beyond it. The token
// list must therefore not be empty, and the loops that wait for Tok::kEnd count on it being last.
const Token& Parser::tok(size_t k) const {
  return m_file.tokens[std::min(m_tokenIndex + k, m_file.tokens.size() - 1)];
}

// Strings and numbers never match, so a quoted "package" is not taken for the keyword.
bool Parser::peekIs(std::string_view s, size_t k) const {
  const Token& t = tok(k);
  return (t.kind == Tok::kIdent || t.kind == Tok::kPunct) && t.text == s;
}

const Token& Parser::next() {
  const Token& t = tok();
  if (m_tokenIndex < m_file.tokens.size() - 1) ++m_tokenIndex;
  return t;
}

void Parser::expect(std::string_view s) {
  if (!peekIs(s)) fail(pos(), "expected '" + std::string(s) + "' but found " + describe(tok()));
  next();
}

std::string Parser::describe(const Token& t) {
  switch (t.kind) {
    case Tok::kEnd:
      return "the end of the file";
    case Tok::kString:
      return "a string";
    case Tok::kNumber:
      return "'" + t.text + "'";
    default:
      return "'" + t.text + "'";
  }
}

std::string Parser::ident(std::string_view what) {
  if (!at(Tok::kIdent)) fail(pos(), "expected " + std::string(what) + " but found " + describe(tok()));
  return next().text;
}

// A dot is consumed only when an identifier follows, so a.b.* yields "a.b" and leaves the rest to
// the caller.
std::string Parser::dottedName(std::string_view what) {
  std::string n = ident(what);
  while (peekIs(".") && tok(1).kind == Tok::kIdent) {
    next();
    n += "." + next().text;
  }
  return n;
}

// Definitions outside a package share one PackageScope as long as file and script stay the same. A
// change of either starts a fresh one, so imports and used namespaces do not carry over.
Scope Parser::topScope() {
  if (!m_topPackage || m_topPackage->file != m_file.path || m_topPackage->script != m_script) {
    m_topPackage = std::make_shared<PackageScope>();
    m_topPackage->file = m_file.path;
    m_topPackage->script = m_script;
  }
  return Scope{m_topPackage, nullptr};
}

void Parser::scriptTag(const Tag& t, bool firstItem) {
  bool continued = false;
  for (auto& [k, v] : t.items)
    if (k.empty() && v == "continued") continued = true;
  if (continued) {
    if (!firstItem) fail(t.pos, "[Script(continued)] must be the first item of its file");
    if (!m_script) fail(t.pos, "[Script(continued)] has no script of an earlier file to continue");
    if (t.items.size() != 1) fail(t.pos, "[Script(continued)] takes no other arguments");
    // Clearing the flag keeps ensureScript from closing the earlier file's script, so this file's
    // definitions join it.
    m_pendingImplicitScript = false;
    return;
  }
  // The old script must be closed first: its initializer takes the next method number, ahead of
  // every method of the new script.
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

void Parser::ensureScript() {
  if (!m_pendingImplicitScript && m_script) return;
  if (m_pendingImplicitScript) {
    closeScript();
    openScript(pos());
    m_pendingImplicitScript = false;
  }
}

void Parser::openScript(const SourcePos& where) {
  auto s = std::make_unique<Script>();
  s->pos = where;
  s->privateId = m_block.nextPrivateId++;
  s->privateName = m_file.displayName;
  // Carries a [NoBody] read earlier in this file to each script opened after it.
  s->noBody = m_fileNoBody;
  m_script = s.get();
  m_block.scripts.push_back(s.get());
  // The store owns the script while the other pointers only refer to it. Moving the unique_ptr
  // does not move the object, so they stay valid.
  m_block.scriptStore.push_back(std::move(s));
}

// Creates the script's initializer, which is thus numbered after all methods read for the script:
// if those are 0 to 4, it is 5, and [Script(init=5)] holds.
void Parser::closeScript() {
  if (!m_script) return;
  Method* init = newMethod(MethodRole::kScriptInit, m_script->pos);
  init->script = m_script;
  init->name = "";
  if (m_script->noBody) init->body = BodyKind::kNoBody;
  // The order of these tests matters: [InitScript] and [Body] each override the kNoBody set just
  // before.
  if (m_script->initScript) init->body = BodyKind::kInitScript;
  if (m_script->writtenInit) {
    init->body = BodyKind::kHand;
    init->writtenBody = true;
  }
  m_script->init = init;
  if (m_script->assertInit && *m_script->assertInit != init->index)
    fail(m_script->pos, "script initializer is method " + std::to_string(init->index) + ", not " +
                            std::to_string(*m_script->assertInit) + " as asserted");
  m_script = nullptr;
}

// The index is the count of methods so far, so this must be called in the order the declarations
// are to be numbered, and nothing may be removed from the list.
Method* Parser::newMethod(MethodRole role, const SourcePos& where) {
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

void Parser::checkAssertion(Method* m, int line) {
  auto it = m_file.assertions.find(line);
  if (it == m_file.assertions.end()) return;
  if (it->second != m->index)
    fail({m_file.path, line}, "method number is " + std::to_string(m->index) + ", not " +
                                  std::to_string(it->second) + " as asserted");
  // The first method checked on a line uses up its assertion; another on the same line finds none
  // and passes unchecked.
  m_file.assertions.erase(it);
}

// Reads consecutive tags, so [A(x=1, "b")] gives the items ("x", "1") and ("", "b"). Values are
// kept as plain text, so a quoted and a bare word look alike afterwards.
std::vector<Tag> Parser::parseTags() {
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
        // A word is a key only if "=" follows; otherwise it is itself a positional value.
        if (at(Tok::kIdent) && peekIs("=", 1)) {
          key = next().text;
          next();
        }
        std::string value;
        if (peekIs("-") && tok(1).kind == Tok::kNumber) {
          next();
          value = "-" + next().text;
        } else if (at(Tok::kString) || at(Tok::kNumber) || at(Tok::kIdent)) {
          value = next().text;
        } else {
          fail(pos(), "expected a tag value but found " + describe(tok()));
        }
        t.items.emplace_back(key, value);
        // A comma leads back to the loop's test for ")", so a trailing comma is accepted.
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

void Parser::freeStanding(const Tag& t, const Scope& scope) {
  if (t.name == "String") {
    ExtraString s;
    s.pos = t.pos;
    const std::string* v = t.find("value");
    if (!v) v = t.positional(0);
    // Only a missing text is refused; an empty string may be declared.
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
  static const std::set<std::string> kKinds = {"qname",       "multiname",     "rtqname",
                                               "rtqnamelate", "multinamelate", "typename"};
  if (!kKinds.count(n.kind))
    fail(t.pos, "[Name] kind must be one of qname, multiname, rtqname, rtqnamelate, multinamelate, typename");
  // The late kinds take their name at run time, so they alone may be written without one.
  bool late = n.kind == "rtqnamelate" || n.kind == "multinamelate";
  if (!late && n.text.empty()) fail(t.pos, "[Name] needs the name");
  m_block.names.push_back(n);
}

// One parser serves all files, so method numbers run on from file to file and the order of the
// list decides them.
void parseBlock(Block& block, const std::vector<std::string>& files) {
  Parser parser(block);
  for (const std::string& f : files) parser.parseFile(f);
  parser.finish();
}

TypeExpr parseTypeText(const std::string& text, const SourcePos& pos) {
  // The parser needs a block to work on; this one is thrown away, and only the type is kept.
  Block scratch;
  Parser parser(scratch);
  parser.useTokens(lexText(text, pos));
  TypeExpr t = parser.type();
  if (!parser.atEnd()) fail(pos, "'" + text + "' is not a type");
  return t;
}

// Accepts an optional "@", an optional namespace with "::", then "*" or a dotted name: "@a.b" sets
// attribute and the name "a.b", while "*" leaves the name as it was.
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
  // The whole text is searched because a namespace may carry an argument, as in internal("p")::x,
  // so "::" has no fixed place to look ahead to.
  bool qualified = std::any_of(probe.tokens.begin(), probe.tokens.end(),
                               [](const Token& t) { return t.kind == Tok::kPunct && t.text == "::"; });
  if (qualified) {
    n.ns = parser.nsExpr();
    if (!parser.atPunct("::")) fail(pos, "'" + text + "' is not a name");
    parser.skip();
  }
  if (parser.atPunct("*")) {
    parser.skip();
  } else {
    TypeExpr t = parser.type();  // a dotted identifier
    // type() also reads Name.<Type>, which is no plain name.
    if (t.param) fail(pos, "'" + text + "' is not a name");
    n.name = t.name;
  }
  if (!parser.atEnd()) fail(pos, "'" + text + "' is not a name");
  return n;
}

}  // namespace abcdecl
