// AvmCore: construction and teardown leave the collector as they found it,
// the constant and one-unit strings are the interned ones, the public
// namespace, the UTF-8 lookup of interned strings, the stack check's handler
// order, the sampler made only beside a debugger, dead-pool purging and the
// string conveniences.
#include "vm/core/runtime/AvmCore.h"

#include <cmath>
#include <string>
#include <vector>

#include "gc/roots/GCWeakRef.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/tests/CoreFixture.h"
#include "vm/core/tests/DebuggerCore.h"

namespace velmora::test {
namespace {

using AvmCoreTest = CoreTest;

// A fixture whose collector collects.
class CollectingCoreTest : public CoreTest {
 protected:
  // gtest runs the constructor before SetUp, so the mode is settled before a set-up step can
  // depend on it.
  CollectingCoreTest() { mode = gc::kGCModeFull; }
};

// An empty collected object that lends its address to the live pool list; it has no pool members
// to read.
struct Placeholder : gc::GCFinalizedPlainObject {};

class BareCollectorTest : public gc::test::GCTest {
 protected:
  BareCollectorTest() { mode = gc::kGCModeIncremental; }
};

// The core is made by the test itself, so the first snapshot shows the collector before a core has
// touched it.
TEST_F(BareCollectorTest, ConstructionAndTeardownRestoreRootsAndCallbacks) {
  gc::HeapEntry entry;
  ASSERT_TRUE(entry.entered());
  gc::GCScope scope(gc);
  // Roots come first, then a null, then callbacks: one root r and one callback c give {r, null,
  // c}. The null keeps a pointer that moved from one list to the other from comparing equal, and
  // the order within each list counts too.
  auto snapshot = [&] {
    std::vector<const void*> links;
    gc->forEachRoot([&](gc::GCRoot* root) { links.push_back(root); });
    links.push_back(nullptr);
    for (gc::GCCallback* c : gc->callbacks()) links.push_back(c);
    return links;
  };
  const auto before = snapshot();
  // The second round shows that a core can be made again on a collector whose first core is gone.
  for (int round = 0; round < 2; ++round) {
    auto* core = new TestCore(gc);
    EXPECT_EQ(AvmCore::fromGC(gc), core);
    // Gives teardown a non-empty pool list to undo.
    core->addLivePool(reinterpret_cast<PoolObject*>(new (gc) Placeholder));
    delete core;
    EXPECT_EQ(snapshot(), before) << "round " << round;
    EXPECT_EQ(AvmCore::fromGC(gc), nullptr);
  }
}

TEST_F(AvmCoreTest, ConstantsAreTheInternedStrings) {
  // The index is cast to CoreString below, so the order here must match the enumerators: 0 is
  // "constructor", 1 the empty string, 22 "Version". A constant inserted in one place alone shifts
  // the ones after it.
  const char* texts[] = {
      "constructor", "",       "true",   "false",    "undefined", "null",    "toString", "toLocaleString",
      "valueOf",     "length", "object", "function", "xml",       "boolean", "number",   "string",
      "uri",         "prefix", "global", "callee",   "NeedsDxns", "*",       "Version"};
  for (uint32_t id = 0; id < std::size(texts); ++id) {
    SCOPED_TRACE(texts[id]);
    String* constant = core->constant(static_cast<CoreString>(id));
    EXPECT_TRUE(constant->equalsLatin1(texts[id]));
    // Compares pointers: interning the same text must hand back the very String that the constant
    // holds.
    EXPECT_EQ(core->internLatin1(texts[id]), constant);
  }
  // The exception, and so not part of the table: it has its text but is kept out of the intern
  // table.
  String* anonymous = core->constant(kAnonymousString);
  EXPECT_TRUE(anonymous->equalsLatin1("<anonymous>"));
  EXPECT_FALSE(anonymous->isInterned());
  EXPECT_EQ(core->internLatin1("a"), core->cachedChar('a'));
  // "*" is also a constant in the table above, so the constant, the interned string and the cached
  // one-unit string are a single object.
  EXPECT_EQ(core->internLatin1("*"), core->cachedChar('*'));
  // Passed with an explicit length, because a view made from a C string would stop at the zero and
  // be empty.
  const char nul = 0;
  EXPECT_EQ(core->internLatin1({&nul, 1}), core->cachedChar(0));
  EXPECT_EQ(core->booleanString(0), core->constant(kFalseString));
  EXPECT_EQ(core->booleanString(1), core->constant(kTrueString));
  EXPECT_TRUE(std::isnan(atomDoubleValue(core->nanAtom())));
}

TEST_F(AvmCoreTest, PublicNamespaceIsFoundAgain) {
  Namespace* ns = core->publicNamespace();
  EXPECT_EQ(ns->uri(), core->emptyString());
  EXPECT_EQ(ns->prefix(), core->emptyString()->asAtom());
  // The namespace passed in is new but has the same empty URI, so interning must answer with the
  // one already held.
  EXPECT_EQ(core->internNamespace(core->newNamespace(core->internLatin1(""))), ns);
}

// The lookup decodes as lenient string creation does: a byte that starts no
// valid sequence is one unit of its own value. The long text needs more
// units than the stack scratch holds.
TEST_F(AvmCoreTest, FindInternedUtf8ReadsStrayBytesAsUnits) {
  std::string longUtf8;
  std::u16string longUnits;
  // Each step adds two bytes but one unit, ending at 6000 bytes and 3000 units.
  for (int i = 0; i < 3000; ++i) longUtf8 += "\xc3\xa9", longUnits += u'\u00e9';
  // In the second row C3 A9 form a pair and give U+00E9, while the lone 80 gives U+0080. F0 9F 98
  // lacks its fourth byte and falls apart into three units; with the 80 present it becomes one
  // surrogate pair.
  const struct {
    std::string utf8;
    std::u16string units;
  } cases[] = {
      {"\xe9t\xe9", u"\u00e9t\u00e9"},         {"a\xc3\xa9\x80", u"a\u00e9\u0080"},   {"\xc3", u"\u00c3"},
      {"\xf0\x9f\x98", u"\u00f0\u009f\u0098"}, {"\xf0\x9f\x98\x80!", u"\U0001F600!"}, {longUtf8, longUnits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8.size());
    // The lookup must come before the interning: null shows that the text is new and that looking
    // it up does not add it. Each row therefore needs a text that the core has not interned yet.
    EXPECT_EQ(core->findInternedUtf8(c.utf8), nullptr);
    // Interned from UTF-16 and then found from UTF-8, so the lookup has to decode to exactly these
    // units.
    String* interned = core->internUtf16(c.units);
    EXPECT_EQ(core->findInternedUtf8(c.utf8), interned);
  }
}

TEST_F(AvmCoreTest, StackCheckCallsInterruptThenOverflow) {
  core->setStackLimit(AvmCore::threadStackLimit(0));
  ASSERT_NE(core->stackLimit(), 0u);
  core->requestInterrupt(1);
  core->stackCheck(nullptr);
  EXPECT_EQ(core->events, "") << "enough stack: no handler, even with an interrupt requested";

  // Zero means that no interrupt is pending, so this withdraws the request left over from the
  // first half.
  core->requestInterrupt(0);
  // With the limit at the highest address a stack position lies below it, so the check acts as if
  // the stack had run out.
  core->setStackLimit(UINTPTR_MAX);
  core->requestInterrupt(2);
  core->stackCheck(nullptr);
  // The handlers append "i" for the interrupt and "o" for the overflow. Handling the interrupt
  // resets the reason, so the next check adds just an "o".
  EXPECT_EQ(core->events, "io");
  EXPECT_EQ(core->interruptReason(), 0);
  core->stackCheck(nullptr);
  EXPECT_EQ(core->events, "ioo");

  // The regular expression check takes no core and works on the target set here. After the target
  // is set back to null the second call does nothing, so the two calls add a single "o".
  AvmCore::setRegExpStackCheckTarget(core, nullptr);
  AvmCore::regExpStackCheck();
  AvmCore::setRegExpStackCheckTarget(nullptr, nullptr);
  AvmCore::regExpStackCheck();
  EXPECT_EQ(core->events, "iooo");
}

TEST_F(AvmCoreTest, RaisedInterruptRunsAtTheNextCheckOnceWithoutAnOverflow) {
  core->setStackLimit(AvmCore::threadStackLimit(0));
  const uintptr_t limit = core->stackLimit();
  // Unlike requestInterrupt, this makes the quick stackClear test fail although there is stack
  // left, which is what sends the next check to the handler.
  core->raiseInterrupt(1);
  // The address of a local serves as the current stack position.
  char probe;
  EXPECT_FALSE(core->stackClear(reinterpret_cast<uintptr_t>(&probe)));
  core->stackCheck(nullptr);
  EXPECT_EQ(core->events, "i") << "enough stack: the interrupt only";
  EXPECT_EQ(core->interruptReason(), 0);
  // Handling the interrupt must put the real limit back, or later checks would keep failing.
  EXPECT_EQ(core->stackLimit(), limit);
  EXPECT_TRUE(core->stackClear(reinterpret_cast<uintptr_t>(&probe)));
  core->stackCheck(nullptr);
  EXPECT_EQ(core->events, "i");
}

TEST_F(AvmCoreTest, BuiltinSetUpMakesASamplerOnlyForADebugger) {
  for (const int32_t argument : {0, 1}) {
    // The previous core goes before the next is made on the same collector, since fromGC answers
    // with one core per collector.
    delete core;
    core = new DebuggerCore(gc);
    core->initBuiltinPool(argument);
    EXPECT_EQ(core->debugger() != nullptr, argument != 0) << argument;
    EXPECT_EQ(core->sampler() != nullptr, argument != 0) << argument;
    EXPECT_NE(core->builtinDomain(), nullptr);
  }
}

TEST_F(CollectingCoreTest, DeadPoolsLoseTheirNodes) {
  // The second is held only until both are registered (a pool enters the
  // list as it is made).
  PoolObject* kept[2] = {PoolObject::create(core, nullptr, 0, 1), nullptr};
  // The root covers the whole array, so storing null in an element is enough to let go of its
  // pool.
  gc::GCRoot keep(gc, kept, sizeof kept);
  kept[1] = PoolObject::create(core, nullptr, 0, 1);
  // New pools are put at the head of the list, so the first node belongs to the second pool. The
  // weak reference does not keep that pool alive.
  gc::GCWeakRef* dead = core->livePools()->pool;
  ASSERT_EQ(dead->get(), kept[1]);
  kept[1] = nullptr;
  gc->collect(false);
  int nodes = 0;
  // A node left behind for the dead pool would show up here as a wrong pointer and in the count as
  // 2.
  for (auto* node = core->livePools(); node; node = node->next, ++nodes) {
    EXPECT_EQ(node->pool->get(), kept[0]);
  }
  EXPECT_EQ(nodes, 1);
}

TEST_F(AvmCoreTest, StringConveniences) {
  // With false the bytes of each unit are swapped: 0x6100 becomes 0x0061, "a". The zero unit ends
  // the text when the array turns into a view, so two units are read.
  const char16_t swapped[] = {0x6100, 0x6200, 0x0000};
  EXPECT_EQ(unitsOf(core->newStringFromUtf16WithByteOrder(false, swapped)), u"ab");
  EXPECT_EQ(core->newStringFromUtf16WithByteOrder(false, std::u16string_view()), core->emptyString());
  std::vector<char16_t> longText(3000, 0x4100);
  EXPECT_EQ(unitsOf(core->newStringFromUtf16WithByteOrder(false, {longText.data(), 3000})),
            std::u16string(3000, u'A'));
  EXPECT_EQ(core->newStringFromUtf8Z(nullptr), core->emptyString());
  // The flag asks for strict decoding: a lead byte without its continuation gives null instead of
  // a one-unit string.
  EXPECT_EQ(core->newStringFromUtf8WithLength("\xC3", true), nullptr);
  String* x = own("x");
  EXPECT_EQ(unitsOf(core->concatOrNull(nullptr, x)), u"nullx");
  EXPECT_EQ(unitsOf(core->concatOrNull(x, nullptr)), u"xnull");
  // An empty side adds nothing, so the other String itself comes back and not a copy.
  EXPECT_EQ(core->concatOrNull(core->emptyString(), x), x);
  // The smallest int has no positive counterpart in 32 bits, so a conversion that simply negates
  // first would fail here.
  EXPECT_EQ(unitsOf(core->intToString(INT32_MIN)), u"-2147483648");
  EXPECT_EQ(unitsOf(core->formatErrorMessage(1009)), u"Error #1009");
  EXPECT_EQ(core->messageLanguage(), 0);
}

}  // namespace
}  // namespace velmora::test
