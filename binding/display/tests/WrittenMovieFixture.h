// The display tests on a movie the movie writer made: the movie played by a
// real movie record (its own timeline, its sprites' timelines over their
// tag data, placements recorded by the movie fakes), registered with the
// core in the fixture's security domain, and a root node on the stage that
// its timeline drives, so that nodes under it find their movie's top level.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "binding/display/MovieClipClasses.h"
#include "binding/display/tests/DisplayFixture.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "tools/moviewriter/Movie.h"

namespace velmora::test {

struct WrittenMovieSite final : MovieScriptSite {
  player::ScriptPlayer* movie() override { return record; }
  player::SecurityContext* securityContext() override { return context; }
  const void* securityDomain() override { return domain; }
  bool domainMayHaveStage() override { return true; }
  player::ScriptPlayer* record = nullptr;
  player::SecurityContext* context = nullptr;
  const void* domain = nullptr;
};

class WrittenMovieTest : public DisplayTest {
 protected:
  void TearDown() override {
    inCore([&] {
      for (auto [driven, t] : m_timelines) {
        driven->setTimeline(nullptr);
        t->destroy();
      }
      m_timelines.clear();
      if (rootNode) rootNode->setTimeline(nullptr);
    });
    DisplayTest::TearDown();
    movie.reset();
  }

  // Loads the movie's bytes (all of them unless `length` says fewer),
  // registers it in the fixture's domain and puts its root node on the
  // stage, standing on frame 1.
  void load(const std::vector<uint8_t>& bytes, size_t length = SIZE_MAX) {
    movie = std::make_unique<player::ScriptPlayer>(fakes.seams());
    fakes.player.root = movie.get();
    movie->pushData(bytes.data(), int32_t(std::min(length, bytes.size())));
    site.record = movie.get();
    site.context = ownContext;
    site.domain = &domainWords[0];
    inCore([&] {
      EXPECT_EQ(core->toplevelForMovie(site), top);
      rootNode = node();
      rootNode->setTimeline(movie.get());
      list->insertChildAt(stageNode(), rootNode, 0, false);
      if (length >= bytes.size()) {
        movie->setPosition(movie->firstTagPosition);
        movie->seekFrame(0, true);
      }
    });
  }
  // A timeline over a sprite character's tags, on its first frame, driving
  // the node.
  player::ScriptThread* spriteTimeline(uint16_t id, player::SObject* driven) {
    player::CharacterDefinition* sprite = movie->findCharacter(id);
    EXPECT_TRUE(sprite);
    auto* t = new player::ScriptThread(movie.get(), fakes.seams());
    const int32_t length = std::max(0, sprite->dataLength);
    t->attach({sprite->data, size_t(length)}, 0, length);
    t->availableLength = length;
    t->frameCount = sprite->kindData.sprite.frameCount;
    t->seekFrame(0, true);
    driven->setTimeline(t);
    m_timelines.emplace_back(driven, t);
    return t;
  }
  // The display object of the class that the player makes for a placed
  // node: the constructor adopts the node (errors thrown as they come).
  template <class T>
  T* adopt(player::SObject* placed, uint32_t classId) {
    ClassClosure* cls = top->getClassById(classId);
    VTable* ivtable = cls->instanceVTable();
    auto code = runAs(ownContext);
    core->setNodeAwaitingScriptObject(placed);
    return pin(ScriptObject::createSized<T>(ivtable, ivtable, cls->prototypePtr()));
  }
  MovieClipObject* rootClip() { return adopt<MovieClipObject>(rootNode, p::cls::MovieClip); }

  player::test::FakeSeams fakes;
  std::unique_ptr<player::ScriptPlayer> movie;
  WrittenMovieSite site;
  player::SObject* rootNode = nullptr;

 private:
  std::vector<std::pair<player::SObject*, player::ScriptThread*>> m_timelines;
};

}  // namespace velmora::test
