// BitmapData.draw's access walk over a subtree (pre-order, ending at the
// first refusal with its code and URL) through a fake security policy, and
// the anti-alias factor of an object's list.
#include "player/display/DrawAccess.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gc/tests/GCFixture.h"
#include "player/display/CombinedDisplayHost.h"
#include "player/display/SObject.h"

namespace player::test {
namespace {

SecurityContext* contextNumber(uintptr_t n) { return reinterpret_cast<SecurityContext*>(n * 16); }

// Objects map to contents; the caller's policy and checkAccess answer from
// tables; every object asked about is recorded in order.
class FakePolicy final : public DrawAccessPolicy {
 public:
  Content contentOf(SObject* object, SecurityContext*) override {
    asked.push_back(object);
    auto it = contents.find(object);
    return it == contents.end() ? Content{} : it->second;
  }
  int32_t domainDecision(SecurityContext*, SObject* object) override {
    auto it = decisions.find(object);
    return it == decisions.end() ? 0 : it->second;
  }
  int32_t checkAccess(SecurityContext*, SecurityContext* content) override {
    return content == contextNumber(3) ? 5 : 1;  // context 3 is another domain
  }
  std::string contextUrl(SecurityContext* context) override {
    return "http://context" + std::to_string(reinterpret_cast<uintptr_t>(context) / 16) + "/";
  }
  std::map<SObject*, Content> contents;
  std::map<SObject*, int32_t> decisions;
  std::vector<SObject*> asked;
};

class DrawAccessTest : public gc::test::GCTest {
 protected:
  DrawAccessTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
  }
  void TearDown() override {
    host.dropDefaultProps();
    GCTest::TearDown();
  }
  // root with children a (with child a1) and b.
  void buildTree() {
    for (SObject** slot : {&root, &a, &a1, &b}) *slot = new (gc) SObject();
    root->setFirstChild(a);
    a->setNextSibling(b);
    a->setFirstChild(a1);
  }
  DisplayRoles host;
  FakePolicy policy;
  SObject *root = nullptr, *a = nullptr, *a1 = nullptr, *b = nullptr;
};

TEST_F(DrawAccessTest, AReadableSubtreeCountsEveryObjectInPreOrder) {
  buildTree();
  policy.contents[a] = {contextNumber(1), 0, ""};  // the caller's own context
  policy.contents[b] = {contextNumber(2), 0, ""};  // another context that checkAccess allows
  DrawAccessError error;
  EXPECT_EQ(checkDrawAccess(policy, contextNumber(1), root, &error), 4);
  EXPECT_EQ(policy.asked, (std::vector<SObject*>{root, a, a1, b}));
}

TEST_F(DrawAccessTest, TheFirstRefusalEndsTheWalkWithItsCodeAndUrl) {
  const struct {
    const char* name;
    DrawAccessPolicy::Content content;
    int32_t decision;
    int32_t code;
    const char* url;
  } cases[] = {
      {"video without stream", {nullptr, 4, ""}, 0, 4, "unknown URL"},
      {"unreadable stream", {nullptr, 4, "rtmp://x/y"}, 0, 4, "rtmp://x/y"},
      {"other domain", {contextNumber(3), 0, ""}, 0, 5, "http://context3/"},
      {"policy refuses", {contextNumber(1), 0, ""}, 7, 7, "http://context1/"},
      {"policy allows another domain", {contextNumber(3), 0, ""}, 1, 0, ""},
  };
  for (const auto& c : cases) {
    buildTree();
    policy.asked.clear();
    policy.contents = {{a1, c.content}};
    policy.decisions = {{a1, c.decision}};
    DrawAccessError error;
    const int32_t result = checkDrawAccess(policy, contextNumber(1), root, &error);
    if (c.code == 0) {
      EXPECT_EQ(result, 4) << c.name;
      continue;
    }
    EXPECT_EQ(result, -1) << c.name;
    EXPECT_EQ(error.code, c.code) << c.name;
    EXPECT_EQ(error.context, contextNumber(1)) << c.name;
    EXPECT_EQ(error.url, c.url) << c.name;
    EXPECT_EQ(policy.asked.size(), 3u) << c.name;  // b is never examined
  }
}

TEST_F(DrawAccessTest, TheFactorIsTwoWithoutAnObjectOrAList) {
  EXPECT_EQ(antialiasFactorOfObject(nullptr), 2);
  EXPECT_EQ(displayListAntialiasFactor(nullptr), 2);
  buildTree();
  EXPECT_EQ(antialiasFactorOfObject(a1), 2);  // on no list, and the host has no main list
}

}  // namespace
}  // namespace player::test
