// The external interface's natives and its callbacks; see
// ExternalInterfaceClasses.h.
#include "binding/external/ExternalInterfaceClasses.h"

#include <set>

#include "gc/barriers/WriteBarrier.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/PlayerRequestHost.h"
#include "player/security/SecurityContext.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

// Carries text between script and the host by way of the player's callback registry. Outgoing text
// enters at _evalJS or _callOut, which refuse null and share callHost; that method hands the
// registry a UTF-8 view and a checker, and the checker decides whether the content may script the
// host. Incoming calls take the other path: _addCallback wraps a script function, the registry
// takes ownership of the wrapper, and its invoke later runs the function. The registry is fetched
// anew for each operation and may be null, which ends the operation quietly. _getPropNames stands
// apart and only lists an object's public readable names.
const char* urlOf(player::SecurityContext* context) {
  return context && context->urlText() ? context->urlText() : "";
}

// Null carries the object tag too, so both tests must come before the pointer is read. The
// comparison uses the traits of Function's instances, not those of the class object, and subtypes
// count as functions.
bool isFunction(Toplevel* top, Atom value) {
  if (!atomIsObject(value) || atomIsNull(value)) return false;
  ClassClosure* function = top->builtinClassAt(kFunctionClassId);
  return function && static_cast<ScriptObject*>(atomPtr(value))
                         ->traits()
                         ->isSubtypeOf(function->instanceVTable()->traits);
}

}  // namespace

ExternalCallbackAS3::ExternalCallbackAS3(gc::GC* gc, std::string name, player::SecurityContext* context,
                                         ScriptObject* function)
    : player::ExternalCallback(gc, std::move(name), context, function), m_function(function) {}

std::optional<std::string> ExternalCallbackAS3::invoke(const std::string& request) {
  return invoke(request, kNullObjectAtom);
}

// Builds the request String in the function's own core. If that yields nothing, the call ends
// before script has run.
std::optional<std::string> ExternalCallbackAS3::invoke(const std::string& request, Atom arguments) {
  AvmCore* core = m_function->core();
  String* text = core->newStringFromUtf8WithLength(request);
  if (!text) return std::nullopt;
  // Slot 0 is the receiver and isn't counted by the 2 passed to call, so the array needs three
  // slots.
  Atom argv[3] = {kNullObjectAtom, text->asAtom(), arguments};
  const Atom result = m_function->call(2, argv);
  // Only a String is an answer.
  if (!atomIsString(result)) return std::nullopt;
  return toUtf8String(static_cast<String*>(atomPtr(result)));
}

bool OutboundScriptingSecurityCheckerAS3::check(CorePlayer*, player::SecurityContext* context) {
  PlayerAvmCore* core = PlayerAvmCore::of(m_toplevel->core());
  // Declared ahead of the reference below because that reference may be bound to it; it must live
  // until the last use of requests.
  PlayerRequestHost fallback(core->parts());
  PlayerRequestHost& requests = PlayerRequestHost::of(core, fallback);
  // The refusal mode matters only after this test fails; permitted content gets the same answer in
  // both modes.
  if (requests.mayScriptHost(context, false)) return true;
  if (m_refusal == Refusal::kQuiet) return false;
  // Control doesn't come back from the throw, which is why no return value follows it.
  m_toplevel->throwErrorOfClass(ErrorClass::kSecurityError, kSecuritySandboxViolationExternalInterfaceError,
                                core->newStringFromUtf8WithLength(urlOf(context)),
                                core->newStringFromUtf8WithLength(requests.hostPageUrl()));
}

PlayerToplevel* ExternalInterfaceClass::playerToplevel() { return static_cast<PlayerToplevel*>(toplevel()); }

player::ExternalCallbacks* ExternalInterfaceClass::registry() {
  PlayerAvmCore* core = PlayerAvmCore::of(this->core());
  return core->operations().externalCallbacks(*core);
}

// The evaluate flag chooses two things that belong together: the registry path and whether a
// refusal raises. The text must not be null; both callers check that first.
String* ExternalInterfaceClass::callHost(String* text, bool evaluate) {
  PlayerToplevel* top = playerToplevel();
  player::ExternalCallbacks* callbacks = registry();
  if (!callbacks) return nullptr;  // no registry, no host to reach
  // Owns the bytes that request points into, so it must outlive the registry call. The view
  // carries its own length and doesn't depend on a terminator.
  const Utf8StringCopy utf8(text);
  const std::string_view request(utf8.c_str(), size_t(utf8.length()));
  player::SecurityContext* context = top->currentSecurityContext();
  using Refusal = OutboundScriptingSecurityCheckerAS3::Refusal;
  OutboundScriptingSecurityCheckerAS3 checker(top, evaluate ? Refusal::kRaises : Refusal::kQuiet);
  const std::optional<std::string> answer = evaluate ? callbacks->callHostEvaluate(context, request, checker)
                                                     : callbacks->callHostInvoke(context, request, checker);
  // An answer of length zero still becomes a String; null stands only for no answer.
  return answer ? core()->newStringFromUtf8WithLength(*answer) : nullptr;
}

// Without a registry this returns before a checker exists, so no security error can arise on that
// path.
void ExternalInterfaceClass::_initJS() {
  player::ExternalCallbacks* callbacks = registry();
  if (!callbacks) return;
  PlayerToplevel* top = playerToplevel();
  OutboundScriptingSecurityCheckerAS3 checker(top, OutboundScriptingSecurityCheckerAS3::Refusal::kRaises);
  callbacks->sendBridgeScript(top->currentSecurityContext(), checker);
}

String* ExternalInterfaceClass::_evalJS(String* expression) {
  // A null String pointer has no asAtom to call, so it is turned into the null atom by hand for
  // the check.
  playerToplevel()->checkNullArgument(expression ? expression->asAtom() : kNullObjectAtom, "expression");
  return callHost(expression, true);
}

String* ExternalInterfaceClass::_callOut(String* request) {
  playerToplevel()->checkNullArgument(request ? request->asAtom() : kNullObjectAtom, "request");
  return callHost(request, false);
}

// The name is checked before it is copied, and the wrapper is built before the registry is looked
// up, so a missing registry simply destroys it.
void ExternalInterfaceClass::_addCallback(String* functionName, ScriptObject* closure) {
  PlayerToplevel* top = playerToplevel();
  top->checkNullArgument(functionName ? functionName->asAtom() : kNullObjectAtom, "name");
  PlayerAvmCore* core = PlayerAvmCore::of(this->core());
  player::SecurityContext* context = top->currentSecurityContext();
  const Utf8StringCopy name(functionName);
  auto callback = std::make_unique<ExternalCallbackAS3>(
      core->gc(), std::string(name.c_str(), size_t(name.length())), context, closure);
  player::ExternalCallbacks* callbacks = registry();
  // Without a registry nothing could ever call it: it goes at once.
  if (!callbacks) return;
  // Replacing another content's callback needs access to that content; the
  // old one stays otherwise.
  const player::ExternalCallbacks::Registration done =
      callbacks->registerExternalCallback(std::move(callback));
  // Example: content A holds "f" and B, without access to A, registers "f". Then registered is
  // false and keptOwner is A, so the error names B first and A second. A refusal that names no
  // owner raises nothing.
  if (!done.registered && done.keptOwner)
    top->throwErrorOfClass(ErrorClass::kSecurityError, kSecuritySandboxViolationOverwriteError,
                           core->newStringFromUtf8WithLength(urlOf(context)),
                           core->newStringFromUtf8WithLength(urlOf(done.keptOwner)));
}

// Works in two passes, declared members up the base chain and then dynamic properties. A value
// that is null or no object gives an empty Array, never null.
ArrayObject* ExternalInterfaceClass::_getPropNames(Atom object) {
  PlayerToplevel* top = playerToplevel();
  ArrayObject* names = top->arrayClass()->newArray();
  if (!atomIsObject(object) || atomIsNull(object)) return names;
  auto* target = static_cast<ScriptObject*>(atomPtr(object));
  // Compares String addresses, not characters. A name String found in both a derived and a base
  // table is listed once, at the derived one's place.
  std::set<String*> listed;
  auto append = [&](String* name) {
    if (!listed.insert(name).second) return;
    const Atom atom = name->asAtom();
    names->push(&atom, 1);
  };
  for (TraitsBindings* table = target->traits()->getTraitsBindings(); table; table = table->base) {
    // Index 0 both starts the walk and signals its end, so a real entry never has index 0.
    for (uint32_t i = table->bindings.nextIndex(0); i; i = table->bindings.nextIndex(i)) {
      const MultinameHashtable::Entry& entry = table->bindings.entryAt(i);
      if (!entry.ns || !entry.ns->isPublic()) continue;
      const BindingKind kind = bindingKind(entry.value);
      // Only members that can be read as values pass; methods and accessors with a setter alone
      // are left out.
      if (kind == kBindVar || kind == kBindGet || kind == kBindGetSet) append(entry.name);
    }
  }
  if (!target->traits()->isDynamic()) return names;
  for (int32_t index = target->nextNameIndex(0); index > 0; index = target->nextNameIndex(index)) {
    const Atom value = target->nextValue(index);
    // Dynamic properties that hold functions are skipped like declared methods: {a: 1, f:
    // function} lists only "a".
    if (isFunction(top, value)) continue;
    append(atomToString(core(), target->nextName(index)));
  }
  return names;
}

}  // namespace velmora
