// A player core on a test player with its first security domain's top level
// made as a timeline makes it (toplevelForMovie), operations a test can
// adjust (a fake watchdog clock, no watchdog thread, a recording uncaught
// error offer; a test derives its own from TestCoreOperations to choose
// error texts or preferred languages), the trace captured, and a helper
// that runs a body inside the core and describes what it threw.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BodyRef.h"
#include "binding/assembly/PlayerBindingOperations.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerScriptCoreHost.h"
#include "binding/core/PlayerToplevel.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "player/core/tests/PlayerFixture.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {

class FakeWatchdogClock final : public WatchdogClock {
 public:
  uint32_t milliseconds() override { return now.load(); }
  std::atomic<uint32_t> now{1000};
};

struct TestCoreOperations : PlayerBindingOperations {
  void startWatchdog(PlayerAvmCore&) override {}
  WatchdogClock* watchdogClock() override { return &clock; }
  bool offerUncaughtError(PlayerAvmCore&, PlayerToplevel*, player::SecurityContext*, Atom) override {
    ++offers;
    if (duringOffer) duringOffer();
    return !listenerHandles;
  }
  void attachStage(PlayerAvmCore&, ScriptObject* stage) override { attached = stage; }
  // The fake native sides: a plain Object for each class but the native
  // application (NetworkInfo's constructor listens to the real one), the
  // classes recorded in order.
  ScriptObject* constructPlayerObject(PlayerAvmCore& core, PlayerToplevel* toplevel,
                                      ClassClosure* classObject) override {
    constructed.push_back(classObject);
    current = core.currentCodeContext();
    if (classObject == toplevel->getClassById(abc::player::cls::NativeApplication))
      return core.constructNative(toplevel, classObject);
    return toplevel->constructWithSignature(toplevel->objectClass());
  }
  FakeWatchdogClock clock;
  bool listenerHandles = false;
  std::function<void()> duringOffer;
  int offers = 0;
  ScriptObject* attached = nullptr;
  std::vector<ClassClosure*> constructed;
  CodeContext* current = nullptr;  // the code context current at the last construction
};

// A movie of a security domain, as the movie reader would describe it.
struct FakeSite final : MovieScriptSite {
  FakeSite(int* movie, int* domain, bool mayHaveStage = true)
      : movieWord(movie), domainWord(domain), mayHaveStage(mayHaveStage) {}
  player::ScriptPlayer* movie() override { return reinterpret_cast<player::ScriptPlayer*>(movieWord); }
  player::SecurityContext* securityContext() override {
    return reinterpret_cast<player::SecurityContext*>(domainWord);
  }
  const void* securityDomain() override { return domainWord; }
  bool domainMayHaveStage() override { return mayHaveStage; }
  int* movieWord;
  int* domainWord;
  bool mayHaveStage;
};

inline std::string text(String* s) {
  if (!s) return "(null)";
  const Utf8StringCopy copy(s);
  return std::string(copy.c_str(), size_t(copy.length()));
}

template <class Operations>
class PlayerCoreTestWith : public player::test::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // The world (the player, its core and the class library's top level)
    // is the same in every case. The tests stressed at every allocation
    // (the rooting label, which the script core's tests carry) build it
    // under the stress in the first case a process runs; every other case,
    // and every test stressed more sparsely, builds it without and
    // stresses only its body, so a case's stress costs what its body
    // allocates (a stressed world costs a rooting case about 25 s under
    // the address sanitizer).
    const uint32_t stress = gc->stressInterval();
    static bool worldStressed = false;
    const bool stressWorld = stress == 1 && !worldStressed;
    worldStressed = worldStressed || stressWorld;
    if (stress != 0 && !stressWorld) gc->setStressInterval(0);
    makePlayer();
    globals.traceOutput = true;
    m_trace = open_memstream(&m_traceText, &m_traceSize);
    globals.traceLog = m_trace;
    host = std::make_unique<PlayerScriptCoreHost>(*player, operations);
    services.script.core = host.get();
    inCore([&] {
      core = &host->core();
      ASSERT_EQ(error([&] { top = core->toplevelForMovie(firstSite); }), "");
      domainEnv = top->playerDomainEnv();
    });
    if (stress != 0 && !stressWorld) gc->setStressInterval(stress);
  }
  void TearDown() override {
    services.script.core = nullptr;
    inCore([&] { host.reset(); });
    std::fclose(m_trace);
    std::free(m_traceText);
    PlayerTest::TearDown();
  }

  // "" when fn returns, else "<Class> <id>: <message>" for an error object
  // ("uncatchable" in front when script could not catch it), or "thrown
  // <text>" for any other value.
  std::string error(base::test::BodyRef fn) {
    std::string result;
    runProtectedEntry(core, fn, [&](Exception* e) {
      const std::string prefix = e->catchable() ? "" : "uncatchable ";
      const Atom value = e->value();
      if (!atomIsObject(value) || atomIsNull(value)) {
        result = prefix + "thrown " + text(atomToString(core, value));
        return;
      }
      auto* object = static_cast<errors::ErrorObject*>(atomPtr(value));
      result = prefix + text(object->traits()->name()) + " " + std::to_string(object->errorID()) + ": " +
               text(atomToString(core, object->message()));
    });
    return result;
  }
  String* str(const char* s) { return core->internLatin1(s); }
  // Runs the body inside the core, expecting it to return.
  void run(base::test::BodyRef body) {
    inCore([&] { EXPECT_EQ(error(body), ""); });
  }
  std::string traced() {
    std::fflush(m_trace);
    return std::string(m_traceText, m_traceSize);
  }

  Operations operations;
  std::unique_ptr<PlayerScriptCoreHost> host;
  PlayerAvmCore* core = nullptr;
  PlayerToplevel* top = nullptr;
  DomainEnv* domainEnv = nullptr;  // the player library's domain of the first top level
  int movieWords[4] = {};
  int domainWords[2] = {};
  FakeSite firstSite{&movieWords[0], &domainWords[0]};

 private:
  FILE* m_trace = nullptr;
  char* m_traceText = nullptr;
  size_t m_traceSize = 0;
};

using PlayerCoreTest = PlayerCoreTestWith<TestCoreOperations>;

// Every error text is "id:" and its three arguments, so a test sees them.
struct ArgumentTexts : TestCoreOperations {
  String* errorMessage(PlayerAvmCore& core, int32_t id) override {
    return core.newStringFromLatin1(std::to_string(id) + ":%1|%2|%3");
  }
};

// The fixture of the top level's tests and of the natives that raise the
// player's error classes.
class PlayerToplevelTest : public PlayerCoreTestWith<ArgumentTexts> {
 protected:
  int movieStandIn[2] = {};
};

}  // namespace velmora::test
