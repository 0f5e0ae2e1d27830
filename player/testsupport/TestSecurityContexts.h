// Real security contexts for the tests that need a context of some kind:
// made by a context table (the player's, or one of their own over the
// globals) and kept alive by a root of the collector, since the table's
// lists do not keep them.
#pragma once

#include <cstdint>
#include <memory>

#include "gc/roots/GCRoot.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityDomain.h"

class CorePlayer;

namespace player::test {

// Platform globals that are never set up, for tests that need only the
// fields the security layer reads.
class InertGlobals : public ZVGlobalsPlatform, public ASyncHost, public platform::FileManagerFactory {
 public:
  void platformSetUp(ZVGlobals&) override {}
  void platformTearDown(ZVGlobals&) override {}
  CoreFileManager* createTemporaryFileManager() override { return nullptr; }
  ListedPlayer* constructPlayer(ZVGlobals&, gc::GC*, bool) override { return nullptr; }
  void wakeMainThreadForMessages(NetworkASync*) override {}
  CoreFileManager* createFileManager() override { return nullptr; }
  void destroyFileManager(CoreFileManager*) override {}

  ZVGlobals globals{*this, *this, *this};
};

class TestSecurityContexts {
 public:
  static constexpr int kCapacity = 64;
  // The player-UI URL the privileged context is made for.
  static constexpr const char* kPlayerUIUrl = "http://ui.plumo.invalid/settings.swf";

  // A table of their own over the globals (no player), or over inert
  // globals of their own.
  TestSecurityContexts(ZVGlobals& globals, gc::GC* collector);
  explicit TestSecurityContexts(gc::GC* collector);
  // The player's own table.
  explicit TestSecurityContexts(CorePlayer& player);
  ~TestSecurityContexts();
  TestSecurityContexts(const TestSecurityContexts&) = delete;
  TestSecurityContexts& operator=(const TestSecurityContexts&) = delete;

  // The context of the URL (one URL, one context), kept alive.
  SecurityContext* make(const char* url, int32_t version = 10, int32_t request = kLocalWithoutNetwork);
  // A remote context of a host of its own for each number.
  SecurityContext* remote(int number = 0);
  SecurityContext* application();  // "app:/main.swf"
  SecurityContext* privileged();   // the player-UI context
  // Keeps any context alive.
  SecurityContext* keep(SecurityContext* context);

  SecurityContextTable& table() { return *m_table; }
  ZVGlobals& globals() { return m_globals; }

 private:
  std::unique_ptr<InertGlobals> m_inert;
  ZVGlobals& m_globals;
  std::unique_ptr<SecurityContextTable> m_own;
  SecurityContextTable* m_table;
  SecurityContext* m_kept[kCapacity] = {};
  int m_count = 0;
  std::unique_ptr<gc::GCRoot> m_root;
};

}  // namespace player::test
