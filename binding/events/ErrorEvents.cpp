// The error and status members of the event builders and the flow of an
// uncaught error over the loaders (see EventDispatcherClasses.h and
// UncaughtErrorFlow.h). A member with a reachable listener dispatches as
// every builder does; without one it builds the "Unhandled" line first
// (so a listener that changes the event does not change what is printed),
// offers the event to the uncaught-error listeners and prints the line
// while nobody prevented its default.
#include <string>
#include <vector>

#include "library/player/playerAbc/events/StatusEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/events/UncaughtErrorEvents.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/events/EventClasses.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/events/PriorityEntryWalk.h"
#include "binding/events/UncaughtErrorFlow.h"
#include "player/security/SecurityContext.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

// Turns player failures into script events and, when nobody listens, into a report line that
// uncaught-error listeners may suppress. The dispatch members first settle the message and the
// line, then pass both to a shared template that either runs the normal event flow or builds the
// event just to offer it. The uncaught-error part makes one event, works out the chain of loaders
// around the failing movie and takes the event inwards, to the target and outwards again. Listener
// calls on that chain are guarded one by one, so an error in one does not keep the next from being
// called.
bool isEmpty(String* s) { return !s || s->length() == 0; }

}  // namespace

// Formats by id with the given arguments and returns a string of its own, which callers can extend
// before making a script string from it.
std::string EventDispatcherObject::playerErrorText(int32_t id, const PlayerErrorArguments& arguments) {
  return toUtf8String(PlayerAvmCore::of(core())->formatErrorMessage(id, arguments));
}

// The common course of the error and status members: the flow when a
// listener is reachable; else, with a non-empty report line, the event is
// built without a flow, offered and the line printed while unhandled.
template <SignatureLetters Letters, class... Args>
bool dispatchOrReportUnhandledPastGate(EventDispatcherObject* d, const std::string& line, uint32_t classId,
                                       String* type, Args... args) {
  // checkListenersOnPath fills the path and constructAndDispatch then uses it, so the flow runs
  // over the same path on which the listener was found.
  EventPropagationPath path(d->gc());
  // Starts false, so a construction that throws before the flow has begun is reported to the
  // caller as not prevented.
  bool prevented = false;
  if (d->checkListenersOnPath(type->asAtom(), false, &path)) {
    runProtected(
        d->core(), [&] { d->constructAndDispatch<Letters>(&path, &prevented, classId, type, args...); },
        [&](Exception* exception) {
          // An error that escapes the construction or the flow is reported under the dispatcher's
          // creation context and goes no further; the caller just gets the result.
          reportUncaughtScriptError(PlayerAvmCore::of(d->core()), exception, d->creationSecurityContext(),
                                    static_cast<PlayerToplevel*>(d->toplevel()));
        });
    return prevented;
  }
  // Without a listener and without a line there is nothing to offer or print, so no event is
  // built. A net status event with null info ends here when nobody listens.
  if (line.empty()) return false;
  // Errors of the construction and of the offer are swallowed.
  runProtected(
      d->core(),
      [&] {
        EventObject* event = d->constructEventById<Letters>(classId, type, args...);
        if (!event) return;
        d->reportUnhandledLine(event, line);
        // Comes after the offer, because a listener may have kept the event; it is freed if nobody
        // did.
        EventDispatcherObject::freeIfUnkept(event);
      },
      [](Exception*) {});
  // The result speaks for the event's own flow. Even if an uncaught-error listener suppressed the
  // line, the caller is told that the default was not prevented.
  return false;
}

// Tests the general gate before going on. A caller with a gate of its own uses the inner template
// directly, as the IO error path does.
template <SignatureLetters Letters, class... Args>
bool dispatchOrReportUnhandled(EventDispatcherObject* d, const std::string& line, uint32_t classId,
                               String* type, Args... args) {
  if (!d->canDispatchEvents()) return false;
  return dispatchOrReportUnhandledPastGate<Letters>(d, line, classId, type, args...);
}

bool EventDispatcherObject::dispatchErrorEvent(String* type, bool bubbles, bool cancelable, String* text,
                                               int32_t id) {
  // Null text ends the call before anything is built, since the line below needs a string to
  // quote.
  if (!text) return false;
  const std::string line = unhandledErrorLine(core()->internLatin1("ErrorEvent"), text->asAtom());
  // The letters describe the constructor's arguments in order: S a String, b a Boolean, i an
  // integer, and further down s a C string, o an object and a an atom. They must change together
  // with the arguments that follow.
  return dispatchOrReportUnhandled<"SbbSi">(this, line, p::cls::ErrorEvent, type, bubbles, cancelable, text,
                                            id);
}

bool EventDispatcherObject::dispatchErrorEventById(String* type, bool bubbles, bool cancelable, int32_t id) {
  // The id is used twice: to look up the message here and as the event's error id.
  String* text = core()->newStringFromUtf8Z(playerErrorText(id).c_str());
  return dispatchErrorEvent(type, bubbles, cancelable, text, id);
}

// The IO error event of a URL or a file: the id's message, with a debugger
// followed by the place; the report names the failure without the place.
bool EventDispatcherObject::dispatchIOErrorAt(String* type, bool bubbles, bool cancelable, int32_t id,
                                              const char* label, const std::string& place, bool narrowGate) {
  // File errors ask playerTakesEvents and the others canDispatchEvents. The inner template is
  // called at the end so that the general gate is not applied on top of the narrow one. A closed
  // gate returns before any text is formatted.
  if (narrowGate ? !playerTakesEvents() : !canDispatchEvents()) return false;
  const std::string message = playerErrorText(id);
  std::string text = message;
  // Added to a copy, so the report line keeps the bare message. With label " URL: " and place
  // "a.xml" the event's text ends in " URL: a.xml" under a debugger.
  if (PlayerAvmCore::of(core())->debugger() && !place.empty()) text += label + place;
  const std::string line = unhandledErrorLine(core()->internLatin1("IOErrorEvent"),
                                              core()->newStringFromUtf8Z(message.c_str())->asAtom());
  return dispatchOrReportUnhandledPastGate<"SbbSi">(this, line, p::cls::IOErrorEvent, type, bubbles,
                                                    cancelable, core()->newStringFromUtf8Z(text.c_str()), id);
}

bool EventDispatcherObject::dispatchIOErrorEvent(String* type, bool bubbles, bool cancelable, int32_t id,
                                                 String* url) {
  // A null or empty URL becomes an empty place, which leaves the label out of the text as well.
  return dispatchIOErrorAt(type, bubbles, cancelable, id, " URL: ", isEmpty(url) ? "" : toUtf8String(url),
                           false);
}

bool EventDispatcherObject::dispatchFileIOErrorEvent(String* type, bool bubbles, bool cancelable, int32_t id,
                                                     const char* fileName) {
  // The last argument selects the narrow gate; a null file name is treated like an empty URL.
  return dispatchIOErrorAt(type, bubbles, cancelable, id, " file: ", fileName ? fileName : "", true);
}

bool EventDispatcherObject::dispatchSecurityErrorEvent(int32_t id, String* first, String* second,
                                                       String* third) {
  // Value initialisation empties all the argument slots, so those beyond the three set here are
  // not left indeterminate when the message is formatted.
  PlayerErrorArguments arguments{};
  arguments[0] = first;
  arguments[1] = second;
  arguments[2] = third;
  String* text = core()->newStringFromUtf8Z(playerErrorText(id, arguments).c_str());
  const std::string line = unhandledErrorLine(core()->internLatin1("SecurityErrorEvent"), text->asAtom());
  return dispatchOrReportUnhandled<"SbbSi">(this, line, p::cls::SecurityErrorEvent,
                                            core()->internLatin1("securityError"), false, false, text, id);
}

bool EventDispatcherObject::dispatchAsyncErrorEvent(String* type, bool bubbles, bool cancelable,
                                                    const char* callback, Atom error) {
  PlayerErrorArguments arguments{};
  // The message names the dispatcher's own class, taken from its traits, and the callback that
  // could not be called.
  arguments[0] = vtable->traits->name();
  arguments[1] = core()->newStringFromUtf8Z(callback ? callback : "");
  String* text = core()->newStringFromUtf8Z(playerErrorText(kUnableInvokeCallbackError, arguments).c_str());
  std::string line = unhandledErrorLine(core()->internLatin1("AsyncErrorEvent"), text->asAtom());
  // Null and undefined both count as no error: the line gets no suffix and the event carries null
  // in either case.
  const bool hasError = !atomIsNullOrUndefined(error);
  // The error is turned into text before any listener runs, so a listener that changes the error
  // object does not alter the line.
  if (hasError) line += " error=" + toUtf8String(atomToString(core(), error));
  return dispatchOrReportUnhandled<"SbbSa">(this, line, p::cls::AsyncErrorEvent, type, bubbles, cancelable,
                                            text, AtomArgument{hasError ? error : kNullObjectAtom});
}

bool EventDispatcherObject::dispatchStatusEvent(String* type, bool bubbles, bool cancelable, const char* code,
                                                const char* level) {
  const char* codeText = code ? code : "";
  const char* levelText = level ? level : "";
  // The line takes the level before the code, while the event's constructor below takes the code
  // first. Null pointers have become empty strings by now, so both uses can read them.
  const std::string line = unhandledStatusLine("StatusEvent", core()->newStringFromUtf8Z(levelText)->asAtom(),
                                               core()->newStringFromUtf8Z(codeText)->asAtom());
  return dispatchOrReportUnhandled<"Sbbss">(this, line, p::cls::StatusEvent, type, bubbles, cancelable,
                                            codeText, levelText);
}

bool EventDispatcherObject::dispatchNetStatusEvent(String* type, bool bubbles, bool cancelable,
                                                   ScriptObject* info) {
  std::string line;
  if (info) {
    PlayerToplevel* top = playerToplevel();
    // Reading level and code can run script getters, which may throw. The line is assigned after
    // both reads have succeeded, so a failure leaves it empty: nothing is printed, yet a listener
    // still gets its event.
    runProtected(
        core(),
        [&] {
          line = unhandledStatusLine("NetStatusEvent", top->getPublicProperty(info->asAtom(), "level"),
                                     top->getPublicProperty(info->asAtom(), "code"));
        },
        [](Exception*) {});
  }
  return dispatchOrReportUnhandled<"Sbbo">(this, line, p::cls::NetStatusEvent, type, bubbles, cancelable,
                                           info);
}

// ---- the uncaught-error flow ----

void EventDispatcherObject::invokeUncaughtErrorListeners(EventObject* event) {
  // No tables means that no listener is registered on this dispatcher.
  if (!m_tables) return;
  // Capturing listeners are called in the capturing phase; the target and bubbling phases share
  // the other set.
  const bool capture = event->eventPhase() == kCapturingPhase;
  const Atom type = core()->internLatin1("uncaughtError")->asAtom();
  // The same walk as invokeListeners, by falling priority, without the
  // security filter; a listener's error is dropped.
  PriorityEntryWalk walk(this, capture);
  while (ListenerPriorityEntry* entry = walk.next()) {
    ListenerNodeList* list = lookUp(entry, type);
    if (!list) continue;
    const ListenerNodeList::Walk nodes(list);
    for (uint32_t n = 0; n < nodes.count(); ++n) {
      // A node whose listener is gone is skipped and the walk goes on with the next one.
      if (ScriptObject* listener = nodes[n]->liveListener()) {
        runProtected(
            core(),
            [&] {
              // The first slot is the receiver, here the global object, and is not counted in the
              // 1 passed to call; the event is the single argument.
              Atom argv[2] = {toplevel()->global()->asAtom(), event->asAtom()};
              listener->call(1, argv);
            },
            [](Exception*) {});
      }
      // Looked at after each node, so the listener that asks for an immediate stop is the last to
      // be called. An ordinary stop is left to the caller, and this object's remaining listeners
      // still hear the event.
      if (event->immediatePropagationStopped()) return;
    }
  }
}

namespace {

// One level of nesting: a movie's LoaderInfo and the Loader that holds the movie. Either may be
// null, and a null member is passed over during the flow.
struct UncaughtPair {
  EventDispatcherObject* loaderInfo;
  EventDispatcherObject* loader;
};

// The creator of the listening object must be able to access the failing movie; access the other
// way round does not count. A missing context on either side means no.
bool mayReach(player::SecurityContext* from, player::SecurityContext* failing) {
  return from && failing && from->canAccess(failing, 1);
}

// The pairs from the failing movie outwards; the failing movie's own
// LoaderInfo is the target, never a path element.
std::vector<UncaughtPair> uncaughtErrorPath(EventDispatcherObject* target, player::SecurityContext* failing,
                                            UncaughtErrorLinks& links) {
  std::vector<UncaughtPair> path;
  EventDispatcherObject* info = target;
  for (uint32_t level = 0; info; ++level) {
    EventDispatcherObject* loader = links.loaderOf(info);
    // A Loader without access is treated as absent, which ends the walk below. Movies further out
    // are then not told, even if they would have had access themselves.
    if (loader && !mayReach(links.creatorContext(loader), failing)) loader = nullptr;
    // At level 0 the LoaderInfo is the target and is left out here. Further out, one without
    // access is blanked while the walk still goes on through its Loader.
    EventDispatcherObject* keptInfo =
        level > 0 && mayReach(links.creatorContext(info), failing) ? info : nullptr;
    // For a movie loaded by a top movie that may access it, the path is {null, Loader} and then
    // {the top movie's LoaderInfo, null}.
    path.push_back({keptInfo, loader});
    if (!loader) break;
    info = links.enclosingLoaderInfo(loader);
  }
  return path;
}

}  // namespace

void dispatchUncaughtErrorEvent(PlayerAvmCore&, player::SecurityContext* failing, EventObject* event,
                                UncaughtErrorLinks& links) {
  if (!failing || !event) return;
  EventDispatcherObject* target = links.failingLoaderInfo(failing);
  if (!target) return;
  // The whole path is fixed before the first listener runs, so one that unloads a movie or moves a
  // Loader does not change who is visited.
  const std::vector<UncaughtPair> path = uncaughtErrorPath(target, failing, links);
  auto stopped = [&] { return event->propagationStopped() || event->immediatePropagationStopped(); };
  // One object of a pair: its uncaughtErrorEvents' listeners; false when a
  // stop-immediate ended the flow.
  auto visit = [&](EventDispatcherObject* object) {
    if (!object) return true;
    // The current target is the Loader or LoaderInfo being visited, although the listeners are
    // registered on its separate uncaughtErrorEvents object.
    event->setCurrentTarget(object);
    if (EventDispatcherObject* events = links.uncaughtErrorEvents(object))
      events->invokeUncaughtErrorListeners(event);
    return !event->immediatePropagationStopped();
  };
  event->setTarget(target);
  event->setEventPhase(kCapturingPhase);
  // Capturing runs from the outermost pair to the innermost. The test before the decrement lets
  // the unsigned index reach 0 and stop there: two pairs are visited as 1, then 0.
  for (size_t i = path.size(); i-- > 0;) {
    if (!visit(path[i].loaderInfo) || !visit(path[i].loader)) return;
    // An ordinary stop takes effect between pairs, so a Loader still hears an event that was
    // stopped at the LoaderInfo of its own pair. An immediate stop ends the flow at once through
    // visit.
    if (stopped()) return;
  }
  event->setEventPhase(kAtTarget);
  if (!visit(target) || stopped()) return;
  event->setEventPhase(kBubblingPhase);
  // Bubbling takes the same pairs from the innermost outwards, but inside a pair the LoaderInfo
  // still comes before the Loader.
  for (const UncaughtPair& pair : path) {
    if (!visit(pair.loaderInfo) || !visit(pair.loader)) return;
    if (stopped()) return;
  }
}

bool offerUncaughtErrorEvent(PlayerAvmCore& core, PlayerToplevel* toplevel, player::SecurityContext* failing,
                             Atom value, UncaughtErrorLinks& links) {
  // True means that the error is still unhandled and the caller should report it. With no
  // uncaught-error listener registered in the core, the event is not even constructed.
  if (!toplevel || !failing || !core.hasUncaughtErrorListeners()) return true;
  ClassClosure* cls = toplevel->getClassById(p::cls::UncaughtErrorEvent);
  if (!cls) return true;
  // Made bubbling and cancelable: the second is what lets a listener prevent the default and so
  // suppress the report. An empty value is passed on as null.
  auto* event = static_cast<EventObject*>(toplevel->constructWithSignature<"Sbba">(
      cls, core.internLatin1("uncaughtError"), true, true, AtomArgument{value ? value : kNullObjectAtom}));
  if (!event) return true;
  dispatchUncaughtErrorEvent(core, failing, event, links);
  // Read before the event is let go, as the next call may free it.
  const bool prevented = event->isDefaultPrevented();
  EventDispatcherObject::freeIfUnkept(event);
  return !prevented;
}

}  // namespace velmora
