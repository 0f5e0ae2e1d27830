// The display list's tree operations: placing and moving from records,
// removal at a depth with its unload wait, script removal and insertion,
// depth swaps, announcing new nodes, the background colour, the hit test
// with its cache and the slots the list keeps for nodes.

#include "player/display/ActionList.h"
#include "player/display/DisplayList.h"
#include "player/display/SubDisp.h"
#include "player/display/Surface.h"
#include "player/display/geometry/Matrix3D.h"
#include "player/movie/ClipEvents.h"

namespace player {
namespace {

// Sets a flag for the scope and clears it on every exit, also when script
// throws; dismissed when the node is gone.
class FlagScope {
 public:
  // The flag is set in the constructor, so a guard in the caller has to test it before building
  // the scope. The scope doesn't nest for one flag: an inner scope on the same node would clear
  // the flag for the outer one too.
  FlagScope(SObject* object, uint32_t flag) : m_object(object), m_flag(flag) { object->setFlags(flag); }
  ~FlagScope() {
    if (m_object) m_object->clearFlags(m_flag);
  }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;
  // Called once the node has been destroyed, because the destructor would otherwise write the flag
  // into freed memory.
  void dismiss() { m_object = nullptr; }

 private:
  SObject* m_object;
  uint32_t m_flag;
};

bool isClip(const SObject* object) {
  return object->kind() == kSpriteCharacter || object->kind() == kLoadedMovieRoot;
}

// A null object counts as outside, so callers can pass an unset focus slot or an empty tracker's
// node without testing it first.
bool inSubtree(const SObject* object, const SObject* subtree) {
  return object && objectIsAncestor(object, subtree);
}

}  // namespace

DisplayList::~DisplayList() {
  clearTextFocus(&m_savedTextFocus);
  // The root node, collected later (a closed window's list goes before
  // its nodes), keeps the root target: it no longer names this list.
  if (m_player && m_rootTarget) {
    m_player->surfaceRole().forgetList(m_rootTarget);
    m_player->surfaceRole().releaseTarget(m_rootTarget);
  }
  // The collector scans the reference block through this root, so the root goes before the block
  // it points at.
  delete m_refsRoot;
  delete m_refs;
}

// Prepares what the other operations use without a test. A second call replaces the player and the
// collector but keeps the reference block and the root target made by the first one.
void DisplayList::setPlayer(DisplayRoles* player, gc::GC* gc) {
  m_player = player;
  m_gc = gc;
  if (!m_refs) {
    m_refs = new References(gc);
    m_refs->buildStack.ensureCapacity(128);
    m_refsRoot = new gc::GCRoot(gc, m_refs, sizeof *m_refs);
  }
  if (!m_rootTarget) {
    m_rootTarget = player->surfaceRole().createRootTarget(this);
    if (m_rootTarget) player->surfaceRole().retainTarget(m_rootTarget);
  }
}

// Needs setPlayer first, since the node comes from its collector and is stored in its reference
// block. The root has no parent to take a target from, so it gets the root target directly;
// relinkTargets later hands that target down the tree.
SObject* DisplayList::createRootObject(CharacterDefinition* character) {
  auto* root = new (m_gc) SObject();
  m_rootCharacter = character;
  root->setCharacter(character);
  root->setFlags(kVisible);
  root->setTargetSurface(m_rootTarget);
  m_refs->root = root;
  return root;
}

// Drops trackers, focus, hit answer and open rebuilds, then frees the subtree's render data and
// links the targets again. It works without a reference block, and skips the tree part when there
// is no root.
void DisplayList::reset() {
  m_hitCacheValid = 0;
  rectSetEmpty(&m_focusRect);
  if (m_refs) {
    m_refs->primaryTracker.empty();
    m_refs->secondaryTracker.empty();
    m_refs->hitCacheResult = nullptr;
    m_refs->focusRectOwner = nullptr;
    m_refs->focusObject = nullptr;
    m_refs->tabFocus = m_refs->savedTabFocus = nullptr;
    m_refs->textFocus = m_refs->focusButton = nullptr;
    // No rebuild stays open: the detached old children are left to the
    // collector.
    m_refs->rebuildScratch = nullptr;
    gc::PointerList<SObject*>& stack = m_refs->buildStack;
    // The slots are nulled before the truncation so that the stack's storage keeps no node
    // reachable for the collector.
    for (uint32_t i = 0; i < stack.length(); ++i) stack.set(i, nullptr);
    stack.truncate(0);
  }
  m_textPlacedInRebuild = 0;
  if (SObject* r = root()) {
    r->freeSubtreeRenderData(false);
    relinkTargets(r);
  }
}

void DisplayList::resetContentState() {
  // Zero lets a colour of priority 1 or more through setBackgroundColor again; with a stored
  // priority of 2, the next content's priority 1 would be refused.
  m_backgroundPriority = 0;
  resetHitCache();
  rectSetEmpty(&m_focusRect);
  rectSetEmpty(&m_tabFocusRect);
  rectSetEmpty(&m_savedTabFocusRect);
  // The priority and the rectangles live in the list itself and are reset even before setPlayer
  // has made the block.
  if (!m_refs) return;
  m_refs->focusObject = nullptr;
  m_refs->focusRectOwner = nullptr;
  m_refs->tabFocus = nullptr;
  m_refs->savedTabFocus = nullptr;
}

// Relies on the ascending depth order. With children at depths 1, 3 and 5, depth 3 gives child 3
// after 1, depth 4 gives child 5 after 3, and depth 9 gives no child after 5. The child may
// therefore stand deeper than asked, and callers that need an exact match compare its depth
// themselves.
DisplayList::ChainPlace DisplayList::findDepth(SObject* parent, int32_t depth) {
  ChainPlace place{nullptr, parent->firstChild()};
  while (place.child && place.child->depth() < depth) {
    place.previous = place.child;
    place.child = place.child->nextSibling();
  }
  return place;
}

// Searches by identity, so it also works for script-placed children, which share one depth. When
// the child isn't found, previous is the last child, so callers test child before using the place.
DisplayList::ChainPlace DisplayList::findChild(SObject* parent, SObject* child) {
  ChainPlace place{nullptr, parent->firstChild()};
  while (place.child && place.child != child) {
    place.previous = place.child;
    place.child = place.child->nextSibling();
  }
  return place;
}

// Links the node in front of place.child, or at the end when that is null. The parent pointer and
// the depth are left to the caller, and the place must come from the chain as it stands now: any
// link or unlink in between makes it stale.
void DisplayList::linkAt(SObject* parent, const ChainPlace& place, SObject* object) {
  // Placing in front of the child that an unload pass names as its cursor
  // links normally: no child leaves the chain.
  object->setNextSibling(place.child);
  // A clip layer placed or taken away changes what shows of the siblings it clips.
  object->invalidateClippedSiblings();
  if (place.previous) {
    place.previous->setNextSibling(object);
  } else {
    parent->setFirstChild(object);
  }
  // Marks the parent's child array as out of step with the chain; insertChildAt reads this flag to
  // decide whether it may append to the array.
  parent->setFlags(kChildChainChanged);
}

void DisplayList::unlinkAt(SObject* parent, const ChainPlace& place) {
  // Done while the child's next link still leads to the siblings it may clip.
  place.child->invalidateClippedSiblings();
  // The removed child keeps its own next link and its parent pointer. Relinking overwrites the
  // link, and removeObject clears both itself.
  SObject* next = place.child->nextSibling();
  if (place.previous) {
    place.previous->setNextSibling(next);
  } else {
    parent->setFirstChild(next);
  }
  parent->setFlags(kChildChainChanged);
}

// Makes the surface on first use, so merely asking for it gives the node one. Callers test the
// record's flags first to avoid that for plain nodes.
coreplayer::Surface* DisplayList::ownSurface(SObject* object) {
  m_player->playerRole().markSurfacesInUse();
  if (!object->props().surface) object->setSurface(new coreplayer::Surface(m_player, this));
  return object->props().surface;
}

void DisplayList::applyCacheAsBitmap(SObject* object, const PlaceObjectRecord& record) {
  // Without the flag the node's setting stays as it is; with the flag, a zero value switches
  // caching off.
  if (!(record.flags & kPlaceHasCacheAsBitmap)) return;
  uint32_t& state = ownSurface(object)->m_state.flags;
  state = record.cacheAsBitmap ? state | SURFACE_CACHE_AS_BITMAP : state & ~SURFACE_CACHE_AS_BITMAP;
}

// False when a move found nothing to change.
bool DisplayList::applyFilters(SObject* object, const PlaceObjectRecord& record, bool moving) {
  // A list flag without filters means nothing on a placement, since a new node has none, but on a
  // move it means that the present filters go.
  if (!(record.flags & kPlaceHasFilterList) || (!moving && !record.filters)) return true;
  coreplayer::Surface* surface = ownSurface(object);
  if (record.filters) {
    // An equal list returns before SF_FILTERS_CHANGED is set, so a timeline that repeats the same
    // filters on each frame doesn't mark them changed each time.
    if (moving && surface->m_filters.equals(*record.filters)) return false;
    surface->m_filters.copyFrom(*record.filters);
  } else {
    if (surface->m_filters.count() == 0) return false;
    surface->m_filters.clear();
  }
  uint32_t& state = surface->m_state.flags;
  // The bit follows the resulting count, so copying a list of zero filters clears it just as the
  // explicit clear does.
  state = surface->m_filters.count() ? state | SURFACE_FILTERS : state & ~SURFACE_FILTERS;
  surface->m_surfaceFlags |= SF_FILTERS_CHANGED;
  return true;
}

// A name in the record is used as it is. Otherwise the kind decides: a classic movie's shape stays
// nameless, and so does its edit text at version 5, while the same text at version 6 gets a
// generated name.
void DisplayList::giveAutomaticName(SObject* object, const PlaceObjectRecord& record, bool actionScript3) {
  const int32_t kind = record.character->kind;
  const int32_t version = m_player->treeRole().movieVersionOf(record.character->movie);
  uintptr_t name = kNoName;
  if (record.name == kNoName) {
    const bool named = actionScript3 || kind == kButtonCharacter || kind == kSpriteCharacter ||
                       kind == kLoadedMovieRoot || (kind == kEditTextCharacter && version >= 6);
    if (!named) return;
    // The instance number is taken only here, so nodes that stay nameless or bring their own name
    // use up none.
    name = m_player->treeRole().nameAtom(InstanceNameText(m_player->nextInstanceNumber()).text);
    object->setFlags(kAutomaticName);
  } else {
    name = m_player->treeRole().nameToStringAtom(record.name);
  }
  object->setName(name);
}

// While a rebuild is open the replayed nodes stay unannounced, because finishRebuild may still
// replace them by the old nodes they stand for.
void DisplayList::announceUnlessRebuilding(SObject* object) {
  if (!openRebuild()) announceObject(object);
}

// Builds the node completely before placeKindStep, the last step, which may run script. The
// character's movie decides the version and the script model, not the parent's movie.
SObject* DisplayList::placeObject(SObject* parent, const PlaceObjectRecord& record) {
  CharacterDefinition* character = record.character;
  if (!character) {
    m_player->treeRole().requestQuit();
    return nullptr;
  }
  const int32_t version = m_player->treeRole().movieVersionOf(character->movie);
  const bool actionScript3 = m_player->treeRole().movieRunsActionScript3(character->movie);
  ChainPlace place{nullptr, nullptr};
  if (parent) {
    place = findDepth(parent, record.depth);
    // Up to version 5 the new node goes in front of the occupant: both
    // share the depth and the new one draws underneath.
    if (place.child && place.child->depth() == record.depth && version >= 6) return nullptr;
  }
  auto* object = new (m_gc) SObject();
  object->setMaskPartner(nullptr);
  uint32_t flags = kVisible;
  if (record.flags & kPlaceByScript) flags |= kPlacedByScript;
  if (record.detached) flags |= kNotTimelineControlled;
  if (record.startFlag80) flags |= kStartFlag80;
  if (character->flags & CharacterDefinition::kPrivate) flags |= kOwnsCharacter;
  if (character->kind == kLoadedMovieRoot) flags |= kLoadedMovieRootFlag;
  if (parent) {
    object->setParent(parent);
    // The place was found from the record's depth, so the node lands in order although its own
    // depth is set only a few lines below. No search of the chain may come in between.
    linkAt(parent, place, object);
    object->setTargetSurface(parent->childTargetSurface());
  } else {
    // A free node has no chain, target or timeline to inherit; insertChildAt clears this flag when
    // the node joins a parent.
    flags |= kNotOnList;
  }
  object->setFlags(flags);
  object->setCharacter(character);
  object->setPlacedMatrix(record.matrix);
  object->setDepth(record.depth);
  object->setRatio(record.ratio);
  if (record.scriptObject) object->setScriptObject(record.scriptObject);
  if (character->scaleGrid) {
    SRECT grid;
    character->scaleGridRect(&grid);
    object->setScale9Grid(grid);
  }
  object->setBlendMode(record.blendMode);
  applyCacheAsBitmap(object, record);
  applyFilters(object, record, false);
  object->setColorTransform(record.colorTransform);
  giveAutomaticName(object, record, actionScript3);
  // Starts with the parent's timeline; placeKindStep replaces it for kinds that get one of their
  // own. unlinkObject compares the two to tell whether the node owns its timeline.
  object->setTimeline(parent ? parent->timeline() : nullptr);
  object->setClipDepth((record.flags & kPlaceHasClipDepth) ? int16_t(record.clipDepth) : int16_t(0));
  object->clearFlags(kChildChainChanged);
  object->invalidate(kChanged);
  placeKindStep(object, record, actionScript3);
  return object;
}

// Finishes a node by kind: a timeline where the kind has one, then the announcement. Classic
// shapes, static texts, morphs and bitmaps need neither.
void DisplayList::placeKindStep(SObject* object, const PlaceObjectRecord& record, bool actionScript3) {
  const int32_t version = m_player->treeRole().movieVersionOf(record.character->movie);
  // The node's own timeline, or none (it keeps its parent's).
  const auto startTimeline = [&]() -> ScriptThread* {
    ScriptThread* timeline = m_player->treeRole().makeTimeline(object, record);
    if (timeline) object->setTimeline(timeline);
    return timeline;
  };
  switch (object->kind()) {
    case kShapeCharacter:
    case kStaticTextCharacter:
    case kMorphShapeCharacter:
    case kBitmapObjectCharacter:
      if (actionScript3) announceUnlessRebuilding(object);
      return;
    case kButtonCharacter: {
      int32_t state = 1;
      // A button that replaces a tracked one takes over its state, so a button held down stays
      // down when the timeline places it again. It must match in parent, depth, character data and
      // ratio; the primary tracker is asked first and the first match wins.
      for (bool secondary : {false, true}) {
        ButtonTracker& t = tracker(secondary);
        if (t.depth == object->depth() &&
            t.parentKey == uintptr_t(object->parent()) + ButtonTracker::kNoParentKey && t.character &&
            t.character->data == record.character->data && t.ratio == int16_t(record.ratio)) {
          // The tracker is pointed at the new node before setButtonState shows the state it had.
          track(secondary, object, t.state);
          state = t.state;
          break;
        }
      }
      if (!actionScript3) setButtonState(object, state, false);
      if (version >= 6) {
        startTimeline();
        announceUnlessRebuilding(object);
      }
      return;
    }
    case kSpriteCharacter:
    case kLoadedMovieRoot: {
      ScriptThread* own = startTimeline();
      // A classic sprite placed with clip actions hears initialize, then
      // load: its frames are all there once its definition is read.
      if (own && record.clipActions && !actionScript3 && object->kind() == kSpriteCharacter) {
        m_player->timelineRole().dispatchClipEvent(own, kClipEventInitialize, false);
        m_player->timelineRole().dispatchClipEvent(own, kClipEventLoad, false);
      }
      announceUnlessRebuilding(object);
      // Comes after the announcement, so construction is run or queued before the first frame is
      // entered. A sprite without a timeline of its own has no first frame to enter.
      if (own) m_player->treeRole().enterFirstFrame(own);
      return;
    }
    case kEditTextCharacter:
      object->createTextEditor();
      // Only a text inside the subtree being rebuilt sets the mark; a text placed elsewhere while
      // the rebuild is open leaves it alone.
      if (openRebuild() && objectIsAncestor(object, openRebuild())) m_textPlacedInRebuild = 1;
      if (version >= 6) {
        startTimeline();
        announceUnlessRebuilding(object);
      }
      return;
    case kVideoCharacter:
      object->setVideoFrame(int16_t(-1));  // no frame yet
      startTimeline();
      announceUnlessRebuilding(object);
      return;
    case kStageCharacter:
      announceUnlessRebuilding(object);
      return;
    default:
      return;
  }
}

void DisplayList::moveMatrix(SObject* object, const MATRIX& m) {
  // A 3D object takes the record's matrix as its 3D transform, with a z
  // scale of 1; its 2D matrix stays.
  if (object->has3DTransform()) {
    SurfaceThreeD* state = object->props().surface->m_surface3D.get();
    // The new matrix makes the stored decomposition stale, so it is marked invalid together with
    // the change.
    matrix3DFrom2D(&state->matrix, m, 1.0f);
    state->transformChanged = 1;
    state->decompositionValid = 0;
    return;
  }
  object->setPlacedMatrix(m);
}

// Changes just the parts whose flags the record carries. Nodes taken over by script are left
// alone, as is an empty depth: findDepth may return a deeper child, hence the exact comparison.
SObject* DisplayList::moveObject(SObject* parent, const PlaceObjectRecord& record) {
  SObject* object = findDepth(parent, record.depth).child;
  if (!object || object->depth() != record.depth || object->hasFlag(kNotTimelineControlled)) return nullptr;
  object->invalidate(kChanged);
  if ((record.flags & kPlaceHasCharacter) && record.character) {
    const int32_t from = object->kind(), to = record.character->kind;
    const auto scripted = [](int32_t kind) { return kind == kSpriteCharacter || kind == kButtonCharacter; };
    // A character is exchanged within one kind, or between kinds that are neither sprite nor
    // button: shape to bitmap is taken, shape to sprite or sprite to button is not. The rest of
    // the record applies either way.
    if (from == to || (!scripted(from) && !scripted(to))) object->setCharacter(record.character);
  }
  if (record.flags & kPlaceHasMatrix) moveMatrix(object, record.matrix);
  if (record.flags & kPlaceHasColorTransform) object->setColorTransform(record.colorTransform);
  if (record.flags & kPlaceHasRatio) object->setRatio(record.ratio);
  if (record.flags & kPlaceHasBlendMode) object->setBlendMode(record.blendMode);
  applyCacheAsBitmap(object, record);
  applyFilters(object, record, true);
  return object;
}

void DisplayList::dropQueuedWork(DisplayRoles* player, ScriptThread* timeline, bool keepLoadAndUnload) {
  for (ActionList* list : {player->queueRole().mainActionList(), player->queueRole().frontActionList()}) {
    if (list) list->removeTimeline(timeline, keepLoadAndUnload);
  }
}

// With an owner the search goes by timeline, but the child found must still stand at the given
// depth. A null result also covers a node that was unlinked but lives on, or that waits for its
// unload handlers.
SObject* DisplayList::removeObjectAtDepth(SObject* parent, int32_t depth, ScriptThread* owner) {
  SObject* child = parent->firstChild();
  if (owner) {
    while (child && child->timeline() != owner) child = child->nextSibling();
  } else {
    child = findDepth(parent, depth).child;
  }
  // The mark stops a second removal of the same node from script that runs inside the first one,
  // and announceObject uses it to protect a node and its ancestors while construct actions run.
  if (!child || child->depth() != depth || child->hasFlag(kBeingRemoved)) return nullptr;
  FlagScope removing(child, kBeingRemoved);
  if (unlinkObject(child, parent->getDisplayList())) {
    removing.dismiss();
    return child;
  }
  return nullptr;
}

// Runs in two stages. A clip with a timeline is first unloaded, which may postpone the removal;
// then the node leaves trackers and chain and is destroyed, unless ActionScript 3 still needs it.
// After a true result the node's memory is gone.
bool DisplayList::unlinkObject(SObject* object, DisplayList* list) {
  SObject* parent = object->parent();
  if (!parent) return false;
  const bool actionScript3 = object->hasFlag(kActionScript3Timeline);
  if (isClip(object) && object->timeline() && !m_player->treeRole().tearingDown() && !m_droppingTwin) {
    ScriptThread* timeline = object->timeline();
    // A clip already unloading is not unloaded twice; this also answers a repeated removal while
    // its handlers wait.
    if (m_player->treeRole().timelineUnloading(timeline)) return false;
    bool stays = false;
    if (!actionScript3) {
      stays = object->unloadChildren();
      // The call stands on the left of the or so that the clip's own unload is dispatched even
      // when a child has already asked to stay.
      stays = m_player->treeRole().dispatchUnload(timeline) || stays;
    }
    m_player->treeRole().setTimelineUnloading(timeline);
    // When the clip stays, its load and unload handlers must remain queued, as they are what it
    // waits for; otherwise all of its queued work goes.
    dropQueuedWork(m_player, timeline, stays);
    if (stays) {
      // Kept at the complement of its depth until its handlers have run.
      ChainPlace place = findChild(parent, object);
      if (!place.child) return false;
      unlinkAt(parent, place);
      // Depth 5 becomes -6 and depth 0 becomes -1, so the waiting clip moves in front of the
      // normal depths and its old depth is free for a new placement. It is unlinked first and
      // linked by a fresh search, which keeps the chain ascending.
      object->setDepth(-object->depth() - 1);
      linkAt(parent, findDepth(parent, object->depth()), object);
      object->clearFlags(kNotOnList);
      return false;
    }
  }
  if (actionScript3 && object->getScriptObject()) m_player->scriptRole().timelineChildUnlinking(object);
  m_player->treeRole().saveRollChain(object);
  object->addDirtyArea();
  if (SubDisp* target = object->targetSurfaceIfAny()) m_player->surfaceRole().setRecompute(target);
  if (list) {
    list->markTreeChanged();
    // Drops just the node reference; state, parent key, character, depth and ratio stay in the
    // tracker so that placeKindStep can recognise the replacing button.
    list->dropTrackers(object);
  }
  SObject::markAncestorsChanged(object);
  if (ChainPlace place = findChild(parent, object); place.child) unlinkAt(parent, place);
  if (actionScript3) {
    addSubtreeDirtyAreas(object);
    // The node is out of the chain but still has its parent pointer, which isOnStage climbs to
    // decide about "removedFromStage". The pointer may be cleared only after this.
    if (object->getScriptObject()) dispatchRemoved(object);
    if (m_player->playerRole().effectiveMovieVersion() >= 10) object->setParent(nullptr);
    object->setFlags(kNotOnList);
    bool outlives = m_player->treeRole().frameScriptsPending() && (!list || !list->m_mergeRunning);
    // Walks the subtree in preorder without recursion and stops at the first node that must
    // outlive the unlink. For a node O with children A (child A1) and B the order is O, A, A1, B;
    // climbing back to O ends the walk.
    for (SObject* node = object; node && !outlives;) {
      outlives = m_player->treeRole().outlivesUnlink(node);
      if (node->firstChild()) {
        node = node->firstChild();
        continue;
      }
      while (node != object && !node->nextSibling()) node = node->parent();
      node = node == object ? nullptr : node->nextSibling();
    }
    if (outlives) return false;
  }
  // The children go first, while their parent still exists. The timeline is ended afterwards only
  // when it differs from the parent's, since ending a shared one would stop the parent.
  object->destroyChildren();
  if (ScriptThread* timeline = object->timeline();
      !actionScript3 && timeline && parent->timeline() != timeline)
    m_player->treeRole().timelineRootDestroyed(timeline);
  delete object;
  return true;
}

void DisplayList::addSubtreeDirtyAreas(SObject* object) {
  object->addDirtyArea();
  for (SObject* child = object->firstChild(); child; child = child->nextSibling())
    addSubtreeDirtyAreas(child);
}

// Climbs the parent pointers to the top and looks for the stage kind, so a subtree whose top has
// another kind is off stage even though its nodes have parents.
bool DisplayList::isOnStage(const SObject* object) const {
  const SObject* top = object;
  while (top->parent()) top = top->parent();
  return top->kind() == kStageCharacter;
}

void DisplayList::dispatchRemoved(SObject* object) {
  m_player->treeRole().dispatchDisplayEvent(object, "removed", true);
  // Asked after the "removed" listeners have run, so it answers for the tree as they left it.
  if (isOnStage(object)) m_player->treeRole().dispatchDisplayEvent(object, "removedFromStage", false);
}

void DisplayList::relinkTargets(SObject* object) {
  if (SObject* parent = object->parent()) object->setTargetSurface(parent->childTargetSurface());
  // The own surface draws for the list the object now belongs to (none
  // off the list).
  if (coreplayer::Surface* surface = object->props().surface)
    surface->m_displayList = object->getDisplayList();
  if (object->kind() == kEditTextCharacter || object->kind() == kTextLineCharacter) m_deviceTextFlags[1] = 1;
  // The children come after the node's own target is set, since each child reads its target from
  // its parent.
  for (SObject* child = object->firstChild(); child; child = child->nextSibling()) relinkTargets(child);
}

void DisplayList::moveListenerCounts(SObject* subtree, DisplayList* from, DisplayList* to) {
  if (from == to) return;
  int32_t touch = 0, gesture = 0;
  subtree->countSubtreeListeners(&touch, &gesture);
  // Counting first means a subtree without such listeners leaves both lists untouched. The
  // subtraction is clamped: taking 5 from a count of 2 leaves 0 rather than wrapping round.
  if (touch == 0 && gesture == 0) return;
  if (from) {
    shift(from->m_touchListenerCount, -int64_t(touch));
    shift(from->m_gestureListenerCount, -int64_t(gesture));
  }
  if (to) {
    shift(to->m_touchListenerCount, touch);
    shift(to->m_gestureListenerCount, gesture);
  }
}

// Events and the focus release come first, while the node is still linked; then it leaves the
// chain, and lastly the old list forgets what lay in the subtree. Unlike unlinkObject it destroys
// nothing, so the node can be inserted again.
bool DisplayList::removeObject(SObject* object, bool dispatchEvents) {
  if (!object || !object->parent()) return false;
  if (object->hasFlag(kRemovalRunning)) {
    m_player->treeRole().throwErrorById(object, kErrorEventRecursion);
    return false;
  }
  // Stays set through the dispatch below, so a listener that removes the same node again meets the
  // recursion error instead of a half-finished removal.
  FlagScope running(object, kRemovalRunning);
  m_player->treeRole().saveRollChain(object);
  if (dispatchEvents && object->getScriptObject()) dispatchRemoved(object);
  if (m_refs && inSubtree(m_refs->focusObject, object)) {
    releaseFocus(object);
    m_refs->focusObject = nullptr;
  }
  // Listeners may have moved the node: it is found again.
  SObject* parent = object->parent();
  if (!parent) return false;
  ChainPlace place = findChild(parent, object);
  if (!place.child) return false;
  // Read before the parent and the target change, because the node belongs to no list afterwards.
  DisplayList* oldList = object->getDisplayList();
  object->invalidate(kChanged);
  // From here on moveObject passes the node over, and the script depth makes its position in a
  // chain the thing that counts.
  object->setFlags(kNotTimelineControlled);
  object->setDepth(kScriptDepth);
  unlinkAt(parent, place);
  addSubtreeDirtyAreas(object);
  object->setParent(nullptr);
  object->setFlags(kNotOnList);
  object->setNextSibling(nullptr);
  // Off the list the subtree draws into the object's own surface, which
  // belongs to no list.
  if (coreplayer::Surface* surface = object->props().surface) surface->m_displayList = nullptr;
  // Without a surface of its own the node gets no target at all. relinkTargets leaves this value
  // alone, as the node has no parent now, and passes the change on to its descendants.
  object->setTargetSurface(object->props().surface);
  relinkTargets(object);
  if (!oldList) return true;
  if (inSubtree(oldList->focusRectOwner(), object)) {
    SRECT empty;
    rectSetEmpty(&empty);
    oldList->setFocusRectOwner(nullptr, empty);
  }
  for (bool secondary : {false, true}) {
    // The whole tracker is emptied here, so a button placed later at the same spot does not
    // inherit the state as it would after dropTrackers.
    if (inSubtree(oldList->tracker(secondary).tracked(), object)) oldList->tracker(secondary).empty();
  }
  moveListenerCounts(object, oldList, nullptr);
  return true;
}

// Moves a node from its present parent, if it has one, or links a free one. A move within the same
// parent sends no "removed" event. The call does nothing when the old parent's chain does not hold
// the node.
void DisplayList::insertChildAt(SObject* parent, SObject* object, int32_t index, bool dispatchEvents) {
  if (!parent || !object) return;
  // A node on no parent counts on no list, whatever target it kept.
  DisplayList* oldList = nullptr;
  if (SObject* old = object->parent()) {
    if (!findChild(old, object).child) return;
    if (dispatchEvents && old != parent && object->getScriptObject()) dispatchRemoved(object);
    // Listeners may have moved the node: it is found again.
    if ((old = object->parent())) {
      ChainPlace place = findChild(old, object);
      if (place.child) {
        unlinkAt(old, place);
        // The target is still the old one at this point, so the node still names the list whose
        // listener counts it leaves.
        oldList = object->getDisplayList();
      }
    }
  }
  // Whether the child array still matches the chain (a removal before
  // this insertion, or the unlink above, made it stale).
  const bool arrayCurrent = !parent->hasFlag(kChildChainChanged);
  ChainPlace place{nullptr, parent->firstChild()};
  // The index counts the chain without the node itself: moving A to index 2 in A, B, C walks past
  // B and C and gives B, C, A. Zero or a negative index puts the node first.
  for (int32_t i = 0; i < index && place.child; ++i) {
    place.previous = place.child;
    place.child = place.child->nextSibling();
  }
  linkAt(parent, place, object);
  object->setParent(parent);
  object->clearFlags(kNotOnList);
  object->setDepth(kScriptDepth);
  // 3D objects of the subtree and the nearest 3D ancestor above it make
  // the nodes between them 3D.
  object->propagate3DChange(object->find3DAncestor());
  relinkTargets(object);
  // Follows relinkTargets, which makes getDisplayList answer for the new parent. When both lists
  // are the same the counts stay as they are.
  moveListenerCounts(object, oldList, object->getDisplayList());
  object->invalidate(kChanged);
  object->setFlags(kNotTimelineControlled | kRedrawWhole);
  // linkAt marked the chain changed; a child array that was current takes
  // a new last child instead.
  if (arrayCurrent && !object->nextSibling()) {
    // The flag is cleared for the append and set again if the append fails, so a stale array is
    // not taken for current.
    parent->clearFlags(kChildChainChanged);
    if (!parent->appendChildToArray(object)) parent->setFlags(kChildChainChanged);
  }
  SObject::markAncestorsChanged(parent);
  parent->setFlags(kDescendantChanged);
  if (m_insertionObserver) m_insertionObserver->subtreeInserted(this, object);
  // Nodes without a script object have been linked and reported to the observer, but have nobody
  // to send events to.
  if (!object->getScriptObject()) return;
  if (object->kind() == kShapeCharacter) object->setTimeline(parent->timeline());
  if (dispatchEvents) {
    m_player->treeRole().dispatchDisplayEvent(object, "added", true);
    if (isOnStage(object)) m_player->treeRole().dispatchDisplayEvent(object, "addedToStage", false);
  }
}

// Exchanges two nodes, or moves the first one when depthB is free. Nothing happens when no node
// stands at depthA exactly. Both nodes end up under script control, so later Move records skip
// them.
void DisplayList::swapDepths(SObject* containerA, int32_t depthA, SObject* containerB, int32_t depthB) {
  if (!containerA || !containerB || depthA == depthB) return;
  ChainPlace a = findDepth(containerA, depthA);
  if (!a.child || a.child->depth() != depthA) return;
  ChainPlace b = findDepth(containerB, depthB);
  SObject* first = a.child;
  const auto mark = [](SObject* object) {
    object->invalidate(kChanged);
    object->setFlags(kNotTimelineControlled | kRedrawWhole);
  };
  mark(first);
  if (b.child && b.child->depth() == depthB) {
    SObject* second = b.child;
    mark(second);
    first->setDepth(depthB);
    second->setDepth(depthA);
    // Each takes the other's place: the slot before it and its next link.
    SObject* nextA = first->nextSibling();
    SObject* nextB = second->nextSibling();
    const auto replace = [](SObject* container, SObject* previous, SObject* object) {
      if (previous) {
        previous->setNextSibling(object);
      } else {
        container->setFirstChild(object);
      }
    };
    // Neighbours need their own relinking: with first directly before second, nextA is second
    // itself, and the general branch would link second to itself. For the chain P, A, B, N the
    // steps here give P, B, A, N. The parents stay, as both share one container.
    if (containerA == containerB && (nextA == second || nextB == first)) {
      // Neighbours: the front one moves behind the other.
      SObject* front = nextA == second ? first : second;
      SObject* back = front == first ? second : first;
      SObject* previous = front == first ? a.previous : b.previous;
      front->setNextSibling(back->nextSibling());
      back->setNextSibling(front);
      replace(containerA, previous, back);
    } else {
      replace(containerA, a.previous, second);
      replace(containerB, b.previous, first);
      // The next links saved above are used, since the replace calls may already have changed the
      // chains.
      second->setNextSibling(nextA);
      first->setNextSibling(nextB);
      second->setParent(containerA);
      first->setParent(containerB);
    }
  } else {
    first->setDepth(depthB);
    unlinkAt(containerA, a);
    // Searched again after the unlink: the earlier place b may name the moved node as its
    // previous. In a chain at depths 2 and 4, moving 2 to 3 would otherwise link the node behind
    // itself.
    linkAt(containerB, findDepth(containerB, depthB), first);
    first->setParent(containerB);
  }
  containerA->setFlags(kChildChainChanged);
  containerB->setFlags(kChildChainChanged);
}

// Gives a new node its script side. ActionScript 3 makes the object now only if the parent is one
// that constructs children; classic movies need version 6 and a timeline, and either run the
// construct actions at once or queue them.
void DisplayList::announceObject(SObject* object) {
  CharacterDefinition* character = object->character();
  ScriptPlayer* movie = character ? character->movie : nullptr;
  if (m_player->treeRole().movieRunsActionScript3(movie)) {
    if (object->parent() && m_player->scriptRole().constructsChildren(object->parent()))
      m_player->scriptRole().createScriptObjectFor(object);
    return;
  }
  if (m_player->treeRole().movieVersionOf(movie) <= 5) return;
  ScriptThread* timeline = object->timeline();
  if (timeline && !object->hasFlag(kAnnounced)) {
    // Set before any construct action runs, so announcing the node again from inside that script
    // does not construct it twice.
    object->setFlags(kAnnounced);
    const int32_t kind = object->kind();
    const bool scriptPlacedClip = isClip(object) && object->hasFlag(kPlacedByScript) &&
                                  m_player->treeRole().scriptConstructionRunning();
    if (scriptPlacedClip || kind == kEditTextCharacter || kind == kButtonCharacter ||
        kind == kVideoCharacter) {
      // While the construct actions run, the node and its ancestors count
      // as being removed; the marks go also when script throws.
      struct Marks {
        SObject* marked[64];
        int count = 0;
        ~Marks() {
          while (count) marked[--count]->clearFlags(kBeingRemoved);
        }
      } marks;
      for (SObject* p = object; p && marks.count < 64; p = p->parent()) {
        // A node that already carries the mark is passed over and not recorded, so the cleanup
        // leaves a mark set by an outer removal or construction in place.
        if (p->hasFlag(kBeingRemoved)) continue;
        p->setFlags(kBeingRemoved);
        marks.marked[marks.count++] = p;
      }
      m_player->treeRole().runConstructActions(timeline);
    } else if (isClip(object)) {
      // Other clips have their construct actions queued instead of run here.
      if (ActionList* construct = m_player->queueRole().constructActionList()) {
        construct->queueAction(nullptr, 0, timeline, kActionBlock, nullptr, nullptr, kUnboundedLength);
      }
    }
  }
  // Placements inside an open rebuild skipped their announcement, so the whole subtree is caught
  // up with here, parents before children.
  if (openRebuild()) {
    for (SObject* child = object->firstChild(); child; child = child->nextSibling()) announceObject(child);
  }
}

void DisplayList::setBackgroundColor(uint32_t color, int32_t priority) {
  // An equal priority is refused too, so the first colour of a given priority wins: after one of
  // priority 1, a second of priority 1 is ignored and one of priority 2 applies.
  if (priority != -1 && m_backgroundPriority >= priority) return;
  if (color != m_backgroundColor) {
    if (m_rootTarget) {
      SRECT all;
      m_player->surfaceRole().targetFullRect(m_rootTarget, &all);
      m_player->surfaceRole().addDirtyRect(m_rootTarget, all);
    }
    m_backgroundColor = color;
    m_lastBackgroundColor = color;
  }
  // Stored even when the colour is the one already shown, so that it still blocks later colours of
  // the same or a lower priority.
  if (priority != -1) m_backgroundPriority = priority;
}

// Works in device sub-pixels: with an anti-alias factor of 4, pixel 10 is tested as 40. The right
// and bottom edges lie outside, and a point outside the target returns early without touching the
// cache.
SObject* DisplayList::hitTest(int32_t x, int32_t y, int32_t flag) {
  const int32_t factor = m_raster.m_antialiasFactor;
  const SPOINT point{x * factor, y * factor};
  SRECT full;
  m_player->surfaceRole().targetFullRect(m_rootTarget, &full);
  if (rectIsEmpty(full) || point.x < full.xmin || point.x >= full.xmax || point.y < full.ymin ||
      point.y >= full.ymax) {
    return nullptr;
  }
  if (m_hitCacheValid && m_hitCacheFlag == uint8_t(flag) && m_hitCacheX == point.x &&
      m_hitCacheY == point.y) {
    return m_refs->hitCacheResult;
  }
  m_hitCacheX = point.x;
  m_hitCacheY = point.y;
  m_hitCacheFlag = uint8_t(flag);
  m_refs->hitCacheResult = nullptr;
  // While the tree is marked changed the answer is found but not kept for reuse. Validity is set
  // before the walk, so a change marked during it still invalidates the entry.
  m_hitCacheValid = m_renderStateDirty ? 0 : 1;
  SObject* hit = nullptr;
  if (SObject* r = m_refs->root) {
    DrawState stage;
    drawStateSetIdentity(&stage, m_raster.player());
    stage.matrix = m_stageMatrix;
    r->findMouseTarget(&hit, stage, nullptr, point, point, false);
  }
  m_refs->hitCacheResult = hit;
  return hit;
}

void DisplayList::track(bool secondary, SObject* object, int32_t state) {
  ButtonTracker& t = tracker(secondary);
  t.object = gc::GC::getWeakRef(object);
  t.state = state;
  // The key is the parent's address plus a constant, so it can be compared with a later node's
  // parent but is no reference the collector would follow. A missing parent gives kNoParentKey.
  t.parentKey = uintptr_t(object->parent()) + ButtonTracker::kNoParentKey;
  t.character = object->character();
  t.depth = int16_t(object->depth());
  t.ratio = int16_t(object->props().ratio);
}

void DisplayList::dropTrackers(SObject* object) {
  if (!m_refs) return;
  for (ButtonTracker* t : {&m_refs->primaryTracker, &m_refs->secondaryTracker}) {
    if (t->tracked() == object) t->object = nullptr;
  }
}

// The root is exempt, so slots that name it are cleared by reset or resetContentState instead.
void DisplayList::forgetObject(SObject* object) {
  if (!m_refs || object == m_refs->root) return;
  if (m_refs->hitCacheResult == object) {
    m_refs->hitCacheResult = nullptr;
    // A null answer in a valid cache would mean that nothing lies under the point, so the entry
    // has to become invalid along with it.
    m_hitCacheValid = 0;
  }
  if (m_refs->focusObject == object) m_refs->focusObject = nullptr;
  if (m_refs->mouseTarget == object) m_refs->mouseTarget = nullptr;
  if (m_refs->focusRectOwner == object) {
    m_refs->focusRectOwner = nullptr;
    rectSetEmpty(&m_focusRect);
  }
  if (m_refs->rebuildScratch == object) m_refs->rebuildScratch = nullptr;
  forgetFocusOf(object);
  for (ButtonTracker* t : {&m_refs->primaryTracker, &m_refs->secondaryTracker}) {
    if (t->tracked() == object) t->empty();
  }
}

}  // namespace player
