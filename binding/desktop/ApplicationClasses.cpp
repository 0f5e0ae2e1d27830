// The NativeApplication natives (see ApplicationClasses.h).
#include "binding/desktop/ApplicationClasses.h"

#include <string>

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/desktop/File.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/events/ApplicationEvents.h"
#include "platform/threads/TimeServices.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerErrors.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/events/EventClasses.h"
#include "player/core/PlayerParts.h"
#include "player/security/SecurityContext.h"
#include "player/window/WindowPlatform.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/e4x/XMLClass.h"
#include "vm/e4x/XMLObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

// These two strings are the only values systemIdleMode takes: the getter answers one of them and
// the setter compares against the same pair, so a value read can be written back.
constexpr char kNormal[] = "normal";
constexpr char kKeepAwake[] = "keepAwake";

}  // namespace

ApplicationObject::ApplicationObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype) {
  // Runs on every construction, createInstance's included. The field initialisers have already
  // run, so if the check raises, both counted pointers are still null.
  PlayerAvmCore::of(core())->checkNativeConstruction(toplevel(), traits());
}

ApplicationObject::~ApplicationObject() {
  // Gives back the counts taken by the write barriers in setApplicationDescriptor and
  // registerClosures.
  gc::releaseRCPointer(&m_applicationDescriptor);
  gc::releaseRCPointer(&m_closures);
}

String* ApplicationObject::runtimeVersion() { return PlayerAvmCore::of(core())->runtimeVersion(); }

uint32_t ApplicationObject::runtimePatchLevel() { return PlayerAvmCore::of(core())->runtimePatchLevel(); }

// A missing id is traced and not thrown. Null and the empty string both take the tracing path, and
// the caller then gets back exactly what the core gave.
String* ApplicationObject::applicationID() {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  String* id = playerCore->runtimeRecordText(PlayerCoreOperations::RuntimeRecord::kApplicationId);
  if (id && id->length() > 0) return id;
  PlayerErrorArguments arguments{};
  arguments[0] = playerCore->internLatin1("missing appId");
  // The copy owns the UTF-8 bytes that the string_view below points into, so it must stay a named
  // local until traceLine returns.
  const Utf8StringCopy line(playerCore->formatErrorMessage(kUnhandledError, arguments));
  playerCore->traceLine(std::string_view(line.c_str(), size_t(line.length())));
  return id;
}

void ApplicationObject::checkApplicationSandbox() {
  // Judges the code running now, not the code that made the object. Having no code context, or one
  // without a security context, counts as being outside the sandbox.
  PlayerCodeContext* code = static_cast<PlayerToplevel*>(toplevel())->currentCodeContext();
  if (code && code->securityContext && code->securityContext->isApplicationSandbox()) return;
  toplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kApplicationSandboxContentAccessError);
}

String* ApplicationObject::systemIdleMode() {
  checkApplicationSandbox();
  const bool keepAwake = PlayerAvmCore::of(core())->parts().windows.keepAwake();
  return core()->internLatin1(keepAwake ? kKeepAwake : kNormal);
}

void ApplicationObject::setSystemIdleMode(String* mode) {
  checkApplicationSandbox();
  // Must come before the comparisons below, which call through mode. A null pointer has no atom of
  // its own, so the null string atom stands in for it.
  static_cast<PlayerToplevel*>(toplevel())
      ->checkNullArgument(mode ? mode->asAtom() : kNullStringAtom, "idleMode");
  // "keepAwake" gives true and "normal" gives false. Another text, such as "sleep", raises before
  // setKeepAwake is reached, so the current mode stays as it was.
  const bool keepAwake = mode->equalsLatin1(kKeepAwake);
  if (!keepAwake && !mode->equalsLatin1(kNormal))
    toplevel()->throwErrorOfClass(ErrorClass::kArgumentError, kInvalidEnumError,
                                  core()->internLatin1("systemIdleMode"));
  PlayerAvmCore::of(core())->parts().windows.setKeepAwake(keepAwake);
}

AotBool ApplicationObject::menuPerformKeyEquivalent(ScriptObject* menu, ScriptObject* event) {
  if (!menu) return false;
  bool handled = false;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  runProtected(
      core(),
      [&] {
        // Only the Boolean true counts: a script method answering 1 or a string is taken as not
        // having handled the key. A throw skips the assignment, so handled keeps its initial
        // false.
        handled = top->callMethodWithSignature(menu->asAtom(), "performKeyEquivalent", event) == kTrueAtom;
      },
      [](Exception*) {});
  return handled;
}

// Holds one function at a time: a later call replaces the earlier one, and null makes
// networkChanged answer false without calling anything.
void ApplicationObject::registerClosures(ScriptObject* onNetworkChange) {
  gc::writeBarrierRC(&m_closures, onNetworkChange);
}

void ApplicationObject::setApplicationDescriptor(ScriptObject* descriptor) {
  gc::writeBarrierRC(&m_applicationDescriptor, descriptor);
}

int32_t ApplicationObject::timeSinceLastUserInput() {
  return PlayerAvmCore::of(core())->parts().windows.secondsSinceUserInput();
}

bool ApplicationObject::networkChanged() {
  if (!m_closures) return false;
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PlayerCodeContext* defining = creationCodeContext();
  // Stays in force until the function returns, so both the script call and the error report run
  // under it. An object without a creation context uses the one of its top level's ABC
  // environment.
  CodeContextScope current(playerCore,
                           defining ? defining : static_cast<PlayerCodeContext*>(top->abcEnv()->codeContext));
  bool called = false;
  runProtectedEntry(
      playerCore,
      [&] {
        // The receiver takes slot 0 and is not counted as an argument, so a call with 0 arguments
        // still needs an array of one atom.
        Atom receiver[1] = {kNullObjectAtom};
        m_closures->call(0, receiver);
        // Reached only when the closure returns normally; after a throw the result stays false.
        called = true;
      },
      [&](Exception* exception) {
        reportUncaughtScriptError(playerCore, exception, creationSecurityContext(), top);
      });
  return called;
}

int32_t ApplicationObject::timeSinceLastMouseOrKeyboardEvent() {
  // Divides before converting, because milliseconds since 1970 don't fit in 32 bits while seconds
  // do. With the clock at 5999 ms and the last input at second 3, now is 5 and the answer is 2.
  // Until setLastInputSeconds is first called the field is 0, and the answer is the whole clock
  // time in seconds.
  const int32_t now = doubleToInt32(platform::getCurrentTimeMilliseconds() / 1000.0);
  return now - m_lastInputSeconds;
}

void ApplicationObject::exit(int32_t errorCode) {
  PlayerAvmCore::of(core())->parts().windows.runtimeExit(errorCode);
}

// Both the File and the InvokeEvent are built through their script classes, which can throw, so
// dispatchInvoke calls this inside its protected block.
EventObject* ApplicationObject::newInvokeEvent(std::span<const char* const> arguments) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ArrayObject* list = top->arrayClass()->newArray(uint32_t(arguments.size()));
  // Keeps the order of the launch arguments, each read as zero-terminated UTF-8. An empty span
  // gives an empty Array, not null.
  for (const char* argument : arguments) {
    const Atom value = core()->newStringFromUtf8Z(argument)->asAtom();
    list->push(&value, 1);
  }
  ScriptObject* directory =
      top->constructWithSignature(top->getClassById(p::cls::File), core()->internLatin1("/"));
  // The signature letters match the five arguments in order: a string, two Booleans, two objects.
  // Change the two together.
  return static_cast<EventObject*>(top->constructWithSignature<"Sbboo">(
      top->getClassById(p::cls::InvokeEvent), core()->internLatin1("invoke"), false, false, directory,
      static_cast<ScriptObject*>(list)));
}

bool ApplicationObject::dispatchInvoke(std::span<const char* const> arguments) {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PlayerCodeContext* defining = creationCodeContext();
  CodeContextScope current(playerCore,
                           defining ? defining : static_cast<PlayerCodeContext*>(top->abcEnv()->codeContext));
  bool prevented = false;
  runProtectedEntry(
      playerCore,
      [&] {
        EventObject* event = newInvokeEvent(arguments);
        // Through the script method, so that an override runs.
        top->callMethodWithSignature(asAtom(), "dispatchEvent", static_cast<ScriptObject*>(event));
        // Read after the dispatch has returned, once the listeners have had their turn. If
        // building or dispatching the event throws, this is skipped and prevented stays false.
        prevented = event && event->isDefaultPrevented();
      },
      [&](Exception* exception) {
        reportUncaughtScriptError(playerCore, exception, creationSecurityContext(), top);
      });
  return prevented;
}

ScriptObject* ApplicationClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  // Made before the descriptor is looked at, so a missing or unparsable descriptor still yields a
  // usable object whose descriptor is null.
  auto* application = ScriptObject::createSized<ApplicationObject>(ivtable, ivtable, prototype);
  // The runtime's descriptor, parsed in the object's top level (its
  // elements carry their own namespace, so no code's default namespace is
  // needed); a text that is no XML leaves the object without one.
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  const std::optional<std::string> descriptor = playerCore->operations().runtimeRecord(
      *playerCore, PlayerCoreOperations::RuntimeRecord::kApplicationDescriptor);
  if (!descriptor) return application;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  runProtected(
      playerCore,
      [&] {
        application->setApplicationDescriptor(XMLObject::createFromText(
            static_cast<XMLClass*>(top->xmlClass()), core()->newStringFromUtf8Z(descriptor->c_str()),
            core()->publicNamespace()));
      },
      [](Exception*) {});
  return application;
}

void ApplicationClass::createSingleton() {
  ScriptObject* application = PlayerAvmCore::of(core())->nativeApplication();
  // Slot constants count from 1 while the setter takes an index from 0, hence the subtraction.
  // Without an application object the slot is set to null.
  coerceAndSetSlotAtom(p::slot::NativeApplication_static__instance - 1,
                       application ? application->asAtom() : kNullObjectAtom);
}

}  // namespace velmora
