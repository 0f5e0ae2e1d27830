// The assembled player's role classes among themselves: the tree's display
// events and the focus events reach the script-object role set in the
// record (whichever object answers it), the tree's instance names live as
// long as the nodes they name unless someone else may hold them, a written
// flag decides a value's truth before the neighbours are asked, and the
// neighbours' sound mix comes before the process's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "player/core/ContentRole.h"
#include "player/core/FocusRole.h"
#include "player/core/PlayerRole.h"
#include "player/core/TreeRole.h"
#include "player/display/DisplayRoles.h"
#include "player/display/SoundStarter.h"

namespace player {
namespace {
namespace role_classes {

// Nodes and objects are only passed along: stand-in addresses serve.
SObject* node(uintptr_t n) { return reinterpret_cast<SObject*>(n * 16); }
gc::RCObject* object(uintptr_t n) { return reinterpret_cast<gc::RCObject*>(n * 16); }

struct ScriptEvents : ScriptObjectHost {
  void dispatchDisplayEvent(SObject* target, const char* type, bool bubbles) override {
    events.push_back(std::string(type) + (bubbles ? "+" : "-"));
    lastNode = target;
  }
  bool dispatchFocusEvent(gc::RCObject* target, const char* type, bool, bool cancelable,
                          gc::RCObject* related, int32_t keyCode) override {
    events.push_back(std::string(type) + ":" + std::to_string(keyCode));
    lastTarget = target;
    lastRelated = related;
    return cancelable;
  }
  std::vector<std::string> events;
  SObject* lastNode = nullptr;
  gc::RCObject* lastTarget = nullptr;
  gc::RCObject* lastRelated = nullptr;
};

TEST(DisplayRoleClassesTest, TreeAndFocusEventsReachTheScriptRoleOfTheRecord) {
  DisplayRoles roles;
  TreeRole tree(roles);
  FocusRole focus(roles);
  // No script role yet: the inert one sends nothing and reports nothing sent.
  tree.dispatchDisplayEvent(node(1), "added", true);
  EXPECT_FALSE(focus.dispatchFocusEvent(object(2), "focusIn", true, true, nullptr, 0, false, 0));

  ScriptEvents scripts;
  roles.setScriptRole(&scripts);
  tree.dispatchDisplayEvent(node(1), "addedToStage", false);
  EXPECT_TRUE(focus.dispatchFocusEvent(object(2), "keyFocusChange", true, true, object(3), 9, true, 0));
  EXPECT_FALSE(focus.dispatchFocusEvent(object(2), "focusOut", true, false, nullptr, 0, false, 0));
  EXPECT_EQ(scripts.events, (std::vector<std::string>{"addedToStage-", "keyFocusChange:9", "focusOut:0"}));
  EXPECT_EQ(scripts.lastNode, node(1));
  EXPECT_EQ(scripts.lastTarget, object(2));
}

// Each row names nodes, then lets them go: the name goes with the last
// node that holds it, unless it was asked for again or its classic text
// was handed out; a text read in passing keeps nothing.
TEST(DisplayRoleClassesTest, AnInstanceNameGoesWithTheLastNodeItNames) {
  enum Use { kNone, kAskedAgain, kClassicText, kReadInPassing };
  struct Case {
    const char* what;
    int32_t holders;
    Use use;
    size_t namesLeft;
  } cases[] = {
      {"one node", 1, kNone, 0},
      {"two nodes placed with one name", 2, kNone, 0},
      {"read in passing", 1, kReadInPassing, 0},
      {"asked for again", 1, kAskedAgain, 1},
      {"its classic text handed out", 1, kClassicText, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayRoles roles;
    TreeRole tree(roles);
    const uintptr_t name = tree.nameAtom("instance7");
    for (int32_t i = 0; i < c.holders; ++i) tree.holdName(name);
    if (c.use == kAskedAgain) {
      EXPECT_EQ(tree.nameAtom("instance7"), name);
    } else if (c.use == kClassicText) {
      EXPECT_EQ(*tree.keptNameText(name), "instance7");
    } else if (c.use == kReadInPassing) {
      EXPECT_EQ(*TreeRole::nameTextInPassing(name), "instance7");
    }
    for (int32_t i = 0; i < c.holders; ++i) {
      EXPECT_EQ(tree.nameCount(), 1u) << "while a node holds it";
      tree.dropName(name);
    }
    EXPECT_EQ(tree.nameCount(), c.namesLeft);
  }
}

struct Flags : ObjectFlags {
  bool flagTruth(uintptr_t value, bool* truth) override {
    if (value != kTrueFlag && value != kFalseFlag) return false;
    *truth = value == kTrueFlag;
    return true;
  }
  static constexpr uintptr_t kTrueFlag = 0x10, kFalseFlag = 0x20;
};

struct Neighbours : PlayerNeighbours {
  bool valueIsTrue(uintptr_t value) override {
    asked.push_back(value);
    return value == kFalseFlag || value == 0x30;  // the opposite of the flags, to tell them apart
  }
  SoundStarter* soundMix() override { return mix; }
  static constexpr uintptr_t kFalseFlag = Flags::kFalseFlag;
  std::vector<uintptr_t> asked;
  SoundStarter* mix = nullptr;
};

TEST(DisplayRoleClassesTest, AWrittenFlagDecidesTheTruthBeforeTheNeighbours) {
  ListSurfaceRole surface;
  Neighbours neighbours;
  Flags flags;
  PlayerRole role(surface, neighbours);
  struct Case {
    uintptr_t value;
    bool withFlags;
    bool truth;
    bool neighboursAsked;
  } cases[] = {
      {Flags::kTrueFlag, true, true, false},
      {Flags::kFalseFlag, true, false, false},
      {0x30, true, true, true},
      {0x40, true, false, true},
      {Flags::kFalseFlag, false, true, true},  // no flags kept: the neighbours answer every value
  };
  for (const Case& c : cases) {
    neighbours.asked.clear();
    role.flags = c.withFlags ? &flags : nullptr;
    EXPECT_EQ(role.atomToBoolean(c.value), c.truth) << c.value;
    EXPECT_EQ(!neighbours.asked.empty(), c.neighboursAsked) << c.value;
  }
}

struct Starter : SoundStarter {
  void addChannel(CharacterDefinition*, const SoundInfo&, int32_t, const int32_t[5]) override {}
};

TEST(DisplayRoleClassesTest, TheNeighboursMixComesBeforeTheProcessMix) {
  Neighbours neighbours;
  ContentRole content(neighbours);
  Starter process, theirs;
  EXPECT_EQ(content.soundMix(), nullptr);
  content.soundStarter = &process;
  EXPECT_EQ(content.soundMix(), &process);
  neighbours.mix = &theirs;
  EXPECT_EQ(content.soundMix(), &theirs);
  // A button without a movie has no tag data.
  EXPECT_TRUE(content.buttonSoundData(nullptr).empty());
}

}  // namespace role_classes
}  // namespace
}  // namespace player
