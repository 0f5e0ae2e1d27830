// The application block's focus manager in played movies, through the
// script harness: small trees of named Sprites, TextFields and
// SimpleButtons under the document, a manager made on the document, and
// focus moved by "keyFocusChange" events (the player's own Tab step, or the
// event built with a key code and the Shift key where the player's step
// carries none). What the manager registered is seen through the order
// that Tab visits; labels are the objects' names, "-" for no focus.
// The form is the document (the stage's one child), so the rules for "the
// root" apply to it. The player sends "added", "removed" and "focusIn"
// itself. A
// Sprite takes part in the tab order through buttonMode (its tabEnabled
// default). A focus component that is no component of the set comes from
// the probe block (component_probes.as).
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/AppBlock.h"
#include "app/appAbc.h"
#include "host/tests/ApplicationDocument.h"
#include "host/tests/MovingSquare.h"
#include "host/tests/ComponentProbes.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/componentprobesAbc.h"
#include "player/core/CorePlayer.h"
#include "tools/moviewriter/Movie.h"
#include "vm/core/values/Atom.h"
#include "vm/core/objects/ScriptObject.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
namespace app = velmora::abc::app;
using velmora::Atom;
using velmora::kFalseAtom;
using velmora::kNullObjectAtom;
using velmora::kTrueAtom;

constexpr int32_t kTab = 9;

// The scene's script side: making named objects, the manager, and the
// focus steps.
struct Scene {
  ScriptAccess& s;
  Atom root = s.document();
  Atom stage = s.get(root, "stage");

  // A named object of the kind, made ready by prepare before it is added,
  // so the manager sees it as it will stay; a tab-enabled Sprite is one in
  // button mode.
  Atom add(Atom parent, const char* name, const char* kind = "plumo.display.Sprite", bool tab = true,
           const std::function<void(Atom)>& prepare = {}) {
    const Atom o = s.construct(kind);
    s.set(o, "name", s.string(name));
    if (tab && std::string(kind) == "plumo.display.Sprite") s.set(o, "buttonMode", kTrueAtom);
    if (prepare) prepare(o);
    s.call(parent, "addChild", {o});
    return o;
  }
  void remove(Atom o) { s.call(s.get(o, "parent"), "removeChild", {o}); }
  // The manager of the document, kept on the document so it lives as the
  // component base's table would keep it.
  Atom manager() {
    const Atom fm = s.construct("pz.managers.FocusManager", {root});
    s.set(root, "focusManagerKept", fm);
    return fm;
  }
  std::string focused() {
    const Atom f = s.get(stage, "focus");
    return velmora::atomIsNull(f) ? "-" : s.text(s.get(f, "name"));
  }
  // A key focus change as the player dispatches it: at the focused object
  // (the root while none has focus), bubbling and cancelable.
  Atom keyFocusChange(bool backward, int32_t keyCode = kTab, bool prevented = false) {
    const Atom f = s.get(stage, "focus");
    const Atom event = s.construct("plumo.events.FocusEvent",
                                   {s.string("keyFocusChange"), kTrueAtom, kTrueAtom, kNullObjectAtom,
                                    backward ? kTrueAtom : kFalseAtom, s.number(keyCode)});
    if (prevented) s.call(event, "preventDefault");
    s.call(velmora::atomIsNull(f) ? root : f, "dispatchEvent", {event});
    return event;
  }
  // The focus after each of n steps, space-separated.
  std::string steps(int32_t n, bool backward) {
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
      keyFocusChange(backward);
      out += (i ? " " : "") + focused();
    }
    return out;
  }
};

class FocusManagerPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(movie.loaded());
    ASSERT_TRUE(movie.step(1));
  }
  void play(const std::function<void(Scene&)>& use) {
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
      Scene scene{s};
      use(scene);
    }));
  }
  ScriptHarness movie{&appblock::descriptor(), host::test::applicationDocumentMovie()};
};

// Each row builds a tree under the root and gives the visits of Tab and of
// Shift+Tab from no focus.
struct OrderRow {
  const char* name;
  std::function<void(Scene&)> build;
  int32_t count;
  const char* forward;
  const char* backward;
};

TEST(FocusManagerPlayOrder, TabOrderFollowsDepthOrTabIndexAndWraps) {
  const OrderRow rows[] = {
      {"three siblings cycle and wrap",
       [](Scene& c) {
         for (const char* n : {"a", "b", "c"}) c.add(c.root, n);
       },
       4, "a b c a", "c b a c"},
      {"a registered container sorts before its children",
       [](Scene& c) {
         const Atom box = c.add(c.root, "box");
         c.add(box, "x");
         c.add(box, "y");
         c.add(c.root, "z");
       },
       5, "box x y z box", "z y x box z"},
      {"tab-index mode leaves 0 out, negatives first, equal indexes by depth",
       [](Scene& c) {
         const struct {
           const char* name;
           int32_t index;
         } objects[] = {{"a", 0}, {"b", 3}, {"c", -1}, {"d", 3}, {"e", 0}};
         for (const auto& o : objects) c.s.set(c.add(c.root, o.name), "tabIndex", c.s.number(o.index));
       },
       4, "c b d c", "d b c d"},
  };
  for (const OrderRow& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptHarness fresh(&appblock::descriptor(), host::test::applicationDocumentMovie());
    ASSERT_TRUE(fresh.step(1));
    ASSERT_TRUE(fresh.script([&](ScriptAccess& s) {
      Scene scene{s};
      row.build(scene);
      scene.manager();
      EXPECT_EQ(scene.steps(row.count, false), row.forward);
      s.set(scene.stage, "focus", kNullObjectAtom);
      EXPECT_EQ(scene.steps(row.count, true), row.backward);
    }));
  }
}

// A tab index set while the manager runs reorders the next Tab: the
// change event marks the list for a rebuild, which moves into tab-index
// mode (b's 0 leaves it out).
TEST_F(FocusManagerPlay, ATabIndexChangeRebuildsTheOrder) {
  play([](Scene& c) {
    for (const char* n : {"a", "b", "c"}) c.add(c.root, n);
    c.manager();
    EXPECT_EQ(c.steps(2, false), "a b");
    c.s.set(c.s.call(c.root, "getChildByName", {c.s.string("b")}), "tabIndex", c.s.number(0));
    c.s.set(c.s.call(c.root, "getChildByName", {c.s.string("c")}), "tabIndex", c.s.number(1));
    c.s.set(c.stage, "focus", c.s.call(c.root, "getChildByName", {c.s.string("a")}));
    EXPECT_EQ(c.steps(3, false), "c a c");
  });
}

// tabChildren false on a container below the root hides its subtree; on
// the root it hides nothing; toggling it while the manager runs registers
// and unregisters the subtree through the change event.
TEST_F(FocusManagerPlay, TabChildrenHidesASubtreeBelowTheRootOnly) {
  play([](Scene& c) {
    const Atom box = c.add(c.root, "box", "plumo.display.Sprite", false);
    c.add(box, "x");
    c.add(box, "y");
    c.add(c.root, "z");
    c.s.set(box, "tabChildren", kFalseAtom);
    c.s.set(c.root, "tabChildren", kFalseAtom);
    c.manager();
    EXPECT_EQ(c.steps(2, false), "z z") << "the box's children are hidden, the root's are not";
    c.s.set(box, "tabChildren", kTrueAtom);
    EXPECT_EQ(c.steps(3, false), "x y z") << "registered by the change";
    c.s.set(box, "tabChildren", kFalseAtom);
    c.s.set(c.stage, "focus", kNullObjectAtom);
    EXPECT_EQ(c.steps(2, false), "z z") << "unregistered by the change";
  });
}

TEST_F(FocusManagerPlay, AContainerOfFiveThousandChildrenKeepsIndexOrder) {
  play([](Scene& c) {
    const Atom box = c.add(c.root, "box", "plumo.display.Sprite", false);
    std::vector<Atom> children;
    for (int32_t i = 0; i < 5000; ++i) children.push_back(c.add(box, std::to_string(i).c_str()));
    const Atom fm = c.manager();
    for (int32_t i : {0, 9, 15, 255, 4095, 4096, 4998}) {
      SCOPED_TRACE(i);
      c.s.set(c.stage, "focus", children[size_t(i)]);
      const Atom next = c.s.call(fm, "getNextFocusManagerComponent", {kFalseAtom});
      EXPECT_EQ(c.s.text(c.s.get(next, "name")), std::to_string(i + 1));
    }
    c.s.set(c.stage, "focus", children.back());
    EXPECT_EQ(c.s.text(c.s.get(c.s.call(fm, "getNextFocusManagerComponent", {kFalseAtom}), "name")), "0");
  });
}

TEST_F(FocusManagerPlay, FromOutsideTheListTabSkipsInvalidCandidates) {
  play([](Scene& c) {
    c.add(c.root, "hidden");
    c.s.set(c.s.call(c.root, "getChildByName", {c.s.string("hidden")}), "visible", kFalseAtom);
    c.add(c.root, "dynamicText", "plumo.text.TextField");
    const Atom unselectable = c.add(c.root, "unselectableText", "plumo.text.TextField");
    c.s.set(unselectable, "type", c.s.string("input"));
    c.s.set(unselectable, "selectable", kFalseAtom);
    const Atom box = c.add(c.root, "box", "plumo.display.Sprite", false);
    c.s.set(box, "visible", kFalseAtom);
    c.add(box, "insideInvisible");
    c.manager();
    EXPECT_EQ(c.steps(1, false), "-") << "no valid candidate: nothing moves";
    EXPECT_EQ(c.steps(1, true), "-");
    c.add(c.root, "disabledButton", "plumo.display.SimpleButton", true,
          [&](Atom o) { c.s.set(o, "enabled", kFalseAtom); });
    EXPECT_EQ(c.steps(1, false), "-") << "a disabled button is no candidate";
    c.add(c.root, "input", "plumo.text.TextField", true,
          [&](Atom o) { c.s.set(o, "type", c.s.string("input")); });
    c.add(c.root, "last", "plumo.display.SimpleButton");
    EXPECT_EQ(c.steps(3, false), "input last input");
    c.s.set(c.stage, "focus", kNullObjectAtom);
    EXPECT_EQ(c.steps(1, true), "last");
  });
}

TEST_F(FocusManagerPlay, KeyFocusChangesSetTheIndicatorAndPreventedOnesMoveNothing) {
  play([](Scene& c) {
    c.add(c.root, "a");
    c.add(c.root, "b");
    const Atom fm = c.manager();
    c.s.set(fm, "showFocusIndicator", kFalseAtom);
    const Atom other = c.keyFocusChange(false, 65);
    EXPECT_EQ(c.s.get(fm, "showFocusIndicator"), kTrueAtom) << "another key's change";
    EXPECT_EQ(c.focused(), "-");
    EXPECT_EQ(c.s.call(other, "isDefaultPrevented"), kFalseAtom);
    c.keyFocusChange(false, kTab, true);
    EXPECT_EQ(c.focused(), "-") << "an already prevented change";
    const Atom tab = c.keyFocusChange(false);
    EXPECT_EQ(c.focused(), "a");
    EXPECT_EQ(c.s.call(tab, "isDefaultPrevented"), kTrueAtom) << "the player moves nothing itself";
  });
}

TEST_F(FocusManagerPlay, MouseFocusChangesAreCancelledExceptIntoTextFields) {
  play([](Scene& c) {
    const Atom field = c.add(c.root, "field", "plumo.text.TextField");
    const Atom sprite = c.add(c.root, "sprite");
    c.manager();
    for (const auto& [related, prevented] : {std::pair{field, kFalseAtom}, std::pair{sprite, kTrueAtom}}) {
      const Atom event = c.s.construct("plumo.events.FocusEvent",
                                       {c.s.string("mouseFocusChange"), kTrueAtom, kTrueAtom, related});
      c.s.call(c.root, "dispatchEvent", {event});
      EXPECT_EQ(c.s.call(event, "isDefaultPrevented"), prevented) << c.s.text(c.s.get(related, "name"));
    }
    // A press on the text field (no focus component around it) moves nothing.
    const Atom press = c.s.construct("plumo.events.MouseEvent", {c.s.string("mouseDown"), kTrueAtom});
    c.s.call(field, "dispatchEvent", {press});
    EXPECT_EQ(c.focused(), "-");
  });
}

// The application's activation through the player: focus comes back to
// the last focused object, unless that object was removed meanwhile; the
// manager's own deactivate and activate restore nothing.
TEST_F(FocusManagerPlay, ApplicationActivationRestoresFocusAndRemovalForgetsIt) {
  auto applicationActive = [&](bool active) {
    movie.player.usePlayer([&](CorePlayer& p) { p.setApplicationActive(active); });
  };
  play([](Scene& c) {
    c.add(c.root, "a");
    c.add(c.root, "b");
    c.manager();
    c.steps(2, false);
    c.s.set(c.stage, "focus", kNullObjectAtom);
  });
  applicationActive(false);
  applicationActive(true);
  play([](Scene& c) {
    EXPECT_EQ(c.focused(), "b") << "restored on application activation";
    c.remove(c.s.call(c.root, "getChildByName", {c.s.string("b")}));
    c.s.set(c.stage, "focus", kNullObjectAtom);
  });
  applicationActive(false);
  applicationActive(true);
  play([](Scene& c) {
    EXPECT_EQ(c.focused(), "-") << "removing the focused object cleared what is restored";
    const Atom fm = c.s.get(c.root, "focusManagerKept");
    c.steps(1, false);
    c.s.call(fm, "deactivate");
    c.s.set(c.stage, "focus", kNullObjectAtom);
    c.s.call(fm, "activate");
    EXPECT_EQ(c.focused(), "-") << "deactivate forgot the last focus";
  });
}

TEST_F(FocusManagerPlay, ActivationTwiceRegistersOnceAndAnOffStageFormStaysInactive) {
  play([](Scene& c) {
    c.add(c.root, "a");
    const Atom fm = c.manager();
    c.s.call(fm, "activate");
    c.s.call(fm, "deactivate");
    EXPECT_EQ(c.steps(1, false), "-") << "one deactivate removed every listener";
    c.s.call(fm, "activate");
    EXPECT_EQ(c.steps(1, false), "a");

    // The component base's manager, on the stage: the stage is its own
    // stage, so its stage listeners go on the stage itself.
    EXPECT_EQ(c.s.get(c.stage, "stage"), c.stage);
    const Atom onStage = c.s.construct("pz.managers.FocusManager", {c.stage});
    c.s.set(c.stage, "focus", c.s.call(c.root, "getChildByName", {c.s.string("a")}));
    EXPECT_EQ(c.s.text(c.s.get(c.s.call(onStage, "getFocus"), "name")), "a");
    c.s.call(onStage, "deactivate");

    const Atom idle = c.s.construct("pz.managers.FocusManager", {kNullObjectAtom});
    EXPECT_EQ(c.s.get(idle, "form"), kNullObjectAtom);
    c.s.set(idle, "form", c.s.construct("plumo.display.Sprite"));
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
      const ScriptAccess::Thrown thrown = c.s.thrown([&] { c.s.call(idle, "activate"); });
      EXPECT_EQ(thrown.id, 1009) << "attempt " << attempt << ": still inactive, so it tries again";
    }
    EXPECT_EQ(c.s.thrown([&] { c.s.call(fm, "sendDefaultButtonEvent"); }).id, 1009) << "no default button";
  });
}

// The listeners are weak and the set's keys too: a forced collection
// between activation and the next Tab silences nothing, and after a
// removal and another collection the set holds what is left.
TEST_F(FocusManagerPlay, AForcedCollectionBeforeTheNextTabLeavesTheSetConsistent) {
  play([](Scene& c) {
    for (const char* n : {"a", "b", "c"}) c.add(c.root, n);
    c.manager();
  });
  play([](Scene& c) {
    c.s.call(c.s.classNamed("plumo.system.System"), "gc");
    EXPECT_EQ(c.steps(4, false), "a b c a");
    c.remove(c.s.call(c.root, "getChildByName", {c.s.string("b")}));
  });
  play([](Scene& c) {
    c.s.call(c.s.classNamed("plumo.system.System"), "gc");
    EXPECT_EQ(c.steps(3, false), "c a c");
  });
}

// A Tab key from the view reaches the manager's capture listener on the
// form: the last action becomes "KEY" and the candidate list is rebuilt;
// then the player's own Tab step moves the focus through the manager.
TEST_F(FocusManagerPlay, ATabKeyDownIsSeenByTheManagersCaptureListener) {
  Atom fm = kNullObjectAtom;
  play([&](Scene& c) {
    for (const char* n : {"a", "b"}) c.add(c.root, n);
    fm = c.manager();
    c.s.set(c.stage, "focus", c.s.call(c.root, "getChildByName", {c.s.string("a")}));
  });
  auto slot = [&](uint32_t id) {
    return static_cast<velmora::ScriptObject*>(velmora::atomPtr(fm))->getSlotAtom(id - 1);
  };
  EXPECT_EQ(slot(app::slot::FocusManager_calculateCandidates), kTrueAtom);
  movie.player.keyInput({true, uint32_t(kTab), 0, 0});
  play([&](Scene& c) {
    EXPECT_EQ(c.s.text(slot(app::slot::FocusManager_lastAction)), "KEY");
    EXPECT_EQ(slot(app::slot::FocusManager_calculateCandidates), kFalseAtom);
    EXPECT_EQ(c.focused(), "b");
  });
}

// The player's own Tab step from no focus reaches an empty Sprite in button
// mode and the manager moves the focus to it; one with tabEnabled written
// false is passed over.
TEST_F(FocusManagerPlay, ThePlayersTabFromNoFocusReachesAnEmptyButtonModeSprite) {
  play([&](Scene& c) {
    c.add(c.root, "off", "plumo.display.Sprite", true, [&](Atom o) { c.s.set(o, "tabEnabled", kFalseAtom); });
    c.add(c.root, "a");
    c.manager();
    EXPECT_EQ(c.focused(), "-");
  });
  movie.player.keyInput({true, uint32_t(kTab), 0, 0});
  movie.player.keyInput({false, uint32_t(kTab), 0, 0});
  play([&](Scene& c) { EXPECT_EQ(c.focused(), "a"); });
}

// A button the document's timeline placed shares that timeline; the
// player's own Tab step (no manager) reads tabEnabled written on the button
// itself: written false, the step has nothing to visit; written true
// again, it reaches the button.
TEST(FocusPlayFlags, ThePlayersTabStepReadsAPlacedButtonsOwnTabEnabled) {
  mw::Movie m(10, {0, 240 * 20, 0, 80 * 20}, 24.0);
  host::test::addApplicationDocument(m);
  mw::ButtonRecord up;
  up.states = mw::ButtonRecord::Up | mw::ButtonRecord::HitTest;
  up.characterId = player::test::defineSquare(m, {0, 0, 255, 255});
  constexpr uint16_t kButton = 40;
  m.add(mw::defineButton2(kButton, std::span(&up, 1)));
  m.frame().place(1, kButton).name("placed");
  m.showFrame();
  m.showFrame();
  ScriptHarness movie{&appblock::descriptor(), m.fws()};
  ASSERT_TRUE(movie.loaded());
  ASSERT_TRUE(movie.step(1));
  auto tabWith = [&](Atom enabled) {
    EXPECT_TRUE(movie.script([&](ScriptAccess& s) {
      Scene c{s};
      s.set(s.call(c.root, "getChildByName", {s.string("placed")}), "tabEnabled", enabled);
    }));
    movie.player.keyInput({true, uint32_t(kTab), 0, 0});
    movie.player.keyInput({false, uint32_t(kTab), 0, 0});
    std::string focused;
    EXPECT_TRUE(movie.script([&](ScriptAccess& s) { focused = Scene{s}.focused(); }));
    return focused;
  };
  EXPECT_EQ(tabWith(kFalseAtom), "-");
  EXPECT_EQ(tabWith(kTrueAtom), "placed");
}

// A press inside a focus component that is no component of the set: the
// manager's test of its enabled state takes it as a component and raises
// TypeError 1034, which the dispatch reports; the press changes nothing.
TEST(FocusManagerPlayProbe, APressInAFocusComponentThatIsNoComponentRaises1034) {
  HarnessPlay play;
  play.moreBlocks = {&velmora::abc::componentprobes::kDescriptor};
  ScriptHarness movie(&appblock::descriptor(), probes::listMovie({velmora::abc::componentprobes::kStub}),
                      play);
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    Scene c{s};
    s.classNamed("pz.core.UIComponent");
    const Atom probe = s.construct("fx.probes.ProbeFocusSprite");
    s.call(c.root, "addChild", {probe});
    const Atom fm = c.manager();
    s.call(probe, "dispatchEvent",
           {s.construct("plumo.events.MouseEvent", {s.string("mouseDown"), kTrueAtom})});
    EXPECT_EQ(s.get(fm, "showFocusIndicator"), kTrueAtom) << "the handler stopped before it";
    EXPECT_EQ(c.focused(), "-");
  }));
  EXPECT_NE(movie.trace().find("TypeError: Error #1034: Type Coercion failed: cannot convert "
                               "fx.probes::ProbeFocusSprite"),
            std::string::npos)
      << movie.trace();
  EXPECT_NE(movie.trace().find("to pz.core.UIComponent."), std::string::npos) << movie.trace();
}

}  // namespace
}  // namespace player::test
