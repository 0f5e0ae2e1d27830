// Print jobs made through their class on a player core: attached to the
// running code's movie with one handle reference (given back when the job
// goes), no bridged object, class id -1; without running code SecurityError
// #2000 and no reference taken.
#include "binding/printing/PrintJobClasses.h"

#include <gtest/gtest.h>

#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/system/PrintJobs.h"
#include "binding/events/tests/EventFixture.h"
#include "player/core/tests/PlayerFixture.h"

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

}  // namespace
}  // namespace velmora
