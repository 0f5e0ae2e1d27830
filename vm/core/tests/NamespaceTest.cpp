// Namespaces: the core's prefix rule, interning by URI word and API mask,
// null prefixes staying out of the table, the namespace forms made from
// atoms and prefixes, and the purge of dead entries.
#include "vm/core/names/Namespace.h"

#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

using NamespaceTest = CoreTest;

// Most tests here make fresh namespaces, pass them to internNamespace and compare pointers: an
// equal entry already in the table comes back in place of the argument, otherwise the argument
// itself is returned. The table's count, read before and after, tells a lookup from an insertion.
// The tests that collect use this fixture and drop or keep references on purpose, to see which
// entries the table lets go.
class CollectingNamespaceTest : public CoreTest {
 protected:
  // The mode is set in the constructor because GoogleTest runs it before SetUp.
  CollectingNamespaceTest() { mode = gc::kGCModeFull; }
};

TEST_F(NamespaceTest, MadeNamespacesFollowThePrefixRule) {
  String* uri = core->internLatin1("plumo.display");
  Namespace* ns = core->newNamespace(uri, kProtectedNamespace);
  EXPECT_EQ(ns->uri(), uri);
  EXPECT_EQ(ns->kind(), kProtectedNamespace);
  // The kind shares one word with the URI pointer, in bits the pointer leaves clear, so a single
  // comparison covers both.
  EXPECT_EQ(ns->uriAndKind(), reinterpret_cast<uintptr_t>(uri) | kProtectedNamespace);
  EXPECT_EQ(ns->prefix(), kUndefinedAtom);
  EXPECT_EQ(ns->apiMask(), 0u) << "no URI is versioned without API information";
  // An empty URI gets the empty prefix, while the non-empty one above leaves it undefined.
  EXPECT_EQ(core->newNamespace(core->emptyString())->prefix(), core->emptyString()->asAtom());
  EXPECT_EQ(ns->asAtom() & kAtomTagMask, kNamespaceType);
}

TEST_F(NamespaceTest, InterningKeysOnUriKindAndMask) {
  String* uri = core->internLatin1("a.b");
  Namespace* first = core->internNamespace(core->newNamespace(uri));
  EXPECT_EQ(core->internNamespace(core->newNamespace(uri)), first);
  EXPECT_NE(core->internNamespace(core->newNamespace(uri, kPrivateNamespace)), first);

  // Read after the private entry went in, so only the masked namespace can raise the count.
  const uint32_t before = core->namespaceTable().count();
  Namespace* masked = core->newNamespace(uri);
  // The mask is part of the key and so has to be set before interning.
  masked->setApiMask(2);
  EXPECT_EQ(core->internNamespace(masked), masked) << "a different mask is a different entry";
  EXPECT_EQ(core->namespaceTable().count(), before + 1);

  // A private entry for this URI was interned above, yet this object comes back itself: a null
  // prefix skips the lookup as well as the insertion.
  auto* privateNs = new (gc) Namespace(kNullStringAtom, uri, kPrivateNamespace);
  EXPECT_EQ(core->internNamespace(privateNs), privateNs);
  EXPECT_EQ(core->namespaceTable().count(), before + 1) << "a null prefix never enters the table";
}

TEST_F(NamespaceTest, TableDoublesAndKeepsEntries) {
  std::vector<Namespace*> interned;
  for (int i = 0; i < 900; ++i) {
    interned.push_back(core->internNamespace(core->newNamespace(core->internIntString(i + 1000000))));
  }
  // 1024 slots could hold the 900 entries, so 2048 shows that the table grows before it is full.
  EXPECT_EQ(core->namespaceTable().size(), 2048u);
  for (int i = 0; i < 900; i += 50) {
    // A fresh namespace must lead back to the pointer from before the growth; an entry misplaced
    // by it would be missed here.
    EXPECT_EQ(core->internNamespace(core->newNamespace(core->internIntString(i + 1000000))), interned[i]);
  }
}

TEST_F(NamespaceTest, FormsFromAtoms) {
  String* uri = core->internLatin1("urn:x");
  Namespace* fromText = core->newNamespaceFromAtom(own("urn:x")->asAtom());
  EXPECT_EQ(fromText->uri(), uri) << "the URI is interned";
  EXPECT_EQ(fromText->prefix(), kUndefinedAtom);
  // A namespace atom gives its URI, and the kind comes from the argument.
  Namespace* copy = core->newNamespaceFromAtom(fromText->asAtom(), kExplicitNamespace);
  EXPECT_EQ(copy->uri(), uri);
  EXPECT_EQ(copy->kind(), kExplicitNamespace);
  // The null atom becomes the text "null", not a missing URI.
  EXPECT_EQ(core->newNamespaceFromAtom(kNullObjectAtom)->uri(), core->nullString());

  Namespace* prefixed = core->newNamespaceFromPrefix(own("")->asAtom(), uri->asAtom());
  EXPECT_EQ(prefixed->prefix(), core->emptyString()->asAtom());
  EXPECT_EQ(core->newNamespaceFromPrefix(kUndefinedAtom, uri->asAtom())->prefix(), kUndefinedAtom);
  EXPECT_EQ(core->newNamespaceFromPrefix(own("svg")->asAtom(), uri->asAtom())->prefix(),
            core->internLatin1("svg")->asAtom());
  EXPECT_EQ(core->newNamespaceFromPrefix(own("1x")->asAtom(), uri->asAtom())->prefix(), kUndefinedAtom)
      << "not an XML name";
  // A non-empty prefix cannot go with the empty URI; the result is null, which callers must check
  // for.
  EXPECT_EQ(core->newNamespaceFromPrefix(own("p")->asAtom(), core->emptyString()->asAtom()), nullptr);
  Namespace* empty = core->newNamespaceFromPrefix(kUndefinedAtom, core->emptyString()->asAtom());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->prefix(), core->emptyString()->asAtom());
}

TEST_F(NamespaceTest, SetsCountTheirMembers) {
  Namespace* a = core->newNamespace(core->internLatin1("a"));
  // The count is the size given here, not the number of slots filled: slot 1 stays null and is
  // still counted.
  NamespaceSet* set = NamespaceSet::create(gc, 2);
  set->initAt(0, a);
  EXPECT_EQ(set->count(), 2u);
  EXPECT_EQ(set->at(0), a);
  EXPECT_EQ(set->at(1), nullptr);
  EXPECT_EQ(a->countWord() & gc::kRCCountMask, 2u);
  EXPECT_TRUE(set->containsUriAndKind(a->uriAndKind()));
  // A search that fails has to get past the null slot too.
  EXPECT_FALSE(set->containsUriAndKind(a->uriAndKind() | kPrivateNamespace));
}

TEST_F(CollectingNamespaceTest, DeadEntriesAreRemoved) {
  const uint32_t before = core->namespaceTable().count();
  // The result is dropped at once, and the table's own reference must not keep it alive.
  core->internNamespace(core->newNamespace(core->internLatin1("doomed")));
  EXPECT_EQ(core->namespaceTable().count(), before + 1);
  // With false the stack is not scanned, so a stale pointer there cannot save the entry.
  gc->collect(false);
  EXPECT_EQ(core->namespaceTable().count(), before);
  EXPECT_EQ(core->internNamespace(core->newNamespace(core->emptyString())), core->publicNamespace());
}

// The purge's rebuild places the survivors by their stored hashes: each is
// found again, for its URI and kind, after half the table died.
TEST_F(CollectingNamespaceTest, SurvivorsAreFoundAfterThePurgeRebuild) {
  constexpr int kCount = 1500;
  std::vector<Namespace*> kept(kCount, nullptr);
  // The root covers the vector's storage by address, so the vector is sized up front and must not
  // grow afterwards.
  gc::GCRoot keep(gc, kept.data(), kept.size() * sizeof(Namespace*));
  for (int i = 0; i < kCount; ++i) {
    const auto kind = i % 3 ? kPublicNamespace : kPrivateNamespace;
    kept[i] = core->internNamespace(core->newNamespace(core->internIntString(i), kind));
  }
  const uint32_t before = core->namespaceTable().count();
  // Clearing the even indices drops 750 of the 1500 entries and leaves gaps throughout the table.
  for (int i = 0; i < kCount; i += 2) kept[i] = nullptr;
  gc->collect(false);
  EXPECT_EQ(core->namespaceTable().count(), before - kCount / 2);
  for (int i = 1; i < kCount; i += 2) {
    const auto kind = i % 3 ? kPublicNamespace : kPrivateNamespace;
    EXPECT_EQ(core->internNamespace(core->newNamespace(core->internIntString(i), kind)), kept[i]) << i;
  }
  // A survivor that was not found would have been inserted anew, so an unchanged count confirms
  // the lookups.
  EXPECT_EQ(core->namespaceTable().count(), before - kCount / 2);
}

}  // namespace
}  // namespace velmora::test
