// The display list's tree on hand-built trees, compared as text dumps:
// placing at taken depths, Move records, surface bits, automatic names, the
// unload wait, script insertion and removal with listeners that change the
// tree, the hit cache, the background priority, destruction that leaves no
// holder naming a gone node, and the merge that closes a rebuild.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/display/CombinedDisplayHost.h"
#include "gc/tests/GCFixture.h"
#include "player/display/ActionList.h"
#include "player/display/DisplayList.h"
#include "player/display/Surface.h"
#include "player/display/geometry/Matrix3D.h"
#include "player/movie/ClipEvents.h"
#include "player/display/tests/CountedScript.h"
#include "render/filters/Filters.h"

namespace player::test {
namespace {

// What a ScriptPlayer pointer really points at in these tests. The display list passes the pointer
// around without looking inside, and the host casts it back to answer questions about version and
// script kind.
struct FakeMovie {
  int32_t version;
  bool actionScript3;
};
// What a ScriptThread pointer really points at. The root link is set when the timeline is made and
// must be null again once that node is destroyed, which the destruction test checks.
struct TreeTimeline {
  FakeMovie* movie;
  bool hasUnloadHandler;
  bool unloading = false;
  SObject* root = nullptr;
};
// Thrown in place of a script exception, so that a listener or a test can catch it and read the
// error id.
struct ScriptError {
  int32_t id;
};

// These casts hold only for pointers that were made from the two structs above. A real timeline or
// player passed here would be read as the wrong type.
TreeTimeline* treeFake(ScriptThread* t) { return reinterpret_cast<TreeTimeline*>(t); }
FakeMovie* treeFake(ScriptPlayer* m) { return reinterpret_cast<FakeMovie*>(m); }

// Plays every outside party of the display list: player, timelines, action queues, script events
// and text editors. Its answers are fixed or come from plain fields that a test sets, and it logs
// or counts the calls that tests check afterwards.
class TreeHost : public CombinedDisplayHost {
 public:
  int32_t effectiveMovieVersion() const override { return effectiveVersion; }
  // A character without a movie counts as version 10, and the next query reports it as not running
  // ActionScript 3.
  int32_t movieVersionOf(ScriptPlayer* m) override { return m ? treeFake(m)->version : 10; }
  bool movieRunsActionScript3(ScriptPlayer* m) override { return m && treeFake(m)->actionScript3; }
  int32_t timelineMovieVersion(ScriptThread* t) override { return treeFake(t)->movie->version; }
  bool timelineRunsActionScript3(ScriptThread* t) override { return treeFake(t)->movie->actionScript3; }
  SecurityContext* timelineSecurityContext(ScriptThread*) override {
    return reinterpret_cast<SecurityContext*>(this);
  }
  // 4 is the handler number that dispatchUnload queues. The two must agree, since this answer lets
  // a removal drop a sprite's frame actions and still leave its unload handler in the queue.
  bool isLoadOrUnloadHandler(ScriptThread*, const ActionNode& node) override { return node.handler == 4; }
  ActionList* constructActionList() override { return lists[0]; }
  ActionList* mainActionList() override { return lists[1]; }
  ActionList* frontActionList() override { return lists[2]; }

  // Remembers the list and hands out the address of an int as the root target. displayListOf
  // recognises that one address and returns null for other targets, so a node that is off the list
  // finds no display list.
  SubDisp* createRootTarget(DisplayList* l) override {
    list = l;
    return reinterpret_cast<SubDisp*>(&targetStandIn);
  }
  DisplayList* displayListOf(SubDisp* target) override {
    return target == reinterpret_cast<SubDisp*>(&targetStandIn) ? list : nullptr;
  }
  void markTreeChanged(DisplayList* l) override { l->markTreeChanged(); }
  void targetFullRect(SubDisp*, SRECT* out) override { *out = {0, 1000, 0, 1000}; }
  void addDirtyRect(SubDisp*, const SRECT&) override { ++dirtyRects; }

  void requestQuit() override { ++quitRequests; }
  // Makes the atom from the name's index, shifted past three tag bits with tag 1. The first name
  // becomes 1, the second 9 and the third 17, so a test can compute the atom it expects.
  uintptr_t nameAtom(const char* text) override {
    names.emplace_back(text);
    return (names.size() - 1) << 3 | 1;
  }
  ScriptThread* makeTimeline(SObject* object, const PlaceObjectRecord& record) override {
    // The deque keeps earlier elements in place as it grows, so timeline pointers already handed
    // out stay valid. The unload flag is copied here: changing unloadHandlers later affects new
    // timelines, not existing ones.
    TreeTimeline& t = timelines.emplace_back(TreeTimeline{treeFake(record.character->movie), unloadHandlers});
    t.root = object;
    return reinterpret_cast<ScriptThread*>(&t);
  }
  bool timelineUnloading(ScriptThread* t) override { return treeFake(t)->unloading; }
  void setTimelineUnloading(ScriptThread* t) override { treeFake(t)->unloading = true; }
  // Returning true tells the removal that a handler is waiting in the queue, and the sprite then
  // has to stay until it has run. With false the sprite can go at once.
  bool dispatchUnload(ScriptThread* t) override {
    if (!treeFake(t)->hasUnloadHandler) return false;
    lists[1]->queueAction(nullptr, 0, t, 4, nullptr, nullptr, kUnboundedLength);
    return true;
  }
  void dispatchDisplayEvent(SObject* object, const char* type, bool) override {
    // The event is logged before the listener runs. An event whose listener throws or changes the
    // tree therefore still appears, in the order of dispatch.
    events += std::string(events.empty() ? "" : " ") + type;
    if (listener) listener(object, type);
  }
  // Records whether the node and all its ancestors carried the mark.
  void runConstructActions(ScriptThread* t) override {
    bool marked = true;
    // Walks from the timeline's root node up to the stage root. One node without the mark makes
    // the recorded answer false.
    for (SObject* p = treeFake(t)->root; p; p = p->parent()) marked = marked && p->hasFlag(kBeingRemoved);
    constructions.push_back(marked);
  }
  void throwErrorById(SObject*, int32_t id) override { throw ScriptError{id}; }
  // A script sprite is the mouse target where its hit area (a text line,
  // hit by its character's bounds) covers the point.
  SObject* scriptHitArea(gc::RCObject*) override {
    // Counts how often the list really had to ask. A hit test answered from the cache leaves the
    // count alone, which is how the tests tell the two apart.
    ++hitQuestions;
    return hitArea;
  }
  // The player's plain holders: its focus, press and drag targets and the
  // table of fields bound to a variable.
  void forgetObject(SObject* object) override {
    for (SObject*& slot : playerSlots) {
      if (slot == object) slot = nullptr;
    }
    std::erase(boundFields, object);
  }
  void releaseTimeline(SObject* object, ScriptThread* t) override {
    // Clears the link only if it still names this object, so releasing one node cannot cut off
    // another that has become the timeline's root.
    if (treeFake(t)->root == object) treeFake(t)->root = nullptr;
  }
  void timelineRootDestroyed(ScriptThread* t) override { destroyedRoots.push_back(t); }
  std::vector<ScriptThread*> destroyedRoots;

  // The player's version, kept apart from the version of each character's movie. Tests of the
  // merge set both, while most others vary only the movie's.
  int32_t effectiveVersion = 10;
  bool isVersion8OrLater() const override { return version8OrLater; }
  bool version8OrLater = true;
  // Each node with a script object has one touch and two gesture
  // registrations.
  void scriptListenerCounts(gc::RCObject*, int32_t* touch, int32_t* gesture) override {
    *touch = 1;
    *gesture = 2;
  }
  void dispatchClipEvent(ScriptThread* t, uint32_t event, bool) override { clipEvents.push_back({t, event}); }
  std::vector<std::pair<ScriptThread*, uint32_t>> clipEvents;
  // Fields get a stand-in editor; their variable reads are counted.
  RichEdit* makeTextEditor(SObject*) override { return reinterpret_cast<RichEdit*>(&editorStandIn); }
  void editorUpdateFromVariable(RichEdit*) override { ++variableReads; }
  int editorStandIn = 0;
  int variableReads = 0;
  SObject* focusedObject() override { return focused; }
  // Hands out a pointer to the test's own string, not a copy, and the values 10 to 14. The test
  // can then overwrite the string to see whether the display list kept its own copy.
  void editorFocusState(RichEdit*, const char** variableName, int32_t values[5]) override {
    *variableName = focusVariable;
    for (int32_t i = 0; i < 5; ++i) values[i] = 10 + i;
  }

  SObject* focused = nullptr;
  const char* focusVariable = nullptr;
  ActionList* lists[3] = {};
  DisplayList* list = nullptr;
  int targetStandIn = 0;
  int dirtyRects = 0;
  int quitRequests = 0;
  int hitQuestions = 0;
  SObject* hitArea = nullptr;
  bool unloadHandlers = false;
  std::deque<TreeTimeline> timelines;
  std::vector<std::string> names;
  std::string events;
  std::vector<bool> constructions;
  std::function<void(SObject*, const char*)> listener;
  SObject* playerSlots[3] = {};  // focus, press, drag
  std::vector<SObject*> boundFields;
};

// Builds a display list with a root object over the fake host and a real collector. Tests place
// nodes through the helpers below, act on the list, and compare the resulting child chains as text
// or by pointer.
class DisplayListTreeTest : public gc::test::GCTest {
 protected:
  DisplayListTreeTest() { mode = gc::kGCModeIncremental; }
  // The order matters: the collector comes first, since the default properties and the three
  // action lists are allocated from it, then the list gets its host and collector. The root object
  // is created last, when the stage character has its kind.
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    for (ActionList*& l : host.lists) l = new (gc) ActionList();
    list.setPlayer(&host, gc);
    stageCharacter.kind = kStageCharacter;
    list.createRootObject(&stageCharacter);
  }
  void TearDown() override {
    // The list's root block goes before the collector.
    listStorage.reset();
    // The default properties were allocated from the collector, so they are dropped while it still
    // exists. The reference named list dangles from the reset on and must not be used in later
    // teardown steps.
    host.dropDefaultProps();
    GCTest::TearDown();
  }

  // A character of a kind in a movie of a version (kept by the fixture).
  CharacterDefinition* character(int32_t kind, int32_t version = 9, bool actionScript3 = false) {
    FakeMovie& movie = movies.emplace_back(FakeMovie{version, actionScript3});
    CharacterDefinition& c = characters.emplace_back();
    // The id is the number of characters after this one was added, so ids count from 1 in the
    // order of creation. A dump such as "M1@5 S3@7" therefore names the first and the third
    // character a test made.
    c.init(reinterpret_cast<ScriptPlayer*>(&movie), uint16_t(characters.size()), kind, 0);
    return &c;
  }
  // Places by way of a record whose other fields keep their defaults. A null parent makes a node
  // that belongs to no list, and the result is null when the placement is refused.
  SObject* place(SObject* parent, CharacterDefinition* c, int32_t depth, uint32_t flags = 0) {
    PlaceObjectRecord record;
    record.character = c;
    record.depth = depth;
    record.flags = flags;
    return list.placeObject(parent, record);
  }
  // The children as text: kind letter and character id, "@depth", and
  // their own children in braces.
  static std::string dump(const SObject* parent) {
    std::string out;
    for (const SObject* c = parent->firstChild(); c; c = c->nextSibling()) {
      if (!out.empty()) out += ' ';
      // Only sprites and shapes have their own letter. Texts, buttons, videos and other kinds
      // print as X, so the character id is what tells them apart. Each level also checks that its
      // children name it as their parent.
      const char letter = c->kind() == kSpriteCharacter ? 'M' : c->kind() == kShapeCharacter ? 'S' : 'X';
      out += letter + std::to_string(c->character()->id) + "@" + std::to_string(c->depth());
      if (c->firstChild()) out += " {" + dump(c) + "}";
      EXPECT_EQ(c->parent(), parent);
    }
    return out;
  }
  SObject* root() { return list.root(); }
  // A sprite with a script object; the host's hit area (a text line under
  // the root covering the stage's corner) makes it the mouse target.
  SObject* scriptSprite(SObject* parent, int32_t depth) {
    SObject* sprite = place(parent, character(kSpriteCharacter), depth);
    sprite->setScriptObject(new (gc) CountedScript());
    // The hit area is made once and shared by later script sprites. Depth 999 puts it behind the
    // low depths the tests use in the chain, but it is an extra child of the root that shows up in
    // root dumps.
    if (!host.hitArea) {
      CharacterDefinition* line = character(kTextLineCharacter);
      line->bounds = line->edgeBounds = {0, 1000, 0, 1000};
      host.hitArea = place(root(), line, 999);
    }
    return sprite;
  }

  TreeHost host;
  render::RasterPlayer* noRasterPlayer = nullptr;
  // The list starts without a raster player and gets its host in SetUp. It is held by pointer so
  // that TearDown can destroy it before the collector, and it must be declared after the null it
  // is constructed with and before the reference to it.
  std::unique_ptr<DisplayList> listStorage = std::make_unique<DisplayList>(noRasterPlayer);
  DisplayList& list = *listStorage;
  CharacterDefinition stageCharacter{};
  // Deques, because characters keep pointers to their movies and nodes keep pointers to their
  // characters. A vector would move its elements when it grows and leave those pointers dangling.
  std::deque<FakeMovie> movies;
  std::deque<CharacterDefinition> characters;
};

// From version 6 a placement at a taken depth returns null and leaves the chain alone. At version
// 5 it succeeds and both nodes share depth 1. A record without a character places nothing and asks
// the player to quit.
TEST_F(DisplayListTreeTest, TakenDepthsByVersionAndMissingCharacters) {
  for (int32_t version : {5, 6}) {
    SObject* parent = place(root(), character(kSpriteCharacter, version), 100 + version);
    SObject* first = place(parent, character(kShapeCharacter, version), 1);
    SObject* next = place(parent, character(kShapeCharacter, version), 2);
    SObject* second = place(parent, character(kShapeCharacter, version), 1);
    // Up to version 5 the second goes underneath the first.
    const std::vector<SObject*> expected =
        version == 5 ? std::vector<SObject*>{second, first, next} : std::vector<SObject*>{first, next};
    std::vector<SObject*> chain;
    for (SObject* c = parent->firstChild(); c; c = c->nextSibling()) chain.push_back(c);
    EXPECT_EQ(chain, expected) << version;
    EXPECT_EQ(second != nullptr, version == 5);
    EXPECT_TRUE(parent->hasFlag(kChildChainChanged));
  }
  EXPECT_EQ(place(root(), nullptr, 9), nullptr);
  EXPECT_EQ(host.quitRequests, 1);
}

// A Move always returns the node it changed, but swaps the character only between kinds that may
// replace each other: shape to sprite keeps the shape yet still takes the matrix. A node no longer
// under timeline control yields null and keeps both its character and tx 0.
TEST_F(DisplayListTreeTest, MoveRecordsKeepOrReplaceTheCharacter) {
  struct Case {
    const char* name;
    int32_t fromKind, toKind;
    uint32_t placedFlags;
    bool moved, replaced;
  } cases[] = {
      {"shape to sprite keeps the shape", kShapeCharacter, kSpriteCharacter, 0, true, false},
      {"shape to shape replaces", kShapeCharacter, kShapeCharacter, 0, true, true},
      {"morph to text replaces", kMorphShapeCharacter, kStaticTextCharacter, 0, true, true},
      {"a detached node ignores Move", kShapeCharacter, kShapeCharacter, 0, false, false},
  };
  int32_t depth = 1;
  for (const Case& c : cases) {
    CharacterDefinition* before = character(c.fromKind);
    SObject* object = place(root(), before, depth);
    if (!c.moved) object->setFlags(kNotTimelineControlled);
    PlaceObjectRecord move;
    move.flags = kPlaceMove | kPlaceHasCharacter | kPlaceHasMatrix;
    move.character = character(c.toKind);
    move.depth = depth++;
    move.matrix = {0x20000, 0, 0, 0x20000, 40, 60, kFixedForm};
    EXPECT_EQ(list.moveObject(root(), move), c.moved ? object : nullptr) << c.name;
    EXPECT_EQ(object->character(), c.replaced ? move.character : before) << c.name;
    EXPECT_EQ(object->matrix().tx, c.moved ? 40 : 0) << c.name;
  }
  PlaceObjectRecord empty;
  // Neither a character nor a node at depth 77 exists here, so there is nothing to move and the
  // result is null.
  empty.depth = 77;
  EXPECT_EQ(list.moveObject(root(), empty), nullptr);
}

// The character's movie stays at version 6 while the host's answer changes, so the matrix form
// follows the player and not the movie. The cached scales are percentages and must agree in both
// forms: 0x8000 is 0.5 in 16.16 fixed point and gives 50, and 0x18000 gives 150.
TEST_F(DisplayListTreeTest, PlacementsAndMovesRecomputeTheCachesInThePlayersForm) {
  for (bool v8 : {false, true}) {
    host.version8OrLater = v8;
    SObject* outer = place(root(), character(kSpriteCharacter, 6), v8 ? 20 : 10);
    PlaceObjectRecord record;
    record.character = character(kSpriteCharacter, 6);
    record.depth = 1;
    record.matrix = {0x8000, 0, 0, 0x18000, 0, 0, kFixedForm};
    SObject* inner = list.placeObject(outer, record);
    EXPECT_EQ(matrixIsFloat(inner->matrix()), v8);
    EXPECT_EQ(inner->xScale(), 50.0) << v8;
    EXPECT_EQ(inner->yScale(), 150.0) << v8;
    EXPECT_EQ(inner->rotation(), 0.0) << v8;
    // A Move turns it a quarter: the caches follow in the player's form.
    PlaceObjectRecord move;
    move.flags = kPlaceMove | kPlaceHasMatrix;
    move.depth = 1;
    // With a and d zero and b one, the x axis turns onto the y axis. The length is unchanged, so
    // the scale reads 100 and the rotation 90.
    move.matrix = {0, 0x10000, -0x10000, 0, 0, 0, kFixedForm};
    ASSERT_EQ(list.moveObject(outer, move), inner);
    EXPECT_EQ(matrixIsFloat(inner->matrix()), v8);
    EXPECT_EQ(inner->xScale(), 100.0) << v8;
    EXPECT_EQ(inner->rotation(), 90.0) << v8;
    // A rebuild keeps the sprite, which takes its twin's matrix likewise.
    list.pushBuildTarget(outer);
    record.matrix = {0x30000, 0, 0, 0x10000, 0, 0, kFixedForm};
    // The chain of the container was detached above, so depth 1 is free and the replay makes a
    // twin. The merge then keeps the old sprite and gives it the twin's matrix, 0x30000 or 3.0, so
    // the scale becomes 300.
    list.placeObject(outer, record);
    list.finishRebuild();
    ASSERT_EQ(outer->firstChild(), inner);
    EXPECT_EQ(inner->xScale(), 300.0) << v8;
    EXPECT_EQ(inner->rotation(), 0.0) << v8;
  }
}

// Both events need clip actions, a sprite and a movie that does not run ActionScript 3. The other
// three cases each break one of these conditions and expect silence.
TEST_F(DisplayListTreeTest, AClassicSpriteWithClipActionsHearsInitializeThenLoad) {
  static const uint8_t kActions[] = {0, 0};
  struct Case {
    const char* name;
    bool actions, actionScript3;
    int32_t kind;
    size_t events;
  } cases[] = {
      {"clip actions", true, false, kSpriteCharacter, 2},
      {"no clip actions", false, false, kSpriteCharacter, 0},
      {"a script movie", true, true, kSpriteCharacter, 0},
      {"a shape", true, false, kShapeCharacter, 0},
  };
  int32_t depth = 1;
  for (const Case& c : cases) {
    // The host adds to one log for the whole test, so it is emptied before each case to keep the
    // counts separate.
    host.clipEvents.clear();
    PlaceObjectRecord record;
    record.character = character(c.kind, 6, c.actionScript3);
    record.depth = depth++;
    if (c.actions) {
      record.clipActions = kActions;
      record.clipActionsLength = sizeof kActions;
    }
    SObject* placed = list.placeObject(root(), record);
    ASSERT_NE(placed, nullptr) << c.name;
    ASSERT_EQ(host.clipEvents.size(), c.events) << c.name;
    if (!c.events) continue;
    EXPECT_EQ(host.clipEvents[0], std::make_pair(placed->timeline(), uint32_t(kClipEventInitialize)));
    EXPECT_EQ(host.clipEvents[1], std::make_pair(placed->timeline(), uint32_t(kClipEventLoad)));
  }
}

// A surface caches the list its node belongs to. Insertion has to fill that pointer in for a
// surface made earlier, and removal has to clear it, or the surface would go on reporting changes
// to a list that no longer holds its node.
TEST_F(DisplayListTreeTest, ScriptInsertionGivesOwnSurfacesTheListAndLinks3DNodes) {
  SObject* cached = place(nullptr, character(kSpriteCharacter), 0);
  coreplayer::Surface* surface = cached->ensureOwnSurface();
  ASSERT_EQ(surface->m_displayList, nullptr) << "made off the list";
  list.insertChildAt(root(), cached, 0, false);
  EXPECT_EQ(surface->m_displayList, &list);
  list.removeObject(cached, false);
  EXPECT_EQ(surface->m_displayList, nullptr);
  EXPECT_EQ(cached->getDisplayList(), nullptr);
  // A 3D object inserted below a 3D container's plain child makes that
  // child 3D as well.
  SObject* container = place(root(), character(kSpriteCharacter), 2);
  container->enable3D();
  SObject* between = place(container, character(kSpriteCharacter), 1);
  SObject* turned = place(nullptr, character(kSpriteCharacter), 0);
  turned->enable3D();
  ASSERT_FALSE(between->has3DTransform());
  // The plain sprite now sits between a 3D container and a 3D child. It has to become 3D too, so
  // that the chain of 3D transforms is not broken halfway.
  list.insertChildAt(between, turned, 0, false);
  EXPECT_TRUE(between->has3DTransform());
}

// For a node with a 3D transform the Move's matrix is converted and stored in the surface's 3D
// state. The 2D matrix stays bit for bit as it was placed, so code that reads matrix() does not
// see this move.
TEST_F(DisplayListTreeTest, AMoveGivesA3DObjectItsTransform) {
  SObject* object = place(root(), character(kSpriteCharacter), 1);
  object->enable3D();
  ASSERT_TRUE(object->has3DTransform());
  const MATRIX placed = object->matrix();
  SurfaceThreeD* state = object->props().surface->m_surface3D.get();
  // Cleared by hand, so that the 1 checked below can only come from the move.
  state->transformChanged = 0;
  PlaceObjectRecord move;
  move.flags = kPlaceMove | kPlaceHasMatrix;
  move.depth = 1;
  move.matrix = {0x20000, 0, 0, 0x10000, 100, 40, kFixedForm};
  ASSERT_EQ(list.moveObject(root(), move), object);
  Matrix3D expected;
  matrix3DFrom2D(&expected, move.matrix, 1.0f);
  EXPECT_EQ(std::memcmp(&state->matrix, &expected, sizeof expected), 0);
  EXPECT_EQ(state->transformChanged, 1);
  EXPECT_EQ(std::memcmp(&object->matrix(), &placed, sizeof placed), 0) << "the 2D matrix stays";
  EXPECT_TRUE(object->has3DTransform());
}

// Each script object counts as 1 touch and 2 gesture listeners. Inserting parent and child
// together adds 2 and 4, which with the other object's touch listener makes 3 and 4. The child
// then moves out under the root, so removing the parent takes away 1 and 2 only, and removing the
// child leaves 1 and 0.
TEST_F(DisplayListTreeTest, ASubtreeTakesItsListenerCountsFromListToList) {
  SObject* parent = scriptSprite(root(), 1);
  SObject* child = scriptSprite(parent, 1);
  EXPECT_EQ(list.touchListenerCount(), 0u) << "placing counts nothing: the objects register";
  list.removeObject(parent, false);
  list.countTouchListener(true);  // another object's
  list.insertChildAt(root(), parent, 0, false);
  EXPECT_EQ(list.touchListenerCount(), 3u);
  EXPECT_EQ(list.gestureListenerCount(), 4u);
  // Within the list nothing changes; leaving it takes the subtree's away.
  list.insertChildAt(root(), child, 0, false);
  EXPECT_EQ(list.touchListenerCount(), 3u);
  list.removeObject(parent, false);
  EXPECT_EQ(list.touchListenerCount(), 2u);
  EXPECT_EQ(list.gestureListenerCount(), 2u);
  list.removeObject(child, false);
  EXPECT_EQ(list.touchListenerCount(), 1u);
  EXPECT_EQ(list.gestureListenerCount(), 0u);
}

// The record's cache and filter settings become bits in the surface state, and a surface is
// created to hold them. Later moves must reuse that surface, as the last check confirms.
TEST_F(DisplayListTreeTest, CacheAsBitmapAndFiltersOntoTheOwnSurface) {
  SurfaceFilterList two, none;
  for (int i = 0; i < 2; ++i) two.append(std::make_unique<render::BlurFilter>());
  PlaceObjectRecord record;
  record.character = character(kShapeCharacter);
  record.depth = 1;
  record.flags = kPlaceHasCacheAsBitmap | kPlaceHasFilterList;
  record.cacheAsBitmap = 1;
  record.filters = &two;
  SObject* object = list.placeObject(root(), record);
  coreplayer::Surface* surface = object->props().surface;
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->m_state.flags, SURFACE_CACHE_AS_BITMAP | SURFACE_FILTERS);
  EXPECT_EQ(surface->m_filters.count(), 2);

  struct Step {
    const char* name;
    const SurfaceFilterList* filters;  // none: HasFilterList without a list
    uint32_t state, flags;
  } steps[] = {
      {"an equal list marks nothing", &two, SURFACE_CACHE_AS_BITMAP | SURFACE_FILTERS, 0},
      {"no list clears the filters", nullptr, SURFACE_CACHE_AS_BITMAP, SF_FILTERS_CHANGED},
      {"an empty list stays empty", nullptr, SURFACE_CACHE_AS_BITMAP, 0},
      {"a list again", &two, SURFACE_CACHE_AS_BITMAP | SURFACE_FILTERS, SF_FILTERS_CHANGED},
      {"a zero-length list clears the bit", &none, SURFACE_CACHE_AS_BITMAP, SF_FILTERS_CHANGED},
  };
  // The steps run on one object, and each starts from the state the step before left. That is why
  // the same null list reports a change the first time, with two filters to clear, and none the
  // second time. The flags are zeroed at the start of each step to show that step's marks alone.
  for (const Step& s : steps) {
    surface->m_surfaceFlags = 0;
    PlaceObjectRecord move;
    move.depth = 1;
    move.flags = kPlaceMove | kPlaceHasFilterList;
    move.filters = s.filters;
    EXPECT_EQ(list.moveObject(root(), move), object) << s.name;
    EXPECT_EQ(surface->m_state.flags, s.state) << s.name;
    EXPECT_EQ(surface->m_surfaceFlags, s.flags) << s.name;
  }
  EXPECT_EQ(object->props().surface, surface);
}

// Sprites get an automatic name in either script kind, shapes only in an ActionScript 3 movie. The
// counter is shared and moves only when a name is made: the first shape uses none, so the second
// shape is instance1 and the two sprites are instance2 and instance3.
TEST_F(DisplayListTreeTest, AutomaticInstanceNames) {
  SObject* shape = place(root(), character(kShapeCharacter, 9), 1);
  EXPECT_EQ(shape->name(), kNoName);
  EXPECT_FALSE(shape->hasFlag(kAutomaticName));
  SObject* as3Shape = place(root(), character(kShapeCharacter, 10, true), 2);
  place(root(), character(kSpriteCharacter, 9), 3);
  SObject* third = place(root(), character(kSpriteCharacter, 9), 4);
  ASSERT_EQ(host.names.size(), 3u);
  EXPECT_EQ(host.names[0], "instance1");
  EXPECT_EQ(as3Shape->name(), uintptr_t(0 << 3 | 1));
  EXPECT_EQ(host.names[2], "instance3");
  EXPECT_EQ(third->name(), uintptr_t(2 << 3 | 1));
  EXPECT_TRUE(third->hasFlag(kAutomaticName));
  // A named record keeps its name.
  PlaceObjectRecord named;
  named.character = character(kSpriteCharacter, 9);
  named.depth = 5;
  named.name = 0x77;
  EXPECT_EQ(list.placeObject(root(), named)->name(), uintptr_t(0x77));
  EXPECT_EQ(host.names.size(), 3u);
}

// A sprite with an unload handler may not go before the handler has run. It stays in the chain at
// the bitwise complement of its depth, ~3 = -4, which frees depth 3 for a new placement. The
// removal returns null because nothing has been removed yet.
TEST_F(DisplayListTreeTest, UnloadHandlersKeepTheSpriteAtTheComplementDepth) {
  host.unloadHandlers = true;
  SObject* sprite = place(root(), character(kSpriteCharacter, 9), 3);
  ASSERT_NE(sprite->timeline(), nullptr);
  // An ordinary frame action is queued first, so the removal has something to cancel. Cancelling
  // clears the node's target and leaves the node in the queue, which is why the unload handler is
  // found as the second entry.
  host.lists[1]->queueAction(nullptr, 1, sprite->timeline(), kActionBlock, nullptr, nullptr, 1);
  EXPECT_EQ(list.removeObjectAtDepth(root(), 3), nullptr);
  EXPECT_EQ(dump(root()), "M" + std::to_string(sprite->character()->id) + "@-4");
  EXPECT_FALSE(sprite->hasFlag(kBeingRemoved));
  // Its frame actions are gone, the unload handler stays queued.
  const ActionNode* first = host.lists[1]->head();
  EXPECT_EQ(first->target, nullptr);
  EXPECT_EQ(first->next->handler, 4);
  EXPECT_EQ(first->next->target, sprite->timeline());
  // A second removal, at either depth, does nothing.
  EXPECT_EQ(list.removeObjectAtDepth(root(), 3), nullptr);
  EXPECT_EQ(list.removeObjectAtDepth(root(), -4), nullptr);
  EXPECT_EQ(root()->firstChild(), sprite);

  // Without handlers the sprite goes at once, its children with it.
  host.unloadHandlers = false;
  SObject* other = place(root(), character(kSpriteCharacter, 9), 5);
  place(other, character(kShapeCharacter, 9), 1);
  place(other, character(kShapeCharacter, 9), 2);
  EXPECT_NE(list.removeObjectAtDepth(other, 2), nullptr);
  EXPECT_TRUE(host.destroyedRoots.empty()) << "a node of its parent's timeline";
  ScriptThread* otherTimeline = other->timeline();
  EXPECT_EQ(list.removeObjectAtDepth(root(), 5), other);
  EXPECT_EQ(host.destroyedRoots, std::vector<ScriptThread*>{otherTimeline}) << "the root of its own timeline";
  EXPECT_EQ(dump(root()), "M" + std::to_string(sprite->character()->id) + "@-4");
  EXPECT_EQ(list.removeObjectAtDepth(root(), 42), nullptr);

  // A child's handler keeps its container too; the shape beside it goes.
  SObject* container = place(root(), character(kSpriteCharacter, 9), 6);
  place(container, character(kShapeCharacter, 9), 1);
  SObject* child = place(container, character(kSpriteCharacter, 9), 2);
  // Both sprites were made while unloadHandlers was false, so the handler is given to the child
  // alone. The container has none itself but must wait at ~6 = -7, because taking it away would
  // take the waiting child with it.
  treeFake(child->timeline())->hasUnloadHandler = true;
  // Building the index array clears the change flag. The flag checked at the end therefore comes
  // from dropping the shape during the removal.
  container->buildChildArray();
  EXPECT_EQ(list.removeObjectAtDepth(root(), 6), nullptr);
  EXPECT_EQ(container->depth(), -7);
  EXPECT_EQ(container->firstChild(), child);
  EXPECT_EQ(child->nextSibling(), nullptr);
  EXPECT_TRUE(treeFake(child->timeline())->unloading);
  EXPECT_TRUE(container->hasFlag(kChildChainChanged));
}

// Insertion by script puts the node at an index instead of a depth, gives it the shared script
// depth and takes it out of timeline control. The second half has listeners act in the middle of a
// removal, when the list must cope with a tree that changes under it.
TEST_F(DisplayListTreeTest, ScriptInsertionAndRemovalWithListeners) {
  auto* script = new (gc) CountedScript();
  SObject* a = place(root(), character(kShapeCharacter), 1);
  SObject* b = place(root(), character(kShapeCharacter), 2);
  SObject* c = place(nullptr, character(kShapeCharacter), 0);
  EXPECT_TRUE(c->hasFlag(kNotOnList));
  c->setScriptObject(script);
  list.insertChildAt(root(), c, 99, true);  // beyond the count: appended
  EXPECT_EQ(b->nextSibling(), c);
  EXPECT_EQ(c->depth(), kScriptDepth);
  EXPECT_TRUE(c->hasFlag(kNotTimelineControlled | kRedrawWhole));
  EXPECT_FALSE(c->hasFlag(kNotOnList));
  EXPECT_EQ(host.events, "added addedToStage");
  // Within the same parent: "added" only.
  host.events.clear();
  // Index 0 moves the node from the back of the chain to the front, ahead of a. Both events are
  // logged again.
  list.insertChildAt(root(), c, 0, true);
  EXPECT_EQ(root()->firstChild(), c);
  EXPECT_EQ(c->nextSibling(), a);
  EXPECT_EQ(host.events, "added addedToStage");

  // A "removed" listener that removes the node again meets error 2094;
  // the outer removal still completes and the guard flag is gone.
  std::vector<int32_t> errors;
  host.events.clear();
  host.listener = [&](SObject* object, const char* type) {
    if (std::string(type) != "removed") return;
    try {
      // The guard flag is set while the "removed" event is being dispatched, so this nested call
      // throws instead of starting a second removal. The error is caught inside the listener, and
      // the outer removal goes on to unlink the node.
      list.removeObject(object, true);
    } catch (const ScriptError& e) {
      errors.push_back(e.id);
    }
  };
  EXPECT_TRUE(list.removeObject(c, true));
  EXPECT_EQ(errors, std::vector<int32_t>{kErrorEventRecursion});
  EXPECT_EQ(host.events, "removed removedFromStage");
  EXPECT_FALSE(c->hasFlag(kRemovalRunning));
  EXPECT_TRUE(c->hasFlag(kNotOnList));
  EXPECT_EQ(c->parent(), nullptr);
  EXPECT_EQ(root()->firstChild(), a);
  // A listener that throws out of the removal leaves the flag clear too.
  list.insertChildAt(root(), c, 0, false);
  // The exception passes straight through removeObject. The guard flag has to be cleared on that
  // path as well, or each later removal of this node would fail with the recursion error.
  host.listener = [](SObject*, const char*) { throw ScriptError{1}; };
  EXPECT_THROW(list.removeObject(c, true), ScriptError);
  EXPECT_FALSE(c->hasFlag(kRemovalRunning));
  // A listener that moves the node elsewhere: the removal finds it in its
  // new parent and takes it from there.
  SObject* holder = place(root(), character(kSpriteCharacter), 9);
  // The insertion passes false for events, so it does not call this listener again. After the
  // event, the removal has to read the node's parent afresh: a parent remembered from before would
  // be the root, and the node would be left in the holder.
  host.listener = [&](SObject* object, const char*) { list.insertChildAt(holder, object, 0, false); };
  EXPECT_TRUE(list.removeObject(c, true));
  EXPECT_EQ(holder->firstChild(), nullptr);
  EXPECT_EQ(c->parent(), nullptr);
  EXPECT_EQ(dump(root()).find("@-61440"), std::string::npos);
  // The listener holds references to locals of this test, so it is dropped before they go out of
  // scope. Teardown then cannot call into it.
  host.listener = nullptr;
  c->setScriptObject(nullptr);
}

// Nodes move between places and keep their identity, and each chain stays in depth order. With two
// nodes each takes the other's depth and position. With one, it is relinked where its new depth
// belongs: a going from 1 to 5 passes b and c, and c going to 15 lands between x@10 and y@20.
TEST_F(DisplayListTreeTest, SwapDepthsExchangesPlacesOrMoves) {
  struct Case {
    const char* name;
    bool twoContainers;
    int32_t depthA, depthB;
    const char* chainA;
    const char* chainB;
  } cases[] = {
      {"apart", false, 1, 3, "c@1 b@2 a@3", ""},
      {"neighbours", false, 2, 3, "a@1 c@2 b@3", ""},
      {"neighbours, the back one asked first", false, 3, 2, "a@1 c@2 b@3", ""},
      {"to an empty depth", false, 1, 5, "b@2 c@3 a@5", ""},
      {"across containers", true, 2, 20, "a@1 y@2 c@3", "x@10 b@20"},
      {"to an empty depth of another container", true, 3, 15, "a@1 b@2", "x@10 c@15 y@20"},
  };
  for (const Case& c : cases) {
    SObject* containerA = place(root(), character(kSpriteCharacter), 1);
    SObject* containerB = place(root(), character(kSpriteCharacter), 2);
    std::vector<std::pair<SObject*, char>> labels;
    for (int32_t d : {1, 2, 3})
      labels.emplace_back(place(containerA, character(kShapeCharacter), d), 'a' + d - 1);
    for (int32_t d : {10, 20})
      labels.emplace_back(place(containerB, character(kShapeCharacter), d), d == 10 ? 'x' : 'y');
    // Placing the children set the flag, so it is cleared to show that the swap sets it.
    containerA->clearFlags(kChildChainChanged);
    list.swapDepths(containerA, c.depthA, c.twoContainers ? containerB : containerA, c.depthB);
    const auto chain = [&](SObject* parent) {
      std::string out;
      for (SObject* o = parent->firstChild(); o; o = o->nextSibling()) {
        // Labels are found by node pointer, so the text shows which node ended up where. Comparing
        // depths alone would not notice that two nodes had failed to change places.
        for (auto& [object, label] : labels) {
          if (object == o)
            out += std::string(out.empty() ? "" : " ") + label + "@" + std::to_string(o->depth());
        }
        EXPECT_EQ(o->parent(), parent) << c.name;
      }
      return out;
    };
    EXPECT_EQ(chain(containerA), c.chainA) << c.name;
    if (c.twoContainers) {
      EXPECT_EQ(chain(containerB), c.chainB) << c.name;
    }
    EXPECT_TRUE(containerA->hasFlag(kChildChainChanged)) << c.name;
    // Frees depths 1 and 2, where the next case places its own two containers.
    list.removeObjectAtDepth(root(), 1);
    list.removeObjectAtDepth(root(), 2);
  }
}

TEST_F(DisplayListTreeTest, AnnouncingQueuesOrRunsConstruction) {
  // A classic sprite of version 6 queues one construct node; version 5
  // announces nothing; a field constructs at once with its ancestors marked.
  SObject* sprite = place(root(), character(kSpriteCharacter, 6), 1);
  place(root(), character(kSpriteCharacter, 5), 2);
  const ActionNode* node = host.lists[0]->head();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->target, sprite->timeline());
  EXPECT_EQ(node->length, kUnboundedLength);
  // One node in the queue proves that the version 5 sprite, placed after the other, queued
  // nothing.
  EXPECT_EQ(node->next, nullptr);
  EXPECT_TRUE(sprite->hasFlag(kAnnounced));
  EXPECT_TRUE(host.constructions.empty());
  SObject* field = place(sprite, character(kEditTextCharacter, 6), 1);
  EXPECT_EQ(host.constructions, std::vector<bool>{true});
  // The marks exist only while the construct actions run. If one were left set, the node would
  // look as if it were being removed.
  for (SObject* p = field; p; p = p->parent()) EXPECT_FALSE(p->hasFlag(kBeingRemoved));
}

TEST_F(DisplayListTreeTest, HitCacheAndBackgroundPriority) {
  SObject* shape = scriptSprite(root(), 1);
  // Placing the sprite marked the tree changed, and an answer is not cached while that flag is
  // set. Without this line the repeated question below would reach the host twice.
  list.m_renderStateDirty = 0;
  // The point is scaled to sub-pixels before it is compared: 600 * 2 = 1200 lies outside the hit
  // area's 1000, while 10 * 2 = 20 lies inside. The miss is settled without asking the host.
  EXPECT_EQ(list.hitTest(600, 10, 0), nullptr);  // beyond 1000 sub-pixels at factor 2
  EXPECT_EQ(host.hitQuestions, 0);
  EXPECT_EQ(list.hitTest(10, 10, 0), shape);
  EXPECT_EQ(list.hitTest(10, 10, 0), shape);
  EXPECT_EQ(host.hitQuestions, 1);
  EXPECT_EQ(list.hitTest(10, 10, 1), shape);  // another flag
  EXPECT_EQ(host.hitQuestions, 2);
  // The flag stays set, since no render pass runs here to clear it. Both of the following
  // questions therefore go to the host, and the count rises from 2 to 4.
  shape->invalidate(kChanged);  // a change drops the answer and keeps it out until the pass
  EXPECT_EQ(list.hitTest(10, 10, 1), shape);
  EXPECT_EQ(list.hitTest(10, 10, 1), shape);
  EXPECT_EQ(host.hitQuestions, 4);

  struct Step {
    uint32_t color;
    int32_t priority;
    uint32_t expected;
    int32_t storedPriority;
  } steps[] = {
      {0xFF102030, 1, 0xFF102030, 1},   // the first tag wins
      {0xFF405060, 1, 0xFF102030, 1},   // a second tag is ignored
      {0xFF708090, -1, 0xFF708090, 1},  // -1 always applies, stores nothing
      {0xFFA0B0C0, 2, 0xFFA0B0C0, 2},
  };
  // A colour applies when its priority is above the stored one, so a second tag of priority 1
  // loses to the first. Priority -1 goes past the comparison and leaves the stored 1 in place,
  // which is why the next step needs 2 to win.
  for (const Step& s : steps) {
    list.setBackgroundColor(s.color, s.priority);
    EXPECT_EQ(list.m_backgroundColor, s.expected);
    EXPECT_EQ(list.m_lastBackgroundColor, s.expected);
    EXPECT_EQ(list.m_backgroundPriority, s.storedPriority);
  }
}

// Many places keep plain pointers to nodes: the focus, the focus rectangle, both trackers, the
// cached hit, the player's slots and the bound fields. Destroying a node must clear each of them,
// because nothing would tell them later that the address is dead.
TEST_F(DisplayListTreeTest, DestructionLeavesNoHolderNamingAGoneNode) {
  CharacterDefinition* text = character(kEditTextCharacter);
  SObject* container = place(root(), character(kSpriteCharacter), 1);
  SObject* mask = place(container, character(kShapeCharacter), 1);
  SObject* masked = place(container, character(kShapeCharacter), 2);
  SObject* field = place(container, text, 3);
  SObject* button = place(container, character(kButtonCharacter), 4);
  SObject* clip = scriptSprite(container, 5);
  ASSERT_TRUE(SObject::setMask(masked, mask));

  // Every holder points at the nodes.
  list.setFocusObject(field);
  list.setFocusRectOwner(field, {0, 10, 0, 10});
  // The hit answer is kept only while the tree counts as unchanged. Clearing the flag lets the
  // next line leave clip in the cache as one more holder.
  list.m_renderStateDirty = 0;
  ASSERT_EQ(list.hitTest(1, 1, 0), clip);
  list.track(false, button, 2);
  list.track(true, mask, 3);
  host.playerSlots[0] = field;
  host.playerSlots[1] = masked;
  host.playerSlots[2] = button;
  host.boundFields.push_back(field);
  TreeTimeline* timeline = treeFake(container->timeline());
  ASSERT_EQ(timeline->root, container);
  container->buildChildArray();
  EXPECT_EQ(container->childArrayCount(), 5);

  // Destroying the masked node alone frees its mask to draw again.
  {
    SObject* soloMask = place(root(), character(kShapeCharacter), 10);
    SObject* soloMasked = place(root(), character(kShapeCharacter), 11);
    SObject::setMask(soloMasked, soloMask);
    ASSERT_TRUE(soloMask->hasFlag(kIsMask));
    EXPECT_EQ(list.removeObjectAtDepth(root(), 11), soloMasked);
    EXPECT_FALSE(soloMask->hasFlag(kIsMask));
    EXPECT_EQ(soloMask->props().maskPartner, nullptr);
  }

  // Removes the five children at once and keeps the container, so its own timeline link stays
  // valid until the end of the test.
  container->destroyChildren();
  EXPECT_TRUE(container->hasFlag(kChildChainChanged));
  EXPECT_EQ(container->firstChild(), nullptr);
  // The nodes are gone by now, so their addresses are compared as void pointers and must not be
  // dereferenced.
  const void* gone[] = {mask, masked, field, button, clip};
  const void* holders[] = {list.focusObject(),
                           list.focusRectOwner(),
                           list.tracker(false).tracked(),
                           list.tracker(true).tracked(),
                           host.playerSlots[0],
                           host.playerSlots[1],
                           host.playerSlots[2],
                           host.boundFields.empty() ? nullptr : host.boundFields[0]};
  for (const void* holder : holders) {
    for (const void* node : gone) EXPECT_NE(holder, node);
  }
  // The trackers keep what finds the button's next node.
  EXPECT_EQ(list.tracker(false).depth, 4);
  EXPECT_EQ(list.hitTest(1, 1, 0), nullptr);  // asked again: the cached answer was dropped
  // No script sprite is left for the host to be asked about, so the count stays at 1. The null
  // result shows that the cached clip was not returned.
  EXPECT_EQ(host.hitQuestions, 1);

  // The index array is rebuilt from the new chain.
  place(container, character(kShapeCharacter), 7);
  place(container, character(kShapeCharacter), 8);
  container->buildChildArray();
  EXPECT_EQ(container->childArrayCount(), 2);
  EXPECT_EQ(container->childArray()->items[1]->depth(), 8);
  EXPECT_FALSE(container->hasFlag(kChildChainChanged));
  SObject* appended = place(nullptr, character(kShapeCharacter), 0);
  // Index 5 is past the end of the two children, so the node is appended. The index array is
  // current, so it grows along with the chain to 3 entries and needs no rebuild.
  list.insertChildAt(container, appended, 5, false);
  EXPECT_EQ(container->childArrayCount(), 3);
  EXPECT_FALSE(container->hasFlag(kChildChainChanged));
  // After a removal the array is stale: an appended child leaves it so
  // (appending to it would count the removed child too).
  ASSERT_TRUE(list.removeObject(container->firstChild(), false));
  list.insertChildAt(container, place(nullptr, character(kShapeCharacter), 0), 5, false);
  EXPECT_TRUE(container->hasFlag(kChildChainChanged));
  container->buildChildArray();
  EXPECT_EQ(container->childArrayCount(), 3);

  // The container takes its timeline's root link with it.
  EXPECT_EQ(list.removeObjectAtDepth(root(), 1), container);
  EXPECT_EQ(timeline->root, nullptr);
  // The space after the depth keeps this from matching the mask still at depth 10, which prints as
  // "@10".
  EXPECT_EQ(dump(root()).find("@1 "), std::string::npos);
}

// A rebuild's replay under the root: the old children are detached, the
// replay's placements land in the empty chain, and the merge puts them back.
TEST_F(DisplayListTreeTest, RebuildCarriesScriptPlacedObjectsByVersion) {
  const struct {
    const char* name;
    int32_t version;
    bool scriptObjectFirst;
    const char* expected;
  } cases[] = {
      // The timeline object at depth 1 is not placed again; the script object
      // that followed it goes in front of the next fresh object from version 10.
      {"after a removed object, version 10", 10, false, "X@-61440 L@4"},
      {"after a removed object, version 9", 9, false, "L@4 X@-61440"},
      {"at the front stays at the front", 9, true, "X@-61440 K@1 L@4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The player's version and the version of the characters' movies are set alike, so each case
    // runs as a movie of that version throughout.
    host.effectiveVersion = c.version;
    SObject* clip = place(root(), character(kSpriteCharacter, c.version), 50);
    CharacterDefinition* removed = character(kShapeCharacter, c.version);
    CharacterDefinition* kept = character(kShapeCharacter, c.version);
    CharacterDefinition* scripted = character(kVideoCharacter, c.version);
    CharacterDefinition* last = character(kShapeCharacter, c.version);
    place(clip, c.scriptObjectFirst ? kept : removed, 1);
    SObject* keptLast = place(clip, last, 4);
    auto* byScript = new (gc) SObject();
    byScript->setCharacter(scripted);
    // Inserted at index 1 the script object follows the timeline object at depth 1; at index 0 it
    // leads the chain. The merge uses this old neighbourhood to choose its new place, since its
    // script depth says nothing about the order.
    list.insertChildAt(clip, byScript, c.scriptObjectFirst ? 0 : 1, false);
    list.pushBuildTarget(clip);
    EXPECT_EQ(clip->firstChild(), nullptr);
    EXPECT_EQ(list.openRebuild(), clip);
    // Where this is skipped, the old object at depth 1 has no twin in the replay, and the merge
    // removes it.
    if (c.scriptObjectFirst) place(clip, kept, 1);
    SObject* fresh = place(clip, last, 4);
    ASSERT_NE(fresh, nullptr);
    list.finishRebuild();
    EXPECT_EQ(list.openRebuild(), nullptr);
    EXPECT_EQ(list.rebuildScratch(), nullptr);
    std::string expected = c.expected;
    // The letters in the expected text stand for characters whose ids go on rising from case to
    // case. They are replaced by what dump prints: in the first case the video is character 4 and
    // the last shape is 5, so "X@-61440 L@4" becomes "X4@-61440 S5@4".
    for (auto [letter, made] : {std::pair{"X", scripted}, {"K", kept}, {"L", last}}) {
      const size_t at = expected.find(letter);
      if (at == std::string::npos) continue;
      expected.replace(at, 1, (made == scripted ? "X" : "S") + std::to_string(made->id));
    }
    EXPECT_EQ(dump(clip), expected);
    // The old object at depth 4 stands for its twin from version 10; an older
    // movie passed the twin when it carried the script object after it.
    SObject* atFour = byScript->nextSibling() ? byScript->nextSibling() : clip->firstChild();
    if (c.version >= 10) {
      EXPECT_EQ(atFour, keptLast);
    }
    list.removeObjectAtDepth(root(), 50);
  }
}

// The kept object takes the fresh twin's whole surface state: a scroll
// rectangle or an opaque colour the old one had alone goes, and the object
// is redrawn; an equal state changes nothing.
TEST_F(DisplayListTreeTest, RebuildComparesTheWholeSurfaceState) {
  const struct {
    const char* name;
    void (*scriptState)(SObject*);
    bool replaced;
  } cases[] = {
      {"the same state", [](SObject*) {}, false},
      {"a scroll rectangle",
       [](SObject* o) {
         const double rect[] = {0, 0, 10, 10};
         o->setScrollRect(rect);
       },
       true},
      {"another opaque colour",
       [](SObject* o) {
         const uint32_t colour = 0x102030;
         o->setOpaqueBackground(&colour);
         // Takes the flag back and leaves the colour value. The two states then have equal flags
         // and differ in the colour alone, so the merge has to compare the value itself.
         o->props().surface->m_state.flags &= ~SURFACE_OPAQUE_BACKGROUND;
       },
       true},
  };
  host.effectiveVersion = 8;  // the setters leave the timeline in control
  int32_t depth = 20;
  for (const auto& c : cases) {
    CharacterDefinition* sprite = character(kSpriteCharacter, 8);
    PlaceObjectRecord record;
    record.character = sprite;
    record.depth = depth++;
    record.flags = kPlaceHasCacheAsBitmap;
    record.cacheAsBitmap = 1;
    SObject* old = list.placeObject(root(), record);
    c.scriptState(old);
    coreplayer::Surface* surface = old->props().surface;
    // Setting the state above has marked the surface and the object. Both marks are cleared, so
    // what is checked after the merge was set by the merge.
    surface->m_recompute = 0;
    old->clearFlags(kChanged);
    list.pushBuildTarget(root());
    // The same record places the twin, so the twin has the placed state without the script's
    // change. The old object is expected to end up with exactly that state.
    list.placeObject(root(), record);
    list.finishRebuild();
    EXPECT_EQ(surface->m_state.flags, SURFACE_CACHE_AS_BITMAP) << c.name;
    EXPECT_EQ(surface->m_state.opaqueColor, 0xFFFFFFFFu) << c.name;
    EXPECT_EQ(surface->m_state.scrollWidth, 0) << c.name;
    EXPECT_EQ(surface->m_recompute, c.replaced ? 1 : 0) << c.name;
    EXPECT_EQ(old->hasFlag(kChanged), c.replaced) << c.name;
  }
}

// When character and depth match, the old node survives with its script object and takes the
// matrix, blend mode and surface state from the fresh twin. The twin then disappears, so a tracker
// that was set on it must be moved to the old node.
TEST_F(DisplayListTreeTest, RebuildKeepsIdentityTrackersAndPlacementState) {
  CharacterDefinition* sprite = character(kSpriteCharacter, 10);
  SObject* old = place(root(), sprite, 5);
  auto* script = new (gc) CountedScript();
  old->setScriptObject(script);
  SObject* shape = place(root(), character(kShapeCharacter, 10), 7);
  list.pushBuildTarget(root());
  PlaceObjectRecord record;
  record.character = sprite;
  record.depth = 5;
  record.matrix.tx = 400;
  record.blendMode = 3;
  record.flags = kPlaceHasCacheAsBitmap;
  record.cacheAsBitmap = 1;
  SObject* fresh = list.placeObject(root(), record);
  list.track(false, fresh, 3);
  SObject* otherShape = place(root(), character(kShapeCharacter, 10), 7);
  list.finishRebuild();
  // The shape at depth 7 is character 3 and not 2: the depth matches but the character does not,
  // so the old shape goes and the fresh one stays.
  EXPECT_EQ(dump(root()), "M1@5 S3@7");
  EXPECT_EQ(root()->firstChild(), old);
  EXPECT_EQ(old->getScriptObject(), script);
  EXPECT_EQ(old->matrix().tx, 400);
  EXPECT_EQ(old->props().blendMode, 3);
  ASSERT_NE(old->props().surface, nullptr);
  EXPECT_EQ(old->props().surface->m_state.flags & SURFACE_CACHE_AS_BITMAP, SURFACE_CACHE_AS_BITMAP);
  EXPECT_EQ(list.tracker(false).tracked(), old);
  EXPECT_EQ(list.tracker(false).state, 3);
  // A shape of another character is a new object.
  EXPECT_EQ(old->nextSibling(), otherShape);
  EXPECT_NE(otherShape, shape);
  EXPECT_FALSE(list.m_mergeRunning);
}

TEST_F(DisplayListTreeTest, RebuildCarriesAnUnloadingSpriteAndToleratesEmptyEntries) {
  host.unloadHandlers = true;
  SObject* waiting = place(root(), character(kSpriteCharacter, 9), 2);
  // Nothing is placed between opening and closing, so the merge finds no twin for any old child
  // and would remove them all. The unload handler makes the sprite wait at ~2 = -3 instead.
  list.pushBuildTarget(root());
  list.finishRebuild();
  // Its unload handler is queued: it waits at the complement of its depth.
  EXPECT_EQ(dump(root()), "M1@-3");
  EXPECT_EQ(root()->firstChild(), waiting);
  // A second merge meets it already unloading and keeps it.
  list.pushBuildTarget(root());
  list.finishRebuild();
  EXPECT_EQ(dump(root()), "M1@-3");
  // One whose timeline is unloading already at its own depth waits in the
  // rebuilt chain too.
  SObject* unloading = place(root(), character(kSpriteCharacter, 9), 4);
  // Marked by hand, with no removal behind it, so the sprite is still at depth 4. The merge leaves
  // an unloading sprite at the depth where it finds it and does not complement it.
  treeFake(unloading->timeline())->unloading = true;
  list.pushBuildTarget(root());
  list.finishRebuild();
  EXPECT_EQ(dump(root()), "M1@-3 M2@4");
  EXPECT_EQ(unloading->parent(), root());
  list.finishRebuild();  // nothing open
  // A null target opens no rebuild, so the call to finish that follows has nothing to merge and
  // the tree stays as it was.
  list.pushBuildTarget(nullptr);
  EXPECT_EQ(list.openRebuild(), nullptr);
  list.finishRebuild();
  EXPECT_EQ(dump(root()), "M1@-3 M2@4");
}

// Fields read their variables at the end of a rebuild and only if one was placed during it, so a
// rebuild of shapes alone costs no reads.
TEST_F(DisplayListTreeTest, ARebuildThatPlacedFieldsHasEveryFieldReadItsVariable) {
  SObject* shape = place(root(), character(kShapeCharacter, 6), 1);
  list.pushBuildTarget(root());
  place(root(), shape->character(), 1);
  list.finishRebuild();
  EXPECT_EQ(root()->firstChild(), shape);
  EXPECT_EQ(host.variableReads, 0) << "no field placed: none reads";
  list.removeObjectAtDepth(root(), 1);
  SObject* kept = place(root(), character(kEditTextCharacter, 6), 3);
  place(root(), character(kEditTextCharacter, 6), 5);
  // The replay places the twin of the first field only; the merge keeps the
  // old one, removes the other, and the field left reads its variable once.
  list.pushBuildTarget(root());
  place(root(), kept->character(), 3);
  list.finishRebuild();
  EXPECT_EQ(root()->firstChild(), kept);
  EXPECT_EQ(kept->nextSibling(), nullptr);
  // The exact count also shows that neither placing the two fields before the rebuild nor removing
  // the second one caused a read.
  EXPECT_EQ(host.variableReads, 1);
  EXPECT_FALSE(list.m_textPlacedInRebuild);
}

// Reset gives up the open rebuild without merging. What the replay has placed so far remains the
// tree, and the flag that would make fields read their variables is cleared, so it cannot leak
// into the next rebuild.
TEST_F(DisplayListTreeTest, AResetClosesAnOpenRebuildAndKeepsTheTree) {
  SObject* shape = place(root(), character(kShapeCharacter), 1);
  list.pushBuildTarget(root());
  ASSERT_EQ(list.openRebuild(), root());
  place(root(), character(kEditTextCharacter, 6), 2);
  ASSERT_TRUE(list.m_textPlacedInRebuild);
  list.reset();
  EXPECT_EQ(list.openRebuild(), nullptr);
  EXPECT_FALSE(list.m_textPlacedInRebuild);
  // Placing announces again, and a later merge finds nothing open.
  SObject* sprite = place(root(), character(kSpriteCharacter, 9), 3);
  EXPECT_TRUE(sprite->hasFlag(kAnnounced));
  list.finishRebuild();
  // The detached old shape stays out of the chain.
  EXPECT_EQ(dump(root()), "X2@2 M3@3");
  EXPECT_NE(root()->firstChild(), shape);
}

TEST_F(DisplayListTreeTest, SavedTextFocusCopiesTheFocusedEditorAndClears) {
  SObject* field = place(root(), character(kEditTextCharacter, 10), 9);
  // The editor pointer only marks the field as having an editor. It is handed back to the fake
  // host, which does not look inside it.
  field->setTextEditor(reinterpret_cast<RichEdit*>(&host));
  SavedTextFocus saved;
  DisplayList::saveTextFocus(&saved, &host);  // nothing focused
  EXPECT_EQ(saved.variableName, nullptr);
  EXPECT_EQ(saved.depth, 0);
  host.focused = field;
  char name[] = "first";
  host.focusVariable = name;
  DisplayList::saveTextFocus(&saved, &host);
  // The new text has five letters like the old one, so it fits the array together with its
  // terminating zero.
  std::strcpy(name, "gone!");  // the record holds a copy, not the editor's text
  ASSERT_NE(saved.variableName, nullptr);
  EXPECT_STREQ(saved.variableName, "first");
  host.focusVariable = "second";
  DisplayList::saveTextFocus(&saved, &host);  // the older name is freed
  ASSERT_NE(saved.variableName, nullptr);
  EXPECT_STREQ(saved.variableName, "second");
  EXPECT_EQ(saved.depth, 9);
  EXPECT_EQ(std::vector<int32_t>(saved.values, saved.values + 5), (std::vector<int32_t>{10, 11, 12, 13, 14}));
  host.focused = nullptr;
  // Saving with nothing focused clears the earlier record instead of keeping it, so a stale field
  // name cannot be restored later.
  DisplayList::saveTextFocus(&saved, &host);
  EXPECT_EQ(saved.variableName, nullptr);
  EXPECT_EQ(saved.values[2], 0);
  host.focused = field;
  DisplayList::saveTextFocus(&saved, &host);
  DisplayList::clearTextFocus(&saved);
  EXPECT_EQ(saved.variableName, nullptr);
  EXPECT_EQ(saved.depth, 0);
  // The pointer is not a real editor, so it is taken off the field before teardown destroys the
  // node.
  field->setTextEditor(nullptr);
}

}  // namespace
}  // namespace player::test
