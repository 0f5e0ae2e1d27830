// Parser of declaration files into a Block: scripts, classes, members,
// closures and directives, numbering every method in textual order.
// Invariant: a method's number is fixed when its declaration is read: the
// static initializer when its class opens, the constructor at its place (or
// when the class closes), a script's initializer when the script closes.
#pragma once

#include "DeclModel.h"

#include <string>
#include <vector>

namespace abcdecl {

// Reads the files of one block in the order given. `own` marks the block
// being built (imported blocks are read for their names only).
void parseBlock(Block& block, const std::vector<std::string>& files);

// Parses a type written in a tag ("Vector.<String>") at the given position.
TypeExpr parseTypeText(const std::string& text, const SourcePos& pos);

// Parses "ns::name" forms of [Name] tags: the namespace part (if any) and the name.
struct NameText {
  bool attribute = false;
  std::optional<NsExpr> ns;
  std::string name;  // empty for "*" (any name)
};
NameText parseNameText(const std::string& text, const SourcePos& pos);

}  // namespace abcdecl
