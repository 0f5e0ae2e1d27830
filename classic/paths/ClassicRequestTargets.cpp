// The classic side of the request queue (see ClassicRequestTargets.h).
#include "classic/paths/ClassicRequestTargets.h"

#include <algorithm>
#include <string>

#include "classic/calls/ClassicCalls.h"
#include "classic/paths/TargetPaths.h"
#include "classic/paths/UrlVariables.h"
#include "classic/paths/VariablePaths.h"
#include "classic/values/ScriptObject.h"
#include "player/url/URLStreamHost.h"
#include "player/core/PlayerServices.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/security/SecurityScopes.h"

namespace classic {

// Turns requests that name classic objects by words, or clips by path text, into calls on the
// movie's own handlers and variables. Words become objects through objectOfWord, and paths are
// searched by findTargetClip with the requester's security context. Data and target handlers go
// through callHandler, which looks the function up on the object itself; loader listeners and
// links go to callMethodNamed. Both ways open the called object's security context first. Holds
// are counted by word in m_holds and last until the final release or the end of this object.
ScriptObject* ClassicRequestTargets::objectOfWord(uintptr_t word) {
  if (!word) return nullptr;
  ScriptAtom atom;
  atom.m_data = word;
  return m_paths.calls().toObject(atom);
}

// The search starts at what "_root" resolves to from the root movie, so a relative path such as
// "clip" is read from there and not from the requester's own clip. An empty path gives null, not
// the root.
player::ScriptThread* ClassicRequestTargets::findTargetClip(const char* path,
                                                            player::SecurityContext* requester) {
  if (!path || !*path) return nullptr;
  ScriptObject* root = m_paths.resolvePathFromRoot("_root");
  return root ? findTargetObjectChecked(m_paths, root, path, true, requester) : nullptr;
}

ClassicRequestTargets::~ClassicRequestTargets() = default;

// The first hold on a word makes its entry and stores the object; later holds only raise the
// count. Three holds take the count to 3, and the entry goes with the third release. A word that
// is no object takes no hold, so its release finds nothing to undo.
void ClassicRequestTargets::holdTargetObject(uintptr_t object) {
  if (!objectOfWord(object)) return;
  std::unique_ptr<Hold>& hold = m_holds[object];
  if (!hold) {
    hold = std::make_unique<Hold>();
    ScriptAtom word;
    word.m_data = object;
    ScriptAtom::assign(hold->object.atom, word);
  }
  ++hold->count;
}

void ClassicRequestTargets::releaseTargetObject(uintptr_t object) {
  auto found = m_holds.find(object);
  // The end test has to come first, because the decrement reads the entry.
  if (found == m_holds.end() || --found->second->count > 0) return;
  m_holds.erase(found);
}

player::SecurityContext* ClassicRequestTargets::targetObjectContext(uintptr_t object) {
  ScriptObject* target = objectOfWord(object);
  return target ? target->securityContext() : nullptr;
}

player::SecurityContext* ClassicRequestTargets::clipContext(player::ScriptThread* clip) {
  ScriptObject* object = clip ? timelineScriptObject(m_paths.calls().services(), clip) : nullptr;
  return object ? object->securityContext() : nullptr;
}

// -1 is the answer for a word that names no object.
int32_t ClassicRequestTargets::targetObjectKind(uintptr_t object) {
  ScriptObject* target = objectOfWord(object);
  return target ? target->kind() : -1;
}

void ClassicRequestTargets::callDataHandler(uintptr_t object) {
  callDataHandlerWith(objectOfWord(object), nullptr);
}

// The handler gets one argument in either case: the text, or undefined when text is null.
void ClassicRequestTargets::callDataHandlerWith(ScriptObject* target, const char* text) {
  if (!target) return;
  HeldAtom argument;
  if (text) ScriptAtom::initStringFromText(argument.atom, m_paths.calls().services(), text, 10);
  callHandler(target, "onData", std::span<const ScriptAtom>(&argument.atom, 1));
}

void ClassicRequestTargets::receiveVariables(const player::LoadedVariablesTarget& target, const char* text) {
  ScriptObject* receiver = nullptr;
  if (target.kind == player::LoadedVariablesTarget::kObject) {
    receiver = objectOfWord(target.object);
    const int32_t kind = receiver ? receiver->kind() : -1;
    // These two kinds are called even when text is null, so the null test further down applies
    // only to receivers that take the pairs as variables.
    if (kind == player::kVariablesObjectKind || kind == player::kXmlObjectKind) {
      callDataHandlerWith(receiver, text);
      return;
    }
  } else {
    // A level target goes through the same checked search as a path: level 3 is looked for as
    // "_level3".
    const std::string path = target.kind == player::LoadedVariablesTarget::kLevel
                                 ? "_level" + std::to_string(target.level)
                                 : target.path;
    player::ScriptThread* clip = findTargetClip(path.c_str(), target.requester);
    receiver = clip ? timelineScriptObject(m_paths.calls().services(), clip) : nullptr;
  }
  if (!receiver || !text) return;
  // The requester's context counts only for finding the clip. The variables themselves are set in
  // the receiver's context.
  player::SecurityContextScope scope(&m_player, receiver->securityContext());
  decodeUrlVariables(m_paths, receiver, text, false, target.movieVersion, false, nullptr);
}

// The listener is a plain object pointer here, so it is cast and not converted like the words of
// the other methods. Its handler gets three arguments: the clip's handle (undefined without a
// clip), "IllegalRequest" and 0.
void ClassicRequestTargets::reportLoadError(void* listener, player::ScriptThread* clip) {
  auto* object = static_cast<ScriptObject*>(listener);
  if (!object) return;
  ClassicPlayerServices& services = m_paths.calls().services();
  HeldAtom args[3];
  if (clip) ScriptAtom::initHandle(args[0].atom, services, clip);
  ScriptAtom::initStringFromText(args[1].atom, services, "IllegalRequest", 10);
  ScriptAtom::initInt(args[2].atom, 0, services);
  // The array lays the three atoms side by side as the call wants them; args stays alive until the
  // call has returned.
  const ScriptAtom values[3] = {args[0].atom, args[1].atom, args[2].atom};
  player::SecurityContextScope scope(&m_player, object->securityContext());
  m_paths.calls().callMethodNamed(object, "onLoadError", values, 3, false);
}

void ClassicRequestTargets::callAsFunction(uintptr_t handle, std::string_view name, const char* argument) {
  ScriptObject* object = objectOfWord(handle);
  if (!object || name.empty()) return;
  ClassicPlayerServices& services = m_paths.calls().services();
  HeldAtom text;
  if (argument) ScriptAtom::initStringFromText(text.atom, services, argument, 10);
  // A string_view need not end in a zero byte, and the call below takes a C string, so the name is
  // copied first.
  const std::string function(name);
  player::SecurityContextScope scope(&m_player, object->securityContext());
  // With no argument the count is 0, so the function is called with an empty list and not with one
  // undefined value.
  m_paths.calls().callMethodNamed(object, function.c_str(), &text.atom, argument ? 1 : 0, false);
}

void ClassicRequestTargets::initArgument(ScriptAtom& out, const net::ClassicArgument& argument) {
  ClassicPlayerServices& services = m_paths.calls().services();
  // A text that is not null wins; the number is read only without one.
  if (argument.text) ScriptAtom::initStringFromText(out, services, argument.text, 10);
  else ScriptAtom::initNumber(out, argument.number, services);
}

void ClassicRequestTargets::callLoaderListener(uintptr_t listener, const char* method,
                                               player::ScriptThread* timeline,
                                               std::span<const net::ClassicArgument> arguments) {
  ScriptObject* object = objectOfWord(listener);
  if (!object || !method || !timeline) return;
  // The timeline first, then at most the three values a load reports.
  constexpr size_t kMaxValues = 3;
  // The cut keeps held and values within their four places. With two arguments count is 2, places
  // 1 and 2 hold them, place 0 holds the timeline, and the call passes 3.
  const size_t count = std::min(arguments.size(), kMaxValues);
  HeldAtom held[kMaxValues + 1];
  ScriptAtom::initHandle(held[0].atom, m_paths.calls().services(), timeline);
  for (size_t i = 0; i < count; ++i) initArgument(held[i + 1].atom, arguments[i]);
  ScriptAtom values[kMaxValues + 1];
  for (size_t i = 0; i <= count; ++i) values[i] = held[i].atom;
  player::SecurityContextScope scope(&m_player, object->securityContext());
  m_paths.calls().callMethodNamed(object, method, values, int32_t(count + 1), false);
}

void ClassicRequestTargets::callTargetHandler(uintptr_t object, const char* name,
                                              const net::ClassicArgument* argument) {
  ScriptObject* target = objectOfWord(object);
  if (!target || !name) return;
  HeldAtom value;
  if (argument) initArgument(value.atom, *argument);
  // The span has length 1 even when no argument came, so the handler then receives undefined.
  callHandler(target, name, std::span<const ScriptAtom>(&value.atom, 1));
}

// The scope opens before the lookup, so the handler is both looked up and run in the target's
// context. The result tells only whether a function was called; what the function returned is
// dropped.
bool ClassicRequestTargets::callHandler(ScriptObject* target, const char* name,
                                        std::span<const ScriptAtom> arguments) {
  // The object's own handler, not a broadcast: a variables or XML object
  // is no broadcaster. No handler, nothing runs.
  ClassicCalls& calls = m_paths.calls();
  player::SecurityContextScope scope(&m_player, target->securityContext());
  HeldAtom handler;
  if (!calls.getVariableNamed(target, name, handler.atom, 0, nullptr)) return false;
  ScriptObject* function = objectOfAtom(handler.atom);
  // A variable of that name holding something other than an object, such as a number, counts as no
  // handler.
  if (!function) return false;
  HeldAtom result;
  calls.callFunction(function, target, arguments, result.atom);
  return true;
}

bool ClassicRequestTargets::callNamedHandler(uintptr_t object, const char* name) {
  ScriptObject* target = objectOfWord(object);
  if (!target || !name) return false;
  // The handler may drop the movie's last reference to its own object, so the target is held here
  // until the call has returned.
  HeldAtom hold;
  ScriptAtom::setObject(hold.atom, target, m_paths.calls().services());
  return callHandler(target, name, {});
}

bool ClassicRequestTargets::callTimelineHandler(player::ScriptThread* timeline, const char* name) {
  if (!timeline || !name) return false;
  // The name is a variable reference seen from the timeline: a path
  // ("_root.v_changed", "/clip:v_changed") names the function of the clip
  // it leads to, which is then the call's receiver.
  ClassicCalls& calls = m_paths.calls();
  HeldAtom function, receiver;
  if (!m_paths.resolveVariableTarget(timeline, calls.nameAtom(name), function.atom, receiver.atom, 0))
    return false;
  ScriptObject* code = objectOfAtom(function.atom);
  ScriptObject* target = objectOfAtom(receiver.atom);
  // A slash path to a clip, such as "/clip", resolves to the clip's handle and leaves the receiver
  // undefined. With no object to call on, it is refused here.
  if (!code || !target) return false;
  player::SecurityContextScope scope(&m_player, target->securityContext());
  HeldAtom result;
  calls.callFunction(code, target, {}, result.atom);
  return true;
}

bool ClassicRequestTargets::isLoadedMovieRoot(player::ScriptThread* clip) {
  player::SObject* object = clip ? m_movies.timelineObject(clip) : nullptr;
  return object && object->kind() == player::kLoadedMovieRoot;
}

int32_t ClassicRequestTargets::clipMovieVersion(player::ScriptThread* clip) {
  return clip ? m_paths.calls().services().movieVersionOf(clip) : 0;
}

}  // namespace classic
