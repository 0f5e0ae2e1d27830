// The reports of the SQL operations on the main thread: a success as a
// responder call or an SQLEvent, a failure as the responder's status call,
// a thrown SQLError or an SQLErrorEvent (with its trace line when nobody
// handles it). Every failure's error id comes from the engine's result code
// through the one table of SqlErrorIds.h.
#include <string>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/events/EventClasses.h"
#include "binding/net/ResponderClasses.h"
#include "binding/sql/SQLClasses.h"
#include "library/player/playerAbc/events/SQLEvents.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "services/sql/SqlErrorIds.h"
#include "services/sql/SqlOperationOutcome.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The constant of the class named by the operation name ("OPEN" of
// SQLEvent is "open"); null when the class has none.
String* classConstant(PlayerToplevel* top, uint32_t classId, const char* name) {
  ClassClosure* cls = top->getClassById(classId);
  if (!cls) return nullptr;
  // A property that is missing or holds something other than a string gives null, so callers have
  // to cope with a null name.
  const Atom value = top->getPublicProperty(cls->asAtom(), name);
  return atomIsString(value) ? static_cast<String*>(atomPtr(value)) : nullptr;
}

std::string utf8Text(Atom value) {
  if (!atomIsString(value)) return {};
  const Utf8StringCopy copy(static_cast<String*>(atomPtr(value)));
  return std::string(copy.c_str(), size_t(copy.length()));
}

}  // namespace

// A value with a responder goes straight to the result function. Otherwise an SQLEvent is built
// and handed to the responder, or dispatched when there is none; a value without a responder is
// not passed along.
void SQLConnectionObject::reportSuccess(const char* operationName, ScriptObject* responder, Atom value) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* core = PlayerAvmCore::of(this->core());
  auto* answer = static_cast<ResponderObject*>(responder);
  // Atom 0 stands for no value, which is what the connection's operations pass. This call is
  // outside runProtected, so an error thrown by the result function travels on to the caller.
  if (value && answer) {
    answer->invoke(answer->result(), value);
    return;
  }
  // Errors thrown while the event is built or handled are reported as uncaught and stop here, so
  // they do not look like a failure of the SQL operation.
  runProtected(
      core,
      [&] {
        ClassClosure* events = top->getClassById(p::cls::SQLEvent);
        String* type = classConstant(top, p::cls::SQLEvent, operationName);
        ScriptObject* event =
            events ? top->constructWithSignature<"Sbb">(events, type, false, false) : nullptr;
        // Without the event class nothing can be reported, and the success passes silently.
        if (!event) return;
        if (answer) answer->invoke(answer->result(), event->asAtom());
        else dispatchEventFunction(event);
      },
      [&](Exception* exception) {
        reportUncaughtScriptError(core, exception, creationSecurityContext(), top);
      });
}

// Builds one SQLError, then uses the first route that applies: the responder's status function, a
// throw, an "error" event for listeners, or the unhandled-error line. A responder therefore wins
// over throwing, even when throwError is set.
void SQLConnectionObject::reportError(EventDispatcherObject* target,
                                      const services::sql::SqlOperationOutcome& outcome,
                                      const char* operationName, bool throwError, ScriptObject* responder) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* core = PlayerAvmCore::of(this->core());
  const int32_t errorId = services::sql::sqlErrorIdForResultCode(outcome.resultCode);
  ScriptObject* error = nullptr;
  String* operation = nullptr;
  String* message = nullptr;
  bool built = false;
  // Building the error runs class code that can itself throw. Such an error is reported as
  // uncaught, and the return after this block keeps a missing error object from being delivered.
  runProtected(
      core,
      [&] {
        ArrayObject* arguments = top->arrayClass()->newArray();
        if (outcome.arguments)
          for (const std::string& text : *outcome.arguments) {
            const Atom each = core->newStringFromUtf8WithLength(text)->asAtom();
            arguments->push(&each, 1);
          }
        operation = classConstant(top, p::cls::SQLErrorOperation, operationName);
        // A negative id means no known error, so the message stays null.
        message = errorId >= 0 ? core->getErrorMessage(errorId) : nullptr;
        // Points into the outcome's own text, so it is usable only while the outcome lives.
        const char* details = outcome.message ? outcome.message->c_str() : nullptr;
        ClassClosure* errors = top->getClassById(p::cls::SQLError);
        if (errors)
          error = top->constructWithSignature<"SsSiia">(errors, operation, details, message, errorId,
                                                        outcome.detailId, AtomArgument{arguments->asAtom()});
        // Set last, so it is true only when every step before it finished.
        built = error != nullptr;
      },
      [&](Exception* exception) {
        reportUncaughtScriptError(core, exception, creationSecurityContext(), top);
      });
  if (!built) return;
  if (auto* answer = static_cast<ResponderObject*>(responder)) {
    answer->invoke(answer->status(), error->asAtom());
    return;
  }
  // Must stay outside runProtected: thrown inside, the error would be reported as uncaught and
  // never reach the script that made the call.
  if (throwError) throwAtom(core, error->asAtom());

  String* type = core->internLatin1("error");
  // Asked before an event is made, because the route without listeners goes through the
  // uncaught-error report instead of a plain dispatch.
  if (target->hasListenersFor(type->asAtom(), false)) {
    runProtected(
        core,
        [&] {
          ClassClosure* events = top->getClassById(p::cls::SQLErrorEvent);
          ScriptObject* event = events ? top->constructWithSignature<"Sbba">(events, type, false, false,
                                                                             AtomArgument{error->asAtom()})
                                       : nullptr;
          if (event) target->dispatchEventFunction(event);
        },
        [&](Exception* exception) {
          reportUncaughtScriptError(core, exception, creationSecurityContext(), top);
        });
    return;
  }
  // Nobody listens: the event is offered to the uncaught-error listeners
  // and the line printed while it stays unhandled.
  PlayerErrorArguments names{};
  names[0] = core->internLatin1("SQLErrorEvent");
  // The pieces below are added even when empty. With id -1, no operation constant and no details,
  // the line ends in " errorID=-1, operation= , message= , details=".
  std::string line = target->playerErrorText(kUnhandledError, names);
  line += " errorID=" + std::to_string(errorId);
  line += ", operation=" + (operation ? utf8Text(operation->asAtom()) : std::string());
  line += " , message=" + (message ? utf8Text(message->asAtom()) : std::string());
  line += " , details=" + (outcome.message ? *outcome.message : std::string());
  // A failure here is swallowed: this is the last way to report the error, and nothing further
  // remains to try.
  runProtected(
      core,
      [&] {
        ClassClosure* events = top->getClassById(p::cls::SQLErrorEvent);
        auto* event =
            static_cast<EventObject*>(events ? top->constructWithSignature<"Sbba">(
                                                   events, type, false, false, AtomArgument{error->asAtom()})
                                             : nullptr);
        if (!event) return;
        // The finished line goes along with the event, so that it can be printed if the event
        // stays unhandled.
        target->reportUnhandledLine(event, line);
        // The event was made only for this report, so it is released at once unless something has
        // kept it.
        EventDispatcherObject::freeIfUnkept(event);
      },
      [](Exception*) {});
}

}  // namespace velmora
