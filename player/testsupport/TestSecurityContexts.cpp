/*
 * Hands out security contexts from one table and stores each in a fixed array that a collector
 * root covers. The three constructors differ only in where the globals and the table come from;
 * after that all requests go through m_table. Slots are not given back before destruction, so one
 * object serves at most kCapacity kept contexts.
 */
#include "player/testsupport/TestSecurityContexts.h"

#include <string>

#include "base/Check.h"
#include "player/core/CorePlayer.h"
#include "player/runtime/ZVGlobals.h"

namespace player::test {

TestSecurityContexts::TestSecurityContexts(ZVGlobals& globals, gc::GC* collector)
    : m_globals(globals),
      m_own(std::make_unique<SecurityContextTable>(&globals, collector)),
      m_table(m_own.get()),
      m_root(std::make_unique<gc::GCRoot>(collector, m_kept, sizeof m_kept)) {}

// Relies on the declaration order of the members: m_inert must be built before m_globals refers
// into it.
TestSecurityContexts::TestSecurityContexts(gc::GC* collector)
    : m_inert(std::make_unique<InertGlobals>()),
      m_globals(m_inert->globals),
      m_own(std::make_unique<SecurityContextTable>(&m_globals, collector)),
      m_table(m_own.get()),
      m_root(std::make_unique<gc::GCRoot>(collector, m_kept, sizeof m_kept)) {}

TestSecurityContexts::TestSecurityContexts(CorePlayer& player)
    : m_globals(*player.globals()),
      m_table(&player.securityContexts()),
      m_root(std::make_unique<gc::GCRoot>(player.collector(), m_kept, sizeof m_kept)) {}

TestSecurityContexts::~TestSecurityContexts() = default;

SecurityContext* TestSecurityContexts::keep(SecurityContext* context) {
  PLUMO_CHECK(m_count < kCapacity);
  // Null takes no slot, but a context kept twice takes two.
  if (context) m_kept[m_count++] = context;
  return context;
}

SecurityContext* TestSecurityContexts::make(const char* url, int32_t version, int32_t request) {
  SecurityContextTable::ContextRequest ask;
  ask.version = version;
  ask.sandboxRequest = request;
  return keep(m_table->getContext(url, ask));
}

SecurityContext* TestSecurityContexts::remote(int number) {
  const std::string url = "http://host" + std::to_string(number) + ".example.com/movie.swf";
  return make(url.c_str());
}

SecurityContext* TestSecurityContexts::application() { return make("app:/main.swf"); }

SecurityContext* TestSecurityContexts::privileged() {
  // The URL has to be set before the context is requested; one already present stays.
  if (m_globals.playerUIUrl.empty()) m_globals.playerUIUrl = kPlayerUIUrl;
  return keep(m_table->getPlayerUIContext());
}

}  // namespace player::test
