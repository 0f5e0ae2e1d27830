// The Security class's natives over the security layer: argument checks
// first, then the calling code's context made current for the request.
#include "binding/system/SecurityClasses.h"

#include <iterator>
#include <string>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/system/SandboxBridge.h"
#include "player/core/PlayerParts.h"
#include "player/core/SettingsManager.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityCall.h"
#include "player/security/SecurityContext.h"
#include "player/security/PlayerSecurity.h"
#include "player/security/SecurityDomain.h"
#include "player/security/SecurityScopes.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;

// The settings panels by name, in the order they are compared.
constexpr EnumName kPanels[] = {
    {"default", -1}, {"privacy", 0}, {"localStorage", 1},    {"microphone", 2},
    {"camera", 3},   {"display", 5}, {"settingsManager", 4},
};

}  // namespace

// ---- the player's services ----

void SecurityServices::securityRequest(player::SecurityCall& request) {
  player::performSecurityCall(request);
}

void SecurityServices::showSettings(PlayerAvmCore& core, int32_t panel) {
  core.parts().security.settingsManager().settingsPanelHook(panel);
}

Atom SecurityServices::copyBridgeValue(Atom value, Toplevel* giving, Toplevel* receiving) {
  // The velmora:: qualifier picks the free function of SandboxBridge.h; without it the name would
  // find this member and call itself without end.
  return velmora::copyBridgeValue(value, giving, receiving);
}

// The target is read only for its top level, which becomes the receiving side, while the running
// code's top level gives. Each element makes its own trip through copyBridgeValue, so with the
// base services the byte cap applies per element, and an object held at two indexes arrives as two
// separate copies.
ArrayObject* SecurityServices::duplicateBridgeInputArguments(Atom target, ArrayObject* arguments,
                                                             Toplevel* running) {
  if (!atomIsObject(target) || atomIsNull(target) || !arguments) return nullptr;
  Toplevel* receiving = static_cast<ScriptObject*>(atomPtr(target))->toplevel();
  const uint32_t length = arguments->getLength();
  // Made by the receiver's own Array class, so the container belongs to the same side as the
  // copies put in it.
  ArrayObject* copies = receiving->arrayClass()->newArray(length);
  for (uint32_t i = 0; i < length; ++i) {
    // An unqualified call, so a replacement that overrides copyBridgeValue also handles the
    // elements of an argument array.
    copies->setUintProperty(i, copyBridgeValue(arguments->getUintProperty(i), running, receiving));
  }
  return copies;
}

// The reverse direction of the input copy: the source's top level gives and the running code's
// receives.
Atom SecurityServices::duplicateBridgeOutputArgument(Atom source, Atom value, Toplevel* running) {
  if (!atomIsObject(source) || atomIsNull(source)) return kNullObjectAtom;
  return copyBridgeValue(value, static_cast<ScriptObject*>(atomPtr(source))->toplevel(), running);
}

// ---- the class ----

SecurityClass::SecurityClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}

ScriptObject* SecurityClass::createInstance(VTable* ivtable, ScriptObject*) {
  Traits* traits = ivtable->traits;
  const Multiname name(traits->ns(), traits->name());
  toplevel()->throwArgumentErrorString(kCannotInstantiateError, name.format(core()));
}

PlayerToplevel* SecurityClass::playerToplevel() const { return static_cast<PlayerToplevel*>(toplevel()); }

// Never returns null, so the natives use the result without a test of their own.
player::SecurityContext* SecurityClass::callingContext() const {
  PlayerToplevel* top = playerToplevel();
  player::SecurityContext* context = top->currentSecurityContext();
  if (!context) top->throwErrorOfClass(ErrorClass::kSecurityError, kNoSecurityContextError);
  return context;
}

CorePlayer& SecurityClass::player() const { return PlayerAvmCore::of(core())->parts().player; }

PlayerAvmCore& SecurityClass::playerCore() const { return *PlayerAvmCore::of(core()); }

// Falls back to the class's own top level when no domain environment is current or when it yields
// no top level, so the bridge copies always have a running side.
Toplevel* SecurityClass::runningToplevel() const {
  DomainEnv* domainEnv = playerToplevel()->currentDomainEnv();
  Toplevel* running = domainEnv ? domainEnv->findToplevel() : nullptr;
  return running ? running : toplevel();
}

// The result tells whether the name was found, because -1 is itself a valid number: "default"
// gives true with -1. A failed lookup leaves number untouched. The name must not be null.
bool SecurityClass::panelNumber(String* name, int32_t& number) {
  for (const EnumName& panel : kPanels) {
    if (!name->equalsLatin1(panel.name)) continue;
    // Taken from the entry, not from its position: "display" gives 5 although "settingsManager",
    // listed after it, gives 4.
    number = panel.number;
    return true;
  }
  return false;
}

String* SecurityClass::sandboxTypeString(AvmCore* core, int32_t kind) {
  const char* name = player::sandboxTypeName(kind);
  return core->internLatin1(name ? name : "");
}

// The sandbox test comes before the argument count, so a caller in the application sandbox gets
// the SecurityError even when it passes no domains.
void SecurityClass::grantDomains(int32_t kind, const Atom* domains, uint32_t count) {
  PlayerToplevel* top = playerToplevel();
  player::SecurityContext* context = callingContext();
  if (context->sandboxType() == player::kSandboxApplication) {
    top->throwErrorOfClass(ErrorClass::kSecurityError, kApplicationSandboxContentAccessFeatureError);
  }
  player::SecurityContextScope scope(&player(), context);
  top->checkArgumentCount(int32_t(count), 1);
  player::SecurityCall request;
  request.player = &player();
  request.mode = kind;
  // All domains are converted before the single request is sent, so if the second of three throws
  // while becoming a string, the first is not granted either.
  for (uint32_t i = 0; i < count; ++i)
    request.arguments.emplace_back(toUtf8String(atomToString(core(), domains[i])));
  services().securityRequest(request);
}

void SecurityClass::allowDomain(const Atom* domains, uint32_t count) {
  grantDomains(player::kSecurityCallAllowDomain, domains, count);
}

void SecurityClass::allowInsecureDomain(const Atom* domains, uint32_t count) {
  grantDomains(player::kSecurityCallAllowInsecureDomain, domains, count);
}

void SecurityClass::loadPolicyFile(String* url) {
  PlayerToplevel* top = playerToplevel();
  // The context is fetched before the null test, so a call without a calling context raises the
  // SecurityError even when url is null.
  player::SecurityContextScope scope(&player(), callingContext());
  if (!url) top->checkNullArgument(kNullStringAtom, "url");
  player::SecurityCall request;
  request.player = &player();
  request.mode = player::kSecurityCallPolicyFile;
  request.arguments.emplace_back(toUtf8String(url));
  services().securityRequest(request);
}

AotBool SecurityClass::exactSettings() { return callingContext()->getExactSettings(); }

// The setting belongs to the calling context, not to the whole player. Once that context is
// locked, every assignment raises the error, including one that repeats the current value.
void SecurityClass::setExactSettings(AotBool value) {
  PlayerToplevel* top = playerToplevel();
  player::SecurityContext* context = callingContext();
  if (context->isExactSettingsLocked()) {
    top->throwErrorOfClass(ErrorClass::kSecurityError, kValueSecurityExactSettingsChangedError);
  }
  context->setExactSettings(value != 0);
}

AotBool SecurityClass::disableAVM1Loading() {
  // A nonzero override decides alone: 1 answers true and any other nonzero value answers false.
  // Only 0 lets the security layer's own flag, the one the setter writes, show through.
  const int32_t override = playerCore().parts().globals->disableAVM1LoadingOverride;
  if (override != 0) return override == 1;
  return playerCore().parts().security.disableAVM1Loading();
}

void SecurityClass::setDisableAVM1Loading(AotBool value) {
  PlayerToplevel* top = playerToplevel();
  player::SecurityContext* context = callingContext();
  const player::SecurityContext* root = playerCore().parts().security.rootSecurityContext();
  // The caller must have access to the stage's owner, and a root context must exist and be AS3.
  // The null test on root has to come before isAS3.
  if (!context->canAccessStageOwner() || !root || !root->isAS3()) {
    top->throwErrorOfClass(ErrorClass::kSecurityError, kValueSecurityDisableAVM1LoadingSetError);
  }
  playerCore().parts().security.setDisableAVM1Loading(value != 0);
}

void SecurityClass::showSettings(String* panel) {
  PlayerToplevel* top = playerToplevel();
  if (!panel) top->checkNullArgument(kNullStringAtom, "panel");
  int32_t number = 0;
  // A name missing from the table is ignored without an error, and the services are not called.
  if (panelNumber(panel, number)) services().showSettings(playerCore(), number);
}

String* SecurityClass::sandboxType() { return sandboxTypeString(core(), callingContext()->sandboxType()); }

// The toplevel argument is an object of the other side, not a Toplevel; it hides the accessor of
// the same name inside this body.
ArrayObject* SecurityClass::duplicateSandboxBridgeInputArguments(Atom toplevel, ArrayObject* arguments) {
  return services().duplicateBridgeInputArguments(toplevel, arguments, runningToplevel());
}

Atom SecurityClass::duplicateSandboxBridgeOutputArgument(Atom toplevel, Atom argument) {
  return services().duplicateBridgeOutputArgument(toplevel, argument, runningToplevel());
}

}  // namespace velmora
