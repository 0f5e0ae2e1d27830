// The player's pointer input on a hand-built display list: a text field
// that stands for static text takes no mouse or touch input and changes no
// member (the press target stays), while a gesture still reaches it; a
// paused player dispatches nothing; a destroyed node goes to the script
// core. (Whole scenes are played in host/tests.)
#include <deque>
#include <memory>

#include "player/core/tests/PlayerFixture.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SObject.h"
#include "player/testsupport/ScriptEventJournal.h"

namespace player::test {
namespace {

struct PointerEditorStandIn : gc::GCTracedObject {};

// A host whose text fields report the engine flags the test sets.
class PointerFieldHost : public ListTargetHost {
 public:
  uint32_t editorFlags(RichEdit*) override { return flags; }
  void editorAutoSizeBounds(RichEdit*, SRECT* out) override { *out = {0, 600, 0, 400}; }
  uint32_t flags = 0;
};

class PointerInputTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    PlayerSeams seams = services.seams(&clock);
    seams.scriptEvents = &events;
    inHeap([&] { player = new TestPlayer(&globals, gc, seams, journal, &destroyed); });
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    list->setPlayer(&host, gc);
    stage.kind = kStageCharacter;
    list->createRootObject(&stage)->setMatrix({0x10000, 0, 0, 0x10000, 0, 0, kFixedForm});
    list->computeStageMatrix({0, 1280, 0, 1280}, {0, 64, 0, 64}, 2, kShowAll);
    inCore([&] {
      field.init(nullptr, 1, kEditTextCharacter, 0);
      auto* object = new (gc) SObject();
      object->setCharacter(&field);
      object->setFlags(kVisible);
      list->insertChildAt(list->root(), object, 0, false);
      object->setDepth(1);
      object->setMatrixPlain({0x10000, 0, 0, 0x10000, 0, 0, kFixedForm});
      object->setTextEditor(reinterpret_cast<RichEdit*>(new (gc) PointerEditorStandIn()));
      ScriptEventJournal::bindScriptObjects(*list);
    });
  }
  void TearDown() override {
    list.reset();
    host.dropDefaultProps();
    PlayerTest::TearDown();
  }
  std::vector<std::string> mouse(MouseEventKind kind, SPOINT at) {
    inCore([&] { player->pointer().dispatchMouseEvent(list.get(), kind, at.x, at.y, -1, nullptr); });
    return events.take();
  }

  ScriptEventJournal events;
  PointerFieldHost host;
  std::unique_ptr<DisplayList> list = std::make_unique<DisplayList>(&host.raster);
  CharacterDefinition stage{};
  CharacterDefinition field{};
};

constexpr SPOINT kOverField{200, 300}, kBeside{1000, 1000};
using Lines = std::vector<std::string>;

TEST_F(PointerInputTest, AFieldStandingForStaticTextTakesNoMouseOrTouchInput) {
  struct Case {
    uint32_t flags;
    Lines press;
    Lines release;  // beside the field, after a press beside it and one on it
  };
  const Case cases[] = {
      {0, {"mouseDown 1 #-1"}, {"mouseUp stage"}},
      {0x400, {}, {"mouseUp stage", "click stage"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    host.flags = c.flags;
    mouse(MouseEventKind::kPress, kBeside);
    EXPECT_EQ(mouse(MouseEventKind::kPress, kOverField), c.press);
    EXPECT_EQ(mouse(MouseEventKind::kRelease, kBeside), c.release);
    TouchEventInfo touch;
    touch.x = float(kOverField.x);
    touch.y = float(kOverField.y);
    touch.phase = kTouchBegin | kTouchEnd;
    bool handled = false;
    inCore([&] { handled = player->pointer().dispatchTouchEvent(list.get(), touch, nullptr); });
    EXPECT_EQ(handled, c.flags == 0);
    events.take();
    GestureInfo gesture;
    gesture.type = "gesturePan";
    gesture.location = kOverField;
    inCore([&] { player->pointer().dispatchGestureEvent(list.get(), gesture, nullptr); });
    EXPECT_EQ(events.take(), (Lines{"gesturePan 1"}));
  }
}

// A node the program destroys goes to the script core whether or not it
// has a script object yet: a node placed and removed before it was
// constructed waits in the script core's queues without one.
TEST_F(PointerInputTest, ADestroyedNodeGoesToTheScriptCoreWithOrWithoutAScriptObject) {
  SObject* bare = nullptr;
  SObject* bound = nullptr;
  inCore([&] {
    bare = new (gc) SObject();
    bound = list->root()->firstChild();
    player->pointer().forgetObject(bare);
    player->pointer().forgetObject(bound);
  });
  EXPECT_EQ(services.script.forgotten, (std::vector<SObject*>{bare, bound}));
}

TEST_F(PointerInputTest, APausedPlayerDispatchesNothing) {
  player->m_state.paused = true;
  for (int32_t kind = 1; kind <= 9; ++kind)
    EXPECT_EQ(mouse(MouseEventKind(kind), kOverField), Lines{}) << kind;
  player->m_state.paused = false;
  EXPECT_EQ(mouse(MouseEventKind(10), kOverField), Lines{});
  EXPECT_EQ(mouse(MouseEventKind(0), kOverField), Lines{});
  EXPECT_EQ(mouse(MouseEventKind::kMove, kOverField), (Lines{"mouseMove 1", "rollOver 1", "mouseOver 1"}));
}

}  // namespace
}  // namespace player::test
