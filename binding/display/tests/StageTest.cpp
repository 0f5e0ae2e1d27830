// The Stage natives on the display tests' world, with the stage bound to
// the test list's root, a root movie of the test's own security context and
// a recording host view: the enumerated settings and the letters of align,
// quality, frame rate, the sizes, the full-screen source rectangle, the
// simulated values, the full-screen permission, the table of every
// member called from a foreign context, the context-menu command, render
// requests, the child list's access check and the orientation.
#include "binding/display/StageClasses.h"

#include <cmath>
#include <functional>
#include <limits>

#include "binding/display/tests/StageFixture.h"
#include "player/core/StageView.h"
#include "player/security/SecurityContext.h"

namespace velmora::test {
namespace {

// Adds readers for what the stage leaves behind. The tests call the natives on the stage object
// directly, or go through get and set where the property as a script sees it is in question.
class StageTest : public StageFixture {
 protected:
  // Counts the layout requests recorded so far. The number keeps growing within a test, so callers
  // take it before an action and compare the difference.
  int layouts() { return count("stageLayout 2"); }
  ScriptObject* rectangle(double x, double y, double width, double height) {
    return top->constructWithSignature<"nnnn">(top->getClassById(p::cls::Rectangle), x, y, width, height);
  }
  // Turns a rectangle into "x y width height" for comparison, or "null" if there is none. The
  // conversion to int cuts fractions off, so a value that reads rounded up was already rounded by
  // the stage.
  std::string rect(ScriptObject* r) {
    if (!r) return "null";
    std::string out;
    for (const char* n : {"x", "y", "width", "height"}) {
      out += (out.empty() ? "" : " ") +
             std::to_string(int(atomToNumber(top->getPublicProperty(r->asAtom(), n))));
    }
    return out;
  }
};

TEST_F(StageTest, AlignReadsTheLettersOfItsBitsInAFixedOrder) {
  run([&] {
    auto code = runAs(ownContext);
    // Each letter sets a bit whatever its case or place, and other characters are skipped: "bLx"
    // gives BL. Reading writes the vertical letter ahead of the horizontal one, so "RB" comes back
    // as "BR".
    const struct {
      const char* value;
      const char* reads;
    } cases[] = {{"br", "BR"}, {"RB", "BR"}, {"LT", "TL"}, {"tl", "TL"},
                 {"xyz", ""},  {"", ""},     {"bLx", "BL"}};
    for (const auto& c : cases) {
      set("align", str(c.value)->asAtom());
      EXPECT_EQ(textOf(get("align")), c.reads) << c.value;
    }
    // The last row left BL, so "TR" is a change. "rt" sets the same two bits again and must not
    // lay the stage out a second time.
    const int before = layouts();
    set("align", str("TR")->asAtom());
    set("align", str("rt")->asAtom());
    EXPECT_EQ(layouts(), before + 1) << "only a change lays the stage out";
    set("align", str("LB")->asAtom());
    EXPECT_EQ(error([&] { stage->setAlign(nullptr); }), "TypeError 2007: 2007:align||");
    // Align and scale mode share one stored value. Setting the mode must leave the letters alone;
    // the next test checks the opposite direction.
    stage->setScaleMode(str("exactFit"));
    EXPECT_EQ(textOf(get("align")), "BL") << "the scale mode keeps the alignment bits";
  });
}

TEST_F(StageTest, ScaleModeTakesExactNamesAndLaysOutOnlyOnAChange) {
  run([&] {
    auto code = runAs(ownContext);
    EXPECT_EQ(textOf(get("scaleMode")), "showAll");
    // Unlike align and quality, the scale mode compares names exactly. An unknown name and a null
    // one raise different errors, 2008 and 2007.
    EXPECT_EQ(error([&] { stage->setScaleMode(str("NOSCALE")); }), "ArgumentError 2008: 2008:scaleMode||");
    EXPECT_EQ(error([&] { stage->setScaleMode(nullptr); }), "TypeError 2007: 2007:scaleMode||");
    // The stage starts at showAll, so the first write changes it and lays it out once. The second
    // writes the same name and must add nothing.
    const int before = layouts();
    set("scaleMode", str("noScale")->asAtom());
    set("scaleMode", str("noScale")->asAtom());
    EXPECT_EQ(layouts(), before + 1);
    EXPECT_EQ(textOf(get("scaleMode")), "noScale");
    stage->setAlign(str("R"));
    EXPECT_EQ(textOf(get("scaleMode")), "noScale") << "the alignment keeps the scale-mode bits";
    // Colour correction follows the same exact matching: "On" is refused, while "off" is taken and
    // read back.
    EXPECT_EQ(error([&] { stage->setColorCorrection(str("On")); }),
              "ArgumentError 2008: 2008:colorCorrection||");
    stage->setColorCorrection(str("off"));
    EXPECT_EQ(textOf(get("colorCorrection")), "off");
  });
}

TEST_F(StageTest, QualityNamesIgnoreCaseAndHighIsMedium) {
  run([&] {
    auto code = runAs(ownContext);
    // Names are matched without regard to case and read back in capitals. Both "high" and "Best"
    // read MEDIUM, and "unknown" raises no error and reads LOW.
    const struct {
      const char* value;
      const char* reads;
    } cases[] = {
        {"high", "MEDIUM"}, {"low", "LOW"}, {"unknown", "LOW"}, {"Best", "MEDIUM"}, {"autoLow", "LOW"}};
    for (const auto& c : cases) {
      set("quality", str(c.value)->asAtom());
      EXPECT_EQ(textOf(get("quality")), c.reads) << c.value;
    }
    // Depends on "autoLow" being the last row. The quality string reads plain LOW for it, so the
    // automatic part is visible only on the player's clock.
    EXPECT_TRUE(player->clock().autoQuality());
    EXPECT_EQ(error([&] { stage->setQuality(nullptr); }), "TypeError 2007: 2007:quality||");
  });
}

TEST_F(StageTest, FrameRateIsClampedAndNaNIsIgnored) {
  run([&] {
    auto code = runAs(ownContext);
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    // The rate is held between 0.01 and 1000, and the timer interval is 1000 divided by it in
    // milliseconds: 0 becomes 0.01 and 100000, and 24 gives about 41.67. NaN stands after 1000 on
    // purpose, as being ignored means that the earlier rate remains.
    const struct {
      double value, rate, interval;
    } cases[] = {{0, 0.01, 100000},  {5000, 1000, 1}, {24, 24, 1000.0 / 24},
                 {-3, 0.01, 100000}, {1000, 1000, 1}, {kNaN, 1000, 1}};
    for (const auto& c : cases) {
      set("frameRate", core->doubleToAtom(c.value));
      EXPECT_DOUBLE_EQ(atomToNumber(get("frameRate")), c.rate) << c.value;
      EXPECT_DOUBLE_EQ(movies.interval, c.interval) << c.value;
    }
    EXPECT_NEAR(1000.0 / 24, 41.6666, 1e-4);
  });
}

TEST_F(StageTest, StageSizesComeFromTheViewUntilAScriptSetsThem) {
  run([&] {
    auto code = runAs(ownContext);
    EXPECT_EQ(atomToInt32(get("stageWidth")), 550);
    // The view's content is 400 high, so at scale 2 the stage reports 400 / 2 = 200. The scale is
    // put back before the sizes are set.
    view.scale = 2.0f;
    EXPECT_EQ(atomToInt32(get("stageHeight")), 200) << "the content over the view's scale";
    view.scale = 1.0f;
    // Setting one side sends both to the view, the other one read through its getter: width 200
    // goes out with the current height of 400. That makes one resize and one layout.
    const int before = layouts();
    set("stageWidth", core->intToAtom(200));
    EXPECT_EQ(atomToInt32(get("stageWidth")), 200);
    EXPECT_EQ(atomToInt32(get("stageHeight")), 400) << "the other side read through its getter";
    EXPECT_EQ(view.width, 200);
    EXPECT_EQ(layouts(), before + 1);
    // Zero and negative sizes are dropped without an error. The counts after the loop show that
    // none of the four writes reached the view or laid the stage out.
    for (int32_t ignored : {0, -5}) {
      set("stageWidth", core->intToAtom(ignored));
      set("stageHeight", core->intToAtom(ignored));
    }
    EXPECT_EQ(atomToInt32(get("stageWidth")), 200);
    EXPECT_EQ(view.resizes, 1);
    EXPECT_EQ(layouts(), before + 1);
    // While the view is full screen its size belongs to the screen, so a legal height of 300
    // causes no resize. The full-screen sizes read next come from the view.
    view.fullScreen = true;
    set("stageHeight", core->intToAtom(300));
    EXPECT_EQ(view.resizes, 1) << "kept while full screen";
    EXPECT_EQ(atomToUint32(get("fullScreenWidth")), 1024u);
    EXPECT_EQ(atomToUint32(get("fullScreenHeight")), 768u);
  });
}

TEST_F(StageTest, FullScreenSourceRectIsRoundedAndAnInvertedOneUnsetsIt) {
  run([&] {
    auto code = runAs(ownContext);
    EXPECT_EQ(rect(stage->fullScreenSourceRect()), "null");
    // Rounded to the nearest pixel, not cut: 10.4 becomes 10 and 20.6 becomes 21. The rect helper
    // would show 20 if the fraction were still there.
    stage->setFullScreenSourceRect(rectangle(10.4, 20.6, 100, 50));
    EXPECT_EQ(rect(stage->fullScreenSourceRect()), "10 21 100 50");
    // A left edge of 10 and a width of -20 put the right edge at -10, left of the start. Such a
    // rectangle removes the setting instead of raising an error.
    stage->setFullScreenSourceRect(rectangle(10, 10, -20, 5));
    EXPECT_EQ(rect(stage->fullScreenSourceRect()), "null") << "a negative width";
    stage->setFullScreenSourceRect(rectangle(0, 0, 8, 8));
    const int before = layouts();
    view.fullScreen = true;
    // Writing an equal rectangle is no change, even as a new object, so no layout follows.
    // Clearing it with null while full screen is one, and lays the stage out once.
    stage->setFullScreenSourceRect(rectangle(0, 0, 8, 8));
    EXPECT_EQ(layouts(), before) << "unchanged";
    stage->setFullScreenSourceRect(nullptr);
    EXPECT_EQ(layouts(), before + 1) << "changed while full screen";
    EXPECT_EQ(rect(stage->fullScreenSourceRect()), "null");
  });
}

TEST_F(StageTest, SimulatedValuesAreFixed) {
  run([&] {
    auto code = runAs(ownContext);
    EXPECT_EQ(stage->simulatedFullScreenWidth(), 320u);
    EXPECT_EQ(stage->simulatedFullScreenHeight(), 480u);
    EXPECT_EQ(rect(stage->simulatedFullScreenSourceRect()), "0 0 320 480");
    // The setter accepts a real mode name but stores nothing and never asks the host: the getter
    // still answers null and the view has counted no full-screen call.
    stage->setSimulatedDisplayState(str("fullScreen"));
    EXPECT_EQ(stage->simulatedDisplayState(), nullptr);
    EXPECT_EQ(view.fullScreenCalls, 0);
    // This one is a member of the class and not of the stage instance, hence the cast of the class
    // object.
    EXPECT_TRUE(static_cast<StageClass*>(top->getClassById(p::cls::Stage))->supportsOrientationChange());
    EXPECT_EQ(stage->codecCapability(1, nullptr, nullptr), nullptr);
  });
}

TEST_F(StageTest, FullScreenNeedsThePermissionAndAGrant) {
  run([&] {
    auto code = runAs(ownContext);
    EXPECT_EQ(textOf(get("displayState")), "normal");
    // Two conditions guard full screen, the player's permission and a grant. Either one missing
    // gives the same error 2152, so the test lifts them one at a time.
    EXPECT_EQ(error([&] { stage->setDisplayStateNative(str("fullScreen")); }), "SecurityError 2152: 2152:||")
        << "the player does not allow full screen";
    player->stage().setAllowFullScreen(true);
    EXPECT_EQ(error([&] { stage->setDisplayStateNative(str("fullScreen")); }), "SecurityError 2152: 2152:||")
        << "no grant";
    EXPECT_EQ(view.fullScreenCalls, 0);
    // There is still no grant here, yet "full" gives 2008 and null gives 2007. The name is
    // therefore checked before the grant.
    EXPECT_EQ(error([&] { stage->setDisplayStateNative(str("full")); }),
              "ArgumentError 2008: 2008:displayState||");
    EXPECT_EQ(error([&] { stage->setDisplayStateNative(nullptr); }), "TypeError 2007: 2007:displayState||");
    player->stage().setFullScreenGrants(1);
    stage->setDisplayStateNative(str("fullScreen"));
    EXPECT_EQ(textOf(get("displayState")), "fullScreen");
    // Moves from one full-screen mode to the other without a new grant being set in between.
    stage->setDisplayStateNative(str("fullScreenInteractive"));
    EXPECT_EQ(textOf(get("displayState")), "fullScreenInteractive");
    // Taken away before the return to normal, to show that leaving asks for none.
    player->stage().setFullScreenGrants(0);
    stage->setDisplayStateNative(str("normal"));
    EXPECT_EQ(textOf(get("displayState")), "normal") << "leaving full screen needs no grant";
    EXPECT_EQ(error([&] { stage->desktopSetDisplayState(str("normal")); }),
              "IllegalOperationError 3200: 3200:||")
        << "no native window";
  });
  // Application content needs the permission but no grant.
  root.scriptContext = security().application();
  // The grants are still 0 and the permission is still on. The root's context was switched as well
  // as the caller's, because the owner check compares the two and would otherwise refuse the
  // application's code.
  inCore([&] {
    EXPECT_EQ(as(security().application(), [&] { stage->setDisplayStateNative(str("fullScreen")); }), "");
  });
  EXPECT_TRUE(view.fullScreen);
  EXPECT_FALSE(view.interactive);
}

TEST_F(StageTest, EveryGuardedMemberChecksTheOwnerFirst) {
  // The last column says whether the owner check comes first. Entries marked null pass an argument
  // that is an error for the owner, so a 2070 from them shows that the check runs before the
  // argument is looked at. A new native needs a row here with its choice.
  const struct {
    const char* name;
    std::function<void(StageObject*)> call;
    bool guarded;
  } members[] = {
      {"requireOwnerPermissions", [](StageObject* s) { s->requireOwnerPermissions(); }, true},
      {"get scaleMode", [](StageObject* s) { s->scaleMode(); }, true},
      {"set scaleMode (null)", [](StageObject* s) { s->setScaleMode(nullptr); }, true},
      {"get align", [](StageObject* s) { s->align(); }, true},
      {"set align (null)", [](StageObject* s) { s->setAlign(nullptr); }, true},
      {"get displayState", [](StageObject* s) { s->displayState(); }, true},
      {"set_displayState (null)", [](StageObject* s) { s->setDisplayStateNative(nullptr); }, true},
      {"desktop_set_displayState", [](StageObject* s) { s->desktopSetDisplayState(nullptr); }, true},
      {"get quality", [](StageObject* s) { s->quality(); }, true},
      {"set quality (null)", [](StageObject* s) { s->setQuality(nullptr); }, true},
      {"set frameRate", [](StageObject* s) { s->setFrameRate(5); }, true},
      {"get stageWidth", [](StageObject* s) { s->stageWidth(); }, true},
      {"get stageHeight", [](StageObject* s) { s->stageHeight(); }, true},
      {"set stageWidth", [](StageObject* s) { s->setStageWidth(10); }, true},
      {"set stageHeight", [](StageObject* s) { s->setStageHeight(10); }, true},
      {"get fullScreenWidth", [](StageObject* s) { s->fullScreenWidth(); }, true},
      {"get fullScreenHeight", [](StageObject* s) { s->fullScreenHeight(); }, true},
      {"get fullScreenSourceRect", [](StageObject* s) { s->fullScreenSourceRect(); }, true},
      {"set fullScreenSourceRect", [](StageObject* s) { s->setFullScreenSourceRect(nullptr); }, true},
      {"get colorCorrection", [](StageObject* s) { s->colorCorrection(); }, true},
      {"set colorCorrection (null)", [](StageObject* s) { s->setColorCorrection(nullptr); }, true},
      {"get showDefaultContextMenu", [](StageObject* s) { s->showDefaultContextMenu(); }, true},
      {"set showDefaultContextMenu", [](StageObject* s) { s->setShowDefaultContextMenu(false); }, true},
      {"get stageFocusRect", [](StageObject* s) { s->stageFocusRect(); }, true},
      {"set stageFocusRect", [](StageObject* s) { s->setStageFocusRect(false); }, true},
      {"get _nativeWindow", [](StageObject* s) { s->nativeWindow(); }, true},
      {"get simulatedDisplayState", [](StageObject* s) { s->simulatedDisplayState(); }, true},
      {"set simulatedDisplayState", [](StageObject* s) { s->setSimulatedDisplayState(nullptr); }, true},
      {"get simulatedFullScreenWidth", [](StageObject* s) { s->simulatedFullScreenWidth(); }, true},
      {"get simulatedFullScreenHeight", [](StageObject* s) { s->simulatedFullScreenHeight(); }, true},
      {"get simulatedFullScreenSourceRect", [](StageObject* s) { s->simulatedFullScreenSourceRect(); }, true},
      {"set simulatedFullScreenSourceRect",
       [](StageObject* s) { s->setSimulatedFullScreenSourceRect(nullptr); }, false},
      {"get frameRate", [](StageObject* s) { s->frameRate(); }, false},
      {"get colorCorrectionSupport", [](StageObject* s) { s->colorCorrectionSupport(); }, false},
      {"get focus", [](StageObject* s) { s->focus(); }, false},
      {"set focus", [](StageObject* s) { s->setFocus(nullptr); }, false},
      {"_assignFocus", [](StageObject* s) { s->assignFocus(nullptr, nullptr); }, false},
      {"isFocusInaccessible", [](StageObject* s) { s->isFocusInaccessible(); }, false},
      {"invalidate", [](StageObject* s) { s->invalidate(); }, false},
      {"removeChildAt", [](StageObject* s) { s->removeChildAt(0); }, false},
      {"swapChildrenAt", [](StageObject* s) { s->swapChildrenAt(0, 1); }, false},
      {"get wmodeGPU", [](StageObject* s) { s->wmodeGPU(); }, false},
      {"get orientation", [](StageObject* s) { s->orientation(); }, false},
      {"set _orientation", [](StageObject* s) { s->setOrientationName(nullptr); }, false},
      {"set _aspectRatio", [](StageObject* s) { s->setAspectRatio(nullptr); }, false},
      {"get deviceOrientation", [](StageObject* s) { s->deviceOrientation(); }, false},
      {"get autoOrients", [](StageObject* s) { s->autoOrients(); }, false},
      {"codecCapability", [](StageObject* s) { s->codecCapability(0, nullptr, nullptr); }, false},
  };
  // The message names the caller's address first and the stage owner's second.
  const std::string refusal = std::string("SecurityError 2070: 2070:") + security().remote(1)->urlText() +
                              "|" + ownContext->urlText() + "|";
  inCore([&] {
    // Taken before the loop because the table contains a guarded setFrameRate(5). If that call got
    // through, the rate would differ at the end.
    const double rate = movies.rate;
    for (const auto& m : members) {
      // Each entry runs from the foreign context. A guarded one must give the full refusal, and an
      // unguarded one no error at all, even with null or a missing child as its argument.
      const std::string thrown = as(security().remote(1), [&] { m.call(stage); });
      if (m.guarded) EXPECT_EQ(thrown, refusal) << m.name;
      else EXPECT_EQ(thrown, "") << m.name;
      if (m.guarded) {
        // Code with no security context counts as foreign too. Only the start is compared here,
        // since there is no caller address to expect in the text.
        EXPECT_EQ(as(nullptr, [&] { m.call(stage); }).rfind("SecurityError 2070", 0), 0u) << m.name;
      }
    }
    EXPECT_EQ(movies.rate, rate) << "a refused setter changes nothing";
    EXPECT_EQ(view.resizes, 0);
    // The same check passes without an error for the owner, so the refusals above come from the
    // caller and not from the state of the stage.
    EXPECT_EQ(as(ownContext, [&] { stage->requireOwnerPermissions(); }), "");
  });
}

TEST_F(StageTest, ContextMenuChangesReachTheHostAndFocusRectIsAByte) {
  run([&] {
    auto code = runAs(ownContext);
    EXPECT_EQ(get("showDefaultContextMenu"), kTrueAtom);
    set("showDefaultContextMenu", kFalseAtom);
    set("showDefaultContextMenu", kFalseAtom);
    // The value was written twice but the host hears of it once, when it changes. The next line
    // makes sure the command did not go out as a navigation.
    EXPECT_EQ(count("FSCommand:showmenu false"), 1);
    EXPECT_EQ(count("navigate FSCommand:showmenu false"), 0) << "a host command, not a navigation";
    EXPECT_EQ(get("showDefaultContextMenu"), kFalseAtom);
    set("stageFocusRect", kFalseAtom);
    // The flag is stored on the display list as a number, so it is compared with 0 there and with
    // false through the property.
    EXPECT_EQ(list->m_showFocusRect, 0);
    EXPECT_EQ(get("stageFocusRect"), kFalseAtom);
  });
}

TEST_F(StageTest, InvalidateAppendsTheCallersContextEachTime) {
  run([&] {
    {
      auto code = runAs(ownContext);
      // Called twice on purpose: requests are not merged, so the same context appears two times in
      // the list.
      stage->invalidate();
      stage->invalidate();
    }
    // The first block has ended the owner's context, so this request is recorded under the foreign
    // one. What is kept is the caller, not the stage's owner.
    auto code = runAs(security().remote(1));
    stage->invalidate();
    // Stops the test if the count is wrong, before the three entries are read by index.
    ASSERT_EQ(list->renderRequestCount(), 3u);
    EXPECT_EQ(list->renderRequest(0), ownContext);
    EXPECT_EQ(list->renderRequest(1), ownContext);
    EXPECT_EQ(list->renderRequest(2), security().remote(1));
  });
}

TEST_F(StageTest, ChildListRefusesChildrenOutOfReach) {
  run([&] {
    // One child is made under each context, and the order fixes their places: mine at index 0,
    // foreign at index 1. The refusals below rely on those indices.
    DisplayObject* mine = nullptr;
    DisplayObject* foreign = nullptr;
    {
      auto code = runAs(ownContext);
      mine = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
    }
    {
      auto code = runAs(security().remote(1));
      foreign = object<DisplayObject>(stageNode(), p::cls::DisplayObject);
    }
    auto code = runAs(ownContext);
    const std::string refusal = std::string("SecurityError 2047: 2047:Stage.swapChildrenAt|") +
                                ownContext->urlText() + "|" + security().remote(1)->urlText();
    // The owner of the stage is refused because one of the two children belongs to another
    // context. The message names the operation, then the caller, then that child's address.
    EXPECT_EQ(error([&] { stage->swapChildrenAt(0, 1); }), refusal);
    EXPECT_EQ(stageNode()->firstChild(), mine->coreObject()) << "the refused swap changed nothing";
    // Index 5 is past the two children. No error is raised and the order stays as it was, in
    // contrast to the range error addChildAt gives.
    stage->swapChildrenAt(0, 5);
    EXPECT_EQ(stageNode()->firstChild(), mine->coreObject()) << "an empty index does nothing";
    EXPECT_EQ(
        error([&] { stage->removeChildAt(1); }).rfind("SecurityError 2047: 2047:Stage.removeChildAt|", 0),
        0u);
    EXPECT_EQ(stage->removeChildAt(7), nullptr) << "no child, no error";
    // The caller's own child can be removed and is handed back. The foreign one, whose removal was
    // refused above, is the single child left.
    EXPECT_EQ(stage->removeChildAt(0), mine);
    EXPECT_EQ(stage->numChildren(), 1);
    (void)foreign;
  });
}

TEST_F(StageTest, OrientationIsTheViewsAndUnknownNamesStayUnknown) {
  run([&] {
    auto code = runAs(ownContext);
    EXPECT_EQ(textOf(get("orientation")), "default");
    // The device and the stage are read separately: the view reports the device upside down while
    // the stage is still in its default orientation.
    EXPECT_EQ(textOf(get("deviceOrientation")), "upsideDown");
    EXPECT_EQ(get("autoOrients"), kTrueAtom);
    // The native takes any name and turns one it does not know into "unknown", so "sideways"
    // raises no error here. Refusing such names is left to the compiled setOrientation, which
    // StageBodiesTest covers.
    const struct {
      const char* name;
      const char* reads;
    } cases[] = {{"rotatedLeft", "rotatedLeft"},
                 {"upsideDown", "upsideDown"},
                 {"sideways", "unknown"},
                 {"unknown", "unknown"},
                 {"default", "default"}};
    for (const auto& c : cases) {
      stage->setOrientationName(str(c.name));
      EXPECT_EQ(textOf(get("orientation")), c.reads) << c.name;
    }
    // The aspect ratio is mapped to an orientation: landscape gives rotatedRight and portrait
    // gives default.
    stage->setAspectRatio(str("landscape"));
    EXPECT_EQ(textOf(get("orientation")), "rotatedRight");
    stage->setAspectRatio(str("portrait"));
    EXPECT_EQ(textOf(get("orientation")), "default");
    // With the host view gone the natives must still answer: default orientation, normal display
    // state and a width of 0. The orientation call before the reads has nothing to act on. It
    // comes last because the reads above need the view.
    services.displays.stage = nullptr;
    stage->setOrientationName(str("rotatedLeft"));
    EXPECT_EQ(textOf(get("orientation")), "default") << "without a view";
    EXPECT_EQ(textOf(get("displayState")), "normal");
    EXPECT_EQ(atomToInt32(get("stageWidth")), 0);
  });
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

TEST_F(StageTest, ScriptsCannotConstructAStage) {
  inCore([&] {
    const std::string thrown =
        as(ownContext, [&] { top->constructWithSignature(top->getClassById(p::cls::Stage)); });
    EXPECT_EQ(thrown.rfind("ArgumentError 2012: 2012:", 0), 0u) << thrown;
    EXPECT_NE(thrown.find("Stage"), std::string::npos) << thrown;
  });
}

TEST_F(StageTest, FocusHidesAHolderOutOfReach) {
  run([&] {
    // Two objects on the same stage, one per context, so that the focus can move from a holder the
    // caller may see to one it may not.
    ContainerObject* mine = nullptr;
    ContainerObject* foreign = nullptr;
    {
      auto code = runAs(ownContext);
      mine = object(stageNode());
    }
    {
      auto code = runAs(security().remote(1));
      foreign = object(stageNode());
    }
    auto code = runAs(ownContext);
    EXPECT_EQ(stage->focus(), nullptr);
    set("focus", mine->asAtom());
    EXPECT_EQ(get("focus"), mine->asAtom());
    EXPECT_EQ(stage->isFocusInaccessible(), false);
    // The assignment itself is not refused, and the display list does hold the foreign object.
    // What is withheld is the reading: focus answers null, and isFocusInaccessible tells this case
    // from there being no focus.
    stage->assignFocus(foreign, str("top"));
    EXPECT_EQ(list->focusObject(), foreign->coreObject());
    EXPECT_EQ(stage->focus(), nullptr) << "a holder of another domain";
    EXPECT_EQ(stage->isFocusInaccessible(), true);
    // Clearing works although the caller could not read the holder. Afterwards the focus is really
    // empty, so it no longer counts as inaccessible.
    stage->setFocus(nullptr);
    EXPECT_EQ(list->focusObject(), nullptr);
    EXPECT_EQ(stage->isFocusInaccessible(), false);
  });
}

}  // namespace
}  // namespace velmora::test
