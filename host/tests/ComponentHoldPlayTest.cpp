// What holds what among the application block's components, told by the
// collector: a movie carries the application block's stub and then the
// fixture block "componentprobes"'s (component_probes.as), whose classes
// extend the application's components. Each case makes its objects inside
// one script call, keeps on the document only what the case keeps, marks
// the rest in a weak-keyed Dictionary, collects outside the heap entry
// (no stack is scanned) and then asks what survived: the radio button
// registry keeps a group it names, memberless or not, with its members; a
// group it no longer names lives as long as a member holds it; a data
// provider bound to a list does not keep the list alive, and the list
// it lets go hears none of its later changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/AppBlock.h"
#include "host/tests/ComponentProbes.h"
#include "host/tests/componentprobesAbc.h"

namespace player::test {
namespace {

namespace probeblock = velmora::abc::componentprobes;
using namespace player::test::probes;
using velmora::kTrueAtom;

HarnessPlay withProbes() {
  HarnessPlay play;
  play.moreBlocks = {&probeblock::kDescriptor};
  return play;
}

class ComponentHoldPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(movie.loaded());
    ASSERT_TRUE(movie.step(2));
    play([&](ScriptAccess& s) {
      s.call(s.document(), "stop");
      newWitness(s);
    });
  }
  void play(const std::function<void(ScriptAccess&)>& use) { ASSERT_TRUE(movie.script(use)); }
  // A new weak-keyed witness on the document.
  static void newWitness(ScriptAccess& s) {
    s.set(s.document(), "witness", s.construct("plumo.utils.Dictionary", {kTrueAtom}));
  }
  // Marks the object in the witness.
  static void witness(ScriptAccess& s, Atom o) {
    object(s.get(s.document(), "witness"))->setAtomProperty(o, kTrueAtom);
  }
  // The class names of the witness's keys still alive.
  static std::vector<std::string> witnessed(ScriptAccess& s) {
    velmora::ScriptObject* table = object(s.get(s.document(), "witness"));
    std::vector<std::string> out;
    for (int32_t i = table->nextNameIndex(0); i > 0; i = table->nextNameIndex(i))
      out.push_back(className(table->nextName(i)));
    return out;
  }
  // The changes the probe lists have heard so far.
  static int32_t changesHeard(ScriptAccess& s) {
    return velmora::atomToInt32(s.get(s.classNamed("fx.probes.ProbeList"), "changes"));
  }
  ScriptHarness movie{&appblock::descriptor(), listMovie({probeblock::kStub}), withProbes()};
};

TEST_F(ComponentHoldPlay, TheProbeBlockExtendsTheApplicationsClasses) {
  play([](ScriptAccess& s) {
    const Atom group = s.construct("fx.probes.ProbeGroup", {s.string("probe-extends")});
    EXPECT_EQ(className(group), "ProbeGroup");
    EXPECT_EQ(s.text(s.get(group, "name")), "probe-extends") << "the base constructor had the name";
    EXPECT_EQ(s.call(s.classNamed("pz.controls.RadioButtonGroup"), "getGroup", {s.string("probe-extends")}),
              group)
        << "it registered itself";
    const Atom list = s.construct("fx.probes.ProbeList");
    EXPECT_EQ(className(s.get(list, "dataProvider")), "DataProvider") << "the list's own constructor ran";
  });
}

// A group the registry made or was given lives on with nothing else
// holding it, and so do the members it holds.
TEST_F(ComponentHoldPlay, TheRadioButtonRegistryKeepsItsGroupsAndTheirMembers) {
  struct Case {
    const char* name;
    int32_t members;
  };
  const Case cases[] = {{"probe-alone", 0}, {"probe-one", 1}, {"probe-two", 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    play([&](ScriptAccess& s) {
      const Atom group = s.construct("fx.probes.ProbeGroup", {s.string(k.name)});
      witness(s, group);
      for (int32_t i = 0; i < k.members; ++i) {
        const Atom button = s.construct("pz.controls.RadioButton");
        s.set(button, "groupName", s.string(k.name));
        witness(s, button);
      }
      EXPECT_EQ(number(s.get(group, "numRadioButtons")), k.members);
    });
  }
  movie.collect(3);
  play([&](ScriptAccess& s) {
    std::vector<std::string> expected;
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      expected.push_back("ProbeGroup");
      const Atom group = s.call(s.classNamed("pz.controls.RadioButtonGroup"), "getGroup", {s.string(k.name)});
      EXPECT_EQ(className(group), "ProbeGroup") << "the registered group, not one made again";
      EXPECT_EQ(number(s.get(group, "numRadioButtons")), k.members);
      for (int32_t i = 0; i < k.members; ++i) {
        expected.push_back("RadioButton");
        const Atom button = s.call(group, "getRadioButtonAt", {s.number(i)});
        EXPECT_EQ(className(button), "RadioButton");
        EXPECT_EQ(s.get(button, "group"), group);
      }
    }
    std::vector<std::string> alive = witnessed(s);
    std::sort(alive.begin(), alive.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(alive, expected);
  });
}

// A group whose registry entry a later group of its name took lives on
// while a member the document keeps holds it, and goes with its members
// when nothing does: the registry holds only the groups it names.
TEST_F(ComponentHoldPlay, AReplacedGroupLivesAsLongAsItsMembers) {
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "member kept" : "member let go");
    const std::string name = kept ? "probe-replaced-kept" : "probe-replaced";
    play([&](ScriptAccess& s) {
      newWitness(s);
      const Atom group = s.construct("fx.probes.ProbeGroup", {s.string(name.c_str())});
      witness(s, group);
      const Atom button = s.construct("pz.controls.RadioButton");
      s.set(button, "groupName", s.string(name.c_str()));
      witness(s, button);
      if (kept) s.set(s.document(), "keptMember", button);
      s.construct("pz.controls.RadioButtonGroup", {s.string(name.c_str())});
    });
    movie.collect(3);
    play([&](ScriptAccess& s) {
      const Atom registered =
          s.call(s.classNamed("pz.controls.RadioButtonGroup"), "getGroup", {s.string(name.c_str())});
      EXPECT_EQ(className(registered), "RadioButtonGroup") << "the later group keeps the entry";
      std::vector<std::string> alive = witnessed(s);
      std::sort(alive.begin(), alive.end());
      const std::vector<std::string> expected =
          kept ? std::vector<std::string>{"ProbeGroup", "RadioButton"} : std::vector<std::string>{};
      EXPECT_EQ(alive, expected);
      if (kept) {
        EXPECT_EQ(className(s.get(s.get(s.document(), "keptMember"), "group")), "ProbeGroup");
      }
      s.set(s.document(), "keptMember", velmora::kNullObjectAtom);
    });
  }
}

// The provider is held by the document; the list only when the case keeps
// it. A kept list hears the change made after the collection, a list let
// go is collected and hears nothing.
TEST_F(ComponentHoldPlay, ADataProviderDoesNotKeepItsListAlive) {
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "list kept" : "list let go");
    int32_t before = 0;
    play([&](ScriptAccess& s) {
      newWitness(s);
      const Atom provider = s.construct("pz.data.DataProvider");
      s.set(s.document(), "heldProvider", provider);
      const Atom list = s.construct("fx.probes.ProbeList");
      s.set(list, "dataProvider", provider);
      if (kept) s.set(s.document(), "keptList", list);
      witness(s, list);
      before = changesHeard(s);
      s.call(provider, "addItem", {s.construct("Object")});
      EXPECT_EQ(changesHeard(s), before + 1) << "the bound list hears its provider";
    });
    movie.collect(3);
    play([&](ScriptAccess& s) {
      EXPECT_EQ(witnessed(s), kept ? std::vector<std::string>{"ProbeList"} : std::vector<std::string>{});
      s.call(s.get(s.document(), "heldProvider"), "addItem", {s.construct("Object")});
      EXPECT_EQ(changesHeard(s), before + (kept ? 2 : 1));
      s.set(s.document(), "keptList", velmora::kNullObjectAtom);
    });
  }
}

}  // namespace
}  // namespace player::test
