// Target paths and variable paths (see the header). A walk is either at a
// display position (a display object of the tree) or at an object position
// (a classic object reached through a variable or "_global"); a timeline's
// object reached through a variable takes the walk back into the tree.
#include "classic/paths/TargetPaths.h"

#include <cmath>
#include <cstring>

#include "classic/paths/VariablePaths.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"
#include "gc/alloc/SystemMemory.h"
#include "player/display/CharacterDefinition.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/util/LevelNames.h"
#include "player/util/SavedFlag.h"
#include "player/util/TextHelpers.h"

namespace classic {

namespace {

// Copies systemNew text into a string and frees it.
std::string takeText(char* text) {
  // Null reads as an empty string, which hides a failed conversion. A caller that must tell the
  // two apart, as refreshBoundTextFields does, tests the pointer before calling.
  std::string s = text ? text : "";
  if (text) gc::systemDelete(text);
  return s;
}

// Levels above this one are open to privileged contexts only.
constexpr int32_t kHighestOpenLevel = 0x7efffffc;

}  // namespace

// --- EditTextTable ---

void EditTextTable::store(const char* variablePath, BoundTextField* head) {
  // A null head removes the entry, so a path whose last field was unbound leaves no key behind.
  if (!head) {
    remove(variablePath);
    return;
  }
  // The table owns its keys: every store keeps a fresh copy and frees the old one.
  const size_t length = std::strlen(variablePath) + 1;
  char* key = static_cast<char*>(gc::systemNew(length));
  std::memcpy(key, variablePath, length);
  insert(key, reinterpret_cast<uintptr_t>(head));
}

// Fields bound to one variable path form a list through nextBinding, newest first: binding A and
// then B gives B, A. The old head must be read before store replaces it. The field must not be in
// the list already, because its link is overwritten here.
void EditTextTable::bind(const char* variablePath, BoundTextField* field) {
  field->nextBinding = fieldsOf(variablePath);
  store(variablePath, field);
}

// Only the head of a list is in the table, so taking the head out stores its successor, or removes
// the entry when there is none. A later field is cut out by changing its predecessor's link. A
// field that is not in the list changes nothing.
void EditTextTable::unbind(const char* variablePath, BoundTextField* field) {
  BoundTextField* first = fieldsOf(variablePath);
  if (first == field) {
    store(variablePath, field->nextBinding);
    return;
  }
  for (BoundTextField* f = first; f; f = f->nextBinding) {
    if (f->nextBinding != field) continue;
    f->nextBinding = field->nextBinding;
    return;
  }
}

BoundTextField* EditTextTable::fieldsOf(const char* variablePath) const {
  uintptr_t head = 0;
  return lookup(variablePath, &head) ? reinterpret_cast<BoundTextField*>(head) : nullptr;
}

bool EditTextTable::keysEqual(uintptr_t storedKey, uintptr_t searchedKey) const {
  // The key words are pointers to text and are compared by their characters, so a key built anew
  // for a search finds the copy the table owns.
  return player::equalsWithCase(reinterpret_cast<const char*>(storedKey),
                                reinterpret_cast<const char*>(searchedKey), m_exact);
}

// --- the walk ---

struct TargetPaths::Position {
  // During a walk one of the two is set and the other null: stepping into a variable clears
  // display, and reaching a displayed timeline's object clears object.
  player::SObject* display = nullptr;
  ScriptObject* object = nullptr;
};

// A missing seam is replaced by a null version kept as a member, so later code uses m_state,
// m_lookup and m_globals without testing them. m_displayProperties can still be null and is tested
// where it is used. The pending root starts over no memory.
TargetPaths::TargetPaths(ClassicCalls& calls, const ClassicCallSeams& seams, TargetPathHost& host)
    : m_calls(calls),
      m_state(seams.state ? *seams.state : m_nullState),
      m_lookup(seams.lookup ? *seams.lookup : m_nullLookup),
      m_globals(seams.globals ? *seams.globals : m_nullGlobals),
      m_displayProperties(calls.names().displayProperties()),
      m_host(host),
      m_pendingRoot(calls.services().gc(), nullptr, 0) {
  calls.names().attachTextBindings(this);
  calls.names().attachTargetPaths(this);
}

TargetPaths::~TargetPaths() {
  // The root must let go before the vector's memory is freed, or the collector would be left with
  // a range that is gone.
  m_pendingRoot.setRange(nullptr, 0);
  for (PendingRefresh& entry : m_pending) ScriptAtom::setUndefined(entry.box);
  // A link is withdrawn only while it still points here, so another object attached in the
  // meantime stays attached.
  if (m_calls.names().textBindings() == this) m_calls.names().attachTextBindings(nullptr);
  if (m_calls.names().targetPaths() == this) m_calls.names().attachTargetPaths(nullptr);
}

std::string TargetPaths::targetPathOf(player::ScriptThread* thread) {
  std::string path;
  getTargetPath(path, thread, '.', false);
  return path;
}

ScriptObject* TargetPaths::resolvePathFromRoot(const char* path) {
  player::SObject* root = m_host.rootMovieObject();
  ScriptObject* start = root ? objectOfTimeline(m_host.timelineOf(root)) : nullptr;
  // kNoVariableSegments keeps the walk from passing through variables: a child clip of the root is
  // found, but a name that is only a variable of the root gives null.
  return start ? resolveTargetPath(start, path, kNoVariableSegments, nullptr) : nullptr;
}

bool TargetPaths::exactNames() { return m_calls.services().exactNames(); }

// Equal words are the same name. When names are not exact, two name strings also match if they
// share a lower-case twin, so "Clip" matches "clip". A word that is no name matches only itself,
// and so does a string without a twin.
bool TargetPaths::sameName(uintptr_t a, uintptr_t b, bool exact) {
  if (a == b) return true;
  if (exact || (a & kAtomTagMask) != kAtomName || (b & kAtomTagMask) != kAtomName) return false;
  auto* x = reinterpret_cast<StringRep16*>(a & ~kAtomTagMask);
  auto* y = reinterpret_cast<StringRep16*>(b & ~kAtomTagMask);
  return x->lowerTwin() && x->lowerTwin() == y->lowerTwin();
}

bool TargetPaths::keyword(const char* segment, const char* word) {
  return player::equalsWithCase(segment, word, exactNames());
}

ScriptObject* TargetPaths::objectOfTimeline(player::ScriptThread* timeline) {
  return timeline ? timelineScriptObject(m_calls.services(), timeline) : nullptr;
}

// Climbs until there is no parent, the parent is the limit, or a lock root stops it. The lock root
// counts only when the object or its parent is of version 7 or higher. A locked version 6 clip
// inside a version 6 movie is therefore climbed past, while the same clip inside a version 8 movie
// is where the climb ends, unless the host overrides lock roots.
player::SObject* TargetPaths::climbToRoot(player::SObject* object, player::SObject* limit) {
  ClassicPlayerServices& services = m_calls.services();
  auto modern = [&](player::SObject* o) {
    player::ScriptThread* t = m_host.timelineOf(o);
    return t && services.movieVersionOf(t) >= 7;
  };
  // The step bound ends the climb even if the parent links never reach a top; the object reached
  // by then is the answer.
  for (int32_t steps = 0; object && steps < kMaxPathDepth * 64; ++steps) {
    player::SObject* parent = m_host.parentOf(object);
    if (!parent || parent == limit) break;
    if (!modern(object) && !modern(parent)) {
      object = parent;
      continue;
    }
    if (m_host.lockRoot(object) && !m_host.lockRootOverride()) break;
    object = parent;
  }
  return object;
}

player::SObject* TargetPaths::timelineRootObject(bool useDefault, player::SecurityContext* context) {
  // The context's own root comes first. Without one, null is the answer unless useDefault asks for
  // the root movie, and displaySegment then finds "_root" by climbing from where the walk stands.
  if (player::SObject* root = m_host.contextRoot(context)) return root;
  return useDefault ? m_host.rootMovieObject() : nullptr;
}

void TargetPaths::resolveRootTarget(player::SObject** rootOut, player::SObject** limitOut,
                                    player::SecurityContext* context, bool useDefault) {
  // The limit is the object a climb stays below: the root's parent, or the stage root when the
  // root is unknown or has no parent. From a clip in a movie on the stage, the climb ends at the
  // movie.
  player::SObject* root = timelineRootObject(useDefault, context);
  player::SObject* parent = root ? m_host.parentOf(root) : nullptr;
  *rootOut = root;
  *limitOut = parent ? parent : m_host.stageRoot();
}

bool TargetPaths::childSegment(Position& at, const char* segment) {
  ScriptAtom name = m_calls.nameAtom(segment);
  const bool exact = exactNames();
  for (player::SObject* child = m_host.firstChildOf(at.display); child; child = m_host.nextSiblingOf(child)) {
    // Only these four kinds can be named by a path; others are passed over even if their name
    // matches. Among children of the same name, the first in sibling order wins.
    const int32_t kind = m_host.characterKindOf(child);
    if (kind != player::kSpriteCharacter && kind != player::kLoadedMovieRoot &&
        kind != player::kButtonCharacter && kind != player::kEditTextCharacter)
      continue;
    if (!sameName(m_host.nameOf(child), name.m_data, exact)) continue;
    at.display = child;
    return true;
  }
  return false;
}

TargetPaths::SegmentResult TargetPaths::displaySegment(Position& at, const char* segment, bool& levelNames,
                                                       player::SObject* root, player::SObject* limit,
                                                       bool keywords, bool globalKnown) {
  // Only the first segment may name a level. "_level2.clip" starts at level 2, but in
  // "clip._level2" the second part is looked for as a child or a variable.
  const bool firstSegment = levelNames;
  levelNames = false;
  if (firstSegment) {
    const ScriptAtom name = m_calls.nameAtom(segment);
    const int32_t level =
        player::parseLevelNumber(m_calls.names().nameText(name.m_data), exactNames(), false);
    if (level >= 0) {
      player::SecurityContext* context = m_calls.services().currentSecurityContext();
      // A segment that parses as a level is final: when the level is refused or absent the whole
      // walk fails, and the segment is not tried as a child or a variable. Having no current
      // context counts as not privileged.
      if (level > kHighestOpenLevel && !(context && context->isPrivileged())) return kFailed;
      if (m_host.levelAccessRestricted()) return kFailed;
      at.display = m_host.levelRoot(level);
      return at.display ? kDone : kFailed;
    }
  }
  if (keywords && keyword(segment, "_root")) {
    // A known root is taken directly. Otherwise the result depends on the walk's position, because
    // the climb can end at a lock root.
    at.display = root ? root : climbToRoot(at.display, limit);
    return at.display ? kDone : kFailed;
  }
  if (std::strcmp(segment, "..") == 0 || (keywords && keyword(segment, "_parent"))) {
    player::SObject* parent = m_host.parentOf(at.display);
    // Going up fails at the root itself, at the top of the tree, and below a parent that has no
    // timeline.
    if (at.display == root || !parent || !m_host.timelineOf(parent)) return kFailed;
    at.display = parent;
    return kDone;
  }
  if (globalKnown && keyword(segment, "_global")) {
    at.object = m_globals.globalObject();
    at.display = nullptr;
    return at.object ? kDone : kFailed;
  }
  // Children come after the keywords, so a child that is named "_root" cannot be reached by that
  // name while keywords are on. Children come before variables, so a clip hides a variable of the
  // same name.
  if (childSegment(at, segment)) return kDone;
  // No child of that name: a variable of the position's timeline object.
  at.object = objectOfTimeline(m_host.timelineOf(at.display));
  at.display = nullptr;
  // kLookUp tells the caller to look the same segment up again, now as a variable of at.object.
  return at.object ? kLookUp : kFailed;
}

// Looks the segment up as a variable of the current object; a value that does not convert to an
// object ends the walk. If the value is the object of a displayed timeline, the walk goes back
// into the tree, so that "_parent" and child names work again in the segments after it.
bool TargetPaths::objectSegment(Position& at, const char* segment, uint32_t flags) {
  if (flags & kNoVariableSegments) return false;
  HeldAtom value;
  if (!m_lookup.lookupVariable(at.object, m_calls.nameAtom(segment), value.atom, 0, exactNames(), nullptr))
    return false;
  ScriptObject* object = m_calls.toObject(value.atom);
  if (!object) return false;
  player::ScriptThread* timeline = object->getScriptThread();
  // The global object stays an object position even if it has a thread, since what follows
  // "_global" is a variable and not a child.
  if (timeline && object != m_globals.globalObject()) {
    if (player::SObject* display = m_host.displayObjectOf(timeline)) {
      at.display = display;
      at.object = nullptr;
      return true;
    }
  }
  at.object = object;
  return true;
}

// Cuts the path into segments and moves one Position by each, giving up at the first that fails.
// "/a/b:c" climbs to the root and then takes a, b and c in turn. The root and the limit are worked
// out once at the start and serve every "_root", ".." and leading slash.
ScriptObject* TargetPaths::resolveTargetPath(ScriptObject* start, const char* path, uint32_t flags,
                                             player::SecurityContext* rootContext) {
  if (!start || !path || !*path) return nullptr;
  player::SObject *root = nullptr, *limit = nullptr;
  resolveRootTarget(&root, &limit, rootContext, false);
  Position at;
  if (player::ScriptThread* timeline = start->getScriptThread()) {
    at.display = m_host.displayObjectOf(timeline);
    // A timeline that is not displayed begins at the limit; without a limit there is nowhere to
    // walk from.
    if (!at.display) at.display = limit;
    if (!at.display) return nullptr;
  } else {
    at.object = start;
  }

  // Without an action context the newer rules hold: dots separate, and "_root", "_parent" and
  // "_global" are known. Version 4 semantics turn off the dots and the first two keywords, though
  // ".." still goes up. "_global" needs a movie of version 6 or higher.
  const bool hasContext = m_state.hasActionContext();
  const bool version4 = hasContext && m_state.version4Semantics();
  const bool keywords = !version4;
  const bool globalKnown = !hasContext || m_state.contextMovieVersion() >= 6;
  bool dotSyntax = !version4;
  bool levelNames = true;
  const char* p = path;
  // A leading slash settles the syntax for the whole path: dots become ordinary characters and no
  // level name is tried. "/a.b" looks for one child named "a.b".
  if (*p == '/' && at.display) {
    at.display = climbToRoot(at.display, limit);
    levelNames = false;
    dotSyntax = false;
    ++p;
  }
  const bool colonSeparates = !(flags & kColonIsOrdinary);
  char segment[kMaxSegment + 1];
  while (*p) {
    int32_t n = 0;
    if (colonSeparates && *p == ':' && p[1] != '/') ++p;  // a leading ':' is skipped
    while (*p && n < kMaxSegment) {
      const char c = *p;
      if (c == '/') break;
      if (c == ':' && colonSeparates && p[1] != '/') break;
      if (c == '.' && dotSyntax) {
        // Two dots together are no separators but the parent segment, and they end dot syntax for
        // the rest of the path. "../clip" gives the segments ".." and "clip".
        if (p[1] != '.') break;
        if (n + 2 > kMaxSegment) break;
        segment[n++] = '.';
        segment[n++] = '.';
        p += 2;
        dotSyntax = false;
        continue;
      }
      segment[n++] = c;
      ++p;
    }
    segment[n] = 0;
    // A segment cut at 127 characters leaves the rest for the next one.
    if (*p == '/') {
      // From the first slash on, dots belong to names: "a/b.c" gives "a" and "b.c".
      dotSyntax = false;
      ++p;
    } else if (*p == ':' && colonSeparates) {
      ++p;
    } else if (*p == '.' && dotSyntax && n < kMaxSegment) {
      ++p;
    }
    // Empty segments are skipped, so "a//b" reads like "a/b", and "/" alone ends at the root the
    // climb found.
    if (n == 0) continue;
    SegmentResult result = kLookUp;
    if (at.display) result = displaySegment(at, segment, levelNames, root, limit, keywords, globalKnown);
    // displaySegment clears this itself, but a first segment taken at an object position must use
    // it up too. Otherwise a later segment, back in the tree, could still name a level.
    levelNames = false;
    if (result == kLookUp) result = objectSegment(at, segment, flags) ? kDone : kFailed;
    if (result == kFailed) return nullptr;
  }

  ScriptObject* result = at.display ? objectOfTimeline(m_host.timelineOf(at.display)) : at.object;
  // Only the end of the walk is tested for reachability, here with 0; setVariableByPath tests
  // again with 1 before it writes.
  if (!result || !m_calls.services().objectReachable(result, 0)) return nullptr;
  return result;
}

// Answers a timeline, so a path that ends at an object without one gives null. Without a start
// object the walk begins at the current timeline. Under version 4 semantics a colon is an ordinary
// character here, and "a:b" is then a single segment.
player::ScriptThread* TargetPaths::findTargetObject(ScriptObject* object, const char* path,
                                                    player::SecurityContext* rootContext) {
  if (!path || !*path) return nullptr;
  if (!object) object = objectOfTimeline(m_host.currentTimeline());
  if (!object) return nullptr;
  const uint32_t flags = m_state.hasActionContext() && m_state.version4Semantics() ? kColonIsOrdinary : 0;
  ScriptObject* found = resolveTargetPath(object, path, flags, rootContext);
  return found ? found->getScriptThread() : nullptr;
}

// --- paths of timelines ---

void TargetPaths::appendLevelName(std::string& out, int32_t level) {
  out += level == kGlobalLevel ? "_global" : "_level" + std::to_string(level);
}

// Collects the clip and its ancestors from the bottom up, puts the level's name in front, and
// writes the chain back in reverse. For clip b inside clip a on level 0 the result is
// "_level0.a.b" with dots and "/a/b" with slashes; on level 2 the slash form is "_level2/a/b".
// False comes only for a null timeline.
bool TargetPaths::getTargetPath(std::string& out, player::ScriptThread* timeline, char separator,
                                bool noCache) {
  out.clear();
  if (!timeline) return false;
  player::SObject* display = m_host.displayObjectOf(timeline);
  if (!display) {
    const int32_t level = m_calls.services().levelOf(timeline);
    if (level == 0 && separator == '/') out = "/";
    else appendLevelName(out, level);
    return true;
  }
  // Each thread keeps its path once per separator. A noCache call neither reads nor fills these,
  // because its climb stops at a lock root and its path can be shorter than the full one.
  std::string& cached = separator == '/' ? timeline->classicSlashPath : timeline->classicDotPath;
  if (!noCache && !cached.empty()) {
    out = cached;
    return true;
  }
  std::vector<player::SObject*> chain;
  player::SObject* at = display;
  while (at && int32_t(chain.size()) < kMaxPathDepth) {
    const int32_t kind = m_host.characterKindOf(at);
    if (kind < 0 || kind == player::kStageCharacter) break;
    if (noCache && m_host.lockRoot(at)) break;
    chain.push_back(at);
    at = m_host.parentOf(at);
  }
  player::SObject* stage = m_host.stageRoot();
  if (at && stage && m_host.parentOf(at) == stage) {
    const int32_t level = m_host.levelNumberOf(at);
    if (separator == '.' || level != 0) appendLevelName(out, level);
  }
  // Without a level name the dotted path starts at "_root". This is how a noCache path reads below
  // a lock root that is not itself a level: its child b becomes "_root.b".
  if (separator == '.' && out.empty()) out = "_root";
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    out += separator;
    ScriptAtom name;
    name.m_data = m_host.nameOf(*it);
    // An object without a name is written as "?", so the path keeps one part for each step of the
    // tree.
    out += isStringKind(name) ? textOf(name) : "?";
  }
  // The slash path of level 0's own timeline is still empty here, since it has neither a chain nor
  // a level name; it becomes "/".
  if (out.empty()) out = separator == '.' ? "_root" : "/";
  if (!noCache) cached = out;
  return true;
}

std::string TargetPaths::textOf(const ScriptAtom& name) { return takeText(m_calls.atomToNewText(name)); }

std::string TargetPaths::canonicalTargetPath(const std::string& path, ScriptObject* base, uint32_t* flags) {
  // Rewrites a path seen from base as an absolute slash path, and clears bit 0x40 of the flags
  // when the answer names a level. With base a on level 0, "b" becomes "/a/b" and the bit stays;
  // "_level3" comes back as it is and the bit is cleared. Without flags nothing is rewritten.
  if (!flags) return path;
  auto lockRootRule = [&] {
    player::ScriptThread* t = base ? base->getScriptThread() : nullptr;
    player::SObject* o = t ? m_host.displayObjectOf(t) : nullptr;
    for (player::SObject* x : {o, o ? m_host.parentOf(o) : nullptr}) {
      player::ScriptThread* xt = x ? m_host.timelineOf(x) : nullptr;
      if (xt && m_calls.services().movieVersionOf(xt) >= 8 && m_host.lockRoot(x)) return true;
    }
    return false;
  };
  // The rule looks at the base's display object and its parent, and counts a lock root only in a
  // movie of version 8 or higher. When it holds, even "/" goes through the resolver, whose climb
  // can end at that lock root, and not to the plain level answer at the end.
  const bool lockRoot = lockRootRule();
  const ScriptAtom name = m_calls.nameAtom(path.c_str());
  const bool levelName = !path.empty() && player::parseLevelNumber(m_calls.names().nameText(name.m_data),
                                                                   exactNames(), false) >= 0;
  if (levelName) {
    *flags &= ~uint32_t(0x40);
    return path;
  }
  if (path != "/" || lockRoot) {
    ScriptObject* target =
        path.empty() ? base : (base ? resolveTargetPath(base, path.c_str(), 0, nullptr) : nullptr);
    // An empty string tells the caller that the path leads to no timeline.
    if (!target || !target->getScriptThread()) return std::string();
    std::string slashPath;
    if (!getTargetPath(slashPath, target->getScriptThread(), '/', false) || slashPath.empty()) return path;
    if (slashPath == "/") {
      *flags &= ~uint32_t(0x40);
      return "_level0";
    }
    const ScriptAtom pathName = m_calls.nameAtom(slashPath.c_str());
    // The target may itself be the root of another level, whose slash path is just a name such as
    // "_level2"; it is then treated like a level written out.
    if (player::parseLevelNumber(m_calls.names().nameText(pathName.m_data), exactNames(), false) >= 0)
      *flags &= ~uint32_t(0x40);
    return slashPath;
  }
  *flags &= ~uint32_t(0x40);
  player::ScriptThread* timeline = base ? base->getScriptThread() : nullptr;
  if (!timeline || timeline->depth < 1) return "_level0";
  std::string slashPath;
  return getTargetPath(slashPath, timeline, '/', false) ? slashPath : path;
}

// --- variables named with a path ---

int32_t TargetPaths::variableSeparator(const char* name) {
  // The last ':' or '.' parts the target from the variable, and the answer is its offset: 3 for
  // "a.b:c", -1 for a plain name. Under version 4 semantics a dot counts only before "scroll" or
  // "maxscroll", so "field.x" stays whole while "field.scroll" splits at 5.
  const char* colon = std::strrchr(name, ':');
  const char* dot = std::strrchr(name, '.');
  if (m_state.hasActionContext() && m_state.version4Semantics()) {
    const bool scroll = dot && (keyword(dot + 1, "scroll") || keyword(dot + 1, "maxscroll"));
    dot = scroll ? dot : nullptr;
  }
  const char* separator = colon > dot ? colon : dot;
  if (!separator) return -1;
  return int32_t(separator - name);
}

// Joins the dotted path of the clip that holds the variable with its name: seen from clip a on
// level 0, "b:x" gives "_level0.a.b.x". A name with nothing before the separator, such as ":x",
// fails, and so does one that ends in a separator. out is written only on success.
bool TargetPaths::variableFullPath(player::ScriptThread* timeline, const char* name, std::string& out) {
  if (!timeline || !name || !*name) return false;
  player::ScriptThread* owner = timeline;
  const char* variable = name;
  if (const int32_t separator = variableSeparator(name); separator >= 0) {
    const std::string target(name, size_t(separator));
    variable = name + separator + 1;
    ScriptObject* from = objectOfTimeline(timeline);
    owner = target.empty() || !from ? nullptr : findTargetObject(from, target.c_str(), nullptr);
  }
  std::string base;
  if (!owner || !*variable || !getTargetPath(base, owner, '.', false)) return false;
  out = base + "." + variable;
  return true;
}

// Splits the name at its last separator, resolves the front part from each scope in turn and looks
// the rest up there; the first scope that has the variable wins. thisOut is set before each
// lookup, so it can hold an object even when the result is false, and callers must go by the
// result.
bool TargetPaths::resolveVariableTarget(player::ScriptThread* timeline, const ScriptAtom& name,
                                        ScriptAtom& out, ScriptAtom& thisOut, uint32_t flags) {
  const std::string text = textOf(name);
  if (text.empty()) return false;
  const bool version4 = m_state.hasActionContext() && m_state.version4Semantics();
  // A name with slashes but no dot or colon, such as "/a/b", is first tried as a clip. Its value
  // is then the clip's handle and there is no receiver. If no clip is found, the whole text is
  // looked up as a variable's name.
  if (!version4 && text.find('/') != std::string::npos && text.find_first_of(".:") == std::string::npos) {
    ScriptObject* from = objectOfTimeline(timeline);
    if (player::ScriptThread* found = findTargetObject(from, text.c_str(), nullptr)) {
      ScriptAtom handle;
      ScriptAtom::initHandle(handle, m_calls.services(), found);
      ScriptAtom::assign(out, handle);
      ScriptAtom::setUndefined(thisOut);
      return true;
    }
  }
  const int32_t separator = variableSeparator(text.c_str());
  if (separator == 0) return false;
  const std::string path = separator > 0 ? text.substr(0, size_t(separator)) : std::string();
  const ScriptAtom variable = separator > 0 ? m_calls.nameAtom(text.c_str() + separator + 1) : name;
  ScriptObject* scopes[3];
  m_calls.buildScopeChain(timeline, scopes);
  for (ScriptObject* scope : scopes) {
    if (!scope) break;
    ScriptObject* target = separator > 0 ? resolveTargetPath(scope, path.c_str(), 0, nullptr) : scope;
    if (!target) continue;
    ScriptAtom::setObject(thisOut, target, m_calls.services());
    ScriptObject* owner = nullptr;
    if (!m_lookup.lookupVariable(target, variable, out, flags, exactNames(), (flags & 2) ? &owner : nullptr))
      continue;
    // With flag 2 the receiver is the object that owns the variable, if the lookup named one, and
    // not the object the search began at.
    if ((flags & 2) && owner) ScriptAtom::setObject(thisOut, owner, m_calls.services());
    return true;
  }
  return false;
}

// Writes in the first scope where the target is found. Unlike resolveVariableTarget it does not
// ask whether the variable exists, so a plain name always goes to the first scope. On the target,
// a bound field's scroll is tried first, then a display property, then an ordinary variable.
void TargetPaths::setVariableByPath(player::ScriptThread* timeline, const ScriptAtom& name,
                                    const ScriptAtom& value) {
  const std::string text = textOf(name);
  if (text.empty()) return;
  const int32_t separator = variableSeparator(text.c_str());
  if (separator == 0) return;
  const std::string path = separator > 0 ? text.substr(0, size_t(separator)) : std::string();
  const std::string variableText = separator > 0 ? text.substr(size_t(separator) + 1) : text;
  const ScriptAtom variable = separator > 0 ? m_calls.nameAtom(variableText.c_str()) : name;
  const bool version4 = m_state.hasActionContext() && m_state.version4Semantics();
  ScriptObject* scopes[3];
  m_calls.buildScopeChain(timeline, scopes);
  for (ScriptObject* scope : scopes) {
    if (!scope) break;
    ScriptObject* target = scope;
    if (separator > 0) {
      target = resolveTargetPath(scope, path.c_str(), 0, nullptr);
      // A target that may not be written passes the search on to the next scope instead of ending
      // it.
      if (!target || !m_calls.services().objectReachable(target, 1)) continue;
    }
    // An object whose primitive value is text stands for the variable that text names, and
    // "scroll" then scrolls the field bound to it. With no field bound there, "scroll" is set like
    // any other name.
    if (keyword(variableText.c_str(), "scroll") && isStringKind(target->primitiveValue())) {
      const std::string bound = textOf(target->primitiveValue());
      if (BoundTextField* field = m_editTexts.fieldsOf(bound.c_str())) {
        refreshBoundVariable(bound.c_str());
        // The refresh may run scripts that unbind the field, so it is looked up again. It comes
        // before the scroll so that the position applies to the current text. The value counts
        // from 1 and the field from 0, so 1 scrolls to the top.
        if ((field = m_editTexts.fieldsOf(bound.c_str()))) {
          field->setScroll(m_calls.atomToInt32(value) - 1);
          field->invalidate();
        }
        return;
      }
    }
    // Display property names have their meaning only on an object with a timeline and outside
    // version 4 semantics; elsewhere the same name is an ordinary variable.
    if (!version4 && target->getScriptThread() && m_displayProperties) {
      const int32_t index = m_displayProperties->displayPropertyIndex(variable);
      if (index >= 0) {
        setDisplayPropertyValue(target->getScriptThread(), index, value);
        return;
      }
    }
    target->setVariable(variable, value, 0);
    return;
  }
}

void TargetPaths::setVariableByPathText(player::ScriptThread* timeline, const char* name, const char* value) {
  ClassicPlayerServices& services = m_calls.services();
  // The text is made for the version of the timeline's movie, or for the active version when there
  // is no timeline.
  const int32_t version = timeline ? services.movieVersionOf(timeline) : services.activeVersion();
  ScriptAtom text;
  ScriptAtom::initStringFromText(text, services, value ? value : "", version);
  setVariableByPath(timeline, m_calls.nameAtom(name), text);
}

void TargetPaths::setDisplayPropertyValue(player::ScriptThread* timeline, int32_t index,
                                          const ScriptAtom& value) {
  ScriptObject* object = objectOfTimeline(timeline);
  if (!object || !m_host.displayObjectOf(timeline)) return;
  player::SecurityContext* own = object->securityContext();
  player::SecurityContext* current = m_calls.services().currentSecurityContext();
  // An object of a privileged context takes no property from another context; the write is dropped
  // and the caller is not told.
  if (own && own->isPrivileged() && current && current != own) return;
  enum : int32_t { kTarget = 11, kName = 13, kDropTarget = 14, kUrl = 15, kFocusRect = 17, kQuality = 19 };
  switch (index) {
    // These properties can be read through getMovieClipProperty or as numbers but not set; a write
    // to them does nothing.
    case kTarget:
    case kDropTarget:
    case kUrl:
      return;
    case kName: {
      HeldAtom name;
      m_calls.atomToStringAtom(name.atom, value);
      if (value.value() == kAtomNull) return;
      // Both cached paths end in the old name, and getTargetPath would go on answering it if they
      // stayed.
      timeline->classicDotPath.clear();
      timeline->classicSlashPath.clear();
      m_host.setDisplayName(timeline, name.atom);
      return;
    }
    case kFocusRect:
      // In older movies, and on an object of the stage kind, the value is handled below as a plain
      // number.
      if (m_calls.services().movieVersionOf(timeline) >= 6 &&
          m_host.characterKindOf(m_host.displayObjectOf(timeline)) != player::kStageCharacter) {
        const uintptr_t word = value.value();
        // There are three states: undefined and null give -1, other values give 1 or 0 by their
        // truth.
        m_host.setFocusRect(timeline, word == kAtomUndefined || word == kAtomNull
                                          ? -1
                                          : (m_calls.atomToBoolean(value) ? 1 : 0));
        return;
      }
      break;
    case kQuality: {
      const std::string quality = takeText(m_calls.atomToNewText(value));
      m_host.setQuality(quality.c_str());
      return;
    }
    default:
      break;
  }
  const double number = m_calls.atomToNumber(value, true);
  // A value that yields no number leaves the property as it was.
  if (std::isnan(number)) return;
  m_host.setDisplayProperty(timeline, index, number);
}

// The three text properties leave the switch and become a string for the clip's movie version at
// the end, while the others return from the default case as numbers. False means the clip is not
// displayed, and out is then untouched.
bool TargetPaths::getMovieClipProperty(player::ScriptThread* clip, int32_t index, ScriptAtom& out) {
  player::SObject* object = clip ? m_host.displayObjectOf(clip) : nullptr;
  if (!object) return false;
  ClassicPlayerServices& services = m_calls.services();
  enum : int32_t { kTarget = 11, kName = 13, kUrl = 15 };
  std::string text;
  switch (index) {
    case kTarget:
      if (!getTargetPath(text, clip, '/', false)) text.clear();
      break;
    case kName: {
      const uintptr_t name = m_host.nameOf(object);
      if (isStringKind(ScriptAtom{name})) text = textOf(ScriptAtom{name});
      break;
    }
    case kUrl: {
      ScriptObject* own = objectOfTimeline(clip);
      // What is shown of the URL is decided from the reader's context together with the clip's
      // own, so both are passed.
      text = visibleMovieUrl(m_host.movieUrlOf(clip), m_host.movieHidesUrl(clip),
                             services.currentSecurityContext(), own ? own->securityContext() : nullptr);
      break;
    }
    default:
      ScriptAtom::initNumber(out, m_host.displayProperty(clip, index), services);
      return true;
  }
  ScriptAtom::initStringFromText(out, services, text.c_str(), services.movieVersionOf(clip));
  return true;
}

// --- bound text fields ---

std::string TargetPaths::variablePathText(player::ScriptThread* thread, const ScriptAtom& name) {
  std::string path;
  if (!getTargetPath(path, thread, '.', false)) return std::string();
  return path + "." + textOf(name);
}

// Gives the full path as a name only when a text field is bound to it, and undefined otherwise, so
// the caller learns at once whether a field depends on the variable. The case rule is set before
// the lookup because the table compares its keys by it.
void TargetPaths::variablePath(player::ScriptThread* thread, const ScriptAtom& name, ScriptAtom& out) {
  ScriptAtom::setUndefined(out);
  m_editTexts.setCaseSensitive(exactNames());
  const std::string path = variablePathText(thread, name);
  if (path.empty() || !m_editTexts.fieldsOf(path.c_str())) return;
  out = m_calls.nameAtom(path.c_str());
}

void TargetPaths::markChanged(const ScriptAtom& name) {
  const std::string text = takeText(ScriptAtom::toEncodedTextCopy(name));
  for (BoundTextField* f = m_editTexts.fieldsOf(text.c_str()); f; f = f->nextBinding) f->setChanged(true);
}

void TargetPaths::rootPending() {
  // The root covers the vector's own storage, which moves when the vector grows. Each change of
  // m_pending's size has to be followed by this call, or the collector would go on scanning the
  // old memory.
  m_pendingRoot.setRange(m_pending.empty() ? nullptr : m_pending.data(),
                         m_pending.size() * sizeof(PendingRefresh));
}

// A name has one entry: a variable set ten times before a flush is refreshed once, from the box
// given last. The box is stored as a tagged atom so that the entry holds it.
void TargetPaths::addPendingRefresh(const ScriptAtom& bindingName, TextField* box, bool exact) {
  ScriptAtom boxAtom;
  boxAtom.m_data = ScriptAtom::taggedWord(box, kAtomBound);
  for (PendingRefresh& entry : m_pending) {
    if (!sameName(entry.name.m_data, bindingName.m_data, exact)) continue;
    ScriptAtom::assign(entry.box, boxAtom);
    return;
  }
  PendingRefresh& entry = m_pending.emplace_back();
  entry.name = bindingName;
  ScriptAtom::assign(entry.box, boxAtom);
  rootPending();
}

void TargetPaths::removePendingRefresh(const ScriptAtom& bindingName, bool exact) {
  for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
    if (!sameName(it->name.m_data, bindingName.m_data, exact)) continue;
    ScriptAtom::setUndefined(it->box);
    m_pending.erase(it);
    rootPending();
    return;
  }
}

// Empties the bound fields at once and leaves the pending table alone; an entry still waiting
// there for the same name would fill them again when it is refreshed.
void TargetPaths::clearBoundFields(player::ScriptThread* thread, const ScriptAtom& name) {
  const std::string path = variablePathText(thread, name);
  for (BoundTextField* f = m_editTexts.fieldsOf(path.c_str()); f; f = f->nextBinding) {
    f->setText("");
    f->invalidate();
  }
}

// The box's name is the full variable path, which is also the table's key, and its value is the
// text to show. Entries whose name is no string are ignored.
void TargetPaths::refreshBoundTextFields(TextField* box) {
  if (!box || !isStringKind(box->m_name)) return;
  const std::string key = textOf(box->m_name);
  std::string text;
  bool made = false;
  for (BoundTextField* f = m_editTexts.fieldsOf(key.c_str()); f; f = f->nextBinding) {
    // A field off the display list is passed over and keeps the changed mark that markChanged gave
    // it.
    if (!f->onDisplayList()) continue;
    // The value is converted only once a displayed field is met, and then once for all of them. If
    // the conversion fails, every field keeps its old text.
    if (!made) {
      char* t = m_calls.atomToNewText(box->m_value);
      if (!t) return;
      text = takeText(t);
      made = true;
    }
    f->setText(text.c_str());
    f->invalidate();
    f->setChanged(false);
  }
}

void TargetPaths::refreshEntry(const PendingRefresh& entry) { refreshBoundTextFields(entry.box.box()); }

// Brings one variable's fields up to date ahead of the next flush, which setVariableByPath needs
// before it scrolls. Without a waiting entry for the name, no field is touched.
void TargetPaths::refreshBoundVariable(const char* name) {
  const bool exact = exactNames();
  m_editTexts.setCaseSensitive(exact);
  const ScriptAtom key = m_calls.nameAtom(name);
  for (size_t i = 0; i < m_pending.size(); ++i) {
    if (!sameName(m_pending[i].name.m_data, key.m_data, exact)) continue;
    // The entry leaves the table before its refresh, which may run scripts;
    // its box is held by the variable (and this frame's copy) meanwhile.
    PendingRefresh entry = m_pending[i];
    m_pending.erase(m_pending.begin() + ptrdiff_t(i));
    rootPending();
    refreshEntry(entry);
    ScriptAtom::setUndefined(entry.box);
    return;
  }
}

void TargetPaths::flushBoundTextFields() {
  // A refresh can run scripts that end in another flush; that inner call returns at once and
  // leaves the work to the outer one.
  if (m_flushing) return;
  player::SavedFlag flushing(m_flushing, true);
  // Refreshes may queue new entries: they wait for the next flush. The
  // entries being refreshed stay under the root until they are let go.
  std::vector<PendingRefresh> pending;
  // After the swap new entries go into a different vector, so adding them cannot move the one the
  // loop below walks.
  pending.swap(m_pending);
  gc::GCRoot held(m_calls.services().gc(), pending.empty() ? nullptr : pending.data(),
                  pending.size() * sizeof(PendingRefresh));
  // The storage m_pending had now belongs to the local vector, so its root has to move off it. The
  // held root was made first, which leaves no moment when the entries are uncovered.
  rootPending();
  for (const PendingRefresh& entry : pending) refreshEntry(entry);
  for (PendingRefresh& entry : pending) ScriptAtom::setUndefined(entry.box);
  held.setRange(nullptr, 0);
  m_host.updateFocusedTextField();
}

template <class Visit>
void TargetPaths::visitSubtree(player::SObject* object, Visit&& visit) {
  // Walked through the tree links, so a deep tree needs no stack.
  for (player::SObject* at = object; at;) {
    // The next step is read from the object's links after the visit, so a visitor must not take
    // the object out of the tree.
    visit(at);
    if (player::SObject* child = m_host.firstChildOf(at)) {
      at = child;
      continue;
    }
    while (at && at != object && !m_host.nextSiblingOf(at)) at = m_host.parentOf(at);
    // From a leaf the walk goes up to the nearest ancestor with a next sibling. Coming back to the
    // starting object ends it, so the start's own siblings are not visited. A start with children
    // x and z, where x holds y, is visited as start, x, y, z.
    at = at && at != object ? m_host.nextSiblingOf(at) : nullptr;
  }
}

void TargetPaths::refreshTextFields(player::SObject* object) {
  visitSubtree(object, [&](player::SObject* at) {
    if (m_host.characterKindOf(at) == player::kEditTextCharacter) m_host.refreshEditText(at);
  });
}

void TargetPaths::releaseTextFieldBindings(player::SObject* object) {
  visitSubtree(object, [&](player::SObject* at) {
    player::ScriptThread* timeline = m_host.timelineOf(at);
    if (!timeline) return;
    // Only an object the clip already has: none is made to be emptied.
    if (auto* clipObject = dynamic_cast<ScriptObject*>(timeline->scriptObject()))
      clipObject->releaseTextFieldBindings();
    // Swapping with an empty string also gives up the memory, which clear need not do. The next
    // getTargetPath builds the path anew from the clip's place at that time.
    std::string().swap(timeline->classicDotPath);
    std::string().swap(timeline->classicSlashPath);
  });
}

}  // namespace classic
