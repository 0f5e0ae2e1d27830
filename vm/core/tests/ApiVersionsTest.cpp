// API versions: the versioned-URI probe (its blind first and last list
// positions included), the public namespace of each version, the API and
// code context of running code from the method-frame chain (fake frames
// through the method-layer hook), and the masks of namespaces the core makes.
#include "vm/core/names/ApiVersions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/strings/String.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

// 35 URIs in ascending byte order, laid out like the player's table.
constexpr const char* kUris[] = {
    "",
    "__AS3__.vec",
    "core",
    "core.utils",
    "plumo.accessibility",
    "plumo.automation",
    "plumo.data",
    "plumo.debugger",
    "plumo.desktop",
    "plumo.display",
    "plumo.errors",
    "plumo.events",
    "plumo.external",
    "plumo.filesystem",
    "plumo.filters",
    "plumo.geom",
    "plumo.globalization",
    "plumo.html",
    "plumo.html.script",
    "plumo.media",
    "plumo.net",
    "plumo.net.dns",
    "plumo.net.drm",
    "plumo.printing",
    "plumo.profiler",
    "plumo.sampler",
    "plumo.security",
    "plumo.sensors",
    "plumo.system",
    "plumo.text",
    "plumo.text.engine",
    "plumo.text.ime",
    "plumo.ui",
    "plumo.utils",
    "plumo.xml",
};
constexpr uint32_t kUriCount = std::size(kUris);
constexpr uint32_t kCompatibility[11] = {0x7ff, 0x55a, 0x7fc, 0x558, 0x550, 0x7e0,
                                         0x540, 0x780, 0x500, 0x600, 0x400};

// A method environment as the hook sees it: the test's fake reports itself.
struct alignas(8) FakeEnv {
  MethodEnvCode code;
};

MethodEnvCode fakeEnvCode(const MethodEnv* env) { return reinterpret_cast<const FakeEnv*>(env)->code; }
uint32_t fakePoolApi(const PoolObject* pool) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pool));
}

class ApiVersionsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    core->apiVersionHooks = {fakeEnvCode, fakePoolApi};
  }
  void TearDown() override {
    core->currentMethodFrame = nullptr;
    CoreTest::TearDown();
  }
  void setPlayerTables() { core->setApiInfo(660, 11, kUriCount, kUris, kCompatibility); }

  // A URI of Latin-1 text and optional trailing units.
  String* uri(const char* text, std::u16string tail = u"") {
    std::u16string units = latin1Units(text) + tail;
    return own16(units);
  }

  // Links the words as a method-frame chain, innermost first.
  void link(const std::vector<uintptr_t>& words) {
    records.assign(words.size(), MethodFrameRecord{});
    for (size_t i = 0; i < words.size(); ++i) {
      records[i].env = words[i];
      records[i].next = i + 1 < words.size() ? &records[i + 1] : nullptr;
    }
    core->currentMethodFrame = records.empty() ? nullptr : &records[0];
  }

  std::vector<MethodFrameRecord> records;
};

TEST_F(ApiVersionsTest, VersionedUrisFollowTheHalvingProbe) {
  ASSERT_TRUE(std::is_sorted(std::begin(kUris), std::end(kUris),
                             [](const char* a, const char* b) { return std::strcmp(a, b) < 0; }));
  EXPECT_FALSE(core->isVersionedUri(core->emptyString())) << "no list: nothing is versioned";
  setPlayerTables();

  for (uint32_t i = 0; i < kUriCount; ++i) {
    // Positions 1 and the last two are never probed; the empty URI is
    // versioned by its own rule.
    const bool reachable = i == 0 || (i >= 2 && i + 2 < kUriCount);
    EXPECT_EQ(core->isVersionedUri(uri(kUris[i])), reachable) << i << " " << kUris[i];
  }

  struct Case {
    const char* text;
    std::u16string tail;
    bool versioned;
  };
  const Case cases[] = {
      {"plumo.display", u"\uE003", true},
      {"plumo.display", u"x", false},       // one unit longer, not a marker
      {"plumo.display", u"\uE000", false},  // the marker must lie above U+E000
      {"plumo.display", u"\uE001\uE001", false},
      {"plumo.dz", u"", false},      // between two entries
      {"plumo.displa", u"", false},  // a prefix of an entry
      {"plumo.ui", u"\uF8FF", true},
      {"__AS3__.vec", u"\uE003", false},  // unreachable positions stay so
      {"plumo.utils", u"\uE003", false},
      {"plumo.xml", u"\uE003", false},
      // A marked URI sorts above an entry that extends it ("plumo.net.dns"),
      // so the probe walks away from its own entry.
      {"plumo.net", u"\uE003", false},
      {"a", u"", false},    // below every probed entry
      {"zzz", u"", false},  // above every entry
  };
  for (const Case& c : cases) EXPECT_EQ(core->isVersionedUri(uri(c.text, c.tail)), c.versioned) << c.text;
}

TEST_F(ApiVersionsTest, PublicNamespacesByVersion) {
  EXPECT_EQ(core->publicNamespaces(), nullptr);
  EXPECT_EQ(core->defaultPublicNamespace(), core->publicNamespace()) << "before the tables are set";
  setPlayerTables();

  EXPECT_EQ(core->activeApiMask(), 1u << 10);
  EXPECT_EQ(core->apiVersions().compatibilityMasks(), kCompatibility);
  NamespaceSet* set = core->publicNamespaces();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->count(), 11u);
  EXPECT_TRUE(set->containsUnnamedPublic());
  for (uint32_t k = 0; k < 11; ++k) {
    Namespace* ns = set->at(k);
    EXPECT_EQ(ns->apiMask(), 1u << k);
    EXPECT_EQ(ns->uri(), core->emptyString());
    EXPECT_EQ(ns->kind(), kPublicNamespace);
    EXPECT_EQ(ns->prefix(), core->emptyString()->asAtom());
    EXPECT_EQ(core->internNamespace(core->newNamespace(core->emptyString(), kPublicNamespace, 1u << k)), ns);
    EXPECT_EQ(core->publicNamespaceForMask(1u << k), ns);
  }
  EXPECT_EQ(core->defaultPublicNamespace(), set->at(10));
  EXPECT_NE(set->at(0), core->publicNamespace()) << "the unversioned one is another entry";

  struct MaskCase {
    uint32_t mask;
    uint32_t entry;
  };
  // Several bits, and a bit beyond the versions, fall back to entry 0.
  for (MaskCase c : {MaskCase{0x6, 0}, MaskCase{0x7ff, 0}, MaskCase{1u << 20, 0}, MaskCase{1u << 31, 0}})
    EXPECT_EQ(core->publicNamespaceForMask(c.mask), set->at(c.entry)) << std::hex << c.mask;

  struct VersionCase {
    int32_t version;
    uint32_t mask;
  };
  for (VersionCase c : {VersionCase{660, 1}, VersionCase{670, 1u << 10}, VersionCase{691, 1u << 31},
                        VersionCase{692, 0}, VersionCase{659, 0}, VersionCase{INT32_MIN, 0}})
    EXPECT_EQ(core->apiVersionToMask(c.version), c.mask) << c.version;

  // With the full 32 versions the newest is bit 31, found by its mask.
  core->setApiInfo(0, 32, kUriCount, kUris, nullptr);
  EXPECT_EQ(core->activeApiMask(), 1u << 31);
  EXPECT_EQ(core->defaultPublicNamespace()->apiMask(), 1u << 31);
  core->setApiInfo(0, 0, kUriCount, kUris, nullptr);
  EXPECT_EQ(core->activeApiMask(), 0u);
  EXPECT_EQ(core->defaultPublicNamespace(), core->publicNamespace());
}

TEST_F(ApiVersionsTest, InnermostNonBuiltinFrameDecides) {
  setPlayerTables();
  auto* contextA = new (gc) CodeContext();
  auto* contextB = new (gc) CodeContext();
  auto* pushed = new (gc) CodeContext();
  FakeEnv builtin{{true, 1u << 9, contextB}};
  FakeEnv userA{{false, 1u << 2, contextA}};
  FakeEnv userB{{false, 1u << 5, contextB}};
  const auto env = [](FakeEnv& e) { return reinterpret_cast<uintptr_t>(&e); };
  const uintptr_t contextRecord = reinterpret_cast<uintptr_t>(pushed) | MethodFrameRecord::kCodeContext;
  const uint32_t defaultMask = core->defaultApiVersion();

  struct Case {
    const char* name;
    std::vector<uintptr_t> chain;  // innermost first
    uint32_t api;
    CodeContext* context;
  };
  const Case cases[] = {
      {"empty chain", {}, defaultMask, nullptr},
      {"builtin only", {env(builtin), env(builtin)}, defaultMask, nullptr},
      {"builtin skipped", {env(builtin), env(userA), env(userB)}, 1u << 2, contextA},
      {"innermost user", {env(userB), env(userA)}, 1u << 5, contextB},
      {"context record above", {contextRecord, env(userA)}, 1u << 2, pushed},
      {"context record below", {env(userA), contextRecord}, 1u << 2, contextA},
      {"only a context record", {contextRecord}, defaultMask, pushed},
      {"empty records", {0, MethodFrameRecord::kCodeContext, 2, env(userB)}, 1u << 5, contextB},
      {"xml namespace flag", {env(userA) | MethodFrameRecord::kDefaultXmlNamespace}, 1u << 2, contextA},
  };
  for (const Case& c : cases) {
    link(c.chain);
    EXPECT_EQ(core->callerApiMask(), c.api) << c.name;
    EXPECT_EQ(core->apiOf(nullptr), c.api) << c.name;
    EXPECT_EQ(core->callerPublicNamespace(), core->publicNamespaceForMask(c.api)) << c.name;
    EXPECT_EQ(core->currentCodeContext(), c.context) << c.name;
  }
  const auto* pool = reinterpret_cast<const PoolObject*>(uintptr_t{1} << 7);
  EXPECT_EQ(core->apiOf(pool), 1u << 7) << "a pool gives its own API";
  EXPECT_EQ(core->publicNamespaceOf(pool), core->publicNamespaces()->at(7));
}

TEST_F(ApiVersionsTest, MadeNamespacesTakeTheApiInForce) {
  setPlayerTables();
  FakeEnv user{{false, 1u << 4, nullptr}};
  const Atom versioned = core->internLatin1("plumo.ui")->asAtom();
  const Atom unversioned = core->internLatin1("plumo.utils")->asAtom();

  struct Case {
    bool userFrame;
    Atom uri;
    NamespaceKind kind;
    uint32_t mask;
  };
  const Case cases[] = {
      {false, versioned, kPublicNamespace, core->defaultApiVersion()},
      {true, versioned, kPublicNamespace, 1u << 4},
      {true, versioned, kPackageInternalNamespace, 0},
      {true, unversioned, kPublicNamespace, 0},
  };
  for (const Case& c : cases) {
    link(c.userFrame ? std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(&user)} : std::vector<uintptr_t>{});
    EXPECT_EQ(core->newNamespaceFromAtom(c.uri, c.kind)->apiMask(), c.mask);
    EXPECT_EQ(core->newNamespaceFromPrefix(kUndefinedAtom, c.uri, c.kind)->apiMask(), c.mask);
  }
  EXPECT_EQ(core->newNamespace(core->internLatin1("plumo.ui"), kPublicNamespace, 1u << 3)->apiMask(),
            1u << 3);
}

TEST_F(ApiVersionsTest, TrailingApiMarkerIsDroppedFromAUri) {
  setPlayerTables();
  String* plain = core->internLatin1("plumo.ui");
  struct Case {
    char16_t last;
    bool dropped;
  };
  for (Case c : {Case{0xDFFF, false}, Case{0xE000, true}, Case{0xE2A0, true}, Case{0xF8FF, true},
                 Case{0xF900, false}}) {
    String* marked = uri("plumo.ui", std::u16string(1, c.last));
    String* result = core->internWithoutVersionMarker(marked);
    if (!c.dropped) {
      EXPECT_EQ(result, marked) << std::hex << unsigned(c.last);
      continue;
    }
    EXPECT_EQ(result, plain) << std::hex << unsigned(c.last);
    EXPECT_TRUE(result->isInterned());
    // The shortened URI names the versioned package.
    EXPECT_NE(core->newNamespace(result, kPublicNamespace, 1u << 1)->apiMask(), 0u);
  }
}

// The namespace of one URI for an API version: made and interned once, and
// only for a public namespace whose URI is versioned.
TEST_F(ApiVersionsTest, VersionedNamespaceOfAUriIsInternedOnce) {
  setPlayerTables();
  Namespace* ui = core->internNamespace(core->newNamespace(core->internLatin1("plumo.ui")));
  Namespace* v3 = core->versionedNamespace(ui, 1u << 3);
  EXPECT_EQ(v3->uri(), ui->uri());
  EXPECT_EQ(v3->kind(), kPublicNamespace);
  EXPECT_EQ(v3->apiMask(), 1u << 3);
  EXPECT_EQ(v3->prefix(), kUndefinedAtom);
  EXPECT_EQ(core->versionedNamespace(ui, 1u << 3), v3) << "found again in the table";
  EXPECT_EQ(core->internNamespace(core->newNamespace(ui->uri(), kPublicNamespace, 1u << 3)), v3);
  EXPECT_NE(core->versionedNamespace(ui, 1u << 4), v3);
  Namespace* utils = core->newNamespace(core->internLatin1("plumo.utils"));
  EXPECT_EQ(core->versionedNamespace(utils, 1u << 3), utils) << "an unversioned URI";
  Namespace* internal = core->newNamespace(ui->uri(), kPackageInternalNamespace);
  EXPECT_EQ(core->versionedNamespace(internal, 1u << 3), internal) << "not public";
}

}  // namespace
}  // namespace velmora::test
