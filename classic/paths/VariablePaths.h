// Variables named with a path and the lookups of classic variables: the
// normalized text of a variable's path ("_level0/a/b:v"), the split of a
// path into its clip and variable name, the checked target search, the
// visibility of a variable to code of a movie version, and the player's
// variable lookup along the prototype chain (PlayerVariableLookup, the
// classic calls' lookup service).
//
// Invariants: every walk is bounded (256 path components of at most 126
// characters, 256 prototype steps); every object a lookup crosses that
// belongs to another context is checked with the running code's access
// rule, and a refusal reads as "not found".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classic/calls/ClassicCallSeams.h"

namespace player {
class ScriptThread;
class SecurityContext;
}  // namespace player

namespace classic {

class ClassicCalls;
class ScriptObject;
class TargetPaths;

// Whether a variable with these attribute bits is seen by code of the
// movie version: 0x4000 from 10, 0x2000 from 9, 0x1000 from 8, 0x400 from
// 7, 0x80 from 6, 0x100 only up to 5; none of them: always.
bool variableVisible(uint32_t flags, int32_t version);

// The start of a normalization: the names of the start clip from its level
// down, and the level.
struct PathStart {
  int32_t level = 0;
  std::vector<std::string> names;
};
struct PathRules {
  bool dotSyntax = true;       // "." separates too (not in "..")
  bool version6 = true;        // "_global" is skipped
  bool caseSensitive = false;  // keywords and level names compare exactly
};
inline constexpr int32_t kMaxPathComponents = 256;
inline constexpr size_t kMaxPathComponentLength = 126;

// "_level" + n, the clip names joined by "/" and ":" before the last name
// (the variable): a leading "/" starts at the level root, a level name
// sets the level and clears the names, "_root" clears them, "_parent" and
// ".." drop the last, "_global" is passed over from version 6.
std::string normalizeTargetPath(const PathStart& start, std::string_view path, const PathRules& rules);

// The clip's names from its level down (the start of a normalization).
PathStart pathStartOf(TargetPaths& paths, player::ScriptThread* clip);

// The target clip of the path's part before its last variable separator,
// resolved from the start (the root movie when null), and the variable
// name after it into rest; without a separator the start and the whole
// text. Null when the clip part names nothing.
ScriptObject* splitTargetAndVariable(TargetPaths& paths, const char* path, ScriptObject* start,
                                     std::string& rest);

// "_level0" in front of a slash path from level 0, then the clip's slash
// path, ":" and the variable; the normalized form when the clip cannot be
// found.
std::string targetPathOfVariable(TargetPaths& paths, ScriptObject* start, const char* path);

// The clip of the target text from the start; null unless the running code
// may reach it (when check is set).
player::ScriptThread* findTargetObjectChecked(TargetPaths& paths, ScriptObject* start, const char* target,
                                              bool check, player::SecurityContext* requester);

// The text of the variable the name gives as seen from the timeline (a
// path with a variable, or a name found along the timeline's scopes), in
// the value's own text rule; "" when nothing is found. The second form
// takes the name as C text.
std::string getVariableString(TargetPaths& paths, player::ScriptThread* start, const ScriptAtom& name);
std::string getVariableString(TargetPaths& paths, player::ScriptThread* start, const char* name);

// The URL property (index 15) of a clip's movie as the running code sees it:
// the whole URL, unless the movie hides its URL from other domains, the
// running code's context is not the clip's and checkAccess does not answer
// 1; then only the server root (scheme, host and "/"), or "" without one.
std::string visibleMovieUrl(const char* url, bool hidesUrl, player::SecurityContext* running,
                            player::SecurityContext* clipContext);

// The player's lookup: visibility by the running code's version, the access
// rule on every object of another context, getters, at most 256 prototype
// steps (past that the lookup is marked too deep and stops).
class PlayerVariableLookup : public ClassicVariableLookup {
 public:
  explicit PlayerVariableLookup(ClassicCalls& calls) : m_calls(calls) {}

  bool lookupVariable(ScriptObject* object, const ScriptAtom& name, ScriptAtom& out, uint32_t flags,
                      bool version7Form, ScriptObject** owner) override;
  // The storing twin: the same walk finds the holder of a visible
  // variable; the value goes to it, else to the object itself. False when
  // the object may not be reached.
  bool setVariable(ScriptObject* object, const ScriptAtom& name, const ScriptAtom& value);
  // Set when a lookup ran past the prototype limit.
  bool tooDeep() const { return m_tooDeep; }
  void clearTooDeep() { m_tooDeep = false; }

 private:
  bool reachable(ScriptObject* object);
  ClassicCalls& m_calls;
  bool m_tooDeep = false;
};

}  // namespace classic
