// System's natives called as script calls them, through the class object's
// bindings on a player core: the constants, the code-page switch (with
// ByteArray's text, which follows it), the
// memory figures, the collection request and pause with cores made with
// and without a debugger, the clipboard's checks in their order, exit in a
// child process (this binary run again), the construction guards and
// IME's refusal.
#include "binding/system/SystemClasses.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "gc/collector/GC.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/FSCommand.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/system/IMEClasses.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityDomain.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Reads and calls System's members by name on its class object and checks the results against the
// player's own state. Where permission depends on the caller, a test makes a RunningCode for a
// chosen security context or passes that context directly to the function that decides. The
// clipboard test also lends the fixture's user-action host to the player's context table, and
// TearDown takes it back. Exit is tested by two tests together: one forks and runs this binary
// again, and the disabled one is what that child runs, with its exit code as the answer.
class SystemClassTest : public test::EventTest {
 protected:
  // The host is a member of this object while the table belongs to the player, so the table must
  // let go of it before the base class tears the fixture down.
  void TearDown() override {
    player->securityContexts().setHost(nullptr);
    test::EventTest::TearDown();
  }
  Atom system() { return top->getClassById(p::cls::System)->asAtom(); }
  Atom get(const char* property) { return top->getPublicProperty(system(), property); }
  template <class... Args>
  Atom call(const char* method, Args... args) {
    return top->callMethodWithSignature(system(), method, args...);
  }
  double number(Atom value) { return atomToNumber(value); }

  test::UserActionHost securityHost;
};

TEST_F(SystemClassTest, ConstantsAndTheCodePageSwitch) {
  run([&] {
    EXPECT_EQ(test::text(atomToString(core, get("vmVersion"))), "1.4 monsoon");
    EXPECT_EQ(number(get("precise_startupTime")), 0);
    EXPECT_EQ(number(get("currentTime")), 0);
    EXPECT_EQ(get("useCodePage"), kFalseAtom);
    top->setPublicProperty(system(), "useCodePage", kTrueAtom);
    EXPECT_TRUE(player->useCodePage());
    EXPECT_EQ(get("useCodePage"), kTrueAtom);
    // ByteArray's text follows the switch: Mac Roman's e acute, or the
    // invalid UTF-8 byte as its value.
    auto* bytes =
        static_cast<ByteArrayObject*>(top->constructWithSignature(top->getClassById(p::cls::ByteArray)));
    // The two bytes go directly into the array's file, with no text encoding in between, since
    // 0x8E on its own is not valid UTF-8. The same bytes are then decoded twice, so the different
    // texts show that toString looks at the switch when it is called.
    bytes->file().write(reinterpret_cast<const uint8_t*>("A\x8E"), 2);
    EXPECT_EQ(test::text(atomToString(core, top->callMethodWithSignature(bytes->asAtom(), "toString"))),
              "A\u00E9");
    top->setPublicProperty(system(), "useCodePage", kFalseAtom);
    EXPECT_FALSE(player->useCodePage());
    EXPECT_EQ(test::text(atomToString(core, top->callMethodWithSignature(bytes->asAtom(), "toString"))),
              "A\u008E");
  });
}

TEST_F(SystemClassTest, MemoryFiguresCountHeapPagesAndPrivateMemoryGrows) {
  run([&] {
    const double total = number(get("totalMemoryNumber"));
    EXPECT_GT(total, 0);
    EXPECT_EQ(std::fmod(total, 4096), 0) << "whole heap pages";
    const double unused = number(get("freeMemory"));
    EXPECT_GE(unused, 0);
    EXPECT_EQ(std::fmod(unused, 4096), 0);

    const double before = number(get("privateMemory"));
    // 64 MiB is 67108864 bytes, and the check below asks for growth of at least half, 33554432.
    // The margin allows for other memory being given back between the two readings.
    constexpr size_t kBytes = size_t(64) << 20;
    auto* block = static_cast<char*>(std::malloc(kBytes));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBytes);  // resident and private
    const double after = number(get("privateMemory"));
    // Reading a byte after the second figure keeps the block's contents in use, so the memset
    // cannot be optimised away. The free also has to wait until that figure has been taken.
    EXPECT_GT(block[kBytes - 1], 0);
    std::free(block);
    EXPECT_GE(after - before, double(kBytes) / 2) << before << " -> " << after;
  });
}

TEST_F(SystemClassTest, WithADebuggerGcAndPauseAreOpenToAnyContent) {
  ASSERT_TRUE(core->debugger()) << "the player's core is made with debugging";
  player->m_state.rootStarted = true;
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    // Cleared first, so that the pending flag seen after the call can be put down to gc().
    gc->setCollectionPending(false);
    call("gc");
    EXPECT_TRUE(gc->collectionPending()) << "a full collection as the entry leaves";
    call("pause");
    EXPECT_TRUE(player->paused());
    call("resume");
    EXPECT_FALSE(player->paused());
  });
}

TEST_F(SystemClassTest, WithoutADebuggerGcIsForPrivilegedContentAndPauseDoesNothing) {
  player->m_state.rootStarted = true;
  inCore([&] {
    host.reset();
    // The false makes a core without a debugger, as the next line confirms. It belongs to this
    // block and is reset before the core entry ends.
    auto plain = std::make_unique<PlayerAvmCore>(*player, false, operations);
    ASSERT_FALSE(plain->debugger());
    struct Case {
      player::SecurityContext* caller;
      bool allowed;
    };
    // Begins as an ordinary remote context and becomes privileged when its current domain is made
    // a runtime domain. It is remote(1) because remote(0) must stay unprivileged for its own row
    // below.
    player::SecurityContext* runtime = security().remote(1);
    runtime->getSecurityDomain(player::SecurityContext::kCurrentDomain)
        ->makeRuntimeDomain(&player->securityContexts().host());
    const Case cases[] = {
        {nullptr, false},
        {security().remote(0), false},
        {security().application(), true},
        {runtime, true},
    };
    for (const Case& c : cases) {
      // An allowed row leaves the flag set, so without this reset a refused row after it would
      // seem to have requested a collection.
      gc->setCollectionPending(false);
      EXPECT_EQ(requestCollectionFor(plain.get(), c.caller), c.allowed);
      EXPECT_EQ(gc->collectionPending(), c.allowed);
    }
    gc->setCollectionPending(false);
    EXPECT_FALSE(pausePlayerFor(plain.get()));
    EXPECT_FALSE(player->paused()) << "the player keeps running";
    plain.reset();
  });
}

TEST_F(SystemClassTest, SetClipboardChecksNullFirstThenThePermission) {
  player->securityContexts().setHost(&securityHost);
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    // The cast gives the call template a String* to deduce. A plain nullptr would be deduced as
    // std::nullptr_t.
    EXPECT_EQ(error([&] { call("setClipboard", static_cast<String*>(nullptr)); }),
              "TypeError 2007: 2007:text")
        << "before any permission check";
    EXPECT_EQ(error([&] { call("setClipboard", str("copied")); }), "IllegalOperationError 2176: 2176:");
    securityHost.userAction = true;
    EXPECT_EQ(error([&] { call("setClipboard", str("copied")); }), "") << "during a user action";
    securityHost.userAction = false;
    // The user action is over again and the running code is still the remote one, so this success
    // comes from the application context set on the player. It is set back to null below so that
    // it does not outlast the check.
    player->setCurrentContext2(security().application());
    EXPECT_EQ(error([&] { call("setClipboard", str("copied")); }), "") << "application content";
    player->setCurrentContext2(nullptr);
  });
}

// The child's part, run only by the test below in a process of its own
// (this binary again), where the ended process's leaks are no fault.
TEST_F(SystemClassTest, DISABLED_ExitInAChildEndsItWithTheCode) {
  run([&] { call("exit", uint32_t(3)); });
  // Reached when exit comes back to its caller. The child then reports a failed test instead of
  // code 3, and the waiting parent fails as well.
  ADD_FAILURE() << "exit returned";
}

TEST_F(SystemClassTest, ExitEndsAChildProcessOnlyWithTheVariableSet) {
  ::unsetenv(kEnableExitVariable);
  run([&] {
    EXPECT_EQ(error([&] { call("exit", uint32_t(3)); }), "SecurityError 2018: 2018:")
        << "the test keeps running";
  });
  // Output still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The environment must be complete before execl, because the new program image takes it over.
  // execl returns just when it fails. _exit(99) then ends the copy without running the parent's
  // exit handlers, and 99 cannot be mistaken for the expected 3.
  if (child == 0) {
    ::setenv(kEnableExitVariable, "", 1);  // an empty value counts
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // Appends to the options already set, so those stay in force. With the variable unset the
    // result is ":detect_leaks=0".
    const std::string options = std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) ::dup2(quiet, STDOUT_FILENO);
    ::execl("/proc/self/exe", "system_classes_tests", "--gtest_also_run_disabled_tests",
            "--gtest_filter=SystemClassTest.DISABLED_ExitInAChildEndsItWithTheCode",
            static_cast<char*>(nullptr));
    ::_exit(99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status has meaning just for a normal end, so a child killed by a signal has to fail
  // here first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST_F(SystemClassTest, ConstructionGuards) {
  run([&] {
    EXPECT_EQ(error([&] { top->constructWithSignature(top->getClassById(p::cls::System)); }),
              "ArgumentError 2012: 2012:plumo.system::System");
    EXPECT_EQ(error([&] { top->constructWithSignature(top->getClassById(p::cls::IME)); }),
              "ArgumentError 2012: 2012:plumo.system::IME");
    ClassClosure* fscommand = top->getClassById(p::cls::FSCommand);
    // Slot 0 is the receiver, so one array serves both counts: with 0 the true atom is ignored,
    // with 1 it is the argument.
    Atom args[2] = {fscommand->asAtom(), kTrueAtom};
    for (int32_t count : {0, 1})
      EXPECT_EQ(error([&] { fscommand->construct(count, args); }),
                "ArgumentError 2012: 2012:plumo.system::FSCommand")
          << count << " arguments";
    // Null and a plain integer are refused as bad arguments with 1508. A real object gets past
    // that check and is refused with 2012, which names its class, "Object" below.
    EXPECT_EQ(error([&] { call("nativeConstructionOnly", AtomArgument{kNullObjectAtom}); }),
              "ArgumentError 1508: 1508:object");
    EXPECT_EQ(error([&] { call("nativeConstructionOnly", AtomArgument{core->intToAtom(1)}); }),
              "ArgumentError 1508: 1508:object");
    ScriptObject* plainObject = top->constructWithSignature(top->objectClass());
    EXPECT_EQ(error([&] { call("nativeConstructionOnly", AtomArgument{plainObject->asAtom()}); }),
              "ArgumentError 2012: 2012:Object");
    EXPECT_EQ(error([&] { call("disposeXML", static_cast<ScriptObject*>(nullptr)); }), "");
  });
}

}  // namespace
}  // namespace velmora
