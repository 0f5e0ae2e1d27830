// The classic work queues: order, the version-5 rule for handlers, emptying
// and moving a timeline's nodes, the splice, and the context stack.
#include "player/display/CombinedDisplayHost.h"
#include "player/display/ActionList.h"

#include <gtest/gtest.h>

#include <string>

#include "gc/tests/GCFixture.h"

namespace player::test {
namespace {

// Timelines are plain records handed out as opaque pointers: the version
// and a security context of their own.
struct FakeTimeline {
  int32_t version;
  char name;
};
ScriptThread* asTimeline(FakeTimeline* t) { return reinterpret_cast<ScriptThread*>(t); }
FakeTimeline* fake(ScriptThread* t) { return reinterpret_cast<FakeTimeline*>(t); }

class QueueHost : public CombinedDisplayHost {
 public:
  int32_t timelineMovieVersion(ScriptThread* t) override { return fake(t)->version; }
  SecurityContext* timelineSecurityContext(ScriptThread* t) override {
    return fake(t)->name == 'x' ? nullptr : reinterpret_cast<SecurityContext*>(&contextStandIn);
  }
  uint8_t securityContextFlag(SecurityContext*) override { return 1; }
  SecurityContext* queueingContext(SecurityContext*) override {
    return reinterpret_cast<SecurityContext*>(&currentStandIn);
  }
  // Handler 4 is the unload handler of every timeline.
  bool isLoadOrUnloadHandler(ScriptThread*, const ActionNode& node) override { return node.handler == 4; }
  int contextStandIn = 0;
  int currentStandIn = 0;
};

class ActionListTest : public gc::test::GCTest {
 protected:
  ActionListTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    main = new (gc) ActionList();
    other = new (gc) ActionList();
  }
  // The list as text: the timeline's letter and the position of each node,
  // "-" for an emptied one.
  static std::string dump(const ActionList* list) {
    std::string out;
    for (const ActionNode* n = list->head(); n; n = n->next) {
      if (!out.empty()) out += ' ';
      out += n->target ? std::string(1, fake(n->target)->name) + std::to_string(n->position) : "-";
      if (!n->next) {
        EXPECT_EQ(n, list->tail());
      }
    }
    if (!list->head()) {
      EXPECT_EQ(list->tail(), nullptr);
    }
    return out;
  }
  void queue(ActionList* list, FakeTimeline* t, int32_t position, int32_t handler = kActionBlock) {
    static const uint8_t bytes[1] = {0};
    list->queueAction(bytes, position, asTimeline(t), handler, nullptr, nullptr, 1);
  }

  QueueHost host;
  ActionList* main = nullptr;
  ActionList* other = nullptr;
  FakeTimeline a{9, 'a'}, b{9, 'b'}, old{5, 'o'}, noContext{9, 'x'};
};

TEST_F(ActionListTest, QueueKeepsOrderAndDropsWhatCannotRun) {
  queue(main, &a, 1);
  queue(main, &old, 2, 3);  // a handler of a version-5 movie: dropped
  queue(main, &old, 3);     // its action block runs
  queue(main, &noContext, 4);
  queue(main, &b, 5, 7);
  EXPECT_EQ(dump(main), "a1 o3 b5");
  // The flagged context is replaced by the player's current one.
  EXPECT_EQ(main->head()->securityContext, reinterpret_cast<SecurityContext*>(&host.currentStandIn));
  EXPECT_EQ(main->head()->contextFlag, 1);
  EXPECT_EQ(main->head()->startPosition, 1);
  main->setClosed(true);
  queue(main, &a, 6);
  EXPECT_EQ(dump(main), "a1 o3 b5");
}

TEST_F(ActionListTest, MovesAndRemovalsByTimeline) {
  struct Case {
    const char* name;
    bool skipFirst;
    const char* source;
    const char* destination;
  } cases[] = {
      {"all of a's nodes, in order", false, "b2 b4", "z0 a1 a3 a5"},
      {"skip-first keeps the first node", true, "a1 b2 b4", "z0 a3 a5"},
  };
  for (const Case& c : cases) {
    main->clear();
    other->clear();
    FakeTimeline z{9, 'z'};
    queue(other, &z, 0);
    for (int32_t i = 1; i <= 5; ++i) queue(main, i % 2 ? &a : &b, i);
    main->moveTimelineNodes(asTimeline(&a), other, c.skipFirst);
    EXPECT_EQ(dump(main), c.source) << c.name;
    EXPECT_EQ(dump(other), c.destination) << c.name;
  }
  // Emptying leaves the nodes linked; keep spares the unload handler.
  main->clear();
  queue(main, &a, 1);
  queue(main, &a, 2, 4);
  queue(main, &b, 3);
  main->removeTimeline(asTimeline(&a), true);
  EXPECT_EQ(dump(main), "- a2 b3");
  main->removeTimeline(asTimeline(&a), false);
  EXPECT_EQ(dump(main), "- - b3");
  // The splice puts the front list before the main list.
  other->clear();
  queue(other, &b, 9);
  main->prependList(other);
  EXPECT_EQ(dump(main), "b9 - - b3");
  EXPECT_EQ(dump(other), "");
  other->prependList(main);
  EXPECT_EQ(dump(other), "b9 - - b3");
}

struct Reaped : gc::RCObject {
  explicit Reaped(bool* gone) : gone(gone) { startCounting(); }
  ~Reaped() override { *gone = true; }
  bool* gone;
};

TEST_F(ActionListTest, PoppingTheLastContextReaps) {
  ActionContextStack stack(gc);
  stack.pop();  // nothing to pop
  EXPECT_EQ(stack.nesting(), 0);
  ActionContext* outer = stack.makeContext();
  stack.push(outer);
  ActionContext* inner = stack.makeContext();
  EXPECT_EQ(inner->previous, outer);
  stack.push(inner);
  inner->setTarget(asTimeline(&a));
  outer->setOrigin(asTimeline(&a));
  outer->setPrivateList(new (gc) ActionList());
  queue(outer->privateList, &a, 1);
  stack.forgetTimeline(asTimeline(&a));
  EXPECT_EQ(inner->target, nullptr);
  EXPECT_EQ(outer->origin, nullptr);
  EXPECT_EQ(dump(outer->privateList), "-");

  bool gone = false;
  auto* dead = new (gc) Reaped(&gone);
  gc::rcIncrement(dead);
  gc::rcDecrement(dead);  // now in the zero-count table
  stack.pop();
  EXPECT_EQ(stack.current(), outer);
  EXPECT_FALSE(gone);
  stack.pop();
  EXPECT_EQ(stack.current(), nullptr);
  EXPECT_EQ(stack.nesting(), 0);
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace player::test
