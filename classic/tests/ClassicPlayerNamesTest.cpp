// A player whose classic seam is the classic layer's own names: the
// player's name operations under its version rules, level names read from
// interned text, and the access check over the player's contexts and
// movies.
#include "classic/values/ClassicPlayerNames.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "classic/values/ScriptObject.h"
#include "player/display/ActionList.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/core/tests/PlayerFixture.h"

namespace classic::test {
namespace {

using player::test::FakeMovie;

// The movies of the fixture, with the owners' movies a test names.
struct OwnedMovies : player::test::Services::Movies {
  using Movies::Movies;
  player::ScriptPlayer* movieOfOwner(const void* owner) override {
    auto found = owners.find(owner);
    return found == owners.end() ? nullptr : player::test::asMovie(found->second);
  }
  std::map<const void*, FakeMovie*> owners;
};

int references(const gc::RCObject* object) { return int(object->countWord() & gc::kRCCountMask) - 1; }

class ClassicPlayerNamesTest : public player::test::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    names = std::make_unique<ClassicPlayerNames>(gc);
    owned.root = &root;
    player::PlayerSeams seams = services.seams(&clock);
    seams.movies = &owned;
    seams.classicNames = names.get();
    inHeap([&] { player = new player::test::TestPlayer(&globals, gc, seams, journal, &destroyed); });
    names->attachPlayer(&player->parts());
  }
  // The player goes first, then its names, then the collector.
  void TearDown() override {
    if (player && destroyed == 0) inHeap([&] { player->platform().destroyPlayer(*player); });
    player = nullptr;
    names.reset();
    PlayerTest::TearDown();
  }
  std::u16string text(player::NameAtom atom) { return names->nameText(atom); }

  OwnedMovies owned{journal};
  std::unique_ptr<ClassicPlayerNames> names;
};

TEST_F(ClassicPlayerNamesTest, NamesFollowTheVersionRules) {
  EXPECT_EQ(player->nameAtom(1), player->makeNameAtom("")) << "the constructor's names are the table's";
  EXPECT_EQ(player->nameAtom(14), player->makeNameAtom("prototype"));
  EXPECT_NE(player->makeNameAtom("Abc"), player->makeNameAtom("abc"));
  root.version = 5;
  const player::NameAtom oldCafe = player->internWideName(u"caf\u00e9");
  const player::NameAtom oldX = player->internWideName(u"_x");
  root.version = 6;
  EXPECT_NE(player->internWideName(u"caf\u00e9"), oldCafe);
  EXPECT_EQ(player->internWideName(u"_x"), oldX);
  EXPECT_EQ(text(player->indexNameAtom(-5)), u"-5");
  EXPECT_EQ(player->indexNameAtom(42), player->makeNameAtom("42"));
  EXPECT_EQ(player->numberNameAtom(42), player->indexNameAtom(42));
  EXPECT_EQ(player->classicNames().makeNameAtomForVersion("caf\xe9", 5), oldCafe);
}

TEST_F(ClassicPlayerNamesTest, LevelNamesFromInternedText) {
  const struct {
    const char* name;
    int32_t strict, lenient;
  } cases[] = {
      {"_level0", 0, 0}, {"_level1x", -1, 1}, {"_level1/", 1, 1}, {"_levelx", -1, 0}, {"_level-1", -1, -1}};
  for (const auto& c : cases) {
    const player::NameAtom name = player->makeNameAtom(c.name);
    EXPECT_EQ(player->levelOfName(name, false), c.strict) << c.name;
    EXPECT_EQ(player->levelOfName(name, true), c.lenient) << c.name;
  }
  uintptr_t value = 0;
  EXPECT_EQ(player->findLevelObject(player->makeNameAtom("_level-1"), &value), 2);
  EXPECT_EQ(player->findLevelObject(player->makeNameAtom("_level2130706429"), &value), 0)
      << "outside the application sandbox the reserved levels are not there";
}

TEST_F(ClassicPlayerNamesTest, AccessToObjectsAcrossContexts) {
  player::SecurityContext* refusing = security().remote(1);
  FakeMovie oldMovie, newMovie;
  oldMovie.version = 5;
  newMovie.version = 9;
  auto* fromOld = new (gc) ScriptObject();
  auto* fromNew = new (gc) ScriptObject();
  owned.owners[fromOld] = &oldMovie;
  owned.owners[fromNew] = &newMovie;
  auto* context = new (gc) player::ActionContext(nullptr);
  const struct {
    int32_t contextVersion;  // 0: no classic action context
    player::SecurityContext* current;
    gc::RCObject* object;
    int32_t mode;
    bool allowed;
  } cases[] = {
      {0, refusing, fromNew, 2, true},  {0, refusing, nullptr, 1, true},  {0, nullptr, fromNew, 1, true},
      {0, refusing, fromNew, 1, false}, {0, refusing, fromNew, 0, false}, {5, refusing, fromOld, 1, true},
      {5, refusing, fromNew, 1, false}, {5, refusing, nullptr, 0, true},  {7, refusing, fromOld, 1, false},
  };
  for (const auto& c : cases) {
    context->version = uint8_t(c.contextVersion);
    player->m_state.actionContext = c.contextVersion ? context : nullptr;
    player->setCurrentContext(c.current);
    EXPECT_EQ(names->canAccessObject(c.object, c.mode), c.allowed) << c.contextVersion << " "
                                                                   << (c.object == fromOld ? "old"
                                                                       : c.object          ? "new"
                                                                                           : "null")
                                                                   << " " << c.mode;
  }
  player->m_state.actionContext = nullptr;
  player->setCurrentContext(nullptr);
}

// Handler arguments: plain values pass, an object passes in its own context
// (or its access group) and otherwise only when the check allows it; the
// stack doubles from 128 and keeps its values and their counts.
TEST_F(ClassicPlayerNamesTest, ArgumentsArePushedWithTheAccessCheck) {
  // The foreign object's context refuses every access; the own one's and
  // the third context are of the foreign one's access group.
  player::SecurityContext* refusing = security().remote(1);
  player::SecurityContext* member = security().remote(2);
  player::SecurityContext* sameGroup = security().remote(3);
  member->setAccessOverride(2);
  sameGroup->setAccessGroup(member);
  auto* foreign = new (gc) ScriptObject();
  foreign->setSecurityContext(member);
  auto* own = new (gc) ScriptObject();
  own->setSecurityContext(refusing);
  // The values are made before any context is current (making an object
  // value checks access too).
  ScriptAtom seven, foreignValue, ownValue;
  ScriptAtom::initInt(seven, 7, *names);
  ScriptAtom::initObject(foreignValue, foreign, *names);
  ScriptAtom::initObject(ownValue, own, *names);
  ActionScriptStack& stack = names->stack();
  player->setCurrentContext(refusing);
  names->pushCheckedArgument(seven);
  names->pushCheckedArgument(foreignValue);
  names->pushCheckedArgument(ownValue);
  player->setCurrentContext(sameGroup);
  names->pushCheckedArgument(foreignValue);
  ASSERT_EQ(stack.size(), 4);
  EXPECT_EQ(stack.at(0).integerValue(), 7);
  EXPECT_EQ(stack.at(1).m_data, kAtomNull) << "another context that refuses access";
  EXPECT_EQ(stack.at(2).untaggedPointer(), own) << "the object's own context";
  EXPECT_EQ(stack.at(3).untaggedPointer(), foreign) << "a context of the same access group";
  EXPECT_EQ(references(own), 1);
  EXPECT_EQ(references(foreign), 1);

  player->setCurrentContext(refusing);
  for (int i = 0; i < 200; ++i) names->pushCheckedArgument(stack.at(2));
  EXPECT_EQ(stack.capacity(), 256);
  EXPECT_EQ(references(own), 201);
  EXPECT_EQ(stack.at(3).untaggedPointer(), foreign) << "values survive the growth";
  while (stack.size() > 0) stack.pop();
  EXPECT_EQ(references(own), 0);
  player->setCurrentContext(nullptr);
}

}  // namespace
}  // namespace classic::test
