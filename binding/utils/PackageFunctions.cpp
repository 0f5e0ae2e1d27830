// The package-level functions of the player block's first scripts that
// need nothing beyond the core and the calling code's top level: trace,
// getTimer, getDefinitionByName, the multi-byte escapes, the class aliases,
// the debugger and profiler switches, the redraw-region outlines and the
// authoring-only functions.
#include <cstdint>
#include <string>
#include <string_view>

#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/system/PackageFunctions.h"
#include "platform/threads/TimeServices.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/utils/ClassAliases.h"
#include "binding/utils/MultiByteEscapes.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/debug/Debugger.h"
#include "vm/core/debug/Profiler.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/strings/PrintWriter.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"
#include "player/core/PlayerParts.h"
#include "player/core/RenderSettings.h"
#include "player/core/ScriptRunState.h"

namespace velmora::abc::player {
namespace {

// The UTF-8 form of a String argument; null reads as the text "null".
std::string utf8Of(String* value) { return value ? toUtf8String(value) : "null"; }

// The interned alias name: TypeError #2007 for null, ArgumentError #2085
// for the empty string.
String* checkedAliasName(PlayerToplevel* top, String* aliasName) {
  AvmCore* core = top->core();
  String* parameter = core->internLatin1("aliasName");
  if (!aliasName) top->throwErrorOfClass(ErrorClass::kTypeError, kNullParameterError, parameter);
  String* alias = core->internString(aliasName);
  if (alias->length() == 0) {
    top->throwErrorOfClass(ErrorClass::kArgumentError, kParameterNonEmptyStringError, parameter);
  }
  return alias;
}

}  // namespace

void Methods::trace(MethodEnv* env, ScriptObject*, const Atom* rest, uint32_t count) {
  AvmCore* core = env->core();
  PrintWriter& console = core->console();
  for (uint32_t i = 0; i < count; ++i) {
    if (i) console.writeChar(' ');
    console.writeString(atomToString(core, rest[i]));
  }
  console.writeChar('\n');
}

int32_t Methods::getTimer(MethodEnv* env, ScriptObject*) {
  auto* top = static_cast<PlayerToplevel*>(env->toplevel());
  // Unsigned 32-bit difference: wraps after about 49.7 days of uptime and
  // reads as a negative int after 24.8 days of running, never overflowing.
  return int32_t(uint32_t(platform::getMicroseconds() / 1000) - top->timerStart());
}

Atom Methods::getDefinitionByName(MethodEnv* env, ScriptObject*, String* name) {
  return static_cast<PlayerToplevel*>(env->toplevel())->getDefinitionByNameInCurrentDomain(name);
}

void Methods::registerClassAlias(MethodEnv* env, ScriptObject*, String* aliasName,
                                 ScriptObject* classObject) {
  auto* top = static_cast<PlayerToplevel*>(env->toplevel());
  AvmCore* core = env->core();
  if (!classObject)
    top->throwErrorOfClass(ErrorClass::kTypeError, kNullParameterError, core->internLatin1("classObject"));
  String* alias = checkedAliasName(top, aliasName);
  top->classAliases()->registerAlias(top->currentDomainEnv(), alias, static_cast<ClassClosure*>(classObject));
}

ScriptObject* Methods::getClassByAlias(MethodEnv* env, ScriptObject*, String* aliasName) {
  auto* top = static_cast<PlayerToplevel*>(env->toplevel());
  String* alias = checkedAliasName(top, aliasName);
  if (ClassClosure* found = top->classAliases()->classByAlias(top->currentDomainEnv(), alias)) return found;
  const Multiname name(env->core()->callerPublicNamespace(), alias);
  top->throwReferenceErrorId(kUnknownClass, &name);
}

String* Methods::getAliasName(MethodEnv* env, ScriptObject*, Atom value) {
  if (atomIsNull(value)) return nullptr;
  auto* top = static_cast<PlayerToplevel*>(env->toplevel());
  Traits* traits = top->traitsOfAtom(value);  // TypeError #1010 for undefined
  const ClassAliases* aliases = top->classAliases();
  if (String* alias = aliases->aliasOfInstanceTraits(traits)) return alias;
  return traits && traits->itraits ? aliases->aliasOfInstanceTraits(traits->itraits) : nullptr;
}

// The debugger and the profiler, when the core has them (a core made with
// debugging on); without them the calls do nothing.
void Methods::enterDebugger(MethodEnv* env, ScriptObject*) {
  if (Debugger* debugger = env->core()->debugger()) debugger->enterDebugger();
}

void Methods::profile(MethodEnv* env, ScriptObject*, AotBool on) {
  Profiler* profiler = env->core()->profiler();
  if (profiler && profiler->enabled()) profiler->profilingSwitch(on ? 1 : 0);
}

// The redraw-region outlines are a profiling aid: only a core with a
// profiler turns them on or off, always in an opaque colour.
void Methods::showRedrawRegions(MethodEnv* env, ScriptObject*, AotBool on, uint32_t color) {
  if (!env->core()->profiler()) return;
  PlayerAvmCore& avm = *static_cast<PlayerAvmCore*>(env->core());
  avm.parts().render.setRedrawRegionColor(0xFF000000u | color);
  avm.parts().render.showRedrawRegions(on);
}

// The authoring tool's command channel does not exist in a player.
String* Methods::OWExecute(MethodEnv* env, ScriptObject*, String*) {
  auto* top = static_cast<PlayerToplevel*>(env->toplevel());
  throwErrorWithArgs(env->core(), top->getClassById(cls::IllegalOperationError),
                     kFeatureUsedPlumoAuthoringError);
}

void Methods::OWEndCommand(MethodEnv* env, ScriptObject* self, AotBool, String* result) {
  OWExecute(env, self, result);
}

// The escapes read the player's use-code-page flag and its effective movie
// version on every call: a script may switch the flag at any time.
String* Methods::escapeMultiByte(MethodEnv* env, ScriptObject*, String* value) {
  const PlayerAvmCore& avm = *static_cast<PlayerAvmCore*>(env->core());
  const bool ensureUtf8 =
      multiByteEnsuresUtf8(avm.parts().scriptRun.useCodePage(), avm.effectiveMovieVersion());
  return env->core()->newStringFromLatin1(escapeMultiByteText(utf8Of(value), ensureUtf8));
}

String* Methods::unescapeMultiByte(MethodEnv* env, ScriptObject*, String* value) {
  const PlayerAvmCore& avm = *static_cast<PlayerAvmCore*>(env->core());
  const MultiByteCodePage codePage =
      multiByteCodePage(avm.parts().scriptRun.useCodePage(), avm.effectiveMovieVersion());
  return env->core()->newStringFromUtf8WithLength(unescapeMultiByteText(utf8Of(value), codePage));
}

}  // namespace velmora::abc::player
