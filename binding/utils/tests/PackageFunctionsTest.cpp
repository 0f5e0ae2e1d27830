// The package functions trace, getTimer, escapeMultiByte and
// unescapeMultiByte: the escapes' table (plain cases as python3's
// urllib.parse.quote with no safe characters and unquote give them, then
// the characters it leaves alone and the malformed escapes, which must not
// read past the text; the code-page forms), and each function called
// through its binding in the player block on a player core, the class
// aliases also across sibling and child application domains.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/PackageFunctions.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "binding/utils/ClassAliases.h"
#include "binding/utils/MultiByteEscapes.h"
#include "player/display/DisplayList.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/debug/Profiler.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

// Each row is checked in both directions, so a row must be an exact round trip: the space in "a b"
// is byte 0x20 and becomes "%20", and "%20" must give the space back. Bytes outside ASCII are
// escaped one by one, which turns the two-byte "\xC3\xA9" into two escapes. The hex digits come
// out in upper case.
TEST(MultiByteEscapes, EscapeEveryByteButAsciiLettersAndDigits) {
  const struct {
    // These are std::string, not char pointers, so that a text can hold a zero byte. The last row
    // passes its length for the same reason: built from the bare literal it would end at the
    // leading zero and be empty.
    std::string text, escaped;
  } cases[] = {
      // quote(s.encode("utf-8"), safe="")
      {"a b", "a%20b"},
      {"AZaz09", "AZaz09"},
      {"\xC3\xA9", "%C3%A9"},
      {"!*()'", "%21%2A%28%29%27"},
      {"", ""},
      // left alone by quote, escaped here
      {"-_.", "%2D%5F%2E"},
      {"~", "%7E"},
      {std::string("\0\xFF", 2), "%00%FF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeMultiByteText(c.text), c.escaped) << c.text;
    EXPECT_EQ(unescapeMultiByteText(c.escaped), c.text) << c.escaped;
  }
}

// Only the unescape direction is checked, because a malformed text has no escaped form to return
// to. In "a%41%4Gb" the "a" is copied, "%41" gives "A", "%4G" is dropped whole and "b" is copied.
// The scan goes on after the dropped characters and never looks at them again, so "%%41" ends as
// the plain text "41" and not as "A".
TEST(MultiByteEscapes, UnescapeDropsMalformedEscapesWithoutReadingPastTheText) {
  const struct {
    std::string text, plain;
  } cases[] = {
      {"%41%42c", "ABc"},  // unquote gives the same
      {"%c3%A9", "\xC3\xA9"},
      {"%4G", ""},   // second digit bad: the three characters go
      {"%G1", "1"},  // first digit bad: "%" and it go
      {"x%4", "x"},  // truncated at the end
      {"x%", "x"},
      {"%%41", "41"},  // the second "%" is a bad first digit: both go
      {"a%41%4Gb", "aAb"},
  };
  for (const auto& c : cases) EXPECT_EQ(unescapeMultiByteText(c.text), c.plain) << c.text;
}

// With the flag off, even version 10 gets no conversion at all. With it on, escaping makes sure of
// UTF-8 at version 6 but not at 5, and unescaping moves from converting runs at version 9 to
// converting the whole text at 10. The rows sit next to these limits, so a shifted comparison
// shows up here.
TEST(MultiByteEscapes, TheCodePageFormsFollowTheFlagAndTheMovieVersion) {
  EXPECT_FALSE(multiByteEnsuresUtf8(false, 10));
  EXPECT_FALSE(multiByteEnsuresUtf8(true, 5));
  EXPECT_TRUE(multiByteEnsuresUtf8(true, 6));
  EXPECT_EQ(multiByteCodePage(false, 10), MultiByteCodePage::kNone);
  EXPECT_EQ(multiByteCodePage(true, 9), MultiByteCodePage::kRuns);
  EXPECT_EQ(multiByteCodePage(true, 10), MultiByteCodePage::kWhole);

  // The system code page is Mac Roman: 0xE9 is U+00C8, 0xC3 0xA9 are U+221A
  // U+00A9 (python3: bytes(...).decode("mac_roman")).
  const std::string grave = "\xC3\x88", rootCopyright = "\xE2\x88\x9A\xC2\xA9";
  // Text that is already valid UTF-8 is escaped byte for byte even when the conversion is asked
  // for. A lone 0xE9 is not valid UTF-8, so the next text is read in the code page first: 0xE9
  // becomes U+00C8, whose UTF-8 bytes C3 88 are then escaped. The zero byte after it does not end
  // the text.
  EXPECT_EQ(escapeMultiByteText("\xC3\xA9", true), "%C3%A9") << "UTF-8 stays";
  EXPECT_EQ(escapeMultiByteText(std::string("\xE9\0a", 3), true), "%C3%88%00a") << "code page text";
  // The same input separates the modes. "\xC3\xA9%41" keeps its two literal bytes under kRuns,
  // where only bytes decoded from escapes are converted, but under kWhole those bytes are read in
  // the code page as well and become two characters. In "%E9%00%E9" the decoded zero byte must not
  // cut the conversion short.
  const struct {
    std::string text;
    MultiByteCodePage codePage;
    // One expected value is split into two literals because a C++ hex escape takes every hex digit
    // that follows it: "\xA9A" would be read as a single escape, not as 0xA9 and the letter A.
    std::string plain;
  } cases[] = {
      {"%E9", MultiByteCodePage::kNone, "\xE9"},
      {"%E9", MultiByteCodePage::kRuns, grave},
      {"%C3%A9", MultiByteCodePage::kRuns, rootCopyright},
      {"\xC3\xA9%41", MultiByteCodePage::kRuns,
       "\xC3\xA9"
       "A"},  // only the runs
      {"%E9%00%E9", MultiByteCodePage::kRuns, grave + std::string(1, '\0') + grave},
      {"%E9", MultiByteCodePage::kWhole, grave},
      {"\xC3\xA9%41", MultiByteCodePage::kWhole, rootCopyright + "A"},  // the whole text
  };
  for (const auto& c : cases) EXPECT_EQ(unescapeMultiByteText(c.text, c.codePage), c.plain) << c.text;
}

// Calls the package function of the qualified name with the arguments.
Atom callPackageFunction(PlayerToplevel* top, DomainEnv* domainEnv, const char* name,
                         std::vector<Atom> args) {
  // The name is resolved through the given domain environment, so the binding itself is part of
  // what is tested: a function missing from the block fails here by name.
  const Atom function = top->getDefinitionByName(domainEnv, top->core()->internLatin1(name));
  // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be used
  // in a function that returns an Atom.
  EXPECT_TRUE(atomIsObject(function)) << name;
  // Slot 0 of the argument array is the receiver, here null, and the count passed to call leaves
  // it out. Two arguments make a vector of three and a count of 2. The vector is taken by value,
  // so the insertion does not touch the caller's list.
  args.insert(args.begin(), kNullObjectAtom);
  return static_cast<ScriptObject*>(atomPtr(function))->call(int32_t(args.size() - 1), args.data());
}

// With ArgumentTexts the expected error messages have the form "number:argument||", as in
// "1507:name||". The tests thus compare the error class, its number and its arguments, and do not
// depend on the message wording.
class PackageFunctionsTest : public test::PlayerCoreTestWith<test::ArgumentTexts> {
 protected:
  Atom call(const char* name, std::vector<Atom> args) {
    return callPackageFunction(top, domainEnv, name, std::move(args));
  }
  std::string textOf(Atom a) { return test::text(atomToString(core, a)); }
};

// The binding adds string conversion around the plain escape functions. The argument "a-\xE9"
// holds the character U+00E9, which is turned into UTF-8 before escaping and so gives "%C3%A9",
// while the hyphen becomes "%2D". A null string argument gives "null" and no error.
TEST_F(PackageFunctionsTest, TheFunctionsAreBoundInThePlayerBlock) {
  run([&] {
    EXPECT_EQ(textOf(call("plumo.utils.escapeMultiByte", {str("a-\xE9")->asAtom()})), "a%2D%C3%A9");
    EXPECT_EQ(textOf(call("plumo.utils.escapeMultiByte", {kNullStringAtom})), "null");
    EXPECT_EQ(textOf(call("plumo.utils.unescapeMultiByte", {str("%41%42c")->asAtom()})), "ABc");
    EXPECT_EQ(textOf(call("plumo.utils.unescapeMultiByte", {kNullStringAtom})), "null");
    // With the flag on, a movie below version 10 reads each run in the code page.
    player->scriptRun().setUseCodePage(true);
    EXPECT_EQ(textOf(call("plumo.utils.unescapeMultiByte", {str("%E9")->asAtom()})), "\xC3\x88");
    // The flag lives on the player's script run and not on the call, so it is put back before the
    // remaining calls.
    player->scriptRun().setUseCodePage(false);
    // The core has a debugger without a session and a profiler that wants
    // no data: both calls return at once.
    EXPECT_EQ(call("plumo.debugger.enterDebugger", {}), kUndefinedAtom);
    EXPECT_EQ(call("plumo.profiler.profile", {kTrueAtom}), kUndefinedAtom);
    // The value has no fixed expectation: it must be an integer atom and not negative, and a later
    // call may return the same number, since both can fall within one tick. Hence the comparison
    // is "not less" and not "greater".
    const Atom first = call("plumo.utils.getTimer", {});
    ASSERT_TRUE(atomIsInteger(first));
    EXPECT_GE(atomToInt32(first), 0);
    EXPECT_GE(atomToInt32(call("plumo.utils.getTimer", {})), atomToInt32(first)) << "monotonic";
  });
}

TEST_F(PackageFunctionsTest, GetDefinitionByNameLooksInTheCallingCodesDomain) {
  inCore([&] {
    // Without a code context there is no calling domain to search, so the function answers null
    // and throws nothing, even for a name that resolves further down once a context is current.
    EXPECT_EQ(
        error([&] {
          EXPECT_EQ(call("plumo.utils.getDefinitionByName", {str("Vector.<int>")->asAtom()}), kNullObjectAtom)
              << "no code runs";
        }),
        "");
    // From here to the end of the body the core believes that code of domainEnv is running. The
    // scope object must stay alive over the calls below, because the function takes its domain
    // from the current context.
    auto* context = new (core->gc()) PlayerCodeContext(firstSite.movie(), nullptr, domainEnv);
    CodeContextScope current(core, context);
    const struct {
      const char* name;
      std::string error;
    } cases[] = {
        {nullptr, "ArgumentError 1507: 1507:name||"},
        // the top level's lookup answers an unknown name in a domain with 1065
        {"velmoraNoSuchThing", "ReferenceError 1065: 1065:velmoraNoSuchThing||"},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(error([&] {
                  call("plumo.utils.getDefinitionByName", {c.name ? str(c.name)->asAtom() : kNullStringAtom});
                }),
                c.error);
    }
    // The same "Vector.<int>" that gave null before now yields the built-in int vector class.
    // Comparing the atoms checks identity: the lookup must return the very class object the top
    // level holds, not a new or equal one.
    EXPECT_EQ(error([&] {
                EXPECT_EQ(call("plumo.utils.getDefinitionByName", {str("Vector.<int>")->asAtom()}),
                          top->builtinClassAt(kIntVectorClassId)->asAtom());
                EXPECT_EQ(call("plumo.utils.getDefinitionByName", {str("plumo.utils.Dictionary")->asAtom()}),
                          top->getClassById(abc::player::cls::Dictionary)->asAtom());
              }),
              "");
  });
}

TEST_F(PackageFunctionsTest, ClassAliasesMoveOnReRegistrationAndFailAsScriptErrors) {
  inCore([&] {
    // This has to run before the context below is made current: registering needs a calling
    // domain, and without one the call fails with SecurityError 2000 before any alias is stored.
    EXPECT_EQ(error([&] {
                call("plumo.net.registerClassAlias",
                     {str("A")->asAtom(), top->getClassById(abc::player::cls::Dictionary)->asAtom()});
              }),
              "SecurityError 2000: 2000:||");
    auto* context = new (core->gc()) PlayerCodeContext(firstSite.movie(), nullptr, domainEnv);
    CodeContextScope current(core, context);
    ClassClosure* first = top->getClassById(abc::player::cls::Dictionary);
    ClassClosure* second = top->getClassById(abc::player::cls::ByteArray);
    // getAliasName is internal to its package: called through the handler.
    MethodEnv* env = static_cast<ScriptObject*>(
                         atomPtr(top->getDefinitionByName(domainEnv, str("plumo.net.getClassByAlias"))))
                         ->functionEnvironment();
    ASSERT_NE(env, nullptr);
    // The handler needs a method environment, and the one belonging to getClassByAlias is lent to
    // it. A class without an alias shows as "(null)", which test::text writes for a null string
    // and which differs from the word "null" that a converted null atom gives.
    auto aliasOf = [&](Atom value) {
      return test::text(abc::player::Methods::getAliasName(env, nullptr, value));
    };
    // Declared outside the error wrapper and filled inside it, so that a script exception from the
    // constructor is reported as text like the others.
    Atom instance = 0;
    EXPECT_EQ(error([&] {
                // Element 0 is the receiver slot, holding the class itself, and the count 0 says
                // there are no arguments. The temporary vector lives until the end of the full
                // expression, so its data stays valid during the call.
                instance = first->construct(0, std::vector<Atom>{first->asAtom()}.data());
                EXPECT_EQ(aliasOf(instance), "(null)");
                call("plumo.net.registerClassAlias", {str("A")->asAtom(), first->asAtom()});
                EXPECT_EQ(call("plumo.net.getClassByAlias", {str("A")->asAtom()}), first->asAtom());
                EXPECT_EQ(aliasOf(instance), "A");
                EXPECT_EQ(aliasOf(first->asAtom()), "A") << "the class object itself";
                // An alias names one class at a time within a domain. Giving "A" to the second
                // class redirects the lookup by name and also takes the alias away from the first,
                // so both directions are checked after it.
                call("plumo.net.registerClassAlias", {str("A")->asAtom(), second->asAtom()});
                EXPECT_EQ(call("plumo.net.getClassByAlias", {str("A")->asAtom()}), second->asAtom());
                EXPECT_EQ(aliasOf(instance), "(null)") << "the alias moved";
                EXPECT_EQ(aliasOf(second->asAtom()), "A");
                EXPECT_EQ(aliasOf(kNullObjectAtom), "(null)");
              }),
              "");
    // Null and empty are different failures: a null alias or class is TypeError 2007 with the
    // parameter's name, an empty alias is ArgumentError 2085, and an alias nobody registered is
    // ReferenceError 1014. The first row contrasts with the null value above: undefined throws,
    // null merely has no alias.
    const struct {
      std::function<void()> call;
      std::string error;
    } cases[] = {
        {[&] { aliasOf(kUndefinedAtom); }, "TypeError 1010: 1010:||"},
        {[&] { call("plumo.net.getClassByAlias", {str("")->asAtom()}); },
         "ArgumentError 2085: 2085:aliasName||"},
        {[&] { call("plumo.net.getClassByAlias", {kNullStringAtom}); }, "TypeError 2007: 2007:aliasName||"},
        {[&] { call("plumo.net.getClassByAlias", {str("B")->asAtom()}); }, "ReferenceError 1014: 1014:B||"},
        {[&] {
           call("plumo.net.registerClassAlias", {str("B")->asAtom(), kNullObjectAtom});
         },
         "TypeError 2007: 2007:classObject||"},
        {[&] {
           call("plumo.net.registerClassAlias", {kNullStringAtom, first->asAtom()});
         },
         "TypeError 2007: 2007:aliasName||"},
        {[&] {
           call("plumo.net.registerClassAlias", {str("")->asAtom(), first->asAtom()});
         },
         "ArgumentError 2085: 2085:aliasName||"},
    };
    // The table's lambdas capture by reference and run here, while the context scope is still
    // open, so none of these errors comes from a missing calling domain.
    for (const auto& c : cases) EXPECT_EQ(error(c.call), c.error);
  });
}

// A class that loses its alias leaves an entry the next registration takes:
// a script re-registering in a loop keeps the registry at its live size.
TEST_F(PackageFunctionsTest, ReRegisteringAnAliasKeepsTheRegistryAtItsLiveSize) {
  inCore([&] {
    auto* context = new (core->gc()) PlayerCodeContext(firstSite.movie(), nullptr, domainEnv);
    CodeContextScope current(core, context);
    ClassClosure* types[] = {top->getClassById(abc::player::cls::Dictionary),
                             top->getClassById(abc::player::cls::ByteArray)};
    // The two classes take turns: i = 0 gives "A" to types[0], i = 1 moves it to types[1], and so
    // on. The last round is i = 39, an odd number, so types[1] must own the alias at the end. If
    // the entry of the losing class were not reused, the count below would grow with the rounds.
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(error([&] {
                  call("plumo.net.registerClassAlias", {str("A")->asAtom(), types[i % 2]->asAtom()});
                }),
                "");
    }
    const ClassAliases* aliases = top->classAliases();
    EXPECT_EQ(aliases->entryCount(), 3u) << "the domain's, the top level's and the reverse entries";
    // The reverse lookup goes by the traits of a class's instances, not those of the class object,
    // hence the step through instanceVTable.
    EXPECT_EQ(aliases->aliasOfInstanceTraits(types[0]->instanceVTable()->traits), nullptr);
    EXPECT_EQ(test::text(aliases->aliasOfInstanceTraits(types[1]->instanceVTable()->traits)), "A");
    EXPECT_EQ(error([&] {
                EXPECT_EQ(call("plumo.net.getClassByAlias", {str("A")->asAtom()}), types[1]->asAtom());
              }),
              "");
  });
}

TEST_F(PackageFunctionsTest, AliasesAreKeptPerDomainAndSeenThroughBaseDomains) {
  inCore([&] {
    // Two sibling domains under the library's, and a child of the first.
    auto childOf = [&](DomainEnv* parent) {
      auto* domain = new (core->gc()) Domain(core, parent->domain);
      return new (core->gc()) DomainEnv(core, domain, parent);
    };
    DomainEnv* left = childOf(domainEnv);
    DomainEnv* right = childOf(domainEnv);
    DomainEnv* leftChild = childOf(left);
    ClassClosure* first = top->getClassById(abc::player::cls::Dictionary);
    ClassClosure* second = top->getClassById(abc::player::cls::ByteArray);
    // Runs the body as code of the given domain. The context is current only during the body, so
    // each registration or lookup below names its calling domain explicitly and nothing carries
    // over to the next.
    auto asCodeOf = [&](DomainEnv* domain, const std::function<void()>& body) {
      auto* context = new (core->gc()) PlayerCodeContext(firstSite.movie(), nullptr, domain);
      CodeContextScope current(core, context);
      EXPECT_EQ(error(body), "");
    };
    auto registerIn = [&](DomainEnv* domain, ClassClosure* type) {
      asCodeOf(domain, [&] { call("plumo.net.registerClassAlias", {str("A")->asAtom(), type->asAtom()}); });
    };
    auto lookupFrom = [&](DomainEnv* domain) {
      // Stays null if the lookup throws; the error is then reported by asCodeOf and the comparison
      // at the call site fails too.
      Atom found = kNullObjectAtom;
      asCodeOf(domain, [&] { found = call("plumo.net.getClassByAlias", {str("A")->asAtom()}); });
      return found;
    };
    // One registration in left makes two forward entries: left's own, which leftChild also finds,
    // and the top level's, which serves right because neither right nor its base has an entry for
    // "A".
    registerIn(left, first);
    EXPECT_EQ(lookupFrom(left), first->asAtom());
    EXPECT_EQ(lookupFrom(leftChild), first->asAtom()) << "through the base domain";
    EXPECT_EQ(lookupFrom(right), first->asAtom()) << "the top level's entry";
    registerIn(right, second);
    EXPECT_EQ(lookupFrom(right), second->asAtom());
    EXPECT_EQ(lookupFrom(left), first->asAtom()) << "its own entry stays";
    EXPECT_EQ(lookupFrom(leftChild), first->asAtom());
    // No code of domainEnv has registered anything, so this lookup falls to the top level's entry,
    // which the registration from right has overwritten.
    EXPECT_EQ(lookupFrom(domainEnv), second->asAtom()) << "the last registration, top-level-wide";
    const ClassAliases* aliases = top->classAliases();
    // The top level's "A" now names the second class, yet left's entry still names the first, so
    // both classes report the alias. That differs from a re-registration within a single domain,
    // where the earlier class loses it.
    EXPECT_EQ(test::text(aliases->aliasOfInstanceTraits(first->instanceVTable()->traits)), "A")
        << "another domain's registration leaves the class its alias";
    EXPECT_EQ(test::text(aliases->aliasOfInstanceTraits(second->instanceVTable()->traits)), "A");
  });
}

// Both calls get well-formed arguments, so the error comes from the functions themselves and not
// from an argument check.
TEST_F(PackageFunctionsTest, TheAuthoringOnlyFunctionsAlwaysThrow) {
  inCore([&] {
    const std::string expected = "IllegalOperationError 2013: 2013:||";
    EXPECT_EQ(error([&] { call("vantric.utils.OWExecute", {str("cmd")->asAtom()}); }), expected);
    EXPECT_EQ(error([&] { call("vantric.utils.OWEndCommand", {kTrueAtom, str("r")->asAtom()}); }), expected);
  });
}

TEST_F(PackageFunctionsTest, TraceWritesItsArgumentsAsOneLine) {
  run([&] {
    call("trace", {});
    call("trace", {makeIntAtom(1), str("a")->asAtom(), kNullObjectAtom});
    call("trace", {kUndefinedAtom});
  });
  // Arguments are joined by one space, and null and undefined are written as words. The expected
  // text opens with a newline because the call without arguments still ends a line. A search is
  // used and not an equality, so other output before these lines does no harm.
  EXPECT_NE(traced().find("\n1 a null\nundefined\n"), std::string::npos) << traced();
}

// The redraw-region outlines asked for by script: only a core with a
// profiler passes them on to the player, which gives its display lists the
// colour made opaque and repaints their stages when the outlines go off.
template <bool kProfiled>
struct ProfilerChoice : test::ArgumentTexts {
  // The two fixtures differ only here. The true form hands over the usual profiler; the false form
  // returns null, which leaves core->profiler() null for the whole test.
  Profiler* createProfiler(PlayerAvmCore& core) override {
    return kProfiled ? PlayerCoreOperations::createProfiler(core) : nullptr;
  }
};
using RedrawRegionsTest = test::PlayerCoreTestWith<ProfilerChoice<true>>;
using UnprofiledRedrawRegionsTest = test::PlayerCoreTestWith<ProfilerChoice<false>>;

TEST_F(RedrawRegionsTest, AProfiledCoreSetsTheOutlinesInAnOpaqueColour) {
  const player::DisplayList& list = services.displays.main;
  // The steps run in order on one player, so each starts from the state the previous one left. The
  // alpha byte given by the script is replaced: 0x01345678 becomes 0xFF345678, and 255 becomes
  // 0xFF0000FF. The colour is stored even when the outlines are being switched off, and a call
  // without a colour brings back the default.
  const struct {
    std::vector<Atom> args;
    bool shown;
    uint32_t color;
    int repaints;
  } steps[] = {
      {{kTrueAtom, makeIntAtom(0x01345678)}, true, 0xFF345678, 0},
      {{kTrueAtom}, true, 0xFFFF0000, 0},  // the default colour, red
      {{kFalseAtom, makeIntAtom(255)}, false, 0xFF0000FF, 1},
      {{kFalseAtom}, false, 0xFFFF0000, 1},  // off again: repainted again
  };
  run([&] {
    ASSERT_NE(core->profiler(), nullptr);
    for (const auto& step : steps) {
      SCOPED_TRACE(std::to_string(step.color));
      // Cleared for each step, so that the count of invalidateStage below belongs to this call
      // alone.
      journal.clear();
      EXPECT_EQ(callPackageFunction(top, domainEnv, "plumo.profiler.showRedrawRegions", step.args),
                kUndefinedAtom);
      EXPECT_EQ(player->renderSettings().showsRedrawRegions(), step.shown);
      EXPECT_EQ(list.m_redrawRegionColor, step.color);
      EXPECT_EQ(count("invalidateStage"), step.repaints);
    }
  });
}

// The colour 255 is passed so that a forwarded call would be visible in the display list as well
// as in the settings.
TEST_F(UnprofiledRedrawRegionsTest, WithoutAProfilerNothingChanges) {
  const player::DisplayList& list = services.displays.main;
  run([&] {
    ASSERT_EQ(core->profiler(), nullptr);
    callPackageFunction(top, domainEnv, "plumo.profiler.showRedrawRegions", {kTrueAtom, makeIntAtom(255)});
    EXPECT_FALSE(player->renderSettings().showsRedrawRegions());
    EXPECT_EQ(list.m_redrawRegionColor, 0xFFFF0000u);
    // The outlines are switched on directly in the player, past the script function. Otherwise the
    // setting would already be off and the script's request to turn it off could not be seen to
    // have no effect.
    player->renderSettings().showRedrawRegions(true);
    // Drops whatever the direct switch above wrote, leaving only the effects of the script call to
    // be counted.
    journal.clear();
    callPackageFunction(top, domainEnv, "plumo.profiler.showRedrawRegions", {kFalseAtom});
    EXPECT_TRUE(player->renderSettings().showsRedrawRegions());
    EXPECT_EQ(count("invalidateStage"), 0);
  });
}

}  // namespace
}  // namespace velmora
