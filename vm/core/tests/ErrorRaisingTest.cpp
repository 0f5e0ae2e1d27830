// Raising by id (the message and the construct arguments with and without a
// debugger), the trace a thrown record carries, and the debugger's notice
// with its caught-or-uncaught walk over the exception frames.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "vm/builtins/ErrorClass.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/tests/ClassObjectFixture.h"
#include "vm/core/tests/DebuggerCore.h"

namespace velmora::test {
namespace {

// An error class that keeps what construction was given and makes an
// ErrorObject.
class RecordingClass final : public ClassClosure {
 public:
  using ClassClosure::ClassClosure;
  Atom construct(int32_t argc, Atom* argv) override {
    count = argc;
    receiver = argv[0];
    message = argv[1];
    id = argv[2];
    return errors::ErrorObject::create(instanceVTable(), nullptr)->asAtom();
  }
  int32_t count = -1;
  Atom receiver = 0, message = 0, id = 0;
};

struct Notice {
  bool caught;
};

// A debugger that records each throw notice and answers with keepFlag.
class NoticeDebugger : public Debugger {
 public:
  using Debugger::Debugger;
  bool exceptionThrown(Exception*, bool caught) override {
    notices.push_back({caught});
    return keepFlag;
  }
  std::vector<Notice> notices;
  bool keepFlag = true;
};

class ErrorRaisingTest : public ClassObjectTest {
 protected:
  void SetUp() override {
    ClassObjectTest::SetUp();
    delete core;
    auto* debuggerCore = new DebuggerCore(gc);
    debugger = new (gc) NoticeDebugger(debuggerCore);
    debuggerCore->debuggerToMake = debugger;
    core = debuggerCore;
    finish();
    Traits* itraits = type("Error", kBuiltinError, nullptr, sizeof(errors::ErrorObject));
    core->builtinTraits().traits[kBuiltinError] = itraits;
    Traits* ctraits = hold(
        Traits::create(pool, nullptr, sizeof(RecordingClass), sizeof(RecordingClass), nullptr, kTraitsClass));
    ctraits->itraits = itraits;
    VTable* cvt = linked(ctraits, nullptr);
    cvt->ivtable = linked(itraits, nullptr);
    errorClass = hold(new (gc) RecordingClass(cvt));
    gc::rcIncrement(errorClass);
  }
  // The record that reaches a native catch site around body.
  template <class F>
  Exception* caught(F body) {
    Exception* landed = nullptr;
    runProtected(core, body, [&](Exception* e) { landed = e; });
    return landed;
  }
  std::string text(Atom atom) { return Utf8StringCopy(static_cast<String*>(atomPtr(atom))).c_str(); }

  NoticeDebugger* debugger = nullptr;  // held by the core
  RecordingClass* errorClass = nullptr;
};

TEST_F(ErrorRaisingTest, MessageAndConstructArgumentsWithAndWithoutDebugger) {
  const struct {
    bool debugger;
    int32_t id;
    const char *arg1, *arg2;
    const char* message;
  } cases[] = {
      {false, 1009, nullptr, nullptr, "Error #1009"},
      {false, 1034, "3", "Foo", "Error #1034"},
      {true, 1009, nullptr, nullptr,
       "Error #1009: Cannot access a property or method of a null object reference."},
      {true, 1034, "3", "Foo", "Error #1034: Type Coercion failed: cannot convert 3 to Foo."},
      {true, 1036, "x", nullptr, "Error #1036"},
      {true, INT_MIN, nullptr, nullptr, "Error #-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.debugger && !core->debugger()) core->initBuiltinPool(1);
    auto arg = [&](const char* s) { return s ? core->newStringFromUtf8Z(s) : nullptr; };
    Exception* e = caught([&] { throwErrorWithArgs(core, errorClass, c.id, arg(c.arg1), arg(c.arg2)); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(errorClass->count, 2);
    EXPECT_EQ(errorClass->receiver, kNullObjectAtom);
    EXPECT_EQ(text(errorClass->message), c.message);
    EXPECT_EQ(atomToNumber(errorClass->id), double(c.id));
    EXPECT_EQ(atomIsDouble(errorClass->id), c.id == INT_MIN);
    EXPECT_EQ(e->value(), core->exceptionAddr->value());
  }
}

TEST_F(ErrorRaisingTest, AnErrorKeepsItsCreationTraceAndOtherValuesCaptureOne) {
  core->initBuiltinPool(1);
  errors::ErrorObject* error = nullptr;
  {
    CallStackEntry maker(core, core->internLatin1("maker"));
    error = errors::ErrorObject::create(errorClass->instanceVTable(), nullptr);
  }
  hold(error);
  ASSERT_NE(error->stackTrace(), nullptr);
  EXPECT_EQ(error->stackTrace()->depth(), 1u);
  CallStackEntry thrower(core, core->internLatin1("thrower"));
  Exception* thrownError = caught([&] { throwAtom(core, error->asAtom()); });
  EXPECT_EQ(thrownError->stackTrace(), error->stackTrace());
  Exception* thrownNumber = caught([&] { throwAtom(core, makeIntAtom(7)); });
  ASSERT_NE(thrownNumber->stackTrace(), nullptr);
  EXPECT_NE(thrownNumber->stackTrace(), error->stackTrace());
  EXPECT_EQ(thrownNumber->value(), makeIntAtom(7));
}

TEST_F(ErrorRaisingTest, DebuggerNoticeFollowsTheCatchKindsOfTheFrames) {
  core->initBuiltinPool(1);
  const struct {
    std::vector<int32_t> kinds;  // pushed inside the native catch site, outermost first
    bool reportCaught, keep;
    int notices;
    bool caught;
    bool flagKept;
  } cases[] = {
      {{1}, false, true, 0, true, false},      // caught, caught throws not reported
      {{0}, true, true, 1, true, true},        // reported as caught
      {{2, 4}, true, false, 1, false, false},  // a stopping frame past a boundary
      {{}, false, true, 1, false, true},       // only the native boundary
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kinds.size());
    debugger->notices.clear();
    debugger->keepFlag = c.keep;
    core->reportCaughtExceptions = c.reportCaught;
    Exception* e = caught([&] {
      std::vector<std::unique_ptr<ExceptionFrame>> frames;
      for (int32_t kind : c.kinds) {
        frames.push_back(std::make_unique<ExceptionFrame>(core));
        frames.back()->catchKind = kind;
      }
      throwAtom(core, makeIntAtom(1));
    });
    ASSERT_EQ(int(debugger->notices.size()), c.notices);
    if (c.notices) {
      EXPECT_EQ(debugger->notices[0].caught, c.caught);
    }
    EXPECT_EQ((e->flags() & Exception::kSeenByDebugger) != 0, c.flagKept);
  }
  // A record already reported is not reported again when rethrown.
  debugger->notices.clear();
  debugger->keepFlag = true;
  Exception* first = caught([&] { throwAtom(core, makeIntAtom(2)); });
  caught([&] { throwException(core, first); });
  EXPECT_EQ(debugger->notices.size(), 1u);
}

TEST_F(ErrorRaisingTest, NoClassIsAnInternalFatalError) {
  EXPECT_DEATH(throwErrorWithArgs(core, nullptr, 1009), "error #1009 raised before the error classes exist");
}

}  // namespace
}  // namespace velmora::test
