// Variables named with a path and the player's variable lookup (see
// VariablePaths.h).
#include "classic/paths/VariablePaths.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "classic/calls/ClassicCalls.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptAccessors.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"
#include "gc/alloc/SystemMemory.h"
#include "player/url/UrlResolution.h"
#include "player/security/SecurityContext.h"
#include "player/movie/ScriptThread.h"
#include "player/util/LevelNames.h"
#include "player/util/TextHelpers.h"

namespace classic {

namespace {

// Attribute bits and the version that first sees them.
constexpr struct {
  uint32_t bit;
  int32_t fromVersion;
} kVisibleFrom[] = {
    {kFromVersion10, 10}, {kFromVersion9, 9}, {kFromVersion8, 8}, {kFromVersion7, 7}, {kFromVersion6, 6},
};

// The getter of a property may nest at most this deep for code of version 7
// and above; below, a running getter is never entered again.
constexpr uint8_t kGetterDepthLimit = 65;

bool sameWord(std::string_view a, const char* b, bool exact) {
  return exact ? a == b : a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

}  // namespace

bool variableVisible(uint32_t flags, int32_t version) {
  for (const auto& rule : kVisibleFrom) {
    if ((flags & rule.bit) && version < rule.fromVersion) return false;
  }
  return !((flags & kHiddenConstructor) && version > 5);
}

std::string normalizeTargetPath(const PathStart& start, std::string_view path, const PathRules& rules) {
  std::vector<std::string> names;
  for (const std::string& name : start.names) {
    if (int32_t(names.size()) >= kMaxPathComponents) break;
    names.push_back(name);
  }
  int32_t level = start.level;
  size_t at = 0;
  if (!path.empty() && path[0] == '/') {
    names.clear();
    ++at;
  }
  bool variablePart = false;
  std::string variable;
  while (at <= path.size()) {
    // One component up to "/", ":" or (dotted syntax, not "..") ".".
    size_t end = at;
    while (end < path.size()) {
      const char c = path[end];
      if (c == '/' || c == ':') break;
      if (c == '.' && rules.dotSyntax && rules.version6 && !variablePart) {
        if (end + 1 < path.size() && path[end + 1] == '.' && end == at) {
          end += 2;
          break;
        }
        break;
      }
      ++end;
    }
    std::string_view component = path.substr(at, end - at);
    if (component.size() > kMaxPathComponentLength) component = component.substr(0, kMaxPathComponentLength);
    const char separator = end < path.size() ? path[end] : 0;
    at = end + 1;
    if (variablePart) {
      variable.append(component);
      if (separator) variable += separator;
      if (!separator) break;
      continue;
    }
    if (!component.empty()) {
      const std::string text(component);
      const int32_t named = player::parseLevelNumber(text.c_str(), rules.caseSensitive, false);
      if (named >= 0) {
        level = named;
        names.clear();
      } else if (sameWord(component, "_root", rules.caseSensitive)) {
        names.clear();
      } else if (rules.version6 && sameWord(component, "_global", rules.caseSensitive)) {
        // Passed over.
      } else if (component == ".." || sameWord(component, "_parent", rules.caseSensitive)) {
        if (!names.empty()) names.pop_back();
      } else if (int32_t(names.size()) < kMaxPathComponents) {
        names.push_back(text);
      }
    }
    if (separator == ':') variablePart = true;
    if (!separator) break;
  }
  // Without ":" the last name is the variable.
  if (!variablePart && !names.empty()) {
    variable = names.back();
    names.pop_back();
  }
  std::string out = "_level" + std::to_string(level);
  for (const std::string& name : names) out += "/" + name;
  out += ":" + variable;
  return out;
}

PathStart pathStartOf(TargetPaths& paths, player::ScriptThread* clip) {
  PathStart start;
  std::string slash;
  if (!clip || !paths.getTargetPath(slash, clip, '/', false)) return start;
  std::string_view rest = slash;
  if (player::startsWith(slash.c_str(), "_level")) {
    start.level = player::parseLevelNumber(slash.c_str(), false, true);
    const size_t cut = rest.find('/');
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut);
  }
  size_t at = 0;
  while (at < rest.size() && int32_t(start.names.size()) < kMaxPathComponents) {
    if (rest[at] == '/') {
      ++at;
      continue;
    }
    const size_t end = std::min(rest.find('/', at), rest.size());
    start.names.emplace_back(rest.substr(at, end - at));
    at = end;
  }
  return start;
}

ScriptObject* splitTargetAndVariable(TargetPaths& paths, const char* path, ScriptObject* start,
                                     std::string& rest) {
  rest.clear();
  if (!path) return nullptr;
  if (!start) start = paths.resolvePathFromRoot("_root");
  const int32_t separator = paths.variableSeparator(path);
  if (separator < 0) {
    rest = path;
    return start;
  }
  rest = path + separator + 1;
  if (separator == 0) return start;
  const std::string clipPart(path, size_t(separator));
  return start ? paths.resolveTargetPath(start, clipPart.c_str(), 0, nullptr) : nullptr;
}

std::string targetPathOfVariable(TargetPaths& paths, ScriptObject* start, const char* path) {
  std::string variable;
  ScriptObject* clip = splitTargetAndVariable(paths, path, start, variable);
  std::string slash;
  // A relative climb ("../x") has no clean split: it is normalized.
  const bool splits = !variable.empty() && variable.find('/') == std::string::npos;
  if (splits && clip && clip->getScriptThread() &&
      paths.getTargetPath(slash, clip->getScriptThread(), '/', false)) {
    if (!slash.empty() && slash[0] == '/') slash = "_level0" + (slash == "/" ? std::string() : slash);
    return slash + ":" + variable;
  }
  PathRules rules;
  ClassicPlayerServices& services = paths.calls().services();
  rules.version6 = services.activeVersion() >= 6;
  rules.caseSensitive = services.exactNames();
  player::ScriptThread* from = start ? start->getScriptThread() : nullptr;
  return normalizeTargetPath(pathStartOf(paths, from), path ? path : "", rules);
}

player::ScriptThread* findTargetObjectChecked(TargetPaths& paths, ScriptObject* start, const char* target,
                                              bool check, player::SecurityContext* requester) {
  player::ScriptThread* found = paths.findTargetObject(start, target, requester);
  if (!found || !check) return found;
  ScriptObject* object = timelineScriptObject(paths.calls().services(), found);
  return object && paths.calls().services().objectReachable(object, 0) ? found : nullptr;
}

std::string getVariableString(TargetPaths& paths, player::ScriptThread* start, const ScriptAtom& name) {
  HeldAtom value, holder;
  if (!paths.resolveVariableTarget(start, name, value.atom, holder.atom, 0)) return {};
  char* text = paths.calls().atomToNewText(value.atom);
  std::string out = text ? text : "";
  gc::freeIfNotNull(text);
  return out;
}

std::string getVariableString(TargetPaths& paths, player::ScriptThread* start, const char* name) {
  if (!name || !*name) return {};
  return getVariableString(paths, start, paths.calls().nameAtom(name));
}

std::string visibleMovieUrl(const char* url, bool hidesUrl, player::SecurityContext* running,
                            player::SecurityContext* clipContext) {
  const std::string whole = url ? url : "";
  if (!hidesUrl || running == clipContext ||
      (running && clipContext && running->checkAccess(clipContext) == 1))
    return whole;
  net::UrlResolution resolved, root;
  resolved.resolve(whole.c_str(), nullptr, false);
  if (!resolved.serverRoot(root) || !root.m_url.c_str()) return std::string();
  return root.m_url.c_str();
}

bool PlayerVariableLookup::reachable(ScriptObject* object) {
  ClassicPlayerServices& services = m_calls.services();
  player::SecurityContext* running = services.currentSecurityContext();
  if (!running || object->securityContext() == running) return true;
  return services.objectReachable(object, 0);
}

bool PlayerVariableLookup::lookupVariable(ScriptObject* object, const ScriptAtom& name, ScriptAtom& out,
                                          uint32_t /*flags*/, bool /*version7Form*/, ScriptObject** owner) {
  ClassicPlayerServices& services = m_calls.services();
  const int32_t running = services.runningContextVersion();
  const int32_t version = running > 0 ? running : services.activeVersion();
  // A getter found on a prototype runs on the object the lookup started
  // from, as a getter of the object's own would.
  ScriptObject* const receiver = object;
  for (int32_t steps = 0; object; ++steps) {
    if (steps >= ScriptObject::kPrototypeLimit) {
      m_tooDeep = true;
      return false;
    }
    if (!reachable(object)) return false;
    ScriptProperty* record = object->findVariable(name);
    if (record && variableVisible(record->flags(), version)) {
      if (owner) *owner = object;
      ScriptAccessorRecord* accessor =
          (record->flags() & kHasAccessor) ? object->findAccessorRecord(name) : nullptr;
      ScriptObject* getter = accessor ? m_calls.toObject(accessor->getter) : nullptr;
      if (!getter) {
        ScriptAtom::assign(out, record->value);
        return true;
      }
      // Nesting is bounded: from version 7 at most 65 deep, below it a
      // running getter answers undefined.
      uint8_t& guard = version >= 7 ? accessor->depth : accessor->busy;
      const uint8_t limit = version >= 7 ? kGetterDepthLimit : 1;
      if (guard >= limit) {
        ScriptAtom::setUndefined(out);
        return true;
      }
      ++guard;
      m_calls.callFunction(getter, receiver, {}, out, true);
      // The getter may have removed its own record: read it again.
      if (ScriptAccessorRecord* again = object->findAccessorRecord(name)) {
        uint8_t& count = version >= 7 ? again->depth : again->busy;
        if (count > 0) --count;
      }
      return true;
    }
    object = object->getPrototype();
  }
  return false;
}

bool PlayerVariableLookup::setVariable(ScriptObject* object, const ScriptAtom& name,
                                       const ScriptAtom& value) {
  if (!object || !reachable(object)) return false;
  object->setVariable(name, value, 0);
  return true;
}

}  // namespace classic
