// The domain record: its callout by kind, URL matching and the classic
// global it keeps counted.
#include "player/security/SecurityDomain.h"

#include <strings.h>

#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityDecisionCallout.h"
#include "player/security/SecurityUrl.h"
#include "player/util/PlumoString.h"
#include "player/util/TextHelpers.h"

namespace player {

namespace {

// Builds the record for one origin and decides whether a URL belongs to it. The constructor picks
// a decision callout from the sandbox kind, and matchesUrl asks that callout before it falls back
// on the resolved URL kept in the record. makeRuntimeDomain turns an existing domain into the
// runtime's by replacing kind and callout together. References to collected objects are stored
// through write barriers, and the destructor takes the domain off the table's list.
constexpr const char* kSandboxNames[] = {"remote",       "localWithFile", "localWithNetwork",
                                         "localTrusted", "runtime",       "application"};

}  // namespace

const char* sandboxTypeName(int32_t kind) {
  return kind >= 0 && kind < int32_t(std::size(kSandboxNames)) ? kSandboxNames[kind] : nullptr;
}

SecurityDomain::SecurityDomain(SecurityContextTable* table, ZVGlobals* globals, int32_t kind,
                               const net::UrlResolution& url, bool exact)
    : m_sandboxType(kind),
      m_url(url),
      m_exact(exact),
      m_globals(globals),
      m_table(table),
      m_exactSettings(exact) {
  gc::GC* collector = gc::GC::gcOf(this);
  SecurityDecisionCallout* callout = nullptr;
  switch (kind) {
    case kSandboxLocalWithFile:
    case kSandboxLocalWithNetwork:
    case kSandboxLocalTrusted:
      callout = new (collector) LocalFileSecurityDecisionCallout();
      break;
    case kSandboxApplication:
      callout = new (collector) ApplicationFileSecurityDecisionCallout(table);
      break;
    // Without a callout, matchesUrl goes straight from the player-UI test to the file and host
    // tests.
    default:
      break;
  }
  gc::writeBarrier(&m_callout, callout);
}

SecurityDomain::~SecurityDomain() {
  if (m_table && m_listElt) m_table->unlinkDomain(m_listElt);
  m_listElt = nullptr;
  gc::releaseRCPointer(&m_classicGlobal);
}

void SecurityDomain::makeRuntimeDomain(SecurityHost* host) {
  m_sandboxType = kSandboxRuntime;
  m_runtime = true;
  gc::writeBarrier(&m_callout, new (gc::GC::gcOf(this)) MerrowRuntimeSecurityDecisionCallout(host));
}

bool SecurityDomain::matchesUrl(const char* url, bool exact) const {
  const std::string& ui = m_globals ? m_globals->playerUIUrl : std::string();
  const bool isUI = url && !ui.empty() && ui == url;
  // The equality covers both refusals: a privileged domain asked about another URL, and an
  // ordinary domain asked about the player-UI URL. A null URL never counts as the UI's, so a
  // privileged domain answers false for it.
  if (m_privileged || isUI) return m_privileged == isUI;
  if (m_callout) {
    const int32_t answer = m_callout->urlMatchDecision(this, url, exact);
    // 0 and 1 settle the question; another number leaves it to the tests below.
    if (answer == 0 || answer == 1) return answer == 1;
  }
  if (m_url.m_protocol == net::kProtocolFile) {
    net::UrlResolution resolved;
    resolved.resolve(url, nullptr, false);
    return resolved.m_protocol == net::kProtocolFile;
  }
  return player::hostMatches(url, m_url.m_url.c_str(), exact);
}

void SecurityDomain::setClassicGlobal(gc::RCObject* global) { gc::writeBarrierRC(&m_classicGlobal, global); }

void SecurityDomain::setScriptRef(int index, void* object) {
  // The mask keeps the index inside the two slots, so index 2 lands in slot 0.
  gc::writeBarrier(&m_scriptRefs[index & 1], object);
}

void* SecurityDomain::scriptObject() const { return m_scriptObject ? m_scriptObject->get() : nullptr; }

void SecurityDomain::setScriptObject(void* object) {
  gc::writeBarrier(&m_scriptObject, object ? gc::GC::getWeakRef(object) : nullptr);
}

}  // namespace player
