// The stage tests' world: the display tests' world with a Stage object made
// by the player's own code and bound to the list's root, a root movie of the
// test's own security context and a recording host view.
#pragma once

#include <functional>
#include <string>

#include "base/tests/BodyRef.h"
#include "binding/display/StageClasses.h"
#include "binding/display/tests/DisplayFixture.h"
#include "binding/display/tests/FakeStageView.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {

class StageFixture : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    services.displays.stage = &view;
    root.scriptContext = ownContext;
    inCore([&] {
      auto code = runAs(ownContext);
      ClassClosure* cls = top->getClassById(p::cls::Stage);
      ASSERT_EQ(error([&] { stage = pin(static_cast<StageObject*>(core->constructNative(top, cls))); }), "");
      stage->bindCoreObject(stageNode());
    });
  }
  void TearDown() override {
    services.displays.stage = nullptr;
    DisplayTest::TearDown();
  }
  Atom get(const char* name) { return top->getPublicProperty(stage->asAtom(), name); }
  void set(const char* name, Atom value) { top->setPublicProperty(stage->asAtom(), name, value); }
  std::string textOf(Atom value) { return atomIsNull(value) ? "(null)" : text(atomToString(core, value)); }
  // Runs the body as code of the context, answering what it threw.
  std::string as(player::SecurityContext* context, base::test::BodyRef body) {
    auto code = runAs(context);
    return error(body);
  }

  FakeStageView view;
  StageObject* stage = nullptr;
};

}  // namespace velmora::test
