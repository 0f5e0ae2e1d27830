// The player core the loading tests run on: the event tests' core and
// pinning, a security double over fake contexts (a context may script
// itself and whatever a test allows; its default domain and URL are set per
// context) and code running as a chosen context.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

#include "binding/events/tests/EventFixture.h"
#include "binding/loading/LoadingSecurity.h"

namespace velmora::test {

struct SecurityDouble final : LoadingSecurity {
  bool mayScript(player::SecurityContext* caller, player::SecurityContext* target) override {
    return caller && target && (caller == target || allowed.count({caller, target}) == 1);
  }
  int32_t checkAccess(player::SecurityContext* caller, player::SecurityContext* target) override {
    return mayScript(caller, target) ? kAccessAllowed : refusalCode;
  }
  const void* defaultSecurityDomain(player::SecurityContext* context) override {
    const auto found = domains.find(context);
    return found == domains.end() ? context : found->second;
  }
  int32_t sandboxKind(player::SecurityContext* context) override {
    const auto found = sandboxes.find(context);
    return found == sandboxes.end() ? kSandboxRemote : found->second;
  }
  std::string url(player::SecurityContext* context) override {
    const auto found = urls.find(context);
    return found == urls.end() ? "(none)" : found->second;
  }
  int32_t movieVersion(player::SecurityContext*) override { return version; }
  bool createdForContent(player::SecurityContext* context) override { return created.count(context) == 1; }
  bool isDynamic(player::SecurityContext* context) override { return dynamic.count(context) == 1; }
  std::set<std::pair<player::SecurityContext*, player::SecurityContext*>> allowed;
  std::set<player::SecurityContext*> created, dynamic;
  int32_t version = 10;
  std::map<player::SecurityContext*, const void*> domains;
  std::map<player::SecurityContext*, int32_t> sandboxes;
  std::map<player::SecurityContext*, std::string> urls;
  int32_t refusalCode = 2;
};

struct LoadingOperations : ArgumentTexts {
  LoadingSecurity* loadingSecurity(PlayerAvmCore&) override { return &security; }
  SecurityDouble security;
};

class LoadingTest : public EventTestWith<LoadingOperations> {
 protected:
  void SetUp() override {
    EventTestWith<LoadingOperations>::SetUp();
    security().urls[contextA()] = "http://a.example/a.swf";
    security().urls[contextB()] = "http://b.example/b.swf";
    inCore([&] { applicationEnv = core->movieDomainEnv(movie()); });
  }
  SecurityDouble& security() { return operations.security; }
  player::ScriptPlayer* movie() { return firstSite.movie(); }
  player::SecurityContext* contextA() { return firstSite.securityContext(); }
  player::SecurityContext* contextB() { return reinterpret_cast<player::SecurityContext*>(&domainWords[1]); }
  // Code of the first movie, running as the context.
  RunningCode runningAs(player::SecurityContext* context) {
    return RunningCode(core, movie(), context, applicationEnv);
  }

  DomainEnv* applicationEnv = nullptr;  // the first movie's application domain
};

}  // namespace velmora::test
