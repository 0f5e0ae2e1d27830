// A player core whose builtin and player blocks are prepared as a security
// domain's are, with its PlayerToplevel: the fixture of the top level's
// tests and of the natives that raise the player's error classes. Error
// texts are "id:" and the three arguments, so a test sees them; error()
// names what a body threw by class, id and message.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gc/roots/GCRoot.h"
#include "library/player/playerAbc.h"
#include "player/classes/core/PlayerAvmCore.h"
#include "player/classes/core/PlayerClassClosure.h"
#include "player/classes/core/PlayerToplevel.h"
#include "player/core/tests/PlayerFixture.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {

// Every error text is "id:" and its three arguments, so a test sees them.
// A test may bind the player library with rows of its own (set before
// SetUp).
struct ArgumentTexts : PlayerCoreOperations {
  String* errorMessage(PlayerAvmCore& core, int32_t id) override {
    return core.newStringFromLatin1(std::to_string(id) + ":%1|%2|%3");
  }
  const AotNativeMethodEntry* playerNativeMethods() override {
    return methodRows ? methodRows : PlayerCoreOperations::playerNativeMethods();
  }
  const AotNativeClassEntry* playerNativeClasses() override {
    return classRows ? classRows : PlayerCoreOperations::playerNativeClasses();
  }
  const AotNativeMethodEntry* methodRows = nullptr;
  const AotNativeClassEntry* classRows = nullptr;
};

class PlayerToplevelTest : public player::test::PlayerTest {
 protected:
  static std::string text(String* s) { return s ? Utf8StringCopy(s).c_str() : "(null)"; }
  void SetUp() override {
    PlayerTest::SetUp();
    makePlayer();
    host = std::make_unique<PlayerScriptCoreHost>(*player, operations);
    inCore([&] {
      core = &host->core();
      m_root.emplace(gc, m_kept, sizeof m_kept);
      ASSERT_EQ(error([&] {
                  Toplevel* made = nullptr;
                  ScriptMethodEnv* builtinMain =
                      preparePool(core, core->builtinPool(), nullptr, made, nullptr);
                  Atom argv[1] = {builtinMain->global()->asAtom()};
                  builtinMain->method()->invoker()(builtinMain, 0, argv);
                  top = static_cast<PlayerToplevel*>(made);
                  m_kept[0] = top;
                  domainEnv =
                      new (gc) DomainEnv(core, core->playerPool()->domain, builtinMain->abcEnv()->domainEnv);
                  m_kept[1] = domainEnv;
                  preparePool(core, core->playerPool(), domainEnv, made, nullptr);
                  top->setPlayerDomainEnv(domainEnv);
                }),
                "");
    });
  }
  void TearDown() override {
    inCore([&] {
      m_root.reset();
      host.reset();
    });
    PlayerTest::TearDown();
  }

  // "" when fn returns, else "TypeError 2007: <message>" for what it threw.
  std::string error(const std::function<void()>& fn) {
    std::string result;
    runProtected(core, fn, [&](Exception* e) {
      const Atom value = e->value();
      if (!atomIsObject(value) || atomIsNull(value)) {
        result = "thrown " + text(atomToString(core, value));
        return;
      }
      auto* object = static_cast<errors::ErrorObject*>(atomPtr(value));
      result = text(object->traits()->name()) + " " + std::to_string(object->errorID()) + ": " +
               text(atomToString(core, object->message()));
    });
    return result;
  }
  String* str(const char* s) { return core->internLatin1(s); }
  // Runs the test body inside the core, with the frame every entry links.
  void run(const std::function<void()>& body) {
    inCore([&] { EXPECT_EQ(error(body), ""); });
  }

  ArgumentTexts operations;
  std::unique_ptr<PlayerScriptCoreHost> host;
  PlayerAvmCore* core = nullptr;
  PlayerToplevel* top = nullptr;
  DomainEnv* domainEnv = nullptr;
  int movieStandIn[2] = {};

 private:
  void* m_kept[2] = {};
  std::optional<gc::GCRoot> m_root;
};

}  // namespace velmora::test
