// Script buttons on hand-built trees: a SimpleButton's state objects take
// each other's place as its children (over for display states 2 and 4,
// down for 3, up otherwise), a container state restarts, the same state
// unforced swaps nothing, a button without SimpleButton keeps its stored
// state; a list without a view runs no transition and tracks nothing; and
// a button with a timeline of its own queues its listened event's handler.
#include <gtest/gtest.h>

#include <vector>

#include "player/display/ActionList.h"
#include "player/display/tests/TargetHost.h"
#include "player/movie/ClipEvents.h"

namespace player::test {
namespace {

// The movie of every character the tests place runs ActionScript 3 or
// not; the button node's SimpleButton has up, over and down states, and
// the restarts are recorded in order.
class ButtonHost : public TargetHost {
 public:
  bool movieRunsActionScript3(ScriptPlayer* m) override { return m && actionScript3; }
  bool timelineRunsActionScript3(ScriptThread*) override { return actionScript3; }
  int32_t buttonStateObjects(SObject* button, bool localMode, SObject** out) override {
    if (button != simpleButton || !localMode) return 0;
    for (int32_t i = 0; i < 3; ++i) out[i] = states[i];
    return 3;
  }
  void restartContainer(SObject* container) override { restarted.push_back(container); }
  // Buttons get a timeline of their own whose script object listens to
  // the press; classic work is queued on the main list.
  ScriptThread* makeTimeline(SObject*, const PlaceObjectRecord& record) override {
    return record.character->kind == kButtonCharacter ? reinterpret_cast<ScriptThread*>(&buttonTimeline)
                                                      : nullptr;
  }
  uint32_t timelineClipEvents(ScriptThread*) override { return kClipEventPress; }
  ActionList* mainActionList() override { return main; }
  SecurityContext* timelineSecurityContext(ScriptThread*) override {
    return reinterpret_cast<SecurityContext*>(this);
  }

  bool actionScript3 = true;
  int buttonTimeline = 0;
  ActionList* main = nullptr;
  SObject* simpleButton = nullptr;
  SObject* states[3] = {};
  std::vector<SObject*> restarted;
};

struct FakeContext : DisplayContext {
  render::Canvas* canvas() override { return nullptr; }
};

class ButtonsTest : public TargetListTest<ButtonHost> {
 protected:
  // A node of a new character placed at the depth (parent none: a free node).
  SObject* place(SObject* parent, int32_t kind, int32_t depth) {
    CharacterDefinition& c = characters.emplace_back();
    c.init(reinterpret_cast<ScriptPlayer*>(&host), uint16_t(characters.size()), kind, 0);
    PlaceObjectRecord record;
    record.character = &c;
    record.depth = depth;
    return list.placeObject(parent, record);
  }
  static int32_t stored(const SObject* button) { return int32_t((button->flags() & kButtonStateMask) >> 13); }
};

TEST_F(ButtonsTest, ASimpleButtonShowsTheStateObjectOfEachDisplayState) {
  SObject* button = place(list.root(), kButtonCharacter, 1);
  ASSERT_NE(button, nullptr);
  host.simpleButton = button;
  // Up and down are shapes, over a sprite (a container that restarts).
  host.states[0] = place(nullptr, kShapeCharacter, 0);
  host.states[1] = place(nullptr, kSpriteCharacter, 0);
  host.states[2] = place(nullptr, kShapeCharacter, 0);
  const struct {
    int32_t state;
    int32_t shown;  // index into the states
  } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 1}, {5, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    host.restarted.clear();
    list.setButtonState(button, c.state, false);
    EXPECT_EQ(stored(button), c.state);
    ASSERT_NE(button->firstChild(), nullptr);
    EXPECT_EQ(button->firstChild(), host.states[c.shown]);
    EXPECT_EQ(button->firstChild()->nextSibling(), nullptr);
    EXPECT_EQ(host.restarted, c.shown == 1 ? std::vector<SObject*>{host.states[1]} : std::vector<SObject*>{});
  }

  // The stored state again: nothing unless forced.
  list.setButtonState(button, 2, false);
  host.restarted.clear();
  list.setButtonState(button, 2, false);
  EXPECT_TRUE(host.restarted.empty());
  list.setButtonState(button, 2, true);
  EXPECT_EQ(host.restarted, std::vector<SObject*>{host.states[1]});
  EXPECT_EQ(button->firstChild(), host.states[1]);
  EXPECT_EQ(button->firstChild()->nextSibling(), nullptr);

  // A state left unset shows nothing.
  host.states[2] = nullptr;
  list.setButtonState(button, 3, false);
  EXPECT_EQ(button->firstChild(), nullptr);
  EXPECT_EQ(stored(button), 3);
}

TEST_F(ButtonsTest, AScriptButtonWithoutSimpleButtonKeepsItsStoredState) {
  SObject* button = place(list.root(), kButtonCharacter, 1);
  ASSERT_NE(button, nullptr);
  list.setButtonState(button, 3, false);
  EXPECT_EQ(stored(button), 0);
  EXPECT_EQ(button->firstChild(), nullptr);
}

// Without a view no transition completes: the tracker stays idle and the
// second pass, which enters from idle, is the last.
TEST_F(ButtonsTest, WithoutAViewNothingIsTracked) {
  host.actionScript3 = false;
  SObject* button = place(list.root(), kButtonCharacter, 1);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(list.trackButton(button, false, 0));
  EXPECT_EQ(list.tracker(false).state, 1);
  EXPECT_EQ(list.tracker(false).tracked(), nullptr);

  FakeContext context;
  list.setDisplayContext(&context);
  EXPECT_TRUE(list.trackButton(button, false, 0));
  EXPECT_EQ(list.tracker(false).state, 2);
  EXPECT_EQ(list.tracker(false).tracked(), button);
  EXPECT_EQ(stored(button), 2);
  EXPECT_FALSE(list.trackButton(button, false, 0)) << "still over and up";
  EXPECT_TRUE(list.trackButton(nullptr, false, 0));
  EXPECT_EQ(list.tracker(false).state, 1);
  EXPECT_EQ(list.tracker(false).tracked(), nullptr);
  list.setDisplayContext(nullptr);
}

// A button of version 6 with a timeline of its own queues a handler node
// for the clip events its script object listens to, and only for those.
TEST_F(ButtonsTest, AButtonWithItsOwnTimelineQueuesTheHandlerOfAListenedEvent) {
  host.actionScript3 = false;
  host.main = new (gc) ActionList();
  gc::GCRoot keep(gc, &host.main, sizeof host.main);
  FakeContext context;
  list.setDisplayContext(&context);
  SObject* button = place(list.root(), kButtonCharacter, 1);
  ASSERT_NE(button, nullptr);
  ASSERT_EQ(button->timeline(), reinterpret_cast<ScriptThread*>(&host.buttonTimeline));
  list.trackButton(button, false, 0);
  EXPECT_EQ(host.main->head(), nullptr) << "rollOver is not listened to";
  list.trackButton(button, true, 0);
  const ActionNode* node = host.main->head();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->next, nullptr);
  EXPECT_EQ(node->target, button->timeline());
  EXPECT_EQ(node->handler, clipEventIndex(kClipEventPress));
  EXPECT_EQ(node->actions, nullptr);
  EXPECT_EQ(node->length, kUnboundedLength);
  list.setDisplayContext(nullptr);
}

}  // namespace
}  // namespace player::test
