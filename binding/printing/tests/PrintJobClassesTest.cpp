// Print jobs made through their class on a player core: attached to the
// running code's movie with one handle reference (given back when the job
// goes), no bridged object, class id -1; without running code SecurityError
// #2000 and no reference taken.
#include "binding/printing/PrintJobClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/system/PrintJobs.h"
#include "binding/events/tests/EventFixture.h"
#include "player/core/tests/PlayerFixture.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace cls = abc::player::cls;

class PrintJobClassesTest : public test::EventTest {
 protected:
  PrintJobObject* makeJob() {
    ClassClosure* job = top->getClassById(cls::PrintJob);
    return static_cast<PrintJobObject*>(job->createInstance(job->instanceVTable(), job->prototypePtr()));
  }
  player::test::FakeMovie movie;
};

TEST_F(PrintJobClassesTest, AJobHoldsOneHandleOfTheRunningMovie) {
  run([&] {
    test::RunningCode code(core, player::test::asMovie(&movie), firstSite.securityContext(), domainEnv);
    PrintJobObject* job = nullptr;
    gc::GCRoot keep(gc, &job, sizeof job);
    job = makeJob();
    EXPECT_TRUE(top->isInstanceOfClassId(job->asAtom(), cls::EventDispatcher));
    EXPECT_EQ(movie.handle.references, 1);
    EXPECT_EQ(reinterpret_cast<void*>(job->movieHandle()), &movie.handle);
    EXPECT_EQ(job->bridgedObject(), nullptr);
    EXPECT_EQ(job->classicNativeClassId(), -1);
    EXPECT_FALSE(job->keepsConvertedObjects());
    // Constructed as scripts do it, through the class.
    EXPECT_NE(top->constructWithSignature(top->getClassById(cls::PrintJob)), nullptr);
    EXPECT_EQ(movie.handle.references, 2);
  });
  // Unreachable jobs are finalized: each gives its reference back.
  inCore([&] {
    gc->collect(true);
    gc->collect(true);
  });
  EXPECT_EQ(movie.handle.references, 0);
}

TEST_F(PrintJobClassesTest, WithoutRunningCodeNoJobIsMade) {
  run([&] {
    EXPECT_EQ(error([&] { makeJob(); }).substr(0, 19), "SecurityError 2000:");
    gc->collect(true);
  });
  EXPECT_EQ(movie.handle.references, 0);
}

// The options record behaves fully: a refused print method is stored before
// the refusal and reads back.
TEST_F(PrintJobClassesTest, PrintMethodIsStoredBeforeItIsChecked) {
  run([&] {
    ClassClosure* optionsClass = top->getClassById(cls::PrintJobOptions);
    ScriptObject* plain = top->constructWithSignature(optionsClass);
    EXPECT_EQ(top->getPublicProperty(plain->asAtom(), "printAsBitmap"), kFalseAtom);
    EXPECT_TRUE(atomIsNull(top->getPublicProperty(plain->asAtom(), "printMethod")));
    EXPECT_TRUE(std::isnan(atomToNumber(top->getPublicProperty(plain->asAtom(), "pixelsPerInch"))));
    ScriptObject* options = top->constructWithSignature<"b">(optionsClass, true);
    EXPECT_EQ(top->getPublicProperty(options->asAtom(), "printAsBitmap"), kTrueAtom);
    for (const char* method : {"auto", "bitmap", "vector"}) {
      EXPECT_EQ(
          error([&] { top->setPublicProperty(options->asAtom(), "printMethod", str(method)->asAtom()); }),
          "");
      EXPECT_EQ(test::text(atomToString(core, top->getPublicProperty(options->asAtom(), "printMethod"))),
                method);
    }
    EXPECT_EQ(
        error([&] { top->setPublicProperty(options->asAtom(), "printMethod", str("VECTOR")->asAtom()); }),
        "ArgumentError 2008: 2008:printMethod");
    EXPECT_EQ(test::text(atomToString(core, top->getPublicProperty(options->asAtom(), "printMethod"))),
              "VECTOR");
    EXPECT_EQ(error([&] { top->setPublicProperty(options->asAtom(), "printMethod", kNullStringAtom); }),
              "ArgumentError 2008: 2008:printMethod");
  });
}

// A job can never start: the steps raise their errors by number, every
// query answers its fixed value and a setter stores nothing.
TEST_F(PrintJobClassesTest, AJobAnswersFixedValuesAndRefusesEveryStep) {
  run([&] {
    test::RunningCode code(core, player::test::asMovie(&movie), firstSite.securityContext(), domainEnv);
    const Atom jobClass = top->getClassById(cls::PrintJob)->asAtom();
    EXPECT_EQ(top->getPublicProperty(jobClass, "isSupported"), kFalseAtom);
    EXPECT_TRUE(atomIsNull(top->getPublicProperty(jobClass, "printers")));
    const Atom job = makeJob()->asAtom();
    top->setPublicProperty(job, "copies", core->intToAtom(3));
    EXPECT_EQ(atomToNumber(top->getPublicProperty(job, "copies")), 0);
    top->setPublicProperty(job, "jobName", str("calendar")->asAtom());
    EXPECT_TRUE(atomIsNull(top->getPublicProperty(job, "jobName")));
    EXPECT_TRUE(atomIsNull(top->getPublicProperty(job, "paperArea")));
    const struct {
      const char* member;
      const char* refusal;
    } steps[] = {
        {"start", "IOError 2055: 2055:"},
        {"start2", "IOError 2055: 2055:"},
        {"send", "IOError 2056: 2056:"},
        {"addPage", "IOError 2057: 2057:"},
        {"showPageSetupDialog", "IllegalOperationError 2037: 2037:"},
    };
    for (const auto& step : steps) {
      const std::string thrown = error([&] {
        if (std::string(step.member) == "addPage")
          top->callMethodWithSignature(job, step.member, static_cast<ScriptObject*>(nullptr));
        else top->callMethodWithSignature(job, step.member);
      });
      EXPECT_EQ(thrown, step.refusal);
    }
  });
}

}  // namespace
}  // namespace velmora
