// SimpleButton on a movie the movie writer made: the state objects built
// from a DefineButton2's records (a record of two states makes two
// objects; one record shows its object, two a Sprite holding them in
// depth order, none an empty Sprite), the state setters against the state
// the core shows, a clip shown as a state reset to its first frame, the
// shared sound transform, tabEnabled, and records cut before their
// terminator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/display/SimpleButtonClasses.h"
#include "binding/display/tests/WrittenMovieFixture.h"
#include "player/display/SObject.h"

namespace velmora::test {
namespace {

namespace mw = moviewriter;

constexpr uint16_t kFirstSprite = 1, kSecondSprite = 2, kButton = 3, kCutButton = 4, kMenuButton = 5,
                   kTwoFrames = 6;

std::vector<uint8_t> buttonMovie() {
  mw::Movie m(10, mw::Rect{0, 4000, 0, 4000}, 12.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  mw::Timeline empty;
  empty.showFrame();
  m.defineSprite(empty, kFirstSprite);
  m.defineSprite(empty, kSecondSprite);
  // Up and over share a record; down has two, the deeper one written first.
  auto record = [](uint8_t states, uint16_t id, uint16_t depth) {
    mw::ButtonRecord r;
    r.states = states;
    r.characterId = id;
    r.depth = depth;
    return r;
  };
  const mw::ButtonRecord records[] = {record(mw::ButtonRecord::Up | mw::ButtonRecord::Over, kFirstSprite, 1),
                                      record(mw::ButtonRecord::Down, kFirstSprite, 5),
                                      record(mw::ButtonRecord::Down, kSecondSprite, 2)};
  m.add(mw::defineButton2(kButton, records));
  // The same records without their terminator.
  mw::Tag cut = mw::defineButton2(kCutButton, records);
  cut.body.pop_back();
  m.add(cut);
  m.add(mw::defineButton2(kMenuButton, {}, true));
  mw::Timeline twoFrames;
  twoFrames.showFrame();
  twoFrames.showFrame();
  m.defineSprite(twoFrames, kTwoFrames);
  m.showFrame();
  return m.fws();
}

class SimpleButtonTest : public WrittenMovieTest {
 protected:
  void SetUp() override {
    WrittenMovieTest::SetUp();
    load(buttonMovie());
  }
  // A node of the button character under the root, as the timeline places it.
  player::SObject* buttonNode(uint16_t id) {
    player::SObject* n = node(player::kButtonCharacter);
    n->setCharacter(movie->findCharacter(id));
    list->insertChildAt(rootNode, n, 1000, false);
    return n;
  }
  SimpleButtonObject* button(uint16_t id = kButton) {
    return adopt<SimpleButtonObject>(buttonNode(id), p::cls::SimpleButton);
  }
  std::vector<player::SObject*> children(player::SObject* n) {
    std::vector<player::SObject*> found;
    for (player::SObject* c = n->firstChild(); c; c = c->nextSibling()) found.push_back(c);
    return found;
  }
  player::SObject* shown(SimpleButtonObject* b) {
    const std::vector<player::SObject*> c = children(b->coreObject());
    EXPECT_LE(c.size(), 1u);
    return c.empty() ? nullptr : c[0];
  }
  player::SObject* nodeOf(ScriptObject* object) { return static_cast<DisplayObject*>(object)->coreObject(); }
  bool isSprite(ScriptObject* object) {
    return object && object->traits() == top->instanceTraitsById(p::cls::Sprite);
  }
  void showState(SimpleButtonObject* b, int32_t state) {
    list->setButtonState(b->coreObject(), state, false);
  }
};

TEST_F(SimpleButtonTest, RecordsBuildTheFourStates) {
  run([&] {
    SimpleButtonObject* b = button();
    ScriptObject* up = b->upState();
    ScriptObject* over = b->overState();
    ASSERT_TRUE(up && over);
    EXPECT_NE(up, over) << "one record of two states makes two objects";
    EXPECT_EQ(nodeOf(up)->character(), movie->findCharacter(kFirstSprite));
    EXPECT_EQ(nodeOf(over)->character(), movie->findCharacter(kFirstSprite));
    ASSERT_TRUE(isSprite(b->downState())) << "two records: a Sprite";
    const std::vector<player::SObject*> down = children(nodeOf(b->downState()));
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0]->character(), movie->findCharacter(kSecondSprite)) << "the shallower lowest";
    EXPECT_EQ(down[1]->character(), movie->findCharacter(kFirstSprite));
    ASSERT_TRUE(isSprite(b->hitTestState())) << "no record: an empty Sprite";
    EXPECT_TRUE(children(nodeOf(b->hitTestState())).empty());
    EXPECT_EQ(shown(b), nodeOf(up)) << "a new button shows its up state";
  });
}

TEST_F(SimpleButtonTest, SettersShowTheirStateOnlyWhereItIsShown) {
  run([&] {
    SimpleButtonObject* b = button();
    SimpleButtonObject* other = button();
    ScriptObject* replacement = other->upState();
    // Up state 1: setting upState rebuilds though the state stays.
    b->setUpState(replacement);
    EXPECT_EQ(shown(b), nodeOf(replacement));
    b->setDownState(other->downState());
    EXPECT_EQ(shown(b), nodeOf(replacement)) << "down is not shown in state 1";
    // Pressed with the pointer outside: the over state shows at once.
    showState(b, 4);
    ScriptObject* over = other->overState();
    b->setOverState(over);
    EXPECT_EQ(shown(b), nodeOf(over));
    b->setHitTestState(other->upState());
    EXPECT_EQ(shown(b), nodeOf(over)) << "the hit-test state is never shown";
    // _updateButton: back to up from over; in up nothing changes.
    b->_updateButton();
    EXPECT_EQ(shown(b), nodeOf(replacement));
    showState(b, 3);
    EXPECT_EQ(shown(b), nodeOf(b->downState()));
    b->_updateButton();
    EXPECT_EQ(shown(b), nodeOf(replacement));
    player::SObject* before = shown(b);
    b->_updateButton();
    EXPECT_EQ(shown(b), before);
    b->setUpState(nullptr);
    EXPECT_EQ(shown(b), nullptr);
  });
}

// A clip the button shows as a state goes back to its first frame, stopped.
TEST_F(SimpleButtonTest, AClipShownAsAStateIsResetToItsFirstFrame) {
  run([&] {
    SimpleButtonObject* b = button();
    player::SObject* clipNode = node(player::kSpriteCharacter);
    clipNode->setCharacter(movie->findCharacter(kTwoFrames));
    spriteTimeline(kTwoFrames, clipNode);
    auto* clip = adopt<MovieClipObject>(clipNode, p::cls::MovieClip);
    clip->gotoAndStop(core->intToAtom(2), nullptr);
    ASSERT_EQ(clip->currentFrame(), 2);
    b->setUpState(clip);
    EXPECT_EQ(shown(b), clipNode);
    EXPECT_EQ(clip->currentFrame(), 1);
  });
}

TEST_F(SimpleButtonTest, ScriptMadeButtonStartsEmptyOnTheScriptButton) {
  run([&] {
    ClassClosure* cls = top->getClassById(p::cls::SimpleButton);
    VTable* ivtable = cls->instanceVTable();
    auto code = runAs(ownContext);
    auto* b = pin(ScriptObject::createSized<SimpleButtonObject>(ivtable, ivtable, cls->prototypePtr()));
    ASSERT_TRUE(b->coreObject());
    EXPECT_EQ(b->coreObject()->character()->id, player::kScriptButtonId);
    EXPECT_EQ(b->coreObject()->character()->kind, player::kButtonCharacter);
    for (ScriptObject* state : {b->upState(), b->overState(), b->downState(), b->hitTestState()})
      EXPECT_EQ(state, nullptr);
    EXPECT_TRUE(children(b->coreObject()).empty());
    EXPECT_TRUE(b->tabEnabled()) << "a new button's tabEnabled";
  });
}

TEST_F(SimpleButtonTest, FlagsAndTheSharedSoundTransform) {
  run([&] {
    SimpleButtonObject* plain = button();
    SimpleButtonObject* menu = button(kMenuButton);
    EXPECT_FALSE(plain->trackAsMenu());
    EXPECT_TRUE(menu->trackAsMenu()) << "the character's bit";
    menu->setTrackAsMenu(false);
    EXPECT_FALSE(menu->trackAsMenu());
    EXPECT_TRUE(plain->enabled());
    EXPECT_TRUE(plain->useHandCursor());
    plain->setEnabled(false);
    EXPECT_FALSE(plain->enabled());
    const double values[5] = {0.305, 1, 0, 0, 1};
    plain->setSoundTransform(seams().newSoundTransform(top, values));
    const double volume = atomToNumber(top->getPublicProperty(menu->soundTransform()->asAtom(), "volume"));
    EXPECT_DOUBLE_EQ(volume, 0.3) << "every button's transform is the player's one";
    EXPECT_EQ(error([&] { menu->setSoundTransform(nullptr); }), "TypeError 2007: 2007:sndTransform||");
  });
}

// The down state's Sprite cannot be made while no code runs (its node is
// one of the running movie's script sprite): its error ends the button's
// construction, with the states' placed nodes taken out again.
TEST_F(SimpleButtonTest, AStateSpriteThatFailsEndsTheConstruction) {
  inCore([&] {
    player::SObject* placed = buttonNode(kButton);
    ClassClosure* cls = top->getClassById(p::cls::SimpleButton);
    VTable* ivtable = cls->instanceVTable();
    core->setNodeAwaitingScriptObject(placed);
    EXPECT_EQ(error([&] {
                ScriptObject::createSized<SimpleButtonObject>(ivtable, ivtable, cls->prototypePtr());
              }).substr(0, 18),
              "SecurityError 2000");
    EXPECT_TRUE(children(placed).empty());
  });
}

TEST_F(SimpleButtonTest, RecordsCutBeforeTheirTerminatorAreCorrupt) {
  inCore([&] { EXPECT_EQ(error([&] { button(kCutButton); }).substr(0, 16), "VerifyError 1107"); });
}

}  // namespace
}  // namespace velmora::test
