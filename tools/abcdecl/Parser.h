// The declaration parser's one class, shared by its files: DeclParser.cpp
// reads a file's scripts and tags and holds the entry points,
// ParserDefinitions.cpp packages, classes, members, functions and slots,
// ParserValues.cpp types, namespaces and constant values (also read from the
// texts inside tags).
// Invariant: a method's number is fixed when its declaration is read; the
// directive tags are consumed here and never reach the block's metadata.
#pragma once

#include "DeclModel.h"
#include "Lexer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace abcdecl {

// What kind of definition a directive is attached to, for the checks of where
// each directive may appear.
enum class Target { kMethod, kClosure, kConstructor, kAccessor, kSlot, kClass, kInterface, kNamespaceDecl };

std::string_view targetName(Target t);
// Whether a tag is one of the directives (consumed, never emitted).
bool isDirectiveTag(const std::string& name);
// The unsigned number of a tag: its first positional item (or index=), or the
// item of the key when one is given.
uint32_t tagNumber(const Tag& t, std::string_view key = {});
// [StoreConstants] and [ConstructSuper] take nothing, or the one word
// "temporary": the generated body stands in until the real one is written.
bool temporaryFlag(const Tag& t);
std::string tagText(const Tag& t);

class Parser {
 public:
  explicit Parser(Block& block) : m_block(block) {}

  void parseFile(const std::string& path);
  void finish() { closeScript(); }

 private:
  // ---- tokens (DeclParser.cpp)
  const Token& tok(size_t k = 0) const;
  bool at(Tok k) const { return tok().kind == k; }
  bool peekIs(std::string_view s, size_t k = 0) const;
  SourcePos pos() const { return {m_file.path, tok().line}; }
  const Token& next();
  void expect(std::string_view s);
  static std::string describe(const Token& t);
  std::string ident(std::string_view what);
  std::string dottedName(std::string_view what);

  // ---- scripts (DeclParser.cpp)
  Scope topScope();
  void scriptTag(const Tag& t, bool firstItem);
  void ensureScript();
  void openScript(const SourcePos& where);
  void closeScript();
  Method* newMethod(MethodRole role, const SourcePos& where);
  void checkAssertion(Method* m, int line);

  // ---- tags (DeclParser.cpp)
  std::vector<Tag> parseTags();
  void freeStanding(const Tag& t, const Scope& scope);

  // Splits tags into metadata and directives and applies the directives.
  // Returns the metadata tags to emit.
  template <class Apply>
  std::vector<Tag> directives(std::vector<Tag>& tags, Target target, Apply apply) {
    std::vector<Tag> meta;
    for (Tag& t : tags) {
      if (!isDirectiveTag(t.name)) {
        meta.push_back(t);
        continue;
      }
      if (!apply(t)) fail(t.pos, "[" + t.name + "] does not apply to " + std::string(targetName(target)));
    }
    return meta;
  }

  // ---- packages (ParserDefinitions.cpp)
  void packageBlock();
  Attrs attributes();
  void definition(const Scope& scope, std::vector<Tag>& tags, Access defaultAccess);

  // ---- classes (ParserDefinitions.cpp)
  void classDecl(const Scope& outer, const Attrs& a, std::vector<Tag>& tags);

  // [Handler] (plain), [Handler(direct)] or [Handler(member="Type::function")].
  void handlerTag(Method* m, const Tag& t);
  void member(Class* c, std::vector<Tag>& tags, bool classNoBody);

  // ---- functions (ParserDefinitions.cpp)
  Method* function(const Scope& scope, const Attrs& a, std::vector<Tag>& tags, Class* c);
  void parameters(Method* m);

  // ---- slots (ParserDefinitions.cpp)
  Slot* newSlot(const Scope& scope, const Attrs& a);

  // The directives a slot or namespace declaration may carry; the rest is metadata.
  void slotDirectives(Slot* s, std::vector<Tag>& tags, Target target);
  Slot* slotDecl(const Scope& scope, const Attrs& a, std::vector<Tag>& tags);
  Slot* namespaceDecl(const Scope& scope, const Attrs& a, std::vector<Tag>& tags);

 public:
  // ---- types and values (ParserValues.cpp; also used for texts inside tags)
  TypeExpr type(bool voidAllowed = false);
  NsExpr nsExpr();
  ValueExpr value();
  void useTokens(LexedFile f);
  bool atEnd() const { return at(Tok::kEnd); }
  bool atPunct(std::string_view s) const { return peekIs(s); }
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

}  // namespace abcdecl
