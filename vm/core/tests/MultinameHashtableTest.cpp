// The name-and-namespace table: sizes and growth, API versions merged into
// one entry, names under several namespaces (multiNS), the ambiguous
// answer of a namespace-set lookup, and growth that leaves the layout a
// table made at its final size would have.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "vm/core/names/Multiname.h"
#include "vm/core/names/MultinameHashtable.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/strings/String.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

using Table = MultinameHashtable;

class MultinameHashtableTest : public CoreTest {
 protected:
  MultinameHashtableTest() { mode = gc::kGCModeIncremental; }
  // Namespace sets keep their members' counts; a collection while the core
  // still holds the URIs reclaims the test's namespaces before teardown.
  void TearDown() override {
    gc->collect(false);
    CoreTest::TearDown();
  }
  // A namespace object of its own (not interned) over an interned URI.
  Namespace* ns(const char* uri, NamespaceKind kind, uint32_t apiMask = 0) {
    auto* made = new (gc) Namespace(kUndefinedAtom, core->internLatin1(uri), kind);
    made->setApiMask(apiMask);
    return made;
  }
  NamespaceSet* set(std::initializer_list<Namespace*> members) {
    NamespaceSet* made = NamespaceSet::create(gc, static_cast<uint32_t>(members.size()));
    uint32_t i = 0;
    for (Namespace* m : members) made->initAt(i++, m);
    return made;
  }
  String* name(const char* text) { return core->internLatin1(text); }
  static std::vector<uint32_t> used(const Table& table) {
    std::vector<uint32_t> numbers;
    for (uint32_t i = table.nextIndex(0); i; i = table.nextIndex(i)) numbers.push_back(i);
    return numbers;
  }
};

TEST_F(MultinameHashtableTest, SizesAndGrowthAtEightyPercent) {
  const struct { uint32_t expected, capacity; } sizes[] = {{0, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}};
  for (const auto& c : sizes) {
    Table table(gc);
    table.init(c.expected);
    EXPECT_EQ(table.capacity(), c.capacity) << "expected " << c.expected;
  }

  // Made for 3 (4 entries): the fourth name grows it to 8 first.
  Table table(gc);
  table.init(3);
  Namespace* pub = ns("", kPublicNamespace);
  const uint32_t capacities[] = {4, 4, 4, 8, 8, 8, 16};
  std::vector<String*> names;
  for (int i = 0; i < 7; ++i) {
    names.push_back(name(("n" + std::to_string(i)).c_str()));
    table.add(names.back(), pub, 0x100 + i);
    EXPECT_EQ(table.capacity(), capacities[i]) << "after name " << i;
  }
  EXPECT_EQ(table.count(), 7u);
  EXPECT_EQ(used(table).size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(table.getByMultiname(Multiname(pub, names[i])), 0x100u + i);
  EXPECT_EQ(table.getByMultiname(Multiname(pub, name("absent"))), Table::kNoBinding);
}

TEST_F(MultinameHashtableTest, ApiVersionsOfOneUriShareAnEntry) {
  Table table(gc);
  table.init(4);
  Namespace* v0 = ns("", kPublicNamespace, 1 << 0);
  Namespace* v1 = ns("", kPublicNamespace, 1 << 1);
  Namespace* v2 = ns("", kPublicNamespace, 1 << 2);
  String* x = name("x");
  table.add(x, v0, 0x11);
  table.add(x, v1, 0x22);
  ASSERT_EQ(table.count(), 1u);
  const Table::Entry& entry = table.entryAt(used(table)[0]);
  EXPECT_EQ(entry.apis, 3u);
  EXPECT_EQ(entry.multiNS, 0u);
  EXPECT_EQ(table.getByMultiname(Multiname(v0, x)), 0x22u);
  EXPECT_EQ(table.getByMultiname(Multiname(v1, x)), 0x22u);
  EXPECT_EQ(table.getByMultiname(Multiname(v2, x)), Table::kNoBinding) << "not in that version";
  EXPECT_EQ(table.getByMultiname(Multiname(set({v2, v1}), x)), 0x22u);

  // Unversioned namespaces of one URI and kind stay apart unless identical.
  Namespace* privateA = ns("C", kPrivateNamespace);
  Namespace* privateB = ns("C", kPrivateNamespace);
  table.add(x, privateA, 0x33);
  table.add(x, privateB, 0x44);
  EXPECT_EQ(table.count(), 3u);
  EXPECT_EQ(table.getByMultiname(Multiname(privateA, x)), 0x33u);
  EXPECT_EQ(table.getByMultiname(Multiname(privateB, x)), 0x44u);
  table.add(x, privateA, 0x55);
  EXPECT_EQ(table.count(), 3u) << "the same namespace replaces the binding";
  EXPECT_EQ(table.getByMultiname(Multiname(privateA, x)), 0x55u);
}

TEST_F(MultinameHashtableTest, ANameUnderTwoNamespacesIsAmbiguousInASetWithBoth) {
  Table table(gc);
  table.init(8);
  Namespace* pub = ns("", kPublicNamespace);
  Namespace* prot = ns("p", kProtectedNamespace);
  Namespace* other = ns("q", kPackageInternalNamespace);
  String* x = name("x");
  String* y = name("y");
  table.add(x, pub, 0x11);
  table.add(x, prot, 0x22);
  table.add(y, pub, 0x77);
  table.add(y, prot, 0x77);
  EXPECT_EQ(table.count(), 4u);
  for (uint32_t i : used(table)) EXPECT_EQ(table.entryAt(i).multiNS, 1u);

  Namespace* found = nullptr;
  struct Case {
    String* name;
    NamespaceSet* set;
    uint32_t binding;
    Namespace* ns;
  } cases[] = {
      {x, set({pub, prot}), Table::kAmbiguousBinding, nullptr},
      {x, set({prot, pub}), Table::kAmbiguousBinding, nullptr},
      {x, set({other, pub}), 0x11, pub},
      {x, set({prot}), 0x22, prot},
      {x, set({other}), Table::kNoBinding, nullptr},
      {y, set({pub, prot}), 0x77, nullptr},  // equal bindings: not ambiguous, either entry
      {name("z"), set({pub}), Table::kNoBinding, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.getWithNamespace(Multiname(c.set, c.name), &found), c.binding);
    if (c.binding != 0x77) {
      EXPECT_EQ(found, c.ns);
    } else {
      EXPECT_TRUE(found == pub || found == prot);
    }
    EXPECT_EQ(table.findByNamespaceSet(c.name, c.set).value, c.binding);
  }
  EXPECT_EQ(table.getWithNamespace(Multiname(prot, x), &found), 0x22u);
  EXPECT_EQ(found, prot);

  table.grow();  // re-inserted entries keep their marks
  EXPECT_EQ(table.capacity(), 16u);
  EXPECT_EQ(table.getByMultiname(Multiname(set({pub, prot}), x)), Table::kAmbiguousBinding);
  EXPECT_EQ(table.getByMultiname(Multiname(pub, x)), 0x11u);
}

// A traits' bindings are built by growing from the smallest table and
// rebuilt after a collection at the remembered capacity; both must visit
// the same entries in the same order. Names whose addresses share the bits
// the probe starts from collide at every capacity up to 8.
TEST_F(MultinameHashtableTest, GrowthLeavesTheLayoutOfATableMadeAtItsFinalSize) {
  Table all(gc);  // counts every candidate, so none is freed and reused
  all.init(256);
  Namespace* pub = ns("", kPublicNamespace);
  std::vector<String*> same[8];
  for (uint32_t i = 0; i < 160; ++i) {
    String* s = name(("k" + std::to_string(i)).c_str());
    all.add(s, pub, 1);
    same[(reinterpret_cast<uintptr_t>(s) >> 3) & 7].push_back(s);
  }
  auto layout = [](const Table& table) {
    std::vector<std::pair<String*, uint32_t>> out;
    for (uint32_t i = table.nextIndex(0); i; i = table.nextIndex(i))
      out.push_back({table.entryAt(i).name, i});
    return out;
  };
  const std::vector<String*>& names = *std::max_element(
      std::begin(same), std::end(same), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  ASSERT_GE(names.size(), 6u);
  for (uint32_t count = 4; count <= 6; ++count) {
    Table grown(gc), made(gc);
    grown.init(2);
    made.init(count);
    for (uint32_t i = 0; i < count; ++i) {
      grown.add(names[i], pub, i);
      made.add(names[i], pub, i);
    }
    ASSERT_EQ(grown.capacity(), made.capacity());
    EXPECT_EQ(layout(grown), layout(made)) << count << " colliding names";
  }
}

}  // namespace
}  // namespace velmora::test
