// Buttons played on writer-made movies: the mouse moves and presses reach
// the display list's trackers at the hit test's answer, between frames;
// a classic button shows the records of each state as its children,
// queues the condition actions of each transition on the main list (never
// run: the next frame consumes them) and starts its slots' sounds on a
// recording mix; a disabled button
// stays up and queues nothing; damaged offsets and slots end their walks;
// a script sprite in button mode jumps to its "_down" frame and stops, and
// without the label stays where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/tests/BoxSprite.h"
#include "host/tests/HeadlessPlayer.h"
#include "host/tests/MovingSquare.h"
#include "host/tests/PlayedObjects.h"
#include "player/display/ActionList.h"
#include "player/display/SoundStarter.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/tests/CountedScript.h"
#include "player/movie/ScriptThread.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using Bytes = std::vector<uint8_t>;

constexpr uintptr_t kFalseValue = 5;
constexpr uint16_t kButtonId = 50, kSoundA = 60, kSoundB = 61, kSoundC = 62;
// Pixels over the button's hit square (10 to 30) and away from it.
constexpr int32_t kOver = 20, kAway = 70;

// The script engines and the sound output as these tests stand in for
// them: "enabled" false when asked, button mode for chosen objects, and a
// mix that records each sound started (its id, loop count and transform).
class Neighbours : public host::PlayerNeighbours, public SoundStarter {
 public:
  uintptr_t timelineVariable(ScriptThread*, const char* name) override {
    return disabled && std::strcmp(name, "enabled") == 0 ? kFalseValue : 2;
  }
  bool valueIsTrue(uintptr_t value) override { return value != kFalseValue; }
  bool scriptButtonMode(gc::RCObject* object) override {
    return std::find(buttonMode.begin(), buttonMode.end(), object) != buttonMode.end();
  }
  SoundStarter* soundMix() override { return this; }
  void addChannel(CharacterDefinition* sound, const SoundInfo& info, int32_t,
                  const int32_t transform[5]) override {
    Started started{sound->id, info.loopCount};
    std::copy(transform, transform + 5, started.transform.begin());
    sounds.push_back(started);
  }

  struct Started {
    uint16_t id;
    uint32_t loops;
    std::array<int32_t, 5> transform{100, 100, 0, 0, 100};
    bool operator==(const Started&) const = default;
  };
  bool disabled = false;
  std::vector<gc::RCObject*> buttonMode;
  std::vector<Started> sounds;
};

struct ButtonParts {
  uint16_t up, over, down, hit;
};

// Up, over and down squares at depths 1 to 3 and a hit square at 4.
std::vector<mw::ButtonRecord> buttonRecords(mw::Movie& m, ButtonParts* parts) {
  parts->up = defineSquare(m, {255, 0, 0, 255});
  parts->over = defineSquare(m, {0, 255, 0, 255});
  parts->down = defineSquare(m, {0, 0, 255, 255});
  parts->hit = defineSquare(m, {90, 90, 90, 255});
  std::vector<mw::ButtonRecord> records(4);
  const uint8_t states[] = {mw::ButtonRecord::Up, mw::ButtonRecord::Over, mw::ButtonRecord::Down,
                            mw::ButtonRecord::HitTest};
  const uint16_t ids[] = {parts->up, parts->over, parts->down, parts->hit};
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].states = states[i];
    records[i].characterId = ids[i];
    records[i].depth = uint16_t(i + 1);
  }
  return records;
}

// Three one-sample sounds, looped 1, 3 and 5 times by the slots.
mw::ButtonSound slot(uint16_t id, uint16_t loops) {
  mw::ButtonSound s;
  s.soundId = id;
  s.info.loopCount = loops;
  return s;
}
void defineSounds(mw::Movie& m) {
  const Bytes sample = {0, 0};
  for (uint16_t id : {kSoundA, kSoundB, kSoundC}) m.add(mw::defineSound(id, 0x02, 1, sample));
}

// A DefineButton2 at (10, 10) pixels whose condition records for
// transitions 0, 2, 3, 4 and 6 each carry one marker byte 0x40 + the
// transition; its sounds: slot 1 A, slot 2 none, slot 3 B, slot 4 C.
Bytes buttonMovie(ButtonParts* parts, const std::function<void(mw::Tag&)>& damage = {}) {
  mw::Movie m(10, {0, 2000, 0, 2000}, 12.0);
  const std::vector<mw::ButtonRecord> records = buttonRecords(m, parts);
  defineSounds(m);
  std::vector<mw::ButtonCondAction> conditions;
  for (int32_t transition : {0, 2, 3, 4, 6})
    conditions.push_back({uint16_t(1u << transition), {uint8_t(0x40 + transition), 0x00}});
  mw::Tag button = mw::defineButton2(kButtonId, records, false, conditions);
  if (damage) damage(button);
  m.add(button);
  m.add(mw::defineButtonSound(kButtonId,
                              {slot(kSoundA, 1), mw::ButtonSound{}, slot(kSoundB, 3), slot(kSoundC, 5)}));
  m.frame().place(1, kButtonId).at(200, 200);
  m.showFrame();
  return m.fws();
}

// Loads the movie and plays its first frame.
void loadAndPlay(HeadlessPlayer& played, const Bytes& movie) {
  std::string error;
  ASSERT_TRUE(played.load(movie, &error)) << error;
  ASSERT_TRUE(played.playFrame());
}

std::vector<uint16_t> shownIds(const SObject* button) {
  std::vector<uint16_t> ids;
  for (const SObject* c = button->firstChild(); c; c = c->nextSibling()) ids.push_back(c->character()->id);
  return ids;
}

// The marker bytes of the action blocks queued on the main list, in order.
std::vector<int32_t> queuedMarkers(DisplayList& list) {
  std::vector<int32_t> markers;
  ActionList* main = playerOfGCObject(host::rootMovieNode(list))->queueRole().mainActionList();
  for (ActionNode* node = main ? main->head() : nullptr; node; node = node->next) {
    EXPECT_EQ(node->handler, kActionBlock);
    EXPECT_EQ(node->target, host::rootMovieNode(list)->timeline()) << "the button's parent timeline";
    markers.push_back(node->actions ? node->actions[0] - 0x40 : -1);
  }
  return markers;
}

struct Step {
  bool over, down;
  int32_t shows;  // 0 up, 1 over, 2 down
};

TEST(ButtonPlay, TransitionsShowTheirStatesQueueTheirActionsAndStartTheirSounds) {
  const struct {
    const char* name;
    bool disabled;
    std::vector<Step> steps;
    std::vector<int32_t> queued;
    std::vector<Neighbours::Started> sounds;
  } cases[] = {
      {"press and release",
       false,
       {{true, false, 1}, {true, true, 2}, {true, false, 1}},
       {0, 2, 3},
       {{kSoundB, 3}, {kSoundC, 5}}},
      // Out and down shows the over records.
      {"press, leave and release outside",
       false,
       {{true, false, 1}, {true, true, 2}, {false, true, 1}, {false, false, 0}},
       {0, 2, 4, 6},
       {{kSoundB, 3}, {kSoundA, 1}}},
      {"disabled", true, {{true, false, 0}, {true, true, 0}, {true, false, 0}}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Neighbours neighbours;
    neighbours.disabled = c.disabled;
    HeadlessPlayer played(false, nullptr, &neighbours);
    ButtonParts parts;
    loadAndPlay(played, buttonMovie(&parts));
    const uint16_t shown[] = {parts.up, parts.over, parts.down};
    played.inspectStage([&](DisplayList& list) {
      ASSERT_NE(childAt(host::rootMovieNode(list), 1), nullptr);
      EXPECT_EQ(shownIds(childAt(host::rootMovieNode(list), 1)), std::vector<uint16_t>{parts.up});
    });
    std::vector<int32_t> queued;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      played.inspectStage([&](DisplayList& list) {
        const int32_t at = step.over ? kOver : kAway;
        list.trackButton(list.hitTest(at, at, 0), step.down, 0);
        const std::vector<int32_t> markers = queuedMarkers(list);
        queued.insert(queued.end(), markers.begin(), markers.end());
      });
      ASSERT_TRUE(played.playFrame());
      played.inspectStage([&](DisplayList& list) {
        SObject* button = childAt(host::rootMovieNode(list), 1);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(shownIds(button), std::vector<uint16_t>{shown[step.shows]});
        EXPECT_EQ(queuedMarkers(list), std::vector<int32_t>{}) << "the frame took the step's work";
      });
    }
    EXPECT_EQ(queued, c.queued);
    EXPECT_EQ(neighbours.sounds, c.sounds);
    EXPECT_FALSE(played.quit());
  }
}

// A tap through the view: the move over the button, the press shows the
// down records and the release the over records, each transition queuing
// its condition actions in order.
TEST(ButtonPlay, ATapThroughTheViewShowsTheDownThenTheOverState) {
  Neighbours neighbours;
  HeadlessPlayer played(false, nullptr, &neighbours);
  ButtonParts parts;
  loadAndPlay(played, buttonMovie(&parts));
  const auto shown = [&] {
    std::vector<uint16_t> ids;
    played.inspectStage([&](DisplayList& list) { ids = shownIds(childAt(host::rootMovieNode(list), 1)); });
    return ids;
  };
  played.mouseInput(player::MouseEventKind::kMove, kOver * 20, kOver * 20);
  EXPECT_EQ(shown(), std::vector<uint16_t>{parts.over});
  played.mouseInput(player::MouseEventKind::kPress, kOver * 20, kOver * 20);
  EXPECT_EQ(shown(), std::vector<uint16_t>{parts.down});
  played.mouseInput(player::MouseEventKind::kRelease, kOver * 20, kOver * 20);
  EXPECT_EQ(shown(), std::vector<uint16_t>{parts.over});
  played.inspectStage([&](DisplayList& list) {
    EXPECT_EQ(queuedMarkers(list), (std::vector<int32_t>{0, 2, 3}));
  });
}

// The key-press step queues a condition record's actions when its key
// code (the condition word's top seven bits) is the key's value: Enter
// (13) queues the block of code 13, Tab nothing.
TEST(ButtonPlay, AKeyPressConditionQueuesItsBlockOnItsKeyOnly) {
  mw::Movie m(10, {0, 2000, 0, 2000}, 12.0);
  ButtonParts parts;
  const std::vector<mw::ButtonRecord> records = buttonRecords(m, &parts);
  const std::vector<mw::ButtonCondAction> conditions = {{uint16_t(13u << 9), {0x40 + 13, 0x00}},
                                                        {uint16_t(1u << 9), {0x40 + 1, 0x00}}};
  m.add(mw::defineButton2(kButtonId, records, false, conditions));
  m.frame().place(1, kButtonId).at(200, 200);
  m.showFrame();
  HeadlessPlayer played;
  loadAndPlay(played, m.fws());
  const struct {
    const char* name;
    uint32_t keyCode, charCode;
    std::vector<int32_t> queued;
  } rows[] = {{"tab", 9, 9, {}}, {"enter", 13, 13, {13}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    played.keyInput({true, row.keyCode, row.charCode, 0});
    played.keyInput({false, row.keyCode, row.charCode, 0});
    played.inspectStage([&](DisplayList& list) { EXPECT_EQ(queuedMarkers(list), row.queued); });
  }
}

// A classic sprite placed with a key-press clip action acts as a button,
// and the key-press step queues that record's actions for the sprite's own
// timeline on its key only: Enter (13) the first record's, "a" the
// second's, Tab nothing; the enter-frame record is no key's. A sprite
// placed with no key-press record is no button and queues nothing.
TEST(ButtonPlay, ASpritesKeyPressClipActionsQueueOnTheirKeyOnly) {
  mw::Movie m(8, {0, 2000, 0, 2000}, 12.0);
  const uint16_t box = defineBoxSprite(m);
  mw::ClipActions keyed;
  keyed.version = 8;
  keyed.records = {{0x20000, 13, {0x41, 0x00}, {}},
                   {0x20000, 'a', {0x42, 0x00}, {}},
                   {0x2, std::nullopt, {0x43, 0x00}, {}}};
  mw::ClipActions framed;
  framed.version = 8;
  framed.records = {{0x2, std::nullopt, {0x44, 0x00}, {}}};
  m.frame().place(1, box).at(200, 200).clipActions(keyed);
  m.frame().place(2, box).at(1000, 200).clipActions(framed);
  m.showFrame();
  HeadlessPlayer played;
  loadAndPlay(played, m.fws());
  played.inspectStage([&](DisplayList& list) {
    SObject* first = host::rootMovieNode(list)->firstChild();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->nextSibling(), nullptr);
    EXPECT_TRUE(first->actsAsButton());
    EXPECT_FALSE(first->nextSibling()->actsAsButton());
  });
  const struct {
    const char* name;
    uint32_t keyCode, charCode;
    std::vector<int32_t> queued;
  } rows[] = {{"tab", 9, 9, {}}, {"enter", 13, 13, {1}}, {"a", 65, 'a', {2}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    played.keyInput({true, row.keyCode, row.charCode, 0});
    played.keyInput({false, row.keyCode, row.charCode, 0});
    played.inspectStage([&](DisplayList& list) {
      ActionList* main = playerOfGCObject(host::rootMovieNode(list))->queueRole().mainActionList();
      ASSERT_NE(main, nullptr);
      ScriptThread* sprite = host::rootMovieNode(list)->firstChild()->timeline();
      std::vector<int32_t> markers;
      // The rows before emptied their nodes in place.
      for (ActionNode* node = main->head(); node; node = node->next) {
        if (!node->target && !node->actions) continue;
        EXPECT_EQ(node->handler, kActionBlock);
        EXPECT_EQ(node->target, sprite) << "the sprite's own timeline";
        markers.push_back(node->actions ? node->actions[0] - 0x40 : -1);
      }
      EXPECT_EQ(markers, row.queued);
      main->removeTimeline(sprite, false);
    });
  }
}

// Enter and Space press the button that has the keyboard focus (the key
// is taken); without the focus, or with another key, the key goes on.
TEST(ButtonPlay, EnterAndSpacePressTheFocusedButton) {
  const struct {
    const char* name;
    bool focused;
    uint32_t keyCode, charCode;
    bool taken;
  } rows[] = {{"space unfocused", false, 32, 32, false},
              {"space", true, 32, 32, true},
              {"enter", true, 13, 13, true},
              {"a letter", true, 65, 97, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Neighbours neighbours;
    HeadlessPlayer played(false, nullptr, &neighbours);
    ButtonParts parts;
    loadAndPlay(played, buttonMovie(&parts));
    played.inspectStage([&](DisplayList& list) {
      if (row.focused) list.tabFocus(false, nullptr);
      EXPECT_EQ(list.tabFocus() != nullptr, row.focused);
    });
    EXPECT_EQ(played.keyInput({true, row.keyCode, row.charCode, 0}), row.taken);
    played.keyInput({false, row.keyCode, row.charCode, 0});
    played.inspectStage([&](DisplayList& list) { EXPECT_EQ(list.tabFocus() != nullptr, row.focused); });
  }
}

// Display states 2 and 4 show the same over record (the node stays), a
// state switch to the stored state does nothing unless forced, and 5 and
// above show nothing.
// The player-wide button sound transform (SimpleButton's soundTransform)
// goes with every sound a transition starts.
TEST(ButtonPlay, TheButtonSoundTransformGoesWithTheSounds) {
  Neighbours neighbours;
  HeadlessPlayer played(false, nullptr, &neighbours);
  ButtonParts parts;
  loadAndPlay(played, buttonMovie(&parts));
  const int32_t quieter[5] = {30, 80, 20, 10, 90};
  played.inspectStage([&](DisplayList& list) {
    host::rootMovieNode(list)->host()->setButtonSoundTransform(quieter);
    for (bool down : {false, true, false}) list.trackButton(list.hitTest(kOver, kOver, 0), down, 0);
  });
  const std::array<int32_t, 5> want{30, 80, 20, 10, 90};
  EXPECT_EQ(neighbours.sounds, (std::vector<Neighbours::Started>{{kSoundB, 3, want}, {kSoundC, 5, want}}));
}

TEST(ButtonPlay, DisplayStatesShowTheirRecords) {
  HeadlessPlayer played;
  ButtonParts parts;
  loadAndPlay(played, buttonMovie(&parts));
  played.inspectStage([&](DisplayList& list) {
    SObject* button = childAt(host::rootMovieNode(list), 1);
    ASSERT_NE(button, nullptr);
    SObject* up = button->firstChild();
    list.setButtonState(button, 1, false);
    EXPECT_EQ(button->firstChild(), up) << "the same state unforced";
    EXPECT_EQ(button->firstChild()->nextSibling(), nullptr);

    list.setButtonState(button, 4, false);
    EXPECT_EQ(shownIds(button), std::vector<uint16_t>{parts.over});
    SObject* over = button->firstChild();
    list.setButtonState(button, 2, false);
    EXPECT_EQ(button->firstChild(), over);
    list.setButtonState(button, 3, false);
    EXPECT_EQ(shownIds(button), std::vector<uint16_t>{parts.down});
    EXPECT_EQ(button->firstChild()->depth(), button->depth() + 3);
    list.setButtonState(button, 7, false);
    EXPECT_EQ(shownIds(button), std::vector<uint16_t>{});
    list.setButtonState(button, 1, true);
    EXPECT_EQ(shownIds(button), std::vector<uint16_t>{parts.up});
  });
  ASSERT_TRUE(played.playFrame());
}

// DefineButton: its records take the DefineButtonCxform's transforms, and
// only the release queues its action block.
TEST(ButtonPlay, ADefineButtonQueuesItsBlockOnReleaseAndTakesItsColourTransform) {
  mw::Movie m(10, {0, 2000, 0, 2000}, 12.0);
  ButtonParts parts;
  std::vector<mw::ButtonRecord> records = buttonRecords(m, &parts);
  const Bytes block = {0x55, 0x00};
  m.add(mw::defineButton(kButtonId, records, block));
  mw::ColorTransform dim;
  dim.hasMult = true;
  dim.mult = {128, 64, 32, 256};
  m.add(mw::defineButtonCxform(kButtonId, dim));
  m.frame().place(1, kButtonId).at(200, 200);
  m.showFrame();
  HeadlessPlayer played;
  loadAndPlay(played, m.fws());
  played.inspectStage([&](DisplayList& list) {
    SObject* button = childAt(host::rootMovieNode(list), 1);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(shownIds(button), std::vector<uint16_t>{parts.up});
    // The first record takes the first (and only) transform.
    const ColorTransform& cx = button->firstChild()->props().colorTransform;
    EXPECT_EQ(cx.pairs[kRedChannel].multiplier, 128);
    EXPECT_EQ(cx.pairs[kBlueChannel].multiplier, 32);
    list.trackButton(list.hitTest(kOver, kOver, 0), false, 0);
    list.trackButton(list.hitTest(kOver, kOver, 0), true, 0);
    ActionList* main = playerOfGCObject(host::rootMovieNode(list))->queueRole().mainActionList();
    EXPECT_EQ(main->head(), nullptr) << "nothing before the release";
    list.trackButton(list.hitTest(kOver, kOver, 0), false, 0);
    ASSERT_NE(main->head(), nullptr);
    EXPECT_EQ(main->head()->next, nullptr);
    EXPECT_EQ(main->head()->actions[0], 0x55);
    EXPECT_EQ(main->head()->length, int32_t(block.size()));
    // The next records show with the identity: the transform data ran out.
    EXPECT_EQ(button->firstChild()->props().colorTransform.pairs[kRedChannel].multiplier, 256);
  });
}

// Damaged button data from a movie: a first condition offset past the
// data, or inside the offset word, queues nothing; sound slots naming a
// missing character or one that is no sound start nothing; a record
// naming a missing character is skipped. Nothing requests quit.
TEST(ButtonPlay, DamagedOffsetsAndSlotsEndTheirWalks) {
  const auto offsetWord = [](uint16_t offset) {
    return [offset](mw::Tag& tag) {
      tag.body[3] = uint8_t(offset);
      tag.body[4] = uint8_t(offset >> 8);
    };
  };
  const struct {
    const char* name;
    std::function<void(mw::Tag&)> damage;
  } offsets[] = {{"past the data", offsetWord(0xFFF0)}, {"inside the offset word", offsetWord(1)}};
  for (const auto& c : offsets) {
    SCOPED_TRACE(c.name);
    Neighbours neighbours;
    HeadlessPlayer played(false, nullptr, &neighbours);
    ButtonParts parts;
    loadAndPlay(played, buttonMovie(&parts, c.damage));
    played.inspectStage([&](DisplayList& list) {
      list.trackButton(list.hitTest(kOver, kOver, 0), false, 0);
      list.trackButton(list.hitTest(kOver, kOver, 0), true, 0);
      EXPECT_EQ(queuedMarkers(list), std::vector<int32_t>{});
    });
    EXPECT_EQ(neighbours.sounds, (std::vector<Neighbours::Started>{{kSoundB, 3}})) << "the sounds still play";
    EXPECT_FALSE(played.quit());
  }

  mw::Movie m(10, {0, 2000, 0, 2000}, 12.0);
  ButtonParts parts;
  std::vector<mw::ButtonRecord> records = buttonRecords(m, &parts);
  records[0].characterId = 999;
  defineSounds(m);
  m.add(mw::defineButton2(kButtonId, records));
  // The over-down slot names a shape, the over-up slot a missing id.
  m.add(mw::defineButtonSound(kButtonId,
                              {slot(kSoundA, 1), mw::ButtonSound{}, slot(parts.up, 3), slot(998, 5)}));
  m.frame().place(1, kButtonId).at(200, 200);
  m.showFrame();
  Neighbours neighbours;
  HeadlessPlayer played(false, nullptr, &neighbours);
  loadAndPlay(played, m.fws());
  played.inspectStage([&](DisplayList& list) {
    SObject* button = childAt(host::rootMovieNode(list), 1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(shownIds(button), std::vector<uint16_t>{}) << "the up record's character is missing";
    for (bool down : {false, true, false}) list.trackButton(list.hitTest(kOver, kOver, 0), down, 0);
    EXPECT_EQ(shownIds(button), std::vector<uint16_t>{parts.over});
    list.trackButton(list.hitTest(kAway, kAway, 0), false, 0);
  });
  EXPECT_EQ(neighbours.sounds, (std::vector<Neighbours::Started>{{kSoundA, 1}}))
      << "only the rollOut's sound";
  EXPECT_FALSE(played.quit());
}

// Sprites of an ActionScript 3 movie in button mode: rolled over and
// pressed, one with the labels jumps to "_down" and stops there; one
// without them stays on its frame and plays on.
TEST(ButtonPlay, AScriptSpriteInButtonModeJumpsToItsDownFrameOrStaysWithoutTheLabel) {
  mw::Movie m(10, {0, 2000, 0, 2000}, 12.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  const uint16_t shape = defineSquare(m, {0, 0, 255, 255});
  mw::Timeline labelled, plain;
  labelled.place(1, shape);
  plain.place(1, shape);
  for (const char* label : {"_up", "_over", "_down", "after"}) {
    labelled.add(mw::frameLabel(label));
    labelled.showFrame();
    plain.showFrame();
  }
  const uint16_t labelledId = m.defineSprite(labelled), plainId = m.defineSprite(plain);
  m.frame().place(1, labelledId);
  m.frame().place(2, plainId).at(1000, 0);
  m.showFrame();

  Neighbours neighbours;
  HeadlessPlayer played(false, nullptr, &neighbours);
  loadAndPlay(played, m.fws());
  SObject* sprites[2] = {};
  played.inspectStage([&](DisplayList& list) {
    for (int32_t depth : {1, 2}) {
      SObject* sprite = childAt(host::rootMovieNode(list), depth);
      ASSERT_NE(sprite, nullptr);
      ASSERT_NE(sprite->timeline(), nullptr);
      auto* script = new (gc::GC::gcOf(sprite)) CountedScript();
      sprite->setScriptObject(script);
      neighbours.buttonMode.push_back(script);
      sprites[depth - 1] = sprite;
    }
  });
  int32_t plainFrame = -1;
  played.inspectStage([&](DisplayList& list) {
    ASSERT_TRUE(sprites[1]->actsAsButton());
    plainFrame = sprites[1]->timeline()->currentFrame;
    // Each sprite through a tracker of its own.
    for (int32_t index : {0, 1}) {
      EXPECT_TRUE(list.trackButton(sprites[index], false, index));
      EXPECT_TRUE(list.trackButton(sprites[index], true, index));
    }
    EXPECT_EQ(sprites[0]->timeline()->currentFrame, 2);
    EXPECT_EQ(sprites[1]->timeline()->currentFrame, plainFrame) << "no label, no jump";
  });
  for (int32_t i = 0; i < 2; ++i) ASSERT_TRUE(played.playFrame());
  played.inspectStage([&](DisplayList&) {
    EXPECT_EQ(sprites[0]->timeline()->currentFrame, 2) << "stopped at \"_down\"";
    EXPECT_NE(sprites[1]->timeline()->currentFrame, plainFrame) << "plays on";
  });
  EXPECT_TRUE(neighbours.sounds.empty());
  EXPECT_FALSE(played.quit());
}

}  // namespace
}  // namespace player::test
