// Test support for the render pass: a host whose drawing targets are real
// drawing targets of the list, and a fixture with a list at factor 4.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "gc/tests/GCFixture.h"
#include "player/display/DisplayList.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SubDisp.h"

namespace player::test {

// A host whose drawing targets are real SubDisps of the list.
using TargetHost = ListTargetHost;

// A heap, a collector owned by the host, and a list whose stage is a 64 by
// 64 pixel movie in a 64 by 64 pixel view at factor 4.
template <class Host>
class TargetListTest : public gc::test::GCTest {
 protected:
  TargetListTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    list.setPlayer(&host, gc);
    stage.kind = kStageCharacter;
    SObject* root = list.createRootObject(&stage);
    root->setMatrix({0x10000, 0, 0, 0x10000, 0, 0, kFixedForm});
    list.computeStageMatrix({0, 1280, 0, 1280}, {0, 64, 0, 64}, 2, kShowAll);
  }
  void TearDown() override {
    listStorage.reset();
    host.dropDefaultProps();
    GCTest::TearDown();
  }
  // A child with a character of a kind and bounds (twips) at a pixel
  // position, under the parent or the root.
  SObject* add(int32_t kind, const SRECT& bounds, int32_t x, int32_t y, SObject* parent = nullptr) {
    CharacterDefinition& c = characters.emplace_back();
    c.init(nullptr, uint16_t(characters.size()), kind, 0);
    c.bounds = c.edgeBounds = bounds;
    auto* object = new (gc) SObject();
    object->setCharacter(&c);
    object->setFlags(kVisible);
    object->setMatrix({0x10000, 0, 0, 0x10000, x * 20, y * 20, kFixedForm});
    list.insertChildAt(parent ? parent : list.root(), object, 1000, false);
    return object;
  }
  SubDisp& target() { return *list.rootTarget(); }

  Host host;
  std::unique_ptr<DisplayList> listStorage = std::make_unique<DisplayList>(&host.raster);
  DisplayList& list = *listStorage;
  CharacterDefinition stage{};
  std::deque<CharacterDefinition> characters;
};

}  // namespace player::test
