// Placed nodes and the queued-scripts pass: the script objects of the
// nodes a timeline places, constructed parent first in tree order, the
// frame scripts that are due, and the frame broadcasts to the display
// objects registered on each display list.
//
// Invariants: every walk over registered objects or queued nodes walks a
// copy, so listeners and constructors that add or remove entries change
// neither the objects visited nor their order; the awaited node and the
// broadcaster are restored on every exit of a construction.
#include <memory>
#include <string>
#include <vector>

#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "library/player/playerAbc/text/TextField.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/UncaughtErrorReport.h"
#include "player/core/ListenerLists.h"
#include "player/core/PlayerClassicNames.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerState.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/security/SecurityContext.h"
#include "player/util/SavedFlag.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The interrupt reason of the terminal script timeout.
constexpr int32_t kTerminalInterrupt = 2;

// The class of a node without a bound class, by its character's kind; 0
// for a kind that gets no script object.
uint32_t defaultDisplayClass(int32_t kind) {
  switch (kind) {
    case player::kShapeCharacter:
      return p::cls::Shape;
    case player::kButtonCharacter:
      return p::cls::SimpleButton;
    case player::kStaticTextCharacter:
      return p::cls::StaticText;
    // Three kinds share MovieClip: a sprite, a loaded movie's root and the stage's own character.
    // A bound class that is no MovieClip still gets its timeline stopped later, in
    // createScriptObject.
    case player::kSpriteCharacter:
    case player::kLoadedMovieRoot:
    case player::kStageCharacter:
      return p::cls::MovieClip;
    case player::kMorphShapeCharacter:
      return p::cls::MorphShape;
    case player::kEditTextCharacter:
      return p::cls::TextField;
    case player::kVideoCharacter:
      return p::cls::Video;
    case player::kBitmapObjectCharacter:
      return p::cls::Bitmap;
    default:
      // Zero is no class id here: createScriptObject takes it as "no script object" and returns
      // null without raising an error.
      return 0;
  }
}

}  // namespace

// ---- placed nodes ----

player::ScriptPlayer* PlayerAvmCore::nodeMovie(player::SObject* node) const {
  // The walk starts at the node itself, so a sprite answers with its own timeline's movie, while a
  // shape, which has none, answers with that of its nearest ancestor that has one. A null node
  // skips the loop and gives null.
  for (player::SObject* at = node; at; at = at->parent()) {
    if (player::ScriptThread* timeline = at->timeline()) return timeline->movie();
  }
  return nullptr;
}

// Makes the script object for a node already on a display list. A null result covers three cases:
// the node has no character, no top level or no class; the constructor gave nothing; or an
// exception was caught and reported. Callers therefore can't tell an error from a kind that has no
// object. With announce set, the "added" events are sent before the method returns.
ScriptObject* PlayerAvmCore::createScriptObject(player::SObject* node, bool announce) {
  if (!node->character()) return nullptr;
  player::ScriptPlayer* movie = nodeMovie(node);
  PlayerToplevel* toplevel = movieToplevel(movie);
  if (!toplevel) return nullptr;
  // The class bound to the character wins; the default for the kind is looked up only when there
  // is none.
  ClassClosure* classObject = toplevel->classForCharacter(node->character());
  if (!classObject) {
    const uint32_t id = defaultDisplayClass(node->character()->kind);
    if (!id) return nullptr;
    classObject = toplevel->getClassById(id);
    if (!classObject) return nullptr;
  }
  // The constructor runs as code of the movie that holds the node, with that movie's security
  // context and environment, not those of whatever script is running now. The exception handler
  // uses the same context for its report.
  auto* context = new (gc()) PlayerCodeContext(movie, movieSecurityContext(movie), movieDomainEnv(movie));
  CodeContextScope current(this, context);
  player::DisplayList* list = node->getDisplayList();
  // A node without a display list leaves the current broadcaster as it is, rather than setting it
  // to null.
  player::SavedValue<player::DisplayList*> broadcaster(m_currentBroadcaster,
                                                       list ? list : m_currentBroadcaster);
  // Cleared on every exit, whether or not a constructor adopted the node.
  player::SavedValue<player::SObject*> awaiting(m_nodeAwaitingScriptObject, node);
  // Declared outside the protected body because both lambdas write it: the body sets it and the
  // handler takes it back.
  ScriptObject* made = nullptr;
  runProtectedEntry(
      this,
      [&] {
        // The check comes before construction, so no constructor of an unrelated class ever runs
        // for a node. The TypeError goes to the handler below and the method returns null.
        Traits* itraits = classObject->traits()->itraits;
        if (!itraits->isSubtypeOf(toplevel->instanceTraitsById(p::cls::DisplayObject)))
          toplevel->throwErrorOfClass(ErrorClass::kTypeError, kClassInheritDisplayObjectLinkError,
                                      formatTraitsName(itraits));
        made = m_operations.constructDisplayObject(*this, toplevel, classObject);
        // A terminal timeout asked for during the construction is taken
        // here (the next stack check finds no reason and restores the
        // limit) and ends the pass.
        const int32_t reason = interruptReason();
        // Reason 2 always throws. Any other non-zero reason throws only in the second period:
        // reason 1 with m_secondPeriod false passes on, and with it true throws with false as the
        // last argument. The request is reset to 0 before the throw, so that the same request is
        // not taken again while the error is handled.
        if (reason == kTerminalInterrupt || (reason && m_secondPeriod)) {
          requestInterrupt(0);
          throwTerminalTimeout(toplevel, reason == kTerminalInterrupt);
        }
        // Without an object there is nothing to announce, and the timeline below is left playing.
        if (!made) return;
        const bool dispatcher = toplevel->isInstanceOfClassId(made->asAtom(), p::cls::EventDispatcher);
        if (announce && dispatcher) {
          // The stage test below runs after the listeners of "added". If one of them takes the
          // node off the stage, "addedToStage" is not sent.
          m_operations.dispatchSimpleEvent(made, internLatin1("added"), true, false);
          if (m_operations.isOnStage(*this, node)) {
            // Render listeners the object took before it had its node wait until now.
            m_operations.registerPendingRenderListeners(made, nullptr);
            m_operations.dispatchSimpleEvent(made, internLatin1("addedToStage"), false, false);
          }
        }
        // A symbol's timeline plays only under a MovieClip. For a class that derives from Sprite
        // alone, for example, the timeline is stopped once the object exists.
        const int32_t kind = node->character()->kind;
        if ((kind == player::kSpriteCharacter || kind == player::kLoadedMovieRoot) &&
            !toplevel->isInstanceOfClassId(made->asAtom(), p::cls::MovieClip) && node->timeline())
          node->timeline()->stopPlaying();
      },
      [&](Exception* exception) {
        // The awaited node is cleared here, before the report, so that an object constructed while
        // the error is reported can't adopt this node. The saved value comes back only when the
        // method exits.
        m_nodeAwaitingScriptObject = nullptr;
        // The throw may come after construction, from an event or the timeout, so an object that
        // was already made is dropped from the result as well.
        made = nullptr;
        // An exception that script can't catch ends the whole pass: the loops in constructPending
        // and processQueue test this flag before each node.
        if (!exception->catchable()) m_passEnded = true;
        reportUncaughtScriptError(this, exception, context->securityContext, toplevel);
      });
  return made;
}

void PlayerAvmCore::appendToQueue(gc::PointerList<player::SObject*>& queue, player::SObject* node) {
  // The first entry reserves room for 128 nodes. Duplicates are accepted here; processQueue sorts
  // them out with its mark on the node.
  if (queue.capacity() == 0) queue.ensureCapacity(128);
  queue.add(node);
}

// Compacts both queues in place and keeps the order. With A, B, A, C queued, forgetting A writes B
// to slot 0 and C to slot 1, then cuts the length to 2. The write index never passes the read
// index, so no unread entry is overwritten.
void PlayerAvmCore::forgetQueuedNode(player::SObject* node) {
  for (gc::PointerList<player::SObject*>* queue :
       {&m_frames->constructionQueue, &m_frames->frameScriptQueue}) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < queue->length(); ++i)
      if ((*queue)[i] != node) queue->set(kept++, (*queue)[i]);
    queue->truncate(kept);
  }
}

void PlayerAvmCore::enqueueConstruction(player::SObject* node) {
  appendToQueue(m_frames->constructionQueue, node);
  // The flag stays set while the node waits, also across passes, and is cleared only after
  // constructQueuedNode has run for it.
  node->setFlags(player::kConstructing);
}

void PlayerAvmCore::enqueueFrameScripts(player::SObject* node) {
  appendToQueue(m_frames->frameScriptQueue, node);
}

// ---- the queued-scripts pass ----

void PlayerAvmCore::constructQueuedNode(player::SObject* node,
                                        gc::PointerList<player::SObject*>& loadedRoots) {
  player::ScriptPlayer* movie = nodeMovie(node);
  PlayerToplevel* toplevel = movieToplevel(movie);
  runProtectedEntry(
      this,
      [&] {
        // A node may already have its object, for instance when script made it. It then skips
        // creation and events but still gets the name step below.
        ScriptObject* object = m_operations.scriptObjectOf(*this, node);
        if (!object) {
          object = createScriptObject(node, true);
          if (!object) return;
          // A movie's root is the node its own timeline drives.
          if (movie && node->timeline() == static_cast<player::ScriptThread*>(movie)) {
            // The root is noted before rootConstructed runs, so a throw from that call doesn't
            // keep executeQueuedScripts from completing the root later.
            loadedRoots.add(node);
            m_operations.rootConstructed(*this, node);
          }
        }
        player::SObject* parent = node->parent();
        ScriptObject* parentObject = parent ? m_operations.scriptObjectOf(*this, parent) : nullptr;
        // Only a name that was given, not an automatic one, becomes a property of the parent. The
        // parent's object must exist by now, which is why processQueue builds parents before
        // children.
        if (!parentObject || !toplevel || node->hasFlag(player::kAutomaticName)) return;
        const char16_t* name = m_parts.classicNames.nameText(node->name());
        if (!name || !*name) return;
        // The timeline class's declared variable or a dynamic property; a
        // sealed class's refusal throws and is reported.
        VTable* vtable = parentObject->vtable;
        const Multiname multiname(callerPublicNamespace(), internUtf16(name));
        toplevel->setProperty(parentObject->asAtom(), &multiname, object->asAtom(), vtable);
      },
      [&](Exception* exception) { reportUncaughtScriptError(this, exception, nullptr, toplevel); });
}

// Empties the queue in rounds, as a constructor may queue more nodes. With A and B queued and A's
// constructor queueing C, the first round builds A and B and the second builds C. If A ends the
// pass instead, B goes back behind C and keeps its kConstructing flag; the order is no loss, since
// processQueue sorts again.
void PlayerAvmCore::constructPending(gc::PointerList<player::SObject*>& loadedRoots) {
  gc::PointerList<player::SObject*>& queue = m_frames->constructionQueue;
  while (queue.length() > 0 && !m_passEnded) {
    gc::PointerList<player::SObject*> batch(gc());
    for (uint32_t i = 0; i < queue.length(); ++i) batch.add(queue[i]);
    queue.truncate(0);
    uint32_t i = 0;
    for (; i < batch.length() && !m_passEnded; ++i) {
      constructQueuedNode(batch[i], loadedRoots);
      batch[i]->clearFlags(player::kConstructing);
    }
    // The nodes a terminal timeout left wait for the next pass.
    for (; i < batch.length(); ++i) queue.add(batch[i]);
  }
}

// Mode 0 constructs nodes and mode 1 runs frame scripts. Both first mark the queued nodes, find
// the tops of their trees, then walk those trees to turn queue order into tree order.
void PlayerAvmCore::processQueue(gc::PointerList<player::SObject*>& queue, int32_t mode,
                                 gc::PointerList<player::SObject*>& loadedRoots) {
  if (queue.length() == 0) return;
  // The tops of the subtrees that hold queued nodes, each once.
  gc::PointerList<player::SObject*> roots(gc());
  for (uint32_t i = 0; i < queue.length(); ++i) {
    player::SObject* node = queue[i];
    // Nodes with no object or no script due are dropped before they are marked, so the tree walk
    // passes over them.
    if (mode == 1) {
      ScriptObject* object = m_operations.scriptObjectOf(*this, node);
      if (!object || !m_operations.hasFrameScript(*this, object)) continue;
    }
    node->setFlags(player::kQueuedForPass);
    // The climb stops at a node flagged as construction root, even if it has a parent. A node that
    // carries the flag is its own top.
    player::SObject* top = node;
    while (top->parent() && !top->hasFlag(player::kConstructionRoot)) top = top->parent();
    bool known = false;
    for (uint32_t r = 0; r < roots.length() && !known; ++r) known = roots[r] == top;
    if (!known) roots.add(top);
  }
  // Emptied before any script runs, so what is added from here on belongs to later work and can't
  // mix with the nodes being ordered.
  queue.truncate(0);
  // Tree order: a node before its children, children in their order.
  gc::PointerList<player::SObject*> ordered(gc());
  gc::PointerList<player::SObject*> stack(gc());
  for (uint32_t r = 0; r < roots.length(); ++r) {
    stack.add(roots[r]);
    while (stack.length() > 0) {
      player::SObject* node = stack[stack.length() - 1];
      stack.truncate(stack.length() - 1);
      // The mark is cleared on the first visit, which puts a node in the list once even if it was
      // queued twice. It also covers a top that lies inside another top's tree: the second walk
      // finds its marks already gone.
      if (node->hasFlag(player::kQueuedForPass)) {
        node->clearFlags(player::kQueuedForPass);
        ordered.add(node);
      }
      // Only the children just pushed are reversed; entries below this index are siblings still to
      // be visited. Children a, b, c are pushed in that order, become c, b, a, and a is popped
      // first, with its whole subtree walked before b.
      const uint32_t before = stack.length();
      for (player::SObject* child = node->firstChild(); child; child = child->nextSibling()) stack.add(child);
      // Pushed in order, so reverse them to pop the first child first.
      for (uint32_t a = before, b = stack.length(); a + 1 < b; ++a, --b) {
        player::SObject* swap = stack[a];
        stack.set(a, stack[b - 1]);
        stack.set(b - 1, swap);
      }
    }
  }
  for (uint32_t i = 0; i < ordered.length(); ++i) {
    player::SObject* node = ordered[i];
    if (m_passEnded) {
      // A terminal timeout ended the pass: unbuilt nodes wait for the next
      // one; frame scripts due now are not run late.
      if (mode == 0) queue.add(node);
      // The loop goes on to the end instead of breaking off, so that each remaining unbuilt node
      // gets back into the queue.
      continue;
    }
    if (mode == 0) {
      constructQueuedNode(node, loadedRoots);
      node->clearFlags(player::kConstructing);
      continue;
    }
    // The object is looked up again, not kept from the first loop, because scripts have run in
    // between.
    if (ScriptObject* object = m_operations.scriptObjectOf(*this, node))
      m_operations.runFrameScript(*this, object);
    // Nodes that this frame script queued are constructed before the next node's script runs, so
    // that script finds their objects in place.
    constructPending(loadedRoots);
  }
}

// Runs one frame's script work in a fixed order: construct queued nodes, send frameConstructed,
// run frame scripts, send exitFrame, and at the end complete the movie roots built on the way.
void PlayerAvmCore::executeQueuedScripts() {
  if (debugger() && m_operations.playerStopped(*this)) return;
  if (m_verifyErrorEscaped) return;
  if (m_passRunning) {
    // A call from inside a running pass only leaves a request. Three such calls in one round still
    // lead to a single further round.
    m_passAgain = true;
    return;
  }
  CallStackEntry frame(this, sampler() ? sampler()->lookupFakeFrameName("[execute-queued]") : nullptr);
  // Starts each pass with the end mark cleared, so a timeout that ended an earlier pass doesn't
  // block this one.
  player::SavedFlag passEnded(m_passEnded, false);
  player::SavedFlag running(m_passRunning, true);
  gc::PointerList<player::SObject*> loadedRoots(gc());
  // Every display list with frame registrations stands for a window; a
  // listener may register on another list meanwhile, so the lists are
  // taken first.
  auto windows = [&] {
    // The lists are collected anew for each broadcast. One that is forgotten while an earlier
    // list's listeners run is no longer found by broadcastFrameEvent and is skipped.
    std::vector<player::DisplayList*> lists;
    for (const auto& entry : m_frameListeners) lists.push_back(entry.first);
    return lists;
  };
  do {
    // Reset at the top of the round, before any script can run, so a request made at any point in
    // the round is seen by the loop condition.
    m_passAgain = false;
    processQueue(m_frames->constructionQueue, 0, loadedRoots);
    for (player::DisplayList* list : windows()) broadcastFrameConstructed(list);
    processQueue(m_frames->frameScriptQueue, 1, loadedRoots);
    for (player::DisplayList* list : windows()) broadcastExitFrame(list);
  } while (m_passAgain && !m_passEnded);
  // Completion waits until all rounds are over, so a root is reported complete only after the
  // frame scripts and exitFrame listeners of its pass. It happens for the collected roots even
  // when a timeout ended the pass.
  for (uint32_t i = 0; i < loadedRoots.length(); ++i) {
    player::SObject* root = loadedRoots[i];
    player::ScriptPlayer* movie = nodeMovie(root);
    ScriptObject* object = m_operations.scriptObjectOf(*this, root);
    player::SecurityContext* context = nullptr;
    if (object && movieToplevel(movie)->isInstanceOfClassId(object->asAtom(), p::cls::EventDispatcher))
      context = m_operations.creationSecurityContext(object);
    runProtectedEntry(
        this, [&] { m_operations.completeLoadedRoot(*this, root); },
        [&](Exception* exception) {
          reportUncaughtScriptError(this, exception, context, movieToplevel(movie));
        });
  }
}

// ---- frame broadcasts ----

uint32_t PlayerAvmCore::frameEventOf(Atom type) {
  // The order must match the event constants, as the index is the result: "frameConstructed" gives
  // 1. broadcastFrameEvent holds the same table, and the two must change together.
  static constexpr const char* kTypes[kFrameEventCount] = {"enterFrame", "frameConstructed", "exitFrame"};
  for (uint32_t event = 0; event < kFrameEventCount; ++event) {
    // Compares atoms, not characters, which works because equal interned strings are the same
    // object. The type passed in must therefore be interned.
    if (type == internLatin1(kTypes[event])->asAtom()) return event;
  }
  // One past the last index means "not a frame event"; callers must test for it before they use
  // the result as an index.
  return kFrameEventCount;
}

// A null list stands for the player's main display list. Registration, removal and broadcasts all
// go through this, so null and the main list share one record.
player::DisplayList* PlayerAvmCore::frameListOwner(player::DisplayList* list) const {
  return list ? list : m_parts.state.displayList;
}

void PlayerAvmCore::addFrameListener(player::DisplayList* list, uint32_t event, ScriptObject* object) {
  list = frameListOwner(list);
  FrameListeners*& record = m_frameListeners[list];
  if (!record) record = new FrameListeners(gc());
  player::ListenerLists::Refs& refs = record->lists[event];
  // The duplicate test compares weak references, relying on getWeakRef giving the same one for the
  // same object. An object is registered once per event and list, and registration doesn't keep it
  // alive.
  gc::GCWeakRef* ref = gc::GC::getWeakRef(object);
  for (uint32_t i = 0; i < refs.length(); ++i) {
    if (refs[i] == ref) return;
  }
  player::ListenerLists::add(refs, object);
}

void PlayerAvmCore::removeFrameListener(player::DisplayList* list, uint32_t event, ScriptObject* object) {
  // Looks up without inserting: removing from a list that has no record leaves the map as it was.
  const auto found = m_frameListeners.find(frameListOwner(list));
  if (found != m_frameListeners.end()) player::ListenerLists::remove(found->second->lists[event], object);
}

// Hands a vanishing list's listeners to the main list, so their objects go on getting frame
// events. The main list itself, or null, is left alone, as it has nowhere to hand them.
void PlayerAvmCore::forgetFrameListeners(player::DisplayList* list) {
  const auto found =
      list && list != frameListOwner(nullptr) ? m_frameListeners.find(list) : m_frameListeners.end();
  if (found == m_frameListeners.end()) return;
  // The record leaves the map before its listeners are added again, since addFrameListener may
  // insert into that same map; the local owner keeps it alive until the end. An object already
  // registered on the main list for the event is not added twice.
  std::unique_ptr<FrameListeners> gone(found->second);
  m_frameListeners.erase(found);
  for (uint32_t event = 0; event < kFrameEventCount; ++event) {
    gc::PointerList<gc::RCObject*> live(gc());
    player::ListenerLists::snapshot(gone->lists[event], live);
    for (uint32_t i = 0; i < live.length(); ++i)
      addFrameListener(nullptr, event, static_cast<ScriptObject*>(live[i]));
  }
}

void PlayerAvmCore::dispatchBroadcastEvent(ScriptObject* object, String* type, ScriptObject* target) {
  // Every registered object is a dispatcher: only dispatchers register.
  m_operations.dispatchBroadcastEvent(object, type, target);
}

void PlayerAvmCore::broadcastFrameEvent(player::DisplayList* list, uint32_t event, const char* label) {
  static constexpr const char* kTypes[kFrameEventCount] = {"enterFrame", "frameConstructed", "exitFrame"};
  const auto found = m_frameListeners.find(frameListOwner(list));
  if (found == m_frameListeners.end()) return;
  CallStackEntry frame(this, sampler() ? sampler()->lookupFakeFrameName(label) : nullptr);
  // Takes the list from the map's key, so it is the resolved one even when null was passed. The
  // record isn't touched after the snapshot below, as a listener may cause it to be deleted.
  player::SavedValue<player::DisplayList*> broadcaster(m_currentBroadcaster, found->first);
  gc::PointerList<gc::RCObject*> copy(gc());
  player::ListenerLists::snapshot(found->second->lists[event], copy);
  String* type = internLatin1(kTypes[event]);
  for (uint32_t i = 0; i < copy.length(); ++i)
    dispatchBroadcastEvent(static_cast<ScriptObject*>(copy[i]), type);
}

void PlayerAvmCore::broadcastEnterFrame(player::DisplayList* list) {
  broadcastFrameEvent(list, kEnterFrame, "[enterFrameEvent]");
}

void PlayerAvmCore::broadcastFrameConstructed(player::DisplayList* list) {
  broadcastFrameEvent(list, kFrameConstructed, "[frameConstructedEvent]");
}

void PlayerAvmCore::broadcastExitFrame(player::DisplayList* list) {
  broadcastFrameEvent(list, kExitFrame, "[exitFrameEvent]");
}

void PlayerAvmCore::broadcastRender(player::DisplayList* list,
                                    std::span<player::SecurityContext* const> invalidatingContexts) {
  list = frameListOwner(list);
  // The flag is shared with broadcastStageRender: while either broadcast runs, a render broadcast
  // started from a listener does nothing.
  if (m_renderBroadcasting || !list) return;
  player::SavedFlag broadcasting(m_renderBroadcasting, true);
  CallStackEntry frame(this, sampler() ? sampler()->lookupFakeFrameName("[renderEvent]") : nullptr);
  gc::PointerList<player::StageListenerRecord*> copy(gc());
  list->snapshotRenderListeners(copy);
  String* type = internLatin1("render");
  for (uint32_t i = 0; i < copy.length(); ++i) {
    player::SObject* node = copy[i]->displayObject();
    // Tested just before each dispatch, because an earlier listener may have taken this node off
    // the stage.
    if (!node || !m_operations.isOnStage(*this, node)) continue;
    ScriptObject* object = m_operations.scriptObjectOf(*this, node);
    if (!object) continue;
    const player::SecurityContext* own = copy[i]->context;
    // A listener is reached if at least one invalidating context fits: access must hold both ways,
    // or one side must have no context. If own can access X but X can't access own, X doesn't
    // count; a second context Y with access both ways then does. With no invalidating contexts,
    // nobody is reached.
    bool reached = false;
    for (player::SecurityContext* other : invalidatingContexts) {
      reached = reached || !own || !other || (own->canAccess(other, 0) && other->canAccess(own, 0));
    }
    if (reached) dispatchBroadcastEvent(object, type);
  }
}

void PlayerAvmCore::broadcastStageRender(player::DisplayList* list) {
  list = frameListOwner(list);
  // The stage object belongs to the main list, so a broadcast for any other list stops here.
  if (m_renderBroadcasting || !list || list != frameListOwner(m_parts.state.displayList)) return;
  ScriptObject* stageObject = stage();
  // A stage object that has a render node of its own gets nothing from this method.
  if (!stageObject || m_operations.renderNode(stageObject)) return;
  player::SavedFlag broadcasting(m_renderBroadcasting, true);
  CallStackEntry frame(this, sampler() ? sampler()->lookupFakeFrameName("[renderEvent]") : nullptr);
  String* type = internLatin1("render");
  if (m_operations.hasEventListener(stageObject, type)) dispatchBroadcastEvent(stageObject, type);
}

void PlayerAvmCore::broadcastActivation(bool active) {
  CallStackEntry frame(this, sampler() ? sampler()->lookupFakeFrameName("[activateEvent]") : nullptr);
  gc::PointerList<gc::RCObject*> copy(gc());
  // These listeners are held for the whole player, not by display list, so the current broadcaster
  // stays unchanged here.
  player::ListenerLists::snapshot(active ? m_parts.listeners.activate() : m_parts.listeners.deactivate(),
                                  copy);
  String* type = internLatin1(active ? "activate" : "deactivate");
  for (uint32_t i = 0; i < copy.length(); ++i)
    dispatchBroadcastEvent(static_cast<ScriptObject*>(copy[i]), type);
}

void PlayerAvmCore::dispatchStageEvent(ScriptObject* target, const char* type) {
  if (!target) return;
  CallStackEntry frame(this, sampler() ? sampler()->lookupFakeFrameName("[stageEvent]") : nullptr);
  m_operations.dispatchSimpleEvent(target, internLatin1(type), false, false);
}

void PlayerAvmCore::addAllCompleteListener(ScriptObject* object) {
  // Without a debugger nothing is registered, which matches broadcastAllComplete, where nothing is
  // sent.
  if (!debugger() || !object) return;
  gc::PointerList<gc::GCWeakRef*>& list = m_frames->allCompleteListeners;
  if (list.capacity() == 0) list.ensureCapacity(128);
  // Held weakly: being on the list doesn't keep a listener alive.
  list.add(gc::GC::getWeakRef(object));
}

void PlayerAvmCore::broadcastAllComplete(ScriptObject* loader) {
  if (!debugger()) return;
  CallStackEntry frame(this, sampler() ? sampler()->lookupFakeFrameName("[all-complete]") : nullptr);
  gc::PointerList<gc::RCObject*> copy(gc());
  // The loader goes along as the target of each event, while the dispatch itself is made on the
  // registered object.
  player::ListenerLists::snapshot(m_frames->allCompleteListeners, copy);
  String* type = internLatin1("allComplete");
  for (uint32_t i = 0; i < copy.length(); ++i)
    dispatchBroadcastEvent(static_cast<ScriptObject*>(copy[i]), type, loader);
}

}  // namespace velmora
