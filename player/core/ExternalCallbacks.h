// The player's side of the bridge to a hosting page or application: the
// callbacks that scripts of both generations register under a name for
// the host to call, one player-wide list of them, the outbound calls to
// the host gated by a checker, and the host interface those calls reach.
//
// Invariants: a name is registered at most once; a callback replaces one
// of the same name only when its security context may access the old
// one's, and takes its place in the list; a replaced callback waits on the
// retired list until the registry is torn down, so a callback that
// replaces itself while it runs stays valid. A refusing checker keeps
// every outbound call from the host.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gc/roots/GCRoot.h"

class CorePlayer;

namespace player {

class ScriptThread;
class SecurityContext;

// One name registered for the host to call. It is a root of the player's
// collector, so its function (held counted) and what it reaches stay.
class ExternalCallback : public gc::GCRoot {
 public:
  ExternalCallback(gc::GC* gc, std::string name, SecurityContext* context, const void* function);
  ~ExternalCallback() override;
  ExternalCallback(const ExternalCallback&) = delete;
  ExternalCallback& operator=(const ExternalCallback&) = delete;

  const std::string& name() const { return m_name; }
  SecurityContext* securityContext() const { return m_securityContext; }

  // The host's request text in, the answer text out (nothing: no answer).
  virtual std::optional<std::string> invoke(const std::string& request) = 0;
  // Whether the callback stays when its classic timeline goes.
  virtual bool survivesTimelineUnload() const { return false; }
  // The classic timeline that registered it, or null.
  virtual ScriptThread* timeline() const { return nullptr; }
  // The next callback of its list.
  ExternalCallback* nextInList() const { return m_next; }

 private:
  friend class ExternalCallbacks;
  std::string m_name;
  SecurityContext* m_securityContext;
  const void* m_function;  // counted
  ExternalCallback* m_next = nullptr;
};

// Asked before script reaches out to the host.
class OutboundScriptingSecurityChecker {
 public:
  virtual ~OutboundScriptingSecurityChecker() = default;
  virtual bool check(CorePlayer* player, SecurityContext* context) = 0;
};

// The hosting page's side. This platform has none: the base answers
// nothing and ignores registrations.
class ExternalHost {
 public:
  virtual ~ExternalHost() = default;
  virtual std::optional<std::string> evaluateScript(std::string_view /*script*/) { return std::nullopt; }
  virtual std::optional<std::string> invoke(std::string_view /*request*/) { return std::nullopt; }
  virtual void registerCallback(std::string_view /*name*/) {}
};

// The player-wide state of the bridge.
class ExternalCallbacks {
 public:
  // host: null for the empty host of this platform.
  explicit ExternalCallbacks(CorePlayer* player, ExternalHost* host = nullptr);
  ~ExternalCallbacks() { destroyExternalCallbacks(); }
  ExternalCallbacks(const ExternalCallbacks&) = delete;
  ExternalCallbacks& operator=(const ExternalCallbacks&) = delete;

  struct Registration {
    bool registered = false;
    // When refused: the context of the callback that keeps the name.
    SecurityContext* keptOwner = nullptr;
  };
  // Takes the callback. Refused (the callback destroyed) when the name is
  // another's whose context the new one's may not access.
  Registration registerExternalCallback(std::unique_ptr<ExternalCallback> callback);
  ExternalCallback* lookupExternalCallback(std::string_view name) const;
  // The head of the list, in lookup order.
  ExternalCallback* firstExternalCallback() const { return m_callbacks; }
  // Destroys the callbacks of the timeline that do not survive its unload.
  void removeExternalCallbacksOfTimeline(const ScriptThread* timeline);
  // Destroys every callback, listed and retired.
  void destroyExternalCallbacks();

  // The outbound calls: nothing for an empty text or a refusal, else the
  // host's answer.
  std::optional<std::string> callHostEvaluate(SecurityContext* context, std::string_view script,
                                              OutboundScriptingSecurityChecker& checker);
  std::optional<std::string> callHostInvoke(SecurityContext* context, std::string_view request,
                                            OutboundScriptingSecurityChecker& checker);
  // Offers the bridge script once per player, whatever the outcome.
  void sendBridgeScript(SecurityContext* context, OutboundScriptingSecurityChecker& checker);
  bool bridgeScriptSent() const { return m_bridgeScriptSent; }
  // The player the checkers are asked about (null in tests of the list).
  CorePlayer* player() const { return m_player; }
  // The functions the host uses to write its values in the bridge's XML
  // value format.
  static std::string_view bridgeScript();

 private:
  CorePlayer* m_player;
  ExternalHost m_emptyHost;
  ExternalHost& m_host;
  bool m_bridgeScriptSent = false;
  ExternalCallback* m_callbacks = nullptr;
  ExternalCallback* m_retired = nullptr;
};

}  // namespace player
