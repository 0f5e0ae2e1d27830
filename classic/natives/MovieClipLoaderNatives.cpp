// The classic movie-clip loader (id 112): the constructor gives the loader
// its listener list (itself) and, for movies of version 9 and later, its
// "checkPolicyFile" flag; loadClip loads a URL into a clip, a target path
// or a level number and has the load's events go to the loader
// (ClassicLoadHost::submitClipLoad); getProgress reports the target's
// bytes; unloadClip sends the target an empty load.
//
// Invariant: a refused load or unload ("asfunction:" in any case, a URL
// that is no string, a target of no kind it takes, a level the running
// code may not act on) answers false and leaves no request or record.
#include <cstring>
#include <optional>
#include <string>

#include "classic/natives/ClassicLoadHost.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "player/security/SecurityContext.h"
#include "player/util/LevelNames.h"

namespace classic {

namespace {

enum ClipLoaderMethod : int32_t {
  kLoaderConstruct = 0,
  kLoadClip = 100,
  kGetProgress = 101,
  kUnloadClip = 102
};
constexpr uint32_t kLoaderAttributes = 3;
constexpr uint32_t kLoaderTargetIsClip = 0x40;

std::optional<std::string> loaderText(ClassicCalls& calls, const ScriptAtom& value) {
  char* text = calls.atomToNewText(value);
  if (!text) return std::nullopt;
  std::string out(text);
  gc::freeIfNotNull(text);
  return out;
}

bool isLevelNumberValue(const ScriptAtom& value) {
  return value.kind() == kAtomInteger || value.kind() == kAtomNumber;
}

// The timeline of a clip reference; null for any other value.
player::ScriptThread* clipOf(ClassicCalls& calls, const ScriptAtom& value) {
  if (value.kind() != kAtomHandle) return nullptr;
  ScriptObject* object = calls.toObject(value);
  return object ? object->getScriptThread() : nullptr;
}

void constructClipLoader(ClassicNatives& natives, ScriptObject* self) {
  self->setKind(kMovieClipLoaderObjectKind);
  ScriptObject* listeners = natives.newArray();
  if (listeners) {
    HeldAtom list, itself;
    ScriptAtom::setObject(list.atom, listeners, natives.services());
    ScriptAtom::setObject(itself.atom, self, natives.services());
    listeners->pushValue(itself.atom, 0);
    self->setVariableNamed("_listeners", list.atom, kLoaderAttributes);
  }
  player::SecurityContext* context = self->securityContext();
  if (context && context->version() > 8) {
    HeldAtom no;
    ScriptAtom::setBoolean(no.atom, false);
    self->setVariableNamed("checkPolicyFile", no.atom, kLoaderAttributes);
  }
}

// The target of a load: the request's target text and the record's path
// or level; false refuses.
bool clipLoadTarget(ClassicNativeCall* call, ClassicLoadHost& host, const ScriptAtom& target,
                    ClassicClipLoad& load) {
  ClassicCalls& calls = call->player->calls();
  if (player::ScriptThread* clip = clipOf(calls, target)) {
    const std::string dotted = host.timelinePath(clip, '.').value_or("");
    if (player::parseLevelNumber(dotted.c_str(), false, false) >= 0 && !host.mayAccessRoot()) return false;
    load.targetPath = host.timelinePath(clip, '/').value_or("");
    load.requestTarget = *load.targetPath;
    return true;
  }
  if (isStringKind(target)) {
    const std::optional<std::string> text = loaderText(calls, target);
    const std::optional<std::string> resolved =
        text ? host.resolveLoadTarget(text->c_str(), call->timeline, &load.flags) : std::nullopt;
    if (!resolved) return false;
    if (player::parseLevelNumber(resolved->c_str(), false, false) >= 0 && !host.mayAccessRoot()) return false;
    load.targetPath = *resolved;
    load.requestTarget = *resolved;
    return true;
  }
  if (isLevelNumberValue(target)) {
    if (!host.mayAccessRoot()) return false;
    load.level = nativeInteger(calls, target);
    load.requestTarget = "_level" + std::to_string(load.level);
    return true;
  }
  return false;
}

bool startClipLoad(ClassicNativeCall* call, ClassicLoadHost& host, ScriptObject* self) {
  if (!isStringKind(call->argv[0])) return false;
  ClassicClipLoad load;
  load.url = loaderText(call->player->calls(), call->argv[0]).value_or("");
  if (strncasecmp(load.url.c_str(), "asfunction:", 11) == 0) return false;
  if (!clipLoadTarget(call, host, call->argv[1], load)) return false;
  load.loader = self;
  if (ScriptProperty* own = self->findVariableNamed("checkPolicyFile"))
    load.checkPolicy = call->player->calls().atomToBoolean(own->valueAtom());
  host.submitClipLoad(load);
  return true;
}

// The timeline the progress or unload target names; null for none.
player::ScriptThread* clipProgressTimeline(ClassicNativeCall* call, ClassicLoadHost& host,
                                           const ScriptAtom& target, bool* known) {
  ClassicCalls& calls = call->player->calls();
  *known = true;
  if (target.kind() == kAtomHandle) return clipOf(calls, target);
  if (isStringKind(target)) {
    const std::optional<std::string> text = loaderText(calls, target);
    uint32_t flags = 0;
    const std::optional<std::string> resolved =
        text ? host.resolveLoadTarget(text->c_str(), call->timeline, &flags) : std::nullopt;
    return resolved ? host.findTargetTimeline(resolved->c_str(), call->timeline) : nullptr;
  }
  if (isLevelNumberValue(target)) {
    const std::string level = "_level" + std::to_string(nativeInteger(calls, target));
    return host.findTargetTimeline(level.c_str(), call->timeline);
  }
  *known = false;
  return nullptr;
}

void clipProgress(ClassicNativeCall* call, ClassicLoadHost& host) {
  bool known = false;
  player::ScriptThread* timeline = clipProgressTimeline(call, host, call->argv[0], &known);
  if (!known) return;
  ScriptObject* result = call->player->newPlainObject();
  if (!result) return;
  ScriptAtom::setObject(call->result, result, call->player->services());
  call->player->setInstanceOfGlobalClass(result, "Object", false);
  if (!timeline) return;
  const auto [loaded, total] = host.loadProgress(timeline);
  result->setNumberNamed("bytesLoaded", loaded);
  result->setNumberNamed("bytesTotal", total);
}

bool clipUnload(ClassicNativeCall* call, ClassicLoadHost& host) {
  ClassicCalls& calls = call->player->calls();
  const ScriptAtom& target = call->argv[0];
  uint32_t flags = kLoaderTargetIsClip;
  std::string text;
  if (player::ScriptThread* clip = clipOf(calls, target)) {
    text = host.timelinePath(clip, '/').value_or("");
  } else if (isStringKind(target)) {
    const std::optional<std::string> given = loaderText(calls, target);
    const std::optional<std::string> resolved =
        given ? host.resolveLoadTarget(given->c_str(), call->timeline, &flags) : std::nullopt;
    if (!resolved) return false;
    text = *resolved;
  } else if (isLevelNumberValue(target)) {
    text = "_level" + std::to_string(nativeInteger(calls, target));
  } else {
    return false;
  }
  host.submitUnload(text, flags);
  return true;
}

}  // namespace

void movieClipLoaderNatives(ClassicNativeCall* call) {
  ScriptObject* self = call->player->calls().toObject(call->thisValue);
  if (!self) return;
  HeldAtom hold;
  ScriptAtom::setObject(hold.atom, self, call->player->services());
  if (call->methodIndex == kLoaderConstruct) {
    if (call->isConstructing) constructClipLoader(*call->player, self);
    return;
  }
  if (self->kind() != kMovieClipLoaderObjectKind) return;
  ClassicLoadHost* host = call->player->host().loads();
  const int32_t index = call->methodIndex;
  const int32_t needed = index == kLoadClip ? 2 : 1;
  if (!host || call->argc < needed) return;
  switch (index) {
    case kLoadClip:
      ScriptAtom::setBoolean(call->result, startClipLoad(call, *host, self));
      return;
    case kGetProgress:
      clipProgress(call, *host);
      return;
    case kUnloadClip:
      ScriptAtom::setBoolean(call->result, clipUnload(call, *host));
      return;
    default:
      return;
  }
}

}  // namespace classic
