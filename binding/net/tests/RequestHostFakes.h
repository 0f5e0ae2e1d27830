// The seams of the request, capability and external-interface natives for
// their tests: a request host that records what reaches the player and
// answers each decision as the test sets it, a capability record of test
// values, a callback registry, and the core operations that hand them out
// (over ArgumentTexts, so an error's arguments show in its message). The
// fixture adds a running code context of a real security context, and calls
// by public name on classes and package functions.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/tests/BodyRef.h"
#include "binding/core/tests/BlockMemberCalls.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "binding/external/ExternalInterfaceClasses.h"
#include "binding/net/PlayerRequestHost.h"
#include "binding/system/CapabilitiesClasses.h"

namespace velmora::test {

class FakeRequestHost final : public PlayerRequestHost {
 public:
  using PlayerRequestHost::PlayerRequestHost;

  // With urlMissing the real read runs on the test's request, whose URL is
  // null, and throws its error.
  ScriptRequestFields readRequest(PlayerToplevel* top, ScriptObject* request) override {
    return urlMissing ? PlayerRequestHost::readRequest(top, request) : fields;
  }
  bool hasDigest(ScriptObject*) override { return fields.hasDigest; }
  int32_t classifyUrl(player::SecurityContext*, const std::string& url, int32_t kind, bool) override {
    decisions.push_back("classify " + std::to_string(kind) + " " + url);
    return classification;
  }
  bool mayNavigateTo(player::SecurityContext*, const std::string&, bool userAction) override {
    navigationUserActions.push_back(userAction);
    return navigationAllowed;
  }
  bool mayScriptHost(player::SecurityContext*, bool ownWindow) override {
    decisions.push_back(ownWindow ? "host window" : "host script");
    return ownWindow ? windowAllowed : scriptingAllowed;
  }
  std::string hostPageUrl() override { return hostPage; }
  bool startRequest(std::unique_ptr<player::URLRequest> request) override {
    if (refuseStart) return false;
    started.push_back(std::move(request));
    return true;
  }
  void checkRequest(player::SecurityContext*, const std::string& url, bool, bool,
                    std::function<void(bool)> verdict) override {
    decisions.push_back("check " + url);
    checks.push_back(std::move(verdict));
  }
  int32_t openSendStream(PlayerAvmCore&, player::SecurityContext*, ScriptObject*,
                         const ScriptRequestFields& request) override {
    opened.push_back(request.url);
    return int32_t(opened.size());
  }
  void queueStream(int32_t targetId) override { queued.push_back(targetId); }
  void discardStream(int32_t targetId) override { discarded.push_back(targetId); }

  ScriptRequestFields fields;
  bool urlMissing = false;
  int32_t classification = 1;
  bool navigationAllowed = true;
  bool scriptingAllowed = true;
  bool windowAllowed = true;
  bool refuseStart = false;
  std::string hostPage = "<unknown>";
  std::vector<std::string> decisions;
  std::vector<bool> navigationUserActions;  // what each prefix-list check was told
  std::vector<std::unique_ptr<player::URLRequest>> started;
  std::vector<std::function<void(bool)>> checks;
  std::vector<std::string> opened;
  std::vector<int32_t> queued;
  std::vector<int32_t> discarded;
};

class FakeCapabilities final : public CapabilitySource {
 public:
  using CapabilitySource::CapabilitySource;
  CapabilityValue value(const std::string& key) override {
    auto found = values.find(key);
    return found == values.end() ? CapabilityValue() : found->second;
  }
  int32_t touchscreenKind() override { return touchscreen; }

  std::map<std::string, CapabilityValue> values;
  int32_t touchscreen = 1;
};

struct RequestOperations : ArgumentTexts {
  PlayerRequestHost* requestHost(PlayerAvmCore&) override { return namedHost ? namedHost : requests.get(); }
  CapabilitySource* capabilitySource(PlayerAvmCore&) override { return capabilities.get(); }
  player::ExternalCallbacks* externalCallbacks(PlayerAvmCore&) override { return callbacks.get(); }
  // The runtime's permission check: refused (the base) unless granted.
  void checkPermission(PlayerAvmCore& core, PlayerToplevel* toplevel, const char* capability) override {
    if (!granted.count(capability)) ArgumentTexts::checkPermission(core, toplevel, capability);
  }
  std::set<std::string> granted;
  PlayerRequestHost* namedHost = nullptr;  // in place of requests when set
  std::unique_ptr<FakeRequestHost> requests;
  std::unique_ptr<FakeCapabilities> capabilities;
  std::unique_ptr<player::ExternalCallbacks> callbacks;
};

class RequestNativesTest : public PlayerCoreTestWith<RequestOperations> {
 protected:
  void SetUp() override {
    PlayerCoreTestWith::SetUp();
    operations.requests = std::make_unique<FakeRequestHost>(player->parts());
    operations.capabilities = std::make_unique<FakeCapabilities>(*core);
    operations.callbacks = std::make_unique<player::ExternalCallbacks>(nullptr);
  }
  void TearDown() override {
    inCore([&] {
      operations.requests.reset();
      operations.callbacks.reset();
    });
    PlayerCoreTestWith::TearDown();
  }
  // Runs the body inside the core as code of the context (a remote one
  // when none is given), returning what it threw ("" when nothing).
  std::string asCode(base::test::BodyRef body, player::SecurityContext* context = nullptr) {
    std::string thrown;
    inCore([&] {
      player::SecurityContext* caller = context ? context : security().remote(1);
      auto* code = new (core->gc()) PlayerCodeContext(firstSite.movie(), caller, domainEnv);
      CodeContextScope current(core, code);
      thrown = error(body);
    });
    return thrown;
  }
  ClassClosure* classOf(uint32_t id) { return top->getClassById(id); }
  Atom get(uint32_t classId, const char* name) {
    return top->getPublicProperty(classOf(classId)->asAtom(), name);
  }
  // Calls the public static method (or, with classId -1, the package
  // function of the qualified name) with the arguments.
  Atom call(uint32_t classId, const char* name, std::vector<Atom> args) {
    const Atom function = get(classId, name);
    args.insert(args.begin(), classOf(classId)->asAtom());
    return static_cast<ScriptObject*>(atomPtr(function))->call(int32_t(args.size() - 1), args.data());
  }
  Atom callFunction(const char* qualifiedName, std::vector<Atom> args) {
    const Atom function = top->getDefinitionByName(domainEnv, str(qualifiedName));
    args.insert(args.begin(), kNullObjectAtom);
    return static_cast<ScriptObject*>(atomPtr(function))->call(int32_t(args.size() - 1), args.data());
  }
  std::string textOf(Atom a) { return text(atomToString(core, a)); }
  // What script does: construction through the class (its compiled
  // constructor runs), a member read and a method called by public name.
  Atom construct(uint32_t classId, std::vector<Atom> args = {}) {
    return constructClass(classOf(classId), args);
  }
  Atom member(Atom object, const char* name) { return top->getPublicProperty(object, name); }
  Atom callOn(Atom object, const char* name, std::vector<Atom> args = {}) {
    return callMethod(top, object, name, std::move(args));
  }
  FakeRequestHost& requests() { return *operations.requests; }
};

}  // namespace velmora::test
