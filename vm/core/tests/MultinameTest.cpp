// Multinames: the text forms in their three modes, qualified-name
// formatting and the matching rule.
#include "vm/core/names/Multiname.h"

#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

// Builds the names, namespaces and sets that the format and match tables share, so that each case
// differs from its neighbours in one respect.
class MultinameTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    x = core->internLatin1("x");
    y = core->internLatin1("y");
    ab = core->internNamespace(core->newNamespace(core->internLatin1("a.b")));
    a = core->internNamespace(core->newNamespace(core->internLatin1("a")));
    pub = core->publicNamespace();
    // This namespace has the same URI as a and differs only in kind. The two therefore print
    // alike, as a::x, but must not match each other.
    prot = core->internNamespace(core->newNamespace(core->internLatin1("a"), kProtectedNamespace));
    // Member order shows in the text: a at 0 and the public namespace at 1 print as {a,public}.
    pair = NamespaceSet::create(gc, 2);
    pair->initAt(0, a);
    pair->initAt(1, pub);
    single = NamespaceSet::create(gc, 1);
    single->initAt(0, ab);
  }
  // The multiname is taken by value and the flags are added to those it already has, so the
  // caller's copy is unchanged.
  Multiname with(uint32_t flags, Multiname name) {
    name.setFlags(name.flags() | flags);
    return name;
  }

  String *x = nullptr, *y = nullptr;
  Namespace *ab = nullptr, *a = nullptr, *pub = nullptr, *prot = nullptr;
  NamespaceSet *pair = nullptr, *single = nullptr;
};

TEST_F(MultinameTest, FormatTable) {
  // A part known only at run time prints as []: here the name, giving {a.b}::[], and below the
  // namespace, giving []::x. A part that is simply null prints as * instead, as in a.b::* and
  // *::x.
  Multiname runtimeName(ab, nullptr);
  runtimeName.setFlags(Multiname::kRuntimeName);
  Multiname runtimeNs;
  runtimeNs.setName(x);
  runtimeNs.setFlags(Multiname::kRuntimeNamespace | Multiname::kQualified);
  Multiname noNamespace;
  noNamespace.setName(x);
  struct Case {
    Multiname name;
    Multiname::FormatMode mode;
    const char16_t* text;
  };
  // The attribute mark goes before the name with a single namespace, a.b::@x, but before the
  // braces with a set, @{a,public}::x. The public namespace is left out when it stands alone, yet
  // is spelled out as public inside a set. A set of one that is flagged qualified prints without
  // braces.
  const Case cases[] = {
      {Multiname(ab, x), Multiname::kFormatFull, u"a.b::x"},
      {Multiname(ab, x, true), Multiname::kFormatFull, u"a.b::@x"},
      {Multiname(pub, x), Multiname::kFormatFull, u"x"},
      {Multiname(prot, x), Multiname::kFormatFull, u"a::x"},
      {Multiname(pair, x), Multiname::kFormatFull, u"{a,public}::x"},
      {Multiname(pair, x), Multiname::kFormatNameOnly, u"x"},
      {Multiname(pair, x), Multiname::kFormatNamespacesOnly, u"a,public"},
      {Multiname(pair, x, true), Multiname::kFormatFull, u"@{a,public}::x"},
      {Multiname(NamespaceSet::create(gc, 0), x), Multiname::kFormatFull, u"{}::x"},
      {with(Multiname::kQualified, Multiname(single, x)), Multiname::kFormatFull, u"a.b::x"},
      {runtimeName, Multiname::kFormatFull, u"{a.b}::[]"},
      {runtimeNs, Multiname::kFormatFull, u"[]::x"},
      {noNamespace, Multiname::kFormatFull, u"*::x"},
      {Multiname(ab, nullptr), Multiname::kFormatFull, u"a.b::*"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unitsOf(c.name.format(core, c.mode)), c.text);
  }
}

TEST_F(MultinameTest, QualifiedNameFormatting) {
  struct Case {
    Namespace* ns;
    bool attribute, publicOnly;
    const char16_t* text;
  };
  // This formatter puts the attribute mark in front of everything, @a.b::x, where
  // Multiname::format gives a.b::@x. With publicOnly the protected namespace is dropped, so prot
  // gives x instead of a::x, while a.b is still printed.
  const Case cases[] = {
      {ab, false, false, u"a.b::x"}, {ab, true, false, u"@a.b::x"}, {pub, false, false, u"x"},
      {prot, false, false, u"a::x"}, {prot, false, true, u"x"},     {ab, false, true, u"a.b::x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unitsOf(formatQualifiedName(core, c.ns, x, c.attribute, c.publicOnly)), c.text);
  }
}

TEST_F(MultinameTest, MatchTable) {
  // A null name acts as a wildcard for the name alone: the attribute flag must still agree, and
  // with a namespace set, as in anyNameInAb, the namespace is compared too.
  Multiname anyName;  // not qualified, null name, null namespace
  Multiname anyNameInAb(ab, nullptr);
  Multiname anyNamespace;
  anyNamespace.setName(x);
  struct Case {
    const char* what;
    Multiname pattern, other;
    bool matches;
  };
  // Matching has a direction. A pattern without a namespace accepts x in prot, but the same
  // multiname on the other side is not accepted by a pattern that names a.b. A set in the pattern
  // accepts any of its members, so {a,public} takes the public x although that namespace is
  // second.
  const Case cases[] = {
      {"same qualified name", Multiname(ab, x), Multiname(ab, x), true},
      {"attribute against plain", Multiname(ab, x, true), Multiname(ab, x), false},
      {"other name", Multiname(ab, x), Multiname(ab, y), false},
      {"same URI, other kind", Multiname(a, x), Multiname(prot, x), false},
      {"any name, any namespace", anyName, Multiname(prot, y), true},
      {"any name is still not an attribute", anyName, Multiname(ab, y, true), false},
      {"qualified any name compares the namespace", anyNameInAb, Multiname(ab, y), true},
      {"qualified any name, other namespace", anyNameInAb, Multiname(a, y), false},
      {"any namespace", anyNamespace, Multiname(prot, x), true},
      {"set member", Multiname(pair, x), Multiname(pub, x), true},
      {"not in the set", Multiname(pair, x), Multiname(ab, x), false},
      {"first of other's set", Multiname(ab, x), Multiname(single, x), true},
      {"other without namespace", Multiname(ab, x), anyNamespace, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.pattern.matches(&c.other), c.matches) << c.what;
  }
  // A null other is a valid argument and matches nothing, even for a fully qualified pattern.
  EXPECT_FALSE(Multiname(ab, x).matches(nullptr));
}

}  // namespace
}  // namespace velmora::test
