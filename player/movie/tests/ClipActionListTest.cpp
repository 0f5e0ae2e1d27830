// Clip actions: which records an event queues (bits, key codes, 16- and
// 32-bit event words), on which list, the corrupt lengths that request quit
// once and end the block, several blocks, the blocks of written placements
// read through the frame tags, and the event-bit tables. Every block is
// made by the movie writer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gc/tests/GCFixture.h"
#include "player/display/ActionList.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/CombinedDisplayHost.h"
#include "player/display/SObject.h"
#include "player/movie/ClipActionList.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/tests/MovieFakes.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

// Stands in for the player: it hands out the three action lists, null until the fixture's SetUp
// fills them, and counts quit requests instead of acting on them, so a test can tell one request
// from two.
class ClipHost : public CombinedDisplayHost {
 public:
  SecurityContext* timelineSecurityContext(ScriptThread*) override {
    return reinterpret_cast<SecurityContext*>(&contextStandIn);
  }
  ActionList* constructActionList() override { return construct; }
  ActionList* mainActionList() override { return main; }
  ActionList* frontActionList() override { return front; }
  void requestQuit() override { ++quitRequests; }
  // Lends its address as the security context. A test compares that address with the one on a
  // queued node; the value stored here is not looked at.
  int contextStandIn = 0;
  int quitRequests = 0;
  ActionList* construct = nullptr;
  ActionList* main = nullptr;
  ActionList* front = nullptr;
};

// Tests fill this by position, as {events, actions, keyCode, length}, so the order of the fields
// is part of how every table below reads.
struct RecordSpec {
  uint32_t events;
  std::vector<uint8_t> actions;
  int32_t keyCode = -1;
  // Wider than the 32-bit field it ends up in, so a record can declare 0xFFFFFFFF and still differ
  // from the -1 that leaves the length to the writer.
  int64_t length = -1;  // the written length when not -1
};

// A CLIPACTIONS block: reserved word, all-events word, records, end word.
std::vector<uint8_t> clipActions(int32_t version, const std::vector<RecordSpec>& records) {
  moviewriter::ClipActions clip;
  // The version sets the width of the event words, and with it every offset the tests expect:
  // records begin at 4 for version 5 and at 6 for version 6.
  clip.version = uint8_t(version);
  for (const RecordSpec& r : records) {
    moviewriter::ClipActionRecord& w = clip.records.emplace_back();
    w.events = r.events;
    if (r.keyCode >= 0) w.keyCode = uint8_t(r.keyCode);
    w.actions = r.actions;
    // When unset, the writer works the length out, key byte included. A key record with one action
    // byte then has length 2 and spans 8 + 2 bytes, which is why the actions at 1015 are followed
    // by those of the next key record at 1025.
    if (r.length != -1) w.declaredLength = uint32_t(r.length);
  }
  moviewriter::BitWriter out;
  moviewriter::writeClipActions(out, clip);
  return out.take();
}

class ClipActionListTest : public gc::test::GCTest {
 protected:
  ClipActionListTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    // The base SetUp has to come first, since the collector it leaves in gc is used here and for
    // the three lists.
    gc->setOwner(&host);
    host.main = new (gc) ActionList();
    host.front = new (gc) ActionList();
    host.construct = new (gc) ActionList();
  }
  void TearDown() override {
    // The lists were allocated from the collector, so they are deleted before the base class tears
    // it down.
    delete host.main;
    delete host.front;
    delete host.construct;
    GCTest::TearDown();
  }
  void add(const std::vector<uint8_t>& bytes, int32_t version, int32_t base = 1000) {
    // The timeline must be set before the block is added: a list without one drops the block.
    list.setTimeline(&timeline);
    // The list keeps a pointer to these bytes rather than a copy, so the caller's vector has to
    // outlive every event run on the block.
    list.addBlock(bytes.data(), static_cast<int32_t>(bytes.size()), base, version, nullptr);
  }
  // Each queued node as "<first action byte>@<position>/<length>".
  static std::string dump(const ActionList* actions) {
    std::string out;
    // Walks the nodes in queue order, so the text checks order as well as content; an empty list
    // gives an empty string. The first action byte is read unconditionally, so dumped records need
    // at least one.
    for (const ActionNode* n = actions->head(); n; n = n->next) {
      if (!out.empty()) out += ' ';
      out +=
          std::to_string(n->actions[0]) + "@" + std::to_string(n->position) + "/" + std::to_string(n->length);
    }
    return out;
  }

  // Declared before the list that holds its address, and therefore destroyed after it.
  ClipHost host;
  ScriptThread timeline{nullptr, MovieSeams{}};
  ClipActionList list{&host};
};

TEST_F(ClipActionListTest, EventsMatchByBitsAndKeyCodes) {
  // Records start at 6 (reserved and all-events words) plus the base 1000;
  // each record's actions follow its 8-byte head and key byte.
  std::vector<uint8_t> bytes = clipActions(6, {{kClipEventPress | kClipEventKeyPress, {1}, 13},
                                               {kClipEventKeyPress, {2}, 14},
                                               {kClipEventEnterFrame, {3, 3}},
                                               {kClipEventLoad | kClipEventMouseDown, {4}}});
  // Positions are base plus offset. The first record starts at 6, and its 8-byte head and key byte
  // put its actions at 1000 + 15. The third starts at 26 and has no key byte, so its actions lie
  // at 1034. A mask of two events queues both records, in record order.
  struct Case {
    uint32_t events;
    int32_t keyCode;
    bool matched;
    const char* queued;
  } cases[] = {
      {kClipEventKeyPress, 13, true, "1@1015/1"},
      {kClipEventKeyPress, 14, true, "2@1025/1"},
      {kClipEventKeyPress, 15, false, ""},
      {kClipEventPress, 99, true, "1@1015/1"},  // press matches whatever the key
      {kClipEventEnterFrame, 0, true, "3@1034/2"},
      {kClipEventLoad | kClipEventEnterFrame, 0, true, "3@1034/2 4@1044/1"},
      {kClipEventMouseMove, 0, false, ""},
  };
  add(bytes, 6);
  for (const Case& c : cases) {
    // A fresh list for each case, so that handlers queued by one case do not show up in the next
    // one's dump.
    ActionList* target = new (gc) ActionList();
    EXPECT_EQ(list.runEvent(c.events, c.keyCode, false, target), c.matched) << c.events;
    EXPECT_EQ(dump(target), c.queued) << c.events;
    delete target;
  }
  EXPECT_EQ(host.quitRequests, 0);
  EXPECT_EQ(list.allEventFlags(), kClipEventPress | kClipEventKeyPress | kClipEventEnterFrame |
                                      kClipEventLoad | kClipEventMouseDown);
}

TEST_F(ClipActionListTest, VersionFiveReadsSixteenBitEventWords) {
  std::vector<uint8_t> bytes = clipActions(5, {{kClipEventEnterFrame, {7}}, {kClipEventMouseUp, {8}}});
  add(bytes, 5, 0);
  // With no target list and the flag false, the handlers go to the host's main list.
  EXPECT_TRUE(list.runEvent(kClipEventMouseUp, 0, false, nullptr));
  EXPECT_EQ(dump(host.main), "8@17/1");  // records at 4, second actions after 2 + 4 + 1 + 2 + 4
  EXPECT_EQ(list.allEventFlags(), kClipEventEnterFrame | kClipEventMouseUp);
}

TEST_F(ClipActionListTest, CorruptLengthRequestsQuitOnceAndEndsTheBlock) {
  // One length runs past the block, the other is the largest the field can hold and would be
  // negative as a signed 32-bit number. Both must be refused.
  for (int64_t badLength : {int64_t{500}, int64_t{0xFFFFFFFF}}) {
    host.quitRequests = 0;
    // Drops the block of the previous round, whose bytes are already gone.
    list.init();
    std::vector<uint8_t> bytes = clipActions(6, {{kClipEventEnterFrame, {1}},
                                                 {kClipEventEnterFrame, {2}, -1, badLength},
                                                 {kClipEventEnterFrame, {3}}});
    add(bytes, 6);
    ActionList* target = new (gc) ActionList();
    EXPECT_TRUE(list.runEvent(kClipEventEnterFrame, 0, false, target));
    // The record before the bad one still runs; the good one after it is not reached, because the
    // bad length gives no usable start for it.
    EXPECT_EQ(dump(target), "1@1014/1") << badLength;
    EXPECT_EQ(host.quitRequests, 1) << badLength;
    delete target;
  }
  // A key-press record whose length leaves no room for its key code.
  host.quitRequests = 0;
  list.init();
  // The key code is counted in the record's length, so a declared length of 0 cannot hold it and
  // the record must not match its own key.
  std::vector<uint8_t> bytes = clipActions(6, {{kClipEventKeyPress, {}, 13, 0}});
  add(bytes, 6);
  EXPECT_FALSE(list.runEvent(kClipEventKeyPress, 13, false, nullptr));
  EXPECT_EQ(host.quitRequests, 1);
}

TEST_F(ClipActionListTest, PlayerListsByEventAndFlag) {
  std::vector<uint8_t> bytes = clipActions(6, {{kClipEventInitialize | kClipEventData, {9}}});
  add(bytes, 6, 0);
  // With the flag true and no target, the event chooses the list: initialize goes to the construct
  // list and data to the front list. The same data event with the flag false goes to the main
  // list.
  EXPECT_TRUE(list.runEvent(kClipEventInitialize, 0, true, nullptr));
  EXPECT_TRUE(list.runEvent(kClipEventData, 0, true, nullptr));
  EXPECT_TRUE(list.runEvent(kClipEventData, 0, false, nullptr));
  EXPECT_EQ(dump(host.construct), "9@14/1");
  EXPECT_EQ(dump(host.front), "9@14/1");
  EXPECT_EQ(dump(host.main), "9@14/1");
  EXPECT_EQ(host.main->head()->securityContext, reinterpret_cast<SecurityContext*>(&host.contextStandIn));
  EXPECT_EQ(host.main->head()->target, &timeline);
  host.front = nullptr;  // a missing list: matched, nothing queued
  EXPECT_TRUE(list.runEvent(kClipEventData, 0, true, nullptr));
}

TEST_F(ClipActionListTest, BlocksStackNewestFirst) {
  std::vector<uint8_t> first = clipActions(6, {{kClipEventLoad, {1}}});
  std::vector<uint8_t> second = clipActions(6, {{kClipEventUnload, {2}}, {kClipEventMouseDown, {3}}});
  ClipActionList orphan{&host};
  orphan.addBlock(first.data(), static_cast<int32_t>(first.size()), 0, 6, nullptr);
  EXPECT_EQ(orphan.firstBlock(), nullptr);  // no owning timeline
  add(first, 6, 0);
  add(second, 6, 100);
  ASSERT_NE(list.firstBlock(), nullptr);
  // Comparing pointers, not contents, shows that the block refers to the caller's bytes.
  EXPECT_EQ(list.firstBlock()->data, second.data());
  EXPECT_EQ(list.firstBlock()->next->data, first.data());
  EXPECT_EQ(list.firstBlock()->next->next, nullptr);
  EXPECT_EQ(list.lastBlock()->data, first.data());
  EXPECT_EQ(list.allEventFlags(), kClipEventLoad | kClipEventUnload | kClipEventMouseDown);
  ActionList* target = new (gc) ActionList();
  EXPECT_TRUE(list.runEvent(kClipEventLoad | kClipEventUnload | kClipEventMouseDown, 0, false, target));
  // Blocks run newest first, but records inside a block keep their written order. The second block
  // has base 100: its first actions are at 6 + 8, giving 114, and its next record starts at 15,
  // giving 123.
  EXPECT_EQ(dump(target), "2@114/1 3@123/1 1@14/1");
  delete target;
  // Load and unload actions by pointer, and by event index.
  EXPECT_TRUE(list.isLoadOrUnloadAction(first.data() + 14, -1));
  EXPECT_TRUE(list.isLoadOrUnloadAction(second.data() + 14, -1));
  EXPECT_FALSE(list.isLoadOrUnloadAction(second.data() + 23, -1));  // mouse down
  EXPECT_TRUE(list.isLoadOrUnloadAction(nullptr, 2));
  EXPECT_FALSE(list.isLoadOrUnloadAction(nullptr, 1));
}

// A written PlaceObject2 with clip actions, read by the frame tags: the
// record's block, its movie position and version make a list whose events
// queue the written actions, for 16-bit and 32-bit event words.
TEST_F(ClipActionListTest, WrittenPlacementsQueueTheirClipActions) {
  struct Case {
    uint8_t version;
    std::vector<RecordSpec> records;
  } cases[] = {
      {5,
       {{kClipEventLoad | kClipEventEnterFrame, {0x81, 0x02, 0x00, 0x05, 0x00}},
        {kClipEventMouseUp, {0x07}}}},
      {6,
       {{kClipEventKeyPress, {0x06, 0x00}, 65}, {kClipEventData, {0x07}}, {kClipEventKeyPress, {0x09}, 13}}},
      {10, {{kClipEventInitialize | kClipEventConstruct, {0x01, 0x02, 0x03}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    moviewriter::Movie m(c.version, moviewriter::Rect{0, 2000, 0, 2000}, 12.0);
    // SWF files from version 8 on carry the file attributes as their first tag, so it is added
    // before the frame.
    if (c.version >= 8) m.add(moviewriter::fileAttributes(0));
    moviewriter::ClipActions clip;
    clip.version = c.version;
    for (const RecordSpec& r : c.records) {
      clip.records.push_back({r.events, r.keyCode >= 0 ? std::optional(uint8_t(r.keyCode)) : std::nullopt,
                              r.actions, std::nullopt});
    }
    m.frame().place(1, 1).clipActions(clip);
    m.showFrame();
    FakeSeams fakes;
    ScriptPlayer movie{fakes.seams()};
    fakes.player.root = &movie;
    const std::vector<uint8_t> bytes = m.fws();
    movie.pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
    movie.setPosition(movie.firstTagPosition);
    // The written movie has no definition tag for character 1, so a sprite is registered under
    // that id before the frame places it.
    CharacterDefinition* sprite = CharacterDefinition::create();
    sprite->init(&movie, 1, kSpriteCharacter, 0);
    movie.addCharacter(sprite);
    movie.dispatchToFrame(0);
    // The fake display records each placement it is given, which makes the parsed record available
    // without a real display list.
    ASSERT_EQ(fakes.display.ops.size(), 1u);
    const PlaceObjectRecord& record = fakes.display.ops[0].record;
    ASSERT_TRUE(record.flags & kPlaceHasClipActions);
    EXPECT_EQ(record.clipActionsVersion, c.version);
    list.init();
    list.setTimeline(&timeline);
    list.addBlock(record.clipActions, record.clipActionsLength, record.clipActionsPosition,
                  record.clipActionsVersion, nullptr);
    uint32_t all = 0;
    for (const RecordSpec& r : c.records) all |= r.events;
    EXPECT_EQ(list.allEventFlags(), all);
    for (const RecordSpec& r : c.records) {
      ActionList* target = new (gc) ActionList();
      const uint32_t event = r.events & -r.events;  // its lowest event bit
      // Records without a key code pass -1 here and still match, as the key matters for key
      // presses alone. No other record in a case shares the chosen event, except the two key
      // presses of version 6, told apart by 65 and 13.
      EXPECT_TRUE(list.runEvent(event, r.keyCode, false, target));
      const ActionNode* queued = target->head();
      ASSERT_TRUE(queued);
      if (event == kClipEventKeyPress) {
        EXPECT_FALSE(queued->next);  // the key code picks one record
      }
      EXPECT_EQ(std::vector<uint8_t>(queued->actions, queued->actions + queued->length), r.actions);
      // The position added with the block must lead back to the same byte of the movie's own
      // buffer, whichever event word size shaped the offsets.
      EXPECT_EQ(queued->position, queued->actions - movie.buffer());
      delete target;
    }
    EXPECT_EQ(host.quitRequests, 0);
    // The block points into the movie's buffer, so it is dropped before the movie goes out of
    // scope.
    list.init();
  }
}

// The timeline's clip-event dispatch runs its placement's clip actions for
// every clip event, not only for a key press: the handlers of the event are
// queued on the player's main list (or the list given), load and data once
// between two enterFrames; a timeline of an ActionScript 3 movie runs those
// of load and data only.
TEST_F(ClipActionListTest, TheTimelinesClipEventsRunItsClipActions) {
  std::vector<uint8_t> bytes = clipActions(6, {{kClipEventLoad, {1}},
                                               {kClipEventEnterFrame, {2}},
                                               {kClipEventMouseDown | kClipEventRollOver, {3}},
                                               {kClipEventKeyPress, {4}, 13},
                                               {kClipEventData, {5}}});
  // The steps share one clip, so order matters. In the classic column the second load gives 0, the
  // enterFrame allows load again, and the next load gives 1. In the ActionScript 3 column the
  // enterFrame neither runs nor reopens load, so that third load stays 0. Data is tracked apart
  // from load.
  struct Step {
    uint32_t event;
    int32_t keyCode;
    int32_t classic, actionScript3;  // the results
  } steps[] = {
      {kClipEventLoad, 0, 1, 1},    {kClipEventLoad, 0, 0, 0},      {kClipEventEnterFrame, 0, 1, 0},
      {kClipEventLoad, 0, 1, 0},    {kClipEventMouseDown, 0, 1, 0}, {kClipEventRollOver, 0, 1, 0},
      {kClipEventMouseUp, 0, 0, 0}, {kClipEventKeyPress, 13, 1, 0}, {kClipEventKeyPress, 14, 0, 0},
      {kClipEventData, 0, 1, 1},    {kClipEventData, 0, 0, 0},
  };
  for (const bool actionScript3 : {false, true}) {
    SCOPED_TRACE(actionScript3);
    ScriptPlayer movie{MovieSeams{}};
    movie.isActionScript3 = actionScript3;
    ScriptThread clip{&movie, MovieSeams{}};
    clip.behaviorList = std::make_unique<ClipActionList>(&host);
    clip.behaviorList->setTimeline(&clip);
    clip.behaviorList->addBlock(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 6, nullptr);
    for (const Step& step : steps)
      EXPECT_EQ(clip.dispatchClipEvent(step.event, step.keyCode),
                actionScript3 ? step.actionScript3 : step.classic)
          << step.event;
    EXPECT_EQ(dump(host.main),
              actionScript3 ? "1@14/1 5@51/1" : "1@14/1 2@23/1 1@14/1 3@32/1 3@32/1 4@42/1 5@51/1");
    // The main list belongs to the host and outlives the clip, so it is emptied before the next
    // round and before the check below that it stays empty.
    host.main->clear();
  }
  ScriptPlayer movie{MovieSeams{}};
  ScriptThread clip{&movie, MovieSeams{}};
  clip.behaviorList = std::make_unique<ClipActionList>(&host);
  clip.behaviorList->setTimeline(&clip);
  clip.behaviorList->addBlock(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 6, nullptr);
  ActionList* target = new (gc) ActionList();
  EXPECT_EQ(clip.dispatchClipEvent(kClipEventMouseDown, 0, target), 1);
  EXPECT_EQ(dump(target), "3@32/1") << "the list given takes the handlers";
  EXPECT_EQ(dump(host.main), "");
  delete target;
  EXPECT_EQ(host.quitRequests, 0);
}

TEST(ClipEventTables, BitsNamesAndSizes) {
  struct IndexCase {
    uint32_t bit;
    // An index exists for a single known bit: 0x20000 is 1 << 17 and gives 17. Two bits (3), no
    // bit, and 0x400000, one past the last index 21, give -1.
    int32_t index;
  } indexes[] = {{1, 0}, {0x20000, 17}, {0x200000, 21}, {3, -1}, {0, -1}, {0x400000, -1}};
  for (const IndexCase& c : indexes) EXPECT_EQ(clipEventIndex(c.bit), c.index) << c.bit;
  // Two rows go against a plain mask test: press is reported disabled even with every bit of the
  // word set, and an event beyond the table is enabled even with an empty word.
  struct EnabledCase {
    uint32_t word, events;
    bool enabled;
  } enabled[] = {{0, kClipEventLoad, false},
                 {kClipEventLoad, kClipEventLoad, true},
                 {kClipEventData, kClipEventLoad, false},
                 {0xFFFFFFFF, kClipEventPress, false},
                 {0, 0x400000, true},
                 {0, kClipEventKeyPress, false}};
  for (const EnabledCase& c : enabled) EXPECT_EQ(clipEventEnabled(c.word, c.events), c.enabled) << c.events;
  uint32_t word = kClipEventLoad;
  // Adds to the word; the load bit set earlier must survive.
  setClipEventBits(word, kClipEventData);
  EXPECT_EQ(word, kClipEventLoad | kClipEventData);
  EXPECT_STREQ(blendModeName(3), "multiply");
  EXPECT_STREQ(blendModeName(14), "hardlight");
  EXPECT_EQ(blendModeName(15), nullptr);
  // The argument is a format number, not a depth: 6 stands for 24 bits and 10 for 32.
  EXPECT_EQ(bitsPerPixel(0), 1);
  EXPECT_EQ(bitsPerPixel(6), 24);
  EXPECT_EQ(bitsPerPixel(10), 32);
  int x = 0;
  EXPECT_EQ(identityPointer(&x), &x);
  EXPECT_EQ(findButtonInSubtree(nullptr), nullptr);
}

// Builds small display trees by hand. Nodes of one kind share one definition from the array, and
// they are left to the collector instead of being deleted by the tests.
class ButtonSearchTest : public gc::test::GCTest {
 protected:
  ButtonSearchTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    // The kind doubles as the array index, so a kind added here must be below the array's size of
    // 8.
    for (int32_t kind : {kShapeCharacter, kSpriteCharacter, kButtonCharacter}) characters[kind].kind = kind;
  }
  void TearDown() override {
    // The default properties were made with the collector, so they are dropped before the base
    // class tears it down.
    host.dropDefaultProps();
    GCTest::TearDown();
  }
  // A node of the kind with the children, in list order.
  SObject* node(int32_t kind, std::initializer_list<SObject*> children = {}) {
    auto* object = new (gc) SObject();
    object->setCharacter(&characters[kind]);
    SObject* last = nullptr;
    for (SObject* child : children) {
      // For children a, b, c this makes a the first child, then links a to b and b to c. Each node
      // has one sibling link, so it can be given to one parent only.
      if (last) {
        last->setNextSibling(child);
      } else {
        object->setFirstChild(child);
      }
      last = child;
    }
    return object;
  }
  DisplayRoles host;
  CharacterDefinition characters[8];
};

TEST_F(ButtonSearchTest, FirstButtonDepthFirstInListOrder) {
  SObject* deep = node(kButtonCharacter);
  SObject* later = node(kButtonCharacter);
  // The later button sits higher in the tree but behind the sprite that holds the deep one. A
  // breadth-first search would return the later one, so this shape tells the two orders apart.
  SObject* tree = node(kSpriteCharacter, {node(kShapeCharacter, {node(kShapeCharacter)}),
                                          node(kSpriteCharacter, {deep}), later});
  EXPECT_EQ(findButtonInSubtree(tree), deep);
  // The root of the search counts too: a button without children finds itself.
  EXPECT_EQ(findButtonInSubtree(later), later);
  EXPECT_EQ(findButtonInSubtree(node(kSpriteCharacter, {node(kShapeCharacter)})), nullptr);
}

}  // namespace
}  // namespace player::test
