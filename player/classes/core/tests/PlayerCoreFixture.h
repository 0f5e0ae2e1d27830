// A player core on a test player whose builtin and player blocks are
// prepared as a security domain's are (the builtin main script run, the
// player library's scripts prepared, none run), with its top level. The
// core's operations are the test's Operations, so a test chooses its error
// texts and preferred languages. error() runs code inside the core and
// gives "" or the thrown error as "<class> <id>: <message>".
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gc/roots/GCRoot.h"
#include "player/classes/core/PlayerAvmCore.h"
#include "player/classes/core/PlayerToplevel.h"
#include "player/core/tests/PlayerFixture.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {

inline std::string text(String* s) { return s ? Utf8StringCopy(s).c_str() : "(null)"; }

template <class Operations>
class PlayerCoreTest : public player::test::PlayerTest {
 protected:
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

  Operations operations;
  std::unique_ptr<PlayerScriptCoreHost> host;
  PlayerAvmCore* core = nullptr;
  PlayerToplevel* top = nullptr;
  DomainEnv* domainEnv = nullptr;

 private:
  void* m_kept[2] = {};
  std::optional<gc::GCRoot> m_root;
};

}  // namespace velmora::test
